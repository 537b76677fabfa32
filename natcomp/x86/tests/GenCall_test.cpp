// Calls, pushes, returns, halt and trap generated and executed: the callees
// of Callees.s destroy EAX, ECX, EDX and the x87 registers, so a value the
// caller keeps in them must have been saved; every run checks the canaries
// in EBX, ESI, EDI and EBP and that ESP comes back.
#include <bit>
#include <regex>
#include <tuple>

#include "natcomp/codegen/opProcs.h"
#include "natcomp/emit/Options.h"
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

class GenCall : public GenTest {
public:
  void SetUp() override {
    GenTest::SetUp();
    opAttrs::target.cc_kind = 0;
    opAttrs::target.mc_kind = 0;
  }

  struct Callee {
    std::int32_t proc = -1;
    std::int16_t proto = -1;
  };

  // A procedure of Callees.s: its parameters (class, size) on the stack,
  // its result, its prototype's class byte; ordinary procedures are called
  // directly and remove their arguments.
  Callee MakeCallee(const char* name, bool ordinary, std::uint8_t lang,
                    std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> params,
                    std::uint8_t resCls = ir::tc_void, std::uint8_t resSize = 0) {
    Callee c;
    opProcs::Proto_rec* r = nullptr;
    opProcs::new_proto(c.proto, r);
    r->lang = lang;
    r->pushOrder = 1;
    r->resClass = resCls;
    r->resSize = resSize;
    r->resLoc = resCls == ir::tc_void ? 0 : resCls == ir::tc_float ? opProcs::loc_floatResult : opProcs::loc_intResult;
    std::int32_t offset = opProcs::first_param_offset;
    for (auto [cls, size] : params) {
      r->protoParams.push_back({opProcs::kValueParam, 0, cls, size, opProcs::loc_memory, offset});
      offset += size < 4 ? 4 : size;
    }
    r->nParams = static_cast<std::int32_t>(r->protoParams.size());
    auto* obj = nc::New<pcK::object_rec>();
    pcK::InitObject(obj, ordinary ? pcK::ob_proc : pcK::ob_xproc);
    obj->name = nc::StrOf(name);
    c.proc = opProcs::new_proc(obj);
    opProcs::procTables.procs[static_cast<std::size_t>(c.proc)].proto = c.proto;
    opProcs::procTables.procs[static_cast<std::size_t>(c.proc)].pflags = opProcs::pf_external;
    return c;
  }

  // A call of the callee at the end of node n; its result variable (or -1).
  ir::Triade* Call(std::int32_t n, const Callee& c, std::initializer_list<Opnd> args) {
    const opProcs::Proto_rec* r = opProcs::proto(c.proto);
    std::int32_t k = static_cast<std::int32_t>(args.size()) + 1;
    ir::Triade* t = r->resClass == ir::tc_void ? Plain(ir::o_call, k, ir::tc_void, 0) : Temp(ir::o_call, k, r->resClass, r->resSize);
    ProcOperand(t->params[0], c.proc);
    t->proto = c.proto;
    std::int32_t i = 1;
    for (const Opnd& o : args) Fill(t->params[i++], o);
    Add(n, t);
    last_ = t;
    return t;
  }
};

TEST_F(GenCall, DirectCallWithStackArgumentsRemovedByTheCallee) {
  NC_NEED(HaveImages(), "the assembled callees");
  Callee f = MakeCallee("T_Sum2Pop", true, 0, {{ir::tc_int, 4}, {ir::tc_int, 4}}, ir::tc_int, 4);
  std::int32_t a = Load(0, Param(0)), b = Load(0, Param(1));
  std::int32_t r = Call(0, f, {V(a), V(b)})->res;
  Return(0, Op(0, ir::o_add, {V(r), K(1)}));
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  if (getenv("NC_SHOW")) printf("%s\n", Listing(c).c_str());
  for (std::uint32_t x : ValueTable())
    for (std::uint32_t y : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFEu}) {
      Outcome o = c.Call({x, y});
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ(o.eax, x + 2 * y + 1);
    }
}


