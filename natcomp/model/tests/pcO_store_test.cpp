// The object store: set-up and reset, creation, scopes and their trees,
// duplicate declarations, modules and the module table, attributes, array
// types, the in-memory file, options and the hidden parameters.
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "natcomp/model/tests/StoreFixture.h"

namespace store_test {
namespace {

using model_test::errors;

std::vector<int> ErrorNumbers() {
  std::vector<int> numbers;
  for (const auto& e : errors()->log) numbers.push_back(e.number);
  return numbers;
}

// ---------------------------------------------------------------------------
// Set-up, creation and reset

TEST_F(StoreTest, SystemTypesAreNumberedOnceAndSurviveAReset) {
  struct Expect {
    int number;
    struct_rec* type;
  };
  const Expect table[] = {{4, std_types.void_type}, {8, std_types.shortint_type}, {9, std_types.integer_type}, {10, std_types.longint_type},
                          {14, std_types.uchar_type}, {16, std_types.AA_type}, {19, std_types.longlongint_type}};
  for (const Expect& e : table) {
    EXPECT_EQ(pcO::systemTypes[e.number], e.type) << e.number;
    EXPECT_EQ(e.type->number, e.number);
  }
  EXPECT_EQ(pcO::systemTypes[2]->mode, ty_aux1);
  EXPECT_EQ(pcO::systemTypes[13], pcO::java.booleanType);
  EXPECT_EQ(pcO::systemTypes[15], pcO::java.genericRefType);
  EXPECT_EQ(pcO::systemTypes[20]->mode, ty_process);
  EXPECT_EQ(pcO::systemTypes[21], nullptr);
  EXPECT_EQ(pcO::java.booleanType->base, std_types.shortint_type);
  EXPECT_EQ(pcO::java.charType->base, std_types.cardinal_type);
  EXPECT_EQ(pcO::java.genericRefType->base, std_types.void_type);
  EXPECT_EQ(pcO::indexType, std_types.longint_type);
  EXPECT_EQ(pcO::java.undefinedType->obj->mode, ob_inv);

  object_rec* firstModule = pcO::java.systemModule;
  object_rec* intName = std_types.longint_type->obj;
  std::array<struct_rec*, pcO::kSystemTypes> before = pcO::systemTypes;
  pcO::InitObjectStore(3, TestPosition);  // again, in the same load
  EXPECT_EQ(pcO::systemTypes, before);
  EXPECT_NE(pcO::java.systemModule, firstModule);
  EXPECT_NE(std_types.longint_type->obj, intName);
  EXPECT_EQ(Name(std_types.longint_type->obj), "int");

  pcO::Reset();
  EXPECT_EQ(pcO::StoreArena().Count(), 0u);
  EXPECT_EQ(std_types.longint_type->obj, nullptr);
  pcO::InitObjectStore(3, TestPosition);
  EXPECT_EQ(pcO::systemTypes, before);
  EXPECT_TRUE(pcO::java.undefinedType->min->is_zero());
}

TEST_F(StoreTest, SystemScopeHoldsTypeNamesAndConstants) {
  struct_rec* sys = pcO::java.systemModule->type;
  std::vector<std::string> names;
  for (object_rec* o = sys->members; o != nullptr; o = o->next) names.push_back(Name(o));
  EXPECT_EQ(names, (std::vector<std::string>{"byte", "short", "int", "long", "boolean", "char", "float",
                                             "double", "null", "false", "true", "interface_null"}));
  EXPECT_EQ(sys->locals, nullptr);
  auto* e = nc::Guard<pcO::estruct_rec>(sys);
  EXPECT_EQ(pcO::TreeFind(e->constants, nc::Chars("true")), pcO::java.trueConst);
  EXPECT_EQ(pcO::TreeFind(e->procedures, nc::Chars("int")), nullptr);  // type names stay out of the trees
  EXPECT_TRUE(pcO::java.trueConst->val->val->is_one());
  EXPECT_EQ(pcO::java.trueConst->type, pcO::java.booleanType);
  EXPECT_EQ(pcO::java.interfaceNullConst->type, std_types.longlongint_type);
  EXPECT_EQ(std_types.longint_type->obj->tags & 0x200001u, 0x200001u);
  EXPECT_EQ(std_types.longint_type->mno, -1);
}

TEST_F(StoreTest, PositionsOfNewRecords) {
  HookPos() = TPOS(12, 3, 4);
  object_rec* o = nullptr;
  pcO::NewObject(o, ob_var);
  EXPECT_TRUE(o->pos.PosEQ(HookPos()));
  EXPECT_TRUE(o->end.PosEQ(HookPos()));
  EXPECT_EQ(o->lang, 3);
  pcO::enter_scope(pcO::java.systemModule->type);
  struct_rec* pt = nullptr;
  pcO::NewStructE(pt, ty_proctype);
  pcO::enter_scope(pt);
  object_rec* np = nullptr;
  pcO::NewObjectNoPos(np, ob_var);
  EXPECT_TRUE(np->pos.PosIsNull());
  EXPECT_TRUE(np->end.PosIsNull());
  EXPECT_EQ(np->lev, 0);
  pcO::exit_scope();
  pcO::exit_scope();
  node_rec* n = nullptr;
  pcO::NewNode(n, nd_value);
  EXPECT_TRUE(n->pos.PosEQ(HookPos()));
  EXPECT_TRUE(n->end.PosIsNull());
  struct_rec* a = nullptr;
  pcO::NewStructE(a, ty_array_of);
  EXPECT_EQ(a->inx, std_types.longint_type);
  EXPECT_EQ(a->lang, 3);
}

// A position scope answers its own position while it lives, nested ones
// inside it theirs, and puts the hook before it back when it ends, also
// when the work inside fails.
TEST_F(StoreTest, PositionScopesNestAndPutTheHookBack) {
  HookPos() = TPOS(12, 3, 4);
  auto made = [] {
    node_rec* n = nullptr;
    pcO::NewNode(n, nd_value);
    return n->pos.line;
  };
  {
    pcO::PositionScope outer([](TPOS& pos) { pos = TPOS(20, 3, 1); });
    EXPECT_EQ(made(), 20);
    {
      pcO::PositionScope inner([](TPOS& pos) { pos = TPOS(30, 3, 1); });
      EXPECT_EQ(made(), 30);
    }
    EXPECT_EQ(made(), 20);
    EXPECT_THROW(
        {
          pcO::PositionScope failing([](TPOS& pos) { pos = TPOS(40, 3, 1); });
          EXPECT_EQ(made(), 40);
          NC_FAIL(nc::kNoBranch);
        },
        nc::InternalFailure);
    EXPECT_EQ(made(), 20);
  }
  EXPECT_EQ(made(), 12);
}

TEST_F(StoreTest, NamesAndStringValues) {
  const char raw[3] = {'a', 'b', 'c'};  // no NUL
  object_rec* o = nullptr;
  pcO::NewObject(o, ob_var);
  pcO::DupName(o, raw);
  EXPECT_EQ(Name(o), "abc");
  EXPECT_EQ(o->name->places(), 4);
  EXPECT_EQ(pcO::SimpleName(nc::Chars("java/lang/Object"))->Text(), "Object");
  EXPECT_EQ(pcO::SimpleName(nc::Chars("Plain"))->Text(), "Plain");

  value_rec* v = pcO::MakeValue(xiEnv::nullPos, nullptr, nc::Chars("hello"));
  EXPECT_EQ(pcO::ValueLength(v), 5u);
  EXPECT_EQ(pcO::NewArrType()->base, std_types.uchar_type);
}

// ---------------------------------------------------------------------------
// Trees

// Checks order, balance fields and heights; answers the height.
int CheckTree(pcO::eobject_rec* node, std::vector<std::string>& walk) {
  if (node == nullptr) return 0;
  int hs = CheckTree(node->smaller, walk);
  walk.push_back(Name(node));
  int hl = CheckTree(node->larger, walk);
  EXPECT_EQ(node->balance, hl - hs) << Name(node);
  EXPECT_LE(std::abs(hl - hs), 1);
  return 1 + std::max(hs, hl);
}

TEST_F(StoreTest, TreesStayBalancedUnderRandomInsertion) {
  std::vector<std::string> names = {"a", "ab", "b", "", "abc", "B", "\xC3\xA9", "zz", "z", "a0"};
  for (int i = 0; i < 300; ++i) names.push_back("n" + std::to_string(i * 7919 % 1000));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> expected = names;
  // Byte order, compared as unsigned values: std::string compares char_traits<char>,
  // which on this target is unsigned memcmp.
  std::sort(expected.begin(), expected.end());
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(names.begin(), names.end(), rng);
    pcO::eobject_rec* root = nullptr;
    for (const std::string& n : names) {
      EXPECT_EQ(pcO::InsertObject(root, Obj(ob_var, n.c_str())), nullptr);
    }
    std::vector<std::string> walk;
    CheckTree(root, walk);
    EXPECT_EQ(walk, expected);
    // A namesake is answered and nothing is inserted.
    object_rec* dup = Obj(ob_var, names[0].c_str());
    EXPECT_EQ(Name(pcO::InsertObject(root, dup)), names[0]);
    for (const std::string& n : names) EXPECT_EQ(Name(pcO::TreeFind(root, nc::Chars(n.c_str()))), n);
    pcO::ClearTree(root);
    EXPECT_EQ(root, nullptr);
  }
}

TEST_F(StoreTest, NameOrder) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {{"a", "ab", -1}, {"ab", "b", -1}, {"", "a", -1}, {"x", "x", 0},
                        {"\xFF", "a", 1}, {"(I)V", "(I)J", 1}};
  for (const Case& c : cases) {
    int r = pcO::CompareNames(nc::Chars(c.a), nc::Chars(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
  EXPECT_EQ(pcO::CompareNamesUpTo(nc::Chars("(I)V"), nc::Chars("(I)J"), ')'), 0);
  // Texts with their lengths: a NUL inside ends a name like its end; the
  // stop character ends the comparison only where both names have it.
  struct UpTo {
    std::string_view a, b;
    char stop;
    int sign;
  };
  using namespace std::string_view_literals;
  const UpTo upTo[] = {{"a\0b"sv, "a\0c"sv, '\0', 0},  {"a\0b"sv, "a"sv, '\0', 0},     {"(I"sv, "(I)"sv, ')', -1},
                       {"(I)"sv, "(I"sv, ')', 1},          {"(I)V"sv, "(I)VX"sv, ')', 0},  {"ab"sv, "abc"sv, ')', -1},
                       {"abc"sv, "ab"sv, '\0', 1},         {""sv, ""sv, ')', 0},            {"a)"sv, "a"sv, ')', 1},
                       {"x"sv, "y"sv, 'x', -1}};
  for (const UpTo& c : upTo) {
    int r = pcO::CompareNamesUpTo(std::span(c.a.data(), c.a.size()), std::span(c.b.data(), c.b.size()), c.stop);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
  const std::string_view same = "java/lang/Object";
  EXPECT_EQ(pcO::CompareNamesUpTo(std::span(same.data(), same.size()), std::span(same.data(), same.size()), '\0'), 0);
  EXPECT_TRUE(pcO::DescriptorMatches(nullptr, nc::Chars(""), '\0'));
  nc::String d = nc::StrOf("(I)V");
  EXPECT_TRUE(pcO::SameDescriptor(d, d));
  EXPECT_TRUE(pcO::SameDescriptor(nullptr, nullptr));
  EXPECT_FALSE(pcO::SameDescriptor(d, nullptr));
  EXPECT_TRUE(pcO::SameDescriptor(d, nc::StrOf("(I)V")));
}

TEST_F(StoreTest, GlobalTreeWalksInNameOrder) {
  for (const char* n : {"p/B", "a/A", "p/A", "Z"}) pcO::NewModule(nc::Chars(n));
  static std::vector<std::string> seen;
  seen.clear();
  pcO::ForAllGlobals([](object_rec* o) { seen.push_back(Name(o)); });
  EXPECT_EQ(seen, (std::vector<std::string>{"Z", "a/A", "p/A", "p/B"}));
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("p/A"))->mode, ob_module);
}

// Globals by name: a declared name is found (its text up to a NUL, as the
// tree orders it), a prefix or an extension of it is not, a second
// declaration of a name gives the first object back, and once the tree is
// emptied its objects are gone and the name can be declared anew.
TEST_F(StoreTest, GlobalsFoundByNameUntilTheTreeIsEmptied) {
  object_rec* a = Obj(ob_module, "p/A");
  EXPECT_EQ(pcO::DeclareGlobal(a), nullptr);
  EXPECT_EQ(pcO::DeclareGlobal(Obj(ob_module, "p/A")), a);
  using namespace std::string_view_literals;
  const std::string_view withNul = "p/A\0x"sv;
  struct Look {
    std::string_view name;
    object_rec* found;
  };
  const Look looks[] = {{"p/A"sv, a}, {withNul, a}, {"p/"sv, nullptr}, {"p/AB"sv, nullptr}, {""sv, nullptr}};
  for (const Look& l : looks) EXPECT_EQ(pcO::FindGlobal(std::span(l.name.data(), l.name.size())), l.found) << l.name;
  pcO::globalTree = nullptr;  // as at the end of a compilation
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("p/A")), nullptr);
  object_rec* again = Obj(ob_module, "p/A");
  EXPECT_EQ(pcO::DeclareGlobal(again), nullptr);
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("p/A")), again);
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("p/B")), nullptr);
}

