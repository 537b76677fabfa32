// Pre-generation: the shapes it leaves, case by case, and the meaning it
// keeps: the test interpreter gives the same outcome before and after it on
// random programs, with the run-time routines 1-16 run by C++ stand-ins
// whose results were checked against the JVM (RuntimeRoutines_test.cpp).
#include <map>
#include <random>
#include <string>

#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/tests/MachineFixture.h"
#include "natcomp/x86/tests/RuntimeRoutines.h"

namespace x86_test {
namespace {

class PrepGenTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    StandardLocals();
    ControlGraph::AddNode(P());
  }

  // The triads of node n as the dump shows them, one per line.
  std::string Show(std::int32_t n = 0) {
    std::string all = irDump::Render(P(), 'f', "test");
    std::string head = "node " + std::to_string(n) + " ";
    std::size_t at = all.find(head);
    if (at == std::string::npos) return "";
    at = all.find('\n', at) + 1;
    std::string out;
    while (at < all.size() && all.compare(at, 2, "  ") == 0) {
      std::size_t end = all.find('\n', at);
      out += all.substr(at + 2, end - at - 2) + "\n";
      at = end + 1;
    }
    return out;
  }

  // A prototype of the class byte with n parameters of int 4.
  std::int16_t Proto(std::uint8_t lang, std::int32_t n, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    std::int16_t number = 0;
    opProcs::Proto_rec* r = nullptr;
    opProcs::new_proto(number, r);
    r->lang = lang;
    r->resClass = ir::tc_void;
    r->nParams = n;
    for (std::int32_t i = 0; i < n; ++i) r->protoParams.push_back({opProcs::kValueParam, 0, cls, size, 0xFF, 8 + 4 * i});
    return number;
  }
  ir::Triade* CallOf(std::int16_t proto, std::initializer_list<std::int32_t> vars) {
    ir::Triade* c = Plain(ir::o_call, static_cast<std::int32_t>(vars.size()) + 1, ir::tc_void, 0);
    ProcOperand(c->params[0], 7);
    c->proto = proto;
    std::int32_t i = 1;
    for (std::int32_t v : vars) Use(c->params[i++], v);
    return c;
  }
  ir::Triade* Ret(std::int32_t v = -1) {
    ir::Triade* r = Plain(ir::o_ret, v < 0 ? 0 : 1, ir::tc_int, 4);
    if (v >= 0) Use(r->params[0], v);
    return Put(0, r);
  }
  // v := op(operands) with the subtraction flags given (1 = subtracted).
  std::int32_t Sum(std::uint8_t op, std::initializer_list<std::pair<std::int32_t, std::uint8_t>> operands,
                   std::uint8_t size = 4) {
    ir::Triade* t = VarDef(0, op, static_cast<std::int32_t>(operands.size()), ir::tc_int, size);
    std::int32_t i = 0;
    for (auto [v, flag] : operands) {
      Use(t->params[i], v);
      t->params[i++]->opFlags = flag;
    }
    return t->res;
  }

  void Prepare() {
    PrepGen::Prepare(P());
    Verify("Prepare");
  }
};

// ---------------------------------------------------------------------------
// Shapes

// Each row builds node 0 (ending in a return), runs the pass and compares
// the node with the shape the pass must leave ("" for an internal failure).
struct ShapeRow {
  const char* name;
  std::function<void(PrepGenTest&)> build;
  const char* shape;
  bool verify = true;  // the verifier holds afterwards
};

// c, b and a, each defined and used once before the call f(a, b, c).
void ThreeArguments(PrepGenTest& t, std::uint8_t lang, std::uint64_t flags) {
  std::int32_t vars[3];
  for (std::int32_t i = 0; i < 3; ++i) {
    vars[i] = t.ConstVar(0, 3 - i);
    ir::Triade* x = t.VarDef(0, ir::o_add, 2);
    t.Use(x->params[0], vars[i]);
    t.Const(x->params[1], 1);
  }
  ir::Triade* call = t.Put(0, t.CallOf(t.Proto(lang, 3), {vars[2], vars[1], vars[0]}));
  call->flags = flags;
}

