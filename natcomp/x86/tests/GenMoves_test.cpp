// Parallel moves into fixed registers (the argument registers of block
// operations) executed: every assignment of sources to up to four target
// registers, with sources among the targets themselves (permutations and
// cycles, closed by XCHG), a register outside them and a constant.
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/emit/tests/TestEmitter.h"

namespace x86_test {
namespace {

using RDefs::nt_imm;
using RDefs::nt_reg;
using RDefs::TREE;

class GenMoves : public GenTest {
public:
  // The binary encoder writes into a fresh segment of node 0.
  CodeDef::segm_desc* StartCode() {
    CodeDef::segm_desc* seg = nullptr;
    CodeDef::NewSegment(seg);
    r386::Code(P()).layout.Reset(1);
    r386::Code(P()).layout.nodes[0].code = seg;
    Emit::current = EmitBin::InitOutput(&opAttrs::unit);
    r386::Emitter(P()) = r386::Output(P()) = Emit::current;
    Emit::BindProc(r386::Code(P()), &r386::Trial(P()), r386::Output(P()));
    Emit::current->Init();
    Emit::current->BeginNode(0, seg);
    return seg;
  }
};

constexpr int kUcRegs[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_EBX,
                            UC_X86_REG_ESP, UC_X86_REG_EBP, UC_X86_REG_ESI, UC_X86_REG_EDI};
constexpr std::uint32_t Initial(int r) { return 0x11111111u * static_cast<std::uint32_t>(r + 1); }
constexpr std::uint32_t kConstant = 0x0BADF00Du;

TEST_F(GenMoves, EveryAssignmentOfUpToFourRegisters) {
  const std::uint8_t targetsAll[4] = {Emit::EAX, Emit::ECX, Emit::EDX, Emit::ESI};
  // A source: one of the targets, EDI (no target) or the constant (kNone).
  const std::uint8_t sources[6] = {Emit::EAX, Emit::ECX, Emit::EDX, Emit::ESI, Emit::EDI, Emit::kNoReg};
  auto* konst = nc::New<ir::Param>();
  Fill(konst, K(static_cast<std::int32_t>(kConstant)));
  Machine m;
  int cases = 0, rotations = 0;
  for (std::int32_t n = 1; n <= 4; ++n) {
    std::int32_t combos = 1;
    for (std::int32_t i = 0; i < n; ++i) combos *= 6;
    // The targets in two orders: as listed and reversed.
    for (bool reversed : {false, true})
      for (std::int32_t c = 0; c < combos; ++c) {
        std::uint8_t targets[4];
        TREE trees[4] = {};
        TREE* list[4];
        std::string name;
        for (std::int32_t i = 0, k = c; i < n; ++i, k /= 6) {
          targets[i] = targetsAll[reversed ? n - 1 - i : i];
          std::uint8_t s = sources[k % 6];
          if (s == Emit::kNoReg) {
            trees[i].goal = nt_imm;
            trees[i].op = ir::o_leaf;
            trees[i].operand = konst;
          } else {
            trees[i].goal = nt_reg;
            trees[i].result = Emit::RegPlacement{-1, s};
          }
          list[i] = &trees[i];
          name += std::to_string(targets[i]) + "<-" + (s == Emit::kNoReg ? std::string("k") : std::to_string(s)) + " ";
        }
        SCOPED_TRACE(name);
        CodeDef::segm_desc* seg = StartCode();
        r386::MoveArgsToRegs(P(), targets, list, n);
        std::vector<std::uint8_t> code(seg->bytes.begin(), seg->bytes.begin() + seg->length);
        std::string text = Texts(Disassemble(code));
        SCOPED_TRACE(text);
        if (text.find("xchg") != std::string::npos) ++rotations;
        m.Load(*seg);
        uc_ctl_remove_cache(m.uc, kCode, kCode + 0x1000);
        for (int r = 0; r < 8; ++r)
          if (r != Emit::ESP) m.Set(kUcRegs[r], Initial(r));
        ASSERT_EQ(m.Run(), UC_ERR_OK);
        std::uint32_t want[8];
        for (int r = 0; r < 8; ++r) want[r] = Initial(r);
        for (std::int32_t i = 0; i < n; ++i) {
          std::uint8_t s = trees[i].goal == nt_imm ? std::uint8_t{Emit::kNoReg} : trees[i].result.reg;
          want[targets[i]] = s == Emit::kNoReg ? kConstant : Initial(s);
        }
        for (int r = 0; r < 8; ++r) {
          if (r != Emit::ESP) {
            EXPECT_EQ(m.Get(kUcRegs[r]), want[r]) << "register " << r;
          }
        }
        EXPECT_EQ(m.Get(UC_X86_REG_ESP), kStack - 16 + 4);
        ++cases;
      }
  }
  EXPECT_GT(rotations, 0);
  EXPECT_EQ(cases, 2 * (6 + 36 + 216 + 1296));
}

}  // namespace
}  // namespace x86_test
