// Stack allocation, block copy and clear, and compare-exchange generated and
// executed: pages probed in order, blocks written exactly (guard bytes
// around them untouched), the exchange's outcome in ZF.
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

constexpr std::int32_t kBlock = 80;   // bytes of the source and target statics
constexpr std::int32_t kAt = 4;       // where the copied or cleared block starts in them

std::uint8_t SourceByte(std::int32_t i) { return static_cast<std::uint8_t>(0x11 + 7 * i); }
constexpr std::uint8_t kGuard = 0xEE;

class GenBlock : public GenTest {
public:
  void FillGlobal(std::int32_t g, std::uint8_t (*byte)(std::int32_t)) {
    std::vector<std::uint8_t>& b = globalsIn[g];
    b.resize(static_cast<std::size_t>(P().locals[static_cast<std::size_t>(g)].size + 16));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = byte(static_cast<std::int32_t>(i));
  }
  ir::Triade* Copy(std::int32_t n, const Opnd& from, const Opnd& to, const Opnd& count) {
    ir::Triade* t = Stmt(n, ir::o_copy, {from, to, count}, ir::tc_void, 0);
    t->aux1 = 1;
    return t;
  }
  ir::Triade* Clear(std::int32_t n, const Opnd& at, const Opnd& count) {
    return Stmt(n, ir::o_clear, {at, count}, ir::tc_void, 0);
  }
  // Values live across the block operation in most registers, returned
  // summed: ECX, ESI and EDI busy make the operation save them.
  std::vector<std::int32_t> Busy(std::int32_t n, std::int32_t x) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < 5; ++i) v.push_back(Op(n, ir::o_add, {V(x), K(i + 1)}));
    return v;
  }
  std::int32_t Sum(std::int32_t n, const std::vector<std::int32_t>& v) {
    std::int32_t s = Op(n, ir::o_assign, {K(0)});
    for (std::int32_t w : v) s = Op(n, ir::o_add, {V(s), V(w)});
    return s;
  }
  static std::uint32_t BusySum(std::uint32_t x) { return 5 * x + 15; }
};

// Copies of every length from 0 to 70: constant and variable counts, with
// and without busy registers; the bytes before and after the block keep
// their guard value.
TEST_F(GenBlock, CopiesOfEveryLengthStayInsideTheirBlock) {
  for (bool variable : {false, true})
    for (bool busy : {false, true})
      for (std::int32_t len = 0; len <= 70; ++len) {
        if (variable && len > 0) break;  // one compilation serves every length
        Restart();
        SCOPED_TRACE(std::string(variable ? "variable" : "constant " + std::to_string(len)) + (busy ? " busy" : ""));
        std::int32_t src = Global(kBlock), dst = Global(kBlock);
        std::int32_t x = Load(0, Param(0)), count = Load(0, Param(1));
        std::vector<std::int32_t> live = busy ? Busy(0, x) : std::vector<std::int32_t>{};
        Copy(0, A(src, kAt), A(dst, kAt), variable ? V(count) : K(len));
        Return(0, Sum(0, live));
        Compiled c = Compile();
        SCOPED_TRACE(Listing(c));
        FillGlobal(src, SourceByte);
        FillGlobal(dst, [](std::int32_t) { return kGuard; });
        for (std::int32_t n = variable ? 0 : len; n <= (variable ? 70 : len); ++n) {
          Outcome o = c.Call({9, static_cast<std::uint32_t>(n)});
          ASSERT_TRUE(Clean(o)) << n;
          EXPECT_EQ(o.eax, busy ? BusySum(9) : 0u);
          const std::vector<std::uint8_t>& out = globalsOut.at(dst);
          for (std::int32_t i = 0; i < kBlock; ++i) {
            bool inside = i >= kAt && i < kAt + n;
            ASSERT_EQ(out[static_cast<std::size_t>(i)], inside ? SourceByte(i) : kGuard) << "length " << n << " byte " << i;
          }
        }
      }
}

// A copy through a frame local (the leaf address rules): pattern into the
// local, then the local into the target.
TEST_F(GenBlock, CopiesThroughAFrameLocal) {
  for (std::int32_t len : {0, 3, 20, 35, 64}) {
    Restart();
    SCOPED_TRACE(len);
    std::int32_t src = Global(kBlock), dst = Global(kBlock);
    std::int32_t local = FrameLocal(ir::tc_rec, kBlock);
    P().locals[static_cast<std::size_t>(local)].needsSlot = true;
    Copy(0, A(src, 0), A(local, 0), K(kBlock));
    Copy(0, A(local, kAt), A(dst, kAt), K(len));
    ReturnNothing(0);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    FillGlobal(src, SourceByte);
    FillGlobal(dst, [](std::int32_t) { return kGuard; });
    Outcome o = c.Call({});
    ASSERT_TRUE(Clean(o));
    const std::vector<std::uint8_t>& out = globalsOut.at(dst);
    for (std::int32_t i = 0; i < kBlock; ++i) {
      bool inside = i >= kAt && i < kAt + len;
      ASSERT_EQ(out[static_cast<std::size_t>(i)], inside ? SourceByte(i) : kGuard) << i;
    }
  }
}

