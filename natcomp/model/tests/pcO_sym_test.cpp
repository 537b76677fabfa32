// Symbol files and body files: modules are written through the store's
// writer into a temporary output directory (found again through the file
// system's lookup rules), read back into a fresh store, and compared with
// what was written; the classes of the store's Java test hierarchy (javac
// output) are entered, written, read back and compared member by member
// with what javap prints about the same class files.  Corrupt and
// truncated files must end in the reader's faults, never in a crash.
#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/StoreFixture.h"
#include "platform/arcread/tests/TestZips.h"
#include "platform/win32/Win32.h"

#ifndef NC_STORE_ORACLE_DIR
#define NC_STORE_ORACLE_DIR ""
#endif

namespace store_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using model_test::errors;

std::span<const char> C(const std::string& s) { return {s.c_str(), s.size() + 1}; }

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

const char* const kOptions[] = {"gen_from_slimbin", "noinvlookups", "OVERWRITE", "CHANGESYM",
                                "nosymwrite", "WriteBodies", "DROP", "showfoundsym"};

class SymTest : public StoreTest {
protected:
  void SetUp() override {
    StoreTest::SetUp();
    saved_ = {xiFiles::fs, xiFiles::rawManager, xiFiles::textManager};
    for (const char* o : kOptions) {
      xiEnv::config->NewOption(nc::Chars(o), false, -1);
      xiEnv::config->SetOption(nc::Chars(o), false);
    }
    xmFS::SetManagers();
    xmISOFM::SetManagers();
    nc::String p;
    xiFiles::fs->FromHostName(C(win32::WindowsPathOf(tmp_.path)), p);
    dir_ = std::string(p->Text());
    AddRules();
    Clear();
  }
  void Clear() {
    errors()->log.clear();
    errors()->errCount = 0;
  }
  void TearDown() override {
    pcO::optWriteBodies = false;
    pcO::optDrop = false;
    pcO::attributesOn = false;
    StoreTest::TearDown();
    xiFiles::fs = saved_.fs;
    xiFiles::rawManager = saved_.raw;
    xiFiles::textManager = saved_.text;
  }

  void AddRules() {
    std::int32_t at = 0;
    xiFiles::fs->AddLookupRule(C("*.sym=" + dir_), at);
    xiFiles::fs->AddLookupRule(C("*.bod=" + dir_), at);
  }

  // A fresh store, as a later compilation finds it.
  void FreshStore() {
    pcO::Reset();
    pcO::InitObjectStore(3, TestPosition);
    Clear();
  }

  void Write(object_rec* m) {
    cur_mod = m->mno;
    pcO::WriteSymFile();
  }

  // Reads a module back by name: imports, then its members.
  object_rec* ReadBack(const std::string& name) {
    object_rec* m = nullptr;
    pcO::ImportModule(C(name), m);
    if (m != nullptr) pcO::TouchModule(m->mno);
    return m;
  }

  std::string SymPath(const std::string& encoded) const { return tmp_.path + "/" + encoded + ".sym"; }
  std::string BodPath(const std::string& encoded) const { return tmp_.path + "/" + encoded + ".bod"; }

  int Count(int number) const {
    int n = 0;
    for (const auto& e : errors()->log) n += e.number == number;
    return n;
  }

  struct Saved {
    xiFiles::FileSysDesc* fs;
    xiFiles::ManagerDesc* raw;
    xiFiles::ManagerDesc* text;
  } saved_{};
  testzips::TempDir tmp_;
  std::string dir_;
};

// Lists the module as one that m imports (its module type's use chain).
void Uses(object_rec* m, object_rec* imported) {
  usage_rec** tail = &m->type->use;
  for (; *tail != nullptr; tail = &(*tail)->next)
    if ((*tail)->obj == imported) return;
  auto* u = nc::New<usage_rec>();
  u->obj = imported;
  *tail = u;
}

// Static members stand in the module type's member list, as the class
// builder enters them; the fixture's helpers only declare them.
object_rec* ListStatic(object_rec* m, object_rec* o) {
  if ((o->xtags & pcO::xtag_static) == 0) return o;
  object_rec** tail = &m->type->members;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = o;
  return o;
}

object_rec* F(object_rec* m, const char* name, const char* desc, std::uint32_t xtags, struct_rec* type) {
  cur_mod = m->mno;
  return ListStatic(m, Field(m, name, desc, xtags, type));
}

