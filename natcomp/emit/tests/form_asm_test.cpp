// The assembler-text object file: assembled with `as --32`, its symbols
// and relocations are compared with the OMF file of the same class.
#include "natcomp/emit/form_asm.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "natcomp/emit/tests/ObjectFileEnv.h"
#include "natcomp/emit/tests/TestSegment.h"
#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace {

using emit_test::BuildShape;
using emit_test::ShapeClass;
using emit_test::TextForm;
using testsupport::Quote;

std::span<const char> C(const std::string& s) { return {s.c_str(), s.size() + 1}; }

// The text form's character rule of symbol names.
std::string TextName(std::string name) {
  for (char& c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) c = '$';
  return name;
}

struct Symbol {
  char type = 0;
  std::uint32_t value = 0;
};

// nm's view of an object file: name -> type and value.
std::map<std::string, Symbol> Symbols(const std::string& object) {
  std::map<std::string, Symbol> out;
  std::istringstream in(testsupport::Run("nm " + Quote(object)).out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string a, b, c;
    l >> a >> b;
    if (l >> c) out[c] = {b[0], static_cast<std::uint32_t>(std::stoul(a, nullptr, 16))};
    else out[b] = {a[0], 0};
  }
  return out;
}

// Relocations against undefined symbols: "<target> <kind>" with the kind
// abs, rel (PC-relative) or td16 (a 16-bit type-descriptor number).
std::multiset<std::string> ExternalRelocations(const std::string& object, const std::map<std::string, Symbol>& symbols) {
  std::multiset<std::string> out;
  std::istringstream in(testsupport::Run("objdump -r " + Quote(object)).out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string offset, type, symbol;
    if (!(l >> offset >> type >> symbol) || type.rfind("R_386_", 0) != 0) continue;
    std::string target = symbol.substr(0, symbol.find_first_of("+-"));
    auto s = symbols.find(target);
    if (s == symbols.end() || s->second.type != 'U') continue;
    if (target.rfind("TDINDEX.", 0) == 0) target = target.substr(8);
    std::string kind = type == "R_386_PC32" ? "rel" : type == "R_386_16" ? "td16" : "abs";
    out.insert(target + " " + kind);
  }
  return out;
}

class AsmTest : public emit_test::ObjectFileTest {
protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    dir = testsupport::MakeTempDir("nc_asm_");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    ObjectFileTest::TearDown();
  }
  // Writes the current class's assembler file to dir/<name>.s and
  // assembles it; answers the object file's path.
  std::string WriteAndAssemble(const std::string& name) {
    std::string source = (dir / (name + ".s")).string();
    emit_test::SetEquation("OUT", win32::WindowsPathOf(source).c_str());
    form_asm::Format()->WriteObject(opAttrs::unit);
    std::string object = (dir / (name + ".o")).string();
    testsupport::RunResult r = testsupport::Run("as --32 -o " + Quote(object) + " " + Quote(source), true);
    EXPECT_EQ(r.status, 0) << r.out << testsupport::ReadFile(source);
    return object;
  }
  std::filesystem::path dir;
};

// The OMF file of the class: publics, externals and the external
// references by kind, in the text form's names.
struct BinaryView {
  std::set<std::string> publics, externals;
  std::multiset<std::string> references;
};

BinaryView ViewOf(const omf::File& f) {
  BinaryView v;
  for (const omf::Public& p : f.publics) v.publics.insert(TextName(p.name));
  for (const std::string& e : f.externs) v.externals.insert(TextName(e));
  for (const omf::Fixup& x : f.fixups) {
    if (x.target != 2) continue;
    std::string kind = x.code == 2 ? "rel" : x.code == 4 ? "td16" : "abs";
    v.references.insert(TextName(f.externs.at(x.index - 1)) + " " + kind);
  }
  return v;
}

