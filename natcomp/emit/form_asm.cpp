#include "natcomp/emit/form_asm.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace form_asm {

namespace {

#define ASM_ASSERT(cond) NC_ASSERT_CODE(cond, ::nc::kAssertBackEnd)

constexpr int kFaultCreate = 424;
constexpr int kFaultClose = 432;
constexpr std::uint32_t kClassMember = 0x40000;
constexpr std::uint32_t kStringPool = 0x20000000;
constexpr const char* kCodeStart = "Ltext0";
constexpr const char* kCodeEnd = "Letext0";

formASM_rec* format = nullptr;

// The layout of the data the file defines, measured from its lines as they
// are printed: each label's offset from the start of the section, and the
// 16-bit differences of two labels ("<target>[+-n]-<point>": the relative
// offsets inside a class descriptor), which the assembler would cut to
// their low 16 bits without failing.
class DataLayout {
public:
  void Start() {
    *this = DataLayout();
    active_ = true;
  }
  void Stop() { active_ = false; }

  void Line(std::string_view line) {
    if (!active_) return;
    std::string_view text = Trim(line);
    if (text.empty() || text[0] == '#') return;
    if (text.back() == ':' && text.find_first_of(" \t") == std::string_view::npos) {
      labels_[std::string(text.substr(0, text.size() - 1))] = at_;
      return;
    }
    std::size_t gap = text.find_first_of(" \t");
    std::string_view directive = text.substr(0, gap);
    std::string_view operands = gap == std::string_view::npos ? std::string_view() : Trim(text.substr(gap));
    if (directive == ".byte") at_ += Count(operands);
    else if (directive == ".short") {
      at_ += 2 * Count(operands);
      Difference(operands);
    } else if (directive == ".long" || directive == ".float") at_ += 4 * Count(operands);
    else if (directive == ".quad" || directive == ".double") at_ += 8 * Count(operands);
    else if (directive == ".ascii") at_ += StringBytes(operands);
    else if (directive == ".align" || directive == ".balign") {
      std::int64_t n = std::max<std::int64_t>(1, std::atoll(std::string(operands).c_str()));
      at_ = (at_ + n - 1) / n * n;
    } else if (directive == ".set") {
      // "<name>, <label>+<n>"
      std::size_t comma = operands.find(',');
      std::string_view value = comma == std::string_view::npos ? std::string_view() : Trim(operands.substr(comma + 1));
      std::size_t plus = value.find('+');
      auto base = labels_.find(std::string(value.substr(0, plus)));
      if (comma != std::string_view::npos && base != labels_.end())
        labels_[std::string(Trim(operands.substr(0, comma)))] =
            base->second + (plus == std::string_view::npos ? 0 : std::atoll(std::string(value.substr(plus + 1)).c_str()));
    } else if (directive != ".global" && directive != ".data") {
      known_ = false;  // a line of a kind no data of a class has
    }
  }

  // The largest difference measured, or -1 when there is none (or the
  // data held a line the layout does not know).
  std::int64_t LargestDifference() const {
    std::int64_t largest = -1;
    if (!known_) return largest;
    for (const Difference_& d : differences_) {
      auto target = labels_.find(d.target), point = labels_.find(d.point);
      if (target == labels_.end() || point == labels_.end()) continue;
      largest = std::max(largest, target->second + d.addend - point->second);
    }
    return largest;
  }

private:
  static std::string_view Trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
  }
  static std::int64_t Count(std::string_view operands) {
    return operands.empty() ? 0 : 1 + std::count(operands.begin(), operands.end(), ',');
  }
  // The bytes of a quoted string: "\\" and "\ooo" are one byte each.
  static std::int64_t StringBytes(std::string_view operand) {
    std::int64_t n = 0;
    for (std::size_t i = 1; i + 1 < operand.size(); ++i, ++n)
      if (operand[i] == '\\') i += operand[i + 1] == '\\' ? 1 : 3;
    return n;
  }
  // "<target>[+n|-n]-<point>": two symbols, the second one subtracted.
  void Difference(std::string_view expression) {
    if (expression.find(',') != std::string_view::npos) return;
    std::size_t minus = expression.rfind('-');
    if (minus == std::string_view::npos || minus == 0) return;
    std::string_view point = expression.substr(minus + 1), target = expression.substr(0, minus);
    if (point.empty() || !IsSymbolStart(point[0])) return;
    std::int64_t addend = 0;
    std::size_t sign = target.find_last_of("+-");
    if (sign != std::string_view::npos && sign > 0) {
      std::string_view number = target.substr(sign + 1);
      if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return;
      addend = std::atoll(std::string(number).c_str()) * (target[sign] == '-' ? -1 : 1);
      target = target.substr(0, sign);
    }
    if (target.empty() || !IsSymbolStart(target[0])) return;
    differences_.push_back({std::string(target), addend, std::string(point)});
  }
  static bool IsSymbolStart(char c) { return !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '('; }

