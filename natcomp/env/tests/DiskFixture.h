// Fixture of the disk-file tests: the real file system and file managers,
// a configuration with the options the file layer reads, a recording error
// sink, and a temporary directory known by its portable name.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "natcomp/env/tests/MemFiles.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"
#include "platform/arcread/tests/TestZips.h"
#include "platform/win32/Win32.h"

namespace diskfixture {

inline std::string Text(const nc::String& s) { return s ? std::string(s->Text()) : "<nil>"; }
inline std::span<const char> C(const std::string& s) { return {s.c_str(), s.size() + 1}; }

class DiskTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved = {xiEnv::config, xiEnv::errors, xiFiles::fs, xiFiles::rawManager, xiFiles::textManager};
    xmConfig::SetManagers();
    xiEnv::config->NewOption(nc::Chars("gen_from_slimbin"), false, -1);
    xiEnv::config->NewOption(nc::Chars("noinvlookups"), false, -1);
    xiEnv::config->NewOption(nc::Chars("OVERWRITE"), false, -1);
    xiEnv::config->NewEquation(nc::Chars("TABSTOP"));
    xiEnv::errors = &sink;
    xmFS::SetManagers();
    xmISOFM::SetManagers();
    fs = static_cast<xmFS::FileSysDesc*>(xiFiles::fs);
    // The temporary directory in portable form ("Z:/tmp/...").
    nc::String p;
    fs->FromHostName(C(win32::WindowsPathOf(tmp.path)), p);
    dir = Text(p);
  }
  void TearDown() override {
    xiEnv::config = saved.config;
    xiEnv::errors = saved.errors;
    xiFiles::fs = saved.fs;
    xiFiles::rawManager = saved.raw;
    xiFiles::textManager = saved.text;
  }

  // Linux path of a name below the temporary directory.
  std::string Linux(const std::string& rel) const { return tmp.path + "/" + rel; }
  // Portable name of a name below the temporary directory.
  std::string Portable(const std::string& rel) const { return dir + "/" + rel; }

  struct Saved {
    xiEnv::ConfigDesc* config;
    xiEnv::ErrorsDesc* errors;
    xiFiles::FileSysDesc* fs;
    xiFiles::ManagerDesc* raw;
    xiFiles::ManagerDesc* text;
  } saved{};
  memfiles::Sink sink;
  testzips::TempDir tmp;
  std::string dir;
  xmFS::FileSysDesc* fs = nullptr;
};

}  // namespace diskfixture