TEST_F(AsmTest, AssembledTextDefinesAndReferencesWhatTheBinaryFormDoes) {
  NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("nm") && testsupport::HaveTool("objdump"),
          "binutils (as, nm, objdump)");
  BuildShape();
  omf::File f = WriteOmf();
  ASSERT_EQ(f.error, "");
  BinaryView binary = ViewOf(f);

  TextForm(true);
  BuildShape();
  std::string object = WriteAndAssemble("Shape");
  // No debug writer stands behind the format's STAB: warning 500 only.
  ASSERT_EQ(errors->errCount, 0);
  std::map<std::string, Symbol> symbols = Symbols(object);

  std::set<std::string> globals, undefined;
  for (const auto& [name, s] : symbols) {
    if (s.type == 'U') undefined.insert(name.rfind("TDINDEX.", 0) == 0 ? name.substr(8) : name);
    else if (s.type >= 'A' && s.type <= 'Z') globals.insert(name);
  }
  EXPECT_EQ(globals, binary.publics);
  std::set<std::string> externals;
  for (const std::string& e : binary.externals)
    if (!binary.publics.count(e) && e != "xStart") externals.insert(e);
  // The class's own descriptor is defined; its TDINDEX name stays for the
  // linker, as the binary form's external 1 does.
  undefined.erase("_1pkg_Shape");
  EXPECT_EQ(undefined, externals);
  EXPECT_EQ(ExternalRelocations(object, symbols), binary.references);

  // The descriptor's symbol is its byte 8; its block starts with
  // 0x02014000; the kind-14 word holds 4; the code's push of the
  // descriptor reaches byte 8.
  ASSERT_TRUE(symbols.count("_1pkg_Shape"));
  std::uint32_t td = symbols["_1pkg_Shape"].value;
  std::string data = (dir / "data.bin").string();
  ASSERT_EQ(testsupport::Run("objcopy -O binary --only-section=.data " + Quote(object) + " " + Quote(data)).status, 0);
  omf::Bytes bytes = testsupport::ReadBytes(data);
  ASSERT_GE(bytes.size(), td + 32u);
  auto dword = [&](std::uint32_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(dword(td - 8), 0x02014000u);
  EXPECT_EQ(dword(td - 8 + 36), 4u);
  std::string relocs = testsupport::Run("objdump -r -j .text " + Quote(object)).out;
  std::string text = (dir / "text.bin").string();
  ASSERT_EQ(testsupport::Run("objcopy -O binary --only-section=.text " + Quote(object) + " " + Quote(text)).status, 0);
  omf::Bytes code = testsupport::ReadBytes(text);
  std::uint32_t area = symbols["_3pkg_Shape_area"].value;
  ASSERT_GE(code.size(), area + 28u);
  EXPECT_EQ(code[area + 23], 0x68);
  std::uint32_t pushed = code[area + 24] | code[area + 25] << 8 | code[area + 26] << 16 | static_cast<std::uint32_t>(code[area + 27]) << 24;
  EXPECT_EQ(pushed, td) << relocs;

  // Static fields lie inside the bundle; the literals are labelled.
  std::string bundle = "_4pkg_Shape_$static_1bundle$";  // escaped, then the text rule
  ASSERT_TRUE(symbols.count(bundle)) << testsupport::Run("nm " + Quote(object)).out;
  EXPECT_EQ(symbols["_4pkg_Shape_count"].value, symbols[bundle].value + 8);
  EXPECT_EQ(symbols["_4pkg_Shape_flag"].value, symbols[bundle].value + 12);
  for (const char* label : {"JSTRING.0", "JSTRING.1"}) {
    ASSERT_TRUE(symbols.count(label)) << label;
  }
  std::uint32_t s1 = symbols["JSTRING.1"].value;
  EXPECT_EQ(dword(s1), 4u);
  EXPECT_EQ(bytes[s1 + 4] | bytes[s1 + 5] << 8, 0xE9);
  std::string tdstr = "TDSTR." + TextName(std::string("bs'1"));
  ASSERT_TRUE(symbols.count(tdstr));
  EXPECT_EQ(dword(symbols[tdstr].value), 4u);
  EXPECT_EQ(bytes[symbols[tdstr].value + 4], 'a');
}

