#include "natcomp/x86/LinkProc.h"

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"

namespace LinkProc {

namespace {

constexpr std::uint8_t kNoJump = Emit::cc_none;
constexpr std::uint8_t kJump = Emit::cc_jmp;

const ir::NodeType& Node(const ir::Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(nc::Idx(n, p.nNodes))]; }

const ir::Triade* Last(const ir::Proc& p, std::int32_t n) { return Node(p, n).last; }

Emit::SelfRec& E(ir::Proc& p) { return *nc::Nil(r386::Emitter(p)); }

bool TrapStubs() { return (opAttrs::target.option_word & Options::kTrapStubs) != 0; }
bool Space() { return (opAttrs::target.option_word & Options::kSpace) != 0; }

template <class F>
void ForReachable(const ir::Proc& p, F f) {
  for (std::int32_t i = p.orderStart; i < p.nNodes; ++i) f(p.order[static_cast<std::size_t>(i)]);
}

// The layout of one procedure: the node at each position, the jump-chain
// targets of its successors, and what the shaping decided.
class Layout {
public:
  explicit Layout(ir::Proc& p) : s(LayoutOf(p)), p_(p) {}

  LayoutState& s;

  ir::Proc& p() { return p_; }
  std::int32_t At(std::int32_t i) const { return s.order[static_cast<std::size_t>(i)]; }
  bool IsStub(std::int32_t i) const { return i == s.stubPos; }

  bool HasContents(std::int32_t n) { return NodeHasContents(p_, n); }

  // The node finally reached along successor k of n.
  std::int32_t Target(std::int32_t n, std::int32_t k) {
    return Color::FollowChain(p_, Node(p_, n).succArcs[static_cast<std::size_t>(k)],
                              [this](std::int32_t m) { return HasContents(m); });
  }
  // The targets of n's first and second jumps.
  std::int32_t FirstTarget(std::int32_t n) { return Target(n, s.Node(n).swapped ? 1 : 0); }
  std::int32_t SecondTarget(std::int32_t n) { return Target(n, s.Node(n).swapped ? 0 : 1); }

  // The node after position i is a loop head to be aligned to 4 bytes.
  bool AlignedAfter(std::int32_t i) const {
    if (Space() || i >= s.lastPos) return false;
    return Depth(At(i + 1)) > Depth(At(i));
  }

  // Whether control never falls through the end of n's code.
  bool NoFallThrough(std::int32_t n) const {
    if (s.Node(n).cond == kJump) return true;
    if (n >= p_.nNodes) return true;
    const ir::Triade* last = Last(p_, n);
    if (last == nullptr) return true;
    switch (last->op) {
      case ir::o_case:
      case ir::o_ret:
      case ir::o_retval:
      case ir::o_trap:
      case ir::o_halt: return true;
      default: return false;
    }
  }

  void Shape();

private:
  std::int32_t Depth(std::int32_t n) const { return n < p_.nNodes ? Node(p_, n).loopDepth : 0; }

  ir::Proc& p_;
};

void Layout::Shape() {
  Color::LayoutNodes(p_, [this](std::int32_t m) { return HasContents(m); });
  // The trap pseudo-node is a node of the graph now: it needs a record.
  if (s.nodes.size() < static_cast<std::size_t>(p_.nNodes)) s.nodes.resize(static_cast<std::size_t>(p_.nNodes));
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    std::int32_t n = At(i);
    NodeInfoType& info = s.Node(n);
    info.pad = 0;
    if (info.cond == kNoJump) continue;
    info.secondJump = info.longJump = info.longSecond = info.swapped = 0;
    bool inLine = i != s.lastPos && !IsStub(i);
    std::int32_t next = inLine ? At(i + 1) : -1;
    if (info.cond == kJump) {
      if (inLine && Target(n, 0) == next) info.cond = kNoJump;
      continue;
    }
    if (inLine && Target(n, 0) == next) {
      info.cond = Emit::InverseCond(info.cond);
      info.swapped = 1;
      continue;
    }
    if (inLine && Target(n, 1) == next) continue;
    info.secondJump = 1;
    std::int32_t loop = Node(p_, n).loop;
    if (loop != -1 && ControlGraph::NodeInLoop(p_, Target(n, 1), loop)) {
      info.cond = Emit::InverseCond(info.cond);
      info.swapped = 1;
    }
  }
}

std::int32_t Length(const NodeInfoType& info) { return info.code != nullptr ? info.code->length : 0; }

std::int32_t FirstJumpSize(const NodeInfoType& info) {
  if (info.cond == kNoJump) return 0;
  if (!info.longJump) return 2;
  return info.cond == kJump ? 5 : 6;
}