object_rec* M(object_rec* m, const char* name, const char* desc, std::uint32_t xtags,
              const std::vector<struct_rec*>& params, struct_rec* result) {
  cur_mod = m->mno;
  return ListStatic(m, Method(m, name, desc, xtags, params, result));
}

object_rec* FindIn(object_rec* list, const std::string& name) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if (Name(o) == name) return o;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Layout

struct_rec* FixedArray(struct_rec* elem, std::int32_t len) {
  struct_rec* t = nullptr;
  pcO::NewStructE(t, ty_array);
  t->base = elem;
  t->len = len;
  t->inx = pcO::intType;
  t->mno = pcO::systemModule->mno;  // as the reader makes them
  return t;
}

TEST_F(SymTest, HeaderImportsAndTypeReferencesHaveTheirBytes) {
  object_rec* imp[3];
  for (int i = 0; i < 3; ++i) imp[i] = ModuleNamed("q/Imp" + std::to_string(i + 1));
  object_rec* t = ModuleNamed("q/T");
  for (object_rec* i : imp) Uses(t, i);
  struct_rec* std3 = pcO::systemTypes[3];
  struct_rec* std5 = pcO::systemTypes[5];
  std::uint32_t st = pcO::xtag_static;
  F(t, "fa", "", st, pcO::GetArrDesc(std5, 2));
  F(t, "fb", "", st, pcO::GetArrDesc(std5, 3));
  F(t, "fc", "", st, pcO::ClassPointerTypeOf(imp[2]->mno));
  F(t, "fd", "", st, pcO::ClassPointerTypeOf(t->mno));
  F(t, "fe", "", st, FixedArray(std3, 10));
  F(t, "ff", "", st, FixedArray(pcO::ClassPointerTypeOf(imp[0]->mno), 10));
  F(t, "fg", "", st, pcO::GetArrDesc(FixedArray(std5, 3), 1));
  M(t, "m", "(I)V", 0, {longint_type}, void_type);
  for (object_rec* i : imp) Write(i);
  Write(t);
  EXPECT_TRUE(errors()->log.empty()) << errors()->log[0].number;

  Bytes imp1 = ReadFile(SymPath("q/~Imp1"));
  Bytes file = ReadFile(SymPath("q/~T"));
  ASSERT_GT(file.size(), 20u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{0x53, 0x1A, 0x3D, 0xC2, 0xE6, 0xE4}));
  EXPECT_EQ(Bytes(imp1.begin(), imp1.begin() + 6), Bytes(file.begin(), file.begin() + 6));
  // No imports: Nat 0 for the count and for the empty use chain, then the
  // module flags byte.
  EXPECT_EQ(Bytes(imp1.begin() + 10, imp1.begin() + 13), (Bytes{0x80, 0x80, 0x00}));
  // Three imports (count 3 + 1), the first with its name and key 0.
  EXPECT_EQ(file[10], 0x84);
  EXPECT_TRUE(Contains(file, {'q', '/', 'I', 'm', 'p', '1', 0, 0x80}));
  const std::pair<const char*, Bytes> refs[] = {
      {"fa", {0x85}},       {"fb", {0x80, 0x45}},             {"fc", {0x24, 0x83}}, {"fd", {0x21}},
      {"fe", {0x2C, 0x8A}}, {"ff", {0x29, 0x8A, 0x24, 0x81}}, {"fg", {0x6E, 0x83}},
  };
  for (const auto& [name, ref] : refs) {
    Bytes needle(name, name + 2);
    needle.push_back(0);
    needle.insert(needle.end(), ref.begin(), ref.end());
    EXPECT_TRUE(Contains(file, needle)) << name;
  }
  // "&&ee", "this", then the record of the parameter x (mode 1, number 0,
  // language 3), and the end of the list.
  EXPECT_TRUE(Contains(file, {0x19, 0x1A, 0x01, 0x80, 0x03}));

  FreshStore();
  object_rec* back = ReadBack("q/T");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(errors()->log.empty());
  struct_rec* members[7];
  const char* names[] = {"fa", "fb", "fc", "fd", "fe", "ff", "fg"};
  for (int i = 0; i < 7; ++i) {
    object_rec* f = FindIn(back->type->members, names[i]);
    ASSERT_NE(f, nullptr) << names[i];
    members[i] = f->type;
  }
  EXPECT_EQ(members[0], pcO::GetArrDesc(std5, 2));
  EXPECT_EQ(members[1], pcO::GetArrDesc(std5, 3));
  EXPECT_EQ(members[2], pcO::ClassPointerTypeOf(pcO::FindGlobal(C("q/Imp3"))->mno));
  EXPECT_EQ(members[3], pcO::ClassPointerTypeOf(back->mno));
  EXPECT_EQ(members[4]->mode, ty_array);
  EXPECT_EQ(members[4]->len, 10);
  EXPECT_EQ(members[4]->base, std3);
  EXPECT_EQ(members[5]->base, pcO::ClassPointerTypeOf(pcO::FindGlobal(C("q/Imp1"))->mno));
  EXPECT_EQ(members[6]->base->base->mode, ty_array);
  EXPECT_EQ(members[6]->base->base->base, std5);
  object_rec* m = FindIn(pcO::ClassRecordOf(back->mno)->locals, "m");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(pcO::IsEnvParam(m->type->members));
  EXPECT_TRUE(pcO::IsThisParam(m->type->members->next));
  EXPECT_EQ(m->type->members->next->next->type, longint_type);
  EXPECT_EQ(m->type->base, void_type);
}

