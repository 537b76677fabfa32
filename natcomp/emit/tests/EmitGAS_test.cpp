#include "natcomp/emit/EmitGAS.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/AddressModes.h"
#include "natcomp/emit/tests/AsmCompare.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/emit/tests/TestEmitter.h"
#include "testsupport/TestSupport.h"

namespace {

using Emit::AddrMode;
using emit_test::MemAddr;
using emit_test::Assemble;
using emit_test::Decoded;
using emit_test::Disassemble;
using emit_test::HaveTools;
using emit_test::Join;
using emit_test::Lines;
using emit_test::Normalise;
using Calls = std::function<void(Emit::SelfRec&)>;

// Locals of the test procedure: 0 a frame slot at -8, 1 a static "gvar".
constexpr std::int32_t kFrameLocal = 0, kStatic = 1;
std::int16_t procNo = -1;

pcK::object_rec* Plain(const char* name, std::uint8_t mode) {
  auto* o = nc::New<pcK::object_rec>();
  o->mode = mode;
  o->lang = 2;  // plain external name
  o->name = nc::StrOf(name);
  return o;
}

// The test procedure (its locals) and its emission state, to which the
// emitters are bound.
ir::Proc& TestProc() {
  static ir::Proc p;
  return p;
}
Emit::ProcCode& TestCode() {
  static Emit::ProcCode code;
  return code;
}

// A fresh class and procedure, generated in the given form; the current
// emitter is the output emitter, at the start of node 0.
CodeDef::segm_desc* Start(bool text, std::uint32_t extraOptions = 0, const char* procName = "proc") {
  emit_test::FreshEnvironment();
  opAttrs::target.option_word = (text ? std::uint32_t{Options::kGenAsm} : 0u) | extraOptions;
  EmitGAS::Init();
  CodeDef::Init();
  emit_test::StartRoutineTables();
  opAttrs::unit.float_used = 0;
  ir::Proc& p = TestProc();
  p.locals.assign(2, ir::LocalType{});
  p.locals[kFrameLocal].owner = -1;
  p.locals[kFrameLocal].frameOffset = -8;
  p.locals[kStatic].owner = 0;
  p.locals[kStatic].obj = Plain("gvar", pcK::ob_var);
  p.nLocals = 2;
  procNo = opProcs::new_proc(Plain("callee", pcK::ob_proc));
  p.obj = Plain(procName, pcK::ob_proc);
  TestCode() = Emit::ProcCode{};
  TestCode().proc = &p;
  TestCode().frameReg = Emit::EBP;
  Emit::InitTrapRoutines();
  Emit::current = text ? EmitGAS::InitOutput(&opAttrs::unit) : EmitBin::InitOutput(&opAttrs::unit);
  Emit::BindProc(TestCode(), nullptr, Emit::current);
  Emit::current->ClearTrapUsage();
  TestCode().layout.Reset(2);
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  TestCode().layout.nodes[0].code = seg;
  Emit::current->BeginNode(0, seg);
  return seg;
}

Lines TextOf(const CodeDef::segm_desc* seg) {
  Lines out;
  for (std::int32_t i = 0; i < seg->length; ++i) out.emplace_back(seg->Line(i));
  return out;
}

Lines TextOfCalls(const Calls& calls, std::uint32_t extraOptions = 0) {
  CodeDef::segm_desc* seg = Start(true, extraOptions);
  calls(*Emit::current);
  return TextOf(seg);
}

// Address modes.
AddrMode Local(std::int32_t local, std::int32_t offset = 0, std::uint8_t base = Emit::kNoReg) {
  AddrMode am = MemAddr(base, Emit::kNoReg, 0, offset);
  am.local = local;
  return am;
}

AddrMode Proc() {
  AddrMode am;
  am.proc = procNo;
  return am;
}


// ---------------------------------------------------------------------------
// Lines as written

struct LineCase {
  const char* what;
  Calls calls;
  Lines expected;
};

TEST(EmitGAS, LinesAsWritten) {
  const std::vector<LineCase> cases = {
      {"store 0 into a frame slot", [](Emit::SelfRec& e) { e.StoreImm(MemAddr(Emit::EBP, Emit::kNoReg, 0, -8), 0, 4); },
       {"\tmovl\t$0, -8(%ebp)"}},
      {"frame local through its offset",
       [](Emit::SelfRec& e) { e.StoreImm(Local(kFrameLocal, 0, Emit::EBP), 0, 4); },
       {"\tmovl\t$0, -8(%ebp)"}},
      {"add ecx to eax", [](Emit::SelfRec& e) { e.BinOpReg(Emit::op_add, Emit::EAX, Emit::ECX, 4); },
       {"\taddl\t%ecx, %eax"}},
      {"widen al", [](Emit::SelfRec& e) { e.MovzxReg(Emit::EAX, Emit::AL, 4, 1); }, {"\tmovzbl\t%al, %eax"}},
      {"label and jump",
       [](Emit::SelfRec& e) {
         e.PlaceLabel(12);
         e.JccLabel(Emit::cc_ne, 12);
       },
       {"L12:", "\tjne\tL12"}},
      {"smallest integer", [](Emit::SelfRec& e) { e.LoadImm(Emit::EAX, INT32_MIN, 4); },
       {"\tmovl\t$0x80000000, %eax"}},
      {"operand 0", [](Emit::SelfRec& e) { e.LoadMem(Emit::ECX, MemAddr(Emit::kNoReg), 4); }, {"\tmovl\t0, %ecx"}},
      {"static alone", [](Emit::SelfRec& e) { e.LoadMem(Emit::ECX, Local(kStatic), 4); }, {"\tmovl\tgvar, %ecx"}},
      {"static minus", [](Emit::SelfRec& e) { e.LoadMem(Emit::ECX, Local(kStatic, -4), 4); },
       {"\tmovl\tgvar-4, %ecx"}},
      {"static plus, indexed",
       [](Emit::SelfRec& e) {
         AddrMode am = Local(kStatic, 8, Emit::EAX);
         am.index.reg = Emit::ECX;
         am.scale = Emit::scale4;
         e.LoadMem(Emit::EDX, am, 4);
       },
       {"\tmovl\tgvar+8(%eax, %ecx, 4), %edx"}},
      {"index without base", [](Emit::SelfRec& e) { e.Lea(Emit::EAX, MemAddr(Emit::kNoReg, Emit::ECX, 0x80, 0)); },
       {"\tleal\t(, %ecx, 4), %eax"}},
      {"esp as index becomes the base",
       [](Emit::SelfRec& e) { e.LoadMem(Emit::EAX, MemAddr(Emit::EAX, Emit::ESP, 0, 4), 4); },
       {"\tmovl\t4(%esp, %eax), %eax"}},
      {"procedure address", [](Emit::SelfRec& e) { e.PushAddr(Proc()); }, {"\tpushl\t$callee"}},
      {"jump table low -1", [](Emit::SelfRec& e) { e.JmpTable(Emit::EAX, -1, 3); }, {"\tjmp\t*L3-4(,%eax,4)"}},
      {"jump table low 0", [](Emit::SelfRec& e) { e.JmpTable(Emit::EAX, 0, 3); }, {"\tjmp\t*L3(,%eax,4)"}},
      {"jump table low 2", [](Emit::SelfRec& e) { e.JmpTable(Emit::ECX, 2, 3); }, {"\tjmp\t*L3+8(,%ecx,4)"}},
      {"rep prefixes on their own lines",
       [](Emit::SelfRec& e) {
         e.RepMovsb();
         e.RepStosd();
         e.RepMovsd();
         e.RepStosb();
       },
       {"\trep", "\tmovsb", "\trep", "\tstosl", "\trep", "\tmovsl", "\trep", "\tstosb"}},
      {"cdq", [](Emit::SelfRec& e) { e.Cwd(4); }, {"\tcdq"}},
      {"ret n", [](Emit::SelfRec& e) { e.Ret(8); }, {"\tret\t$8"}},
      {"setcc without suffix",
       [](Emit::SelfRec& e) {
         e.SetccReg(Emit::AL, Emit::cc_e);
         e.SetccMem(MemAddr(Emit::EAX), Emit::cc_ae);
       },
       {"\tsete\t%al", "\tsetnc\t(%eax)"}},
      {"cmpxchg in AT&T order",
       [](Emit::SelfRec& e) {
         e.LockCmpxchg(MemAddr(Emit::EAX), Emit::ECX, 4, false, false);
         e.LockCmpxchg(MemAddr(Emit::EAX), Emit::ECX, 4, true, false);
       },
       {"\tcmpxchgl\t%ecx, (%eax)", "\tlock\tcmpxchgl\t%ecx, (%eax)"}},
      {"generic lock skipped at run time",
       [](Emit::SelfRec& e) { e.LockCmpxchg(MemAddr(Emit::EAX), Emit::ECX, 4, true, true); },
       {"\tcmpl\t$0, R2A_multiCPUenv", "\tje\t1f", "\tlock", "1:", "\tcmpxchgl\t%ecx, (%eax)"}},
      {"x87 integer suffixes",
       [](Emit::SelfRec& e) {
         e.FIcompMem(MemAddr(Emit::EAX), 2);
         e.FIcompMem(MemAddr(Emit::EAX), 4);
         e.FIldMem(MemAddr(Emit::EAX), 2);
         e.FIldMem(MemAddr(Emit::EAX), 4);
         e.FIldMem(MemAddr(Emit::EAX), 8);
         e.FIArithMem(Emit::f_sub, MemAddr(Emit::EAX), 2);
       },
       {"\tficomps\t(%eax)", "\tficompl\t(%eax)", "\tfilds\t(%eax)", "\tfildl\t(%eax)", "\tfildll\t(%eax)",
        "\tfisubs\t(%eax)"}},
      {"x87 register forms",
       [](Emit::SelfRec& e) {
         e.FArithSt(Emit::f_sub, 2);
         e.FArithToSt(Emit::f_sub, 1);
         e.FArithToSt(Emit::f_divr, 1);
         e.FArithToSt(Emit::f_mul, 3);
         e.FArithPop(Emit::f_div, 1);
         e.FArithPop(Emit::f_subr, 1);
       },
       {"\tfsub\t%st(2), %st", "\tfsubr\t%st, %st(1)", "\tfdiv\t%st, %st(1)", "\tfmul\t%st, %st(3)",
        "\tfdivrp\t%st, %st(1)", "\tfsubp\t%st, %st(1)"}},
      {"status word without wait", [](Emit::SelfRec& e) { e.FStswAX(); }, {"\tfnstsw\t%ax"}},
      {"table forms",
       [](Emit::SelfRec& e) {
         e.LoadTable(Emit::EAX, Emit::ECX, Plain("V2U_INCLs", pcK::ob_cons), 4);
         e.BinOpTable(Emit::op_or, Emit::EDX, Emit::ECX, Plain("V2U_INCLs", pcK::ob_cons), 4);
       },
       {"\tmovl\tV2U_INCLs(,%ecx,4),%eax", "\torl\tV2U_INCLs(,%ecx,4),%edx"}},
      {"run-time calls",
       [](Emit::SelfRec& e) {
         e.CallStd(opStd::std_trap_nil);
         e.FloatToIntTrunc(8);
         e.CallReg(Emit::EBX);
         e.CallMem(MemAddr(Emit::EAX, Emit::kNoReg, 0, 12));
         e.CallDirect(Proc());
       },
       {"\tcall\tR2A_TRAP_NIL", "\tcall\tR2A_dtoi64trunc", "\tcall\t*%ebx", "\tcall\t*12(%eax)",
        "\tcall\tcallee"}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(TextOfCalls(c.calls), c.expected) << c.what;
}

TEST(EmitGAS, DotPrefixedLabels) {
  emit_test::FreshEnvironment();
  emit_test::SetOption("DOTPREFIXEDLABELS", true);
  opAttrs::target.option_word = Options::kGenAsm;
  EmitGAS::Init();
  Emit::current = EmitGAS::InitOutput(&opAttrs::unit);
  Emit::BindProc(TestCode(), nullptr, Emit::current);
  CodeDef::segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  Emit::current->BeginNode(0, seg);
  std::int32_t a = -1, b = -1;
  Emit::current->NewLabel(a);
  Emit::current->NewLabel(b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  Emit::current->PlaceLabel(b);
  Emit::current->JccLabel(Emit::cc_jmp, b);
  Emit::current->JumpTableEntry(a);
  EXPECT_EQ(TextOf(seg), (Lines{".L1:", "\tjmp\t.L1", "\t.long .L0"}));
}

TEST(EmitGAS, NewLabelHereGoesFirst) {
  CodeDef::segm_desc* seg = Start(true);
  Emit::current->PushReg(Emit::EAX);
  std::int32_t label = -1;
  Emit::current->NewLabelHere(label);
  EXPECT_EQ(TextOf(seg), (Lines{"L0:", "\tpushl\t%eax"}));
  EXPECT_TRUE(Emit::current->IsSegmentEmpty(0, nc::New<CodeDef::segm_desc>()));
  EXPECT_FALSE(Emit::current->IsSegmentEmpty(0, seg));
}

TEST(EmitGAS, InternalErrors) {
  const std::vector<std::pair<const char*, Calls>> cases = {
      {"esp base and index", [](Emit::SelfRec& e) { e.LoadMem(Emit::EAX, MemAddr(Emit::ESP, Emit::ESP, 0, 0), 4); }},
      {"esp index scaled", [](Emit::SelfRec& e) { e.LoadMem(Emit::EAX, MemAddr(Emit::EAX, Emit::ESP, 0x40, 0), 4); }},
      {"bad scale", [](Emit::SelfRec& e) { e.LoadMem(Emit::EAX, MemAddr(Emit::EAX, Emit::ECX, 0x20, 0), 4); }},
      {"bad size", [](Emit::SelfRec& e) { e.LoadImm(Emit::EAX, 1, 3); }},
      {"bad register", [](Emit::SelfRec& e) { e.PushReg(9); }},
      {"shift 2", [](Emit::SelfRec& e) { e.ShiftImm(2, Emit::EAX, 1, 4); }},
      {"x87 op 2", [](Emit::SelfRec& e) { e.FArithSt(2, 1); }},
      {"x87 byte", [](Emit::SelfRec& e) { e.FOp(0x12); }},
      {"fiarith size 8", [](Emit::SelfRec& e) { e.FIArithMem(Emit::f_add, MemAddr(Emit::EAX), 8); }},
      {"call of a constant address", [](Emit::SelfRec& e) { e.CallImm(); }},
      {"trap kind 1", [](Emit::SelfRec& e) { e.TrapIf(Emit::cc_e, 1, xiEnv::TPOS()); }},
      {"address with a register", [](Emit::SelfRec& e) { e.PushAddr(MemAddr(Emit::EAX)); }},
      {"call target with a register", [](Emit::SelfRec& e) { e.CallDirect(MemAddr(Emit::EAX)); }},
      {"variable and procedure",
       [](Emit::SelfRec& e) {
         AddrMode am = Local(kStatic);
         am.proc = procNo;
         e.LoadMem(Emit::EAX, am, 4);
       }},
      {"type descriptor of a scalar",
       [](Emit::SelfRec& e) {
         auto* t = nc::New<pcK::struct_rec>();
         t->mode = pcK::ty_integer;
         e.PushTypeDescIndex(t);
       }},
      {"counted jump into an instruction",
       [](Emit::SelfRec& e) {
         e.JccRel(Emit::cc_e, 1, false);
         e.BinOpReg(Emit::op_sub, Emit::EAX, Emit::EAX, 4);
       }},
      {"counted jump back into an instruction",
       [](Emit::SelfRec& e) {
         e.BinOpReg(Emit::op_sub, Emit::EAX, Emit::EAX, 4);
         e.JccRel(Emit::cc_e, -3, false);
       }},
  };
  for (const auto& [what, calls] : cases) EXPECT_THROW(TextOfCalls(calls), nc::InternalFailure) << what;
  // A line reaching 1024 characters.
  EXPECT_THROW(TextOfCalls([](Emit::SelfRec& e) {
                 auto* o = Plain(std::string(1100, 'x').c_str(), pcK::ob_proc);
                 e.LoadTable(Emit::EAX, Emit::ECX, o, 4);
               }),
               nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// The flags cache

struct CacheCase {
  const char* what;
  Calls before;
  bool testWritten;
};

// Runs each case's instructions, then `test` (a test of EAX, 4 bytes, that
// the cache may leave out), and checks whether a test was written.
void ExpectTests(const std::vector<CacheCase>& cases, const std::function<void(Emit::SelfRec&)>& test) {
  for (const CacheCase& c : cases) {
    CodeDef::segm_desc* seg = Start(true);
    c.before(*Emit::current);
    std::int32_t before = seg->length;
    test(*Emit::current);
    EXPECT_EQ(seg->length > before, c.testWritten) << c.what << "\n" << Join(TextOf(seg));
    if (seg->length > before) {
      EXPECT_EQ(TextOf(seg).back(), "\ttestl\t%eax, %eax");
    }
  }
}

TEST(EmitGAS, FlagsCache) {
  using E = Emit::SelfRec;
  const std::vector<CacheCase> cases = {
      {"after and", [](E& e) { e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4); }, false},
      {"after or imm", [](E& e) { e.BinOpImm(Emit::op_or, Emit::EAX, 3, 4); }, false},
      {"after xor mem", [](E& e) { e.BinOpMem(Emit::op_xor, Emit::EAX, MemAddr(Emit::EBX), 4); }, false},
      {"after a test", [](E& e) { e.TestReg(Emit::EAX, Emit::EAX, 4); }, false},
      // OF and CF after these differ from a test's: a signed branch on
      // the difference would go wrong when the subtraction overflowed.
      {"after sub", [](E& e) { e.BinOpReg(Emit::op_sub, Emit::EAX, Emit::ECX, 4); }, true},
      {"after sbb", [](E& e) { e.BinOpReg(Emit::op_sbb, Emit::EAX, Emit::ECX, 4); }, true},
      {"after adc", [](E& e) { e.BinOpReg(Emit::op_adc, Emit::EAX, Emit::ECX, 4); }, true},
      {"after add", [](E& e) { e.BinOpReg(Emit::op_add, Emit::EAX, Emit::ECX, 4); }, true},
      {"after neg", [](E& e) { e.UnaryReg(Emit::un_neg, Emit::EAX, 4); }, true},
      {"after dec", [](E& e) { e.UnaryReg(Emit::un_dec, Emit::EAX, 4); }, true},
      {"after inc", [](E& e) { e.UnaryReg(Emit::un_inc, Emit::EAX, 4); }, true},
      {"after cmp", [](E& e) { e.BinOpImm(Emit::op_cmp, Emit::EAX, 1, 4); }, true},
      {"after and of another size", [](E& e) { e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 2); }, true},
      {"after and of another register", [](E& e) { e.BinOpReg(Emit::op_and, Emit::EDX, Emit::ECX, 4); }, true},
      {"push carries",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
         e.PushReg(Emit::EAX);
         e.StoreReg(MemAddr(Emit::EBP, Emit::kNoReg, 0, -4), Emit::EAX, 4);
       },
       false},
      {"load into another register carries",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
         e.LoadMem(Emit::EDX, MemAddr(Emit::EBP, Emit::kNoReg, 0, -4), 4);
         e.Cwd(4);
       },
       false},
      {"load into the register",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
         e.LoadMem(Emit::EAX, MemAddr(Emit::EBP, Emit::kNoReg, 0, -4), 4);
       },
       true},
      // cdq writes EDX, a byte load into AH writes part of EAX.
      {"cdq over edx",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EDX, Emit::ECX, 4);
         e.Cwd(4);
         e.TestReg(Emit::EDX, Emit::EDX, 4);
       },
       true},
      {"byte load into ah",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
         e.LoadImm(Emit::AH, 1, 1);
       },
       true},
      {"another instruction between",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
         e.BinOpImm(Emit::op_cmp, Emit::EDX, 1, 4);
       },
       true},
      {"forgotten",
       [](E& e) {
         e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
         e.ForgetFlags();
       },
       true},
  };
  ExpectTests(cases, [](Emit::SelfRec& e) { e.TestReg(Emit::EAX, Emit::EAX, 4); });
}