std::int32_t SecondJumpSize(const NodeInfoType& info) { return info.secondJump ? (info.longSecond ? 5 : 2) : 0; }

bool FitsByte(std::int32_t d) { return d >= -128 && d <= 127; }

// Node addresses from the current sizes of code, jumps and alignment.
void Address(Layout& l) {
  LayoutState& s = l.s;
  std::int32_t addr = 0;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    NodeInfoType& info = s.Node(l.At(i));
    info.addr = addr;
    addr += Length(info) + FirstJumpSize(info) + SecondJumpSize(info);
    if (l.AlignedAfter(i)) addr = (addr + 3) & ~3;
  }
}

// Makes too short jumps long; TRUE when anything changed (trap jumps too).
bool SizeJumps(Layout& l) {
  LayoutState& s = l.s;
  bool changed = false;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    if (TrapStubs() && E(l.p()).SizeTrapJumps(i)) changed = true;
    std::int32_t n = l.At(i);
    NodeInfoType& info = s.Node(n);
    if (info.cond == kNoJump) continue;
    std::int32_t end = info.addr + Length(info) + FirstJumpSize(info);
    if (!info.longJump && !FitsByte(s.Node(l.FirstTarget(n)).addr - end)) {
      info.longJump = 1;
      changed = true;
      end = info.addr + Length(info) + FirstJumpSize(info);
    }
    if (info.secondJump && !info.longSecond && !FitsByte(s.Node(l.SecondTarget(n)).addr - (end + 2))) {
      info.longSecond = 1;
      changed = true;
    }
  }
  return changed;
}

// The source position of a node's last triad, before its unconditional jump.
void JumpPos(ir::Proc& p, std::int32_t n) {
  if (n >= p.nNodes) return;
  const ir::Triade* last = Last(p, n);
  if (last != nullptr && !last->pos.PosLineIsNull()) E(p).SetPos(last->pos);
}

// Padding of code to the next multiple of 4 from offset: one instruction
// that only changes the flags where control can reach it, nop bytes where
// it cannot.
std::int32_t Pad(CodeDef::segm_desc& code, std::int32_t offset, bool reachable) {
  std::int32_t k = (4 - (offset & 3)) & 3;
  if (k == 1 || !reachable) {
    for (std::int32_t j = 0; j < k; ++j) CodeDef::GenByte(code, 0x90);
  } else if (k == 2) {
    CodeDef::GenByte(code, 0x85);  // test esp, esp
    CodeDef::GenByte(code, 0xE4);
  } else if (k == 3) {
    CodeDef::GenByte(code, 0x83);  // cmp esp, 0
    CodeDef::GenByte(code, 0xFC);
    CodeDef::GenByte(code, 0x00);
  }
  return k;
}

// Calls entry(target) for every value of n's o_case from the first range's
// low bound to the last range's high bound, with the node its range (or the
// default) leads to.
template <class F>
void TableEntries(Layout& l, std::int32_t n, F entry) {
  const ir::Triade* c = Last(l.p(), n);
  std::int32_t pairs = (c->params.size() - 1) / 2;
  std::int32_t succs = Node(l.p(), n).nSucc;
  bool hasDefault = pairs < succs;
  if (pairs == 0) return;
  std::uint8_t cls = c->params[0]->typeClass, size = c->params[0]->size;
  pcK::value_rec* v = c->params[1]->Value();
  for (std::int32_t r = 0; r < pairs; ++r) {
    pcK::value_rec* lo = c->params[1 + 2 * r]->Value();
    pcK::value_rec* hi = c->params[2 + 2 * r]->Value();
    // A gap between two ranges goes to the default; a complete case without
    // default has none.
    while (Calc::CalcRelation(pcK::sb_lss, v, lo, cls, size, false)) {
      NC_ASSERT_CODE(hasDefault, nc::kAssertBackEnd);
      entry(l.Target(n, pairs));
      v = Calc::CalcBinaryOp43(cls, size, v);
    }
    std::int32_t target = l.Target(n, r);
    for (;;) {
      entry(target);
      if (!Calc::CalcRelation(pcK::sb_lss, v, hi, cls, size, false)) break;
      v = Calc::CalcBinaryOp43(cls, size, v);
    }
    if (r + 1 < pairs) v = Calc::CalcBinaryOp43(cls, size, v);
  }
}

bool EndsInCase(ir::Proc& p, std::int32_t n) {
  LayoutState& s = LayoutOf(p);
  if (n >= p.nNodes || s.Node(n).cond != kNoJump) return false;
  const ir::Triade* last = Last(p, n);
  return last != nullptr && last->op == ir::o_case;
}

