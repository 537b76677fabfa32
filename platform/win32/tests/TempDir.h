// Test support for programs that run on the Win32 stand-in: a fresh
// directory to map as a drive.
#pragma once

#include <filesystem>
#include <string>

#include "testsupport/TestSupport.h"

namespace win32test {

// A new empty directory below $TMPDIR, named by its real path (the one the
// drive map resolves names against).
inline std::filesystem::path FreshDir(const std::string& prefix) { return testsupport::MakeTempDir(prefix); }

}  // namespace win32test
