// Basic blocks: against `javap -c` for every method of the class-file
// corpora, subroutine return points on ASM-built and ecj -1.4 code, the
// cutting rules on hand-built code, and a 64 KB method of branches cut on a
// small stack.
#include <cctype>
#include <deque>
#include <set>

#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using DataFlow::BasicBlockDesc;
using DataFlow::MethodState;

bool IsReturnMnemonic(const std::string& m) {
  return m == "ireturn" || m == "lreturn" || m == "freturn" || m == "dreturn" || m == "areturn" ||
         m == "return" || m == "athrow";
}

bool IsSwitch(const std::string& m) { return m == "tableswitch" || m == "lookupswitch"; }

// javap shows a ret after wide as ret_w.
bool IsRet(const std::string& m) { return m == "ret" || m == "ret_w"; }

bool EndsBlock(const JInstr& i) {
  return IsBranchMnemonic(i.mnemonic) || IsSwitch(i.mnemonic) || IsReturnMnemonic(i.mnemonic) ||
         IsRet(i.mnemonic);
}

// What javap says the block ending with instruction k must be.
struct JBlockEnd {
  std::uint8_t kind;
  std::vector<std::int32_t> succ;
};

JBlockEnd ExpectedEnd(const JMethod& m, std::size_t k, std::int32_t nextPc) {
  const JInstr& i = m.code[k];
  const std::string& n = i.mnemonic;
  if (n == "goto" || n == "goto_w") return {DataFlow::kEndsGoto, {i.targets[0]}};
  if (n == "jsr" || n == "jsr_w") return {DataFlow::kEndsJsr, {i.targets[0], nextPc}};
  if (IsBranchMnemonic(n)) return {DataFlow::kEndsBranch, {nextPc, i.targets[0]}};
  if (IsSwitch(n)) return {DataFlow::kEndsSwitch, i.targets};
  if (IsReturnMnemonic(n)) return {DataFlow::kEndsReturn, {}};
  if (IsRet(n)) return {DataFlow::kEndsRet, {}};
  return {DataFlow::kEndsGoto, {nextPc}};
}

std::vector<std::int32_t> Pcs(DataFlow::PcNode* n) {
  std::vector<std::int32_t> pcs;
  for (; n != nullptr; n = n->next) pcs.push_back(n->pc);
  return pcs;
}

// The blocks reachable from `from` through successors and handlers.
std::set<const BasicBlockDesc*> ReachableFrom(const MethodState& st, const BasicBlockDesc* from) {
  std::set<const BasicBlockDesc*> seen{from};
  std::deque<const BasicBlockDesc*> work{from};
  while (!work.empty()) {
    const BasicBlockDesc* b = work.front();
    work.pop_front();
    std::vector<std::int32_t> next = b->succ;
    for (std::int32_t h : Pcs(b->handlers)) next.push_back(h);
    for (std::int32_t pc : next) {
      const BasicBlockDesc* c = DataFlow::FindBlock(st, pc);
      if (seen.insert(c).second) work.push_back(c);
    }
  }
  return seen;
}

