// The classes of the store's Java test hierarchy (javac output) are read
// by the class reader, entered into the store, written as symbol files,
// read back and compared member by member with what javap prints about the
// same class files.
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/model/tests/SymFixture.h"
#include "testsupport/TestSupport.h"

#ifndef NC_STORE_ORACLE_DIR
#define NC_STORE_ORACLE_DIR ""
#endif

namespace store_test {
namespace {

// ---------------------------------------------------------------------------
// The Java classes against javap

std::string Utf8(const JavaClassParser::ClassInfo* ci, std::uint16_t i) {
  return std::string(ci->constantPool.at(i).text->Text());
}
std::string ClassName(const JavaClassParser::ClassInfo* ci, std::uint16_t i) {
  return Utf8(ci, ci->constantPool.at(i).index2);
}

class JavaSymTest : public SymTest {
protected:
  void SetUp() override {
    SymTest::SetUp();
    dir_classes_ = std::string(NC_STORE_ORACLE_DIR);
    NC_NEED(!dir_classes_.empty(), "the store's Java test classes (javac, java, javap)");
    dir_classes_ += "/classes";
    JavaClassParser::Init();
  }

  // The type of the descriptor element at i (left after it).
  struct_rec* TypeAt(const std::string& d, std::size_t& i, object_rec* user) {
    const char letter = d[i++];
    if (struct_rec* t = PrimitiveOfDescriptor(letter)) return t;
    switch (letter) {
      case '[': return pcO::GetArrDesc1(TypeAt(d, i, user));
      default: {
        std::size_t end = d.find(';', i);
        object_rec* m = ModuleNamed(d.substr(i, end - i));
        if (m != user) Uses(user, m);
        i = end + 1;
        return pcO::ClassPointerTypeOf(m->mno);
      }
    }
  }

  // Enters one class file through the store's operations, as the class
  // builder does: flags, superclass, interfaces, fields with their
  // constant values, methods with their thrown classes.
  void Enter(const std::string& path) {
    jcp_test::Channel ch(ReadFile(path));
    ASSERT_TRUE(JavaClassParser::ReadClass(&ch.sym, false)) << path;
    JavaClassParser::ClassInfo* ci = JavaClassParser::classList;
    JavaClassParser::classList = ci->next;
    object_rec* m = ModuleNamed(ClassName(ci, ci->thisClass));
    cur_mod = m->mno;
    struct_rec* rec = pcO::ClassRecordOf(m->mno);
    std::uint32_t flags = ci->accessFlags & 0xE1Fu;
    m->xtags = flags;
    rec->obj->xtags = flags;
    pcO::ClassPointerTypeOf(m->mno)->obj->xtags = flags;
    if (ci->superClass != 0) {
      object_rec* s = ModuleNamed(ClassName(ci, ci->superClass));
      Uses(m, s);
      if ((flags & pcO::xtag_interface) == 0) rec->base = pcO::ClassRecordOf(s->mno);
    }
    usage_rec** tail = &rec->use;
    for (std::uint16_t i : ci->interfaces) {
      object_rec* x = ModuleNamed(ClassName(ci, i));
      Uses(m, x);
      auto* u = nc::New<usage_rec>();
      u->obj = pcO::ClassRecordOf(x->mno)->obj;
      *tail = u;
      tail = &u->next;
    }
    pcO::enter_scope(m->type);
    for (const auto& fi : ci->fields) {
      std::string name = Utf8(ci, fi.nameIndex), desc = Utf8(ci, fi.descriptorIndex);
      std::size_t i = 0;
      struct_rec* type = TypeAt(desc, i, m);
      object_rec* f = F(m, name.c_str(), desc.c_str(), fi.accessFlags & 0xDFu, type);
      for (const auto& a : fi.attributes)
        if (Utf8(ci, a.nameIndex) == "ConstantValue") f->val = ConstantNode(ci, ci->constantPool.at(a.valueIndex), type);
    }
    for (const auto& mi : ci->methods) {
      std::string name = Utf8(ci, mi.nameIndex), desc = Utf8(ci, mi.descriptorIndex);
      if (name == "<init>" || name == "<clinit>") continue;
      std::vector<struct_rec*> params;
      std::size_t i = 1;
      while (desc[i] != ')') params.push_back(TypeAt(desc, i, m));
      ++i;
      struct_rec* result = TypeAt(desc, i, m);
      object_rec* p = M(m, name.c_str(), desc.c_str(), mi.accessFlags & 0xD3Fu, params, result);
      usage_rec** thrown = &p->type->use;
      for (const auto& a : mi.attributes) {
        for (std::uint16_t e : a.exceptions) {
          object_rec* x = ModuleNamed(ClassName(ci, e));
          Uses(m, x);
          auto* u = nc::New<usage_rec>();
          u->obj = pcO::ClassRecordOf(x->mno)->obj;
          *thrown = u;
          thrown = &u->next;
        }
      }
    }
    pcO::exit_scope();
  }