TEST_F(SymTest, ClassNotImportedIsReportedAndListed) {
  object_rec* other = ModuleNamed("q/Other");
  object_rec* t = ModuleNamed("q/U");
  M(t, "take", "(Lq/Other;)V", pcO::xtag_static, {pcO::ClassPointerTypeOf(other->mno)}, void_type);
  Write(other);
  Clear();
  Write(t);
  ASSERT_EQ(Count(pcO::kFaultMissingImport), 1);
  Bytes file = ReadFile(SymPath("q/~U"));
  EXPECT_EQ(file[10], 0x82);
  EXPECT_TRUE(Contains(file, {'q', '/', 'O', 't', 'h', 'e', 'r', 0}));
}

TEST_F(SymTest, NoSymWriteWritesNothing) {
  object_rec* t = ModuleNamed("q/V");
  xiEnv::config->SetOption(nc::Chars("nosymwrite"), true);
  Write(t);
  EXPECT_TRUE(errors()->log.empty());
  struct stat st{};
  EXPECT_NE(stat(SymPath("q/~V").c_str(), &st), 0);
}

// ---------------------------------------------------------------------------
// Compare mode

struct FileId {
  ino_t ino;
  std::int64_t mtime;
};

FileId IdOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Waits for the start of a new second, so that two writes right after fall
// into one second and get one header key.
void StartOfSecond() {
  std::time_t now = std::time(nullptr);
  while (std::time(nullptr) == now) {
  }
}

TEST_F(SymTest, CompareModeKeepsAnUnchangedFileAndReplacesAChangedOne) {
  object_rec* t = ModuleNamed("q/W");
  F(t, "a", "I", pcO::xtag_static, longint_type);
  const std::string path = SymPath("q/~W");
  StartOfSecond();
  Write(t);
  FileId first = IdOf(path);
  Bytes before = ReadFile(path);
  Write(t);
  FileId second = IdOf(path);
  // The same second (one header key): equal contents, so the file and its
  // time stamp stay, and nothing is reported.
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(first.ino, second.ino);
  EXPECT_EQ(first.mtime, second.mtime);
  EXPECT_TRUE(errors()->log.empty());

  // A change without CHANGESYM: fault 193, and the old file stays.
  F(t, "b", "J", pcO::xtag_static, longlongint_type);
  Write(t);
  EXPECT_EQ(Count(pcO::kFaultSymChanged), 1);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(IdOf(path).ino, first.ino);

  // With CHANGESYM (and no error so far): replaced by a new file under the
  // name, nothing else left in the directory.
  Clear();
  xiEnv::config->SetOption(nc::Chars("CHANGESYM"), true);
  Write(t);
  EXPECT_TRUE(errors()->log.empty());
  Bytes after = ReadFile(path);
  EXPECT_NE(after, before);
  EXPECT_TRUE(Contains(after, {'b', 0}));
  EXPECT_NE(IdOf(path).ino, first.ino);
  std::string listing;
  FILE* ls = popen(("ls -A '" + tmp_.path + "/q'").c_str(), "r");
  for (int c; (c = std::fgetc(ls)) != EOF;) listing.push_back(static_cast<char>(c));
  pclose(ls);
  EXPECT_EQ(listing, "~W.sym\n");
}