// ---------------------------------------------------------------------------
// Declarations

// The modules to release after a class: those made since the last
// release, and those noted as changed since (each once, in number order);
// a release forgets them, and a reset of the store forgets everything.
TEST_F(StoreTest, ModulesChangedSinceTheLastRelease) {
  auto list = [] {
    std::string s;
    for (std::int32_t n : pcO::ChangedModules()) s += (s.empty() ? "" : " ") + std::to_string(n);
    return s;
  };
  const std::int32_t first = mod_cnt;
  for (const char* n : {"r/A", "r/B", "r/C", "r/D"}) pcO::NewModule(nc::Chars(n));
  auto rel = [first](std::int32_t k) { return k - first; };
  std::string made;
  for (std::int32_t n = 0; n < mod_cnt; ++n) made += (n == 0 ? "" : " ") + std::to_string(n);
  EXPECT_EQ(list(), made);  // nothing released yet: every module is new
  pcO::ModulesReleased();
  EXPECT_EQ(list(), "");
  pcO::NoteModuleChanged(first + 2);
  pcO::NoteModuleChanged(first + 0);
  pcO::NoteModuleChanged(first + 2);
  pcO::NoteModuleChanged(-1);           // no module
  pcO::NoteModuleChanged(mod_cnt + 5);  // not made yet
  EXPECT_EQ(list(), std::to_string(first) + " " + std::to_string(first + 2));
  object_rec* e = pcO::NewModule(nc::Chars("r/E"));
  EXPECT_EQ(rel(e->mno), 4);
  pcO::NoteModuleChanged(e->mno);  // listed as made since, once
  EXPECT_EQ(list(), std::to_string(first) + " " + std::to_string(first + 2) + " " + std::to_string(e->mno));
  pcO::ModulesReleased();
  EXPECT_EQ(list(), "");
  pcO::NoteModuleChanged(first + 2);  // noted again after the release
  EXPECT_EQ(list(), std::to_string(first + 2));
  pcO::Reset();
  EXPECT_EQ(list(), "");
  pcO::InitObjectStore(3, TestPosition);
  object_rec* again = pcO::NewModule(nc::Chars("r/A"));
  EXPECT_NE(list().find(std::to_string(again->mno)), std::string::npos);
}

