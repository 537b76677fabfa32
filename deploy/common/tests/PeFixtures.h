// Test support for the deployment modules: real 32-bit PE files made by the
// mingw-w64 cross tool chain, built once per build tree, and the small file
// and shell helpers their tests share.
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

// The mingw-w64 compiler command, ready for its arguments.
inline const std::string kMingwCc = "i686-w64-mingw32-gcc -O1 -s ";

// Linker options that set the image version (the stamp PeekExe decodes).
inline std::string ImageVersion(int major, int minor) {
  return " -Wl,--major-image-version," + std::to_string(major) + ",--minor-image-version," + std::to_string(minor);
}

// Runs the shell commands of a build one by one in `work`; false (and a test failure with
// the log) at the first that fails.
inline bool RunSteps(const fs::path& work, const std::vector<std::string>& steps) {
  std::string log;
  for (const std::string& step : steps) {
    int code = 0;
    log += Shell("cd " + Quote(work.string()) + " && " + step + " 2>&1", &code);
    if (code != 0) {
      ADD_FAILURE() << "fixture build failed: " << step << "\n" << log;
      return false;
    }
  }
  return true;
}

// The folder `name` of fixtures below the build tree, built once per build
// tree: a process that finds it missing lets `build` fill a private folder
// and moves that into place.  When `build` fails the private folder is
// returned, so that the tests fail on missing files rather than crash.
inline fs::path BuildOnce(const std::string& name, const std::function<bool(const fs::path& work)>& build) {
  fs::path final = fs::path(NC_BINARY_DIR) / "deploy" / name;
  if (fs::exists(final / "done")) return final;
  fs::path work = final.string() + ".tmp" + std::to_string(::getpid());
  fs::create_directories(work);
  if (!build(work)) return work;
  std::ofstream(work / "done").close();
  std::error_code ec;
  fs::rename(work, final, ec);
  if (ec) fs::remove_all(work);  // another process was first
  return final;
}

}  // namespace pefixtures