// Six values computed before the call and used after it: more than the
// callee-saved registers hold, so some stay in EAX, ECX or EDX (or go to
// memory) across the call.
struct LiveAcross {
  std::vector<std::int32_t> vars;
  static std::uint32_t Value(std::uint32_t x, int i) { return x * static_cast<std::uint32_t>(2 * i + 3) + static_cast<std::uint32_t>(i); }
};

TEST_F(GenCall, BusyScratchRegistersSurviveByPushOrByTheFrameArea) {
  NC_NEED(HaveImages(), "the assembled callees");
  for (bool stackArgs : {false, true}) {
    Restart();
    SCOPED_TRACE(stackArgs ? "frame area" : "push");
    Callee f = stackArgs ? MakeCallee("T_Sum2Pop", true, 0, {{ir::tc_int, 4}, {ir::tc_int, 4}}, ir::tc_int, 4)
                         : MakeCallee("T_Align", true, 0, {}, ir::tc_int, 4);
    std::int32_t x = Load(0, Param(0));
    std::vector<std::int32_t> v;
    for (int i = 0; i < 6; ++i)
      v.push_back(Op(0, ir::o_add, {V(Op(0, ir::o_mul, {V(x), K(2 * i + 3)})), K(i)}));
    std::int32_t r = stackArgs ? Call(0, f, {V(v[0]), V(v[5])})->res : Call(0, f, {})->res;
    std::int32_t sum = r;
    for (int i = 0; i < 6; ++i) sum = Op(0, ir::o_add, {V(sum), V(Op(0, ir::o_mul, {V(v[static_cast<std::size_t>(i)]), K(1 << i)}))});
    Return(0, sum);
    Compiled c = Compile();
    std::string text = Listing(c);
    SCOPED_TRACE(text);
    if (getenv("NC_SHOW")) printf("%s\n", text.c_str());
    bool saved = false;
    for (const char* r : {"eax", "ecx", "edx"}) {
      std::string reg = r;
      saved = saved || (stackArgs ? text.find("], " + reg + ";") != std::string::npos
                                  : text.find("push " + reg) != std::string::npos);
    }
    EXPECT_TRUE(saved);
    for (std::uint32_t xv : ValueTable()) {
      Outcome o = c.Call({xv});
      ASSERT_TRUE(Clean(o));
      std::uint32_t want = stackArgs ? LiveAcross::Value(xv, 0) + 2 * LiveAcross::Value(xv, 5) : 0x1234u;
      for (int i = 0; i < 6; ++i) want += LiveAcross::Value(xv, i) << i;
      EXPECT_EQ(o.eax & (stackArgs ? 0xFFFFFFFFu : 0xFFFFu) , want & (stackArgs ? 0xFFFFFFFFu : 0xFFFFu)) << xv;
    }
  }
}

TEST_F(GenCall, StackBalancedForCalleeAndCallerPoppedArguments) {
  NC_NEED(HaveImages(), "the assembled callees");
  struct Row {
    const char* callee;
    bool ordinary;
    std::uint8_t mc;  // 1: the convention of compiled methods pops for class byte 0
  } rows[] = {{"T_Sum2Pop", true, 0}, {"T_Sum2", false, 0}, {"T_Sum2Pop", false, 1}};
  for (const Row& row : rows) {
    Restart();
    opAttrs::target.mc_kind = row.mc;
    SCOPED_TRACE(row.callee);
    Callee f = MakeCallee(row.callee, row.ordinary, 0, {{ir::tc_int, 4}, {ir::tc_int, 4}}, ir::tc_int, 4);
    std::int32_t a = Load(0, Param(0)), b = Load(0, Param(1));
    std::int32_t r1 = Call(0, f, {V(a), V(b)})->res;
    std::int32_t r2 = Call(0, f, {V(r1), V(a)})->res;
    // A second node: pending argument bytes are given back at a node's end.
    std::int32_t next = Node();
    Goto(0, next);
    std::int32_t r3 = Call(next, f, {V(r2), K(7)})->res;
    Return(next, r3);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    for (std::uint32_t x : {0u, 1u, 0x80000000u, 12345u})
      for (std::uint32_t y : {0u, 3u, 0xFFFFFFFFu}) {
        Outcome o = c.Call({x, y});
        ASSERT_TRUE(Clean(o));
        std::uint32_t s1 = x + 2 * y, s2 = s1 + 2 * x;
        EXPECT_EQ(o.eax, s2 + 14);
      }
  }
  opAttrs::target.mc_kind = 0;
}