// A block copy of n bytes from local `from` to local `to`.
ir::Triade* Copy(PrepGenTest& t, std::int32_t n, std::int32_t from, std::int32_t to) {
  ir::Triade* c = t.Put(0, t.Plain(ir::o_copy, 3, ir::tc_void, 0));
  t.Addr(c->params[0], from, 0);
  t.Addr(c->params[1], to, 0);
  t.Const(c->params[2], n);
  return c;
}

// x <op> y of the class and size with x, y loaded from the locals a, b.
ir::Triade* Binary(PrepGenTest& t, std::uint8_t op, std::uint8_t cls, std::uint8_t size) {
  std::int32_t x = t.AddLocal("x", cls, size), y = t.AddLocal("y", cls, size);
  ir::Triade* lx = t.VarDef(0, ir::o_load, 1, cls, size);
  t.Local(lx->params[0], x);
  ir::Triade* ly = t.VarDef(0, ir::o_load, 1, cls, size);
  t.Local(ly->params[0], y);
  ir::Triade* r = t.VarDef(0, op, 2, cls, size);
  t.Use(r->params[0], lx->res);
  t.Use(r->params[1], ly->res);
  return r;
}

// Two new records of 24 bytes.
std::pair<std::int32_t, std::int32_t> Records(PrepGenTest& t) {
  std::int32_t k = t.AddLocal("k", ir::tc_rec, 24);
  return {k, t.AddLocal("l", ir::tc_rec, 24)};
}

constexpr std::uint64_t kMarks = (1ull << 23) | (1ull << 24);