// Two classes, each using the other: no symbol defined twice, nothing
// undefined beyond the names the run time and the linker supply.
TEST_F(AsmTest, TwoClassesLinkTogether) {
  NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("nm"), "binutils (as, nm)");
  TextForm(true);
  ShapeClass c = BuildShape();
  std::string shape = WriteAndAssemble("Shape");

  // pkg/Other: its descriptor and run, which calls Shape.area.
  opAttrs::unit.module_no = c.other.module->mno;
  opAttrs::unit.module_obj = c.other.module;
  opAttrs::unit.gen_objects = nullptr;
  emit_test::Append(c.other.moduleType->members, c.other.record->obj);
  c.other.record->obj->xtags |= 0x40000;
  CodeDef::segm_desc* s = emit_test::Begin();
  test_segment::GenLong(0x02014000);
  test_segment::GenLong(0);
  test_segment::GenLong(0);
  emit_test::Attach(c.other.record->obj, s);
  s = emit_test::Begin();
  emit_test::Code({0xE8});
  test_segment::GenFixup(c.area, 0, CodeDef::fx_rel);
  emit_test::Code({0x68});
  test_segment::GenFixup(c.shape.record->obj, 0, CodeDef::fx_addr);
  emit_test::Code({0xC3});
  emit_test::Attach(c.run, s);
  std::string other = WriteAndAssemble("Other");
  ASSERT_EQ(errors->errCount, 0);

  std::map<std::string, int> defined;
  std::set<std::string> undefined;
  for (const std::string& o : {shape, other})
    for (const auto& [name, sym] : Symbols(o)) {
      if (sym.type == 'U') undefined.insert(name);
      else if (sym.type >= 'A' && sym.type <= 'Z') ++defined[name];
    }
  for (const auto& [name, n] : defined) EXPECT_EQ(n, 1) << name;
  for (const std::string& u : undefined) {
    if (u.rfind("TDINDEX.", 0) == 0) continue;
    EXPECT_TRUE(defined.count(u)) << u << " is defined by no file";
  }
  // Other's reference to Shape's descriptor reaches byte 8 by the symbol.
  EXPECT_TRUE(defined.count("_1pkg_Shape"));
}

// The code generator's text names the class's own descriptor as an
// immediate ("pushl $<descriptor>+8", the descriptor's byte 8 as the class's
// own code reaches it): the immediate names the block's start, so the push
// reaches byte 8 and not byte 16.
TEST_F(AsmTest, AnImmediateOfTheOwnDescriptorCountsFromTheBlocksStart) {
  NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("ld") && testsupport::HaveTool("nm") &&
              testsupport::HaveTool("objcopy"),
          "binutils (as, ld, nm, objcopy)");
  TextForm(true);
  ShapeClass c = BuildShape();
  CodeDef::segm_desc* area = CodeDef::GetObjectSegment(c.area);
  test_segment::Set(area);
  std::int32_t lines = area->length;
  test_segment::AddAsmLine("\tpushl\t$_1pkg_Shape+8");
  test_segment::AddAsmLine("\tmovl\t$_1pkg_Shape, %eax");
  test_segment::Set(nullptr);
  ASSERT_EQ(area->length, lines + 2);
  std::string object = WriteAndAssemble("Shape");
  ASSERT_EQ(errors->errCount, 0);
  // Linked at fixed addresses, the immediates hold final addresses.
  std::string linked = (dir / "Shape.elf").string();
  testsupport::RunResult l = testsupport::Run("ld -m elf_i386 --unresolved-symbols=ignore-all -e 0 -Ttext=0x1000 "
                                              "-Tdata=0x100000 -o " + Quote(linked) + " " + Quote(object), true);
  ASSERT_EQ(l.status, 0) << l.out;
  std::map<std::string, Symbol> symbols = Symbols(linked);
  std::uint32_t td = symbols["_1pkg_Shape"].value, start = symbols["_3pkg_Shape_area"].value - 0x1000;
  ASSERT_GE(td, 0x100008u);
  std::string text = (dir / "text.bin").string();
  ASSERT_EQ(testsupport::Run("objcopy -O binary --only-section=.text " + Quote(linked) + " " + Quote(text)).status, 0);
  omf::Bytes code = testsupport::ReadBytes(text);
  // The two instructions end the procedure's code: 68 imm32, B8 imm32.
  std::size_t end = start;
  while (end + 10 <= code.size() && !(code[end] == 0x68 && code[end + 5] == 0xB8)) ++end;
  ASSERT_LE(end + 10, code.size());
  auto imm = [&](std::size_t at) {
    return code[at] | code[at + 1] << 8 | code[at + 2] << 16 | static_cast<std::uint32_t>(code[at + 3]) << 24;
  };
  EXPECT_EQ(imm(end + 1), td);
  EXPECT_EQ(imm(end + 6), td - 8);
}

