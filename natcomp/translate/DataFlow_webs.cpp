// Def-use webs of the local slots: before a method is interpreted (and
// when its variables do not come from a LocalVariableTable), every store
// of a slot is linked to the loads it reaches, and stores that reach a
// common load form one web; every web becomes one variable when the
// interpreter meets its first store (SelectVariable).
//
// A use is noted at the offset after its instruction, the pc at which the
// interpreter asks for it.  The code is scanned once for the uses of every
// slot; a slot's blocks keep its working fields only while the slot is
// analysed.  The propagation of a store follows the blocks with an explicit
// stack that visits them in the order of a depth-first walk (handlers,
// then successors, then the return points of a subroutine), so that the
// jsr depth counter sees the blocks in the same order; visited marks are
// walk numbers, so no walk clears every block.
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

namespace {

enum FirstUse : std::uint8_t { kNoUse = 0, kStoreFirst = 1, kLoadFirst = 2 };

// One use of a local slot found by the scan.
struct Use {
  std::int32_t slot;
  std::int32_t pc;  // the offset after the instruction
  bool store;
  BasicBlockDesc* block;
};

// Every load and store of a local slot, in code order.  `wide` loads and
// stores name a 16-bit slot; iinc counts as a store only; ret uses nothing.
std::vector<Use> ScanUses(const MethodState& st) {
  const CodeReader in{st, st.CodeLength()};
  const std::int32_t maxLocals = st.MaxLocals();
  std::vector<Use> uses;
  std::size_t bi = 0;
  std::int32_t pos = 0;
  while (pos < in.length) {
    const std::int32_t start = pos;
    while (bi + 1 < st.blocks.size() && st.blocks[bi + 1]->start <= start) ++bi;
    BasicBlockDesc* block = st.blocks[bi];
    const std::int32_t o = in.U1(start);
    auto note = [&](std::int32_t slot, std::int32_t after, bool store) {
      NC_ASSERT(slot < maxLocals);  // a local the method declares
      uses.push_back({slot, after, store, block});
    };
    if (o >= 0x15 && o <= 0x19) {
      pos = in.Next(start + 2);
      note(in.U1(start + 1), pos, false);
    } else if (o >= 0x1a && o <= 0x2d) {
      pos = start + 1;
      note((o - 0x1a) % 4, pos, false);
    } else if (o >= 0x36 && o <= 0x3a) {
      pos = in.Next(start + 2);
      note(in.U1(start + 1), pos, true);
    } else if (o >= 0x3b && o <= 0x4e) {
      pos = start + 1;
      note((o - 0x3b) % 4, pos, true);
    } else if (o == op::kIinc) {
      pos = in.Next(start + 3);
      note(in.U1(start + 1), pos, true);
    } else if (o == op::kWide) {
      const std::int32_t w = in.U1(start + 1);
      const std::int32_t slot = in.U1(start + 2) * 256 + in.U1(start + 3);
      if (w >= 0x15 && w <= 0x19) {
        pos = in.Next(start + 4);
        note(slot, pos, false);
      } else if (w >= 0x36 && w <= 0x3a) {
        pos = in.Next(start + 4);
        note(slot, pos, true);
      } else if (w == op::kIinc) {
        pos = in.Next(start + 6);
        note(slot, pos, true);
      } else if (w == op::kRet) {
        pos = in.Next(start + 4);
      } else {
        Refuse("wide before an instruction without a local index");
      }
    } else if (o == op::kTableSwitch || o == op::kLookupSwitch) {
      pos = in.Next(in.Switch(start).end);
    } else {
      pos = in.Next(static_cast<std::int64_t>(start) + CodeReader::PlainLength(o, false));
    }
  }
  return uses;
}

// The analysis of one slot at a time.
class SlotWebs {
public:
  explicit SlotWebs(MethodState& st) : st_(st) {}

