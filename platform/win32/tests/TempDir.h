// Test support for programs that run on the Win32 stand-in: a fresh
// directory to map as a drive.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <string>

namespace win32test {

// A new empty directory "/tmp/<prefix>XXXXXX", named by its real path (the
// one the drive map resolves names against); the empty path, with a test
// failure, when none can be made.
inline std::filesystem::path FreshDir(const std::string& prefix) {
  std::string tmpl = "/tmp/" + prefix + "XXXXXX";
  char real[PATH_MAX];
  if (::mkdtemp(tmpl.data()) == nullptr || ::realpath(tmpl.c_str(), real) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory " << tmpl;
    return {};
  }
  return real;
}

}  // namespace win32test