// Clears of every length from 0 to 70, of a static through registers (a
// constant and a variable count) and of a frame local by constant count:
// exactly the block is zeroed.
TEST_F(GenBlock, ClearsOfEveryLengthWriteExactlyTheirBlock) {
  for (int form : {0, 1, 2})  // 0 registers, constant count; 1 registers, variable count; 2 frame local
    for (bool busy : {false, true})
      for (std::int32_t len = 0; len <= 70; ++len) {
        if (form == 1 && len > 0) break;
        Restart();
        SCOPED_TRACE("form " + std::to_string(form) + " length " + std::to_string(len) + (busy ? " busy" : ""));
        std::int32_t src = Global(kBlock), dst = Global(kBlock);
        std::int32_t x = Load(0, Param(0)), count = Load(0, Param(1));
        std::vector<std::int32_t> live = busy ? Busy(0, x) : std::vector<std::int32_t>{};
        if (form == 2) {
          std::int32_t local = FrameLocal(ir::tc_rec, kBlock);
          P().locals[static_cast<std::size_t>(local)].needsSlot = true;
          Copy(0, A(src, 0), A(local, 0), K(kBlock));
          Clear(0, A(local, kAt), K(len));
          Copy(0, A(local, 0), A(dst, 0), K(kBlock));
        } else {
          // The address in a register: a variable holding it.
          std::int32_t at = Op(0, ir::o_assign, {A(dst, kAt)}, ir::tc_ref, 4);
          Clear(0, V(at), form == 1 ? V(count) : K(len));
        }
        Return(0, Sum(0, live));
        Compiled c = Compile();
        SCOPED_TRACE(Listing(c));
        FillGlobal(src, [](std::int32_t) { return kGuard; });
        FillGlobal(dst, [](std::int32_t) { return kGuard; });
        for (std::int32_t n = form == 1 ? 0 : len; n <= (form == 1 ? 70 : len); ++n) {
          Outcome o = c.Call({9, static_cast<std::uint32_t>(n)});
          ASSERT_TRUE(Clean(o)) << n;
          EXPECT_EQ(o.eax, busy ? BusySum(9) : 0u);
          const std::vector<std::uint8_t>& out = globalsOut.at(dst);
          for (std::int32_t i = 0; i < kBlock; ++i) {
            bool inside = i >= kAt && i < kAt + n;
            ASSERT_EQ(out[static_cast<std::size_t>(i)], inside ? 0 : kGuard) << "length " << n << " byte " << i;
          }
        }
      }
}

TEST_F(GenBlock, NineByteLocalClearIsTwoDwordsAndAByte) {
  std::int32_t local = FrameLocal(ir::tc_rec, 16);
  P().locals[static_cast<std::size_t>(local)].needsSlot = true;
  std::int32_t dst = Global(16);
  Clear(0, A(local, 0), K(9));
  Copy(0, A(local, 0), A(dst, 0), K(12));
  ReturnNothing(0);
  Compiled c = Compile();
  std::string text = Listing(c);
  EXPECT_NE(text.find("mov byte ptr"), std::string::npos) << text;
  EXPECT_EQ(text.find("mov word ptr"), std::string::npos) << text;
}