TEST_F(GenCall, EspIsAMultipleOf8AtCallsThatAskForIt) {
  NC_NEED(HaveImages(), "the assembled callees");
  // A caller-popped call leaves 0, 1 or 2 words pending; busy scratch
  // registers add saved words; the aligned call must still see ESP % 8 == 0.
  for (int pending : {0, 1, 2})
    for (bool busy : {false, true}) {
      Restart();
      SCOPED_TRACE("pending " + std::to_string(pending) + (busy ? " busy" : ""));
      Callee g = MakeCallee("T_Sum2", false, 0, {{ir::tc_int, 4}, {ir::tc_int, 4}}, ir::tc_void, 0);
      Callee g1 = MakeCallee("T_Sum2", false, 0, {{ir::tc_int, 4}}, ir::tc_void, 0);
      Callee f = MakeCallee("T_Align", true, 0, {}, ir::tc_int, 4);
      std::int32_t x = Load(0, Param(0));
      std::vector<std::int32_t> v;
      if (busy)
        for (int i = 0; i < 6; ++i) v.push_back(Op(0, ir::o_add, {V(Op(0, ir::o_mul, {V(x), K(2 * i + 3)})), K(i)}));
      if (pending == 1) Call(0, g1, {V(x)});
      if (pending == 2) Call(0, g, {V(x), V(x)});
      ir::Triade* call = Call(0, f, {});
      call->flags |= 1ull << 23;
      std::int32_t sum = call->res;
      for (std::int32_t w : v) sum = Op(0, ir::o_add, {V(sum), V(w)});
      Return(0, sum);
      Compiled c = Compile();
      SCOPED_TRACE(Listing(c));
      for (std::uint32_t xv : {0u, 5u, 0xFFFFFFFFu}) {
        Outcome o = c.Call({xv});
        ASSERT_TRUE(Clean(o));
        std::uint32_t want = 0x1234;
        for (int i = 0; busy && i < 6; ++i) want += LiveAcross::Value(xv, i);
        EXPECT_EQ(o.eax, want) << "ESP % 8 at the call: " << ((o.eax - want) >> 16);
      }
    }
}

