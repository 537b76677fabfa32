// Test support for the deployment modules: real 32-bit PE files made by the
// mingw-w64 cross tool chain at build time, and the small file and shell
// helpers their tests share.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace pefixtures {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs a shell command; its standard output, and its exit code when asked.
inline std::string Shell(const std::string& cmd, int* code = nullptr) {
  testsupport::RunResult r = testsupport::Run(cmd);
  if (code != nullptr) *code = r.status;
  return r.out;
}

using testsupport::Quote;
inline Bytes Load(const fs::path& p) { return testsupport::ReadBytes(p); }
inline void Save(const fs::path& p, const Bytes& b) { testsupport::WriteBytes(p, b); }

// A set of PE fixtures ("peek" or "kov", see tests/pe/build-pe-fixtures.sh),
// built with the tests by the mingw-w64 cross tool chain.  A test failure
// when the build made none.
inline fs::path FixtureSet(const std::string& set) {
  fs::path dir = fs::path(NC_BINARY_DIR) / "deploy" / "pe-fixtures" / set;
  if (!fs::is_directory(dir)) ADD_FAILURE() << "PE fixtures not built (i686-w64-mingw32-gcc missing?): " << dir;
  return dir;
}

}  // namespace pefixtures