// Checks the blocks of one method against its javap listing.
void CheckBlocks(const MethodState& st, const JMethod& jm) {
  const std::int32_t length = st.CodeLength();
  ASSERT_FALSE(jm.code.empty());
  // Block starts: 0, every branch and switch target, every exception
  // start, end and handler, and the pc after every block end.
  std::set<std::int32_t> starts{0};
  for (std::size_t k = 0; k < jm.code.size(); ++k) {
    for (std::int32_t t : jm.code[k].targets) starts.insert(t);
    if (EndsBlock(jm.code[k]) && k + 1 < jm.code.size()) starts.insert(jm.code[k + 1].pc);
  }
  for (const JExc& e : jm.exceptions)
    for (std::int32_t pc : {e.start, e.end, e.handler})
      if (pc < length) starts.insert(pc);
  std::set<std::int32_t> got;
  for (BasicBlockDesc* b : st.blocks) got.insert(b->start);
  ASSERT_EQ(got, starts);

  for (BasicBlockDesc* b : st.blocks) {
    SCOPED_TRACE("block at " + std::to_string(b->start));
    // The block's last instruction.
    std::size_t k = 0;
    while (k + 1 < jm.code.size() && jm.code[k + 1].pc <= b->last) ++k;
    const std::int32_t nextPc = k + 1 < jm.code.size() ? jm.code[k + 1].pc : length;
    EXPECT_EQ(b->last, nextPc - 1);
    const JBlockEnd want = ExpectedEnd(jm, k, nextPc);
    EXPECT_EQ(b->kind, want.kind);
    EXPECT_EQ(b->succ, want.succ);
    std::vector<std::int32_t> handlers;
    for (const JExc& e : jm.exceptions)
      if (e.start <= b->start && b->start < e.end) handlers.push_back(e.handler);
    EXPECT_EQ(Pcs(b->handlers), handlers);
  }

  // FindBlock at every instruction.
  for (const JInstr& i : jm.code) {
    const std::int32_t start = *std::prev(starts.upper_bound(i.pc));
    EXPECT_EQ(DataFlow::FindBlock(st, i.pc)->start, start) << "pc " << i.pc;
  }

  // Order: exactly the reachable blocks are numbered, each number once;
  // an edge that does not rise in order closes a cycle.
  const std::set<const BasicBlockDesc*> reached = ReachableFrom(st, st.blocks.front());
  std::set<std::int32_t> orders;
  for (BasicBlockDesc* b : st.blocks) {
    EXPECT_EQ(b->reached, reached.count(b) == 1) << "block at " << b->start;
    if (!b->reached) continue;
    EXPECT_GE(b->order, st.firstOrdered);
    EXPECT_EQ(st.blockOrder[static_cast<std::size_t>(b->order)], b);
    orders.insert(b->order);
  }
  EXPECT_EQ(orders.size(), reached.size());
  EXPECT_EQ(st.firstOrdered, static_cast<std::int32_t>(st.blocks.size() - reached.size()));
  EXPECT_EQ(st.blocks.front()->order, st.firstOrdered);
  for (const BasicBlockDesc* b : reached) {
    std::vector<std::int32_t> edges = b->succ;
    for (std::int32_t h : Pcs(b->handlers)) edges.push_back(h);
    for (std::int32_t pc : edges) {
      const BasicBlockDesc* s = DataFlow::FindBlock(st, pc);
      if (s->order > b->order) continue;
      EXPECT_TRUE(ReachableFrom(st, s).count(b) == 1)
          << "edge " << b->start << " -> " << s->start << " falls in order without closing a cycle";
    }
  }

  // The entry pseudo-block.
  ASSERT_NE(st.entryBlock, nullptr);
  EXPECT_EQ(st.entryBlock->start, -1);
  EXPECT_EQ(st.entryBlock->succ, std::vector<std::int32_t>{0});
  EXPECT_EQ(st.entryBlock->next, st.blocks.front());
}

// The return points of every ret: the pcs after the jsrs that call the
// subroutine whose first ret (on the same local) it is, the later jsr
// first.  True of subroutines without nested calls, which is what the
// fixtures hold.
void CheckReturnPoints(const MethodState& st, const JMethod& jm, int& rets) {
  std::map<std::int32_t, std::vector<std::int32_t>> expected;  // ret pc -> return pcs
  for (std::size_t k = 0; k < jm.code.size(); ++k) {
    const JInstr& j = jm.code[k];
    if (j.mnemonic != "jsr" && j.mnemonic != "jsr_w") continue;
    // The subroutine stores its return address first, then returns through it.
    const std::int32_t target = j.targets[0];
    auto store = std::find_if(jm.code.begin(), jm.code.end(), [&](const JInstr& i) { return i.pc == target; });
    ASSERT_NE(store, jm.code.end());
    const std::string& s = store->mnemonic;  // astore_<n>, or astore / astore_w with the local
    const std::string local = s.size() == 8 && std::isdigit(static_cast<unsigned char>(s[7])) ? s.substr(7) : store->operands;
    auto ret = std::find_if(store, jm.code.end(), [&](const JInstr& i) { return IsRet(i.mnemonic) && i.operands == local; });
    ASSERT_NE(ret, jm.code.end()) << "jsr at " << j.pc;
    expected[ret->pc].insert(expected[ret->pc].begin(), jm.code[k + 1].pc);
  }
  for (BasicBlockDesc* b : st.blocks) {
    if (b->kind != DataFlow::kEndsRet) {
      EXPECT_EQ(b->returns, nullptr);
      continue;
    }
    std::size_t k = 0;
    while (k + 1 < jm.code.size() && jm.code[k + 1].pc <= b->last) ++k;
    if (!b->reached) continue;
    ++rets;
    EXPECT_EQ(Pcs(b->returns), expected[jm.code[k].pc]) << "ret at " << jm.code[k].pc;
  }
}