ShapeRow ShapeRows[] = {
    {"a call without arguments stays", [](PrepGenTest& t) { t.Put(0, t.CallOf(t.Proto(0, 0), {})); }, ""},
    {"last to first: c takes the stack marks, a the last-argument mark",
     [](PrepGenTest& t) { ThreeArguments(t, 0, kMarks | (1ull << 28)); }, "v0 = o_assign int4 #3:int4\n"
       "o_push int4>void0 v0 {23,24} proto 5\n"
       "v1 = o_add int4 v0, #1:int4\n"
       "v2 = o_assign int4 #2:int4\n"
       "o_push int4>void0 v2 proto 5\n"
       "v3 = o_add int4 v2, #1:int4\n"
       "v4 = o_assign int4 #1:int4\n"
       "o_push int4>void0 v4 {28} proto 5\n"
       "v5 = o_add int4 v4, #1:int4\n"
       "o_call void0 proc7:? {28} proto 5\n"
       "o_ret int4\n"},
    {"first to last: a takes the stack marks", [](PrepGenTest& t) { ThreeArguments(t, 6, kMarks); }, "v0 = o_assign int4 #3:int4\n"
       "v1 = o_add int4 v0, #1:int4\n"
       "v2 = o_assign int4 #2:int4\n"
       "v3 = o_add int4 v2, #1:int4\n"
       "v4 = o_assign int4 #1:int4\n"
       "o_push int4>void0 v4 {23,24} proto 6\n"
       "o_push int4>void0 v2 proto 6\n"
       "o_push int4>void0 v0 proto 6\n"
       "v5 = o_add int4 v4, #1:int4\n"
       "o_call void0 proc7:? proto 6\n"
       "o_ret int4\n"},
    {"first to last with the last-argument mark", [](PrepGenTest& t) { ThreeArguments(t, 6, 1ull << 28); }, nullptr},
    {"a push stops below a nil check of its value",
     [](PrepGenTest& t) {
       std::int32_t v = t.ConstVar(0, 1);
       ir::Triade* check = t.Put(0, t.Plain(ir::o_chknil, 1, ir::tc_int, 4));
       t.Use(check->params[0], v);
       t.ConstVar(0, 2);
       t.Put(0, t.CallOf(t.Proto(0, 1), {v}));
     },
     "v0 = o_assign int4 #1:int4\n"
       "o_chknil int4 v0\n"
       "o_push int4>void0 v0 proto 8\n"
       "v1 = o_assign int4 #2:int4\n"
       "o_call void0 proc7:? proto 8\n"
       "o_ret int4\n"},
    {"a push of a constant goes up to the top of the node",
     [](PrepGenTest& t) {
       t.ConstVar(0, 1);
       ir::Triade* c = t.Put(0, t.Plain(ir::o_call, 2, ir::tc_void, 0));
       c->proto = t.Proto(0, 1);
       t.ProcOperand(c->params[0], 7);
       t.Const(c->params[1], 5);
     },
     "o_push int4>void0 #5:int4 proto 9\n"
       "v0 = o_assign int4 #1:int4\n"
       "o_call void0 proc7:? proto 9\n"
       "o_ret int4\n"},
    {"a push stops below a call",
     [](PrepGenTest& t) {
       t.ConstVar(0, 1);
       t.Put(0, t.CallOf(t.Proto(0, 0), {}));
       t.ConstVar(0, 2);
       ir::Triade* c = t.Put(0, t.Plain(ir::o_call, 3, ir::tc_void, 0));
       c->proto = t.Proto(0, 2);
       t.ProcOperand(c->params[0], 7);
       t.Const(c->params[1], 5);
       t.Const(c->params[2], 6);
     },
     "v0 = o_assign int4 #1:int4\n"
       "o_call void0 proc7:? proto 10\n"
       "o_push int4>void0 #6:int4 proto 11\n"
       "o_push int4>void0 #5:int4 proto 11\n"
       "v1 = o_assign int4 #2:int4\n"
       "o_call void0 proc7:? proto 11\n"
       "o_ret int4\n"},
    {"a 4-byte real past the parameters is pushed as an 8-byte real",
     [](PrepGenTest& t) {
       ir::Triade* f = t.VarDef(0, ir::o_sin, 1, ir::tc_float, 4);
       ir::ParReal(f->params[0], Calc::CalcNewReal(0.5, 4));
       t.Put(0, t.CallOf(t.Proto(0, 0), {f->res}));
     },
     "v0 = o_sin float4 #0.5:float4\n"
       "o_push float8>void0 v0 proto 12\n"
       "o_call void0 proc7:? proto 12\n"
       "o_ret int4\n", false},
    {"a + -b + c: a - b, then + c",
     [](PrepGenTest& t) { t.Sum(ir::o_add, {{t.ConstVar(0, 1), 0}, {t.ConstVar(0, 2), 1}, {t.ConstVar(0, 3), 0}}); },
     "v0 = o_assign int4 #1:int4\n"
       "v1 = o_assign int4 #2:int4\n"
       "v2 = o_assign int4 #3:int4\n"
       "v4 = o_sub int4 v0, v1\n"
       "v3 = o_add int4 v4, v2\n"
       "o_ret int4\n"},
    {"-a + b: b - a", [](PrepGenTest& t) { t.Sum(ir::o_add, {{t.ConstVar(0, 1), 1}, {t.ConstVar(0, 2), 0}}); }, "v0 = o_assign int4 #1:int4\n"
       "v1 = o_assign int4 #2:int4\n"
       "v2 = o_sub int4 v1, v0\n"
       "o_ret int4\n"},
    {"-a alone: a negation", [](PrepGenTest& t) { t.Sum(ir::o_add, {{t.ConstVar(0, 1), 1}}); }, "v0 = o_assign int4 #1:int4\n"
       "v1 = o_neg int4 v0\n"
       "o_ret int4\n"},
    {"-x + -y: c = -x, then c - y",
     [](PrepGenTest& t) { t.Sum(ir::o_add, {{t.ConstVar(0, 1), 1}, {t.ConstVar(0, 2), 1}}); }, "v0 = o_assign int4 #1:int4\n"
       "v1 = o_assign int4 #2:int4\n"
       "v3 = o_neg int4 v0\n"
       "v2 = o_sub int4 v3, v1\n"
       "o_ret int4\n"},
    {"x bic 5: x and the complement of 5",
     [](PrepGenTest& t) {
       std::int32_t x = t.ConstVar(0, 12);
       ir::Triade* b = t.VarDef(0, ir::o_bic, 2);
       t.Use(b->params[0], x);
       t.Const(b->params[1], 5);
     },
     "v0 = o_assign int4 #12:int4\n"
       "v1 = o_and int4 v0, #-6:int4\n"
       "o_ret int4\n"},
    {"x bic y: y xor all ones, then and",
     [](PrepGenTest& t) {
       std::int32_t x = t.ConstVar(0, 12), y = t.ConstVar(0, 5);
       ir::Triade* b = t.VarDef(0, ir::o_bic, 2);
       t.Use(b->params[0], x);
       t.Use(b->params[1], y);
     },
     "v0 = o_assign int4 #12:int4\n"
       "v1 = o_assign int4 #5:int4\n"
       "v3 = o_xor int4 v1, #-1:int4\n"
       "v2 = o_and int4 v0, v3\n"
       "o_ret int4\n"},
    {"a copy of 20 bytes: five pieces of 4",
     [](PrepGenTest& t) {
       auto [k, l] = Records(t);
       Copy(t, 20, k, l);
     }, "v0 = o_loadmem unsg4 &l16+0\n"
       "o_storemem unsg4 &l17+0, v0\n"
       "v1 = o_loadmem unsg4 &l16+4\n"
       "o_storemem unsg4 &l17+4, v1\n"
       "v2 = o_loadmem unsg4 &l16+8\n"
       "o_storemem unsg4 &l17+8, v2\n"
       "v3 = o_loadmem unsg4 &l16+12\n"
       "o_storemem unsg4 &l17+12, v3\n"
       "v4 = o_loadmem unsg4 &l16+16\n"
       "o_storemem unsg4 &l17+16, v4\n"
       "o_ret int4\n"},
    {"a copy of 21 bytes stays",
     [](PrepGenTest& t) {
       auto [k, l] = Records(t);
       Copy(t, 21, k, l);
     }, ""},
    {"a copy of 7 bytes: pieces of 4, 2 and 1",
     [](PrepGenTest& t) {
       auto [k, l] = Records(t);
       Copy(t, 7, k, l);
     }, "v0 = o_loadmem unsg4 &l16+0\n"
       "o_storemem unsg4 &l17+0, v0\n"
       "v1 = o_loadmem unsg2 &l16+4\n"
       "o_storemem unsg2 &l17+4, v1\n"
       "v2 = o_loadmem unsg1 &l16+6\n"
       "o_storemem unsg1 &l17+6, v2\n"
       "o_ret int4\n"},
    {"a copy of a variable count stays",
     [](PrepGenTest& t) {
       auto [k, l] = Records(t);
       ir::Triade* c = Copy(t, 4, k, l);
       std::int32_t n = t.ConstVar(0, 4);
       ControlGraph::UnlinkTriade(t.P(), t.P().vars[static_cast<std::size_t>(n)].def);
       ControlGraph::InsertTriadeBefore(t.P(), t.P().vars[static_cast<std::size_t>(n)].def, c);
       t.Use(c->params[2], n);
     },
     ""},
    {"with minimal allocation a copy stays",
     [](PrepGenTest& t) {
       t.P().reducedOpt = true;
       auto [k, l] = Records(t);
       Copy(t, 8, k, l);
     },
     ""},
    {"a copy of 6 bytes of constant data: stores of constants",
     [](PrepGenTest& t) {
       std::int32_t k = t.AddLocal("k", ir::tc_rec, 8, 0);
       pcK::object_rec* data = model_test::NewObject(pcK::ob_cons, "data");
       CodeDef::segm_desc* seg = nullptr;
       CodeDef::NewSegment(seg);
       for (std::uint8_t b : {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}) CodeDef::GenByte(*seg, b);
       CodeDef::SetObjectSegment(data, seg);
       t.P().locals[static_cast<std::size_t>(k)].obj = data;
       Copy(t, 6, k, t.AddLocal("l", ir::tc_rec, 24));
     },
     "o_storemem unsg4 &l17+0, #1144201745:unsg4\n"
       "o_storemem unsg2 &l17+4, #26197:unsg2\n"
       "o_ret int4\n"},
    {"an 8-byte sum of three: two calls of JR_ladd",
     [](PrepGenTest& t) {
       ir::Triade* r = Binary(t, ir::o_add, ir::tc_int, 8);
       ir::ParamArray two = r->params;
       r->params = ir::NewParams(t.P(), 3, r);
       ir::MoveParam(t.P(), two[0], r->params[0]);
       ir::MoveParam(t.P(), two[1], r->params[1]);
       t.Const(r->params[2], 9, 8);
     },
     "v0 = o_loadmem int8 &l16+0\n"
       "v1 = o_loadmem int8 &l17+0\n"
       "o_push int8>void0 v1 proto 13\n"
       "o_push int8>void0 v0 proto 13\n"
       "v3 = o_call int8 proc0:JR_ladd proto 13\n"
       "o_push int8>void0 #9:int8 proto 13\n"
       "o_push int8>void0 v3 proto 13\n"
       "v2 = o_call int8 proc0:JR_ladd proto 13\n"
       "o_ret int4\n"},
    {"an 8-byte real power: JR_pow", [](PrepGenTest& t) { Binary(t, ir::o_pow, ir::tc_float, 8); }, "v0 = o_loadmem float8 &l16+0\n"
       "v1 = o_loadmem float8 &l17+0\n"
       "o_push float8>void0 v1 proto 14\n"
       "o_push float8>void0 v0 proto 14\n"
       "v2 = o_call float8 proc1:JR_pow proto 14\n"
       "o_ret int4\n"},
    {"a 4-byte real power stays", [](PrepGenTest& t) { Binary(t, ir::o_pow, ir::tc_float, 4); }, "v0 = o_loadmem float4 &l16+0\n"
       "v1 = o_loadmem float4 &l17+0\n"
       "v2 = o_pow float4 v0, v1\n"
       "o_ret int4\n"},
    {"a 10-byte real power stays", [](PrepGenTest& t) { Binary(t, ir::o_pow, ir::tc_float, 10); }, "v0 = o_loadmem float10 &l16+0\n"
       "v1 = o_loadmem float10 &l17+0\n"
       "v2 = o_pow float10 v0, v1\n"
       "o_ret int4\n"},
    {"an 8-byte rotation is refused", [](PrepGenTest& t) { Binary(t, ir::o_rol, ir::tc_int, 8); }, nullptr},
    {"loads and stores of locals, returns and barriers",
     [](PrepGenTest& t) {
       ir::Triade* l = t.VarDef(0, ir::o_load, 1);
       t.Local(l->params[0], t.a);
       ir::Triade* s = t.Put(0, t.Def(ir::o_store, t.b, 1));
       t.Use(s->params[0], l->res);
       t.Put(0, t.Plain(ir::o_barrier, 0, ir::tc_void, 0));
       ir::Triade* r = t.Put(0, t.Plain(ir::o_ret, 1));
       t.Use(r->params[0], l->res);
     },
     "v0 = o_loadmem int4 &l2+0\n"
       "o_storemem int4 &l3+0, v0\n"
       "o_retval int4 v0\n"},
};