// The relative offsets of the class's own descriptor block count from its
// byte 8 (the descriptor symbol), as the binary form's assembly of the
// block resolves them; counted from the block's start they were 8 too
// large, so the run time read the class name and every sub-array 8 bytes
// too far.
TEST_F(AsmTest, RelativeOffsetsOfTheOwnDescriptorCountFromItsByte8) {
  NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("nm") && testsupport::HaveTool("objcopy"),
          "binutils (as, nm, objcopy)");
  TextForm(true);
  ShapeClass c = BuildShape();
  pcK::object_rec* td = c.shape.record->obj;
  pcK::object_rec* sub = model_test::NewObject(pcK::ob_cons, "sub'pkg/Shape");
  sub->host = c.shape.moduleType;
  sub->mno = c.mno();
  CodeDef::segm_desc* s = emit_test::Begin();
  test_segment::GenLong(0x11223344);
  emit_test::Attach(sub, s);
  sub->next = opAttrs::unit.gen_objects;
  opAttrs::unit.gen_objects = sub;
  opAttrs::del_attr(td->attr, CodeDef::kSegmentAttr);
  s = emit_test::Begin();
  test_segment::GenLong(0x02014000);
  test_segment::GenLong(0);
  test_segment::GenLong(0);
  test_segment::GenRelativeFixup(sub, 0, CodeDef::fx_tdrel, td);
  test_segment::GenRelativeFixup(sub, 4, CodeDef::fx_tdrel16, td);
  test_segment::GenWord(0);
  emit_test::Attach(td, s);
  std::string object = WriteAndAssemble("Shape");
  ASSERT_EQ(errors->errCount, 0);
  std::map<std::string, Symbol> symbols = Symbols(object);
  ASSERT_TRUE(symbols.count("_1pkg_Shape") && symbols.count(TextName("sub'pkg/Shape")));
  std::uint32_t at = symbols["_1pkg_Shape"].value, target = symbols[TextName("sub'pkg/Shape")].value;
  std::string data = (dir / "data.bin").string();
  ASSERT_EQ(testsupport::Run("objcopy -O binary --only-section=.data " + Quote(object) + " " + Quote(data)).status, 0);
  omf::Bytes bytes = testsupport::ReadBytes(data);
  ASSERT_GE(bytes.size(), at + 10u);
  std::uint32_t long32 = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | static_cast<std::uint32_t>(bytes[at + 7]) << 24;
  std::uint32_t short16 = bytes[at + 8] | bytes[at + 9] << 8;
  EXPECT_EQ(long32, target - at);
  EXPECT_EQ(short16, (target + 4 - at) & 0xFFFF);
}

TEST_F(AsmTest, FileNamesAndHead) {
  TextForm(true);
  BuildShape();
  nc::String portable;
  xiFiles::fs->FromHostName(C(win32::WindowsPathOf(dir.string())), portable);
  std::int32_t at = 0;
  const struct {
    const char* asmext;
    const char* file;
  } cases[] = {{nullptr, "Shape.s"}, {"s", "Shape.s"}, {".S", "Shape.S"}, {"asm", "Shape.asm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asmext ? c.asmext : "unset");
    xiFiles::fs->AddLookupRule(C("*.s=" + std::string(portable->Text())), at);
    xiFiles::fs->AddLookupRule(C("*.S=" + std::string(portable->Text())), at);
    xiFiles::fs->AddLookupRule(C("*.asm=" + std::string(portable->Text())), at);
    if (c.asmext) emit_test::SetEquation("ASMEXT", c.asmext);
    xiEnv::info->sourceName = nc::StrOf("Shape.java");
    BuildShape();
    form_asm::Format()->WriteObject(opAttrs::unit);
    std::filesystem::path written = dir / "pkg" / c.file;
    ASSERT_TRUE(std::filesystem::exists(written)) << written;
    std::vector<std::string> lines = testsupport::Lines(testsupport::ReadFile(written));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "\t.file \"Shape.java\"");
    EXPECT_EQ(lines[1], "tav_compiled:");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], ".text");
    EXPECT_EQ(lines[4], "Ltext0:");
    std::filesystem::remove(written);
  }
}

TEST_F(AsmTest, ErrorsLeaveNoFile) {
  TextForm(true);
  BuildShape();
  std::string source = (dir / "Shape.s").string();
  emit_test::SetEquation("OUT", win32::WindowsPathOf(source).c_str());
  errors->errCount = 1;
  form_asm::Format()->WriteObject(opAttrs::unit);
  EXPECT_FALSE(std::filesystem::exists(source));
}

}  // namespace