  struct Difference_ {
    std::string target;
    std::int64_t addend;
    std::string point;
  };
  bool active_ = false;
  bool known_ = true;
  std::int64_t at_ = 0;
  std::map<std::string, std::int64_t> labels_;
  std::vector<Difference_> differences_;
};

// One assembler file being written: the file, the class module it holds,
// the text not yet printed (collected and printed in pieces), the layout of
// its data and the names of the class's own descriptor.
class AsmFile {
public:
  void WriteFile(opAttrs::UnitState& unit);

private:
  void Put(std::string_view text);
  void PutLine(std::string_view text);
  void FlushText();
  bool OfClass(pcK::object_rec* obj);
  pcK::object_rec* OwnDescriptor();
  std::string BlockStart(pcK::object_rec* obj);
  bool IsGlobal(pcK::object_rec* obj);
  void Label(pcK::object_rec* obj);
  void AlignLine(std::int32_t n);
  void RenameDescriptor(std::string& line);
  void PutLines(CodeDef::segm_desc* seg, const std::string& container);
  std::vector<pcK::object_rec*> Objects();
  bool Open(pcK::object_rec* module);
  void WriteProcedure(pcK::object_rec* obj);
  void WriteData(pcK::object_rec* obj, std::int32_t align);
  void WriteByteString(pcK::object_rec* obj, std::int32_t k);
  void WriteJavaStrings(pcK::object_rec* pool);
  void WriteConstants(const std::vector<pcK::object_rec*>& objects);
  void WriteStaticFields(const std::vector<pcK::object_rec*>& objects, pcK::object_rec* bundle);
  void WriteGlobals(const std::vector<pcK::object_rec*>& objects);
  void WriteSymbols();
  void Close();

  xiFiles::TextFileDesc* file = nullptr;
  opAttrs::UnitState* fileUnit = nullptr;
  pcK::object_rec* fileModule = nullptr;
  std::string pending;
  DataLayout dataLayout;
  // The descriptor's symbol and the label of its block's start (empty when
  // the class writes no descriptor of its own).
  std::string descriptorName, descriptorStart;
};

void AsmFile::Put(std::string_view text) {
  pending.append(text);
  if (pending.size() >= 1 << 16) {
    file->Print(nc::Chars("%s"), nc::Args{pending});
    pending.clear();
  }
}

void AsmFile::PutLine(std::string_view text) {
  dataLayout.Line(text);
  Put(text);
  Put("\n");
}

void AsmFile::FlushText() {
  if (!pending.empty()) file->Print(nc::Chars("%s"), nc::Args{pending});
  pending.clear();
}

std::string Text(const nc::String& s) { return s ? std::string(s->Text()) : std::string(); }

bool NoErrors() { return nc::Nil(xiEnv::errors)->errCount == 0; }

