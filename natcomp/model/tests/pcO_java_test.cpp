// The store's lookups against the Java virtual machine: a class hierarchy
// compiled by javac (interfaces, overloads, overriding across packages,
// package-private members, a covariant override with its bridge method) is
// read from its class files and entered through the store's operations, the
// way the class builder enters a class; member and field lookup, the static
// resolution of virtual calls and the access test must answer what Java
// reflection answers on the same classes (StoreOracle.java prints that).
// The external names of native methods are compared with the signatures
// that javac -h writes into its JNI header.
#include <fstream>
#include <map>
#include <sstream>

#include "natcomp/model/tests/StoreFixture.h"
#include "testsupport/TestSupport.h"

#ifndef NC_STORE_ORACLE_DIR
#define NC_STORE_ORACLE_DIR ""
#endif

namespace store_test {
namespace {

// ---------------------------------------------------------------------------
// A class-file reader of just what the test needs

struct MemberInfo {
  std::uint16_t flags;
  std::string name;
  std::string desc;
};

struct ClassFile {
  std::uint16_t flags = 0;
  std::string name;
  std::string super;
  std::vector<std::string> interfaces;
  std::vector<MemberInfo> fields;
  std::vector<MemberInfo> methods;
};

class Bytes {
public:
  explicit Bytes(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
  std::uint32_t U(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | data_.at(pos_++);
    return v;
  }
  std::string Text(std::size_t n) {
    std::string s(reinterpret_cast<const char*>(&data_.at(pos_)), n);
    pos_ += n;
    return s;
  }
  void Skip(std::size_t n) { pos_ += n; }

private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};

ClassFile ReadClass(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Bytes b(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(b.U(4), 0xCAFEBABEu) << path;
  b.U(4);
  std::uint32_t count = b.U(2);
  std::vector<std::string> utf(count);
  std::vector<std::uint32_t> classIndex(count);
  for (std::uint32_t i = 1; i < count; ++i) {
    switch (b.U(1)) {
      case 1: utf[i] = b.Text(b.U(2)); break;
      case 7: classIndex[i] = b.U(2); break;
      case 8: case 16: case 19: case 20: b.Skip(2); break;
      case 15: b.Skip(3); break;
      case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: b.Skip(4); break;
      case 5: case 6: b.Skip(8); ++i; break;
      default: ADD_FAILURE() << "constant tag in " << path; return {};
    }
  }
  ClassFile c;
  c.flags = static_cast<std::uint16_t>(b.U(2));
  c.name = utf[classIndex[b.U(2)]];
  std::uint32_t super = b.U(2);
  if (super != 0) c.super = utf[classIndex[super]];
  for (std::uint32_t n = b.U(2); n > 0; --n) c.interfaces.push_back(utf[classIndex[b.U(2)]]);
  for (auto* list : {&c.fields, &c.methods}) {
    for (std::uint32_t n = b.U(2); n > 0; --n) {
      MemberInfo m;
      m.flags = static_cast<std::uint16_t>(b.U(2));
      m.name = utf[b.U(2)];
      m.desc = utf[b.U(2)];
      for (std::uint32_t a = b.U(2); a > 0; --a) {
        b.U(2);
        b.Skip(b.U(4));
      }
      list->push_back(m);
    }
  }
  return c;
}

// ---------------------------------------------------------------------------
// Entering classes the way the class builder does

bool IsInterfaceModule(object_rec* m) { return (m->xtags & pcO::xtag_interface) != 0; }

// The type of the descriptor element at i (left after it).  Interface
// references are the interfaces' fake-object types, as class processing
// leaves parameter types.
struct_rec* TypeAt(const std::string& d, std::size_t& i) {
  const char letter = d[i++];
  if (struct_rec* t = PrimitiveOfDescriptor(letter)) return t;
  switch (letter) {
    case '[': return pcO::GetArrDesc1(TypeAt(d, i));
    case 'L': {
      std::size_t end = d.find(';', i);
      object_rec* m = ModuleNamed(d.substr(i, end - i));
      i = end + 1;
      return IsInterfaceModule(m) ? pcO::FakeObjectTypeOf(m->mno) : pcO::ClassPointerTypeOf(m->mno);
    }
  }
  ADD_FAILURE() << "descriptor " << d;
  return std_types.void_type;
}

std::string ParamPart(const std::string& d) { return d.substr(0, d.find(')') + 1); }

void EnterClass(const ClassFile& cf) {
  object_rec* m = ModuleNamed(cf.name);
  cur_mod = m->mno;
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  std::uint32_t classFlags = cf.flags & 0xE1Fu;
  m->xtags = classFlags;
  rec->obj->xtags = classFlags;
  pcO::ClassPointerTypeOf(m->mno)->obj->xtags = classFlags;
  if (!IsInterfaceModule(m) && !cf.super.empty()) rec->base = pcO::ClassRecordOf(ModuleNamed(cf.super)->mno);
  usage_rec** tail = &rec->use;
  for (const std::string& i : cf.interfaces) {
    auto* u = nc::New<usage_rec>();
    u->obj = pcO::ClassRecordOf(ModuleNamed(i)->mno)->obj;
    *tail = u;
    tail = &u->next;
  }
  pcO::enter_scope(m->type);
  for (const MemberInfo& f : cf.fields) {
    std::size_t i = 0;
    Field(m, f.name.c_str(), f.desc.c_str(), f.flags & 0xDFu, TypeAt(f.desc, i));
  }
  for (const MemberInfo& me : cf.methods) {
    if (me.name == "<init>" || me.name == "<clinit>") continue;
    std::uint32_t xtags = me.flags & 0xD3Fu;
    for (const MemberInfo& other : cf.methods) {
      if (&other == &me || other.name != me.name) continue;
      xtags |= pcO::xtag_same_name;
      if (ParamPart(other.desc) == ParamPart(me.desc)) xtags |= pcO::xtag_interface;
    }
    std::vector<struct_rec*> params;
    std::size_t i = 1;
    while (me.desc[i] != ')') params.push_back(TypeAt(me.desc, i));
    ++i;
    Method(m, me.name.c_str(), me.desc.c_str(), xtags, params, TypeAt(me.desc, i));
  }
  pcO::exit_scope();
}

// Virtual slots as class preparation gives them: an instance method takes
// the slot of the method it overrides (same name and descriptor, not
// private, accessible from the class), else a new one.
void NumberSlots(object_rec* m) {
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  if (IsInterfaceModule(m)) return;
  rec->extent = rec->base != nullptr ? rec->base->extent : 0;
  std::vector<object_rec*> methods;
  for (object_rec* o = rec->locals; o != nullptr; o = o->next) methods.insert(methods.begin(), o);
  for (object_rec* o : methods) {
    if ((o->xtags & pcO::xtag_private) != 0) continue;
    for (struct_rec* s = rec->base; s != nullptr && o->type->len < 0; s = s->base) {
      for (object_rec* b = s->locals; b != nullptr; b = b->next) {
        if (Name(b) == Name(o) && E(b)->descriptor->Text() == E(o)->descriptor->Text() && b->type->len >= 0 &&
            pcO::IsAccessible(b, m)) {
          o->type->len = b->type->len;
          break;
        }
      }
    }
    if (o->type->len < 0) o->type->len = rec->extent++;
  }
}

std::string ModuleNameOf(object_rec* member) { return Name(HostObjectOf(member)); }

// The method a class declares with the name and descriptor.
object_rec* Declared(object_rec* m, const std::string& name, const std::string& desc) {
  object_rec* head = nullptr;
  if (!pcO::FindInClassScope(pcO::ClassRecordOf(m->mno), nc::Chars(name.c_str()), head)) return nullptr;
  for (auto* o = E(head); o != nullptr; o = o->sameName)
    if (E(o)->descriptor->Text() == desc) return o;
  return nullptr;
}

class JavaOracleTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    dir_ = NC_STORE_ORACLE_DIR;
    NC_NEED(!dir_.empty(), "javac and java were not found at configuration");
    ModuleNamed("java/lang/Object");
    for (const char* c : {"p1/I1", "p1/I2", "p1/A", "p1/B", "p2/C", "p2/D", "p1/N"})
      EnterClass(ReadClass(dir_ + "/classes/" + c + ".class"));
    for (const char* c : {"p1/A", "p1/B", "p2/C", "p2/D"}) NumberSlots(ModuleNamed(c));
  }
  std::string dir_;
};

TEST_F(JavaOracleTest, LookupsAnswerAsReflectionDoes) {
  std::ifstream in(dir_ + "/expected.txt");
  std::map<std::string, int> checked;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    ++checked[kind];
    if (kind == "member" || kind == "field") {
      std::string cls, name, desc, expected;
      words >> cls >> name >> desc >> expected;
      struct_rec* rec = pcO::ClassRecordOf(ModuleNamed(cls)->mno);
      object_rec* o = nullptr;
      bool found = kind == "member" ? pcO::FindMember(rec, nc::Chars(name.c_str()), nc::Chars(desc.c_str()), o)
                                    : pcO::SearchClassScope(rec, nc::Chars(name.c_str()), nc::Chars(desc.c_str()), o);
      EXPECT_EQ(found ? ModuleNameOf(o) : "-", expected) << line;
      if (found) {
        EXPECT_EQ(E(o)->descriptor->Text(), desc) << line;
      }
    } else if (kind == "dispatch") {
      std::string runtime, declaring, name, desc, expected;
      words >> runtime >> declaring >> name >> desc >> expected;
      object_rec* member = Declared(ModuleNamed(declaring), name, desc);
      ASSERT_NE(member, nullptr) << line;
      object_rec* result = nullptr;
      ASSERT_TRUE(pcO::LookupInherited(pcO::ClassRecordOf(ModuleNamed(runtime)->mno), member, result)) << line;
      EXPECT_EQ(ModuleNameOf(result), expected) << line;
      EXPECT_EQ(Name(result), name) << line;
    } else if (kind == "access") {
      std::string declaring, name, desc, from;
      int expected = 0;
      words >> declaring >> name >> desc >> from >> expected;
      object_rec* member = Declared(ModuleNamed(declaring), name, desc);
      ASSERT_NE(member, nullptr) << line;
      EXPECT_EQ(pcO::IsAccessible(member, ModuleNamed(from)), expected == 1) << line;
    }
  }
  EXPECT_GT(checked["member"], 40);
  EXPECT_GT(checked["field"], 10);
  EXPECT_GT(checked["dispatch"], 40);
  EXPECT_GT(checked["access"], 80);
}

TEST_F(JavaOracleTest, InheritanceTests) {
  struct_rec* a = pcO::ClassRecordOf(ModuleNamed("p1/A")->mno);
  struct_rec* d = pcO::ClassRecordOf(ModuleNamed("p2/D")->mno);
  struct_rec* i1 = pcO::ClassRecordOf(ModuleNamed("p1/I1")->mno);
  struct_rec* i2 = pcO::ClassRecordOf(ModuleNamed("p1/I2")->mno);
  EXPECT_TRUE(pcO::BaseChainContains(a, d));
  EXPECT_FALSE(pcO::BaseChainContains(d, a));
  EXPECT_TRUE(pcO::ImplementsInterface(i1, d));  // through B's I2, which extends I1
  EXPECT_TRUE(pcO::ImplementsInterface(i2, d));
  EXPECT_FALSE(pcO::ImplementsInterface(i2, a));
  object_rec* o = nullptr;
  EXPECT_TRUE(pcO::LookupInScopes(d, nc::Chars("x"), o));
  EXPECT_EQ(ModuleNameOf(o), "p1/B");
}

// "Signature: " lines of the JNI header, by method name in header order.
std::vector<std::pair<std::string, std::string>> HeaderSignatures(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  std::ifstream in(path);
  std::string method;
  for (std::string line; std::getline(in, line);) {
    auto at = line.find("Method:");
    if (at != std::string::npos) method = line.substr(line.find_first_not_of(' ', at + 7));
    at = line.find("Signature:");
    if (at != std::string::npos) out.emplace_back(method, line.substr(line.find_first_not_of(' ', at + 10)));
  }
  return out;
}

TEST_F(JavaOracleTest, ExternalNamesMatchJavacJniHeaders) {
  object_rec* n = ModuleNamed("p1/N");
  auto signatures = HeaderSignatures(dir_ + "/hdr/p1_N.h");
  ASSERT_EQ(signatures.size(), 6u);
  for (const auto& [name, signature] : signatures) {
    object_rec* meth = Declared(n, name, signature);
    ASSERT_NE(meth, nullptr) << name << signature;
    // Methods sharing a name keep the return type; the others stop after ")".
    bool overloaded = (meth->xtags & pcO::xtag_same_name) != 0;
    std::string expected = "p1/N." + name + (overloaded ? signature : ParamPart(signature));
    EXPECT_EQ(E(meth)->ExtName(true, true)->Text(), expected);
    EXPECT_EQ(E(meth)->ExtName(false, true)->Text(), expected.substr(5));
    EXPECT_EQ(E(meth)->ExtName(true, false)->Text(), "p1/N." + name);
  }
}

TEST_F(JavaOracleTest, BridgeMethodKeepsItsReturnType) {
  object_rec* b = ModuleNamed("p1/B");
  object_rec* bridge = Declared(b, "get", "()Ljava/lang/Object;");
  object_rec* real = Declared(b, "get", "()Ljava/lang/String;");
  ASSERT_NE(bridge, nullptr);
  ASSERT_NE(real, nullptr);
  // Same name and parameters: both carry the marks that make their external
  // names include the signature with the return type, so they differ.
  EXPECT_EQ(E(bridge)->ExtName(true, false)->Text(), "p1/B.get()Ljava/lang/Object;");
  EXPECT_EQ(E(real)->ExtName(true, false)->Text(), "p1/B.get()Ljava/lang/String;");
}

TEST_F(JavaOracleTest, ShortNamesSkipHiddenParametersOfBothForms) {
  xiEnv::config->PushLevel();
  xiEnv::config->NewOption(nc::Chars("shortnames"), true, -1);
  object_rec* n = ModuleNamed("p1/N");
  EXPECT_EQ(E(Declared(n, "c", "([[IZCDFSB)[Ljava/lang/Object;"))->ExtName(true, true)->Text(),
            "p1/N.c(int[][],boolean,char,double,float,short,byte)");
  EXPECT_EQ(E(Declared(n, "make", "(Lp1/B;Ljava/util/List;)[[Lp1/A;"))->ExtName(false, true)->Text(),
            "make(B,List)");
  // A host-described method before its class is processed: no "&&ee" yet.
  object_rec* host = Method(n, "h", "(ILp1/I1;)V", 0, {std_types.longint_type, pcO::FakeObjectTypeOf(ModuleNamed("p1/I1")->mno)},
                            std_types.void_type);
  host->type->members = host->type->members->next;
  EXPECT_EQ(E(host)->ExtName(false, true)->Text(), "h(int,I1)");
  pcO::AddEnvParam(host);
  EXPECT_EQ(E(host)->ExtName(false, true)->Text(), "h(int,I1)");
  xiEnv::config->SetOption(nc::Chars("shortnames"), false);
  EXPECT_EQ(E(host)->ExtName(false, true)->Text(), "h(ILp1/I1;)");
  xiEnv::config->PopLevel();
}

}  // namespace
}  // namespace store_test
