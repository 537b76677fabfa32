// Branch targets and basic blocks: the pcs at which control arrives other
// than by falling through, the cutting of the code into blocks with their
// successors, handlers and subroutine return points, the reverse
// post-order of the reached blocks, and the queries by pc.
//
// Every operand is read through the checked readers below and every
// target is checked to lie inside the code before it is entered in a bit
// set or an array is sized by it, so a hostile class file costs no more
// memory than its own code.  The walks over blocks use explicit work
// lists: a valid method of 64 KB of branches nests blocks thousands deep.
#include <utility>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

// ---------------------------------------------------------------------------
// Checked operand reading

std::int32_t CodeReader::U1(std::int64_t at) const {
  NC_ASSERT(at >= 0 && at < length);  // a read inside the code
  return st.CodeAt(static_cast<std::int32_t>(at));
}

std::int32_t CodeReader::S2(std::int64_t at) const {
  const std::int32_t v = U1(at) * 256 + U1(at + 1);
  return v >= 32768 ? v - 65536 : v;
}

std::int32_t CodeReader::S4(std::int64_t at) const {
  const std::uint32_t v = (static_cast<std::uint32_t>(U1(at)) << 24) | (static_cast<std::uint32_t>(U1(at + 1)) << 16) |
                          (static_cast<std::uint32_t>(U1(at + 2)) << 8) | static_cast<std::uint32_t>(U1(at + 3));
  return static_cast<std::int32_t>(v);
}

std::int32_t CodeReader::Target(std::int32_t start, std::int32_t offset) const {
  const std::int64_t target = static_cast<std::int64_t>(start) + offset;
  NC_ASSERT(target >= 0 && target < length);  // a branch target inside the code
  return static_cast<std::int32_t>(target);
}

std::int32_t CodeReader::Next(std::int64_t pos) const {
  NC_ASSERT(pos <= length);  // the instruction ends inside the code
  return static_cast<std::int32_t>(pos);
}

SwitchOperands CodeReader::Switch(std::int32_t start) const {
  SwitchOperands s;
  s.table = U1(start) == op::kTableSwitch;
  // The operands start at the next multiple of 4 counted from pc 0.
  std::int64_t p = (static_cast<std::int64_t>(start) + 4) & ~std::int64_t{3};
  s.defaultOffset = S4(p);
  if (s.table) {
    s.low = S4(p + 4);
    s.high = S4(p + 8);
    s.count = static_cast<std::int64_t>(s.high) - s.low + 1;
    s.first = p + 12;
    s.stride = 4;
  } else {
    s.count = S4(p + 4);
    s.first = p + 8;
    s.stride = 8;
  }
  // A negative count, or more entries than the code can hold, is refused
  // before any array is sized by it.
  NC_ASSERT(s.count >= 0 && s.first + s.count * s.stride <= length);
  s.end = s.first + s.count * s.stride;
  return s;
}

std::int32_t CodeReader::CaseOffset(const SwitchOperands& s, std::int64_t i) const {
  return S4(s.first + i * s.stride + (s.table ? 0 : 4));
}

std::int32_t CodeReader::CaseKey(const SwitchOperands& s, std::int64_t i) const {
  return s.table ? static_cast<std::int32_t>(s.low + i) : S4(s.first + i * s.stride);
}

std::int32_t CodeReader::PlainLength(std::int32_t opcode, bool wide) {
  std::int32_t n = JavaClassParser::opcodeTable[static_cast<std::size_t>(opcode)].operandBytes;
  NC_ASSERT(n >= 0);
  return 1 + (wide ? 2 * n : n);
}

namespace {

bool IsConditional(std::int32_t o) { return (o >= op::kIfeq && o <= op::kIfAcmpne) || o == op::kIfnull || o == op::kIfnonnull; }

bool IsReturn(std::int32_t o) { return (o >= op::kIreturn && o <= op::kReturn) || o == op::kAthrow; }

}  // namespace