// Before a branch on ZF alone, the flags of any operation that wrote the
// register serve.
TEST(EmitGAS, FlagsCacheServesAZeroTestAfterArithmetic) {
  using E = Emit::SelfRec;
  const std::vector<CacheCase> cases = {
      {"after and", [](E& e) { e.BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4); }, false},
      {"after sub", [](E& e) { e.BinOpReg(Emit::op_sub, Emit::EAX, Emit::ECX, 4); }, false},
      {"after add imm", [](E& e) { e.BinOpImm(Emit::op_add, Emit::EAX, 3, 4); }, false},
      {"after adc mem", [](E& e) { e.BinOpMem(Emit::op_adc, Emit::EAX, MemAddr(Emit::EBX), 4); }, false},
      {"after dec", [](E& e) { e.UnaryReg(Emit::un_dec, Emit::EAX, 4); }, false},
      {"after inc", [](E& e) { e.UnaryReg(Emit::un_inc, Emit::EAX, 4); }, false},
      {"after neg", [](E& e) { e.UnaryReg(Emit::un_neg, Emit::EAX, 4); }, false},
      {"after a test", [](E& e) { e.TestReg(Emit::EAX, Emit::EAX, 4); }, false},
      {"store carries",
       [](E& e) {
         e.UnaryReg(Emit::un_dec, Emit::EAX, 4);
         e.StoreReg(MemAddr(Emit::EBP, Emit::kNoReg, 0, -4), Emit::EAX, 4);
       },
       false},
      {"after not", [](E& e) { e.UnaryReg(Emit::un_not, Emit::EAX, 4); }, true},
      {"after cmp", [](E& e) { e.BinOpImm(Emit::op_cmp, Emit::EAX, 1, 4); }, true},
      {"after dec of another size", [](E& e) { e.UnaryReg(Emit::un_dec, Emit::EAX, 2); }, true},
      {"after dec of another register", [](E& e) { e.UnaryReg(Emit::un_dec, Emit::EDX, 4); }, true},
      {"load into the register",
       [](E& e) {
         e.UnaryReg(Emit::un_dec, Emit::EAX, 4);
         e.LoadMem(Emit::EAX, MemAddr(Emit::EBP, Emit::kNoReg, 0, -4), 4);
       },
       true},
      {"forgotten",
       [](E& e) {
         e.UnaryReg(Emit::un_dec, Emit::EAX, 4);
         e.ForgetFlags();
       },
       true},
  };
  ExpectTests(cases, [](Emit::SelfRec& e) { e.TestZero(Emit::EAX, 4); });
}