TEST_F(PrepGenTest, Shapes) {
  for (const ShapeRow& row : ShapeRows) {
    SCOPED_TRACE(row.name);
    Fresh();
    P().callees = &opProcs::Described();  // calls show the run-time routines' names
    StandardLocals();
    ControlGraph::AddNode(P());
    row.build(*this);
    if (N(0).last == nullptr || (ir::Attr(N(0).last->op) & ir::a_endsNode) == 0) Ret();
    std::string before = Show();
    if (row.shape == nullptr) {
      EXPECT_THROW(PrepGen::Prepare(P()), nc::InternalFailure);
      continue;
    }
    PrepGen::Prepare(P());
    if (row.verify) Verify("Prepare");
    std::string after = Show();
    EXPECT_EQ(after, std::string(row.shape).empty() ? before : row.shape) << "before:\n" << before;
  }
}

// With "moveinsert" a split-off piece goes up to the definitions of what it
// reads, but never above a call.
TEST_F(PrepGenTest, MoveinsertMovesSplitOffPiecesUpToTheirOperands) {
  for (bool move : {false, true})
    for (bool call : {false, true}) {
      SCOPED_TRACE(std::string(move ? "moveinsert" : "plain") + (call ? ", a call between" : ""));
      Fresh();
      StandardLocals();
      ClearOptions();
      if (move) Option("moveinsert");
      ControlGraph::AddNode(P());
      std::int32_t x = ConstVar(0, 1), y = ConstVar(0, 2);
      ir::Triade* between = VarDef(0, ir::o_neg, 1);
      Const(between->params[0], 5);
      if (call) Put(0, CallOf(Proto(0, 0), {}));
      std::int32_t z = ConstVar(0, 3);
      std::int32_t sum = Sum(ir::o_add, {{x, 0}, {y, 0}, {z, 0}});
      Ret(sum);
      Prepare();
      const ir::Triade* piece = P().vars[static_cast<std::size_t>(P().vars[static_cast<std::size_t>(sum)].def->params[0]->index)].def;
      const ir::Triade* after = piece->prev;
      if (!move) EXPECT_EQ(after, P().vars[static_cast<std::size_t>(z)].def);
      else if (call) EXPECT_EQ(after->op, ir::o_call);
      else EXPECT_EQ(after, P().vars[static_cast<std::size_t>(y)].def);
    }
}