std::string Name(pcK::object_rec* obj) {
  std::array<char, 1024> buffer{};
  ObjNames::MakeObjName(obj, buffer);
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

bool AsmFile::OfClass(pcK::object_rec* obj) { return obj->mno == nc::Nil(fileModule)->mno; }

CodeDef::segm_desc* Segment(pcK::object_rec* obj) {
  if ((obj->marks & CodeDef::kHasSegment) == 0) return nullptr;
  return CodeDef::GetObjectSegment(obj);
}

// The class's own type descriptor: its symbol designates byte 8 of its
// block, the block starts at a local label.
pcK::object_rec* AsmFile::OwnDescriptor() {
  pcK::struct_rec* pointer = nc::Nil(fileModule)->type != nullptr ? fileModule->type->inx : nullptr;
  if (pointer == nullptr || pointer->base == nullptr) return nullptr;
  return pointer->base->obj;
}

std::string AsmFile::BlockStart(pcK::object_rec* obj) {
  if (obj == OwnDescriptor()) return ".L" + Name(obj) + "$block";
  return Name(obj);
}

// Global exactly where the binary form's writer has a PUBDEF: the class's
// module object, an exported object and a member the class file declared.
bool AsmFile::IsGlobal(pcK::object_rec* obj) {
  if (!OfClass(obj) || obj->mode == pcK::ob_eproc || obj->mode == pcK::ob_aux8) return false;
  if (obj->mode == pcK::ob_module) return obj == fileModule;
  return obj->IsExported() || (obj->xtags & kClassMember) != 0;
}

void AsmFile::Label(pcK::object_rec* obj) {
  std::string name = Name(obj);
  if (IsGlobal(obj)) PutLine(".global " + name);
  PutLine(name + ":");
}

void AsmFile::AlignLine(std::int32_t n) {
  switch (n) {
    case 1: break;
    case 2:
    case 4:
    case 8:
    case 16: PutLine("\t.align\t" + std::to_string(n)); break;
    default: NC_FAIL(nc::kAssertBackEnd);
  }
}

std::int32_t DefaultAlign() { return opAttrs::target.base_align != 0 ? opAttrs::target.base_align : 1; }

std::int32_t TypeAlign(pcK::struct_rec* t) {
  while (t != nullptr && t->mode == pcK::ty_array && t->base != nullptr) t = t->base;
  if (t == nullptr || t->align == 0) return DefaultAlign();
  return t->align;
}

bool SymbolChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '.';
}

// The class's own references to its descriptor by name.  In the binary
// form the descriptor object's address is the block's start and the
// class's own code adds 8 where it addresses the descriptor; the text form's
// symbol designates byte 8 for the other classes, so the class's own lines
// name the block's start instead (TDINDEX.<name> and the like stay).  A
// relative offset ("x-<name>") keeps the name: the binary form counts the
// descriptor block's relative offsets from its byte 8 too.
void AsmFile::RenameDescriptor(std::string& line) {
  if (descriptorName.empty() || line.rfind("        .ascii", 0) == 0) return;
  for (std::size_t at = line.find(descriptorName); at != std::string::npos; at = line.find(descriptorName, at)) {
    std::size_t end = at + descriptorName.size();
    // A "$" that begins a token marks an immediate ("pushl $<name>+8"); one
    // inside a token belongs to another symbol's name.
    bool immediate = at > 0 && line[at - 1] == '$' && (at == 1 || !SymbolChar(line[at - 2]));
    bool whole = (at == 0 || immediate || !SymbolChar(line[at - 1])) && (end == line.size() || !SymbolChar(line[end]));
    bool point = at > 0 && line[at - 1] == '-';
    if (!whole || point) {
      at = end;
      continue;
    }
    line.replace(at, descriptorName.size(), descriptorStart);
    at += descriptorStart.size();
  }
}

// Prints a segment's lines; a kind-14 line names the containing object.
void AsmFile::PutLines(CodeDef::segm_desc* seg, const std::string& container) {
  const std::string placeholder = "-" + std::string(CodeDef::kContainerSymbol);
  for (std::int32_t i = 0; i < seg->length; ++i) {
    std::string line(seg->Line(i));
    RenameDescriptor(line);
    if (line.size() >= placeholder.size() && line.compare(line.size() - placeholder.size(), placeholder.size(), placeholder) == 0)
      line.replace(line.size() - placeholder.size() + 1, placeholder.size() - 1, container);
    PutLine(line);
  }
}

