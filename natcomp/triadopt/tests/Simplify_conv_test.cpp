// Conversion, check and bitwise simplification over edge values.
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/triadopt/tests/SimplifyFixture.h"
#include "natcomp/util/Str.h"

namespace triadopt_test {
namespace {

using ir::tc_float;
using ir::tc_int;
using ir::tc_unsigned;


class ConvTest : public SimplifyTest {
public:
  ir::Triade* Conv(std::int32_t n, Opnd x, std::pair<std::uint8_t, std::uint8_t> from,
                   std::pair<std::uint8_t, std::uint8_t> to) {
    return Op(n, ir::o_conv, to.first, to.second, {x}, from.first, from.second);
  }
  // The graph as the simplifier sees it at machine level.
  void ToMachineLevel() {
    ControlGraph::KillUnreachableNodes(P(), false);
    ToSSA();
    Optimize::RebuildGraphInfo(P());
    P().opt.machineLevel = true;
  }
};

TEST_F(ConvTest, ConversionChains) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> src, mid, dst;
    std::int32_t convs;  // conversions left
  };
  const std::vector<Row> rows = {
      {"int1 -> int4 -> int1", kByte, kInt, kByte, 0},
      {"int1 -> int2 -> int4", kByte, kShort, kInt, 1},
      {"unsg1 -> int2 -> int4", kUByte, kShort, kInt, 1},
      {"int1 -> unsg2 -> unsg4 stays two", kByte, {tc_unsigned, 2}, {tc_unsigned, 4}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BeginWith({r.src});
    ir::Triade* a = Conv(0, L(X(0)), r.src, r.mid);
    ir::Triade* b = Conv(0, T(a), r.mid, r.dst);
    Ret(0, T(b), r.dst.first, r.dst.second);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(ir::o_conv), r.convs) << Dump();
  }
  Begin({kInt});
  ir::Triade* same = Conv(0, L(X(0)), kInt, kInt);
  Ret(0, T(same), tc_int, 4);
  Prepare();
  Rule(same);
  EXPECT_EQ(Count(ir::o_conv), 0);
}

TEST_F(ConvTest, NoFoldKeepsConstantConversionsShiftsAndXor) {
  for (std::uint8_t op : {ir::o_conv, ir::o_shl, ir::o_xor}) {
    SCOPED_TRACE(ir::opNames[op]);
    Begin({kInt});
    ir::Triade* t = op == ir::o_conv ? Conv(0, I(300), kInt, kByte) : Op(0, op, tc_int, 4, {I(5), I(3)});
    t->flags |= 1ull << 21;
    Ret(0, T(t), t->resClass, t->resSize);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(op), 1) << Dump();
  }
}

TEST_F(ConvTest, RangeChecks) {
  // chklt(i, len) with len <= i proved goes; with i < len proved it traps;
  // chklt(x, 1) is chkge(0, x).
  Begin({kInt, kInt});
  std::int32_t in = NewNode(), out = NewNode();
  Stmt(0, ir::o_ifle, tc_int, 4, {L(X(1)), L(X(0))});
  Arc(0, in);
  Arc(0, out);
  ir::Triade* chk = Stmt(in, ir::o_chklt, tc_int, 4, {L(X(0)), L(X(1))});
  Ret(in, I(1), tc_int, 4);
  Ret(out, I(2), tc_int, 4);
  Prepare();
  Rule(chk);
  EXPECT_EQ(Count(ir::o_chklt), 0) << Dump();

  Begin({kInt});
  chk = Stmt(0, ir::o_chklt, tc_int, 4, {I(3), I(5)});
  chk->flags |= 1ull << 7;
  Ret(0, I(1), tc_int, 4);
  Prepare();
  Rule(chk);
  EXPECT_NE(Dump().find("o_trap int4 #6:int4"), std::string::npos) << Dump();

  Begin({kInt});
  chk = Stmt(0, ir::o_chklt, tc_int, 4, {L(X(0)), I(1)});
  Ret(0, I(1), tc_int, 4);
  Prepare();
  Rule(chk);
  EXPECT_EQ(chk->op, ir::o_chkge);
}

