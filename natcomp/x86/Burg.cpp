#include "natcomp/x86/Burg.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Heuristics.h"
#include "natcomp/x86/p386.h"
#include "natcomp/x86/r386.h"

namespace Burg {

const char* NtName(int nt) {
  static const char* const names[RDefs::kNonterminals] = {"none", "stmt", "reg",  "ri",   "rmi", "mem",   "base",
                                                           "index", "addr", "val", "freg", "imm", "unused"};
  return names[nc::Idx(nt, RDefs::kNonterminals)];
}

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  BurgTables::Init();
  p386::Init();
  Heuristics::Init();
  r386::Init();
}

}  // namespace Burg