// ---------------------------------------------------------------------------
// Targets

void CheckExceptionEntry(const MethodState& st, const ExcepInfo& e) {
  const std::int32_t length = st.CodeLength();
  NC_ASSERT(e.startPc <= length && e.endPc <= length);  // a range inside the code
  NC_ASSERT(e.handlerPc < length);                       // a handler inside the code
}

void EnterHandlerOffsets(MethodState& st) {
  if (st.excTable == nullptr) return;
  for (const ExcepInfo& e : *st.excTable) {
    CheckExceptionEntry(st, e);
    for (std::int32_t pc : {e.startPc, e.endPc, e.handlerPc}) st.condBarriers.Set(pc);
    for (std::int32_t pc : {e.startPc, e.endPc, e.handlerPc}) st.jumpTargets.Set(pc);
  }
}

void FindJumpTargets(MethodState& st) {
  const CodeReader in{st, st.CodeLength()};
  std::int32_t pos = 0;
  bool wide = false;
  while (pos < in.length) {
    const std::int32_t start = pos;
    const std::int32_t o = in.U1(start);
    st.opcode = static_cast<std::uint16_t>(o);
    if (IsConditional(o) || o == op::kGoto || o == op::kJsr) {
      const std::int32_t target = in.Target(start, in.S2(start + 1));
      pos = in.Next(start + 3);
      st.jumpTargets.Set(target);
      if (target < pos) st.condBarriers.Set(target);  // backwards or to itself
    } else if (o == op::kGotoW || o == op::kJsrW) {
      const std::int32_t target = in.Target(start, in.S4(start + 1));
      pos = in.Next(start + 5);
      st.jumpTargets.Set(target);
    } else if (o == op::kTableSwitch || o == op::kLookupSwitch) {
      st.hasSwitchOrHandlers = true;
      const SwitchOperands s = in.Switch(start);
      st.jumpTargets.Set(in.Target(start, s.defaultOffset));
      for (std::int64_t i = 0; i < s.count; ++i) st.jumpTargets.Set(in.Target(start, in.CaseOffset(s, i)));
      pos = in.Next(s.end);
    } else if (o == op::kWide) {
      pos = start + 1;
      wide = true;
    } else {
      pos = in.Next(static_cast<std::int64_t>(start) + CodeReader::PlainLength(o, wide));
      wide = false;
    }
  }
}

// ---------------------------------------------------------------------------
// Blocks