TEST_F(StoreTest, DuplicateConstants) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  pcO::enter_scope(m->type);
  HookPos() = TPOS(9, 0, 2);
  object_rec* first = Obj(ob_cons, "K");
  pcO::DeclareObject(nullptr, first);
  object_rec* second = Obj(ob_cons, "K");
  pcO::DeclareObject(nullptr, second);
  ASSERT_EQ(ErrorNumbers(), std::vector<int>{22});
  EXPECT_EQ(E(second)->scopeOwner, nullptr);
  EXPECT_EQ(pcO::TreeFind(nc::Guard<pcO::estruct_rec>(m->type)->constants, nc::Chars("K")), first);

  errors()->log.clear();
  HookPos() = TPOS();
  object_rec* noLine = Obj(ob_cons, "L");
  pcO::DeclareObject(nullptr, noLine);
  pcO::DeclareObject(nullptr, Obj(ob_cons, "L"));
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{28});

  // Undeclared placeholders are kept silently; fields and methods may repeat.
  errors()->log.clear();
  pcO::DeclareObject(nullptr, Obj(ob_inv, "L"));
  pcO::DeclareObject(m->type, Obj(ob_var, "x", "I"));
  pcO::DeclareObject(m->type, Obj(ob_var, "x", "J"));
  pcO::DeclareObject(m->type, Obj(ob_proc, "x", "()V"));
  EXPECT_TRUE(errors()->log.empty());
  pcO::exit_scope();
}

