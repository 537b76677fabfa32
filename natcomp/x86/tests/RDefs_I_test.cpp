// The node register state: registers inherited at a join only when every
// predecessor leaves the same variable in them, EAX for a value that is
// returned, and the rotations and moves of fi copies, emitted through the
// binary encoder and run under libunicorn: a rotation of three variables
// in registers, in homes or mixed leaves each with its predecessor's old
// value; 8-byte values are copied between homes in two halves, 10-byte
// ones through the x87 stack; a register a fi copy has filled is no scratch
// register for the copies after it, and with every register busy a copy
// between homes keeps every register's value.
#include <unicorn/unicorn.h>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/x86/RDefs_I.h"
#include "natcomp/x86/tests/EmitBin_harness.h"
#include "natcomp/x86/tests/SelectFixture.h"
#include "natcomp/emit/tests/TestEmitter.h"

namespace x86_test {
namespace {

constexpr std::uint32_t kFrame = kData + 0x200;  // EBP while the code runs

class RegisterStateTest : public SelectTest {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    CodeDef::Init();
    EmitBin::Init();
    Emit::current = EmitBin::InitOutput(&opAttrs::unit);
    r386::Emitter(P()) = r386::Output(P()) = Emit::current;
    Emit::current->Init();
    r386::Code(P()).frameReg = Emit::EBP;
    r386::Code(P()).frameDisp = 0;
    Emit::BindProc(r386::Code(P()), &r386::Trial(P()), r386::Output(P()));
    ControlGraph::AddNode(P());
    r386::Code(P()).layout.nodes.assign(4, LinkProc::NodeInfoType{});
    CodeDef::NewSegment(seg);
    r386::Code(P()).layout.nodes[0].code = seg;
    Emit::current->BeginNode(0, seg);
  }
  void TearDown() override {
    Emit::current = &Emit::testTrial;
    SelectTest::TearDown();
  }

  // A variable of the class and size defined in node 0.
  std::int32_t Var(std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    ir::Triade* t = Put(0, Temp(ir::o_assign, 1, cls, size));
    Const(t->params[0], 0, 4);
    return t->res;
  }
  // Gives v a home at the frame offset: a local of the procedure.
  void Home(std::int32_t v, std::int32_t offset) {
    std::int32_t l = ir::NewLocal(P(), nc::StrOf("h"), -1, 4);
    P().locals[static_cast<std::size_t>(l)].frameOffset = offset;
    RDefs::Location& loc = RDefs::Loc(P(), v);
    loc.kind = RDefs::nt_val;
    loc.local = l;
    loc.offset = 0;
  }
  void InRegister(std::int32_t v, std::uint8_t r) {
    RDefs::Loc(P(), v).kind = RDefs::nt_reg;
    RDefs::Loc(P(), v).reg = r;
  }

  std::unique_ptr<Machine> Run(const std::function<void(Machine&)>& before) {
    auto m = std::make_unique<Machine>();
    m->Load(*seg);
    m->Set(UC_X86_REG_EBP, kFrame);
    before(*m);
    EXPECT_EQ(m->Run(), UC_ERR_OK);
    return m;
  }
  static std::uint32_t At(Machine& m, std::int32_t offset) {
    std::uint32_t v = 0;
    m.Read(kFrame + static_cast<std::uint32_t>(offset), &v, 4);
    return v;
  }
  static void Put32(Machine& m, std::int32_t offset, std::uint32_t v) {
    m.Write(kFrame + static_cast<std::uint32_t>(offset), &v, 4);
  }