// Where each local of the frame lives, for the debugger.
void DebugPlaces(ir::Proc& p) {
  if (p.nLocals == 0) return;
  std::int32_t base = r386::Code(p).frameReg == Emit::EBP ? r386::Frame(p).frameBase : 0;
  constexpr std::uint64_t kNoSinglePlace = 1ull << 31;
  for (std::int32_t l = 0; l < p.nLocals; ++l) {
    ir::LocalType& local = p.locals[static_cast<std::size_t>(l)];
    if (ir::IsOuterLocal(p, l) || local.frameOffset == ir::kNoFrameOffset) continue;
    local.lflags |= kNoSinglePlace;
    local.debug.dkind = 2;
    local.debug.location = local.frameOffset + base;
  }
  // The one variable of each source local, when all its variables share
  // one place.
  std::vector<std::int32_t> varOf(static_cast<std::size_t>(p.nLocals), -1);
  auto samePlace = [](const RDefs::Location& a, const RDefs::Location& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == RDefs::nt_reg) return a.reg == b.reg;
    return a.local == b.local && a.offset == b.offset;
  };
  auto consider = [&](std::int32_t v) {
    const RDefs::Location& lv = RDefs::Loc(p, v);
    if (lv.kind != RDefs::nt_reg && lv.kind != RDefs::nt_val) return;
    std::int32_t o = p.vars[static_cast<std::size_t>(v)].origin;
    if (o < 0 || o >= p.nLocals) return;
    ir::LocalType& local = p.locals[static_cast<std::size_t>(o)];
    if ((local.lflags & kNoSinglePlace) != 0) return;
    std::int32_t& w = varOf[static_cast<std::size_t>(o)];
    if (w == -1) w = v;
    else if (!samePlace(RDefs::Loc(p, w), lv)) local.lflags |= kNoSinglePlace;
  };
  for (std::int32_t c = 0; c < Color::ColorOf(p).clusterCount; ++c)
    if (Color::ColorOf(p).clusters[static_cast<std::size_t>(c)].count > 0) consider(Color::ColorOf(p).clusters[static_cast<std::size_t>(c)].members[0]);
  std::int32_t nv = static_cast<std::int32_t>(RDefs::Trees(p).locations.size());
  for (std::int32_t v = std::max(Color::ColorOf(p).coloured, 0); v < nv; ++v) consider(v);
  for (std::int32_t l = 0; l < p.nLocals; ++l) {
    ir::LocalType& local = p.locals[static_cast<std::size_t>(l)];
    std::int32_t v = varOf[static_cast<std::size_t>(l)];
    if (ir::IsOuterLocal(p, l) || (local.lflags & kNoSinglePlace) != 0 || local.obj == nullptr || v < 0) continue;
    const RDefs::Location& lv = RDefs::Loc(p, v);
    if (lv.kind == RDefs::nt_reg && lv.reg != Emit::kNoReg) {
      local.debug.dkind = 1;
      local.debug.location = lv.reg;
    } else if (lv.kind == RDefs::nt_val && lv.local >= 0 && !ir::IsOuterLocal(p, lv.local)) {
      local.debug.dkind = 2;
      local.debug.location = p.locals[static_cast<std::size_t>(lv.local)].frameOffset + lv.offset + base;
    }
  }
}

// The procedure's prologue and epilogue values, recorded on its segment.
void RecordFrameValues(ir::Proc& p, CodeDef::segm_desc* seg, std::int32_t codeLength, bool all) {
  LayoutState& s = LayoutOf(p);
  seg->prologue_end = r386::Frame(p).prologueFrame;
  seg->epilogue_start = r386::Frame(p).epilogueNode == ir::kNoNode
                            ? codeLength
                            : s.Node(r386::Frame(p).epilogueNode).addr + r386::Frame(p).epilogueOffset;
  if (!all) return;
  seg->frame_extent = r386::Frame(p).prologueSecond;
  seg->ebp_frame = r386::Frame(p).prologueFlag;
}