TEST_F(StoreTest, NestedLocalRepeatingAnEnclosingLocalIsError1137) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  Field(m, "v", "I", 0, std_types.longint_type);
  object_rec* meth = Method(m, "f", "()V", 0, {}, std_types.void_type);
  pcO::enter_scope(m->type);
  pcO::enter_scope(meth->type);
  HookPos() = TPOS(3, 0, 1);
  pcO::DeclareObject(nullptr, Obj(ob_var, "v"));  // same name as a field: accepted
  struct_rec* block = nullptr;
  pcO::NewStructE(block, ty_aux3);
  pcO::enter_scope(block);
  object_rec* inner = Obj(ob_var, "v");
  pcO::DeclareObject(nullptr, inner);
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{1137});
  EXPECT_EQ(E(inner)->scopeOwner, nullptr);
  object_rec* found = nullptr;
  EXPECT_FALSE(pcO::FindLocal(block, nc::Chars("v"), found) && found == inner);
  pcO::exit_scope();
  pcO::exit_scope();
  pcO::exit_scope();
  pcO::exit_scope();  // the system scope: the outermost
  EXPECT_EQ(pcO::scopes.curScope, nullptr);
  EXPECT_EQ(pcO::scopes.curLevel, 0);
}

TEST_F(StoreTest, UndeclaredProcedureIsReportedOnce) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  cur_mod = m->mno;
  object_rec* o = nullptr;
  pcO::FindOrDeclareProc(pcO::ClassRecordOf(m->mno), nc::Chars("g"), nc::Chars("()V"), o);
  EXPECT_EQ(o->mode, ob_inv);
  EXPECT_EQ(o->type, pcO::java.undefinedType);
  EXPECT_EQ(ErrorNumbers(), std::vector<int>{20});
  object_rec* again = nullptr;
  pcO::FindOrDeclareProc(pcO::ClassRecordOf(m->mno), nc::Chars("g"), nc::Chars("()V"), again);
  EXPECT_EQ(ErrorNumbers(), (std::vector<int>{20, 20}));  // the placeholder has no descriptor
  object_rec* head = nullptr;
  EXPECT_TRUE(pcO::FindInClassScope(pcO::ClassRecordOf(m->mno), nc::Chars("g"), head));
  EXPECT_EQ(head, o);
}

// ---------------------------------------------------------------------------
// Lookups within one class

TEST_F(StoreTest, FieldAndMethodLookups) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  Field(m, "x", "I", 0, std_types.longint_type);
  object_rec* xj = Field(m, "x", "J", 0, std_types.longlongint_type);
  object_rec* o = nullptr;
  EXPECT_TRUE(pcO::SearchLoadedScope(rec, nc::Chars("x"), nc::Chars("J"), o));
  EXPECT_EQ(o, xj);
  EXPECT_FALSE(pcO::SearchLoadedScope(rec, nc::Chars("x"), nc::Chars("Z"), o));

  object_rec* fj = Method(m, "f", "(I)J", 0, {std_types.longint_type}, std_types.longlongint_type);
  EXPECT_FALSE(pcO::FindMember(rec, nc::Chars("f"), nc::Chars("(I)V"), o));
  EXPECT_EQ(o, fj);  // differs only in the return type
  EXPECT_FALSE(pcO::SearchClassChain(rec, nc::Chars("f"), nc::Chars("(J)V"), o));
  EXPECT_EQ(o, nullptr);

  object_rec* hidden = Method(m, "h", "()V", pcO::xtag_hidden, {}, std_types.void_type);
  EXPECT_TRUE(pcO::FindMember(rec, nc::Chars("h"), nc::Chars("()V"), o));
  EXPECT_EQ(o, hidden);
  object_rec* visible = Method(m, "h", "()V", 0, {}, std_types.void_type);
  EXPECT_TRUE(pcO::FindMember(rec, nc::Chars("h"), nc::Chars("()V"), o));
  EXPECT_EQ(o, visible);
}