  // Builds the store and load lists of `slot` from its uses (in code
  // order), links loads to stores and merges webs.
  void Analyse(std::int32_t slot, const Use* first, const Use* end) {
    stores_.clear();
    touched_.clear();
    const std::size_t s = static_cast<std::size_t>(slot);
    if (slot < st_.paramSlots && st_.vars[s] != nullptr) {
      auto* entry = New<AssignUseDesc>();
      entry->pc = -1;
      entry->block = st_.entryBlock;
      stores_.push_back(entry);
    }
    LoadUseDesc* lastLoad = nullptr;
    for (const Use* u = first; u != end; ++u) {
      BasicBlockDesc* b = u->block;
      if (b->firstUse == kNoUse) {
        b->firstUse = u->store ? kStoreFirst : kLoadFirst;
        touched_.push_back(b);
      }
      if (u->store) {
        if (b->firstStore == -1) b->firstStore = u->pc;
        auto* a = New<AssignUseDesc>();
        a->pc = u->pc;
        a->block = b;
        stores_.push_back(a);
      } else {
        auto* l = New<LoadUseDesc>();
        l->pc = u->pc;
        if (lastLoad != nullptr) lastLoad->nextOfSlot = l;
        else st_.loadHeads[s] = l;
        lastLoad = l;
        if (b->lastLoad != nullptr) b->lastLoad->nextInBlock = l;
        else b->firstLoad = l;
        b->lastLoad = l;
      }
    }
    for (std::size_t i = 0; i + 1 < stores_.size(); ++i) stores_[i]->nextOfSlot = stores_[i + 1];
    if (!stores_.empty()) st_.assignHeads[s] = stores_.front();

    for (std::size_t i = 0; i < stores_.size(); ++i) {
      AssignUseDesc* a = stores_[i];
      AssignUseDesc* next = i + 1 < stores_.size() ? stores_[i + 1] : nullptr;
      if (next != nullptr && next->block == a->block) {
        for (LoadUseDesc* l = a->block->firstLoad; l != nullptr; l = l->nextInBlock)
          if (a->pc < l->pc && l->pc < next->pc) l->reaching = a;
        // An instruction between the two stores may throw: the value
        // reaches the block's handlers all the same.
        if (a->block->handlers != nullptr) Propagate(a, next->pc);
      } else {
        Propagate(a, kNoKill);
      }
    }
    // Every store of a web is led by the web's head, as WebOf reads it; a
    // store in no web has no leader.
    for (AssignUseDesc* a : stores_)
      if (a->leader != nullptr) a->leader = Head(a);
    // The blocks go back to "no use" for the next slot.
    for (BasicBlockDesc* b : touched_) {
      b->firstUse = kNoUse;
      b->firstStore = -1;
      b->reachingDef = nullptr;
      b->firstLoad = nullptr;
      b->lastLoad = nullptr;
    }
  }

private:
  // A frame of the depth-first walk: the block and what it visits next.
  struct Frame {
    BasicBlockDesc* block;
    int phase;           // 0 handlers, 1 successors, 2 return points
    PcNode* node;        // next handler or return point
    std::size_t succ;    // next successor
  };

  static constexpr std::int32_t kNoKill = INT32_MAX;

  // Entering block b from an edge: a load-first block met again by another
  // store joins the webs; an unvisited block passes the store to its loads
  // (in a's own block those after it, up to the pc where a later store of
  // the block kills it).  TRUE when b is to be walked.
  bool Enter(BasicBlockDesc* b, AssignUseDesc* a, std::int32_t killedAt) {
    if (b == nullptr) return false;
    const bool visited = b->walk == walk_;
    if (b->firstUse == kLoadFirst && ((!visited && b != a->block) || (visited && b->reachingDef != a))) {
      if (b->reachingDef != nullptr) Merge(a, b->reachingDef);
      b->reachingDef = a;
    }
    if (visited) return false;
    for (LoadUseDesc* l = b->firstLoad; l != nullptr; l = l->nextInBlock) {
      const bool reached =
          b == a->block ? l->pc > a->pc && l->pc < killedAt : (b->firstStore == -1 || l->pc < b->firstStore);
      if (reached && l->reaching == nullptr) l->reaching = a;
    }
    b->walk = walk_;
    if (b->kind == kEndsJsr) ++jsrDepth_;
    return true;
  }

