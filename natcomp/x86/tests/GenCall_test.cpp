// Calls, pushes, returns, halt and trap generated and executed: the callees
// of Callees.s destroy EAX, ECX, EDX and the x87 registers, so a value the
// caller keeps in them must have been saved; every run checks the canaries
// in EBX, ESI, EDI and EBP and that ESP comes back.
#include "natcomp/codegen/opProcs.h"
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

class GenCall : public GenTest {
public:
  void SetUp() override {
    GenTest::SetUp();
    opAttrs::cc_kind = 0;
    opAttrs::mc_kind = 0;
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
    opProcs::procs[static_cast<std::size_t>(c.proc)].proto = c.proto;
    opProcs::procs[static_cast<std::size_t>(c.proc)].pflags = opProcs::pf_external;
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

}  // namespace
}  // namespace x86_test
