// Stand-ins for the register allocator's operations, until the allocator
// itself is built: registers are granted from the allowed set without ever
// giving a variable up (two variables may share a register), each call is
// recorded, and a test can name variables to give up, to exercise the
// driver's retry passes.  Loads into registers emit nothing.
#include <algorithm>

#include "natcomp/codegen/ir.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/reg386.h"

namespace reg386 {

bool redoNeeded = false;
bool finalPass = false;
std::uint32_t usedRegs = 0;
std::uint32_t allowedRegs = 0xEF;
std::uint32_t defaultRegs = 0xEF;
std::uint32_t outsideRegs = 0;
std::uint8_t regHint = Emit::kNoReg;
std::int32_t stateBlock[LinkProc::kStateBlock] = {};

namespace StandIn {
std::vector<std::string> calls;
bool record = false;
std::vector<std::int32_t> giveUp;
bool raiseOnGiveUp = true;
bool giveUpOnlyInFinalPass = false;
bool redoWithoutGivingUp = false;

void Reset() {
  calls.clear();
  record = false;
  giveUp.clear();
  raiseOnGiveUp = true;
  giveUpOnlyInFinalPass = false;
  redoWithoutGivingUp = false;
}
}  // namespace StandIn

namespace {

void Note(const std::string& text) {
  if (StandIn::record) StandIn::calls.push_back(text);
}

std::string Args(std::initializer_list<std::int64_t> values) {
  std::string s;
  for (std::int64_t v : values) s += (s.empty() ? "" : ",") + std::to_string(v);
  return s;
}

std::uint32_t Bit(std::uint8_t r) { return r < 8 ? 1u << r : 0; }

// The lowest register of a mask, kNoReg for none.
std::uint8_t Lowest(std::uint32_t mask) {
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((mask & Bit(r)) != 0) return r;
  return Emit::kNoReg;
}

bool IsHeld(std::uint8_t r) { return RegVar(r) >= 0 || UseCount(r) > 0; }

// Binds r (the EDX:EAX pair for 8 bytes) to v in the register map.
void Bind(std::int32_t v, std::uint8_t r, std::int32_t size) {
  if (r >= 8) return;
  RegVar(r) = v;
  usedRegs |= Bit(r);
  if (size == 8) {
    RegVar(Emit::EDX) = v;
    usedRegs |= Bit(Emit::EDX);
  }
}

std::int32_t ResultSize(ir::Proc& p, std::int32_t v) {
  const ir::Triade* d = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].def;
  return d != nullptr ? d->resSize : 4;
}

}  // namespace

std::uint32_t SizeMask(std::int32_t size) {
  switch (size) {
    case 1: return 0x0F;
    case 2:
    case 4: return 0xFF;
    case 8: return 0x01;
    default: return 0;
  }
}

void ClearNodeState(ir::Proc&) {
  for (int r = 0; r < 8; ++r) {
    RegVar(r) = -1;
    UseCount(r) = 0;
  }
  regHint = Emit::kNoReg;
}

std::uint8_t RegOfVar(ir::Proc&, std::int32_t v, std::uint32_t mask) {
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((mask & Bit(r)) != 0 && RegVar(r) == v) return r;
  return Emit::kNoReg;
}

std::uint32_t BusyRegsOfOthers(ir::Proc&, std::int32_t v) {
  std::uint32_t busy = 0;
  for (std::uint8_t r = 0; r < 8; ++r)
    if (RegVar(r) >= 0 && RegVar(r) != v) busy |= Bit(r);
  return busy;
}

std::uint8_t ChooseReg(ir::Proc&, std::uint32_t mask, std::int32_t size, bool) {
  Note("ChooseReg(" + Args({mask, size}) + ")");
  mask &= SizeMask(size);
  std::uint32_t free = mask & allowedRegs;
  for (std::uint8_t r = 0; r < 8; ++r)
    if ((free & Bit(r)) != 0 && IsHeld(r)) free &= ~Bit(r);
  std::uint8_t r = Lowest(free != 0 ? free : mask != 0 ? mask : SizeMask(size));
  if (r < 8) usedRegs |= Bit(r) | (size == 8 ? Bit(Emit::EDX) : 0);
  return r;
}

void BindFixedReg(ir::Proc& p, std::uint8_t reg, std::int32_t v, bool, std::int32_t, std::int32_t) {
  Note("BindFixedReg(" + Args({reg, v}) + ")");
  SetVarReg(p, v, reg, false);
}