// ---------------------------------------------------------------------------
// Bodies

// A text of a tree: modes, sub-modes, objects, types and values, in order.
std::string Dump(node_rec* n) {
  if (n == nullptr) return "-";
  std::ostringstream out;
  for (; n != nullptr; n = n->next) {
    out << "(" << int(n->mode) << "/" << int(n->sub) << " " << n->nflags;
    if (n->obj != nullptr) out << " o:" << Name(n->obj);
    if (n->type != nullptr) out << " t:" << int(n->type->mode);
    if (n->val != nullptr) {
      char text[64] = {};
      n->val->to_text(text, 0);
      out << " v:" << text;
    }
    out << " " << Dump(n->l) << " " << Dump(n->r) << ")";
  }
  return out.str();
}

node_rec* Node(std::uint8_t mode, node_rec* l = nullptr, node_rec* r = nullptr) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  n->l = l;
  n->r = r;
  n->type = void_type;
  return n;
}

node_rec* Var(object_rec* o) {
  node_rec* n = Node(nd_var);
  n->obj = o;
  n->type = o->type;
  return n;
}

node_rec* IntConst(std::int32_t v) {
  node_rec* n = Node(nd_value);
  n->type = longint_type;
  n->val = model_test::IntOf(longint_type, v);
  return n;
}

object_rec* Local(object_rec* proc, const char* name, struct_rec* type) {
  object_rec* o = Obj(ob_var, name);
  o->type = type;
  o->mno = proc->mno;
  o->lev = 1;
  o->host = proc->type;
  o->next = proc->type->locals;
  proc->type->locals = o;
  return o;
}

// static int f(int p): { x := p + 1; if (x < 5) x := f(x); return x }
void GiveBody(object_rec* f, object_rec* unused) {
  (void)unused;
  object_rec* p = f->type->members->next;  // after "&&ee"
  object_rec* x = Local(f, "x", longint_type);
  node_rec* sum = Node(nd_binary, Var(p), IntConst(1));
  sum->sub = sb_plus;
  sum->type = longint_type;
  node_rec* assign = Node(nd_assign, Var(x), sum);
  node_rec* less = Node(nd_binary, Var(x), IntConst(5));
  less->sub = sb_lss;
  less->type = pcO::booleanType;
  node_rec* call = Node(nd_call, nullptr, Var(x));
  call->obj = f;
  call->type = longint_type;
  node_rec* inner = Node(nd_assign, Var(x), call);
  node_rec* iff = Node(nd_if, less, inner);
  node_rec* ret = Node(nd_return, Var(x));
  ret->nflags = 0x11;
  assign->next = iff;
  iff->next = ret;
  node_rec* block = Node(nd_block, nullptr, assign);
  block->obj = f;
  node_rec* proc = Node(nd_proc, nullptr, block);
  proc->obj = f;
  f->val = proc;
}

TEST_F(SymTest, ModuleWithoutBodiesGetsTheMinimalBodyFile) {
  object_rec* t = ModuleNamed("q/X");
  F(t, "a", "I", pcO::xtag_static, longint_type);
  pcO::optWriteBodies = true;
  Write(t);
  EXPECT_TRUE(errors()->log.empty());
  Bytes sym = ReadFile(SymPath("q/~X"));
  Bytes bod = ReadFile(BodPath("q/~X"));
  ASSERT_EQ(bod.size(), 8u);
  EXPECT_EQ(Bytes(bod.begin(), bod.begin() + 4), Bytes(sym.begin() + 6, sym.begin() + 10));
  EXPECT_EQ(Bytes(bod.begin() + 4, bod.end()), (Bytes{0, 0, 0, 0}));

  // Read back: the reader is failed for bodies and the module gets an
  // empty body.
  FreshStore();
  object_rec* back = ReadBack("q/X");
  pcO::LoadModuleBodyNode(back->mno);
  ASSERT_NE(back->val, nullptr);
  EXPECT_EQ(back->val->mode, nd_module);
  EXPECT_EQ(back->val->r, nullptr);
  EXPECT_TRUE(errors()->log.empty());
}