class Blocks : public TranslateTest {};

TEST_F(Blocks, AgreeWithJavapForEveryMethodOfTheCorpora) {
  int methods = 0;
  int rets = 0;
  int refused = 0;
  for (const CorpusSet& set : EveryCorpus()) {
    SCOPED_TRACE(set.name);
    ASSERT_TRUE(fs::exists(set.javap)) << "missing " << set.javap;
    const std::vector<JClass> listing = ReadJavapCode(set.javap);
    ASSERT_FALSE(listing.empty());
    for (const JClass& jc : listing) {
      SCOPED_TRACE(jc.file);
      ClassInfo* cls = ReadFresh(jc.file);
      if (cls == nullptr) {  // constants of Java 7 and later: the reader refuses the class
        ++refused;
        continue;
      }
      ASSERT_EQ(cls->methods.size(), jc.methods.size());
      for (std::size_t i = 0; i < cls->methods.size(); ++i) {
        const JMethod& jm = jc.methods[i];
        SCOPED_TRACE(MethodName(cls, i));
        ASSERT_EQ(Str(DataFlow::GetCPValue(cls, cls->methods[i].descriptorIndex)), jm.descriptor);
        if (jm.code.empty()) continue;
        MethodState* st = DataFlow::NewMethodState(cls, static_cast<std::int32_t>(i), nullptr);
        CutIntoBlocks(*st);
        CheckBlocks(*st, jm);
        CheckReturnPoints(*st, jm, rets);
        ++methods;
        DataFlow::ClearTables();
      }
    }
  }
  EXPECT_GT(methods, 700);
  EXPECT_GE(rets, 20);   // ecj -1.4 finally subroutines and the ASM shapes
  EXPECT_LE(refused, 2);  // the classes with lambdas
}

// ---------------------------------------------------------------------------
// Hand-built code

using Code = std::vector<std::uint8_t>;

// The starts, kinds and successors of a hand-built method's blocks.
struct Cut {
  std::vector<std::int32_t> starts;
  std::vector<int> kinds;
  std::vector<std::vector<std::int32_t>> succ;
  MethodState* st = nullptr;
};

Cut CutCode(Code code, std::vector<ExcepInfo> table = {}) {
  HandBuilt h = Method(std::move(code), std::move(table));
  Cut c;
  c.st = h.State();
  CutIntoBlocks(*c.st);
  for (BasicBlockDesc* b : c.st->blocks) {
    c.starts.push_back(b->start);
    c.kinds.push_back(b->kind);
    c.succ.push_back(b->succ);
  }
  return c;
}

using V = std::vector<std::int32_t>;

