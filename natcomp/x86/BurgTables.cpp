#include "natcomp/x86/BurgTables.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace BurgTables {

bool IsRule(int n) { return n > 0 && n < kRules && RuleKidPaths[n] != nullptr; }

void NoRule(int) { NC_FAIL(nc::kNoBranch); }

void Init() { NC_INIT_ONCE(); }

}  // namespace BurgTables