void BinaryLayout(Layout& l) {
  LayoutState& s = l.s;
  ir::Proc& p = l.p();
  E(p).BeginProcCode();
  l.Shape();
  if (TrapStubs()) E(p).GenTrapStubs();
  // Equal exit blocks next to each other: the first falls into the second.
  bool positions = (opAttrs::target.option_word & (Options::kLineNo | Options::kGenDebug | Options::kGenHistory)) != 0;
  for (std::int32_t i = s.firstPos; i < s.lastPos; ++i) {
    std::int32_t a = l.At(i), b = l.At(i + 1);
    if (a >= p.nNodes || b >= p.nNodes) continue;
    const ir::Triade* la = Last(p, a);
    const ir::Triade* lb = Last(p, b);
    if (la == nullptr || lb == nullptr || Node(p, a).nSucc != 0 || Node(p, b).nSucc != 0) continue;
    if (s.Node(a).code == nullptr || s.Node(b).code == nullptr || !CodeDef::SegmentsEqual(s.Node(a).code, s.Node(b).code))
      continue;
    if (positions && (la->op == ir::o_trap || la->op == ir::o_halt)) continue;
    CodeDef::segm_desc* empty = nullptr;
    CodeDef::NewSegment(empty);
    s.Node(a).code = empty;
    s.Node(a).contexts = nullptr;  // b's own contexts cover the code a falls into
  }
  for (;;) {
    Address(l);
    if (!SizeJumps(l)) break;
  }
  if (TrapStubs()) E(p).FixTrapJumps();
  // The jumps and the padding, node by node.
  std::int32_t offset = 0;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    std::int32_t n = l.At(i);
    NodeInfoType& info = s.Node(n);
    if (info.code == nullptr) CodeDef::NewSegment(info.code);
    E(p).SelectSegment(n, info.code);
    NC_ASSERT_CODE(offset == info.addr, nc::kAssertBackEnd);
    if (info.cond != kNoJump) {
      std::int32_t end1 = info.addr + Length(info) + FirstJumpSize(info);
      std::int32_t end2 = end1 + SecondJumpSize(info);
      if (info.cond == kJump) JumpPos(p, n);
      E(p).JccNode(info.cond, s.Node(l.FirstTarget(n)).addr - end1, info.longJump != 0);
      if (info.secondJump) {
        JumpPos(p, n);
        E(p).JccNode(kJump, s.Node(l.SecondTarget(n)).addr - end2, info.longSecond != 0);
      }
    }
    offset = info.addr + Length(info);
    if (l.AlignedAfter(i)) info.pad = Pad(*info.code, offset, !l.NoFallThrough(n));
    offset += info.pad;
  }
  if (!Space() && s.lastPos >= s.firstPos) {
    NodeInfoType& last = s.Node(l.At(s.lastPos));
    E(p).SelectSegment(l.At(s.lastPos), last.code);
    std::int32_t k = Pad(*nc::Nil(last.code), offset, false);
    last.pad += k;
    offset += k;
  }
  std::int32_t codeLength = offset;
  // The jump tables, after the code.
  CodeDef::segm_desc* tables = nullptr;
  std::int32_t entries = 0;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    std::int32_t n = l.At(i);
    if (!EndsInCase(p, n)) continue;
    NodeInfoType& info = s.Node(n);
    NC_ASSERT_CODE(Length(info) - info.pad >= 4, nc::kAssertBackEnd);
    CodeDef::AddFixup(*nc::Nil(info.code), p.obj, codeLength + 4 * entries, Length(info) - info.pad - 4,
                      CodeDef::fx_addr);
    if (tables == nullptr) CodeDef::NewSegment(tables);
    TableEntries(l, n, [&](std::int32_t target) {
      CodeDef::GenFixup(*tables, p.obj, s.Node(target).addr, CodeDef::fx_addr);
      ++entries;
    });
  }
  // The procedure's segment.
  CodeDef::segm_desc* proc = nullptr;
  CodeDef::NewSegment(proc);
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) CodeDef::CopySegment(*proc, s.Node(l.At(i)).code);
  if (tables != nullptr) CodeDef::CopySegment(*proc, tables);
  if (!Space())
    while (proc->length % 16 != 0) CodeDef::GenByte(*proc, 0x90);
  if ((opAttrs::target.option_word & Options::kGenDebug) != 0) DebugPlaces(p);
  RecordFrameValues(p, proc, codeLength, true);
  CodeDef::SetObjectSegment(p.obj, proc);
  // Class contexts, with offsets in the procedure.
  CodeDef::class_context* head = nullptr;
  CodeDef::class_context** tail = &head;
  std::int32_t start = 0;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    NodeInfoType& info = s.Node(l.At(i));
    for (CodeDef::class_context* c = info.contexts; c != nullptr; c = c->next) {
      c->offset += start;
      *tail = c;
      tail = &c->next;
    }
    *tail = nullptr;
    start += Length(info);
  }
  CodeDef::SetCctxTable(p.obj, CodeDef::NewCctxTable(head));
}