TEST_F(Blocks, CuttingRulesOnHandBuiltCode) {
  {
    SCOPED_TRACE("a conditional branch to the next instruction has it twice as successor");
    Cut c = CutCode({0x1a, 0x99, 0x00, 0x03, 0xb1});  // iload_0; ifeq +3; return
    EXPECT_EQ(c.starts, (V{0, 4}));
    EXPECT_EQ(c.succ[0], (V{4, 4}));
    EXPECT_EQ(c.kinds[0], DataFlow::kEndsBranch);
  }
  {
    SCOPED_TRACE("a goto to the next instruction has one successor");
    Cut c = CutCode({0xa7, 0x00, 0x03, 0xb1});
    EXPECT_EQ(c.succ[0], (V{3}));
    EXPECT_EQ(c.kinds[0], DataFlow::kEndsGoto);
  }
  {
    SCOPED_TRACE("an instruction before an exception start, end or handler ends its block");
    // 0 iconst_0; 1 pop; 2 iconst_1; 3 pop; 4 return; 5 athrow
    Cut c = CutCode({0x03, 0x57, 0x04, 0x57, 0xb1, 0xbf}, {{1, 3, 5, 0}});
    EXPECT_EQ(c.starts, (V{0, 1, 3, 5}));
    EXPECT_EQ(c.kinds[0], DataFlow::kEndsGoto);
    EXPECT_EQ(c.succ[0], (V{1}));
    EXPECT_EQ(c.succ[1], (V{3}));
    EXPECT_EQ(Pcs(c.st->blocks[1]->handlers), (V{5}));
    EXPECT_EQ(Pcs(c.st->blocks[0]->handlers), V{});
  }
  {
    SCOPED_TRACE("a lookupswitch without pairs has only its default");
    // 0 iload_0; 1 lookupswitch (pad 2) default +11 npairs 0; 12 return
    Cut c = CutCode({0x1a, 0xab, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0xb1});
    EXPECT_EQ(c.succ[0], (V{12}));
    EXPECT_EQ(c.kinds[0], DataFlow::kEndsSwitch);
    EXPECT_TRUE(c.st->hasSwitchOrHandlers);
  }
  {
    SCOPED_TRACE("a tableswitch with low = high: the case, then the default");
    // 0 iload_0; 1 tableswitch (pad 2) default +19, low 5, high 5, +20; 20 return; 21 return
    Cut c = CutCode({0x1a, 0xaa, 0, 0, 0, 0, 0, 19, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 20, 0xb1, 0xb1});
    EXPECT_EQ(c.succ[0], (V{21, 20}));
  }
  {
    SCOPED_TRACE("a tableswitch at offset 3 has no padding");
    // 0 iconst_0; 1 pop; 2 iload_0; 3 tableswitch default +17, low 0, high 0, +18; 20 return; 21 return
    Cut c = CutCode({0x03, 0x57, 0x1a, 0xaa, 0, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0xb1, 0xb1});
    EXPECT_EQ(c.succ[0], (V{21, 20}));
  }
  {
    SCOPED_TRACE("wide iinc spans 6 bytes, wide iload 4");
    // 0 wide iinc 300, 1; 6 wide iload 300; 10 pop; 11 goto -11 (to 0); 14 return
    Cut c = CutCode({0xc4, 0x84, 0x01, 0x2c, 0x00, 0x01, 0xc4, 0x15, 0x01, 0x2c, 0x57, 0xa7, 0xff, 0xf5, 0xb1});
    EXPECT_EQ(c.starts, (V{0, 14}));
    EXPECT_EQ(c.succ[0], (V{0}));
    EXPECT_EQ(DataFlow::InstrLength(*c.st, 0), 6);
    EXPECT_EQ(DataFlow::InstrLength(*c.st, 6), 4);
  }
  {
    SCOPED_TRACE("a backward goto is a condition barrier, a backward goto_w is not");
    // 0 nop; 1 goto -1 (to 0); 4 nop; 5 goto_w -1 (to 4); 10 return
    Cut c = CutCode({0x00, 0xa7, 0xff, 0xff, 0x00, 0xc8, 0xff, 0xff, 0xff, 0xff, 0xb1});
    EXPECT_TRUE(c.st->condBarriers.Get(0));
    EXPECT_FALSE(c.st->condBarriers.Get(4));
    EXPECT_TRUE(c.st->jumpTargets.Get(4));
  }
  {
    SCOPED_TRACE("a block inside two ranges lists both handlers in table order");
    // 0 nop; 1 nop; 2 return; 3 athrow; 4 athrow
    Cut c = CutCode({0x00, 0x00, 0xb1, 0xbf, 0xbf}, {{1, 3, 4, 0}, {0, 3, 3, 0}});
    EXPECT_EQ(Pcs(c.st->blocks[1]->handlers), (V{4, 3}));
    EXPECT_EQ(Pcs(c.st->blocks[0]->handlers), (V{3}));
  }
  {
    SCOPED_TRACE("FindBlock inside a block, BlockOrderGE along the order");
    // 0 iload_0; 1 ifeq +6 (to 7); 4 iinc 0 1; 7 return
    Cut c = CutCode({0x1a, 0x99, 0x00, 0x06, 0x84, 0x00, 0x01, 0xb1});
    EXPECT_EQ(DataFlow::FindBlock(*c.st, 2)->start, 0);
    EXPECT_EQ(DataFlow::FindBlock(*c.st, 6)->start, 4);
    EXPECT_TRUE(DataFlow::BlockOrderGE(*c.st, 7, 4));
    EXPECT_FALSE(DataFlow::BlockOrderGE(*c.st, 0, 5));
    EXPECT_TRUE(DataFlow::BlockOrderGE(*c.st, 6, 5));
    // No block holds a pc before the code or after it.
    EXPECT_THROW(DataFlow::FindBlock(*c.st, -1), nc::InternalFailure);
    EXPECT_THROW(DataFlow::FindBlock(*c.st, 8), nc::InternalFailure);
    EXPECT_THROW(DataFlow::BlockOrderGE(*c.st, -5, 100), nc::InternalFailure);
  }
}