// ---------------------------------------------------------------------------
// Meaning

// Random straight-line procedures over the values of two parameters: sums
// with subtracted operands, products and bit operations of several
// operands, o_bic, 8-byte arithmetic and shifts, real functions, block
// copies between records, loads and stores of locals, barriers, and calls
// that observe values of every kind.
class PrepGenMeaning : public PrepGenTest {
public:
  void Build(std::uint32_t seed) {
    rng_.seed(seed);
    Fresh();
    StandardLocals();
    // Keep the run-time routines' procedure numbers clear of the
    // interpreter's own procedures.
    while (opProcs::procTables.nProcs < 10) opProcs::new_proc(nullptr);
    big1_ = AddLocal("big1", ir::tc_rec, 24);
    big2_ = AddLocal("big2", ir::tc_rec, 24);
    ControlGraph::AddNode(P());
    ints_.clear();
    longs_.clear();
    reals_.clear();
    for (std::int32_t l : {a, b, c}) {
      ir::Triade* s = Put(0, Def(ir::o_store, l, 1));
      Const(s->params[0], 10 + l);
    }
    for (std::int32_t rec : {big1_, big2_, r})
      for (std::int32_t off = 0; off < P().locals[static_cast<std::size_t>(rec)].size; off += 4) {
        ir::Triade* s = Put(0, Plain(ir::o_storemem, 2));
        Addr(s->params[0], rec, off);
        Const(s->params[1], rec * 1000 + off * 37 - 500);
      }
    for (std::int32_t l : {p0, p1}) {
      ir::Triade* t = VarDef(0, ir::o_load, 1);
      Local(t->params[0], l);
      ints_.push_back(t->res);
      longs_.push_back(Convert(t->res, ir::tc_int, 8));
      reals_.push_back(Convert(t->res, ir::tc_float, 8));
    }
    for (std::int32_t k = Pick(25) + 5; k > 0; --k) Statement();
    Observe(4);
    ir::Triade* end = Plain(ir::o_ret, 1);
    Use(end->params[0], ints_.back());
    Put(0, end);
  }

