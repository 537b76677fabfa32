// Symbol files and body files: modules are written through the store's
// writer into a temporary output directory (found again through the file
// system's lookup rules), read back into a fresh store, and compared with
// what was written.  Corrupt and truncated files must end in the reader's
// faults, never in a crash.  (The round trip of real Java classes is in the
// front end's tests: natcomp/frontend/tests/pcO_sym_java_test.cpp.)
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
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/StoreFixture.h"
#include "natcomp/model/tests/SymFixture.h"
#include "platform/arcread/tests/TestZips.h"
#include "platform/win32/Win32.h"
#include "testsupport/TestSupport.h"

namespace store_test {
namespace {

// ---------------------------------------------------------------------------
// Layout

struct_rec* FixedArray(struct_rec* elem, std::int32_t len) {
  struct_rec* t = nullptr;
  pcO::NewStructE(t, ty_array);
  t->base = elem;
  t->len = len;
  t->inx = pcO::java.intType;
  t->mno = pcO::java.systemModule->mno;  // as the reader makes them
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
  M(t, "m", "(I)V", 0, {std_types.longint_type}, std_types.void_type);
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
  EXPECT_EQ(m->type->members->next->next->type, std_types.longint_type);
  EXPECT_EQ(m->type->base, std_types.void_type);
}

TEST_F(SymTest, ClassNotImportedIsReportedAndListed) {
  object_rec* other = ModuleNamed("q/Other");
  object_rec* t = ModuleNamed("q/U");
  M(t, "take", "(Lq/Other;)V", pcO::xtag_static, {pcO::ClassPointerTypeOf(other->mno)}, std_types.void_type);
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
  F(t, "a", "I", pcO::xtag_static, std_types.longint_type);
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
  F(t, "b", "J", pcO::xtag_static, std_types.longlongint_type);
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
  EXPECT_EQ(testsupport::Run("ls -A '" + tmp_.path + "/q'").out, "~W.sym\n");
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

node_rec* Var(object_rec* o) {
  node_rec* n = Node(nd_var);
  n->obj = o;
  n->type = o->type;
  return n;
}

node_rec* IntConst(std::int32_t v) {
  node_rec* n = Node(nd_value);
  n->type = std_types.longint_type;
  n->val = model_test::IntOf(std_types.longint_type, v);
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
  object_rec* x = Local(f, "x", std_types.longint_type);
  node_rec* sum = Node(nd_binary, Var(p), IntConst(1));
  sum->sub = sb_plus;
  sum->type = std_types.longint_type;
  node_rec* assign = Node(nd_assign, Var(x), sum);
  node_rec* less = Node(nd_binary, Var(x), IntConst(5));
  less->sub = sb_lss;
  less->type = pcO::java.booleanType;
  node_rec* call = Node(nd_call, nullptr, Var(x));
  call->obj = f;
  call->type = std_types.longint_type;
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
  F(t, "a", "I", pcO::xtag_static, std_types.longint_type);
  pcO::storeOpts.optWriteBodies = true;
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
  object_rec* f = M(t, "f", "(I)I", pcO::xtag_static, {std_types.longint_type}, std_types.longint_type);
  object_rec* g = M(t, "g", "()V", pcO::xtag_static, {}, std_types.void_type);
  Local(f, "unused", std_types.longint_type);  // never named by the body: dropped on reading
  GiveBody(f, g);
  node_rec* gret = Node(nd_return);
  node_rec* gblock = Node(nd_block, nullptr, gret);
  gblock->obj = g;
  g->val = Node(nd_proc, nullptr, gblock);
  g->val->obj = g;
  const std::string fText = Dump(f->val->r);
  const std::string gText = Dump(g->val->r);
  pcO::storeOpts.optWriteBodies = true;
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
  object_rec* f = M(t, "f", "(I)I", pcO::xtag_static, {std_types.longint_type}, std_types.longint_type);
  GiveBody(f, nullptr);
  pcO::storeOpts.optWriteBodies = true;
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
    F(k, "a", "I", pcO::xtag_static, pcO::GetArrDesc(std_types.longint_type, 2));
    object_rec* c = F(k, "c", "I", pcO::xtag_static | 0x10, std_types.longint_type);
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

// An array whose size the 32-bit target cannot hold is refused where the
// symbol file gives its length (before, its size overflowed later, when a
// value of that type was read).
TEST_F(SymCorruptTest, ArraysBeyondTheTargetAreRefused) {
  const struct {
    const char* module;
    std::int32_t len;
  } cases[] = {{"q/Fits", 1000}, {"q/Huge", 0x10000000}};
  for (const auto& c : cases) {
    object_rec* m = ModuleNamed(c.module);
    cur_mod = m->mno;
    struct_rec* array = nullptr;
    pcO::NewStructE(array, ty_array);
    array->base = std_types.longlongint_type;
    array->len = c.len;
    F(m, "h", "", pcO::xtag_static, array);
    Write(m);
  }
  for (const auto& c : cases) {
    FreshStore();
    bool failed = false;
    try {
      ReadBack(c.module);
    } catch (const nc::InternalFailure&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.len != 1000) << c.module;
    if (!failed) {
      object_rec* h = FindIn(pcO::FindGlobal(C(c.module))->type->members, "h");
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->type->len, 1000);
    }
  }
}

}  // namespace
}  // namespace store_test
