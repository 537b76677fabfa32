// What the test programs share: running a command, quoting for the shell,
// temporary directories, reading and writing files, and oracle tools that
// must be present under CI.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The text as one word for the shell, whatever characters it holds.
std::string Quote(const std::string& text);

struct RunResult {
  int status = -1;  // the exit code; -1 when the command did not exit
  std::string out;  // what it wrote to standard output (and error, if asked)
};

// Runs a shell command and collects its standard output; withErrors adds
// its standard error to the same text.
RunResult Run(const std::string& command, bool withErrors = false);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Whole files as text or bytes; an empty result when the file cannot be read.
std::string ReadFile(const fs::path& path);
Bytes ReadBytes(const fs::path& path);
// Writes a whole file, making its folder first.
void WriteFile(const fs::path& path, const std::string& text);
void WriteBytes(const fs::path& path, const Bytes& bytes);

// Makes a new empty directory below $TMPDIR (or /tmp) and answers its real
// path (the one a drive map resolves names against); the empty path, with a
// test failure, when none can be made.  The caller removes it.
fs::path MakeTempDir(const std::string& prefix = "nc_test_");

// A directory of MakeTempDir, removed with everything in it at the end of
// the scope.
class TempDir {
public:
  explicit TempDir(const std::string& prefix = "nc_test_") : path_(MakeTempDir(prefix)) {}
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  fs::path operator/(const std::string& name) const { return path_ / name; }

private:
  fs::path path_;
};

// Whether the run is a continuous-integration run (CI=true).
bool UnderCI();
// Whether a program of that name is on the PATH.
bool HaveTool(const std::string& name);

}  // namespace testsupport

// Stops a test whose oracle or fixture is missing: a skip on a developer's
// machine, a failure naming what is missing under CI, where every oracle
// must be present.  `what` may be a chain of stream operands.
#define NC_NEED(condition, what)                    \
  if (condition) {                                  \
  } else if (::testsupport::UnderCI())              \
    GTEST_FAIL() << "missing under CI: " << what;   \
  else                                              \
    GTEST_SKIP() << "missing: " << what
