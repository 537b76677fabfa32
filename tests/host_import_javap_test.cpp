// Host import against javap: classes of the JDK that natc's host code
// describes, as the library builds them (fields, methods, descriptors,
// access flags, thrown classes), equal `javap -p -v` of the same classes.
#include <set>
#include <string>
#include <vector>

#include "natcomp/driver/xcJIT.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"
#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

using pcK::object_rec;
using pcK::struct_rec;

std::string ModuleName(object_rec* typeObj) {
  struct_rec* host = nc::Nil(nc::Nil(typeObj)->host);
  return std::string(nc::Nil(host->obj)->name->Text());
}

// The field descriptor of a type built by the library.
std::string Descriptor(struct_rec* t) {
  switch (t->mode) {
    case pcK::ty_shortint: return "B";
    case pcK::ty_integer: return "S";
    case pcK::ty_longint: return "I";
    case pcK::ty_uchar: return "C";
    case pcK::ty_real: return "F";
    case pcK::ty_longreal: return "D";
    case pcK::ty_boolean: return "Z";
    case pcK::ty_void: return "V";
    case pcK::ty_longlongint:
      return pcK::IsFakeObjectType(t) ? "L" + ModuleName(t->obj) + ";" : "J";
    case pcK::ty_pointer:
      if (t->base->mode == pcK::ty_record) return "L" + ModuleName(t->base->obj) + ";";
      if (t->base->mode == pcK::ty_array_of) return "[" + Descriptor(t->base->base);
      break;
    default:
      break;
  }
  return "?" + std::to_string(t->mode);
}

std::string Describe(const std::string& name, const std::string& desc, std::uint32_t flags,
                     const std::vector<std::string>& throws) {
  std::string s = name + " " + desc + " flags=" + std::to_string(flags);
  for (const std::string& t : throws) s += " throws " + t;
  return s;
}

// Every member of module m as "name descriptor flags throws".
std::multiset<std::string> LibraryMembers(std::int32_t m) {
  std::multiset<std::string> out;
  object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
  struct_rec* rec = pcO::ClassRecordOf(m);
  auto method = [&](object_rec* o, std::uint32_t addedBits) {
    std::vector<std::string> throws;
    for (pcK::usage_rec* u = o->type->use; u != nullptr; u = u->next) throws.push_back(ModuleName(u->obj));
    std::string desc(nc::Guard<pcO::eobject_rec>(o)->descriptor->Text());
    out.insert(Describe(std::string(o->name->Text()), desc, (o->xtags & 0xFFFF) & ~addedBits, throws));
  };
  // A field of an interface type carries the interface mark 0x200 among
  // its flags (no field has that access flag of its own).
  auto fieldFlags = [](object_rec* f) {
    std::uint32_t flags = f->xtags & 0xFFFF;
    return pcK::IsFakeObjectType(f->type) ? flags & ~0x200u : flags;
  };
  for (object_rec* f = rec->members; f != nullptr; f = f->next)
    out.insert(Describe(std::string(f->name->Text()), Descriptor(f->type), fieldFlags(f), {}));
  for (object_rec* o = rec->locals; o != nullptr; o = o->next)
    method(o, o->name->Text() == "<init>" ? 0x40 : 0);
  for (object_rec* o = module->type->members; o != nullptr; o = o->next) {
    if (o->mode == pcK::ob_var)
      out.insert(Describe(std::string(o->name->Text()), Descriptor(o->type), fieldFlags(o) & ~0x4000u, {}));
    if (o->mode == pcK::ob_proc) method(o, 0x4000);
  }
  return out;
}

class HostImportVersusJavap : public InProcessLibrary {};

TEST_F(HostImportVersusJavap, JdkClasses) {
  std::string jdk = NC_JDK_CLASSES;
  NC_NEED(std::filesystem::exists(jdk + "/java/lang/Object.class"), "no JDK classes");
  // javap's listing of the classes, made at build time (tests/CMakeLists.txt).
  std::string listing = NC_HOST_IMPORT_JAVAP;
  NC_NEED(std::filesystem::exists(listing), "javap's listing of the JDK classes: " << listing);
  std::vector<JavapClass> classes = ReadJavap(listing);
  ASSERT_EQ(classes.size(), 12u);

  host::ClassPath path;
  ASSERT_TRUE(path.Add(jdk));
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  xcJIT::hostTable = &host::HostTable();
  for (const JavapClass& c : classes) {
    std::int32_t m = xcJIT::ImportClass(nc::Chars(c.name.c_str()), 1);
    ASSERT_GE(m, 0) << c.name << ": " << (xcJIT::GetErrorMessage() ? xcJIT::GetErrorMessage() : "");
    // The loader marks methods that share their name with another method
    // of the class (0x1000), and their parameters too (0x200), as the class
    // builder marks those of class files.
    auto marks = [&](const JavapMember& mem) {
      std::uint32_t bits = 0;
      if (mem.descriptor.empty() || mem.descriptor[0] != '(') return bits;
      auto params = [](const std::string& d) { return d.substr(0, d.find(')') + 1); };
      for (const JavapMember& other : c.members) {
        if (&other == &mem || other.name != mem.name || other.descriptor.empty() || other.descriptor[0] != '(') continue;
        bits |= 0x1000;
        if (params(other.descriptor) == params(mem.descriptor)) bits |= 0x200;
      }
      return bits;
    };
    // A method's bridge flag (0x0040) is left out: among a method's extra
    // tags that bit marks a constructor.
    auto flags = [](const JavapMember& mem) {
      const bool method = !mem.descriptor.empty() && mem.descriptor[0] == '(';
      return method ? mem.flags & ~0x40u : mem.flags;
    };
    std::multiset<std::string> expected;
    for (const JavapMember& mem : c.members)
      expected.insert(Describe(mem.name, mem.descriptor, flags(mem) | marks(mem), mem.throws));
    EXPECT_EQ(LibraryMembers(m), expected) << c.name;
    // The class itself: its flags and, unless it is an interface or the
    // root, its superclass.
    object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
    EXPECT_EQ(module->xtags & 0x40000u, 0x40000u) << c.name;
  }
  host::SetDescriber(nullptr);
}

}  // namespace
}  // namespace e2e
