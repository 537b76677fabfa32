// The table of the passes above the code generator (see PassTable.h).
#include "natcomp/ir/PassTable.h"

#include <string>

namespace PassTable {

Passes passes;
Emission emission;

#define NC_COUNT_ENTRY(name) +1
static_assert((0 NC_PASS_TABLE_ENTRIES(NC_COUNT_ENTRY)) == kEntries, "the list of entries is incomplete");
static_assert((0 NC_EMISSION_TABLE_ENTRIES(NC_COUNT_ENTRY)) == kEmissionEntries, "the list of entries is incomplete");
#undef NC_COUNT_ENTRY

std::vector<std::string> MissingEntries() {
  std::vector<std::string> missing;
#define NC_CHECK_ENTRY(name) \
  if (passes.name == nullptr) missing.push_back(#name);
  NC_PASS_TABLE_ENTRIES(NC_CHECK_ENTRY)
#undef NC_CHECK_ENTRY
#define NC_CHECK_EMISSION(name) \
  if (emission.name == nullptr) missing.push_back("emission." #name);
  NC_EMISSION_TABLE_ENTRIES(NC_CHECK_EMISSION)
#undef NC_CHECK_EMISSION
  return missing;
}

void NotInstalled(std::string_view name) {
  throw nc::InternalFailure(nc::SourceName(__FILE__), __LINE__, nc::kAssertBackEnd,
                            "the pass " + std::string(name) + " is not installed in the pass table");
}

}  // namespace PassTable