// Before a branch on ZF alone, a compare of memory with zero is left out
// right after arithmetic that wrote the same operand at the same size.
TEST(EmitGAS, FlagsCacheServesAZeroCompareOfMemory) {
  using E = Emit::SelfRec;
  const Emit::AddrMode m = MemAddr(Emit::ESP, Emit::kNoReg, 0, 0x28);
  const std::vector<CacheCase> cases = {
      {"after dec", [&m](E& e) { e.UnaryMem(Emit::un_dec, m, 4); }, false},
      {"after inc", [&m](E& e) { e.UnaryMem(Emit::un_inc, m, 4); }, false},
      {"after neg", [&m](E& e) { e.UnaryMem(Emit::un_neg, m, 4); }, false},
      {"after sub imm", [&m](E& e) { e.BinOpMemImm(Emit::op_sub, m, 2, 4); }, false},
      {"after add reg", [&m](E& e) { e.BinOpMemReg(Emit::op_add, m, Emit::ECX, 4); }, false},
      {"after not", [&m](E& e) { e.UnaryMem(Emit::un_not, m, 4); }, true},
      {"after cmp", [&m](E& e) { e.BinOpMemImm(Emit::op_cmp, m, 1, 4); }, true},
      {"after bt", [&m](E& e) { e.BinOpMemReg(Emit::op_bt, m, Emit::ECX, 4); }, true},
      {"after dec of another size", [&m](E& e) { e.UnaryMem(Emit::un_dec, m, 2); }, true},
      {"after dec of another slot",
       [](E& e) { e.UnaryMem(Emit::un_dec, MemAddr(Emit::ESP, Emit::kNoReg, 0, 0x2C), 4); }, true},
      {"after dec of a register", [](E& e) { e.UnaryReg(Emit::un_dec, Emit::ESP, 4); }, true},
      {"another instruction between",
       [&m](E& e) {
         e.UnaryMem(Emit::un_dec, m, 4);
         e.LoadImm(Emit::EAX, 1, 4);
       },
       true},
      {"forgotten",
       [&m](E& e) {
         e.UnaryMem(Emit::un_dec, m, 4);
         e.ForgetFlags();
       },
       true},
  };
  for (const CacheCase& c : cases) {
    CodeDef::segm_desc* seg = Start(true);
    c.before(*Emit::current);
    std::int32_t before = seg->length;
    Emit::current->TestZeroMem(m, 4);
    EXPECT_EQ(seg->length > before, c.testWritten) << c.what << "\n" << Join(TextOf(seg));
    if (seg->length > before) {
      EXPECT_EQ(TextOf(seg).back(), "\tcmpl\t$0, 40(%esp)") << c.what;
    }
  }
}

