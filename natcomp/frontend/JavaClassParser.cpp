// Class-file reader: the class, its constant pool, members and attributes.
//
// Which constant tag sets which fields of a ConstantInfo:
//
//   tag  kind                bytes after the tag        fields set
//    1   Utf8                u2 length, length bytes    text (the bytes, then NUL)
//    2   "Unicode"           u2 length, 2*length bytes  text (the bytes, then NUL)
//    3   Integer             u4                         low = value, high = 0
//    4   Float               u4                         floatValue
//    5   Long                u4 high, u4 low            high, low; next slot skipped
//    6   Double              u4 high, u4 low            doubleValue; next slot skipped
//    7   Class               u2                         index2 = name
//    8   String              u2                         index1 = string
//    9   Fieldref            u2, u2                     index1 = class, index2 = name&type
//   10   Methodref           u2, u2                     as Fieldref
//   11   InterfaceMethodref  u2, u2                     as Fieldref
//   12   NameAndType         u2, u2                     index2 = name, index1 = descriptor
//
// Any other tag (the later constant kinds of the class-file format among
// them) refuses the class.
//
// Hostile input.  The class bytes come from outside, so reading is guarded
// in three ways.  A read past the end of the bytes (the channel then
// delivers no byte and reports its end-of-input fault) ends the whole read
// at once with FALSE.  Before an array is allocated from a count read from
// the file, the count is checked against the bytes the file (and the
// attribute being read) still holds, so a corrupt count can neither make a
// huge allocation nor a long loop.  And the reader refuses what a JVM's
// class-format check refuses (see JavaClassParser.h), so that the modules
// after it never meet an index of the wrong kind or a descriptor that does
// not parse.  Every refusal leaves its reason in `refusal`.
#include "natcomp/frontend/JavaClassParser.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/JavaClassParser_internal.h"
#include "natcomp/util/Module.h"

namespace JavaClassParser {

ClassInfo* classList = nullptr;
xiFiles::SymFileDesc* channel = nullptr;
// The class-file magic number 0xCAFEBABE.
static std::uint32_t magicNumber = 0;
// The empty text handed out for a pool entry that is not a text.
static nc::String emptyText;
nc::String refusal;

namespace {

// The records of the classes read completely.
nc::Arena& KeptClasses() {
  static nc::Arena arena;
  return arena;
}

// The end of the Code attribute whose contents are being read (none: the
// largest position), and the attribute's name for the refusal.
std::int64_t attributeEnd = std::numeric_limits<std::int64_t>::max();
std::string attributeName;

// Reading the contents of a Code attribute: nothing may be read past its
// end.
class AttributeScope {
public:
  AttributeScope(std::int64_t end, std::string name)
      : end_(attributeEnd), name_(std::move(attributeName)) {
    attributeEnd = end;
    attributeName = std::move(name);
  }
  AttributeScope(const AttributeScope&) = delete;
  AttributeScope& operator=(const AttributeScope&) = delete;
  ~AttributeScope() {
    attributeEnd = end_;
    attributeName = std::move(name_);
  }

private:
  std::int64_t end_;
  std::string name_;
};

[[noreturn]] void PastAttributeEnd() {
  detail::Refuse("the contents of attribute " + attributeName + " run past its length");
}

}  // namespace

namespace detail {

void Refuse(std::string reason) { throw Refused{std::move(reason)}; }

bool Failed(const std::string& reason) {
  if (refusal == nullptr) refusal = nc::StrOf(reason);
  return false;
}

void Print(const char* format, const nc::Args& args) {
  // The information channel exists from the library's initialisation on;
  // without one there is nowhere to print.
  if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars(format), args);
}

void PrintText(const char* text) { Print("%s", nc::Args{text}); }

void PrintNum(std::int32_t value, int width) {
  char format[16];
  std::snprintf(format, sizeof format, "%%%dd", width);
  Print(format, nc::Args{value});
}

void PrintLabelNum(const char* label, std::int32_t value, int width) {
  PrintText(label);
  PrintNum(value, width);
  PrintText("\n");
}

std::uint8_t ReadU1() {
  if (channel->pos >= attributeEnd) PastAttributeEnd();
  std::uint8_t b = 0;
  channel->ReadByte(b);
  if (channel->res != 0) Refuse("truncated class file");
  return b;
}

std::uint16_t ReadU2() {
  std::uint16_t hi = ReadU1();
  return static_cast<std::uint16_t>((hi << 8) | ReadU1());
}

std::uint32_t ReadU4() {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | ReadU1();
  return v;
}

void NeedBytes(std::uint64_t count, std::uint64_t bytesEach) {
  std::int64_t pos = channel->GetPos();
  if (attributeEnd - pos < 0 || count * bytesEach > static_cast<std::uint64_t>(attributeEnd - pos))
    PastAttributeEnd();
  std::int64_t left = static_cast<std::int64_t>(channel->Length()) - pos;
  if (left < 0 || count * bytesEach > static_cast<std::uint64_t>(left))
    Refuse("truncated class file: " + std::to_string(count * bytesEach) + " bytes announced, " +
           std::to_string(left < 0 ? 0 : left) + " left");
}

ClassInfo& Current() { return *nc::Nil(classList); }

const ConstantInfo& Entry(std::uint16_t index) {
  ClassInfo& c = Current();
  return c.constantPool[nc::Idx(static_cast<std::int32_t>(index),
                                static_cast<std::int32_t>(c.constantPool.size()))];
}

nc::String TextOfEntry(std::uint16_t index) {
  const ConstantInfo& e = Entry(index);
  return e.tag == kUtf8 && e.text ? e.text : emptyText;
}

}  // namespace detail