TEST_F(SymTest, BodiesReadOnDemandEqualThoseWritten) {
  object_rec* t = ModuleNamed("q/Y");
  object_rec* f = M(t, "f", "(I)I", pcO::xtag_static, {longint_type}, longint_type);
  object_rec* g = M(t, "g", "()V", pcO::xtag_static, {}, void_type);
  Local(f, "unused", longint_type);  // never named by the body: dropped on reading
  GiveBody(f, g);
  node_rec* gret = Node(nd_return);
  node_rec* gblock = Node(nd_block, nullptr, gret);
  gblock->obj = g;
  g->val = Node(nd_proc, nullptr, gblock);
  g->val->obj = g;
  const std::string fText = Dump(f->val->r);
  const std::string gText = Dump(g->val->r);
  pcO::optWriteBodies = true;
  Write(t);
  ASSERT_TRUE(errors()->log.empty()) << errors()->log[0].number;
  Bytes bod = ReadFile(BodPath("q/~Y"));
  ASSERT_GT(bod.size(), 28u);
  // Three entries: the module body (none: offset 0) and the two procedures.
  EXPECT_EQ(Bytes(bod.begin() + 4, bod.begin() + 12), (Bytes{3, 0, 0, 0, 0, 0, 0, 0}));

  FreshStore();
  object_rec* back = ReadBack("q/Y");
  ASSERT_NE(back, nullptr);
  object_rec* fb = FindIn(back->type->members, "f");
  object_rec* gb = FindIn(back->type->members, "g");
  ASSERT_NE(fb, nullptr);
  ASSERT_NE(gb, nullptr);
  EXPECT_EQ(fb->val, nullptr);
  pcO::LoadProcBody(fb);
  ASSERT_NE(fb->val, nullptr);
  EXPECT_EQ(fb->val->mode, nd_proc);
  EXPECT_EQ(Dump(fb->val->r), fText);
  EXPECT_EQ(fb->val->r->obj, fb);
  // The call refers to the procedure read back; the local x is kept, the
  // unused local is not.
  EXPECT_EQ(FindIn(fb->type->locals, "x") != nullptr, true);
  EXPECT_EQ(FindIn(fb->type->locals, "unused"), nullptr);
  pcO::LoadProcBody(gb);
  EXPECT_EQ(Dump(gb->val->r), gText);
  EXPECT_TRUE(errors()->log.empty());

  // Finishing the module drops the bodies; they are read again on demand.
  pcO::ModuleReaderCall(back->mno);
  EXPECT_EQ(fb->val, nullptr);
  pcO::LoadProcBody(fb);
  ASSERT_NE(fb->val, nullptr);
  EXPECT_EQ(Dump(fb->val->r), fText);
}

TEST_F(SymTest, BodyFileOfAnotherSymbolFileIsRefused) {
  object_rec* t = ModuleNamed("q/Z");
  object_rec* f = M(t, "f", "(I)I", pcO::xtag_static, {longint_type}, longint_type);
  GiveBody(f, nullptr);
  pcO::optWriteBodies = true;
  Write(t);
  Bytes bod = ReadFile(BodPath("q/~Z"));
  bod[0] ^= 0xFF;
  WriteFile(BodPath("q/~Z"), bod);
  FreshStore();
  object_rec* back = ReadBack("q/Z");
  object_rec* fb = FindIn(back->type->members, "f");
  pcO::LoadProcBody(fb);
  EXPECT_EQ(Count(pcO::kWarnBodyKey), 1);
  EXPECT_EQ(fb->val, nullptr);
  pcO::LoadProcBody(fb);  // the reader stays failed: no second warning
  EXPECT_EQ(Count(pcO::kWarnBodyKey), 1);
}

// ---------------------------------------------------------------------------
// Hostile files

class SymCorruptTest : public SymTest {
protected:
  // Writes the module q/K with imports, members of several kinds and a
  // constant, and answers the file's bytes.
  Bytes WriteSample() {
    object_rec* imp = ModuleNamed("q/I");
    object_rec* k = ModuleNamed("q/K");
    Uses(k, imp);
    F(k, "a", "I", pcO::xtag_static, pcO::GetArrDesc(longint_type, 2));
    object_rec* c = F(k, "c", "I", pcO::xtag_static | 0x10, longint_type);
    c->val = IntConst(42);
    F(k, "p", "", 0, pcO::ClassPointerTypeOf(imp->mno));
    object_rec* m = M(k, "m", "(Lq/I;)Lq/I;", 0, {pcO::ClassPointerTypeOf(imp->mno)},
                           pcO::ClassPointerTypeOf(imp->mno));
    auto* u = nc::New<usage_rec>();
    u->obj = pcO::ClassRecordOf(imp->mno)->obj;
    m->type->use = u;
    Write(imp);
    Write(k);
    EXPECT_TRUE(errors()->log.empty());
    return ReadFile(SymPath("q/~K"));
  }

