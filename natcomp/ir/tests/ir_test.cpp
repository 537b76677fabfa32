// Triad records and tables, operand operations and operand rules.
#include "natcomp/ir/ir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/tests/GraphFixture.h"

namespace {

using graph_test::GraphTest;
using graph_test::FailureCode;

class Ir : public GraphTest {};

// ---------------------------------------------------------------------------
// The opcode table

TEST(IrOpcodes, TableIsComplete) {
  // Every code of the space has its name; the store is 0x2C (the opcode
  // table's "0v2U" is a misprint: the codes run on from 0x2B to 0x2D).
  EXPECT_EQ(ir::o_store, 0x2C);
  EXPECT_STREQ(ir::opNames[0x2C], "o_store");
  EXPECT_EQ(ir::attrs[0x2C], 0x10);
  EXPECT_STREQ(ir::opNames[ir::o_fi], "fi");
  EXPECT_STREQ(ir::opNames[0x66], "o_putfield");
  const struct {
    std::uint8_t op;
    std::uint8_t attr;
  } samples[] = {{ir::o_add, 0x0B}, {ir::o_ret, 0x70}, {ir::o_ifeq, 0x28}, {ir::o_clinit, 0x16},
                 {ir::o_cmpxchg, 0x34}, {ir::o_logic, 0x08}, {ir::o_getfield, 0x04}};
  for (const auto& s : samples) {
    SCOPED_TRACE(ir::opNames[s.op]);
    EXPECT_EQ(ir::Attr(s.op), s.attr);
  }
  EXPECT_NE(FailureCode([] { ir::Attr(0x67); }), -9999);
}

// ---------------------------------------------------------------------------
// The pool

// A request larger than what is left of the current chunk: a large one
// takes storage of its own and the requests after it go on in the current
// chunk; a small one starts a new chunk.  Reset keeps the first chunk.
TEST(IrPool, LargeRequestsLeaveTheCurrentChunkInUse) {
  // Where a request goes (chunks of 16 KB, a large request being one of
  // more than 4 KB): after the last small one, alone, or at the start of a
  // new chunk.  A small request of 16 bytes follows each.
  enum Where { kHere, kAlone, kNewChunk };
  const struct {
    std::size_t bytes;
    Where where;
  } steps[] = {{8 * 1024, kHere},     {64 * 1024, kAlone}, {5 * 1024, kHere},  {2 * 1024, kHere},
               {1024, kNewChunk},     {12 * 1024, kHere},  {5 * 1024, kAlone}, {4 * 1024, kNewChunk}};
  ir::Pool pool;
  auto* first = static_cast<std::byte*>(pool.Allocate(16));
  std::byte* last = first;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.bytes);
    auto* request = static_cast<std::byte*>(pool.Allocate(s.bytes));
    std::fill(request, request + s.bytes, std::byte{1});  // all of it is writable
    auto* next = static_cast<std::byte*>(pool.Allocate(16));
    EXPECT_EQ(request == last + 16, s.where == kHere);
    EXPECT_EQ(next, s.where == kAlone ? last + 16 : request + s.bytes);
    last = next;
  }
  pool.Reset();
  EXPECT_EQ(pool.Allocate(16), first);
}

// ---------------------------------------------------------------------------
// Tables

TEST_F(Ir, TwentyFirstLocalDoublesTheTable) {
  for (int i = 0; i < 20; ++i) ir::NewLocal(P(), nc::StrOf("x" + std::to_string(i)), -1, 4);
  EXPECT_EQ(P().locals.size(), 20u);
  EXPECT_EQ(ir::NewLocal(P(), nc::StrOf("y"), 3, 8), 20);
  EXPECT_EQ(P().locals.size(), 40u);
  EXPECT_EQ(P().locals[7].name->Text(), "x7");
  EXPECT_EQ(P().locals[20].owner, 3);
  EXPECT_EQ(P().locals[20].frameOffset, ir::kNoFrameOffset);
  EXPECT_TRUE(ir::IsOuterLocal(P(), 20));
  EXPECT_FALSE(ir::IsOuterLocal(P(), 7));
}

