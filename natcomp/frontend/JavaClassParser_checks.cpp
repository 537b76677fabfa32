// The class-format checks on a class read whole: access flags of the class
// and its members, members declared twice, constructors, parameter slots,
// the Code attribute a method must or must not have (and, through
// CheckCode, the bytecode in it), and the constants the ConstantValue,
// Exceptions and InnerClasses attributes refer to.  Each
// refuses what a JVM refuses while it loads the class, so that nothing
// after the reader meets a class no JVM would run.
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "natcomp/frontend/JavaClassParser_internal.h"

namespace JavaClassParser::detail {

namespace {

constexpr std::uint32_t kPublic = 0x0001;
constexpr std::uint32_t kPrivate = 0x0002;
constexpr std::uint32_t kProtected = 0x0004;
constexpr std::uint32_t kStatic = 0x0008;
constexpr std::uint32_t kFinal = 0x0010;
constexpr std::uint32_t kSynchronized = 0x0020;
constexpr std::uint32_t kVolatile = 0x0040;
constexpr std::uint32_t kNative = 0x0100;
constexpr std::uint32_t kInterface = 0x0200;
constexpr std::uint32_t kAbstract = 0x0400;
constexpr std::uint32_t kStrict = 0x0800;

// The most parameter slots (this included) a method may have.
constexpr int kMaxParameterSlots = 255;

std::string TextAt(std::uint16_t index) { return std::string(TextOfEntry(index)->Text()); }

bool IsEntry(std::uint16_t index, std::uint16_t tag) {
  const ClassInfo& c = Current();
  return index != 0 && index < c.constantPool.size() && c.constantPool[index].tag == tag;
}

std::string KindAt(std::uint16_t index) {
  static const char* const kNames[] = {"empty",  "Utf8",     "Unicode",   "Integer",
                                       "Float",  "Long",     "Double",    "Class",
                                       "String", "Fieldref", "Methodref", "InterfaceMethodref",
                                       "NameAndType"};
  const ClassInfo& c = Current();
  if (index == 0 || index >= c.constantPool.size()) return "no constant";
  std::uint16_t tag = c.constantPool[index].tag;
  std::string kind = tag < std::size(kNames) ? kNames[tag] : "unknown";
  bool vowel = std::string_view("AEIOaeiou").find(kind[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + kind + " constant";
}

bool MoreThanOneAccess(std::uint32_t flags) {
  int n = ((flags & kPublic) != 0) + ((flags & kPrivate) != 0) + ((flags & kProtected) != 0);
  return n > 1;
}

// The attributes of that name.
std::vector<const AttributeInfo*> Named(const std::vector<AttributeInfo>& attributes, std::string_view name) {
  std::vector<const AttributeInfo*> found;
  for (const AttributeInfo& a : attributes)
    if (TextOfEntry(a.nameIndex)->Text() == name) found.push_back(&a);
  return found;
}

// The parameter slots of a method descriptor: two for long and double, one
// for every other type.
int ParameterSlots(std::string_view descriptor) {
  int slots = 0;
  std::size_t i = 1;
  while (i < descriptor.size() && descriptor[i] != ')') {
    char k = descriptor[i];
    if (k == 'J' || k == 'D') {
      slots += 2;
      ++i;
      continue;
    }
    ++slots;
    while (i < descriptor.size() && descriptor[i] == '[') ++i;
    if (i < descriptor.size() && descriptor[i] == 'L')
      while (i < descriptor.size() && descriptor[i] != ';') ++i;
    ++i;
  }
  return slots;
}

// The pool tag a ConstantValue of a field of that descriptor must have; 0
// where the field can have none.
std::uint16_t ConstantTagFor(std::string_view descriptor) {
  if (descriptor == "Ljava/lang/String;") return kString;
  if (descriptor.size() != 1) return 0;
  switch (descriptor[0]) {
    case 'I': case 'S': case 'C': case 'B': case 'Z': return kInteger;
    case 'F': return kFloat;
    case 'J': return kLong;
    case 'D': return kDouble;
    default: return 0;
  }
}

void CheckField(const ClassInfo& c, const MemberInfo& f) {
  std::string name = TextAt(f.nameIndex);
  std::string descriptor = TextAt(f.descriptorIndex);
  std::string what = "field " + name;
  std::uint32_t flags = f.accessFlags;
  if (MoreThanOneAccess(flags)) Refuse(what + ": more than one of public, private and protected");
  if ((flags & kFinal) != 0 && (flags & kVolatile) != 0) Refuse(what + ": both final and volatile");
  if ((c.accessFlags & kInterface) != 0 && (flags & (kPublic | kStatic | kFinal)) != (kPublic | kStatic | kFinal))
    Refuse(what + ": a field of an interface must be public, static and final");
  auto values = Named(f.attributes, "ConstantValue");
  if (values.size() > 1) Refuse(what + ": more than one ConstantValue attribute");
  if (!values.empty()) {
    std::uint16_t index = values.front()->valueIndex;
    std::uint16_t tag = ConstantTagFor(descriptor);
    if (tag == 0) Refuse(what + ": a field of type " + descriptor + " can have no ConstantValue");
    if (!IsEntry(index, tag))
      Refuse(what + ": its ConstantValue #" + std::to_string(index) + " is " + KindAt(index) + ", not one of type " +
             descriptor);
  }
}

void CheckMethod(const ClassInfo& c, const MemberInfo& m) {
  std::string name = TextAt(m.nameIndex);
  std::string descriptor = TextAt(m.descriptorIndex);
  std::string what = "method " + name + descriptor;
  std::uint32_t flags = m.accessFlags;
  bool isInterface = (c.accessFlags & kInterface) != 0;
  if (name == "<clinit>") {
    // The initialiser's flags mean nothing; it takes no parameters.
    if (descriptor != "()V") Refuse(what + ": a class initialiser has the descriptor ()V");
  } else {
    if (MoreThanOneAccess(flags)) Refuse(what + ": more than one of public, private and protected");
    if ((flags & kAbstract) != 0 &&
        (flags & (kPrivate | kStatic | kFinal | kSynchronized | kNative | kStrict)) != 0)
      Refuse(what + ": abstract with private, static, final, synchronized, native or strictfp");
    if (name == "<init>") {
      if (isInterface) Refuse(what + ": an interface has no constructor");
      if ((flags & (kStatic | kFinal | kSynchronized | kNative | kAbstract)) != 0)
        Refuse(what + ": a constructor is not static, final, synchronized, native or abstract");
      if (descriptor.empty() || descriptor.back() != 'V') Refuse(what + ": a constructor returns void");
    } else if (!name.empty() && name[0] == '<') {
      Refuse(what + ": no method but a constructor or the class initialiser has a name starting with '<'");
    }
  }
  int slots = ParameterSlots(descriptor) + ((flags & kStatic) != 0 ? 0 : 1);
  if (slots > kMaxParameterSlots)
    Refuse(what + ": " + std::to_string(slots) + " parameter slots, more than " + std::to_string(kMaxParameterSlots));

  auto code = Named(m.attributes, "Code");
  bool noBody = (flags & (kAbstract | kNative)) != 0 && name != "<clinit>";
  if (noBody && !code.empty()) Refuse(what + ": an abstract or native method has no Code attribute");
  if (!noBody && code.size() != 1)
    Refuse(what + (code.empty() ? ": neither abstract nor native, and without a Code attribute"
                                : ": more than one Code attribute"));
  if (!code.empty() && code.front()->code != nullptr) CheckCode(c, m, *code.front()->code, what);
  auto thrown = Named(m.attributes, "Exceptions");
  if (thrown.size() > 1) Refuse(what + ": more than one Exceptions attribute");
  for (const AttributeInfo* a : thrown)
    for (std::uint16_t x : a->exceptions)
      if (!IsEntry(x, kClass))
        Refuse(what + ": its Exceptions attribute names #" + std::to_string(x) + ", " + KindAt(x));
}

void CheckInnerClasses(const ClassInfo& c) {
  auto tables = Named(c.attributes, "InnerClasses");
  if (tables.size() > 1) Refuse("more than one InnerClasses attribute");
  for (const AttributeInfo* a : tables) {
    for (const InnerClass& e : a->innerClasses) {
      if (!IsEntry(e.innerClassInfoIndex, kClass))
        Refuse("InnerClasses: the inner class #" + std::to_string(e.innerClassInfoIndex) + " is " +
               KindAt(e.innerClassInfoIndex));
      if (e.outerClassInfoIndex != 0 && !IsEntry(e.outerClassInfoIndex, kClass))
        Refuse("InnerClasses: the outer class #" + std::to_string(e.outerClassInfoIndex) + " is " +
               KindAt(e.outerClassInfoIndex));
      if (e.innerNameIndex != 0 && !IsEntry(e.innerNameIndex, kUtf8))
        Refuse("InnerClasses: the inner name #" + std::to_string(e.innerNameIndex) + " is " +
               KindAt(e.innerNameIndex));
    }
  }
}

// Members of one kind declared twice with one name and descriptor.
void CheckTwice(const std::vector<MemberInfo>& members, const char* kind) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const MemberInfo& m : members) {
    std::string name = TextAt(m.nameIndex);
    std::string descriptor = TextAt(m.descriptorIndex);
    if (!seen.emplace(name, descriptor).second)
      Refuse(std::string(kind) + " " + name + (kind[0] == 'f' ? " " : "") + descriptor + " is declared twice");
  }
}

}  // namespace

void CheckClassStructure(const ClassInfo& c) {
  std::uint32_t flags = c.accessFlags;
  if ((flags & 0x8000) != 0) return;  // a module descriptor: no class
  if ((flags & kFinal) != 0 && (flags & (kAbstract | kInterface)) != 0)
    Refuse("the class is final and abstract (or an interface)");
  // An interface is abstract: `new` of one then throws InstantiationError,
  // as of an abstract class.
  if ((flags & kInterface) != 0 && (flags & kAbstract) == 0) Refuse("the class is an interface but not abstract");
  CheckTwice(c.fields, "field");
  CheckTwice(c.methods, "method");
  for (const MemberInfo& f : c.fields) CheckField(c, f);
  for (const MemberInfo& m : c.methods) CheckMethod(c, m);
  CheckInnerClasses(c);
}

}  // namespace JavaClassParser::detail
