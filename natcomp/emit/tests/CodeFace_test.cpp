#include "natcomp/emit/CodeFace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/tests/EmitTestEnv.h"

namespace {

using emit_test::SetEquation;

pcK::object_rec* Obj(std::uint8_t mode, std::int32_t mno, std::uint8_t lev, bool exported, bool segment) {
  auto* o = nc::New<pcK::object_rec>();
  o->mode = mode;
  o->mno = mno;
  o->lev = lev;
  o->name = nc::StrOf("o");
  if (exported) o->tags |= pcK::tag_exported;
  if (segment) o->marks |= CodeDef::kHasSegment;
  return o;
}

TEST(CodeFace, LinkageAndSection) {
  emit_test::FreshEnvironment();
  pcK::object_rec* module = Obj(pcK::ob_module, 1, 0, false, false);
  const struct {
    pcK::object_rec* obj;
    int linkage;
    int section;  // -1: an internal error
  } cases[] = {
      {Obj(pcK::ob_var, 2, 0, true, true), 3, 3},      // another module's object
      {Obj(pcK::ob_eproc, 1, 0, false, false), 3, 0},
      {Obj(pcK::ob_aux8, 1, 0, true, true), 0, -1},
      {Obj(pcK::ob_proc, 1, 0, true, false), 0, -1},   // no segment of its own
      {Obj(pcK::ob_var, 1, 0, true, false), 2, 3},     // global variable without segment
      {Obj(pcK::ob_var, 1, 0, false, false), 1, 3},
      {Obj(pcK::ob_var, 1, 1, true, false), 0, -1},    // local variable without segment
      {Obj(pcK::ob_proc, 1, 0, false, true), 1, 0},
      {Obj(pcK::ob_cons, 1, 0, false, true), 1, 1},
      {Obj(pcK::ob_type, 1, 0, true, true), 2, 1},
      {Obj(pcK::ob_field, 1, 0, false, true), 1, -1},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(i++);
    EXPECT_EQ(CodeFace::ObjectLinkage(module, c.obj), c.linkage);
    if (c.section < 0) EXPECT_THROW(CodeFace::ObjectSection(module, c.obj), nc::InternalFailure);
    else EXPECT_EQ(CodeFace::ObjectSection(module, c.obj), c.section);
  }
}

// ---------------------------------------------------------------------------
// Object files: a file system that joins name and extension with one dot
// whatever the extension holds, and files that remember how they ended.

class DotFS : public xiFiles::FileSysDesc {
public:
  bool MakeNameBuf(xiFiles::Chars dir, xiFiles::Chars name, xiFiles::Chars ext, xiFiles::Buffer& out) override {
    std::string d(nc::TextOf(dir)), n(nc::TextOf(name)), e(nc::TextOf(ext));
    std::string full = (d.empty() ? "" : d + "/") + n + (e.empty() ? "" : "." + e);
    std::snprintf(out.data(), out.size(), "%s", full.c_str());
    return true;
  }
  void OutputName(xiFiles::Chars name, nc::String& out) override { out = nc::StrOf("out/" + std::string(nc::TextOf(name))); }
};

class MemFile : public xiFiles::RawFileDesc {
public:
  bool closed = false, kept = false;
  const char* closeMessage = nullptr;
  void CloseNew(bool keep, bool, nc::String& message) override {
    closed = true;
    kept = keep;
    message = closeMessage ? nc::StrOf(closeMessage) : nullptr;
  }
};

class MemManager : public xiFiles::ManagerDesc {
public:
  std::vector<std::string> opened;
  bool fail = false;
  MemFile* last = nullptr;
  void Open(xiFiles::Chars name, bool) override {
    opened.emplace_back(nc::TextOf(name));
    if (fail) {
      file = nullptr;
      message = nc::StrOf("cannot create");
    } else {
      file = last = nc::New<MemFile>();
    }
  }
};

class ObjectFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    errors = emit_test::FreshEnvironment();
    xiFiles::fs = nc::New<DotFS>();
    manager = nc::New<MemManager>();
    xiFiles::rawManager = manager;
    xiEnv::config->NewEquation(nc::Chars("OBJEXT"));
    module = nc::New<pcK::object_rec>();
    module->mode = pcK::ob_module;
    module->name = nc::StrOf("org/Demo");
  }
  void TearDown() override {
    xiFiles::fs = nullptr;
    xiFiles::rawManager = nullptr;
  }
  emit_test::RecordingErrors* errors = nullptr;
  MemManager* manager = nullptr;
  pcK::object_rec* module = nullptr;
};