  std::int32_t Pick(std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(rng_); }

private:
  std::int32_t Convert(std::int32_t v, std::uint8_t cls, std::uint8_t size) {
    const ir::Triade* d = P().vars[static_cast<std::size_t>(v)].def;
    ir::Triade* t = VarDef(0, ir::o_conv, 1, cls, size);
    t->opClass = d->resClass;
    t->opSize = d->resSize;
    Use(t->params[0], v);
    return t->res;
  }
  std::int32_t From(const std::vector<std::int32_t>& pool) { return pool[static_cast<std::size_t>(Pick(static_cast<std::int32_t>(pool.size())))]; }
  // An operand of the class and size: a variable of that kind or a constant.
  void Operand(ir::Param* q, std::uint8_t cls, std::uint8_t size) {
    if (Pick(4) == 0) {
      if (cls == ir::tc_float) ir::ParReal(q, Calc::CalcNewReal((Pick(41) - 20) / 4.0, 8));
      else Const(q, Pick(2000) - 1000, size);
      return;
    }
    Use(q, From(cls == ir::tc_float ? reals_ : size == 8 ? longs_ : ints_));
  }
  std::int32_t Op(std::uint8_t op, std::int32_t n, std::uint8_t cls, std::uint8_t size, bool flags) {
    ir::Triade* t = VarDef(0, op, n, cls, size);
    for (ir::Param* q : t->params) {
      Operand(q, cls, size);
      if (flags && (n == 1 || Pick(3) == 0)) q->opFlags = 1;
    }
    return t->res;
  }