namespace {

// Index in st.blocks of the block that holds pc (binary search by start).
std::size_t FindBlockIndex(const MethodState& st, std::int32_t pc) {
  const std::vector<BasicBlockDesc*>& blocks = st.blocks;
  NC_ASSERT(!blocks.empty() && pc >= blocks.front()->start);  // a block at or below pc
  std::size_t lo = 0;
  std::size_t hi = blocks.size();
  while (hi - lo > 1) {  // blocks[lo].start <= pc < blocks[hi].start
    const std::size_t mid = lo + (hi - lo) / 2;
    if (blocks[mid]->start <= pc) lo = mid;
    else hi = mid;
  }
  NC_ASSERT(pc <= blocks[lo]->last);  // pc inside the code
  return lo;
}

// Cuts the code into blocks (steps 1-3 of the cutting): the blocks in code
// order, linked through `next`, with kind, successors and handlers.
void CutBlocks(MethodState& st) {
  const CodeReader in{st, st.CodeLength()};
  NC_ASSERT(in.length > 0);  // a method with code
  auto* cur = New<BasicBlockDesc>();
  st.blocks.assign(1, cur);
  bool open = true;  // the current block has not ended
  std::int32_t pos = 0;
  bool wide = false;
  auto endBlock = [&](std::uint8_t kind, std::vector<std::int32_t> succ) {
    cur->kind = kind;
    cur->succ = std::move(succ);
    PcNode** tail = &cur->handlers;
    if (st.excTable != nullptr) {
      for (const ExcepInfo& e : *st.excTable) {
        if (e.startPc <= cur->start && cur->start < e.endPc) {
          auto* h = New<PcNode>();
          h->pc = e.handlerPc;
          *tail = h;
          tail = &h->next;
        }
      }
    }
    cur->last = pos - 1;
    open = false;
    if (pos < in.length) {
      auto* b = New<BasicBlockDesc>();
      b->start = pos;
      cur->next = b;
      cur = b;
      st.blocks.push_back(b);
      open = true;
    }
  };
  while (pos < in.length) {
    const std::int32_t start = pos;
    const std::int32_t o = in.U1(start);
    st.opcode = static_cast<std::uint16_t>(o);
    if (IsConditional(o)) {
      const std::int32_t target = in.Target(start, in.S2(start + 1));
      pos = in.Next(start + 3);
      endBlock(kEndsBranch, {pos, target});
    } else if (o == op::kGoto || o == op::kGotoW) {
      const bool w = o == op::kGotoW;
      const std::int32_t target = in.Target(start, w ? in.S4(start + 1) : in.S2(start + 1));
      pos = in.Next(start + (w ? 5 : 3));
      endBlock(kEndsGoto, {target});
    } else if (o == op::kJsr || o == op::kJsrW) {
      const bool w = o == op::kJsrW;
      const std::int32_t target = in.Target(start, w ? in.S4(start + 1) : in.S2(start + 1));
      pos = in.Next(start + (w ? 5 : 3));
      endBlock(kEndsJsr, {target, pos});
    } else if (o == op::kTableSwitch || o == op::kLookupSwitch) {
      const SwitchOperands s = in.Switch(start);
      std::vector<std::int32_t> succ(static_cast<std::size_t>(s.count) + 1);
      for (std::int64_t i = 0; i < s.count; ++i)
        succ[static_cast<std::size_t>(i)] = in.Target(start, in.CaseOffset(s, i));
      succ.back() = in.Target(start, s.defaultOffset);
      pos = in.Next(s.end);
      endBlock(kEndsSwitch, std::move(succ));
    } else if (IsReturn(o)) {
      pos = start + 1;
      endBlock(kEndsReturn, {});
    } else if (o == op::kRet) {
      pos = in.Next(start + (wide ? 3 : 2));
      wide = false;
      endBlock(kEndsRet, {});
    } else if (o == op::kRetW) {
      pos = in.Next(start + 3);
      endBlock(kEndsRet, {});
    } else if (o == op::kWide) {
      pos = start + 1;
      wide = true;
    } else {
      pos = in.Next(static_cast<std::int64_t>(start) + CodeReader::PlainLength(o, wide));
      wide = false;
      if (pos < in.length && st.jumpTargets.Get(pos)) endBlock(kEndsGoto, {pos});
    }
  }
  // The last instruction must end its block: code that runs off its end
  // is no method's code.
  NC_ASSERT(!open);
  // Every successor and handler is an instruction that begins a block (a
  // target inside an instruction is not one).
  for (BasicBlockDesc* b : st.blocks) {
    for (std::int32_t pc : b->succ) NC_ASSERT(FindBlock(st, pc)->start == pc);
    for (PcNode* h = b->handlers; h != nullptr; h = h->next) NC_ASSERT(FindBlock(st, h->pc)->start == h->pc);
  }
}

// The reverse post-order of the blocks reached from the first block,
// through successors in order and then handlers in order.
void OrderBlocks(MethodState& st) {
  const std::int32_t count = static_cast<std::int32_t>(st.blocks.size());
  st.blockOrder.assign(st.blocks.size(), nullptr);
  for (BasicBlockDesc* b : st.blocks) b->visited = false;
  struct Frame {
    BasicBlockDesc* block;
    std::size_t succ;  // next successor to visit
    PcNode* handler;   // next handler to visit, after the successors
  };
  std::vector<Frame> work;
  std::int32_t n = count;
  BasicBlockDesc* first = st.blocks.front();
  first->visited = true;
  work.push_back({first, 0, first->handlers});
  while (!work.empty()) {
    Frame& f = work.back();
    std::int32_t pc;
    if (f.succ < f.block->succ.size()) {
      pc = f.block->succ[f.succ++];
    } else if (f.handler != nullptr) {
      pc = f.handler->pc;
      f.handler = f.handler->next;
    } else {
      --n;
      st.blockOrder[static_cast<std::size_t>(n)] = f.block;
      f.block->order = n;
      work.pop_back();
      continue;
    }
    BasicBlockDesc* c = FindBlock(st, pc);
    if (c->visited) continue;
    c->visited = true;
    work.push_back({c, 0, c->handlers});
  }
  st.firstOrdered = n;
  for (BasicBlockDesc* b : st.blocks) b->reached = b->visited;
}

// For every jsr in code order, the ret blocks its subroutine reaches get
// the pc after the jsr at the front of their `returns`.
void FindReturnPoints(MethodState& st) {
  // Walk marks: the number of the jsr block whose walk last met the block.
  std::vector<std::size_t> seen(st.blocks.size(), 0);
  std::size_t walk = 0;
  std::vector<std::size_t> work;
  for (BasicBlockDesc* j : st.blocks) {
    if (j->kind != kEndsJsr) continue;
    ++walk;
    const std::int32_t returnPc = nc::Nil(j->next)->start;
    work.assign(1, FindBlockIndex(st, j->succ[0]));
    while (!work.empty()) {
      const std::size_t i = work.back();
      work.pop_back();
      if (seen[i] == walk) continue;
      seen[i] = walk;
      BasicBlockDesc* b = st.blocks[i];
      if (b->kind == kEndsRet) {
        auto* r = New<PcNode>();
        r->pc = returnPc;
        r->next = b->returns;
        b->returns = r;
        continue;
      }
      for (std::int32_t pc : b->succ) work.push_back(FindBlockIndex(st, pc));
    }
  }
}

}  // namespace