TEST_F(Ir, FreeListIsUsedBeforeTheTableGrows) {
  std::int32_t v = 0;
  for (int i = 0; i < 8; ++i) ir::NewVar(P(), -1, v, nullptr);
  ir::FreeVar(P(), 5);
  ir::NewVar(P(), -1, v, nullptr);
  EXPECT_EQ(v, 5);
  ir::FreeVar(P(), 3);
  ir::FreeVar(P(), 7);
  ir::NewVar(P(), -1, v, nullptr);
  EXPECT_EQ(v, 7);
  ir::NewVar(P(), -1, v, nullptr);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(P().nVars, 8);
}

TEST_F(Ir, FreeingAFreeVariableStops) {
  // Also for the only entry of the free list, whose link ends the list.
  std::int32_t v = 0;
  ir::NewVar(P(), -1, v, nullptr);
  ir::FreeVar(P(), v);
  EXPECT_EQ(FailureCode([&] { ir::FreeVar(P(), v); }), 100);
  ir::NewVar(P(), -1, v, nullptr);
  EXPECT_EQ(P().freeVars, -1);
}

TEST_F(Ir, SqueezeRenumbersTheLastVariableIntoAHole) {
  ControlGraph::AddNode(P());
  std::int32_t v0 = DefineIn(0, 1), v1 = DefineIn(0, 2), v2 = DefineIn(0, 3), v3 = DefineIn(0, 4);
  ir::Triade* user = UseIn(0, {v3, v0});  // defines v4
  ASSERT_EQ(user->res, 4);
  ir::Triade* d1 = P().vars[static_cast<std::size_t>(v1)].def;
  ControlGraph::KillTriade(P(), d1);
  ir::FreeVar(P(), v1);
  // v4 (the user's result) moves to 1; v3 stays.
  ir::Squeeze(P());
  EXPECT_EQ(P().nVars, 4);
  EXPECT_EQ(P().freeVars, -1);
  EXPECT_EQ(user->res, 1);
  EXPECT_EQ(user->params[0]->index, v3);
  EXPECT_EQ(P().vars[1].def, user);
  EXPECT_EQ(P().vars[static_cast<std::size_t>(v2)].def->res, v2);
  ControlGraph::CheckInvariants(P());
}

TEST_F(Ir, SqueezeWithFourVariables) {
  ControlGraph::AddNode(P());
  std::int32_t v0 = DefineIn(0, 1), v1 = DefineIn(0, 2), v2 = DefineIn(0, 3), v3 = DefineIn(0, 4);
  ir::Triade* user = UseIn(0, {v3});
  ControlGraph::KillTriade(P(), user);
  ir::FreeVar(P(), user->res);
  ControlGraph::KillTriade(P(), P().vars[static_cast<std::size_t>(v1)].def);
  ir::FreeVar(P(), v1);
  ir::Triade* d3 = P().vars[static_cast<std::size_t>(v3)].def;
  ir::Param* use = ir::NewTriadeInit(P(), 1, ir::o_ret, ir::tc_int, 4)->params[0];
  ir::ParVarUse(P(), use, v3);
  ControlGraph::PutTriadeLast(P(), use->triade, 0);
  ir::Squeeze(P());
  EXPECT_EQ(P().nVars, 3);
  EXPECT_EQ(d3->res, 1);
  EXPECT_EQ(use->index, 1);
  EXPECT_EQ(P().vars[static_cast<std::size_t>(v0)].def->res, 0);
  EXPECT_EQ(P().vars[static_cast<std::size_t>(v2)].def->res, 2);
}

TEST_F(Ir, SqueezeWithoutFreeListChangesNothing) {
  std::int32_t v = 0;
  ir::NewVar(P(), -1, v, nullptr);  // def NIL, yet not on the free list
  ir::NewVar(P(), -1, v, nullptr);
  ir::Squeeze(P());
  EXPECT_EQ(P().nVars, 2);
}