// A cached entry of one segment does not describe the flags in another
// that happens to hold as many lines.
TEST(EmitGAS, FlagsCacheBelongsToItsSegment) {
  CodeDef::segm_desc* a = Start(true);
  CodeDef::segm_desc* b = nullptr;
  CodeDef::NewSegment(b);
  CodeDef::AddAsmLine(*b, "\tnop");
  Emit::current->SelectSegment(0, a);
  Emit::current->BinOpReg(Emit::op_and, Emit::EAX, Emit::ECX, 4);
  Emit::current->SelectSegment(1, b);
  Emit::current->TestReg(Emit::EAX, Emit::EAX, 4);
  EXPECT_EQ(TextOf(b), (Lines{"\tnop", "\ttestl\t%eax, %eax"}));
}

TEST(EmitGAS, PositionsAndFloatUse) {
  CodeDef::segm_desc* seg = Start(true);
  Emit::current->PushReg(Emit::EAX);
  Emit::current->SetPos(xiEnv::TPOS(12, 0, 3));
  Emit::current->SetPos(xiEnv::TPOS());
  EXPECT_EQ(seg->xref_count, 1);
  EXPECT_EQ((*seg->xrefs)[0].offset, 1);
  EXPECT_EQ((*seg->xrefs)[0].pos.line, 12);
  EXPECT_EQ(opAttrs::unit.float_used, 0);
  Emit::current->FLdSt(1);
  EXPECT_NE(opAttrs::unit.float_used, 0);
  // BeginNode resets the per-node counters.
  TestCode().pendingPush = 8;
  TestCode().x87Depth = 2;
  Emit::current->BeginNode(1, seg);
  EXPECT_EQ(TestCode().pendingPush, 0);
  EXPECT_EQ(TestCode().x87Depth, 0);
}