  node_rec* ConstantNode(const JavaClassParser::ClassInfo* ci, const JavaClassParser::ConstantInfo& k,
                         struct_rec* type) {
    node_rec* n = Node(nd_value);
    n->type = type;
    switch (k.tag) {
      case JavaClassParser::kInteger: n->val = model_test::IntOf(type, k.low); break;
      case JavaClassParser::kLong:
        n->val = model_test::IntOf(type, static_cast<std::int64_t>(
                                             (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.high)) << 32) |
                                             static_cast<std::uint32_t>(k.low)));
        break;
      case JavaClassParser::kFloat: n->val = model_test::NewValue(std_types.real_type); n->val->set_real(k.floatValue); break;
      case JavaClassParser::kDouble:
        n->val = model_test::NewValue(std_types.longreal_type);
        n->val->set_longreal(k.doubleValue);
        break;
      default: {  // String
        std::string text = Utf8(ci, k.index1);
        n->val = pcO::MakeValue(xiEnv::nullPos, nullptr, C(text));
        break;
      }
    }
    return n;
  }

  std::string dir_classes_;
};

// The descriptor of a type read back.
std::string DescOf(struct_rec* t) {
  std::int32_t d = 0;
  while (t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_array_of) {
    ++d;
    t = t->base->base;
  }
  std::string s(static_cast<std::size_t>(d), '[');
  if (t == pcO::java.booleanType) return s + "Z";
  switch (t->mode) {
    case ty_longint: return s + "I";
    case ty_longlongint: return s + "J";
    case ty_shortint: return s + "B";
    case ty_integer: return s + "S";
    case ty_uchar: return s + "C";
    case ty_real: return s + "F";
    case ty_longreal: return s + "D";
    case ty_void: return s + "V";
    default: return s + "L" + Name(mods.at(static_cast<std::size_t>(t->mno))) + ";";
  }
}

std::string Shortest(double v, bool isFloat) {
  char buf[64];
  auto r = isFloat ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v)) : std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// The constant's text as javap prints it.
std::string ConstText(object_rec* f) {
  value_rec* v = f->val->val;
  std::string d = DescOf(f->type);
  if (d == "J") return std::to_string(model_test::Int64Of(v)) + "l";
  if (d == "F") return Shortest(v->get_real(), true) + "f";
  if (d == "D") return Shortest(v->get_longreal(), false) + "d";
  if (d == "Z") return model_test::Int64Of(v) != 0 ? "true" : "false";
  if (d == "C") return std::string("'") + static_cast<char>(model_test::Int64Of(v)) + "'";
  if (d[0] == 'L') {
    auto* s = nc::Guard<pcNum::string_value>(v);
    std::string out = "\"";
    for (std::int32_t i = 0; i < s->len; ++i) {
      std::uint16_t u = (*s->chars)[static_cast<std::size_t>(i)];
      char hex[8];
      if (u >= 0x20 && u < 0x7F) out.push_back(static_cast<char>(u));
      else out += (std::snprintf(hex, sizeof hex, "\\u%04x", u), hex);
    }
    return out + "\"";
  }
  return std::to_string(model_test::Int64Of(v));
}

std::uint32_t FlagsOf(const std::vector<std::string>& words) {
  static const std::map<std::string, std::uint32_t> bits = {
      {"public", 0x1},        {"private", 0x2}, {"protected", 0x4}, {"static", 0x8},   {"final", 0x10},
      {"synchronized", 0x20}, {"volatile", 0x40}, {"transient", 0x80}, {"native", 0x100}, {"abstract", 0x400}};
  std::uint32_t f = 0;
  for (const std::string& w : words)
    if (auto it = bits.find(w); it != bits.end()) f |= it->second;
  return f;
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '.', '/');
  return s;
}

