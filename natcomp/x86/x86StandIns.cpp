// No-op stand-ins for the x86 passes that do not exist yet.
//
// Each stand-in is two lines: its function and its Install line.  When the
// real pass lands, delete both and install the pass from its own module's
// initialiser (and run that initialiser from Init below).
#include "natcomp/x86/x86StandIns.h"

#include "natcomp/codegen/PassTable.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/CodeFace.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/triadopt/optStandIns.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Multialloc.h"
#include "natcomp/x86/PrepGen_I.h"

namespace x86StandIns {

namespace {

// Instruction selection.  The stand-in gives every procedure a code
// segment of one ud2 (0F 0B), so that the object file defines each
// procedure the class descriptor and other code refer to, and running one
// stops at once.
void InitOutput() {}
void GenProc(ir::Proc& p, bool, bool, bool) {
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  CodeDef::SetSegment(seg);
  CodeDef::GenByte(0x0F);
  CodeDef::GenByte(0x0B);
  CodeDef::SetSegment(nullptr);
  CodeDef::SetObjectSegment(nc::Nil(p.obj), seg);
}
void FreeProcData(ir::Proc&) {}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  optStandIns::Init();
  // The emission services install themselves.
  Options::Init();
  ObjNames::Init();
  CodeFace::Init();
  // The passes that exist install themselves.
  Multialloc::Init();
  PrepGen_I::Init();
  Color::Init();

  using PassTable::Install;
  PassTable::Passes& p = PassTable::passes;

  Install(p.InitOutput, InitOutput);
  Install(p.GenProc, GenProc);
  Install(p.FreeProcData, FreeProcData);
}

}  // namespace x86StandIns