// ---------------------------------------------------------------------------
// Traps

TEST(EmitGAS, TrapStubs) {
  CodeDef::segm_desc* seg = Start(true, Options::kTrapStubs, "<init>");
  CodeDef::segm_desc* stubs = nullptr;
  CodeDef::NewSegment(stubs);
  TestCode().layout.nodes[1].code = stubs;
  Emit::current->TrapIf(Emit::cc_b, Emit::trap_index, xiEnv::TPOS());
  Emit::current->TrapIf(Emit::cc_b, Emit::trap_index, xiEnv::TPOS());
  Emit::current->TrapIf(Emit::cc_ne, Emit::trap_nil, xiEnv::TPOS());
  Emit::current->TrapIf(Emit::cc_no, Emit::trap_overflow, xiEnv::TPOS());
  Emit::current->GenTrapStubs();
  // The external name of "<init>" is "$init$"; "$" cannot stand in a label.
  const char* nil = "label_.24init.24_R2A_TRAP_NIL";
  const char* index = "label_.24init.24_R2A_TRAP_INDEX";
  EXPECT_EQ(TextOf(seg), (Lines{std::string("\tjnc\t") + index, std::string("\tjnc\t") + index,
                                std::string("\tje\t") + nil, "\tinto"}));
  EXPECT_EQ(TextOf(stubs), (Lines{"", "#Used Traps", "", std::string(nil) + ":", "\tcall\tR2A_TRAP_NIL",
                                  std::string(index) + ":", "\tcall\tR2A_TRAP_INDEX"}));

  // No kind used: not even the empty line.
  CodeDef::segm_desc* none = Start(true, Options::kTrapStubs);
  CodeDef::NewSegment(stubs);
  TestCode().layout.nodes[1].code = stubs;
  Emit::current->GenTrapStubs();
  EXPECT_EQ(stubs->length, 0);
  EXPECT_EQ(none->length, 0);
  // No stub segment.
  TestCode().layout.nodes[1].code = nullptr;
  EXPECT_THROW(Emit::current->GenTrapStubs(), nc::InternalFailure);
}

TEST(EmitGAS, InlineTrap) {
  Lines l = TextOfCalls([](Emit::SelfRec& e) { e.TrapIf(Emit::cc_ae, Emit::trap_index, xiEnv::TPOS()); });
  EXPECT_EQ(l, (Lines{"\tjnc\t0f", "\tcall\tR2A_TRAP_INDEX", "0:"}));
}

// Two procedures whose names would give the same or no valid label: each
// gets its own stub labels, and the whole assembles with every trap jump
// reaching the call of its own procedure's stub.
TEST(EmitGAS, TrapStubsAssemble) {
  NC_NEED(HaveTools(), "as/objdump not available");
  Lines all;
  for (const char* name : {"<init>", "<init>@2", "f$x"}) {
    CodeDef::segm_desc* seg = Start(true, Options::kTrapStubs, name);
    CodeDef::segm_desc* stubs = nullptr;
    CodeDef::NewSegment(stubs);
    TestCode().layout.nodes[1].code = stubs;
    Emit::current->TrapIf(Emit::cc_b, Emit::trap_index, xiEnv::TPOS());
    Emit::current->TrapIf(Emit::cc_ne, Emit::trap_nil, xiEnv::TPOS());
    Emit::current->Ret(0);
    Emit::current->GenTrapStubs();
    for (const Lines& part : {TextOf(seg), TextOf(stubs)})
      for (const std::string& l : part) all.push_back(l);
  }
  std::string errors;
  Lines code = Normalise(Assemble(all, errors));
  ASSERT_EQ(errors, "") << Join(all);
  // Per procedure: jnc, jne, ret, call NIL, call INDEX.
  ASSERT_EQ(code.size(), 15u) << Join(code);
  for (std::size_t p = 0; p < 3; ++p) {
    std::size_t b = 5 * p;
    EXPECT_EQ(code[b], "jae @" + std::to_string(b + 4)) << Join(code);
    EXPECT_EQ(code[b + 1], "je @" + std::to_string(b + 3)) << Join(code);
  }
}

// ---------------------------------------------------------------------------
// Counted jumps become labels