TEST_F(GenCall, ArgumentCountInAlWhereTheConventionAsksForIt) {
  NC_NEED(HaveImages(), "the assembled callees");
  // Class byte 9 through a procedure number, a register and memory; class
  // byte 0 under the OS2SYSCALL C convention; an ordinary call loads none.
  struct Row {
    std::uint8_t lang, cc;
    bool ordinary;
    int form;  // 0 procedure number, 1 address in a register, 2 address in memory
    int args;
  } rows[] = {{9, 0, false, 0, 2}, {9, 0, false, 0, 0}, {9, 0, false, 1, 3}, {9, 0, false, 2, 1},
              {0, 5, false, 0, 2}, {0, 0, true, 0, 2}};
  for (const Row& row : rows) {
    Restart();
    opAttrs::target.cc_kind = row.cc;
    SCOPED_TRACE("lang " + std::to_string(row.lang) + " form " + std::to_string(row.form) + " args " +
                 std::to_string(row.args));
    std::vector<std::pair<std::uint8_t, std::uint8_t>> params(static_cast<std::size_t>(row.args), {ir::tc_int, 4});
    Callee f;
    {
      opProcs::Proto_rec* r = nullptr;
      f = MakeCallee(row.ordinary ? "T_CountPop8" : "T_Count", row.ordinary, row.lang, {}, ir::tc_int, 4);
      r = opProcs::proto(f.proto);
      std::int32_t offset = opProcs::first_param_offset;
      for (auto [cls, size] : params) {
        r->protoParams.push_back({opProcs::kValueParam, 0, cls, size, opProcs::loc_memory, offset});
        offset += 4;
      }
      r->nParams = row.args;
    }
    std::int32_t g = row.form == 2 ? Global(4, ir::tc_ref) : -1;
    std::int32_t x = Load(0, Param(0));
    ir::Triade* t = Temp(ir::o_call, row.args + 1, ir::tc_int, 4);
    t->proto = f.proto;
    if (row.form == 0) {
      ProcOperand(t->params[0], f.proc);
    } else if (row.form == 1) {
      ir::Triade* a = Temp(ir::o_assign, 1, ir::tc_ref, 4);
      ProcOperand(a->params[0], f.proc);
      Add(0, a);
      Fill(t->params[0], V(a->res));
    } else {
      Fill(t->params[0], V(Load(0, g)));
    }
    for (std::int32_t i = 1; i <= row.args; ++i) Fill(t->params[i], V(x));
    Add(0, t);
    Return(0, Op(0, ir::o_and, {V(t->res), K(0xFF)}));
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    if (g >= 0) SetGlobalWord(g, ImageSymbol("T_Count"));
    Outcome o = c.Call({9});
    ASSERT_TRUE(Clean(o));
    if (row.ordinary) EXPECT_EQ(o.eax, 9u) << "AL kept from the last load";
    else EXPECT_EQ(o.eax, static_cast<std::uint32_t>(row.args));
  }
  opAttrs::target.cc_kind = 0;
}

TEST_F(GenCall, TaggedReferenceResultsAreFixedUp) {
  NC_NEED(HaveImages(), "the assembled callees");
  Callee f = MakeCallee("T_IdentPop", true, 0, {{ir::tc_ref, 4}}, ir::tc_ref, 4);
  std::int32_t g = Global(8);
  std::int32_t a = Load(0, Param(0, ir::tc_ref));
  ir::Triade* call = Call(0, f, {V(a)});
  call->flags |= 1ull << 27;
  Return(0, call->res, ir::tc_ref, 4);
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  SetGlobalWord(g, 0x13572468u);
  Outcome first = c.Call({0x1000});
  ASSERT_TRUE(Clean(first));
  EXPECT_EQ(first.eax, 0x1000u) << "an untagged reference stays";
  std::uint32_t at = c.machine->Place(P().locals[static_cast<std::size_t>(g)].obj);
  Outcome o = c.Call({at + 1});
  ASSERT_TRUE(Clean(o));
  EXPECT_EQ(o.eax, 0x13572468u) << "a tagged one is replaced by the word it points at";
}

TEST_F(GenCall, LongResultIntoItsHome) {
  NC_NEED(HaveImages(), "the assembled callees");
  Callee f = MakeCallee("T_TwiceLongPop", true, 0, {{ir::tc_int, 8}}, ir::tc_int, 8);
  std::int32_t a = Load(0, Param(0, ir::tc_int, 8));
  std::int32_t r = Call(0, f, {V(a)})->res;
  Return(0, r, ir::tc_int, 8);
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  for (std::uint64_t x : {0ull, 1ull, 0x7FFFFFFFull, 0x123456789ull, 0xFFFFFFFFFFFFFFFFull, 0x8000000000000000ull}) {
    Outcome o = c.Call({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x >> 32)});
    ASSERT_TRUE(Clean(o));
    std::uint64_t want = 2 * x;
    EXPECT_EQ(o.eax, static_cast<std::uint32_t>(want));
    EXPECT_EQ(o.edx, static_cast<std::uint32_t>(want >> 32));
  }
}

