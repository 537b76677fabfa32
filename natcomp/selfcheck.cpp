// Self-check of the compiler library's environment: runs the module
// initialisers and reports that the library's foundation works.
#include <cstdio>

#include "natcomp/util/Fail.h"

int main() {
  try {
    NC_ASSERT(true);
    std::puts("natcomp environment self-check: ok");
    return 0;
  } catch (const nc::InternalFailure& f) {
    std::printf("natcomp environment self-check failed: %s\n", f.what());
    return 1;
  }
}