  // Reads the file's bytes as q/K in a fresh store; an internal failure is
  // an accepted end, a crash is not.
  void ReadAs(const Bytes& bytes) {
    WriteFile(SymPath("q/~K"), bytes);
    FreshStore();
    try {
      ReadBack("q/K");
    } catch (const nc::InternalFailure&) {
    }
  }
};

TEST_F(SymCorruptTest, HeaderFaults) {
  Bytes good = WriteSample();
  struct Case {
    std::size_t at;
    std::uint8_t value;
    int fault;
  } cases[] = {
      {0, 0x54, pcO::kFaultBadMagic},
      {4, 0xE7, pcO::kFaultBadVersion},
      {5, 0x80 + 0x3F, pcO::kFaultUnknownGenerator},  // kind 300 + 63
  };
  for (const Case& c : cases) {
    Bytes b = good;
    b[c.at] = c.value;
    ReadAs(b);
    EXPECT_EQ(Count(c.fault), 1) << c.fault;
  }
  // A file of a generator the current one does not accept.
  std::uint32_t accepted = pcK::code->acceptedKinds;
  pcK::code->acceptedKinds = 0x4;
  Bytes b = good;
  b[5] = 0xE3;  // 335
  ReadAs(b);
  EXPECT_EQ(Count(pcO::kFaultOtherGenerator), 1);
  b[5] = 0xE2;  // 334
  ReadAs(b);
  EXPECT_EQ(Count(pcO::kFaultOtherGenerator), 1);
  pcK::code->acceptedKinds = accepted;

  // Module keys: the module's own key and an import's key differ from the
  // keys known already.
  WriteFile(SymPath("q/~K"), good);
  FreshStore();
  pcO::NewModule(C("q/K"))->type->len = 77;
  pcO::NewModule(C("q/I"))->type->len = 5;
  pcO::GrowSymTable();
  pcO::AttachReader(pcO::FindGlobal(C("q/K")));
  pcO::TouchModule(pcO::FindGlobal(C("q/K"))->mno);
  EXPECT_EQ(Count(pcO::kFaultModuleKey), 1);
  EXPECT_EQ(Count(pcO::kWarnImportKey), 1);

  // A module without a symbol file.
  FreshStore();
  EXPECT_EQ(ReadBack("q/Missing") != nullptr, true);
  EXPECT_GE(Count(pcO::kFaultCannotRead), 1);
}

TEST_F(SymCorruptTest, TruncatedAndDamagedFilesNeverCrash) {
  Bytes good = WriteSample();
  ReadAs(good);
  EXPECT_TRUE(errors()->log.empty());
  object_rec* k = pcO::FindGlobal(C("q/K"));
  object_rec* c = FindIn(k->type->members, "c");
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->val, nullptr);
  EXPECT_EQ(model_test::Int64Of(c->val->val), 42);
  for (std::size_t n = 0; n < good.size(); ++n) {
    ReadAs(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
    EXPECT_FALSE(errors()->log.empty()) << n;  // at least the end of the input
  }
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    Bytes b = good;
    for (int flips = 1 + static_cast<int>(next() % 3); flips > 0; --flips)
      b[next() % b.size()] = static_cast<std::uint8_t>(next() >> 16);
    ReadAs(b);
  }
}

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
    if (dir_classes_.empty() || std::system("javap -version > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "javac or javap were not found";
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
      case JavaClassParser::kFloat: n->val = model_test::NewValue(real_type); n->val->set_real(k.floatValue); break;
      case JavaClassParser::kDouble:
        n->val = model_test::NewValue(longreal_type);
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
  if (t == pcO::booleanType) return s + "Z";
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
  std::string command = "javap -p -s -constants -cp '" + dir_classes_ + "'";
  for (const std::string& c : classes) command += " " + c;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  for (int ch; (ch = std::fgetc(pipe)) != EOF;) text.push_back(static_cast<char>(ch));
  pclose(pipe);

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
