// The compiler's main module as the configuration sees it: it declares the
// options and equations that belong to the compiler as a whole, with their
// defaults and the handlers of four of them, and owns the clean-up that
// runs after every compiled class.
#pragma once

#include <cstdint>

namespace xcMain {

// Number of clean-ups since load; the mark of the store's clean-up walk.
extern std::uint16_t cleanGeneration;

// Declares the compiler-wide options and equations (before any other
// module declares its own).
void DeclareOptions();

// The clean-up after each compiled class.
void Clean();

void Init();

}  // namespace xcMain