TEST(EmitGAS, CountedJumpsBecomeLabels) {
  Lines l = TextOfCalls([](Emit::SelfRec& e) {
    e.FOp(Emit::fx_fprem);                          // 2 bytes
    e.FStswAX();                                    // 2
    e.Sahf();                                       // 1
    e.JccRel(Emit::cc_p, -7, false);                // back to fprem
    e.JccRel(Emit::cc_a, 2, false);                 // over the sub
    e.BinOpImm(Emit::op_sub, Emit::AL, 0x20, 1);    // 2 bytes
    e.JccRel(Emit::cc_jmp, 0, false);
  });
  EXPECT_EQ(l, (Lines{"1:", "\tfprem", "\tfnstsw\t%ax", "\tsahf", "\tjpe\t1b", "\tja\t2f", "\tsubb\t$32, %al",
                      "2:", "\tjmp\t3f", "3:"}))
      << Join(l);
}

// Every text assembles, and the counted jumps land where the binary byte
// counts say, whatever lengths the assembler picked.
TEST(EmitGAS, CountedJumpsAssemble) {
  NC_NEED(HaveTools(), "as/objdump not available");
  Lines l = TextOfCalls([](Emit::SelfRec& e) {
    e.FOp(Emit::fx_fprem);
    e.FStswAX();
    e.TestImm(Emit::AH, 4, 1);                       // 3 bytes
    e.JccRel(Emit::cc_ne, -9, false);                // back to fprem
    e.BinOpImm(Emit::op_cmp, Emit::ESP, 0x1000, 4);
    e.JccRel(Emit::cc_b, 15, false);                 // over the probe loop body
    e.BinOpImm(Emit::op_sub, Emit::ESP, 0xFFC, 4);   // 6
    e.BinOpImm(Emit::op_sub, Emit::ECX, 0x1000, 4);  // 6
    e.PushReg(Emit::EAX);                            // 1
    e.JccRel(Emit::cc_jmp, -23, false);              // back to the cmp
    e.LoadAddr(Emit::EDX, Local(kStatic), 4);        // 6 in binary, 5 as assembled
    e.JccRel(Emit::cc_e, 6, true);
    e.LoadAddr(Emit::EDX, Local(kStatic), 4);
    e.Ret(0);
  });
  std::string errors;
  Lines code = Normalise(Assemble(l, errors));
  ASSERT_EQ(errors, "") << Join(l);
  Lines expected = {"fprem",
                    "fnstsw %ax",
                    "test $0x4,%ah",
                    "jne @0",
                    "cmp $0x1000,%esp",
                    "jb @10",
                    "sub $0xffc,%esp",
                    "sub $0x1000,%ecx",
                    "push %eax",
                    "jmp @4",
                    "mov $0x0,%edx",
                    "je @13",
                    "mov $0x0,%edx",
                    "ret"};
  EXPECT_EQ(code, expected) << Join(l);
}

// ---------------------------------------------------------------------------
// The same calls through both output emitters