  void Statement() {
    std::vector<std::int32_t>& pool = Pick(3) == 0 ? reals_ : Pick(2) == 0 ? longs_ : ints_;
    switch (Pick(12)) {
      case 0: ints_.push_back(Op(ir::o_add, 1 + Pick(4), ir::tc_int, 4, true)); break;
      case 1: {
        const std::uint8_t ops[] = {ir::o_mul, ir::o_and, ir::o_or, ir::o_xor, ir::o_bic};
        std::uint8_t op = ops[Pick(5)];
        bool wide = Pick(2) == 0 && op != ir::o_bic;
        std::int32_t v = Op(op, 2 + Pick(3), ir::tc_int, wide ? 8 : 4, false);
        (wide ? longs_ : ints_).push_back(v);
        break;
      }
      case 2: longs_.push_back(Op(ir::o_add, 1 + Pick(3), ir::tc_int, 8, true)); break;
      case 3: {
        const std::uint8_t ops[] = {ir::o_sub, ir::o_mul, ir::o_slash, ir::o_rem, ir::o_neg, ir::o_abs};
        std::uint8_t op = ops[Pick(6)];
        longs_.push_back(Op(op, op == ir::o_neg || op == ir::o_abs ? 1 : 2, ir::tc_int, 8, false));
        break;
      }
      case 4: {
        const std::uint8_t ops[] = {ir::o_shl, ir::o_sar, ir::o_shr};
        ir::Triade* t = VarDef(0, ops[Pick(3)], 2, ir::tc_int, 8);
        t->opSize = 4;
        Operand(t->params[0], ir::tc_int, 8);
        Operand(t->params[1], ir::tc_int, 4);
        longs_.push_back(t->res);
        break;
      }
      case 5: {
        const std::uint8_t ops[] = {ir::o_pow, ir::o_exp, ir::o_asin, ir::o_acos, ir::o_ceil, ir::o_floor, ir::o_add, ir::o_mul};
        std::uint8_t op = ops[Pick(8)];
        std::int32_t n = op == ir::o_pow || op == ir::o_mul ? 2 : op == ir::o_add ? 1 + Pick(3) : 1;
        reals_.push_back(Op(op, n, ir::tc_float, 8, op == ir::o_add));
        break;
      }
      case 6: {
        std::int32_t from = Pick(2) == 0 ? big1_ : big2_;
        ir::Triade* cp = Put(0, Plain(ir::o_copy, 3, ir::tc_void, 0));
        Addr(cp->params[0], from, Pick(4));
        Addr(cp->params[1], from == big1_ ? big2_ : big1_, Pick(4));
        Const(cp->params[2], 1 + Pick(20));
        break;
      }
      case 7: {
        std::int32_t l = Pick(3) == 0 ? a : Pick(2) == 0 ? b : c;
        ir::Triade* s = Put(0, Def(ir::o_store, l, 1));
        Operand(s->params[0], ir::tc_int, 4);
        ir::Triade* t = VarDef(0, ir::o_load, 1);
        Local(t->params[0], Pick(2) == 0 ? l : a);
        ints_.push_back(t->res);
        break;
      }
      case 8: Put(0, Plain(ir::o_barrier, 0, ir::tc_void, 0)); break;
      case 9: ints_.push_back(Convert(From(pool), ir::tc_int, 4)); break;
      default: Observe(Pick(4)); break;
    }
  }