  CodeDef::segm_desc* seg = nullptr;
};

TEST_F(RegisterStateTest, RegisterKeptAtAJoinOnlyWhenEveryPredecessorAgrees) {
  // 0 -> 2, 1 -> 2.
  ControlGraph::AddNode(P());
  ControlGraph::AddNode(P());
  ControlGraph::NewArc(P(), 0, 2, 1, 0);
  ControlGraph::NewArc(P(), 1, 2, 1, 0);
  std::int32_t v = Var(), w = Var();
  Locations();
  r386::Code(P()).layout.nodes[0].EndRegVar(Emit::EBX) = v;
  r386::Code(P()).layout.nodes[1].EndRegVar(Emit::EBX) = v;
  r386::Code(P()).layout.nodes[0].EndRegVar(Emit::ESI) = v;
  r386::Code(P()).layout.nodes[1].EndRegVar(Emit::ESI) = w;
  r386::Code(P()).layout.nodes[2].code = seg;
  RDefs::hook->BeginNode(P(), 2, false);
  EXPECT_EQ(reg386::RegVar(P(), Emit::EBX), v);
  EXPECT_EQ(reg386::RegVar(P(), Emit::ESI), -1);
  EXPECT_EQ(reg386::UseCount(P(), Emit::ESP), reg386::kNeverFree);
  EXPECT_EQ(reg386::UseCount(P(), Emit::EBP), reg386::kNeverFree);
  // At the end the state block goes into the node's record.
  Put(2, Plain(ir::o_ret, 0, ir::tc_void, 0));
  RDefs::hook->EndNode(P(), 2);
  EXPECT_EQ(r386::Code(P()).layout.nodes[2].EndRegVar(Emit::EBX), v);
}

TEST_F(RegisterStateTest, ReturnedValueGetsEax) {
  std::int32_t v = Var();
  ir::Triade* r = Put(0, Plain(ir::o_retval, 1, ir::tc_int, 4));
  Use(r->params[0], v);
  Locations();
  reg386::Regs(P()).allowedRegs = 0xCF;
  EXPECT_FALSE(RDefs::hook->AssignReg(P(), v, nullptr));
  EXPECT_EQ(RDefs::Loc(P(), v).reg, Emit::EAX);
  // Not when it lives across a call.
  std::int32_t u = Var();
  ir::Triade* r2 = Put(0, Plain(ir::o_retval, 1, ir::tc_int, 4));
  Use(r2->params[0], u);
  Locations();
  P().vars[static_cast<std::size_t>(u)].crossings |= Color::cr_call;
  reg386::ClearNodeState(P());
  reg386::StandIn::record = true;
  RDefs::hook->AssignReg(P(), u, nullptr);
  // The allocator chooses, EAX not bound for it.
  ASSERT_FALSE(reg386::StandIn::calls.empty());
  EXPECT_EQ(reg386::StandIn::calls[0].rfind("AllocVarReg(" + std::to_string(u) + ",", 0), 0u);
  EXPECT_NE(RDefs::Loc(P(), u).reg, Emit::kNoReg);
}

TEST_F(RegisterStateTest, RotationsLeaveEachVariableItsPredecessorsValue) {
  // Where a, b, c live: 0 register, 1 home.
  for (int shape = 0; shape < 8; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    Fresh();
    ControlGraph::AddNode(P());
    r386::Code(P()).frameReg = Emit::EBP;
    r386::Emitter(P()) = r386::Output(P()) = Emit::current;
    Emit::BindProc(r386::Code(P()), &r386::Trial(P()), r386::Output(P()));
    r386::Code(P()).layout.nodes.assign(4, LinkProc::NodeInfoType{});
    CodeDef::NewSegment(seg);
    r386::Code(P()).layout.nodes[0].code = seg;
    Emit::current->BeginNode(0, seg);
    std::int32_t vars[3] = {Var(), Var(), Var()};
    Locations();
    const std::uint8_t regs[3] = {Emit::EBX, Emit::ESI, Emit::EDI};
    const int ucRegs[3] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI};
    for (int i = 0; i < 3; ++i) {
      if ((shape >> i) & 1) Home(vars[i], -4 * (i + 1));
      else InRegister(vars[i], regs[i]);
    }
    reg386::ClearNodeState(P());
    reg386::Regs(P()).allowedRegs = 0x07;  // EAX, ECX, EDX for the scratch register
    RDefs::hook->RotateVars(P(), {vars[0], vars[1], vars[2]}, 3);
    // The values back to memory for reading.
    for (int i = 0; i < 3; ++i)
      if (((shape >> i) & 1) == 0) Emit::current->StoreReg(MemAddr(Emit::EBP, kNoReg, 0, 16 + 4 * i), regs[i], 4);
    auto m = Run([&](Machine& mm) {
      for (int i = 0; i < 3; ++i) {
        if ((shape >> i) & 1) Put32(mm, -4 * (i + 1), 100 + i);
        else mm.Set(ucRegs[i], 100 + i);
      }
    });
    auto value = [&](int i) { return ((shape >> i) & 1) ? At(*m, -4 * (i + 1)) : At(*m, 16 + 4 * i); };
    EXPECT_EQ(value(0), 102u);  // a has c's old value
    EXPECT_EQ(value(1), 100u);  // b has a's
    EXPECT_EQ(value(2), 101u);  // c has b's
  }
}

// A copy into a register variable, then one between two homes: the
// second takes its scratch register elsewhere, the first's value stays.
TEST_F(RegisterStateTest, MoveBetweenHomesKeepsTheRegisterAnEarlierCopyFilled) {
  std::int32_t v = Var(), u = Var(), w = Var(), x = Var();
  ir::Triade* use = Put(0, Plain(ir::o_retval, 2, ir::tc_int, 4));
  Use(use->params[0], u);
  Use(use->params[1], x);
  Locations();
  InRegister(v, Emit::ESI);
  Home(u, -8);
  Home(w, -12);
  Home(x, -16);
  reg386::ClearNodeState(P());
  reg386::Regs(P()).allowedRegs = (1u << Emit::ESI) | (1u << Emit::EDI);
  RDefs::hook->EmitMove(P(), v, use->params[0]);
  RDefs::hook->EmitMove(P(), w, use->params[1]);
  Emit::current->StoreReg(MemAddr(Emit::EBP, kNoReg, 0, 16), Emit::ESI, 4);
  auto m = Run([&](Machine& mm) {
    Put32(mm, -8, 0x1111);
    Put32(mm, -16, 0x2222);
  });
  EXPECT_EQ(At(*m, 16), 0x1111u);  // v
  EXPECT_EQ(At(*m, -12), 0x2222u);  // w
}