TEST_F(Ir, HeapPseudoLocals) {
  for (int i = 0; i < 5; ++i) ir::NewLocal(P(), nc::StrOf("l"), -1, 4);
  ir::SetHeapLocations(P());
  EXPECT_EQ(P().heapFirst, 5);
  EXPECT_EQ(P().heapLast, 12);
  EXPECT_EQ(P().locals[5].name->Text(), "heapRef");
  EXPECT_EQ(P().locals[12].name->Text(), "heapLDReal");
  const struct {
    std::uint8_t cls, size;
    const char* name;
  } cases[] = {{ir::tc_int, 1, "heapInt1"},  {ir::tc_unsigned, 8, "heapInt8"}, {ir::tc_float, 4, "heapReal"},
               {ir::tc_float, 8, "heapLReal"}, {ir::tc_float, 10, "heapLDReal"}, {ir::tc_ref, 4, "heapRef"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(P().locals[static_cast<std::size_t>(ir::HeapLocalOf(P(), c.cls, c.size))].name->Text(), c.name);
  }
  EXPECT_EQ(FailureCode([&] { ir::HeapLocalOf(P(), ir::tc_int, 3); }), 3);
  EXPECT_EQ(FailureCode([&] { ir::HeapLocalOf(P(), ir::tc_rec, 4); }), ir::tc_rec);
  BitVect::BitVect set = BitVect::BitVectNewIn(&P().setHeap, 20, false);
  ir::InclHeapLocals(P(), set);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(BitVect::BitVectIn(set, i), i >= 5 && i <= 12) << i;
  ir::CutHeapLocals(P(), set);
  EXPECT_TRUE(BitVect::BitVectIsEmpty(set));
}

TEST_F(Ir, SilentModeMarksNewTriads) {
  ir::SetSilentMode(P());
  EXPECT_EQ(ir::NewTriade(P(), 0)->flags, ir::tf_silent);
  ir::SetNormalMode(P());
  EXPECT_EQ(ir::NewTriade(P(), 0)->flags, 0u);
}

TEST_F(Ir, FindBitVectorsClassifiesLocals) {
  auto local = [&](std::int16_t owner, std::uint8_t cls, std::uint64_t flags) {
    std::int32_t l = ir::NewLocal(P(), nc::StrOf("l"), owner, 4);
    P().locals[static_cast<std::size_t>(l)].typeClass = cls;
    P().locals[static_cast<std::size_t>(l)].lflags = flags;
    return l;
  };
  std::int32_t scalar = local(-1, ir::tc_int, 0), pinned = local(-1, ir::tc_ref, ir::lf_pinned);
  std::int32_t aggr = local(-1, ir::tc_rec, 0), outer = local(1, ir::tc_int, 0), outerPinned = local(1, ir::tc_arr, ir::lf_pinned);
  P().setWidth = P().nLocals;
  ir::FindBitVectors(P());
  auto in = [](BitVect::BitVect s, std::int32_t l) { return BitVect::BitVectIn(s, l); };
  EXPECT_TRUE(in(P().scalarRegLocals, scalar));
  EXPECT_TRUE(in(P().scalarLocals, pinned) && !in(P().scalarRegLocals, pinned));
  EXPECT_TRUE(in(P().aggrLocals, aggr));
  EXPECT_TRUE(in(P().outerRegLocals, outer) && in(P().outerLocals, outer));
  EXPECT_TRUE(in(P().outerMemLocals, outerPinned) && !in(P().aggrLocals, outerPinned));
}

// ---------------------------------------------------------------------------
// Triads and operands

TEST_F(Ir, NewTriadeDefaults) {
  EXPECT_TRUE(ir::NewTriade(P(), 0)->params.empty());
  ir::Triade* t = ir::NewTriade(P(), 3);
  ASSERT_EQ(t->params.size(), 3);
  for (std::int32_t i = 0; i < 3; ++i) {
    const ir::Param* q = t->params[i];
    EXPECT_EQ(q->paramNo, i);
    EXPECT_EQ(q->triade, t);
    EXPECT_EQ(q->kind, ir::pk_none);
    EXPECT_EQ(q->size, ir::kNoSize);
    EXPECT_TRUE(q->pos.PosIsNull());
  }
  EXPECT_EQ(t->node, ir::kNoNode);
  EXPECT_EQ(t->proto, ir::kNoProto);
  ir::Triade* init = ir::NewTriadeInit(P(), 1, ir::o_add, ir::tc_int, 4);
  EXPECT_EQ(init->tag, ir::tag_none);
  EXPECT_EQ(init->opClass, init->resClass);
  ir::Triade* tagged = ir::NewTriadeTagged(P(), 1, ir::o_add, ir::tag_var, ir::tc_int, 4);
  EXPECT_EQ(tagged->tag, ir::tag_var);
  EXPECT_EQ(tagged->resSize, 4);
}

TEST_F(Ir, CopyTriadeLeavesResultAndNode) {
  ControlGraph::AddNode(P());
  ir::Triade* t = UseIn(0, {DefineIn(0, 1)});
  t->aux1 = 7;
  t->readSet = BitVect::BitVectNewIn(&P().setHeap, 8, true);
  ir::Triade* c = ir::CopyTriade(P(), t, 2);
  EXPECT_EQ(c->node, ir::kNoNode);
  EXPECT_EQ(c->res, 0);
  EXPECT_EQ(c->aux1, 0);
  EXPECT_EQ(c->params.size(), 2);
  EXPECT_EQ(c->params[0]->kind, ir::pk_none);
  ASSERT_NE(c->readSet, nullptr);
  EXPECT_NE(c->readSet, t->readSet);
  EXPECT_TRUE(BitVect::BitVectIn(c->readSet, 0));
  EXPECT_EQ(c->writeSet, nullptr);
}

TEST_F(Ir, UseListsFollowTheOperands) {
  ControlGraph::AddNode(P());
  std::int32_t v = DefineIn(0, 5);
  ir::Triade* t = ir::NewTriadeInit(P(), 3, ir::o_add, ir::tc_int, 4);
  ir::ParVarUse(P(), t->params[0], v);
  ir::ParVarUse(P(), t->params[1], v);
  EXPECT_EQ(Uses(v), (std::vector<ir::Param*>{t->params[1], t->params[0]}));
  // Moving a use to a fresh operand leaves one use: the destination.
  ir::Param* fresh = nullptr;
  ir::NewParam(P(), fresh);
  ir::MoveParam(P(), t->params[0], fresh);
  EXPECT_EQ(Uses(v), (std::vector<ir::Param*>{fresh, t->params[1]}));
  // Swapping a use with a constant: the use is now the other operand.
  ir::ParConst(t->params[2], Int(3));
  ir::SwapParams(P(), t->params[1], t->params[2]);
  EXPECT_EQ(Uses(v), (std::vector<ir::Param*>{t->params[2], fresh}));
  EXPECT_EQ(t->params[1]->kind, ir::pk_intconst);
  EXPECT_EQ(t->params[2]->paramNo, 2);
  EXPECT_EQ(FailureCode([&] { ir::UnlinkVarUse(P(), t->params[1]); }), 100);
  ir::UnlinkTriadeUses(P(), t);
  EXPECT_EQ(Uses(v), (std::vector<ir::Param*>{fresh}));
}

// A change of an operand is told to the listener over the procedure that
// holds the triad, and to no other: two procedures compiled side by side
// each keep their own list.
TEST_F(Ir, OperandChangesAreToldToTheirProcedureOnly) {
  ir::Proc other;
  ControlGraph::NewGraph(other);
  ir::NewLocals(other);
  ControlGraph::Init(other);
  ir::Triade* mine = ir::NewTriadeInit(P(), 2, ir::o_add, ir::tc_int, 4);
  ir::Triade* theirs = ir::NewTriadeInit(other, 2, ir::o_add, ir::tc_int, 4);
  EXPECT_EQ(mine->owner, &P());
  EXPECT_EQ(theirs->owner, &other);
  ir::OperandWatch watchMine, watchTheirs;
  const struct {
    const char* change;
    void (*apply)(ir::Triade* t);
  } changes[] = {
      {"a constant filled in", [](ir::Triade* t) { ir::ParConst(t->params[0], Calc::CalcNewInt(1, 4)); }},
      {"flags set", [](ir::Triade* t) { ir::SetParamFlags(t->params[1], 1); }},
      {"class and size set", [](ir::Triade* t) { ir::SetParamType(t->params[1], ir::tc_int, 2); }},
  };
  for (bool bothListen : {false, true}) {
    P().operandWatch = &watchMine;
    other.operandWatch = bothListen ? &watchTheirs : nullptr;
    for (const auto& c : changes) {
      SCOPED_TRACE(c.change);
      watchMine.touched.clear();
      watchTheirs.touched.clear();
      c.apply(theirs);
      c.apply(mine);
      EXPECT_EQ(watchMine.touched, (std::vector<ir::Triade*>{mine}));
      EXPECT_EQ(watchTheirs.touched,
                bothListen ? std::vector<ir::Triade*>{theirs} : std::vector<ir::Triade*>{});
    }
  }
  P().operandWatch = nullptr;
  other.operandWatch = nullptr;
  // An operand of no triad is told to nobody.
  ir::Param* loose = nullptr;
  ir::NewParam(P(), loose);
  P().operandWatch = &watchMine;
  watchMine.touched.clear();
  ir::ParConst(loose, Calc::CalcNewInt(2, 4));
  EXPECT_TRUE(watchMine.touched.empty());
  P().operandWatch = nullptr;
}

TEST_F(Ir, ParamsEqual) {
  pcK::object_rec* obj = model_test::NewObject(pcK::ob_var, "g");
  ir::Param a, b;
  auto addr = [&](ir::Param& q, std::int32_t off) {
    ir::ParAddr(&q, ir::kNoLocal, off);
    q.val = obj;
  };
  addr(a, 0);
  addr(b, 4);
  EXPECT_FALSE(ir::EqualParams(&a, &b));
  addr(b, 0);
  EXPECT_TRUE(ir::EqualParams(&a, &b));
  ir::ParConst(&a, Int(5));
  ir::ParConst(&b, Int(5));
  EXPECT_TRUE(ir::ParamsEqual(&a, &b, ir::tc_int, 4));
  ir::SetParamFlags(&b, 1);
  EXPECT_FALSE(ir::ParamsEqual(&a, &b, ir::tc_int, 4));
  // Equal values of different types stop the comparison.
  ir::ParConst(&b, Calc::CalcNewInt(5, 2));
  ir::ParConst(&a, Calc::CalcNewCard(5, 2));
  EXPECT_FALSE(ir::EqualParams(&a, &b));  // int and unsg are never equal
  ir::ParConst(&a, Calc::CalcNewInt(5, 4));
  EXPECT_EQ(FailureCode([&] { ir::EqualParams(&a, &b); }), 100);
}

TEST_F(Ir, ValueLocations) {
  std::int32_t l = ir::NewLocal(P(), nc::StrOf("m"), -1, 4);
  P().locals[static_cast<std::size_t>(l)].lflags = ir::lf_marked;
  ir::Arg a;
  ir::ArgOfLocal(P(), &a, l, 8);
  EXPECT_EQ(a.argFlags, 0x10);
  ir::ArgOfLocal(P(), &a, ir::kNoLocal, 0);
  EXPECT_EQ(a.argFlags, 0);
  ir::ArgOfNone(&a);
  EXPECT_EQ(a.size, 0);
  ir::Param q;
  ir::ParNone(&q);
  EXPECT_EQ(q.size, ir::kNoSize);
  EXPECT_EQ(FailureCode([&] { ir::ParFromArg(P(), &q, &a); }), 101);
  const struct {
    std::uint8_t kind;
    std::int32_t index;
    int code;
  } invalid[] = {{ir::pk_addr, 5, 103}, {ir::pk_local, -1, 107}, {ir::pk_var, 0, 108},
                 {ir::pk_cplxconst, 0, 105}, {ir::pk_special, 0, 109}, {ir::pk_proc, -1, 106}};
  for (const auto& c : invalid) {
    a.kind = c.kind;
    a.index = c.index;
    EXPECT_EQ(FailureCode([&] { ir::ParFromArg(P(), &q, &a); }), c.code);
  }
  ir::ArgOfTemp(P(), &a, l, 0);
  ir::ParFromArg(P(), &q, &a);
  EXPECT_EQ(q.kind, ir::pk_local);
  EXPECT_EQ(q.index, l);
}

// ---------------------------------------------------------------------------
// Operand rules

TEST_F(Ir, OperandRules) {
  auto needs = [&](ir::Triade* t, std::int32_t k) {
    return std::pair<int, int>(ir::ParamTypeNeeded(t, k), ir::ParamSizeNeeded(t, k));
  };
  ir::Triade* shl = Make(ir::o_shl, ir::tc_int, 8, {1, 2});
  shl->opClass = ir::tc_int;
  shl->opSize = 4;
  EXPECT_EQ(needs(shl, 0), (std::pair<int, int>(ir::tc_int, 8)));
  EXPECT_EQ(needs(shl, 1), (std::pair<int, int>(ir::tc_int, 4)));

  ir::Triade* add = ir::NewTriadeInit(P(), 2, ir::o_add, ir::tc_ref, 4);
  ir::ParZero(add->params[0]);
  ir::ParConst(add->params[1], Int(4));
  EXPECT_EQ(needs(add, 1), (std::pair<int, int>(ir::tc_int, 4)));
  ir::ParZero(add->params[1]);  // a ref offset
  EXPECT_EQ(FailureCode([&] { ir::ParamTypeNeeded(add, 1); }), 100);

  ir::Triade* get = ir::NewTriadeInit(P(), 2, ir::o_getfield, ir::tc_int, 4);
  EXPECT_EQ(needs(get, 1), (std::pair<int, int>(ir::tc_inv, ir::kNoSize)));
  ir::Triade* copy = ir::NewTriadeInit(P(), 3, ir::o_copy, ir::tc_void, 0);
  EXPECT_EQ(needs(copy, 0), (std::pair<int, int>(ir::tc_ref, 4)));
  EXPECT_EQ(needs(copy, 1), (std::pair<int, int>(ir::tc_ref, 4)));
  EXPECT_EQ(needs(copy, 2), (std::pair<int, int>(ir::tc_int, 4)));

  ir::Triade* put = ir::NewTriadeInit(P(), 4, ir::o_putfield, ir::tc_int, 2);
  EXPECT_EQ(needs(put, 2), (std::pair<int, int>(ir::tc_int, 2)));
  EXPECT_EQ(FailureCode([&] { ir::ParamTypeNeeded(put, 3); }), 100);
  ir::Triade* tree = ir::NewTriadeInit(P(), 1, ir::o_leaf, ir::tc_int, 4);
  EXPECT_EQ(FailureCode([&] { ir::ParamTypeNeeded(tree, 0); }), 100);

  ir::Triade* hi = ir::NewTriadeInit(P(), 1, ir::o_hiword, ir::tc_int, 4);
  ir::ParConst(hi->params[0], Int(1, 8));
  hi->opClass = ir::tc_int;
  EXPECT_EQ(needs(hi, 0), (std::pair<int, int>(ir::tc_int, 8)));

  ir::Triade* cl = ir::NewTriadeInit(P(), 1, ir::o_clinit, ir::tc_void, 0);
  EXPECT_EQ(FailureCode([&] { ir::ParamTypeNeeded(cl, 0); }), 100);
  ir::ParSpecial(cl->params[0], nullptr);
  EXPECT_EQ(needs(cl, 0), (std::pair<int, int>(ir::tc_ref, 4)));

  ir::Triade* incl = ir::NewTriadeInit(P(), 2, ir::o_incl, ir::tc_unsigned, 4);
  EXPECT_FALSE(incl->TriadeAttrBit2());
  incl->opClass = ir::tc_ref;
  EXPECT_TRUE(incl->TriadeAttrBit2());
  EXPECT_TRUE(ir::NewTriadeInit(P(), 1, ir::o_loadmem, ir::tc_int, 4)->TriadeAttrBit2());
  EXPECT_TRUE(ir::IsFloatOpOfSet(ir::NewTriadeInit(P(), 2, ir::o_ifle, ir::tc_float, 8)));
  EXPECT_FALSE(ir::IsFloatOpOfSet(ir::NewTriadeInit(P(), 2, ir::o_add, ir::tc_float, 8)));
}

}  // namespace