TEST_F(StoreTest, Accessibility) {
  object_rec* ab = pcO::NewModule(nc::Chars("a/B"));
  object_rec* abc = pcO::NewModule(nc::Chars("a/b/C"));
  object_rec* b = pcO::NewModule(nc::Chars("B"));
  object_rec* c = pcO::NewModule(nc::Chars("C"));
  object_rec* ad = pcO::NewModule(nc::Chars("a/D"));
  struct Case {
    object_rec* owner;
    std::uint32_t access;
    object_rec* from;
    bool expected;
  };
  const Case cases[] = {
      {ab, 0, abc, false}, {b, 0, c, true},   {ab, 0, ad, true}, {ab, pcO::xtag_private, ab, false},
      {ab, pcO::xtag_public, abc, true}, {ab, pcO::xtag_protected, c, true},
  };
  for (const Case& k : cases) {
    object_rec* f = Obj(ob_field, "f");
    f->mno = k.owner->mno;
    f->xtags = k.access;
    EXPECT_EQ(pcO::IsAccessible(f, k.from), k.expected) << Name(k.owner) << " " << k.access << " " << Name(k.from);
  }
  EXPECT_TRUE(pcO::SamePackage(nc::Chars("java/lang/String"), nc::Chars("java/lang/Object")));
  EXPECT_FALSE(pcO::SamePackage(nc::Chars("java/lang/String"), nc::Chars("java/util/List")));
}

// ---------------------------------------------------------------------------
// Modules

TEST_F(StoreTest, ModuleShapeAndTableGrowth) {
  object_rec* m = pcO::NewModule(nc::Chars("java/lang/Object"));
  struct_rec* mt = m->type;
  EXPECT_EQ(mt->mode, ty_module);
  EXPECT_EQ(mt->base, std_types.void_type);
  EXPECT_EQ(m->val->mode, nd_module);
  EXPECT_EQ(m->number, -1);
  object_rec* c = mt->members;
  object_rec* r = c->next;
  EXPECT_EQ(Name(c), "Object");
  EXPECT_EQ(c->name, r->name);
  EXPECT_EQ(c->number, -2);
  EXPECT_EQ(r->number, -3);
  EXPECT_EQ(r->next, nullptr);
  EXPECT_EQ(mt->inx->base, r->type);
  EXPECT_EQ(pcO::ScopeOwnerOf(r->type), mt);
  EXPECT_EQ(mods.size(), 10u);

  std::vector<std::size_t> sizes;
  for (int i = 1; i < 21; ++i) {
    pcO::NewModule(nc::Chars(("m" + std::to_string(i)).c_str()));
    sizes.push_back(mods.size());
  }
  EXPECT_EQ(sizes[9], 20u);   // the eleventh module
  EXPECT_EQ(sizes[19], 40u);  // the twenty-first
  object_rec* twin = pcO::NewModule(nc::Chars("java/lang/Object"));
  EXPECT_NE(twin->mno, m->mno);
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("java/lang/Object")), m);

  pcO::MakeFakeObjectType(m->mno);
  struct_rec* fake = pcO::FakeObjectTypeOf(m->mno);
  EXPECT_EQ(fake->mode, ty_longlongint);
  EXPECT_EQ(fake->number, -4);
  EXPECT_EQ(mt->members, fake->obj);
  EXPECT_EQ(pcO::FakeObjectTypeOf(m->mno), fake);
  EXPECT_EQ(E(fake->obj)->ExtName(false, false)->Text(), "Object");
}

// The table grows past every count a 16-bit number could hold (32,768 and
// the 40,960 at which such a count turns the table back to 10 slots), and
// keeps every module it held.
TEST_F(StoreTest, ModuleTableGrowsPastSixteenBitCounts) {
  object_rec* first = pcO::NewModule(nc::Chars("p/First"));
  for (std::int32_t full : {32767, 32768, 40960, 40961, 65536, 100000}) {
    mods.resize(static_cast<std::size_t>(full), nullptr);
    mods[0] = first;
    mod_cnt = full;
    pcO::resize_mods();
    EXPECT_GT(mods.size(), static_cast<std::size_t>(full)) << full;
    EXPECT_EQ(mods[0], first) << full;
    object_rec* m = pcO::NewModule(nc::Chars("p/Next"));
    EXPECT_EQ(m->mno, full) << full;
    EXPECT_EQ(mods[static_cast<std::size_t>(full)], m) << full;
  }
}

TEST_F(StoreTest, ModuleOperationsWithoutReaderDoNothing) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  object_rec* proc = Method(m, "f", "()V", pcO::xtag_static, {}, std_types.void_type);
  pcO::CompleteModuleRead(m->mno);
  pcO::LoadModuleBodyNode(m->mno);
  pcO::LoadProcBody(proc);
  pcO::DropProcBodyOf(proc);
  pcO::DropModuleReader(m->mno);
  pcO::FinishModuleReader(m->mno);
  pcO::ResetModuleReader(m->mno);
  EXPECT_EQ(pcO::ModuleReaderWord(m->mno), 0);
  EXPECT_EQ(proc->val, nullptr);
  EXPECT_THROW(pcO::LoadProcBody(Obj(ob_var, "v")), nc::InternalFailure);
  // A name without a symbol file: the module is made with a reader, the
  // missing file is reported (fault 425) and the new module is answered.
  object_rec* x = m;
  pcO::ImportModule(nc::Chars("q/Unknown"), x);
  EXPECT_EQ(x, pcO::FindGlobal(nc::Chars("q/Unknown")));
  EXPECT_NE(x, m);
}