std::vector<pcK::object_rec*> AsmFile::Objects() {
  std::vector<pcK::object_rec*> all;
  CodeDef::IterateObjects(
      *nc::Nil(fileUnit), fileModule,
      [](pcK::object_rec* o, void* data) { static_cast<std::vector<pcK::object_rec*>*>(data)->push_back(o); }, &all);
  return all;
}

// ---------------------------------------------------------------------------
// Parts of the file

bool AsmFile::Open(pcK::object_rec* module) {
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  nc::String out;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars("OUT"), out);
  nc::String name;
  if (out && !out->Text().empty()) {
    fs->FromHostName(out->span(), name);
  } else {
    std::string ext = CodeFace::FileExtension("ASMEXT", "s");
    if (ext.size() > 15) ext.resize(15);
    nc::String file;
    fs->MakeName(nc::Chars(""), nc::Nil(module->name.get())->span(), {ext.c_str(), ext.size() + 1}, file);
    fs->OutputName(nc::Nil(file.get())->span(), name);
  }
  xiFiles::ManagerDesc* manager = nc::Nil(xiFiles::textManager);
  manager->file = nullptr;
  manager->Open(nc::Nil(name.get())->span(), true);
  if (manager->file == nullptr) {
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultCreate, nc::Args{manager->message});
    return false;
  }
  file = nc::Guard<xiFiles::TextFileDesc>(manager->file);
  pending.clear();
  nc::String source = nc::Nil(xiEnv::info)->sourceName;
  if (source && !source->Text().empty()) {
    nc::String dir, base, ext;
    fs->SplitName(source->span(), dir, base, ext);
    if (base && !base->Text().empty()) {
      if (!ext || ext->Text().empty()) PutLine("\t.file \"" + Text(base) + "\"");
      else PutLine("\t.file \"" + Text(base) + "." + Text(ext) + "\"");
    }
  }
  PutLine("tav_compiled:");
  PutLine("");
  return true;
}

void AsmFile::WriteProcedure(pcK::object_rec* obj) {
  if (!NoErrors()) return;
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(obj->attr, CodeDef::kSegmentAttr);
  CodeDef::segm_desc* seg = nc::Guard<CodeDef::segm_desc>(nc::Nil(a));
  Put("\n\n\t.align\t4\n");
  Label(obj);
  std::string name = Name(obj);
  PutLines(seg, name);
  PutLine("# -- " + name);
  // Nothing of the procedure's segment stays once it is written.
  opAttrs::del_attr(obj->attr, CodeDef::kSegmentAttr);
  seg->xrefs.reset();
  seg->xref_count = 0;
}

void AsmFile::WriteData(pcK::object_rec* obj, std::int32_t align) {
  CodeDef::segm_desc* seg = Segment(obj);
  AlignLine(align);
  if (obj == OwnDescriptor()) {
    // The block starts at a local label; the descriptor symbol is its byte 8.
    std::string start = BlockStart(obj), name = Name(obj);
    PutLine(start + ":");
    PutLines(seg, start);
    if (IsGlobal(obj)) PutLine(".global " + name);
    PutLine("\t.set\t" + name + ", " + start + "+8");
    return;
  }
  Label(obj);
  PutLines(seg, Name(obj));
}

// The literal of a byte-string object: its byte count, then its bytes.
void AsmFile::WriteByteString(pcK::object_rec* obj, std::int32_t k) {
  CodeDef::segm_desc* seg = nc::Nil(CodeDef::GetObjectSegment(obj));
  std::string name = Name(obj), begin = ".LTDSTR" + std::to_string(k) + "$b", end = ".LTDSTR" + std::to_string(k) + "$e";
  PutLine("\t.align\t4");
  PutLine(std::string(CodeDef::kTdStringPrefix) + name + ":");
  PutLine("\t.long\t" + end + "-" + begin);
  PutLine(begin + ":");
  PutLines(seg, name);
  PutLine(end + ":");
}

