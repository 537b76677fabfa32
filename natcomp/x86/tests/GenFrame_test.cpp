// Procedure frames executed: EBP and ESP frames, with and without saved
// registers, local areas of 0 to 10000 bytes, clean frames and short forms.
#include "natcomp/codegen/opProcs.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"
#include "natcomp/x86/tests/GenFixture.h"

namespace x86_test {
namespace {

class GenFrame : public GenTest {};

TEST_F(GenFrame, PrologueAndEpilogueMatrix) {
  for (bool ebp : {false, true})
    for (bool saved : {false, true})
      for (std::int32_t size : {0, 4, 8, 40, 8192, 10000})
        for (bool clean : {false, true})
          for (bool shortForms : {false, true}) {
            Restart();
            frameWanted = ebp;
            opAttrs::target.option_word = static_cast<std::uint32_t>(Options::kTrapStubs) | (shortForms ? static_cast<std::uint32_t>(Options::kSpace) : 0u);
            P().cleanStackFrame = clean;
            SCOPED_TRACE(std::string(ebp ? "ebp" : "esp") + (saved ? " saved" : "") + " size " + std::to_string(size) +
                         (clean ? " clean" : "") + (shortForms ? " short" : ""));
            std::int32_t result = Load(0, Param(0));
            if (size > 0) {
              // A local whose address is taken: its last word is read back.
              std::int32_t l = FrameLocal(ir::tc_rec, 4);
              P().locals[static_cast<std::size_t>(l)].size = size;
              P().locals[static_cast<std::size_t>(l)].align = 4;
              std::int32_t w = Op(0, ir::o_loadmem, {A(l, size - 4)});
              result = Op(0, ir::o_add, {V(result), V(w)});
            }
            std::vector<std::int32_t> keep;
            if (saved)
              for (int i = 0; i < 5; ++i) keep.push_back(Op(0, ir::o_add, {V(Load(0, Param(1 + i))), K(i)}));
            for (std::int32_t k : keep) result = Op(0, ir::o_add, {V(result), V(k)});
            Return(0, result);
            Compiled c = Compile();
            std::string text = Listing(c);
            SCOPED_TRACE(text);
            EXPECT_NO_THROW(Iselect::CheckSelection(P()));
            // The frame register is not the allocator's.
            EXPECT_EQ(reg386::Regs(P()).defaultRegs, ebp ? 0xCFu : 0xEFu);
            if (saved) {
              EXPECT_NE(text.find("push ebx"), std::string::npos);
            }
            if (size >= 4096 && !clean) {
              std::size_t probes = 0;
              for (std::size_t at = text.find("sub esp, 0xffc; push eax"); at != std::string::npos;
                   at = text.find("sub esp, 0xffc; push eax", at + 1))
                ++probes;
              EXPECT_EQ(probes, static_cast<std::size_t>(size / 4096));
            }
            // Garbage below the stack pointer, so that only a clean frame reads 0.
            std::vector<std::uint8_t> junk(0x4000, 0xCC);
            if (c.machine == nullptr) c.Call({0, 0, 0, 0, 0, 0});
            c.machine->Write(kStack - 16 - 0x4000, junk.data(), junk.size());
            // Every stack page is first touched from the top down, none
            // skipped, as a guard page below the stack needs.
            std::vector<std::uint32_t> pages;
            uc_hook hook;
            uc_hook_add(
                c.machine->uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* user) {
                  auto* seen = static_cast<std::vector<std::uint32_t>*>(user);
                  std::uint32_t page = static_cast<std::uint32_t>(address >> 12);
                  if (seen->empty() || page < seen->back()) seen->push_back(page);
                }),
                &pages, kStack - 16 - 0x8000, kStack - 1);
            Outcome o = c.Call({1000, 1, 2, 3, 4, 5});
            uc_hook_del(c.machine->uc, hook);
            for (std::size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(pages[i], pages[i - 1] - 1) << "page skipped";
            ASSERT_FALSE(pages.empty());
            EXPECT_GE(pages.front() + 1, (kStack - 16) >> 12) << "the first page touched is not next to the caller's";
            EXPECT_GE(pages.size(), static_cast<std::size_t>(size / 4096));
            ASSERT_TRUE(Clean(o));
            std::uint32_t want = 1000 + (saved ? 1 + 2 + 3 + 4 + 5 + 0 + 1 + 2 + 3 + 4 : 0);
            if (size == 0 || clean) {
              EXPECT_EQ(o.eax, want);
            }
            frameWanted = false;
            P().cleanStackFrame = false;
          }
}

// A procedure whose convention removes its own arguments ends with RET n,
// n the bytes of its stack parameters (0, 4, 8 or 20; a 2-byte parameter
// takes a word), in ESP and EBP frames with and without saved registers;
// one whose callers pass further arguments after the parameters leaves
// them to the caller.
TEST_F(GenFrame, CalleePoppedArguments) {
  for (std::int32_t words : {0, 1, 2, 5})
    for (bool ebp : {false, true})
      for (bool saved : {false, true})
        for (bool extraArgs : {false, true}) {
          Restart();
          SCOPED_TRACE(std::to_string(words) + " words" + (ebp ? " ebp" : " esp") + (saved ? " saved" : "") +
                       (extraArgs ? " extra arguments" : ""));
          frameWanted = ebp;
          opProcs::Proto_rec* r = nullptr;
          std::int16_t proto = -1;
          opProcs::new_proto(proto, r);
          r->pushOrder = 1;
          r->resClass = ir::tc_int;
          r->resSize = 4;
          r->resLoc = opProcs::loc_intResult;
          r->extraArgs = extraArgs ? 1 : 0;
          for (std::int32_t i = 0; i < words; ++i)
            r->protoParams.push_back({opProcs::kValueParam, 0, ir::tc_int, static_cast<std::uint8_t>(i == 1 ? 2 : 4),
                                      opProcs::loc_memory, opProcs::first_param_offset + 4 * i});
          r->nParams = words;
          OwnProcNumber("popping", proto);
          // The sum of the parameters (the 2-byte one sign-extended) and,
          // with saved registers, values kept in EBX, ESI and EDI.
          std::int32_t sum = Load(0, Param(0));
          for (std::int32_t i = 1; i < words; ++i) {
            std::int32_t x = i == 1 ? Op(0, ir::o_conv, {V(Load(0, Param(1, ir::tc_int, 2)))}, ir::tc_int, 4, ir::tc_int, 2)
                                    : Load(0, Param(i));
            sum = Op(0, ir::o_add, {V(sum), V(x)});
          }
          std::vector<std::int32_t> keep;
          if (saved)
            for (int i = 0; i < 5; ++i) keep.push_back(Op(0, ir::o_add, {V(Op(0, ir::o_mul, {V(sum), K(i + 3)})), K(i)}));
          for (std::int32_t k : keep) sum = Op(0, ir::o_xor, {V(sum), V(k)});
          Return(0, sum);
          Compiled c = Compile();
          P().procNo = -1;
          frameWanted = false;
          std::vector<Insn> insns = Disassemble(c.code);
          SCOPED_TRACE(Texts(insns));
          std::int32_t pop = extraArgs ? 0 : 4 * words;
          int rets = 0;
          for (const Insn& in : insns)
            if (in.text.rfind("ret", 0) == 0) {
              ++rets;
              std::int64_t n = in.x86.op_count == 0 ? 0 : in.x86.operands[0].imm;
              EXPECT_EQ(n, pop) << in.text;
            }
          EXPECT_EQ(rets, 1);
          std::vector<std::uint32_t> args = {1000, 0xFFFF8001u, 30, 400, 5000};
          args.resize(static_cast<std::size_t>(words > 0 ? words : 1));
          std::uint32_t want = args[0];
          for (std::int32_t i = 1; i < words; ++i)
            want += i == 1 ? static_cast<std::uint32_t>(static_cast<std::int16_t>(args[1] & 0xFFFF)) : args[static_cast<std::size_t>(i)];
          std::uint32_t total = want;
          if (saved)
            for (std::uint32_t i = 0; i < 5; ++i) total ^= want * (i + 3) + i;
          Outcome o = c.Call(args);
          ASSERT_TRUE(Clean(o, pop));
          EXPECT_EQ(o.eax, total);
        }
}

// The check after selection holds the frame the prologue laid out to the
// registers it pushed and the registers the code wrote: each broken
// invariant is refused.
TEST_F(GenFrame, SelectionCheckRefusesBrokenFrames) {
  struct Row {
    const char* what;
    void (*breakIt)(ir::Proc& p, r386::FrameState& f);
  };
  const Row rows[] = {
      {"depth without its pushes", [](ir::Proc&, r386::FrameState& f) { f.frameDepth += 4; }},
      {"a scratch register pushed", [](ir::Proc&, r386::FrameState& f) { f.pushedRegs |= 1u << Emit::EAX; }},
      {"a local area of no whole words", [](ir::Proc&, r386::FrameState& f) { f.localSize += 2; }},
      {"nine x87 values", [](ir::Proc&, r386::FrameState& f) { f.x87HighWater = 9; }},
      {"an epilogue beyond the graph", [](ir::Proc&, r386::FrameState& f) { f.epilogueNode = 1000; }},
      {"a callee-saved register written unsaved",
       [](ir::Proc& p, r386::FrameState& f) {
         f.pushedRegs &= ~(1u << Emit::ESI);
         reg386::Regs(p).usedRegs |= 1u << Emit::ESI;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Restart();
    Return(0, Load(0, Param(0)));
    Compiled c = Compile();
    ASSERT_NO_THROW(Iselect::CheckSelection(P()));
    row.breakIt(P(), r386::Frame(P()));
    EXPECT_THROW(Iselect::CheckSelection(P()), nc::InternalFailure);
  }
}

}  // namespace
}  // namespace x86_test