  // Follows store a from its block; with killedAt a later store of the
  // block kills it at that pc, and only the block's handlers are followed.
  void Propagate(AssignUseDesc* a, std::int32_t killedAt) {
    ++walk_;
    jsrDepth_ = 0;
    std::vector<Frame> stack;
    if (Enter(a->block, a, killedAt)) stack.push_back({a->block, 0, a->block->handlers, 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      BasicBlockDesc* b = f.block;
      BasicBlockDesc* next = nullptr;
      bool have = false;
      if (f.phase == 0) {
        if (f.node != nullptr) {
          next = FindBlock(st_, f.node->pc);
          f.node = f.node->next;
          have = true;
        } else if ((b->firstStore != -1 && b != a->block) || (b == a->block && killedAt != kNoKill)) {
          stack.pop_back();  // the block's store kills the propagated one
          continue;
        } else {
          f.phase = 1;
          continue;
        }
      } else if (f.phase == 1) {
        if (f.succ < b->succ.size()) {
          next = FindBlock(st_, b->succ[f.succ++]);
          have = true;
        } else if (b->kind == kEndsRet) {
          NC_ASSERT(jsrDepth_ >= 0);
          if (jsrDepth_ > 0) {
            --jsrDepth_;
            stack.pop_back();
            continue;
          }
          f.phase = 2;
          f.node = b->returns;
          continue;
        } else {
          stack.pop_back();
          continue;
        }
      } else {
        if (f.node == nullptr) {
          stack.pop_back();
          continue;
        }
        next = FindBlock(st_, f.node->pc);
        f.node = f.node->next;
        have = true;
      }
      if (have && Enter(next, a, killedAt)) stack.push_back({next, 0, next->handlers, 0});
    }
  }

  // While a slot is analysed, a store's `leader` is the store it joined
  // (NIL: a store in no web, itself: the head of its web) and is followed
  // to the head of the web; the paths walked are shortened to the head.
  static AssignUseDesc* Head(AssignUseDesc* s) {
    AssignUseDesc* h = s;
    while (h->leader != nullptr && h->leader != h) h = h->leader;
    while (s != h) {
      AssignUseDesc* next = s->leader;
      s->leader = h;
      s = next;
    }
    return h;
  }

  // Joins the web of store a with the web of store r: the head of r's web
  // joins the head of a's, so that a join costs about the same however
  // large the webs are.
  static void Merge(AssignUseDesc* a, AssignUseDesc* r) {
    AssignUseDesc* head = Head(a);
    AssignUseDesc* other = Head(r);
    if (head == other) return;  // already one web
    head->leader = head;
    other->leader = head;
  }

  MethodState& st_;
  std::vector<AssignUseDesc*> stores_;
  std::vector<BasicBlockDesc*> touched_;
  std::uint32_t walk_ = 0;
  std::int32_t jsrDepth_ = 0;
};

}  // namespace

void FindLocalUses(MethodState& st) {
  const std::size_t maxLocals = static_cast<std::size_t>(st.MaxLocals());
  st.assignHeads.assign(maxLocals, nullptr);
  st.loadHeads.assign(maxLocals, nullptr);
  if (maxLocals == 0) return;
  for (BasicBlockDesc* b : st.blocks) {
    b->firstUse = kNoUse;
    b->firstStore = -1;
    b->reachingDef = nullptr;
    b->firstLoad = nullptr;
    b->lastLoad = nullptr;
    b->walk = 0;
  }
  BasicBlockDesc* entry = nc::Nil(st.entryBlock);
  entry->walk = 0;

  // The uses by slot, each slot's in code order (a counting sort).
  const std::vector<Use> scanned = ScanUses(st);
  std::vector<std::size_t> start(maxLocals + 1, 0);
  for (const Use& u : scanned) ++start[static_cast<std::size_t>(u.slot) + 1];
  for (std::size_t k = 1; k <= maxLocals; ++k) start[k] += start[k - 1];
  std::vector<Use> uses(scanned.size());
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (const Use& u : scanned) uses[fill[static_cast<std::size_t>(u.slot)]++] = u;
  SlotWebs webs(st);
  std::size_t i = 0;
  for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(maxLocals); ++slot) {
    const std::size_t from = i;
    while (i < uses.size() && uses[i].slot == slot) ++i;
    const bool entryStore = slot < st.paramSlots && st.vars[static_cast<std::size_t>(slot)] != nullptr;
    if (from == i && !entryStore) continue;
    webs.Analyse(slot, uses.data() + from, uses.data() + i);
  }
  // A parameter is the variable of the web of its entry store.
  for (std::int32_t slot = 0; slot < st.paramSlots; ++slot) {
    VarDesc* v = st.vars[static_cast<std::size_t>(slot)];
    if (v != nullptr) WebOf(nc::Nil(st.assignHeads[static_cast<std::size_t>(slot)]))->var = v;
  }
}

}  // namespace DataFlow