TEST_F(StoreTest, CleanModuleTypesVisitsEachTypeOncePerMark) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  Field(m, "self", "Lp/C;", 0, pcO::ClassPointerTypeOf(m->mno));
  rec->flags = ~0ull;
  m->type->stamp = 5;
  pcO::CleanModuleTypes(m->mno, m->type, 1);
  EXPECT_EQ(rec->flags, 0x20C0401Full);
  EXPECT_EQ(static_cast<std::uint32_t>(m->type->stamp), 0x80000000u);
  rec->flags = ~0ull;
  pcO::CleanModuleTypes(m->mno, m->type, 1);  // already visited with this mark
  EXPECT_EQ(rec->flags, ~0ull);
  pcO::CleanModuleTypes(m->mno, m->type, 2);
  EXPECT_EQ(rec->flags, 0x20C0401Full);
}

// ---------------------------------------------------------------------------
// Attributes

TEST_F(StoreTest, AttributeWords) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  object_rec* r = m->type->inx->base->obj;
  pcO::attrTables.assign(1, std::vector<std::uint32_t>(8, 0));
  pcO::attributesOn = false;
  pcO::SetObjAttr(r, 3);
  EXPECT_FALSE(pcO::GetObjAttr(r, 3));
  EXPECT_EQ(pcO::GetObjAttrs(r), 0u);
  pcO::attributesOn = true;
  pcO::SetObjAttr(r, 3);
  pcO::SetObjAttr(m, 31);
  EXPECT_TRUE(pcO::GetObjAttr(r, 3));
  EXPECT_FALSE(pcO::GetObjAttr(r, 32));
  EXPECT_EQ(pcO::attrTables[0][1], 8u);           // number -3
  EXPECT_EQ(pcO::attrTables[0][3], 0x80000000u);  // number -1
  pcO::MaskAllObjAttrs(0xFFFFFFFFu);
  EXPECT_EQ(pcO::GetObjAttrs(r), 8u);
  pcO::OrObjAttrs(r, 0x10);
  EXPECT_EQ(pcO::GetObjAttrs(r), 0x18u);
  pcO::MaskAllObjAttrs(0);
  EXPECT_EQ(pcO::GetObjAttrs(r), 0u);
  object_rec* other = pcO::NewModule(nc::Chars("p/D"));
  // A module built in memory has no table: its objects keep no attributes
  // (and are never dropped), as with the option off.
  pcO::SetObjAttr(other, 1);
  pcO::OrObjAttrs(other, 0x10);
  pcO::SetObjAttrs(other, 0x20);
  EXPECT_EQ(pcO::GetObjAttrs(other), 0u);
  EXPECT_EQ(pcO::attrTables.size(), 1u);
  pcO::attributesOn = false;
}

// ---------------------------------------------------------------------------
// Array types

TEST_F(StoreTest, ArrayTypesAreShared) {
  struct_rec* i2 = pcO::GetArrDesc(std_types.longint_type, 2);
  struct_rec* i1 = pcO::GetArrDesc(std_types.longint_type, 1);
  EXPECT_EQ(i1, i2->base->base);
  EXPECT_EQ(i1->base->base, std_types.longint_type);
  EXPECT_EQ(i1->base->len, 1);
  EXPECT_EQ(i1->mno, -1);
  struct_rec* i3 = pcO::GetArrDesc(std_types.longint_type, 3);
  EXPECT_EQ(i3->base->base, i2);
  EXPECT_EQ(pcO::GetArrDesc(i1, 1), i2);
  EXPECT_EQ(pcO::GetArrDesc(std_types.longint_type, 0), std_types.longint_type);
  EXPECT_THROW(pcO::GetArrDesc(std_types.longint_type, -1), nc::InternalFailure);

  object_rec* m = pcO::NewModule(nc::Chars("p/Cls"));
  struct_rec* c2 = pcO::GetArrDesc(pcO::ClassPointerTypeOf(m->mno), 2);
  EXPECT_EQ(pcO::GetArrDesc1(pcO::ClassPointerTypeOf(m->mno)), c2->base->base);
  std::string name;
  pcO::AppendTypeName(c2, name);
  EXPECT_EQ(name, "Cls[][]");

  struct_rec* u1 = nullptr;
  struct_rec* u2 = nullptr;
  pcO::NewStructE(u1, ty_aux2);
  pcO::NewStructE(u2, ty_aux2);
  struct_rec* a1 = pcO::GetArrDesc1(u1);
  EXPECT_NE(pcO::GetArrDesc1(u2), a1);
  EXPECT_EQ(pcO::GetArrDesc1(u1), a1);

  static int visited;
  visited = 0;
  pcO::ForAllArrDescs([](struct_rec*) { ++visited; });
  EXPECT_EQ(visited, 2);  // int and the class of module p/Cls; not the unresolved ones
  i3->flags = ~0ull;
  pcO::CleanArrs();
  EXPECT_EQ(i3->flags, 0x20C0401Full);
  EXPECT_EQ(i1->base->flags, 0u);
}