using namespace detail;

namespace {

// The partly read class of a ReadClass or ReadClassHeader: linked at the
// head of the class list while it is read (so that name lookups use its
// pool) and taken off again unless the read succeeded.  A failed read so
// leaves nothing behind that a later read or a walk of the list would meet.
class PendingClass {
public:
  explicit PendingClass(xiFiles::SymFileDesc* ch)
      : record_(std::make_unique<ClassInfo>()), previous_(classList) {
    record_->next = classList;
    classList = record_.get();
    channel = ch;
  }
  PendingClass(const PendingClass&) = delete;
  PendingClass& operator=(const PendingClass&) = delete;
  ~PendingClass() {
    if (record_ && classList == record_.get()) classList = previous_;
  }

  ClassInfo& record() { return *record_; }

  // Keeps the record at the head of the list for good.
  void Keep() { KeptClasses().Adopt(std::move(record_)); }

  // Hands the record over and puts the list back as it was.
  std::unique_ptr<ClassInfo> Release() {
    if (classList == record_.get()) classList = previous_;
    record_->next = nullptr;
    return std::move(record_);
  }

private:
  std::unique_ptr<ClassInfo> record_;
  ClassInfo* previous_;
};

// Runs one read step; a refusal (a read past the end of the input among
// them) answers FALSE with its reason recorded.
template <class F>
bool Guarded(F&& step) {
  try {
    return step();
  } catch (const Refused& r) {
    return Failed(r.reason);
  }
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// "#index" for refusals.
std::string Num(std::uint32_t index) { return "#" + std::to_string(index); }

const char* TagName(std::uint16_t tag) {
  static const char* const kNames[] = {"empty",  "Utf8",     "Unicode",   "Integer",
                                       "Float",  "Long",     "Double",    "Class",
                                       "String", "Fieldref", "Methodref", "InterfaceMethodref",
                                       "NameAndType"};
  return tag < std::size(kNames) ? kNames[tag] : "unknown";
}

// The current class's pool entry `index`, which `what` refers to and which
// must be of kind `tag`; any other entry refuses the class.
// Refuses the class unless the index that `what` names lies inside the
// current class's constant pool (slot 0 is no constant either).
void InPool(std::uint16_t index, const std::string& what) {
  if (index == 0 || index >= Current().constantPool.size())
    Refuse(what + " " + Num(index) + " lies outside the constant pool");
}

const ConstantInfo& EntryOfKind(std::uint16_t index, std::uint16_t tag, const std::string& what) {
  InPool(index, what);
  const ConstantInfo& e = Current().constantPool[index];
  if (e.tag != tag) Refuse(what + " " + Num(index) + " is no " + TagName(tag) + " constant");
  return e;
}

// What the constants of the pool refer to, once the whole pool is read
// (constants may refer forward).
void CheckPoolReferences() {
  ClassInfo& c = Current();
  for (std::size_t i = 1; i < c.constantPool.size(); ++i) {
    const ConstantInfo& e = c.constantPool[i];
    // The text of a refusal is made only for a reference that fails.
    auto refersTo = [&](std::uint16_t index, std::uint16_t tag) {
      if (index != 0 && index < c.constantPool.size() && c.constantPool[index].tag == tag) return;
      EntryOfKind(index, tag,
                  "constant " + Num(static_cast<std::uint32_t>(i)) + " (" + TagName(e.tag) + ") refers to");
    };
    switch (e.tag) {
      case kClass:
        refersTo(e.index2, kUtf8);
        break;
      case kString:
        refersTo(e.index1, kUtf8);
        break;
      case kFieldref:
      case kMethodref:
      case kInterfaceMethodref:
        refersTo(e.index1, kClass);
        refersTo(e.index2, kNameAndType);
        break;
      case kNameAndType:
        refersTo(e.index2, kUtf8);
        refersTo(e.index1, kUtf8);
        break;
      default:
        break;
    }
  }
}

// A class's own name and its superclass's are binary names in internal
// form: identifiers joined by '/', none empty and none holding '.', ';' or
// '[' (no array class).  A JVM refuses other names; an object file named
// after one could land outside the output directory (a\..\..\b).
void CheckClassName(const ConstantInfo& entry, const char* what) {
  std::string_view name = TextOfEntry(entry.index2)->Text();
  bool valid = !name.empty() && name.front() != '/' && name.back() != '/' &&
               name.find("//") == std::string_view::npos && name.find_first_of(".;[") == std::string_view::npos;
  if (!valid) Refuse(std::string(what) + " \"" + std::string(name) + "\" is no valid class name");
}

// this_class and super_class: Class constants, super_class 0 for none,
// which only java/lang/Object may have, as a JVM's format check demands
// (compiled as a subclass of java/lang/Object, a class's code would still
// treat its objects as those of the superclass it was written for).  A
// module descriptor (access flag 0x8000) has none either; it is no class and
// is left to whoever reads it.
void CheckThisAndSuper(const ClassInfo& c) {
  const ConstantInfo& self = EntryOfKind(c.thisClass, kClass, "this_class");
  CheckClassName(self, "this_class");
  if (c.superClass != 0) {
    CheckClassName(EntryOfKind(c.superClass, kClass, "super_class"), "super_class");
  } else if ((c.accessFlags & 0x8000) == 0 &&
             TextOfEntry(self.index2)->Text() != "java/lang/Object") {
    Refuse("super_class is 0, which only java/lang/Object may have");
  }
}

// The newest class-file version the reader knows (Java 17's): the layout
// of a class file is the same from 45.0 on, and later versions may add
// constants and attributes with meanings the reader does not know.
constexpr std::uint16_t kNewestMajor = 61;

// Whether the reader knows a class-file version: 45.0 (JDK 1.0.2) to
// kNewestMajor.0; from 56 on the minor version is 0 except for classes that
// use preview features of their release (minor 65535), which are refused.
bool KnownVersion(std::uint16_t major, std::uint16_t minor) {
  if (major < 45 || major > kNewestMajor) return false;
  return major < 56 || minor == 0;
}

// Magic, versions and the pool count.
bool ReadStart(ClassInfo& c, bool dump, bool reportMagic) {
  c.magic = ReadU4();
  if (c.magic != magicNumber) {
    if (reportMagic) {
      PrintText("False magic number : ");
      PrintNum(static_cast<std::int32_t>(c.magic), 12);
      PrintText("\n");
    }
    return Failed("False magic number : " + Hex(c.magic));
  }
  c.minorVersion = ReadU2();
  if (dump) PrintLabelNum("Version minor   ", c.minorVersion, 6);
  c.majorVersion = ReadU2();
  if (dump) PrintLabelNum("Version major   ", c.majorVersion, 6);
  if (!KnownVersion(c.majorVersion, c.minorVersion))
    return Failed("class file version " + std::to_string(c.majorVersion) + "." + std::to_string(c.minorVersion) +
                  ", which the compiler does not read (it reads 45.0 to " + std::to_string(kNewestMajor) + ".0)");
  c.constantPoolCount = ReadU2();
  if (dump) PrintLabelNum("Constant count  ", c.constantPoolCount, 6);
  return ReadConstantPool(dump);
}

void ReadConstant(ConstantInfo& e, std::int32_t i, bool dump) {
  if (dump) {
    PrintNum(i, 4);
    PrintText(" ");
  }
  switch (e.tag) {
    case kUtf8: {
      std::uint16_t length = ReadU2();
      NeedBytes(length, 1);
      e.text = nc::NewChars(length + 1);
      for (std::int32_t k = 0; k < length; ++k) (*e.text)[k] = static_cast<char>(ReadU1());
      if (!IsModifiedUtf8(std::string_view(e.text->c_str(), length)))
        Refuse("constant " + Num(static_cast<std::uint32_t>(i)) + " is no valid modified UTF-8");
      if (dump) {
        PrintText("Utf8 string ");
        for (std::int32_t k = 0; k < length; ++k) {
          auto b = static_cast<unsigned char>((*e.text)[k]);
          if (b >= 0x7f)
            PrintText("?");
          else if (b >= 0x20)
            Print("%c", nc::Args{static_cast<char>(b)});
        }
        PrintText("\n");
      }
      break;
    }
    case kUnicode: {
      std::uint16_t length = ReadU2();
      NeedBytes(length, 2);
      if (dump) PrintText("Unicode string ");
      Print("Length = %d\n", nc::Args{static_cast<std::int32_t>(length)});
      std::int32_t bytes = 2 * static_cast<std::int32_t>(length);
      e.text = nc::NewChars(bytes + 1);
      for (std::int32_t k = 0; k < bytes; ++k) {
        (*e.text)[k] = static_cast<char>(ReadU1());
        if (dump) PrintText("?");
      }
      if (dump) PrintText("\n");
      break;
    }
    case kInteger:
      e.low = static_cast<std::int32_t>(ReadU4());
      e.high = 0;
      if (dump) PrintLabelNum("Integer  ", e.low, 12);
      break;
    case kFloat: {
      std::uint32_t bits = ReadU4();
      std::memcpy(&e.floatValue, &bits, sizeof bits);
      if (dump) {
        PrintText("Real     ");
        Print("%g", nc::Args{static_cast<double>(e.floatValue)});
        PrintText("\n");
      }
      break;
    }
    case kLong:
      e.high = static_cast<std::int32_t>(ReadU4());
      e.low = static_cast<std::int32_t>(ReadU4());
      if (dump) {
        PrintLabelNum("Long Hi  ", e.high, 12);
        PrintText("     ");
        PrintLabelNum("Long Low ", e.low, 12);
      }
      break;
    case kDouble: {
      std::uint32_t hi = ReadU4();
      std::uint32_t lo = ReadU4();
      std::uint64_t bits = (static_cast<std::uint64_t>(hi) << 32) | lo;
      std::memcpy(&e.doubleValue, &bits, sizeof bits);
      if (dump) {
        PrintLabelNum("Double Hi ", static_cast<std::int32_t>(hi), 12);
        PrintText("     ");
        PrintLabelNum("Double Low", static_cast<std::int32_t>(lo), 12);
        PrintText("Double LongReal     ");
        Print("%g", nc::Args{e.doubleValue});
        PrintText("\n");
      }
      break;
    }
    case kClass:
      e.index2 = ReadU2();
      if (dump) PrintLabelNum("Class  name index ", e.index2, 6);
      break;
    case kString:
      e.index1 = ReadU2();
      if (dump) PrintLabelNum("String index  ", e.index1, 6);
      break;
    case kFieldref:
    case kMethodref:
    case kInterfaceMethodref: {
      e.index1 = ReadU2();
      e.index2 = ReadU2();
      if (dump) {
        static const char* const kClassLabel[] = {"Field class index  ", "Method class index ",
                                                  "Interf class index "};
        static const char* const kNameLabel[] = {"Field  name index ", "Method name index ",
                                                 "Interf name index "};
        int k = e.tag - kFieldref;
        PrintLabelNum(kClassLabel[k], e.index1, 6);
        PrintText("     ");
        PrintLabelNum(kNameLabel[k], e.index2, 6);
      }
      break;
    }
    case kNameAndType:
      e.index2 = ReadU2();
      e.index1 = ReadU2();
      if (dump) {
        PrintLabelNum("N&Type name index ", e.index2, 6);
        PrintText("     ");
        PrintLabelNum("N&Type sign index ", e.index1, 6);
      }
      break;
    default:
      NC_FAIL(nc::kAssertDefault);  // the caller has checked the tag
  }
}

// One field or method.
bool ReadMember(MemberInfo& m, char letter, bool dump) {
  char label[16];
  auto labelled = [&](const char* what, std::int32_t value) {
    if (!dump) return;
    std::snprintf(label, sizeof label, "  %c %s", letter, what);
    PrintLabelNum(label, value, 6);
  };
  auto labelledNoEnd = [&](const char* what, std::int32_t value) {
    if (!dump) return;
    std::snprintf(label, sizeof label, "  %c %s", letter, what);
    PrintText(label);
    PrintNum(value, 6);
  };
  const char* kind = letter == 'F' ? "field" : "method";
  nc::String text;
  m.accessFlags = ReadU2();
  labelled("access ", static_cast<std::int32_t>(m.accessFlags));
  m.nameIndex = ReadU2();
  labelledNoEnd("name i ", m.nameIndex);
  InPool(m.nameIndex, std::string(kind) + " name");
  if (!GetNameAndSignature(text, m.nameIndex, true, dump))
    return Failed(std::string(kind) + " name " + Num(m.nameIndex) + " is no Utf8 constant");
  std::string name(text->Text());
  m.descriptorIndex = ReadU2();
  labelledNoEnd("signat ", m.descriptorIndex);
  InPool(m.descriptorIndex, std::string(kind) + " " + name + ": descriptor");
  if (!GetNameAndSignature(text, m.descriptorIndex, false, dump))
    return Failed(std::string(kind) + " " + name + ": descriptor " + Num(m.descriptorIndex) +
                  " is no Utf8 constant");
  if (!(letter == 'F' ? IsFieldDescriptor(text->Text()) : IsMethodDescriptor(text->Text())))
    return Failed(std::string(kind) + " " + name + ": descriptor \"" + std::string(text->Text()) +
                  "\" does not parse");
  m.attributesCount = ReadU2();
  labelled("attr c ", m.attributesCount);
  return ReadAttributes(m.attributesCount, m.attributes, dump);
}

bool ReadMembers(std::uint16_t count, std::vector<MemberInfo>& members, char letter, bool dump) {
  members.clear();
  if (count == 0) return true;
  // A member takes at least 8 bytes: flags, name, descriptor, attribute count.
  NeedBytes(count, 8);
  members.resize(count);
  for (MemberInfo& m : members)
    if (!ReadMember(m, letter, dump)) return false;
  return true;
}

// The bytes after an attribute's length, by the attribute's name.
bool ReadAttributeBody(AttributeInfo& a, std::string_view name, bool dump) {
  if (name == "Code") {
    a.code = std::make_unique<CodeInfo>();
    return dump ? DumpCode(*a.code) : ReadCode(*a.code);
  }
  if (name == "LocalVariableTable") {
    ReadLocalVariables(a.localVariables, dump);
  } else if (name == "ConstantValue" || name == "SourceFile") {
    a.valueIndex = ReadU2();
  } else if (name == "LineNumberTable") {
    std::uint16_t n = ReadU2();
    NeedBytes(n, 4);
    a.lineNumbers.resize(n);
    for (LineNumber& l : a.lineNumbers) {
      l.startPc = ReadU2();
      l.lineNumber = ReadU2();
      if (dump)
        Print("    PC: %d, Line %d\n", nc::Args{static_cast<std::int32_t>(l.startPc),
                                                static_cast<std::int32_t>(l.lineNumber)});
    }
  } else if (name == "Exceptions") {
    std::uint16_t n = ReadU2();
    NeedBytes(n, 2);
    a.exceptions.resize(n);
    for (std::uint16_t& x : a.exceptions) {
      x = ReadU2();
      if (dump) Print("    %d\n", nc::Args{static_cast<std::int32_t>(x)});
    }
  } else if (name == "InnerClasses") {
    ReadInnerClasses(a.innerClasses, dump);
  } else if (a.length > 0) {
    NeedBytes(a.length, 1);
    a.raw.resize(a.length);
    for (std::uint8_t& b : a.raw) b = ReadU1();
  }
  return true;
}

// --- Entry points ----------------------------------------------------------------

// Starts a read: no refusal yet, no attribute open.
void BeginRead() {
  refusal = nullptr;
  attributeEnd = std::numeric_limits<std::int64_t>::max();
  attributeName.clear();
}

// Ends a read: a FALSE without a reason of its own gets a general one.
bool EndRead(bool ok) {
  if (ok) refusal = nullptr;
  else Failed("malformed class file");
  return ok;
}

// Reads the whole class of `pending`, leaving its reason on a refusal.
// Without `check` the structure checks of the whole class (members,
// code, inner classes) are not made: they depend on the bytes alone.
bool ReadWholeClass(PendingClass& pending, bool dump, bool check = true) {
  ClassInfo& c = pending.record();
  return Guarded([&] {
    if (!ReadStart(c, dump, true)) return false;
    c.accessFlags = ReadU2();
    if (dump) PrintLabelNum("AccessFlag      ", static_cast<std::int32_t>(c.accessFlags), 6);
    c.thisClass = ReadU2();
    if (dump) PrintLabelNum("ThisClass       ", c.thisClass, 6);
    c.superClass = ReadU2();
    if (dump) PrintLabelNum("SuperClass      ", c.superClass, 6);
    CheckThisAndSuper(c);
    c.interfacesCount = ReadU2();
    if (dump) PrintLabelNum("InterfaceCount  ", c.interfacesCount, 6);
    NeedBytes(c.interfacesCount, 2);
    c.interfaces.resize(c.interfacesCount);
    for (std::uint16_t& x : c.interfaces) {
      x = ReadU2();
      EntryOfKind(x, kClass, "interface");
    }
    c.fieldsCount = ReadU2();
    if (dump) PrintLabelNum("FieldCount      ", c.fieldsCount, 6);
    if (!ReadFields(dump)) return false;
    c.methodsCount = ReadU2();
    if (dump) PrintLabelNum("MethodCount     ", c.methodsCount, 6);
    if (!ReadMethods(dump)) return false;
    c.attributesCount = ReadU2();
    if (dump) PrintLabelNum("AttributeCount  ", c.attributesCount, 6);
    if (!ReadAttributes(c.attributesCount, c.attributes, dump)) return false;
    // A class file ends with its last attribute: bytes after it belong to no
    // structure of the class and are refused rather than ignored.
    std::int64_t left = static_cast<std::int64_t>(channel->Length()) - channel->GetPos();
    if (left > 0) return Failed(std::to_string(left) + " bytes after the end of the class file");
    if (check) CheckClassStructure(c);
    return true;
  });
}

}  // namespace

bool ReadClass(xiFiles::SymFileDesc* ch, bool dump) {
  BeginRead();
  PendingClass pending(ch);
  bool ok = ReadWholeClass(pending, dump);
  if (ok) pending.Keep();
  return EndRead(ok);
}

std::unique_ptr<ClassInfo> ReadOwnedClass(xiFiles::SymFileDesc* ch) {
  BeginRead();
  PendingClass pending(ch);
  bool ok = ReadWholeClass(pending, false);
  if (!EndRead(ok)) return nullptr;
  return pending.Release();
}

std::unique_ptr<ClassInfo> ReadAcceptedClass(xiFiles::SymFileDesc* ch) {
  BeginRead();
  PendingClass pending(ch);
  bool ok = ReadWholeClass(pending, false, false);
  if (!EndRead(ok)) return nullptr;
  return pending.Release();
}

namespace {

// Reads the header of the class of `pending`, leaving its reason on a refusal.
bool ReadHeader(PendingClass& pending) {
  ClassInfo& c = pending.record();
  return Guarded([&] {
    if (!ReadStart(c, false, false)) return false;
    c.accessFlags = ReadU2();
    c.thisClass = ReadU2();
    c.superClass = ReadU2();
    CheckThisAndSuper(c);
    return true;
  });
}

}  // namespace

bool ReadClassHeader(xiFiles::SymFileDesc* ch) {
  BeginRead();
  PendingClass pending(ch);
  bool ok = ReadHeader(pending);
  if (ok) pending.Keep();
  return EndRead(ok);
}

std::unique_ptr<ClassInfo> ReadOwnedClassHeader(xiFiles::SymFileDesc* ch) {
  BeginRead();
  PendingClass pending(ch);
  bool ok = ReadHeader(pending);
  if (!EndRead(ok)) return nullptr;
  return pending.Release();
}

bool ReadConstantPool(bool dump) {
  return Guarded([&] {
    ClassInfo& c = Current();
    c.constantPool.clear();
    // A count of 0 is no pool at all; a count of 1 a pool without a usable
    // slot, in which not even the class's own name could be looked up.
    if (c.constantPoolCount <= 1) return Failed("the constant pool is empty");
    // Every entry takes at least 3 bytes (a tag and a u2).
    NeedBytes(c.constantPoolCount - 1u, 3);
    c.constantPool.resize(c.constantPoolCount);
    c.constantPool[0].tag = kInteger;
    for (std::int32_t i = 1; i < c.constantPoolCount; ++i) {
      ConstantInfo& e = c.constantPool[static_cast<std::size_t>(i)];
      e.tag = ReadU1();
      if (e.tag == 0 || e.tag > kNameAndType) {
        PrintText("Illegal constant type : ");
        PrintNum(e.tag, 4);
        PrintText("\n");
        return Failed("Illegal constant type : " + std::to_string(e.tag));
      }
      ReadConstant(e, i, dump);
      if (e.tag == kLong || e.tag == kDouble) ++i;
    }
    CheckPoolReferences();
    return true;
  });
}

bool ReadFields(bool dump) {
  return Guarded([&] {
    ClassInfo& c = Current();
    return ReadMembers(c.fieldsCount, c.fields, 'F', dump);
  });
}

bool ReadMethods(bool dump) {
  return Guarded([&] {
    ClassInfo& c = Current();
    return ReadMembers(c.methodsCount, c.methods, 'M', dump);
  });
}

bool ReadAttributes(std::uint16_t count, std::vector<AttributeInfo>& attributes, bool dump) {
  return Guarded([&] {
    attributes.clear();
    if (count == 0) return true;
    // An attribute takes at least 6 bytes: its name index and its length.
    NeedBytes(count, 6);
    attributes.resize(count);
    for (AttributeInfo& a : attributes) {
      nc::String name;
      a.nameIndex = ReadU2();
      if (dump) {
        PrintText("  A name i ");
        PrintNum(a.nameIndex, 6);
      }
      InPool(a.nameIndex, "attribute name");
      if (!GetNameAndSignature(name, a.nameIndex, true, dump))
        return Failed("attribute name " + Num(a.nameIndex) + " is no Utf8 constant");
      a.length = ReadU4();
      if (dump) PrintLabelNum("  A length ", static_cast<std::int32_t>(a.length), 6);
      // The attribute must fit into the class file and into the attribute
      // that holds it.  The contents of a Code attribute, which holds
      // attributes of its own, are read within its length; the other known
      // attributes consume their structure whatever their length says.
      std::string text(name->Text());
      std::int64_t end = static_cast<std::int64_t>(channel->GetPos()) + a.length;
      if (end > attributeEnd)
        Refuse("attribute " + text + " (length " + std::to_string(a.length) + ") runs past the end of attribute " +
               attributeName);
      if (end > channel->Length())
        Refuse("attribute " + text + " (length " + std::to_string(a.length) +
               ") runs past the end of the class file");
      std::optional<AttributeScope> scope;
      if (text == "Code") scope.emplace(end, text);
      if (!ReadAttributeBody(a, text, dump)) return false;
    }
    return true;
  });
}

bool ReadCode(CodeInfo& code) {
  return Guarded([&] {
    code.maxStack = ReadU2();
    code.maxLocals = ReadU2();
    code.codeLength = ReadU4();
    NeedBytes(code.codeLength, 1);
    code.code.resize(code.codeLength);
    for (std::uint8_t& b : code.code) b = ReadU1();
    code.exceptionTableLength = ReadU2();
    NeedBytes(code.exceptionTableLength, 8);
    code.exceptionTable.resize(code.exceptionTableLength);
    for (ExcepInfo& x : code.exceptionTable) {
      x.startPc = ReadU2();
      x.endPc = ReadU2();
      x.handlerPc = ReadU2();
      x.catchType = ReadU2();
    }
    code.attributesCount = ReadU2();
    return ReadAttributes(code.attributesCount, code.attributes, false);
  });
}

void ReadLocalVariables(std::vector<LocalVariable>& table, bool dump) {
  table.clear();
  std::uint16_t n = ReadU2();
  NeedBytes(n, 10);
  table.resize(n);
  for (LocalVariable& v : table) {
    v.startPc = ReadU2();
    v.length = ReadU2();
    v.nameIndex = ReadU2();
    v.descriptorIndex = ReadU2();
    v.index = ReadU2();
    if (dump) {
      Print("    StartPC      %d\n", nc::Args{static_cast<std::int32_t>(v.startPc)});
      Print("    Name      %s\n", nc::Args{TextOfEntry(v.nameIndex)});
      Print("    Signature %s\n", nc::Args{TextOfEntry(v.descriptorIndex)});
      Print("    Slot      %d\n\n", nc::Args{static_cast<std::int32_t>(v.index)});
    }
  }
}

void ReadInnerClasses(std::vector<InnerClass>& table, bool dump) {
  table.clear();
  std::uint16_t n = ReadU2();
  NeedBytes(n, 8);
  table.resize(n);
  for (InnerClass& ic : table) {
    ic.innerClassInfoIndex = ReadU2();
    ic.outerClassInfoIndex = ReadU2();
    ic.innerNameIndex = ReadU2();
    ic.accessFlags = ReadU2();
    if (dump) {
      Print("    Inner class: %d\n", nc::Args{static_cast<std::int32_t>(ic.innerClassInfoIndex)});
      Print("    Outer class: %d\n", nc::Args{static_cast<std::int32_t>(ic.outerClassInfoIndex)});
      if (ic.innerNameIndex == 0)
        PrintText("    Annonymous\n");
      else
        Print("    Name: %s\n", nc::Args{TextOfEntry(ic.innerNameIndex)});
      Print("    Access flags: %{}\n", nc::Args{ic.accessFlags});
    }
  }
}

bool GetNameAndSignature(nc::String& text, std::uint16_t index, bool isName, bool dump) {
  const ConstantInfo& e = Entry(index);
  if (e.tag == kUtf8 && e.text) {
    text = e.text;
    if (dump) {
      PrintText(isName ? "  Name " : "  Sign ");
      PrintText(text->c_str());
      PrintText("\n");
    }
    return true;
  }
  text = emptyText;
  if (dump) PrintText(isName ? "Error in fetching name" : "Error in fetching signature\n");
  return false;
}

namespace {

// The length of the field type that starts at text[i], 0 when none does.
std::size_t FieldTypeAt(std::string_view text, std::size_t i) {
  constexpr int kMaxDimensions = 255;
  std::size_t start = i;
  for (int dims = 0; i < text.size() && text[i] == '['; ++i)
    if (++dims > kMaxDimensions) return 0;
  if (i >= text.size()) return 0;
  switch (text[i]) {
    case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z':
      return i + 1 - start;
    case 'L': {
      std::size_t semicolon = text.find(';', i + 1);
      if (semicolon == std::string_view::npos || semicolon == i + 1) return 0;
      return semicolon + 1 - start;
    }
    default:
      return 0;
  }
}

}  // namespace

bool IsFieldDescriptor(std::string_view text) {
  std::size_t n = FieldTypeAt(text, 0);
  return n != 0 && n == text.size();
}

bool IsMethodDescriptor(std::string_view text) {
  if (text.empty() || text[0] != '(') return false;
  std::size_t i = 1;
  while (i < text.size() && text[i] != ')') {
    std::size_t n = FieldTypeAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  if (i >= text.size()) return false;
  ++i;  // past ')'
  if (i < text.size() && text[i] == 'V') return i + 1 == text.size();
  std::size_t n = FieldTypeAt(text, i);
  return n != 0 && i + n == text.size();
}

bool IsModifiedUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0 || b >= 0xF0 || (b >= 0x80 && b < 0xC0)) return false;
    std::size_t more = b < 0x80 ? 0 : b < 0xE0 ? 1 : 2;
    if (bytes.size() - i - 1 < more) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += 1 + more;
  }
  return true;
}

void FreeClasses() {
  classList = nullptr;
  KeptClasses().Reset();
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  magicNumber = 0xCAFEBABE;
  emptyText = nc::NewChars(256);
  InitOpcodeTable();
  classList = nullptr;
}

}  // namespace JavaClassParser
