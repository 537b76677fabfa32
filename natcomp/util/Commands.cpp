// The registry of module commands.
#include "natcomp/util/Commands.h"

#include <utility>

namespace Commands {

namespace {

// Few commands exist, so a list in registration order serves.
std::vector<std::pair<std::string, Proc>>& Table() {
  static std::vector<std::pair<std::string, Proc>> table;
  return table;
}

}  // namespace

void Register(std::string_view module, std::string_view name, Proc proc) {
  std::string full = std::string(module) + "." + std::string(name);
  for (auto& entry : Table()) {
    if (entry.first == full) {
      entry.second = proc;
      return;
    }
  }
  Table().emplace_back(std::move(full), proc);
}

Proc Find(std::string_view fullName) {
  for (const auto& entry : Table())
    if (entry.first == fullName) return entry.second;
  return nullptr;
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry : Table()) names.push_back(entry.first);
  return names;
}

}  // namespace Commands