// The literals of the class's string pool: JSTRING.<n> labels the count of
// 16-bit characters of string n.
void AsmFile::WriteJavaStrings(pcK::object_rec* pool) {
  pcK::node_rec* value = nc::Nil(pool->val);
  ASM_ASSERT(value->mode == pcK::nd_aggregate);
  std::int32_t n = 0;
  for (pcK::node_rec* e = value->l; e != nullptr; e = e->next, ++n) {
    ASM_ASSERT(e->mode == pcK::nd_value && e->type != nullptr && e->type->mode == pcK::ty_array);
    std::int32_t length = e->type->len;
    std::vector<std::uint16_t> chars(static_cast<std::size_t>(std::max(length, 0)));
    opAttrs::copy_string_chars(chars, e->val, e->type, 0, length);
    PutLine("\t.align\t4");
    PutLine(std::string(CodeDef::kJavaStringPrefix) + std::to_string(n) + ":");
    PutLine("\t.long\t" + std::to_string(length));
    for (std::size_t i = 0; i < chars.size(); i += 16) {
      std::string line = "\t.short\t";
      for (std::size_t j = i; j < chars.size() && j < i + 16; ++j) line += (j > i ? "," : "") + std::to_string(chars[j]);
      PutLine(line);
    }
  }
  ASM_ASSERT(n == nc::Nil(pool->type)->len);
}

void AsmFile::WriteConstants(const std::vector<pcK::object_rec*>& objects) {
  Put("\n# consts\n\t.data\n");
  pcK::object_rec* pool = nullptr;
  for (pcK::object_rec* o : objects) {
    switch (o->mode) {
      case pcK::ob_var:
        if (o->lev != 0 || !OfClass(o) || Segment(o) == nullptr) break;
        if ((o->xtags & kStringPool) != 0) pool = o;
        WriteData(o, TypeAlign(o->type));
        break;
      case pcK::ob_cons:
        if (!OfClass(o) || Segment(o) == nullptr) break;
        WriteData(o, o->type != nullptr ? TypeAlign(o->type) : DefaultAlign());
        break;
      case pcK::ob_type:
        if (!OfClass(o) || Segment(o) == nullptr) break;
        WriteData(o, DefaultAlign());
        break;
      case pcK::ob_proc:
      case pcK::ob_xproc:
      case pcK::ob_eproc:
      case pcK::ob_aux8:
      case pcK::ob_module: break;
      default: NC_FAIL(256 + o->mode);
    }
  }
  if (pool != nullptr) WriteJavaStrings(pool);
  std::int32_t k = 0;
  for (pcK::object_rec* s : CodeDef::TakeByteStrings()) WriteByteString(s, k++);
  Put("# -- consts\n\n");
}

// The static fields: symbols inside the bundle.
void AsmFile::WriteStaticFields(const std::vector<pcK::object_rec*>& objects, pcK::object_rec* bundle) {
  std::string base = Name(bundle);
  for (pcK::object_rec* o : objects) {
    if (o->mode != pcK::ob_var || o->lev != 0 || !OfClass(o) || o == bundle) continue;
    std::int32_t offset = opAttrs::get_size_attr(o);
    if (offset == opAttrs::kNoSize) continue;
    std::string name = Name(o);
    if (IsGlobal(o)) PutLine(".global " + name);
    PutLine("\t.set\t" + name + ", " + base + "+" + std::to_string(offset));
  }
}