TEST_F(RegisterStateTest, EightByteMoveBetweenHomesInTwoHalves) {
  std::int32_t v = Var(ir::tc_int, 8), u = Var(ir::tc_int, 8);
  ir::Triade* use = Put(0, Plain(ir::o_retval, 1, ir::tc_int, 8));
  Use(use->params[0], u);
  Locations();
  Home(v, -16);
  Home(u, -32);
  reg386::ClearNodeState(P());
  RDefs::hook->EmitMove(P(), v, use->params[0]);
  auto m = Run([&](Machine& mm) {
    Put32(mm, -32, 0x55667788);
    Put32(mm, -28, 0x11223344);
  });
  EXPECT_EQ(At(*m, -16), 0x55667788u);
  EXPECT_EQ(At(*m, -12), 0x11223344u);
}

TEST_F(RegisterStateTest, CopiesAfterARegisterCopyLeaveItsValue) {
  // A node's fi copies: v (EBX) := a, then the 8-byte w := u and the 4-byte
  // x := y between homes.  EBX was the only free register.
  std::int32_t v = Var(), a = Var(), w = Var(ir::tc_int, 8), u = Var(ir::tc_int, 8), x = Var(), y = Var();
  ir::Triade* use = Put(0, Plain(ir::o_retval, 3, ir::tc_int, 4));
  Use(use->params[0], a);
  Use(use->params[1], u);
  Use(use->params[2], y);
  Locations();
  InRegister(v, Emit::EBX);
  Home(a, -40);
  Home(w, -16);
  Home(u, -32);
  Home(x, -48);
  Home(y, -52);
  reg386::ClearNodeState(P());
  reg386::Regs(P()).allowedRegs = reg386::Bit(Emit::EBX);
  RDefs::hook->EmitMove(P(), v, use->params[0]);
  RDefs::hook->EmitMove(P(), w, use->params[1]);
  RDefs::hook->EmitMove(P(), x, use->params[2]);
  // The registers back to memory for reading.
  const std::uint8_t regs[6] = {Emit::EAX, Emit::ECX, Emit::EDX, Emit::EBX, Emit::ESI, Emit::EDI};
  const int ucRegs[6] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                         UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI};
  for (int i = 0; i < 6; ++i) Emit::current->StoreReg(MemAddr(Emit::EBP, kNoReg, 0, 16 + 4 * i), regs[i], 4);
  auto m = Run([&](Machine& mm) {
    Put32(mm, -40, 7);
    Put32(mm, -32, 0x55667788);
    Put32(mm, -28, 0x11223344);
    Put32(mm, -52, 99);
    for (int i = 0; i < 6; ++i) mm.Set(ucRegs[i], 1000 + i);
  });
  EXPECT_EQ(At(*m, 16 + 4 * 3), 7u);  // EBX holds v's new value
  for (int i = 0; i < 6; ++i) {
    if (regs[i] == Emit::EBX) continue;
    EXPECT_EQ(At(*m, 16 + 4 * i), 1000u + i) << "register " << int(regs[i]);
  }
  EXPECT_EQ(At(*m, -16), 0x55667788u);
  EXPECT_EQ(At(*m, -12), 0x11223344u);
  EXPECT_EQ(At(*m, -48), 99u);
}

TEST_F(RegisterStateTest, TenByteMoveThroughTheX87Stack) {
  std::int32_t v = Var(ir::tc_float, 10), u = Var(ir::tc_float, 10);
  ir::Triade* use = Put(0, Plain(ir::o_retval, 1, ir::tc_float, 10));
  Use(use->params[0], u);
  Locations();
  Home(v, -16);
  Home(u, -32);
  reg386::ClearNodeState(P());
  RDefs::hook->EmitMove(P(), v, use->params[0]);
  // An extended real whose low bytes a copy by words would also keep, and
  // whose sign and exponent (bytes 8 and 9) only a 10-byte copy carries.
  const std::uint8_t ext[10] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0xBF};
  auto m = Run([&](Machine& mm) { mm.Write(kFrame - 32, ext, 10); });
  std::uint8_t got[10] = {};
  m->Read(kFrame - 16, got, 10);
  EXPECT_EQ(std::memcmp(got, ext, 10), 0);
}

}  // namespace
}  // namespace x86_test