TEST_F(ObjectFileTest, OneDotBeforeTheExtensionWhateverTheSpelling) {
  const struct {
    const char* objext;  // nullptr: unset
    const char* file;
  } cases[] = {
      {nullptr, "out/org/~Demo.obj"}, {"obj", "out/org/~Demo.obj"},  {".obj", "out/org/~Demo.obj"},
      {"o", "out/org/~Demo.o"},       {"..o", "out/org/~Demo.o"},    {".", "out/org/~Demo.obj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objext ? c.objext : "unset");
    if (c.objext) SetEquation("OBJEXT", c.objext);
    manager->opened.clear();
    CodeFace::ObjectOutput out;
    CodeFace::BeginOutput(out, module);
    ASSERT_EQ(manager->opened.size(), 1u);
    EXPECT_EQ(manager->opened[0], c.file);
    ASSERT_EQ(out.file, manager->last);
    EXPECT_EQ(out.fill, 0);
    CodeFace::EndOutput(out);
    EXPECT_TRUE(manager->last->closed);
    EXPECT_TRUE(manager->last->kept);
    EXPECT_EQ(out.file, nullptr);
  }
  EXPECT_TRUE(errors->messages.empty());
}

TEST_F(ObjectFileTest, CreationAndClosingFailuresAreFaults) {
  manager->fail = true;
  CodeFace::ObjectOutput out;
  CodeFace::BeginOutput(out, module);
  EXPECT_EQ(out.file, nullptr);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].kind, 'f');
  EXPECT_EQ(errors->messages[0].number, 424);
  EXPECT_EQ(errors->messages[0].args, std::vector<std::string>{"cannot create"});
  CodeFace::EndOutput(out);  // nothing open: nothing to close

  manager->fail = false;
  CodeFace::BeginOutput(out, module);
  manager->last->closeMessage = "disk full";
  CodeFace::EndOutput(out);
  ASSERT_EQ(errors->messages.size(), 2u);
  EXPECT_EQ(errors->messages[1].number, 432);
  EXPECT_EQ(errors->messages[1].args, std::vector<std::string>{"disk full"});
}

// ---------------------------------------------------------------------------
// Selection of the object and debug formats

class CountingFormat : public CodeFace::formobj_rec {
public:
  int written = 0;
  pcK::object_rec* module = nullptr;  // the module of the last file written
  void WriteObject(opAttrs::UnitState& unit) override {
    ++written;
    module = unit.module_obj;
  }
};

struct Formats {
  CountingFormat* omf = nc::New<CountingFormat>();
  CountingFormat* asmText = nc::New<CountingFormat>();
  Formats() {
    CodeFace::Init();
    Registry::RegistryAdd("objFormat", "OMF", omf);
    Registry::RegistryAdd("objFormat", "ASM", asmText);
    Registry::RegistryAdd("dbgFormat", "HLL", nc::New<Registry::item_rec>());
    for (CountingFormat* f : {omf, asmText}) {
      auto* own = nc::New<Registry::item_rec>();
      f->Add("HLL", own);
      f->Add("CODEVIEW", nc::New<Registry::item_rec>());
      f->default_debug = own;
    }
  }
};

Formats& TheFormats() {
  static Formats formats;
  return formats;
}

void Declare() {
  xiEnv::DeclareEquationList(nc::Chars("OBJFMT;DBGFMT;"));
}

TEST(CodeFace, ObjectFormatSelection) {
  Formats& f = TheFormats();
  struct Case {
    const char* objfmt;
    const char* deflt;
    CountingFormat* written;
    int error;  // 0, 434 (warning) or 501
  };
  const Case cases[] = {
      {nullptr, "OMF", f.omf, 0},
      {"asm", "OMF", f.asmText, 0},
      {"elf", "OMF", f.omf, 434},
      {nullptr, "NONE", nullptr, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objfmt ? c.objfmt : "unset");
    emit_test::RecordingErrors* errors = emit_test::FreshEnvironment();
    Declare();
    if (c.objfmt) SetEquation("OBJFMT", c.objfmt);
    std::snprintf(opAttrs::target.default_obj_format.data(), opAttrs::target.default_obj_format.size(), "%s", c.deflt);
    int omf = f.omf->written, asmText = f.asmText->written;
    pcK::object_rec* module = nc::New<pcK::object_rec>();
    opAttrs::UnitState unit;
    unit.module_obj = module;
    CodeFace::WriteObjectOutput(unit);
    if (c.written != nullptr) {
      EXPECT_EQ(c.written->module, module);
    }
    EXPECT_EQ(f.omf->written - omf, c.written == f.omf ? 1 : 0);
    EXPECT_EQ(f.asmText->written - asmText, c.written == f.asmText ? 1 : 0);
    if (c.objfmt && std::string(c.objfmt) == "asm") {
      EXPECT_EQ(emit_test::Equation("OBJFMT"), "ASM");
    }
    if (c.error == 0) {
      EXPECT_TRUE(errors->messages.empty());
    } else {
      ASSERT_FALSE(errors->messages.empty());
      EXPECT_EQ(errors->messages.back().number, c.error);
    }
  }
}

TEST(CodeFace, DebugFormatSelection) {
  Formats& f = TheFormats();
  emit_test::RecordingErrors* errors = emit_test::FreshEnvironment();
  Declare();
  SetEquation("DBGFMT", "xhll");
  EXPECT_TRUE(f.omf->SelectDebugFormat(nullptr));  // XHLL is not carried: the default HLL
  EXPECT_EQ(Registry::RegistryCurrent("dbgFormat")->Name(), "HLL");
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].number, 434);

  SetEquation("DBGFMT", "codeview");  // carried by the format, but no writer registered
  f.omf->default_debug = f.omf->Find("CODEVIEW");
  EXPECT_FALSE(f.omf->SelectDebugFormat(nullptr));
  EXPECT_EQ(errors->messages.back().number, 500);
  f.omf->default_debug = f.omf->Find("HLL");

  auto* base = nc::New<CodeFace::formobj_rec>();
  opAttrs::UnitState unit;
  EXPECT_THROW(base->WriteObject(unit), nc::InternalFailure);
}

}  // namespace