  // observe(values...) of random kinds; its result is a new int.
  void Observe(std::int32_t n) {
    ir::Triade* call = Call(interp::kObserve, n, true);
    for (std::int32_t i = 1; i <= n; ++i) {
      std::uint8_t kind = static_cast<std::uint8_t>(Pick(3));
      Operand(call->params[i], kind == 0 ? ir::tc_float : ir::tc_int, kind == 1 ? 8 : 4);
    }
    ir::SetResultNewVar(P(), call);
    Put(0, call);
    ints_.push_back(call->res);
  }

  std::mt19937 rng_;
  std::int32_t big1_ = -1, big2_ = -1;
  std::vector<std::int32_t> ints_, longs_, reals_;
};

TEST_F(PrepGenMeaning, TheInterpreterGivesTheSameOutcomesBeforeAndAfter) {
  std::map<std::int32_t, std::int32_t> routines;  // procedure number -> routine number
  interp::CallHook hook = [&](std::int32_t proc, const std::vector<std::uint64_t>& args) {
    auto it = routines.find(proc);
    return it == routines.end() ? interp::CallResult{} : RuntimeRoutine(it->second, args);
  };
  int calls = 0;
  // Seeds 1-300, and 4814: a NaN flows through -a + b + -c, which becomes
  // (b - a) - c, and on to the observed arguments (the two NaNs the host
  // makes differ in sign; Java cannot tell them apart).
  std::vector<std::uint32_t> seeds;
  for (std::uint32_t seed = 1; seed <= 300; ++seed) seeds.push_back(seed);
  seeds.push_back(4814);
  for (std::uint32_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Build(seed);
    Verify("building");
    std::vector<interp::Input> inputs;
    for (std::int64_t x : {0LL, 1LL, -7LL, 123456LL, -2147483648LL, 2147483647LL}) {
      interp::Input in;
      in.params = {x, 5 - 3 * x};
      in.outer = {x};
      in.call = hook;
      inputs.push_back(in);
    }
    std::vector<interp::Outcome> before;
    for (const interp::Input& in : inputs) before.push_back(interp::Run(P(), in));
    std::string program = Show();
    Prepare();
    for (std::int32_t n = 1; n <= 16; ++n) routines[opProcs::obj_proc_no(opStd::get_std_proc(n))] = n;
    for (ir::Triade* t : Triads(0)) {
      calls += t->op == ir::o_call && routines.contains(t->params[0]->index) ? 1 : 0;
      EXPECT_NE(t->op, ir::o_load);
      EXPECT_NE(t->op, ir::o_store);
      EXPECT_NE(t->op, ir::o_bic);
      EXPECT_NE(t->op, ir::o_barrier);
      if (t->op == ir::o_call) {
        EXPECT_EQ(t->params.size(), 1);
      }
      if (t->op == ir::o_add || t->op == ir::o_mul || t->op == ir::o_and || t->op == ir::o_or || t->op == ir::o_xor) {
        EXPECT_EQ(t->params.size(), 2);
      }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      interp::Outcome after = interp::Run(P(), inputs[i]);
      ASSERT_NE(before[i].kind, "unsupported") << before[i].Text();
      EXPECT_EQ(after, before[i]) << "after:  " << after.Text() << "\nbefore: " << before[i].Text();
    }
    if (HasFailure()) {
      ADD_FAILURE() << "before:\n" << program << "after:\n" << Show();
      return;
    }
  }
  EXPECT_GT(calls, 300);
}

}  // namespace
}  // namespace x86_test