TEST_F(JavaSymTest, MembersReadBackAsJavapShowsThem) {
  const std::vector<std::string> classes = {"p1/I1", "p1/I2", "p1/A", "p1/B", "p2/C", "p2/D", "p1/N", "p3/K"};
  for (const std::string& c : classes) Enter(dir_classes_ + "/" + c + ".class");
  std::int32_t count = mod_cnt;
  for (std::int32_t n = 0; n < count; ++n) Write(mods[static_cast<std::size_t>(n)]);
  ASSERT_TRUE(errors()->log.empty()) << errors()->log[0].number;

  FreshStore();
  // `javap -p -s -constants` of the same classes, listed at build time.
  std::string listing = std::string(NC_STORE_ORACLE_DIR) + "/javap.txt";
  std::string text = testsupport::ReadFile(listing);
  ASSERT_FALSE(text.empty()) << listing;

  std::istringstream lines(text);
  object_rec* m = nullptr;
  std::string pending;  // the declaration waiting for its descriptor
  int checkedMethods = 0, checkedFields = 0, checkedConstants = 0, checkedThrows = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Compiled from", 0) == 0 || line.empty() || line == "}") continue;
    if (line[0] != ' ') {  // the class line
      std::vector<std::string> w = Words(line.substr(0, line.find('{')));
      auto kind = std::find_if(w.begin(), w.end(), [](const std::string& x) { return x == "class" || x == "interface"; });
      ASSERT_NE(kind, w.end()) << line;
      std::string name = Slashes(*(kind + 1));
      m = ReadBack(name);
      ASSERT_NE(m, nullptr) << name;
      std::uint32_t expected = FlagsOf(std::vector<std::string>(w.begin(), kind)) & 0x11;
      if (*kind == "interface") expected |= 0x200;
      EXPECT_EQ(m->xtags & 0x211u, expected) << name;
      auto ext = std::find(w.begin(), w.end(), "extends");
      struct_rec* base = pcO::ClassRecordOf(m->mno)->base;
      if (*kind == "class" && ext != w.end()) {
        ASSERT_NE(base, nullptr) << name;
        EXPECT_EQ(Name(mods.at(static_cast<std::size_t>(base->mno))), Slashes(*(ext + 1)));
      }
      continue;
    }
    std::string t = line.substr(line.find_first_not_of(' '));
    if (t.rfind("descriptor: ", 0) != 0) {
      pending = t;
      continue;
    }
    std::string desc = t.substr(12);
    std::string decl = pending.substr(0, pending.size() - 1);  // without ";"
    if (decl == "static {}") continue;
    struct_rec* rec = pcO::ClassRecordOf(m->mno);
    auto paren = decl.find('(');
    if (paren != std::string::npos) {
      std::vector<std::string> before = Words(decl.substr(0, paren));
      std::string name = before.back();
      if (Slashes(name) == Name(m)) continue;  // a constructor
      object_rec* found = nullptr;
      for (object_rec* list : {rec->locals, m->type->members})
        for (object_rec* o = list; o != nullptr; o = o->next)
          if (Name(o) == name && E(o)->descriptor && E(o)->descriptor->Text() == desc) found = o;
      ASSERT_NE(found, nullptr) << decl;
      EXPECT_EQ(found->xtags & 0x53Fu, FlagsOf(before)) << decl;
      // The descriptor agrees with the procedure type read back.
      std::string fromType = "(";
      for (object_rec* p = found->type->members; p != nullptr; p = p->next)
        if (!pcO::IsEnvParam(p) && !pcO::IsThisParam(p)) fromType += DescOf(p->type);
      EXPECT_EQ(fromType + ")" + DescOf(found->type->base), desc) << decl;
      std::string thrown;
      for (usage_rec* u = found->type->use; u != nullptr; u = u->next)
        thrown += (thrown.empty() ? "" : ", ") + Name(mods.at(static_cast<std::size_t>(u->obj->mno)));
      auto th = decl.find(" throws ");
      EXPECT_EQ(thrown, th == std::string::npos ? "" : Slashes(decl.substr(th + 8))) << decl;
      checkedThrows += th != std::string::npos;
      ++checkedMethods;
    } else {
      auto eq = decl.find(" = ");
      std::vector<std::string> w = Words(decl.substr(0, eq));
      std::string name = w.back();
      object_rec* found = nullptr;
      for (object_rec* list : {rec->members, m->type->members})
        for (object_rec* o = list; o != nullptr; o = o->next)
          if (Name(o) == name && (o->mode == ob_var || o->mode == ob_field)) found = o;
      ASSERT_NE(found, nullptr) << decl;
      EXPECT_EQ(found->xtags & 0xDFu, FlagsOf(w)) << decl;
      EXPECT_EQ(DescOf(found->type), desc) << decl;
      if (eq != std::string::npos) {
        ASSERT_NE(found->val, nullptr) << decl;
        EXPECT_EQ(ConstText(found), decl.substr(eq + 3)) << decl;
        ++checkedConstants;
      } else {
        EXPECT_EQ(found->val, nullptr) << decl;
      }
      ++checkedFields;
    }
  }
  EXPECT_GT(checkedMethods, 35);
  EXPECT_GT(checkedFields, 15);
  EXPECT_EQ(checkedConstants, 10);
  EXPECT_EQ(checkedThrows, 1);
  EXPECT_TRUE(errors()->log.empty()) << errors()->log[0].number;
}


}  // namespace
}  // namespace store_test