// A long result stored to its home is still in EDX:EAX after the call: its
// high word is taken from EDX, not loaded back from the home.  With the
// low word taken first or last, and with the high word alone.
TEST_F(GenCall, HighWordOfALongResultComesFromEdx) {
  NC_NEED(HaveImages(), "the assembled callees");
  struct Row {
    const char* name;
    bool lowFirst, low;
  };
  const Row rows[] = {{"low word, then high word", true, true},
                      {"high word, then low word", false, true},
                      {"high word alone", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Restart();
    Callee f = MakeCallee("T_TwiceLongPop", true, 0, {{ir::tc_int, 8}}, ir::tc_int, 8);
    std::int32_t a = Load(0, Param(0, ir::tc_int, 8));
    std::int32_t r = Call(0, f, {V(a)})->res;
    auto lowWord = [&] { return Op(0, ir::o_conv, {V(r)}, ir::tc_int, 4, ir::tc_int, 8); };
    std::int32_t lo = row.lowFirst ? lowWord() : -1;
    std::int32_t hi = Op(0, ir::o_hiword, {V(r)}, ir::tc_int, 4, ir::tc_int, 8);
    if (row.low && !row.lowFirst) lo = lowWord();
    Return(0, row.low ? Op(0, ir::o_sub, {V(hi), V(lo)}) : hi);
    Compiled c = Compile();
    std::string listing = Listing(c);
    SCOPED_TRACE(listing);
    std::size_t call = listing.find("call ");
    ASSERT_NE(call, std::string::npos);
    std::string after = listing.substr(call);
    EXPECT_TRUE(std::regex_search(after, std::regex("mov e[a-z]{2}, edx"))) << "the high word moved from EDX";
    EXPECT_FALSE(std::regex_search(after, std::regex(", dword ptr \\[esp"))) << "no word of the result read back";
    for (std::uint64_t x : {0ull, 1ull, 0x7FFFFFFFull, 0x80000000ull, 0x123456789ull, 0xFFFFFFFFFFFFFFFFull,
                            0x8000000000000000ull}) {
      Outcome o = c.Call({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(x >> 32)});
      ASSERT_TRUE(Clean(o));
      std::uint64_t twice = 2 * x;
      auto h = static_cast<std::uint32_t>(twice >> 32), l = static_cast<std::uint32_t>(twice);
      EXPECT_EQ(o.eax, row.low ? h - l : h) << std::hex << x;
    }
  }
}

TEST_F(GenCall, HaltAndTrapReachTheirRoutinesWithTheirCodes) {
  struct Row {
    std::uint8_t op;
    std::int32_t code;
    std::uint64_t flags;
    const char* routine;
    bool pushed;
  } rows[] = {{ir::o_halt, 3, 0, "V2U_HALT", true},        {ir::o_halt, 0, 0, "V2U_HALT", true},
              {ir::o_trap, 20, 0, "R2A_TRAP_NIL", false}, {ir::o_trap, 6, 0, "R2A_TRAP_DIV", false},
              {ir::o_trap, 0, 0, "R2A_TRAP_INDEX", false}, {ir::o_trap, 7, 0, "V2U_TRAP_F", true},
              {ir::o_trap, 7, 1ull << 9, "V2U_ASSERT_F", true}};
  for (const Row& row : rows) {
    Restart();
    SCOPED_TRACE(std::string(row.routine) + " " + std::to_string(row.code));
    ir::Triade* t = Plain(row.op, 1, ir::tc_int, 4);
    Fill(t->params[0], K(row.code));
    t->flags |= row.flags;
    ControlGraph::PutTriadeLast(P(), t, 0);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    Outcome o = c.Call({});
    EXPECT_EQ(o.routine, row.routine);
    if (row.pushed) {
      std::uint32_t esp = c.machine->Get(UC_X86_REG_ESP), word = 0;
      c.machine->Read(esp + 4, &word, 4);
      EXPECT_EQ(word, static_cast<std::uint32_t>(row.code));
    }
  }
}

// Floating results of callees that destroy every x87 register: the
// values computed before the call and used after it (sent to their homes)
// keep their order in the subtractions, and the result arrives on top,
// from ST(0) or from EAX or EDX:EAX, with the arguments removed.
TEST_F(GenCall, FloatValuesAcrossACallAndFloatResultsArrive) {
  NC_NEED(HaveImages(), "the assembled callees");
  struct Row {
    const char* callee;
    bool ordinary;  // ordinary procedures return reals in ST(0) and remove their arguments
    std::uint8_t size;
  } rows[] = {{"T_TwiceST0Pop", true, 8}, {"T_TwiceRegs", false, 8}, {"T_TwiceFloatST0Pop", true, 4},
              {"T_TwiceFloatRegs", false, 4}};
  auto real = [&](double d, std::uint8_t size) {
    pcK::value_rec* v;
    if (size == 4) {
      auto* f = nc::New<pcNum::float_value>();
      f->val = static_cast<float>(d);
      v = f;
    } else {
      v = Real(d);
    }
    return v;
  };
  for (const Row& row : rows) {
    Restart();
    SCOPED_TRACE(row.callee);
    std::uint8_t s = row.size;
    Callee f = MakeCallee(row.callee, row.ordinary, 0, {{ir::tc_float, s}}, ir::tc_float, s);
    std::int32_t ga = Global(s, ir::tc_float), gb = Global(s, ir::tc_float), gc = Global(s, ir::tc_float);
    std::int32_t gr = Global(s, ir::tc_float);
    auto onStack = [&](std::int32_t g) {
      std::int32_t v = Op(0, ir::o_mul, {V(Load(0, g)), K(1, ir::tc_float, s)}, ir::tc_float, s);
      ir::ParConst(last_->params[1], real(1.0, s));
      last_->params[1]->typeClass = ir::tc_float;
      last_->params[1]->size = s;
      return v;
    };
    // a - (b - f(c)) with a and b computed before the call.
    std::int32_t a = onStack(ga), b = onStack(gb);
    std::int32_t r = Call(0, f, {V(Load(0, gc))})->res;
    std::int32_t inner = Op(0, ir::o_sub, {V(b), V(r)}, ir::tc_float, s);
    Stmt(0, ir::o_storemem, {A(gr, 0), V(Op(0, ir::o_sub, {V(a), V(inner)}, ir::tc_float, s))}, ir::tc_float, s);
    ReturnNothing(0);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    auto set = [&](std::int32_t g, double d) {
      if (s == 8) {
        std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
        SetGlobalWord(g, static_cast<std::uint32_t>(bits));
        SetGlobalWord(g, static_cast<std::uint32_t>(bits >> 32), 4);
      } else {
        SetGlobalWord(g, std::bit_cast<std::uint32_t>(static_cast<float>(d)));
      }
    };
    for (auto [x, y, z] : {std::tuple{10.0, 3.0, 0.5}, std::tuple{-1.5, 2.0, 4.0}, std::tuple{0.0, 0.0, -0.25}}) {
      set(ga, x);
      set(gb, y);
      set(gc, z);
      Outcome o = c.Call({});
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ((c.machine->Get(UC_X86_REG_FPSW) >> 11) & 7, 0u) << "the x87 stack is not empty";
      double got = s == 8 ? std::bit_cast<double>(GlobalWord(gr) | static_cast<std::uint64_t>(GlobalWord(gr, 4)) << 32)
                          : static_cast<double>(std::bit_cast<float>(GlobalWord(gr)));
      EXPECT_EQ(got, x - (y - 2 * z)) << x << " " << y << " " << z;
    }
  }
}

}  // namespace
}  // namespace x86_test

