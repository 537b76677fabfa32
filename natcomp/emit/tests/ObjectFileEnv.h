// The set-up of the object-file tests: the formats registered, a raw-file
// manager whose files stay in memory, and the module table restored after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/DbgFace.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/Registry.h"
#include "natcomp/emit/dbgCV.h"
#include "natcomp/emit/dbgEDIF.h"
#include "natcomp/emit/dbgHLL.h"
#include "natcomp/emit/formOMF.h"
#include "natcomp/emit/form_asm.h"
#include "natcomp/emit/tests/ClassFixture.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/emit/tests/OmfReader.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"

namespace emit_test {

// A file kept in memory; its bytes survive the manager's next file.
class MemFile : public xiFiles::RawFileDesc {
public:
  std::vector<std::uint8_t> data;
  std::int32_t pos = 0;
  bool closed = false, kept = false;

  void Write(xiFiles::Bytes bytes, std::int32_t offset, std::int32_t n) override {
    if (static_cast<std::size_t>(pos + n) > data.size()) data.resize(static_cast<std::size_t>(pos + n));
    std::memcpy(data.data() + pos, bytes.data() + offset, static_cast<std::size_t>(n));
    pos += n;
  }
  void SetPos(std::int32_t p) override { pos = p; }
  std::int32_t GetPos() override { return pos; }
  std::int32_t Length() override { return static_cast<std::int32_t>(data.size()); }
  void CloseNew(bool keep, bool, nc::String& message) override {
    closed = true;
    kept = keep;
    message = nullptr;
  }
};

class MemManager : public xiFiles::ManagerDesc {
public:
  std::map<std::string, MemFile*> files;  // by the name opened
  std::vector<std::string> opened;
  bool fail = false;
  void Open(xiFiles::Chars name, bool) override {
    std::string n(nc::TextOf(name));
    opened.push_back(n);
    if (fail) {
      file = nullptr;
      message = nc::StrOf("cannot create " + n);
      return;
    }
    auto* f = nc::New<MemFile>();
    files[n] = f;
    file = f;
  }
  // The bytes of the one file whose name ends with `suffix`.
  const std::vector<std::uint8_t>* Find(const std::string& suffix) const {
    for (const auto& [name, f] : files)
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return &f->data;
    return nullptr;
  }
};

// Formats registered once; every test starts from a fresh environment.
inline void RegisterFormats() {
  CodeFace::Init();
  formOMF::Init();
  form_asm::Init();
  dbgCV::Init();
  dbgHLL::Init();
  dbgEDIF::Init();
}

class ObjectFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedMods = pcK::mods;
    savedCount = pcK::mod_cnt;
    saved = {xiFiles::fs, xiFiles::rawManager, xiFiles::textManager};
    errors = FreshEnvironment();
    pcNum::Init();
    if (pcK::value == nullptr) pcNum::Set();
    if (pcK::std_types.longint_type == nullptr) pcK::std_types.longint_type = IntType();
    if (xiEnv::info == nullptr) xiEnv::info = nc::New<xiEnv::InfoDesc>();
    RegisterFormats();
    xmFS::SetManagers();
    xmISOFM::SetManagers();
    manager = nc::New<MemManager>();
    xiFiles::rawManager = manager;
    Options::InitOptsEqus();
    for (const char* e : {"OBJEXT", "ASMEXT", "DBGEXT", "OUT"}) xiEnv::config->NewEquation(nc::Chars(e));
    opAttrs::target.option_word = Options::kDefLibs;
    opAttrs::target.mc_kind = Options::mc_NATIVE;
    opAttrs::target.cc_kind = Options::cc_WATCOM;
    opAttrs::target.target_os = 0;
    opAttrs::unit.main_module = 0;
    opAttrs::target.base_align = 4;
    opAttrs::unit.float_used = 0;
    Registry::RegistrySelect("dbgFormat", "HLL");
    TextForm(false);
    CodeDef::TakeByteStrings();  // what earlier tests' text named
  }
  void TearDown() override {
    TextForm(false);
    pcK::mods = savedMods;
    pcK::mod_cnt = savedCount;
    opAttrs::unit.module_no = -1;
    opAttrs::unit.module_obj = nullptr;
    opAttrs::unit.gen_objects = nullptr;
    opAttrs::target.option_word = 0;
    opAttrs::unit.main_module = 0;
    xiFiles::fs = saved.fs;
    xiFiles::rawManager = saved.raw;
    xiFiles::textManager = saved.text;
  }

  // Writes the current class through the OMF format and reads the file back.
  omf::File WriteOmf(const std::string& file = "~Shape.obj") {
    formOMF::Format()->WriteObject(opAttrs::unit);
    const std::vector<std::uint8_t>* bytes = manager->Find(file);
    if (bytes == nullptr) {
      ADD_FAILURE() << "no file " << file;
      return {};
    }
    last = *bytes;
    return omf::Read(*bytes);
  }

  RecordingErrors* errors = nullptr;
  MemManager* manager = nullptr;
  std::vector<std::uint8_t> last;

private:
  std::vector<pcK::object_rec*> savedMods;
  std::int32_t savedCount = 0;
  struct {
    xiFiles::FileSysDesc* fs;
    xiFiles::ManagerDesc* raw;
    xiFiles::ManagerDesc* text;
  } saved{};
};

}  // namespace emit_test