void MakeBlocks(MethodState& st) {
  CutBlocks(st);
  OrderBlocks(st);
  FindReturnPoints(st);
  // Unreached code reads as block ends: the dead arm of a conditional whose
  // condition the compiler found constant (null == null) lies between
  // values on the operand stack that no path brings to it.  Blocks reached
  // only through a handler count as reached.
  std::vector<std::uint8_t>& code = nc::Nil(st.codeInfo)->code;
  for (BasicBlockDesc* b : st.blocks)
    if (!b->reached)
      for (std::int32_t pc = b->start; pc <= b->last; ++pc) code[static_cast<std::size_t>(pc)] = op::kUnreached;
  auto* entry = New<BasicBlockDesc>();
  entry->start = -1;
  entry->last = -1;
  entry->next = st.blocks.front();
  entry->kind = kEndsGoto;
  entry->succ = {0};
  entry->firstUse = 1;
  entry->firstStore = 1;
  st.entryBlock = entry;
}

BasicBlockDesc* FindBlock(const MethodState& st, std::int32_t pc) { return st.blocks[FindBlockIndex(st, pc)]; }

bool BlockOrderGE(const MethodState& st, std::int32_t a, std::int32_t b) {
  if (a == b) return true;
  for (std::size_t k = static_cast<std::size_t>(st.firstOrdered); k < st.blockOrder.size(); ++k) {
    BasicBlockDesc* x = st.blockOrder[k];
    const bool holdsA = x->start <= a && a <= x->last;
    const bool holdsB = x->start <= b && b <= x->last;
    if (holdsA && holdsB) return a >= b;
    if (holdsB) return true;
    if (holdsA) return false;
  }
  NC_FAIL(nc::kAssertDefault);  // neither pc lies in a reached block
}

}  // namespace DataFlow