void AsmFile::WriteGlobals(const std::vector<pcK::object_rec*>& objects) {
  Put("\n# glovars\n");
  pcK::object_rec* bundle = JavaDesc::StaticBundle();
  if (bundle != nullptr && Segment(bundle) == nullptr) {
    // Storage the static fields lie in: zero-filled, of the bundle's size.
    PutLine("\t.bss");
    AlignLine(TypeAlign(bundle->type) < 4 ? 4 : TypeAlign(bundle->type));
    Label(bundle);
    PutLine("\t.zero\t" + std::to_string(std::max(opDef::type_size(nc::Nil(bundle->type)), 1)));
  }
  for (pcK::object_rec* o : objects) {
    if (o->mode != pcK::ob_var || o->lev != 0 || !OfClass(o) || Segment(o) != nullptr || o == bundle) continue;
    if (opAttrs::get_size_attr(o) != opAttrs::kNoSize) continue;  // a field inside the bundle
    std::string name = Name(o), size = std::to_string(opDef::type_size(nc::Nil(o->type)));
    PutLine((IsGlobal(o) ? ".comm " : ".lcomm ") + name + ", " + size);
  }
  if (bundle != nullptr) WriteStaticFields(objects, bundle);
  Put("# -- glovars\n\n");
}

void AsmFile::WriteSymbols() {
  pcK::object_rec* td = OwnDescriptor();
  std::string typeDesc = td != nullptr && OfClass(td) && Segment(td) != nullptr ? Name(td) : std::string();
  for (const std::string& line : CodeDef::AsmSymbolDefinitions(kCodeStart, kCodeEnd, typeDesc)) PutLine(line);
}

void AsmFile::Close() {
  FlushText();
  nc::String message;
  file->CloseNew(NoErrors(), false, false, message);
  file = nullptr;
  if (message) nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultClose, nc::Args{message});
}

void AsmFile::WriteFile(opAttrs::UnitState& unit) {
  pcK::object_rec* module = nc::Nil(unit.module_obj);
  fileUnit = &unit;
  fileModule = module;
  pcK::object_rec* td = OwnDescriptor();
  bool ownBlock = td != nullptr && OfClass(td) && Segment(td) != nullptr;
  descriptorName = ownBlock ? Name(td) : std::string();
  descriptorStart = ownBlock ? BlockStart(td) : std::string();
  // Only the text emitter's segments hold lines to print.
  NC_ASSERT_CODE(Options::GenAsm(), nc::kAssertBackEnd);
  if (!Open(module)) return;
  try {
    format->SelectDebugFormat(module);
    Put(".text\n");
    PutLine(std::string(kCodeStart) + ":");
    std::vector<pcK::object_rec*> objects = Objects();
    for (pcK::object_rec* o : objects) {
      std::uint8_t linkage = CodeFace::ObjectLinkage(module, o);
      if ((linkage == 1 || linkage == 2) && CodeFace::ObjectSection(module, o) == 0) WriteProcedure(o);
    }
    PutLine(std::string(kCodeEnd) + ":");
    if (NoErrors()) {
      // A relative offset of the class descriptor past 16 bits refuses the
      // class, as the binary form's writer does.
      dataLayout.Start();
      WriteConstants(objects);
      dataLayout.Stop();
      if (dataLayout.LargestDifference() >= 0xFFFF) JavaDesc::RefuseLongDescriptor(module, static_cast<std::int32_t>(dataLayout.LargestDifference()));
      WriteGlobals(objects);
      WriteSymbols();
    }
  } catch (...) {
    // A file cut short is not kept.
    pending.clear();
    nc::String ignored;
    file->CloseNew(false, false, false, ignored);
    file = nullptr;
    throw;
  }
  Close();
}

}  // namespace

void formASM_rec::WriteObject(opAttrs::UnitState& unit) {
  AsmFile writer;
  writer.WriteFile(unit);
}

formASM_rec* Format() { return format; }

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  CodeFace::Init();
  ObjNames::Init();
  JavaDesc::Init();
  Options::Init();
  format = nc::New<formASM_rec>();
  auto* stab = nc::New<Registry::item_rec>();
  format->Add("STAB", stab);
  format->default_debug = stab;
  Registry::RegistryAdd("objFormat", "ASM", format);
}

}  // namespace form_asm