std::uint8_t AllocVarReg(ir::Proc& p, std::int32_t v, std::uint32_t mask, bool pair, bool flag, std::int32_t) {
  Note("AllocVarReg(" + Args({v, mask, pair ? 1 : 0}) + ")");
  if (StandIn::redoWithoutGivingUp && !finalPass) redoNeeded = true;
  auto it = std::find(StandIn::giveUp.begin(), StandIn::giveUp.end(), v);
  if (it != StandIn::giveUp.end() && finalPass == StandIn::giveUpOnlyInFinalPass) {
    StandIn::giveUp.erase(it);
    RDefs::Location& l = RDefs::Loc(v);
    l.spillRequest = 1;
    if (RDefs::TREE* t = RDefs::defTrees.empty() ? nullptr : RDefs::DefTree(v); t != nullptr && l.kind < RDefs::kNonterminals)
      t->forbid[l.kind] = 1;
    redoNeeded = true;
    if (StandIn::raiseOnGiveUp) throw RDefs::RegAllocSource();
  }
  std::int32_t size = pair ? 8 : ResultSize(p, v);
  // A variable that has a register is bound to it again.
  std::uint8_t r = RDefs::Loc(v).reg < 8 ? RDefs::Loc(v).reg : ChooseReg(p, mask, size, flag);
  SetVarReg(p, v, r, flag);
  return r;
}

void SetVarReg(ir::Proc& p, std::int32_t v, std::uint8_t reg, bool) {
  std::int32_t size = ResultSize(p, v);
  if (Color::IsColoured(v)) {
    const Color::Cluster& c =
        Color::clusters[static_cast<std::size_t>(Color::homes[static_cast<std::size_t>(v)].cluster)];
    for (std::int32_t i = 0; i < c.count; ++i) RDefs::Loc(c.members[static_cast<std::size_t>(i)]).reg = reg;
  } else {
    RDefs::Loc(v).reg = reg;
  }
  Bind(v, reg, size);
}

void HoldReg(ir::Proc& p, std::int32_t var, std::int32_t owner, std::uint8_t reg, std::int32_t node) {
  Note("HoldReg(" + Args({var, owner, reg, node}) + ")");
  if (reg >= 8) return;
  allowedRegs &= ~Bit(reg);
  RegVar(reg) = var;
  if (var >= 0 && owner >= 0 && RDefs::Loc(var).folded != 0) RDefs::Loc(var).owner = owner;
  if (UseCount(reg) >= kNeverFree / 2) return;
  if (owner < 0) {
    UseCount(reg) += 1;
    return;
  }
  bool liveAtEnd = static_cast<std::size_t>(node) < Color::liveOut.size() && Color::liveOut[static_cast<std::size_t>(node)] != nullptr &&
                   BitVect::BitVectIn(Color::liveOut[static_cast<std::size_t>(node)], owner);
  if (liveAtEnd) {
    UseCount(reg) += kNeverFree;
    return;
  }
  for (ir::Param* q = p.vars[static_cast<std::size_t>(nc::Idx(owner, p.nVars))].firstUse; q != nullptr; q = q->nextUse)
    if (q->triade != nullptr && q->triade->node == node && q->triade->op != ir::o_fi) UseCount(reg) += 1;
}

void NoteRegVar(ir::Proc&, std::int32_t v, std::uint8_t reg) {
  if (reg < 8) RegVar(reg) = v;
}

void UseReg(ir::Proc&, const Emit::RegPlacement& pl, std::uint8_t, std::int32_t size) {
  // The allocator proper first checks that the register still holds the
  // placement's variable; the stand-in, which lets variables share
  // registers, does not.
  std::uint8_t pair = size == 8 && pl.reg == Emit::EAX ? std::uint8_t{Emit::EDX} : std::uint8_t{Emit::kNoReg};
  for (std::uint8_t r : {pl.reg, pair}) {
    if (r >= 8 || r == Emit::ESP || r == Emit::frameReg) continue;
    if (UseCount(r) > 0 && --UseCount(r) == 0) {
      allowedRegs |= Bit(r) & defaultRegs;
      RegVar(r) = -1;
    }
  }
}

void LoadVarToReg(ir::Proc&, std::uint8_t reg, std::int32_t v, std::int32_t size) {
  Note("LoadVarToReg(" + Args({reg, v, size}) + ")");
}

void LoadOperandToReg(ir::Proc&, std::uint8_t reg, ir::Param*, std::int32_t size) {
  Note("LoadOperandToReg(" + Args({reg, size}) + ")");
}

void Init() {
  NC_INIT_ONCE();
  RDefs::Init();
  Color::Init();
  Emit::Init();
}

}  // namespace reg386
