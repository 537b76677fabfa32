// The emission stand-ins (see emitStandIns.h).  Delete the lines of one
// when its real part lands.
#include "natcomp/emit/emitStandIns.h"

#include "natcomp/codegen/PassTable.h"
#include "natcomp/emit/CodeFace.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/Registry.h"
#include "natcomp/util/Module.h"

namespace emitStandIns {

namespace {

// The class descriptor: nothing yet.
void GenerateClassDesc(pcK::object_rec*) {}

// An object format that writes nothing.
class NoObjectFile : public CodeFace::formobj_rec {
public:
  void WriteObject() override {}
  bool SelectDebugFormat() override { return true; }
};

}  // namespace

void Init() {
  NC_INIT_ONCE();
  CodeFace::Init();
  JavaDesc::Init();
  PassTable::Install(PassTable::emission.GenerateClassDesc, GenerateClassDesc);
  Registry::RegistryAdd("objFormat", "OMF", nc::New<NoObjectFile>());
  Registry::RegistryAdd("objFormat", "ASM", nc::New<NoObjectFile>());
}

}  // namespace emitStandIns