TEST_F(Blocks, CodeLengthsAboveSixteenBitsStayWhole) {
  // 70000 bytes: a goto over 69995 nops to the return.
  Code code(70000, 0x00);
  code[0] = 0xc8;  // goto_w +69999
  code[1] = 0x00;
  code[2] = 0x01;
  code[3] = 0x11;
  code[4] = 0x6f;
  code.back() = 0xb1;
  Cut c = CutCode(code);
  EXPECT_EQ(c.starts, (V{0, 5, 69999}));
  EXPECT_EQ(c.st->blocks.back()->last, 69999);
  EXPECT_FALSE(c.st->blocks[1]->reached);
  EXPECT_EQ(DataFlow::FindBlock(*c.st, 69999)->start, 69999);
}

TEST_F(Blocks, UnreachedCodeIsOverwrittenAndCodeReachedByAHandlerKept) {
  // 0 return; 1 iconst_0; 2 pop; 3 return
  const Code code{0xb1, 0x03, 0x57, 0xb1};
  {
    Cut c = CutCode(code);
    EXPECT_FALSE(c.st->blocks[1]->reached);
    EXPECT_EQ(c.st->codeInfo->code, (Code{0xb1, 0xff, 0xff, 0xff}));
  }
  {
    // The handler at 3 covers the return at 0.
    Cut c = CutCode(code, {{0, 1, 3, 0}});
    EXPECT_EQ(c.st->codeInfo->code, (Code{0xb1, 0xff, 0xff, 0xb1}));
  }
}

// ---------------------------------------------------------------------------
// A 64 KB method of if statements

TEST_F(Blocks, A64KMethodOfIfStatementsIsCutWithoutDeepRecursion) {
  // 9362 times: iload_0; ifeq +6; iinc 0 1 -- then return: 65535 bytes.
  Code code;
  while (code.size() + 7 < 65535) code.insert(code.end(), {0x1a, 0x99, 0x00, 0x06, 0x84, 0x00, 0x01});
  code.push_back(0xb1);
  ASSERT_EQ(code.size(), 65535u);
  HandBuilt h = Method(code);
  MethodState* st = h.State();
  OnSmallStack([&] { CutIntoBlocks(*st); });
  const std::size_t ifs = (code.size() - 1) / 7;
  ASSERT_EQ(st->blocks.size(), 2 * ifs + 1);
  EXPECT_EQ(st->firstOrdered, 0);
  // Every edge rises in order: the method has no loop.
  for (BasicBlockDesc* b : st->blocks)
    for (std::int32_t pc : b->succ) EXPECT_GT(DataFlow::FindBlock(*st, pc)->order, b->order);
}

}  // namespace