// alloca of 0, 100, 4096 and 10000 bytes, constant and variable: every
// access below the stack stays within a page of the lowest touched so far
// (pages are probed in order), the block is 4-aligned and lies below the
// caller's stack, and ESP comes back.
TEST_F(GenBlock, StackAllocationProbesPagesInOrder) {
  for (bool variable : {false, true})
    for (std::uint32_t size : {0u, 100u, 4096u, 10000u}) {
      Restart();
      SCOPED_TRACE(std::to_string(size) + (variable ? " variable" : " constant"));
      hasAlloca = true;
      std::int32_t n = Load(0, Param(0));
      ir::Triade* a = Temp(ir::o_alloca, 1, ir::tc_ref, 4);
      Fill(a->params[0], variable ? V(n) : K(static_cast<std::int32_t>(size)));
      Add(0, a);
      // Write the block's last word: it must lie inside the allocation,
      if (size >= 4) {
        Stmt(0, ir::o_storemem, {V(Op(0, ir::o_add, {V(a->res), K(static_cast<std::int32_t>(size - 4))}, ir::tc_ref, 4)), K(0x5A5A5A5A)});
        // and its first: without probing, a page would be skipped.
        Stmt(0, ir::o_storemem, {V(a->res), K(0x5A5A5A5A)});
      }
      Return(0, a->res, ir::tc_ref, 4);
      Compiled c = Compile();
      SCOPED_TRACE(Listing(c));
      Outcome first = c.Call({size});
      ASSERT_TRUE(Clean(first));
      // Again, watching the stack below the caller's ESP.
      struct Watch {
        std::uint32_t lowest = kStack - 24;
        bool inOrder = true;
      } watch;
      uc_hook hook;
      uc_hook_add(
          c.machine->uc, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
          reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* user) {
            auto* w = static_cast<Watch*>(user);
            if (address >= kStack || address < kStack - 0x10000) return;
            auto a32 = static_cast<std::uint32_t>(address);
            if (a32 + 4096 < w->lowest) w->inOrder = false;
            if (a32 < w->lowest) w->lowest = a32;
          }),
          &watch, 1, 0);
      Outcome o = c.Call({size});
      uc_hook_del(c.machine->uc, hook);
      ASSERT_TRUE(Clean(o));
      EXPECT_TRUE(watch.inOrder);
      EXPECT_EQ(o.eax % 4, 0u);
      EXPECT_LE(o.eax + size, kStack - 20) << std::hex << o.eax;
    }
}

// Compare-exchange: the branch on ZF tells whether the word held the
// expected value; the lock prefix as the flag and SINGLEPROCESSOR ask, with
// R2A_multiCPUenv 0 and 1 where the prefix is generic.
TEST_F(GenBlock, CompareExchangeTellsSuccessInZf) {
  NC_NEED(HaveImages(), "the run-time stubs");
  std::int16_t single = opAttrs::target.single_processor;
  struct Mode {
    bool flag;
    std::int16_t single;
    const char* lock;  // what the listing shows before cmpxchg
  } modes[] = {{false, 0, ""}, {true, 0, "lock "}, {true, 1, ""}, {true, 2, "lock "}};
  for (const Mode& m : modes) {
    Restart();
    opAttrs::target.single_processor = m.single;
    SCOPED_TRACE(std::to_string(m.flag) + " " + std::to_string(m.single));
    std::int32_t g = Global(8);
    std::int32_t yes = Node(), no = Node();
    std::int32_t e = Load(0, Param(0)), nv = Load(0, Param(1));
    std::vector<std::int32_t> live = Busy(0, nv);
    ControlGraph::NewArc(P(), 0, yes, 1, 0);
    ControlGraph::NewArc(P(), 0, no, 1, 0);
    ir::Triade* t = Plain(ir::o_cmpxchg, 3, ir::tc_int, 4);
    t->opClass = ir::tc_int;
    t->opSize = 4;
    Fill(t->params[0], A(g, 0));
    Fill(t->params[1], V(e));
    Fill(t->params[2], V(nv));
    if (m.flag) t->flags |= 1ull << 25;
    ControlGraph::PutTriadeLast(P(), t, 0);
    Return(yes, Op(yes, ir::o_add, {V(Sum(yes, live)), K(1000)}));
    Return(no, Sum(no, live));
    Compiled c = Compile();
    std::string text = Listing(c);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(std::string(m.lock) + "cmpxchg"), std::string::npos);
    if (!m.flag || m.single == 1) {
      EXPECT_EQ(text.find("lock"), std::string::npos);
    }
    for (std::uint32_t multi : {0u, 1u}) {
      c.machine = nullptr;
      Outcome warm = c.Call({0, 0});  // a machine to write R2A_multiCPUenv into
      (void)warm;
      c.machine->Write(ImageSymbol("R2A_multiCPUenv"), &multi, 4);
      for (std::uint32_t held : {5u, 6u}) {
        SetGlobalWord(g, held);
        SetGlobalWord(g, 0xCAFEu, 4);
        Outcome o = c.Call({5, 77});
        ASSERT_TRUE(Clean(o));
        bool success = held == 5;
        EXPECT_EQ(o.eax, BusySum(77) + (success ? 1000 : 0)) << held;
        EXPECT_EQ(GlobalWord(g), success ? 77u : held);
        EXPECT_EQ(GlobalWord(g, 4), 0xCAFEu);
      }
    }
  }
  opAttrs::target.single_processor = single;
}

}  // namespace
}  // namespace x86_test