TEST_F(StoreTest, PrimitiveTypeDescriptorClasses) {
  static std::vector<std::string> reported;
  reported.clear();
  if (xiEnv::info == nullptr) xiEnv::info = nc::New<xiEnv::InfoDesc>();
  xiEnv::info->unit = 7;
  pcO::MakePrimitiveClasses([](std::span<const char> name, std::int32_t length) {
    EXPECT_EQ(length, 40);
    reported.emplace_back(nc::TextOf(name));
    xiEnv::info->unit = 99;
    pcO::NewModule(name);
  });
  EXPECT_EQ(xiEnv::info->unit, 7);
  ASSERT_EQ(reported.size(), 11u);
  EXPECT_EQ(reported.front(), "com/quorvanta/internal/byteTD");  // ty_shortint, the lowest mode
  EXPECT_EQ(reported.back(), "com/quorvanta/internal/voidTD");
  pcO::LoadPrimTDs();
  object_rec* first = pcO::primTDCache[ty_shortint];
  EXPECT_EQ(Name(first), "com/quorvanta/internal/byteTD");
  pcO::primTDCache[ty_void] = nullptr;
  pcO::LoadPrimTDs();  // the first named class is cached: nothing more
  EXPECT_EQ(pcO::primTDCache[ty_void], nullptr);
  pcO::ReleasePrimTDs();
  EXPECT_EQ(pcO::primTDCache[ty_shortint], nullptr);
}

// ---------------------------------------------------------------------------
// In-memory file and options

TEST_F(StoreTest, InMemoryFile) {
  pcO::RamFileDesc* f = pcO::NewRamFile();
  EXPECT_EQ(f->name, pcO::java.emptyName);
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  f->Write(bytes, 0, 3);
  f->Write(bytes, 3, 5);
  EXPECT_EQ(f->Length(), 8);
  EXPECT_EQ(f->GetPos(), 8);
  nc::String msg;
  f->CloseNew(true, true, msg);
  EXPECT_EQ(f->GetPos(), 0);
  EXPECT_EQ(f->Length(), 8);
  std::uint8_t in[10] = {};
  f->Read(in, 0, 10);
  EXPECT_EQ(f->count, 8);
  EXPECT_EQ(f->res, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(in, in + 8), std::vector<std::uint8_t>(bytes, bytes + 8));
  f->Read(in, 0, 10);
  EXPECT_EQ(f->count, 0);
  EXPECT_EQ(f->res, 1);
  f->Read(in, 0, 0);
  EXPECT_EQ(f->res, 1);
  EXPECT_THROW(f->Read(in, 0, 11), nc::InternalFailure);
  f->SetPos(100);  // a write far past the data is refused, not scribbled
  EXPECT_THROW(f->Write(bytes, 0, 2), nc::InternalFailure);
}

TEST_F(StoreTest, StoreOptions) {
  xiEnv::ConfigDesc* config = xiEnv::config;
  config->PushLevel();
  config->NewOption(nc::Chars("DROP"), true, -1);
  config->NewOption(nc::Chars("WriteBodies"), false, -1);
  config->NewOption(nc::Chars("GLOBAL"), false, -1);
  config->NewEquation(nc::Chars("LOCK_CLASS"));
  config->SetEquation(nc::Chars("LOCK_CLASS"), nc::Chars("many"));
  config->NewEquation(nc::Chars("LOCK_BOD"));
  config->SetEquation(nc::Chars("LOCK_BOD"), nc::Chars(" -3"));
  pcO::ini_opt();
  EXPECT_TRUE(pcO::storeOpts.optWriteBodies);
  EXPECT_TRUE(pcO::storeOpts.optGlobal);
  EXPECT_TRUE(pcO::attributesOn);
  EXPECT_EQ(pcO::storeOpts.optLockClass, 16);
  EXPECT_EQ(pcO::storeOpts.optLockBod, -3);
  config->SetOption(nc::Chars("DROP"), false);
  pcO::ReadOptions(TestPosition);
  EXPECT_FALSE(pcO::storeOpts.optWriteBodies);
  EXPECT_FALSE(pcO::attributesOn);
  config->PopLevel();
}

// A module built in memory (from a class file) has no symbol file to read
// its symbols back from: dropping every module's symbols keeps its own.
TEST_F(StoreTest, DropAllSymsKeepsModulesBuiltInMemory) {
  object_rec* m = pcO::NewModule(nc::Chars("p/Kept"));
  object_rec* f = Method(m, "f", "(I)V", pcO::xtag_static, {std_types.longint_type}, std_types.void_type);
  ASSERT_EQ(pcO::IOEntry(m->mno), nullptr);
  object_rec* members = m->type->members;
  ASSERT_NE(members, nullptr);
  pcO::DropAllSyms();
  EXPECT_EQ(m->type->members, members);
  EXPECT_EQ(f->mno, m->mno);
}

// ---------------------------------------------------------------------------
// Members and hidden parameters

std::vector<std::string> Params(object_rec* m) {
  std::vector<std::string> names;
  for (object_rec* p = m->type->members; p != nullptr; p = p->next) names.push_back(Name(p));
  return names;
}