// Calls covering every instruction operation and the address-mode shapes.
void Sweep(Emit::SelfRec& e) {
  using namespace Emit;
  const std::vector<AddrMode> modes = {
      MemAddr(kNoReg, Emit::kNoReg, 0, 0),          MemAddr(kNoReg, Emit::kNoReg, 0, 0x1234),       MemAddr(EAX),
      MemAddr(EBP),                MemAddr(ESP),                  MemAddr(ESP, Emit::kNoReg, 0, 8),
      MemAddr(EBP, Emit::kNoReg, 0, -8),            MemAddr(ECX, Emit::kNoReg, 0, 300),             MemAddr(EDX, Emit::kNoReg, 0, -129),
      MemAddr(EAX, ECX, 0, 0),        MemAddr(EBP, ECX, 0, 0),          MemAddr(EAX, EBP, 0, 4),
      MemAddr(EBX, ESI, 0x40, 0),  MemAddr(kNoReg, EDI, 0x80, 16), MemAddr(EAX, ESP, 0, -4),
      MemAddr(ESI, EDI, 0xC0, 0x1000), Local(kStatic),         Local(kStatic, 12, EAX),
      Local(kFrameLocal, 0, EBP), Local(kFrameLocal, -200, EBP), Proc(),
  };
  for (const AddrMode& am : modes) {
    e.LoadMem(ECX, am, 4);
    e.StoreReg(am, EDX, 2);
    e.Lea(EBX, am);
  }
  for (std::uint8_t r = 0; r < 8; ++r) {
    e.PushReg(r);
    e.PopReg(r);
    e.LoadImm(r, 0x12345, 4);
  }
  for (std::uint8_t op : {op_add, op_or, op_adc, op_sbb, op_and, op_sub, op_xor, op_cmp}) {
    e.BinOpReg(op, EAX, ECX, 4);
    e.BinOpReg(op, DL, BH, 1);
    e.BinOpReg(op, ESI, EDI, 2);
    e.BinOpImm(op, EAX, 5, 4);
    e.BinOpImm(op, EBX, 1000, 4);
    e.BinOpImm(op, EAX, 1000, 4);
    e.BinOpImm(op, AL, 7, 1);
    e.BinOpImm(op, CL, -7, 1);
    e.BinOpImm(op, EAX, 300, 2);
    e.BinOpImm(op, EDX, -3, 2);
    e.BinOpMem(op, EDX, MemAddr(EBP, Emit::kNoReg, 0, -12), 4);
    e.BinOpMemReg(op, MemAddr(EAX, Emit::kNoReg, 0, 4), ECX, 4);
    e.BinOpMemImm(op, MemAddr(EAX, Emit::kNoReg, 0, 4), 9, 4);
    e.BinOpMemImm(op, MemAddr(EAX, Emit::kNoReg, 0, 4), 900, 2);
    e.BinOpMemImm(op, MemAddr(EAX, Emit::kNoReg, 0, 4), 9, 1);
    e.BinOpAddr(op, EAX, Local(kStatic), 4);
    e.BinOpAddr(op, EDX, Proc(), 4);
    e.BinOpMemAddr(op, MemAddr(ECX), Local(kStatic, 4), 4);
  }
  e.BinOpReg(op_imul, EAX, ECX, 4);
  e.BinOpImm(op_imul, EDX, 10, 4);
  e.BinOpImm(op_imul, EDX, 1000, 4);
  e.BinOpMem(op_imul, EDX, MemAddr(EBX, Emit::kNoReg, 0, 8), 4);
  e.BinOpReg(op_bt, EAX, ECX, 4);
  e.BinOpReg(op_bts, EAX, ECX, 4);
  e.BinOpReg(op_btr, EAX, ECX, 4);
  e.BinOpImm(op_bt, EDX, 5, 4);
  e.BinOpMemReg(op_bt, MemAddr(EAX), ECX, 4);
  for (std::uint8_t op : {sh_rol, sh_ror, sh_shl, sh_shr, sh_sar}) {
    e.ShiftImm(op, EAX, 1, 4);
    e.ShiftImm(op, ECX, 5, 2);
    e.ShiftImm(op, DH, 3, 1);
    e.ShiftCL(op, EBX, 4);
    e.ShiftMemImm(op, MemAddr(EBP, Emit::kNoReg, 0, -4), 1, 4);
    e.ShiftMemImm(op, MemAddr(EBP, Emit::kNoReg, 0, -4), 7, 1);
  }
  for (std::uint8_t op : {un_inc, un_dec, un_not, un_neg}) {
    e.UnaryReg(op, EDX, 4);
    e.UnaryReg(op, AH, 1);
    e.UnaryReg(op, ESI, 2);
    e.UnaryMem(op, MemAddr(EAX, Emit::kNoReg, 0, 4), 4);
    e.UnaryMem(op, MemAddr(EAX, Emit::kNoReg, 0, 4), 1);
  }
  for (std::uint8_t cc = 0; cc < 16; ++cc) {
    e.SetccReg(BL, cc);
    e.SetccMem(MemAddr(EBP, Emit::kNoReg, 0, -1), cc);
  }
  for (bool s : {false, true}) {
    e.MulReg(ECX, 4, s);
    e.MulReg(BL, 1, s);
    e.MulMem(MemAddr(EBP, Emit::kNoReg, 0, -8), 2, s);
    e.DivReg(ECX, 4, s);
    e.DivMem(MemAddr(EBP, Emit::kNoReg, 0, -8), 4, s);
    e.MulConst(10, 4, s);
    e.DivConst(7, 4, s);
  }
  e.ImulRegImm(EAX, ECX, 3, 4);
  e.ImulRegImm(EAX, ECX, 3000, 4);
  e.ImulMemImm(EDX, MemAddr(EBX, Emit::kNoReg, 0, 4), -5, 4);
  e.ImulMemImm(EDX, MemAddr(EBX, Emit::kNoReg, 0, 4), 5000, 2);
  e.MovzxReg(EAX, CL, 4, 1);
  e.MovzxReg(EAX, ECX, 4, 2);
  e.MovzxReg(EDX, AL, 2, 1);
  e.MovzxMem(EAX, MemAddr(ECX, Emit::kNoReg, 0, 2), 4, 1);
  e.MovzxMem(EAX, MemAddr(ECX, Emit::kNoReg, 0, 2), 4, 2);
  e.MovsxReg(EAX, EAX, 4, 2);
  e.MovsxReg(EAX, EAX, 2, 1);
  e.MovsxReg(EDX, BL, 4, 1);
  e.MovsxMem(EAX, MemAddr(ECX, Emit::kNoReg, 0, 2), 4, 2);
  e.MovsxMem(ESI, MemAddr(ECX, Emit::kNoReg, 0, 2), 2, 1);
  e.TestImm(EAX, 0x100, 4);
  e.TestImm(EBX, 0x100, 4);
  e.TestImm(AH, 0x45, 1);
  e.TestImm(AL, 1, 1);
  e.TestMemImm(MemAddr(EAX), 0x80, 1);
  e.TestMemImm(MemAddr(EAX), 0x8000, 4);
  e.TestReg(EAX, ECX, 4);
  e.TestReg(DL, DL, 1);
  e.XchgReg(EAX, ECX, 4);
  e.XchgReg(EDX, EBX, 4);
  e.XchgReg(AL, CL, 1);
  e.XchgMem(EDX, MemAddr(EBP, Emit::kNoReg, 0, -8), 4);
  e.StoreImm(MemAddr(EBP, Emit::kNoReg, 0, -8), -1, 4);
  e.StoreImm(MemAddr(EBP, Emit::kNoReg, 0, -8), 0x1234, 2);
  e.StoreImm(MemAddr(EBP, Emit::kNoReg, 0, -8), 0x12, 1);
  e.StoreReg(Local(kStatic), EAX, 4);
  e.StoreReg(Local(kStatic), EAX, 1);
  e.StoreAddr(MemAddr(EBP, Emit::kNoReg, 0, -8), Proc(), 4);
  e.LoadMem(EAX, Local(kStatic, 8), 4);
  e.LoadMem(EAX, Local(kStatic), 2);
  e.LoadImm(CL, 200, 1);
  e.LoadImm(EDX, 0x1234, 2);
  e.LoadAddr(ESI, Local(kStatic, 4), 4);
  e.MoveReg(EAX, EDX, 4);
  e.MoveReg(AL, DH, 1);
  e.PushImm(5, 4);
  e.PushImm(500, 4);
  e.PushMem(MemAddr(EBP, Emit::kNoReg, 0, 8));
  e.PushAddr(Local(kStatic));
  e.Cwd(2);
  e.Cwd(4);
  e.Cbw();
  e.Sahf();
  e.Movsb();
  e.Movsw();
  e.Movsd();
  e.RepMovsb();
  e.RepMovsd();
  e.RepStosd();
  e.RepStosb();
  e.LoadTable(EAX, ECX, Plain("V2U_INCLs", pcK::ob_cons), 4);
  e.TestTable(EDX, ECX, Plain("V2U_INCLs", pcK::ob_cons), 4);
  e.BinOpTable(op_and, EDX, ECX, Plain("V2U_INCLs", pcK::ob_cons), 4);
  e.LockCmpxchg(MemAddr(EBX, Emit::kNoReg, 0, 4), ECX, 4, false, false);
  e.LockCmpxchg(MemAddr(EBX, Emit::kNoReg, 0, 4), ECX, 4, true, false);
  e.LockCmpxchg(MemAddr(EBX, Emit::kNoReg, 0, 4), ECX, 4, true, true);
  e.TrapIf(cc_no, trap_overflow, xiEnv::TPOS());
  e.TrapIf(cc_b, trap_index, xiEnv::TPOS());
  // x87
  for (std::uint8_t b : {0xC9, 0xE0, 0xE1, 0xE8, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xF0, 0xF1, 0xF2, 0xF3, 0xF5, 0xF8,
                         0xFA, 0xFD, 0xFE, 0xFF})
    e.FOp(static_cast<std::uint8_t>(b));
  for (std::uint8_t op : {f_add, f_mul, f_sub, f_subr, f_div, f_divr}) {
    e.FArithSt(op, 3);
    e.FArithToSt(op, 2);
    e.FArithPop(op, 1);
    e.FArithMem(op, MemAddr(EBP, Emit::kNoReg, 0, -8), 8);
    e.FArithMem(op, MemAddr(EBP, Emit::kNoReg, 0, -8), 4);
    e.FIArithMem(op, MemAddr(EBP, Emit::kNoReg, 0, -8), 4);
    e.FIArithMem(op, MemAddr(EBP, Emit::kNoReg, 0, -8), 2);
  }
  e.FStswAX();
  e.FCompSt(1);
  e.FCompp();
  e.FCompMem(MemAddr(EAX), 4);
  e.FCompMem(MemAddr(EAX), 8);
  e.FIcompMem(MemAddr(EAX), 2);
  e.FIcompMem(MemAddr(EAX), 4);
  e.FLdSt(2);
  e.FStSt(3);
  e.FStpSt(1);
  e.FStMem(MemAddr(EAX), 4);
  e.FStMem(MemAddr(EAX), 8);
  e.FStpMem(MemAddr(EAX), 4);
  e.FStpMem(MemAddr(EAX), 8);
  e.FStpMem(MemAddr(EAX), 10);
  e.FLdMem(MemAddr(EAX), 4, true);
  e.FLdMem(MemAddr(EAX), 8, true);
  e.FLdMem(MemAddr(EAX), 12, true);
  e.FIldMem(MemAddr(EAX), 2);
  e.FIldMem(MemAddr(EAX), 4);
  e.FIldMem(MemAddr(EAX), 8);
  e.FloatToIntTrunc(4);
  // Constants in data (the test's constant objects ignore the value).
  e.FLdConst(nullptr, 4);
  e.FLdConst(nullptr, 8);
  e.FLdConst(nullptr, 12);
  e.FCompConst(nullptr, 8);
  e.FArithConst(f_divr, nullptr, 4);
  e.FArithConst(f_sub, nullptr, 8);
  auto* record = nc::New<pcK::struct_rec>();
  record->mode = pcK::ty_record;
  record->obj = Plain("Point", pcK::ob_type);
  e.PushTypeDescIndex(record);
  // Control transfer
  e.CallStd(opStd::std_halt);
  e.CallDirect(Proc());
  e.CallReg(EDX);
  e.CallMem(MemAddr(EAX, Emit::kNoReg, 0, 8));
  e.JmpTable(EAX, 0, 0);
  e.JmpTable(ECX, -2, 0);
  e.JccRel(cc_e, 2, false);
  e.BinOpReg(op_sub, ECX, ECX, 4);
  e.JccRel(cc_jmp, 5, true);
  e.JmpDirect(Proc());
  e.Ret(0);
  e.Ret(12);
}

