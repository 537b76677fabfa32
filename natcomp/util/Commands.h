// Module commands: parameterless procedures that a module exports by name.
//
// A module's initialiser registers its commands as "Module.name" (for
// instance "pcMix.gc"); a host runs one by that name (natc --command=NAME).
// The registry only maps names to procedures: when a command runs is the
// caller's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Commands {

using Proc = void (*)();

// Registers module.name; registering a name again replaces its procedure.
void Register(std::string_view module, std::string_view name, Proc proc);
// The procedure of a full name "Module.name"; nullptr when none is known.
Proc Find(std::string_view fullName);
// The full names registered, in the order of their first registration.
std::vector<std::string> Names();

}  // namespace Commands