// At machine level chklt(i, 0) and a following check of i against a bound
// not below zero become one unsigned check; with a negative bound the
// merged check would let negative values through, so nothing is merged.
TEST_F(ConvTest, ChecksMergedIntoAnUnsignedCheck) {
  struct Row {
    const char* name;
    std::uint8_t second;
    std::int64_t bound;
    bool merged;
  };
  const std::vector<Row> rows = {
      {"chkge(i, 10)", ir::o_chkge, 10, true},
      {"chklt(10, i)", ir::o_chklt, 10, true},
      {"chkge(i, -5)", ir::o_chkge, -5, false},
      {"chklt(-5, i)", ir::o_chklt, -5, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Begin({kInt});
    ir::Triade* first = Stmt(0, ir::o_chklt, tc_int, 4, {L(X(0)), I(0)});
    if (r.second == ir::o_chkge) Stmt(0, ir::o_chkge, tc_int, 4, {L(X(0)), I(r.bound)});
    else Stmt(0, ir::o_chklt, tc_int, 4, {I(r.bound), L(X(0))});
    Ret(0, L(X(0)), tc_int, 4);
    Prepare();
    P().opt.machineLevel = true;
    Rule(first);
    EXPECT_EQ(Count(ir::o_chklt) + Count(ir::o_chkge), r.merged ? 1 : 2) << Dump();
  }
  // A variable bound: nothing merged.
  Begin({kInt, kInt});
  ir::Triade* first = Stmt(0, ir::o_chklt, tc_int, 4, {L(X(0)), I(0)});
  Stmt(0, ir::o_chkge, tc_int, 4, {L(X(0)), L(X(1))});
  Ret(0, L(X(0)), tc_int, 4);
  Prepare();
  P().opt.machineLevel = true;
  Rule(first);
  EXPECT_EQ(Count(ir::o_chklt) + Count(ir::o_chkge), 2) << Dump();
}

TEST_F(ConvTest, AssociativeOperationsMergeIntoTheirUser) {
  Begin({kInt, kInt});
  ir::Triade* a = Op(0, ir::o_add, tc_int, 4, {L(X(0)), L(X(1))});
  ir::Triade* b = Op(0, ir::o_add, tc_int, 4, {L(X(0)), Sub(T(a))});
  Ret(0, T(b), tc_int, 4);
  Prepare();
  Rule(a);
  EXPECT_EQ(Count(ir::o_add), 1) << Dump();
  EXPECT_EQ(b->params.size(), 3);
  // Two floating additions do not merge.
  Begin({{tc_float, 8}, {tc_float, 8}});
  a = Op(0, ir::o_add, tc_float, 8, {L(X(0)), L(X(1))});
  b = Op(0, ir::o_add, tc_float, 8, {T(a), L(X(0))});
  Ret(0, T(b), tc_float, 8);
  Prepare();
  Rule(a);
  EXPECT_EQ(Count(ir::o_add), 2) << Dump();
}

TEST_F(ConvTest, ExclusiveOr) {
  Begin({kInt});
  ir::Triade* x = Op(0, ir::o_xor, tc_int, 4, {L(X(0)), I(0)});
  Ret(0, T(x), tc_int, 4);
  Prepare();
  Rule(x);
  EXPECT_EQ(Count(ir::o_xor), 0);
  Begin({kInt});
  x = Op(0, ir::o_xor, tc_int, 4, {I(3), I(5)});
  Ret(0, T(x), tc_int, 4);
  Prepare();
  Rule(x);
  EXPECT_NE(Dump().find("#6:int4"), std::string::npos) << Dump();
}

// (long) (s ^ 0x10000) for a short s keeps bit 16: the exclusive or is
// not done in the short's type below a widening user.  Below a narrowing
// user it is: (byte) (s ^ 0x103) is (byte) (s ^ 3).
TEST_F(ConvTest, ExclusiveOrSinksOnlyBelowNarrowingUsers) {
  for (auto [to, sinks] : {std::pair{std::pair<std::uint8_t, std::uint8_t>{tc_int, 8}, false},
                           std::pair{std::pair<std::uint8_t, std::uint8_t>{tc_int, 1}, true}}) {
    SCOPED_TRACE(static_cast<int>(to.second));
    Begin({kShort});
    ir::Triade* w = Conv(0, L(X(0)), kShort, kInt);
    ir::Triade* x = Op(0, ir::o_xor, tc_int, 4, {T(w), I(to.second == 8 ? 0x10000 : 0x103)});
    ir::Triade* u = Conv(0, T(x), kInt, to);
    Ret(0, T(u), to.first, to.second);
    Prepare();
    Rule(x);
    EXPECT_EQ(x->resSize == 2, sinks) << Dump();
    Simplify();
  }
}

TEST_F(ConvTest, ShiftsFold) {
  Begin({kInt});
  ir::Triade* s = Op(0, ir::o_shl, tc_int, 4, {L(X(0)), I(0)});
  Ret(0, T(s), tc_int, 4);
  Prepare();
  Rule(s);
  EXPECT_EQ(Count(ir::o_shl), 0);
  for (std::uint8_t op : {ir::o_shl, ir::o_shr, ir::o_sar}) {
    Begin({kInt});
    s = Op(0, op, tc_int, 4, {I(-100), I(35)});
    Ret(0, T(s), tc_int, 4);
    Prepare();
    Rule(s);
    EXPECT_EQ(Count(op), 0);
  }
}

TEST_F(ConvTest, NullChecks) {
  // A check of a fresh object goes; of NIL it traps with code 20.
  Begin({{ir::tc_ref, 4}});
  ir::Triade* chk = Stmt(0, ir::o_chknil, ir::tc_ref, 4, {Opnd{}});
  ir::ParZero(chk->params[0]);
  Ret(0, I(1), tc_int, 4);
  Prepare();
  Rule(chk);
  EXPECT_NE(Dump().find("o_trap int4 #20:int4"), std::string::npos) << Dump();
}

// On x86 a load near address zero faults, so a null check right before a
// load from p + 8 goes; before a load from p + 12 it stays.  (The
// interpreter has no such faults: only the shape is checked.)
TEST_F(ConvTest, NullCheckBeforeAnAccessAtMachineLevel) {
  for (auto [offset, drops] : {std::pair{8, true}, std::pair{12, false}, std::pair{-4, true}}) {
    SCOPED_TRACE(offset);
    Begin({{ir::tc_ref, 4}, kInt});
    ir::Triade* m = Op(0, ir::o_mul, tc_int, 4, {L(X(1)), I(3)});
    ir::Triade* base = Op(0, ir::o_assign, ir::tc_ref, 4, {L(X(0))});
    ir::Triade* chk = Stmt(0, ir::o_chknil, ir::tc_ref, 4, {T(base)});
    Op(0, ir::o_add, tc_int, 4, {T(m), I(1)});
    ir::Triade* addr = Op(0, ir::o_add, ir::tc_ref, 4, {T(base), I(offset)});
    ir::Triade* load = Op(0, ir::o_loadmem, tc_int, 4, {T(addr)});
    Ret(0, T(load), tc_int, 4);
    ToMachineLevel();
    EXPECT_EQ(Optimize::DropNilCheckBeforeAccess(P(), chk), drops) << Dump();
    // The load that stands for the check may trap: no later pass drops it
    // or moves it past what a handler sees.
    EXPECT_EQ((load->flags & ir::tf_mayTrap) != 0, drops);
    Verify("DropNilCheckBeforeAccess");
  }
}

// A store between the check and the access would be made before the
// access traps, where the check trapped before it: the check stays.
TEST_F(ConvTest, NullCheckStaysBeforeAStore) {
  for (bool store : {false, true}) {
    SCOPED_TRACE(store);
    Begin({{ir::tc_ref, 4}, {ir::tc_ref, 4}});
    ir::Triade* other = Op(0, ir::o_assign, ir::tc_ref, 4, {L(X(1))});
    ir::Triade* base = Op(0, ir::o_assign, ir::tc_ref, 4, {L(X(0))});
    ir::Triade* chk = Stmt(0, ir::o_chknil, ir::tc_ref, 4, {T(base)});
    if (store) Stmt(0, ir::o_storemem, ir::tc_ref, 4, {T(other), T(base)});
    ir::Triade* addr = Op(0, ir::o_add, ir::tc_ref, 4, {T(base), I(8)});
    ir::Triade* load = Op(0, ir::o_loadmem, tc_int, 4, {T(addr)});
    Ret(0, T(load), tc_int, 4);
    ToMachineLevel();
    EXPECT_EQ(Optimize::DropNilCheckBeforeAccess(P(), chk), !store) << Dump();
    Verify("DropNilCheckBeforeAccess");
  }
}

// A field read through p stands for p's null check only when the field
// lies where a read through null faults (the first 64 KiB); a field
// further out would read mapped memory, so the check stays before it.
TEST_F(ConvTest, NullCheckBeforeAFieldReadOnlyWhenTheFieldIsNear) {
  for (auto [offset, drops] : {std::pair{0, true}, std::pair{12, true}, std::pair{0xFFF8, true},
                               std::pair{0x10000, false}, std::pair{0x40000, false}}) {
    SCOPED_TRACE(offset);
    Begin({{ir::tc_ref, 4}});
    auto* field = nc::New<pcK::object_rec>();
    pcK::InitObject(field, pcK::ob_field);
    field->name = nc::StrOf("f");
    opAttrs::new_inf_attr(field, -1, opAttrs::kInfoAttr, 6, 0, 0, offset);
    ir::Triade* base = Op(0, ir::o_assign, ir::tc_ref, 4, {L(X(0))});
    ir::Triade* chk = Stmt(0, ir::o_chknil, ir::tc_ref, 4, {T(base)});
    ir::Triade* get = Op(0, ir::o_getfield, tc_int, 4, {T(base), Opnd{}});
    ir::ParSpecial(get->params[1], field);
    get->params[1]->typeClass = ir::tc_inv;  // the field operand is untyped
    get->params[1]->size = ir::kNoSize;
    Ret(0, T(get), tc_int, 4);
    ToMachineLevel();
    EXPECT_EQ(Optimize::DropNilCheckBeforeAccess(P(), chk), drops) << Dump();
  }
}

}  // namespace
}  // namespace triadopt_test