TEST_F(StoreTest, HiddenParameters) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  object_rec* f = Method(m, "f", "(I)V", 0, {std_types.longint_type}, std_types.void_type);
  EXPECT_EQ(Params(f), (std::vector<std::string>{"&&ee", "this", ""}));
  pcO::AddThisParam(f);
  pcO::AddEnvParam(f);
  EXPECT_EQ(Params(f), (std::vector<std::string>{"&&ee", "this", ""}));
  object_rec* env = f->type->members;
  EXPECT_EQ(env->name, pcO::java.envName);
  EXPECT_EQ(env->type, pcO::java.genericRefType);
  EXPECT_EQ(env->lev, f->lev + 1);

  object_rec* s = Method(m, "s", "(I)V", pcO::xtag_static, {std_types.longint_type}, std_types.void_type);
  EXPECT_EQ(Params(s), (std::vector<std::string>{"&&ee", ""}));
  pcO::AddThisParam(s);
  EXPECT_EQ(Params(s), (std::vector<std::string>{"&&ee", "this", ""}));
  object_rec* self = s->type->members->next;
  EXPECT_EQ(self->type, pcO::ClassPointerTypeOf(m->mno));
  EXPECT_EQ(self->tags & 0x2002u, 0x2002u);
  EXPECT_EQ(E(self)->scopeOwner, s->type);  // declared in the method's scope

  object_rec* empty = Obj(ob_proc, "e");
  pcO::NewStructE(empty->type, ty_proctype);
  empty->type->obj = empty;
  empty->mno = m->mno;
  pcO::AddThisParam(empty);
  EXPECT_EQ(Params(empty), std::vector<std::string>{"this"});
}

TEST_F(StoreTest, MethodListFieldOffsetsAndClassSize) {
  object_rec* m = pcO::NewModule(nc::Chars("p/C"));
  struct_rec* rec = pcO::ClassRecordOf(m->mno);
  Method(m, "a", "()V", 0, {}, std_types.void_type);
  Method(m, "b", "()V", 0, {}, std_types.void_type);
  EXPECT_EQ(Name(rec->locals), "b");
  EXPECT_EQ(Name(rec->locals->next), "a");
  object_rec* x = Field(m, "x", "I", 0, std_types.longint_type);
  object_rec* sync = Field(m, "@jsync", "I", 0, std_types.longint_type);
  EXPECT_EQ(pcO::FieldOffsetOf(x), -1);
  EXPECT_EQ(pcO::FieldOffsetOf(sync), 0);
  pcO::SetFieldOffset(x, 12);
  EXPECT_EQ(pcO::FieldOffsetOf(x), 12);
  object_rec* r = rec->obj;
  EXPECT_EQ(pcO::ClassSizeOf(r), -1);
  pcO::SetClassSize(r, 24);
  EXPECT_EQ(pcO::ClassSizeOf(r), 24);
  EXPECT_THROW(pcO::FieldOffsetOf(Obj(ob_var, "v")), nc::InternalFailure);
}

TEST_F(StoreTest, ResetFreesEveryRecord) {
  for (int i = 0; i < 5; ++i) {
    object_rec* m = pcO::NewModule(nc::Chars(("p/M" + std::to_string(i)).c_str()));
    Method(m, "f", "(I)V", 0, {std_types.longint_type}, std_types.void_type);
    pcO::GetArrDesc(pcO::ClassPointerTypeOf(m->mno), 2);
  }
  EXPECT_GT(pcO::StoreArena().Count(), 50u);
  pcO::exi();
  EXPECT_EQ(pcO::globalTree, nullptr);
  EXPECT_NE(mods[0], nullptr);  // exi keeps the kernel's module table
  pcO::Reset();
  EXPECT_EQ(pcO::StoreArena().Count(), 0u);
  EXPECT_TRUE(mods.empty());
  EXPECT_EQ(recordArena, nullptr);
}

TEST_F(StoreTest, ClassRegionTakesTheRecordsOfAClassAndGivesThemBack) {
  std::size_t store = pcO::StoreArena().Count();
  std::uint32_t generation = pcO::StoreGeneration();
  object_rec* kept = nullptr;
  struct_rec* array = nullptr;
  {
    pcO::ClassRecords region;
    EXPECT_EQ(recordArena, &pcO::ClassRegion());
    EXPECT_EQ(&nc::CurrentArena(), &pcO::ClassRegion());
    object_rec* m = pcO::NewModule(nc::Chars("p/Kept"));  // a module is known for the whole compilation
    kept = m;
    Method(m, "f", "(I)V", 0, {std_types.longint_type}, std_types.void_type);
    array = pcO::GetArrDesc(pcO::ClassPointerTypeOf(m->mno), 1);  // shared by every class
    object_rec* local = Obj(ob_var, "v");
    (void)local;
    {
      pcO::KeepForCompilation keep;
      EXPECT_EQ(recordArena, &pcO::StoreArena());
      EXPECT_EQ(&nc::CurrentArena(), &nc::ProcessArena());
    }
    EXPECT_EQ(recordArena, &pcO::ClassRegion());
  }
  EXPECT_EQ(recordArena, &pcO::StoreArena());
  EXPECT_EQ(&nc::CurrentArena(), &nc::ProcessArena());
  EXPECT_GT(pcO::ClassRegion().Count(), 0u);
  EXPECT_GT(pcO::StoreArena().Count(), store);
  pcO::ResetClassRegion();
  EXPECT_EQ(pcO::ClassRegion().Count(), 0u);
  EXPECT_NE(pcO::StoreGeneration(), generation);
  // What was kept is still there: the module by name, its array type.
  EXPECT_EQ(pcO::FindGlobal(nc::Chars("p/Kept")), kept);
  EXPECT_EQ(pcO::GetArrDesc(pcO::ClassPointerTypeOf(kept->mno), 1), array);
  // Outside a class KeepForCompilation leaves the arenas as they are.
  {
    pcO::KeepForCompilation keep;
    EXPECT_EQ(recordArena, &pcO::StoreArena());
  }
}

}  // namespace
}  // namespace store_test
