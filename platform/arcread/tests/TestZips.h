// Helpers of the archive tests: the sample jar and patching archive bytes,
// over the shared test support.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "testsupport/TestSupport.h"

namespace testzips {

// The shared test support under the names these tests use.
inline std::string Shell(const std::string& cmd) { return testsupport::Run(cmd).out; }
using testsupport::Lines;
inline std::string ReadAll(const std::string& path) { return testsupport::ReadFile(path); }
inline void WriteAll(const std::string& path, const std::string& data) { testsupport::WriteFile(path, data); }

// A fresh temporary directory, removed at the end of the scope.
struct TempDir {
  testsupport::TempDir dir{"nc_zip_"};
  std::string path = dir.str();
};

// The sample jar, built with the tests (platform/arcread/CMakeLists.txt):
// a tree of sample files (text in LF, CR and CRLF forms, TABs, nested
// directories, an empty file, a large compressible file and a large
// incompressible one) jarred by the JDK's jar tool.  A test failure when
// the build made none.
inline std::string SharedSampleJar() {
  std::string path = std::string(NC_BINARY_DIR) + "/sample-jar/t.jar";
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "sample jar not built (jar missing?): " << path;
  return path;
}

// The directory holding the sample jar's source files.
inline std::string SharedSampleSource() { return std::string(NC_BINARY_DIR) + "/sample-jar/src"; }

}  // namespace testzips