namespace x86_test {
namespace {

// Callers keep values in the scratch registers that a callee's recorded
// register-use word leaves out.  So the word must hold every scratch
// register the procedure changes: those its code writes, those the
// prologue uses (a clean frame is cleared through EAX and ECX) and those
// its own calls destroy.  Each procedure runs with known values in EAX,
// ECX and EDX; a register that comes back changed must be in the word.
TEST_F(GenCall, RegisterUseWordHoldsEveryScratchRegisterTheProcedureChanges) {
  NC_NEED(HaveImages(), "the assembled callees");
  enum Shape { kCallKeepsValue, kVoidCall, kCleanFrame, kDivision, kShift, kPlain };
  struct Row {
    Shape shape;
    const char* name;
    std::uint32_t mustHold;  // registers the word must hold whatever the run shows
  } rows[] = {
      {kCallKeepsValue, "a call of a callee that destroys EAX, ECX and EDX, a value kept across it", 7},
      {kVoidCall, "a call whose result is dropped", 7},
      {kCleanFrame, "a clean frame of 64 bytes", 3},
      {kDivision, "a division", 0},
      {kShift, "a shift by a variable count", 0},
      {kPlain, "an addition", 0},
  };
  for (const Row& row : rows) {
    Restart();
    SCOPED_TRACE(row.name);
    P().cleanStackFrame = row.shape == kCleanFrame;
    // The procedure has the prototype of a callee of two ints and an int.
    Callee shape = MakeCallee("own", true, 0, {{ir::tc_int, 4}, {ir::tc_int, 4}}, ir::tc_int, 4);
    std::int16_t own = OwnProcNumber("own", shape.proto);
    std::int32_t result = -1;
    if (row.shape == kCleanFrame) {
      // The word read back from the cleared frame: the body needs EAX only.
      std::int32_t l = FrameLocal(ir::tc_rec, 4);
      P().locals[static_cast<std::size_t>(l)].size = 64;
      P().locals[static_cast<std::size_t>(l)].align = 4;
      result = Op(0, ir::o_loadmem, {A(l, 60)});
    } else {
      std::int32_t a = Load(0, Param(0)), b = Load(0, Param(1));
      switch (row.shape) {
        case kCallKeepsValue: {
          Callee f = MakeCallee("T_Align", true, 0, {}, ir::tc_int, 4);
          std::int32_t kept = Op(0, ir::o_add, {V(Op(0, ir::o_mul, {V(a), K(3)})), V(b)});
          result = Op(0, ir::o_add, {V(kept), V(Call(0, f, {})->res)});
          break;
        }
        case kVoidCall: {
          Callee g = MakeCallee("T_Sum2", false, 0, {{ir::tc_int, 4}, {ir::tc_int, 4}}, ir::tc_void, 0);
          Call(0, g, {V(a), V(b)});
          result = Op(0, ir::o_sub, {V(a), V(b)});
          break;
        }
        case kDivision: result = Op(0, ir::o_div, {V(a), V(b)}); break;
        case kShift: result = Op(0, ir::o_shl, {V(a), V(b)}); break;
        default: result = Op(0, ir::o_add, {V(a), V(b)}); break;
      }
    }
    Return(0, result);
    Compiled c = Compile();
    P().procNo = -1;
    P().cleanStackFrame = false;
    SCOPED_TRACE(Listing(c));
    ASSERT_TRUE(opProcs::proc_has_addr(own));
    std::uintptr_t word = 0;
    opProcs::get_proc_addr(own, word);
    std::uint32_t scratch = static_cast<std::uint32_t>(word) & 7u;
    EXPECT_EQ(scratch & row.mustHold, row.mustHold) << "word " << word;
    for (std::uint32_t x : {7u, 100u, 0xFFFFFFF0u})
      for (std::uint32_t y : {1u, 3u}) {
        Outcome o = c.Call({x, y});
        ASSERT_TRUE(Clean(o, 8));
        std::uint32_t changed = (o.eax != kScratchIn[0] ? 1u : 0u) | (o.ecx != kScratchIn[1] ? 2u : 0u) |
                                (o.edx != kScratchIn[2] ? 4u : 0u);
        EXPECT_EQ(changed & ~scratch, 0u) << "changed " << changed << ", word " << word;
      }
  }
}

}  // namespace
}  // namespace x86_test