// The sequences of the checked instruction procedures that jump by counted
// bytes, each with a register choice that changes an instruction length.
void Sequences(Emit::SelfRec& e) {
  using namespace Emit;
  auto* cap = nc::New<ir::Triade>();
  cap->op = ir::o_cap;
  cap->resClass = ir::tc_unsigned;
  cap->resSize = 1;
  cap->opSize = 1;
  GenUnaryReg(*Emit::current, cap, AL);
  GenUnaryReg(*Emit::current, cap, CL);
  GenFPremLoop(*Emit::current, false);
  GenFPremLoop(*Emit::current, true);
  GenFTrig(*Emit::current, fx_fsin);
  GenFTrig(*Emit::current, fx_fcos);
  e.Ret(0);
}

// Named data objects for the constants, in both forms; the previous
// constant hooks come back at the end of the scope.
class NamedConstants {
public:
  NamedConstants() : int_(EmitBin::IntConstObject), real_(EmitBin::RealConstObject) {
    EmitBin::IntConstObject = [](Emit::SelfRec&, std::int32_t value, std::int32_t size) {
      return Plain(("INTCONST_" + std::to_string(size) + "_" + std::to_string(value)).c_str(), pcK::ob_cons);
    };
    EmitBin::RealConstObject = [](Emit::SelfRec&, pcK::value_rec*, std::int32_t size) {
      return Plain(("REALCONST_" + std::to_string(size)).c_str(), pcK::ob_cons);
    };
  }
  ~NamedConstants() {
    EmitBin::IntConstObject = int_;
    EmitBin::RealConstObject = real_;
  }

private:
  pcK::object_rec* (*int_)(Emit::SelfRec&, std::int32_t, std::int32_t);
  pcK::object_rec* (*real_)(Emit::SelfRec&, pcK::value_rec*, std::int32_t);
};

void CrossCheck(const Calls& calls, std::uint32_t options) {
  NamedConstants constants;
  CodeDef::segm_desc* bin = Start(false, options);
  calls(*Emit::current);
  std::vector<Decoded> binary = Disassemble(bin);
  Lines text = TextOfCalls(calls, options);
  std::string errors;
  std::vector<Decoded> assembled = Assemble(text, errors);
  ASSERT_EQ(errors, "") << Join(text);
  Lines a = Normalise(binary), b = Normalise(assembled);
  ASSERT_EQ(a.size(), b.size()) << "binary:\n" << Join(a) << "text:\n" << Join(b);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "instruction " << i << "\n" << text[0];
}

TEST(EmitGAS, SameInstructionsAsBinaryEncoder) {
  NC_NEED(HaveTools(), "as/objdump not available");
  CrossCheck(Sweep, 0);
}

// Frame locals of an ESP frame add the frame displacement and the bytes
// pushed since the node began.
TEST(EmitGAS, SameFrameAddressesWithEspFrame) {
  NC_NEED(HaveTools(), "as/objdump not available");
  CrossCheck(
      [](Emit::SelfRec& e) {
        TestCode().frameReg = Emit::ESP;
        TestCode().frameDisp = 12;
        TestCode().pendingPush = 8;
        e.LoadMem(Emit::EAX, Local(kFrameLocal, 0, Emit::ESP), 4);
        e.StoreImm(Local(kFrameLocal, 4, Emit::ESP), 1, 4);
        TestCode().pendingPush = 136;
        e.Lea(Emit::EDX, Local(kFrameLocal, 0, Emit::ESP));
        e.PushMem(Local(kFrameLocal, -4, Emit::ESP));
      },
      0);
}

TEST(EmitGAS, SameSequencesAsBinaryEncoder) {
  NC_NEED(HaveTools(), "as/objdump not available");
  CrossCheck(Sequences, 0);
}

}  // namespace