// The label at the start of node n's text, made on first use.
std::int32_t LabelOf(ir::Proc& p, std::int32_t n) {
  LayoutState& s = LayoutOf(p);
  NodeInfoType& info = s.Node(n);
  if (info.label == -1) {
    E(p).SelectSegment(n, info.code);
    E(p).NewLabelHere(info.label);
    if (n == r386::Frame(p).epilogueNode) r386::Frame(p).epilogueOffset += 1;
  }
  return info.label;
}

void TextLayout(Layout& l) {
  LayoutState& s = l.s;
  ir::Proc& p = l.p();
  E(p).BeginProcCode();
  l.Shape();
  if (TrapStubs()) {
    NodeInfoType& stub = s.Node(l.At(s.stubPos));
    CodeDef::NewSegment(stub.code);
    stub.cond = kNoJump;
  }
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    std::int32_t n = l.At(i);
    NodeInfoType& info = s.Node(n);
    if (info.code == nullptr) CodeDef::NewSegment(info.code);
    if (info.cond != kNoJump) {
      std::int32_t first = LabelOf(p, l.FirstTarget(n));
      std::int32_t second = info.secondJump ? LabelOf(p, l.SecondTarget(n)) : -1;
      E(p).SelectSegment(n, info.code);
      E(p).JccLabel(info.cond, first);
      if (info.secondJump) E(p).JccLabel(kJump, second);
    }
    if (l.AlignedAfter(i)) {
      E(p).SelectSegment(n, info.code);
      CodeDef::GenAlign(*info.code, 4);
    }
  }
  if (TrapStubs()) E(p).GenTrapStubs();
  CodeDef::segm_desc* tables = nullptr;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    std::int32_t n = l.At(i);
    if (!EndsInCase(p, n)) continue;
    std::vector<std::int32_t> labels;
    TableEntries(l, n, [&](std::int32_t target) { labels.push_back(LabelOf(p, target)); });
    if (tables == nullptr) {
      CodeDef::NewSegment(tables);
      E(p).SelectSegment(-1, tables);
      CodeDef::GenAlign(*tables, 4);
    }
    E(p).SelectSegment(-1, tables);
    E(p).PlaceLabel(s.Node(n).tableLabel);
    for (std::int32_t label : labels) E(p).JumpTableEntry(label);
  }
  NC_ASSERT_CODE(Options::GenAsm(), nc::kAssertBackEnd);
  std::int32_t addr = 0;
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) {
    NodeInfoType& info = s.Node(l.At(i));
    info.addr = addr;
    addr += Length(info);
  }
  CodeDef::segm_desc* proc = nullptr;
  CodeDef::NewSegment(proc);
  for (std::int32_t i = s.firstPos; i <= s.lastPos; ++i) CodeDef::CopySegment(*proc, s.Node(l.At(i)).code);
  if (tables != nullptr) CodeDef::CopySegment(*proc, tables);
  if ((opAttrs::target.option_word & Options::kGenDebug) != 0) DebugPlaces(p);
  RecordFrameValues(p, proc, addr, false);
  CodeDef::SetObjectSegment(p.obj, proc);
}

}  // namespace

void ClearContents(ir::Proc& p) {
  LayoutState& s = LayoutOf(p);
  ForReachable(p, [&](std::int32_t n) {
    for (int r = 0; r < 8; ++r) s.Node(n).EndRegVar(r) = -1;
  });
}

void InitGenProc(ir::Proc& p) {
  LayoutState& s = LayoutOf(p);
  ForReachable(p, [&](std::int32_t n) {
    NodeInfoType& info = s.Node(n);
    info.cond = kNoJump;
    info.pad = 0;
    info.label = -1;
    info.tableLabel = -1;
    info.contexts = nullptr;
    CodeDef::NewSegment(info.code);
  });
  E(p).ClearTrapUsage();
}

bool NodeHasContents(ir::Proc& p, std::int32_t n) {
  LayoutState& s = LayoutOf(p);
  if (n >= p.nNodes) return true;
  const ir::Triade* last = Last(p, n);
  if (last == nullptr || last->op != ir::o_goto) return true;
  CodeDef::segm_desc* code = static_cast<std::size_t>(n) < s.nodes.size() ? s.Node(n).code : nullptr;
  return code != nullptr && !E(p).IsSegmentEmpty(n, code);
}

void EndGenProc(ir::Proc& p) {
  Layout l(p);
  if (Options::GenAsm()) TextLayout(l);
  else BinaryLayout(l);
}

void InitLayout() {
  NC_INIT_ONCE();
  LinkProc::Init();
  Calc::Init();
  Color::Init();
  CodeDef::InitModule();
  Emit::Init();
  r386::Init();
}

}  // namespace LinkProc
