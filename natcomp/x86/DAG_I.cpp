#include "natcomp/x86/DAG_I.h"

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/reg386.h"

namespace DAG_I {

using ir::Proc;
using ir::Triade;
using RDefs::Location;

namespace {

const Triade* Def(const Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(v)].def; }

bool Wide(const Triade* d) {
  return (d->resClass == ir::tc_int || d->resClass == ir::tc_unsigned) && d->resSize == 8;
}

void ClearPlacements(TREE* t) {
  t->addrMode = Emit::AddrMode{};
  t->result = Emit::RegPlacement{};
}

// v's one more try in a register: allowed once, not for bytes and reals.
bool SecondChance(const Proc& p, std::int32_t v) {
  std::uint16_t cr = p.vars[static_cast<std::size_t>(v)].crossings;
  const Triade* d = Def(p, v);
  return (cr & Color::cr_retry) != 0 && (cr & Color::cr_retried) == 0 && d->resSize != 1 &&
         d->resClass != ir::tc_float;
}

void GiveSecondChance(Proc& p, std::int32_t v) {
  Location& l = RDefs::Loc(p, v);
  l.kind = RDefs::nt_reg;
  l.spillRequest = 0;
  reg386::NoteLocation(p, v);
  p.vars[static_cast<std::size_t>(v)].crossings |= Color::cr_retried;
}

}  // namespace

TREE* Rec::NewTree(Proc& p, Triade* x) {
  TREE* t = DAG_IDB_Rec::NewTree(p, x);
  ClearPlacements(t);
  return t;
}

TREE* Rec::NewLeaf(Proc& p, ir::Param* q) {
  TREE* t = DAG_IDB_Rec::NewLeaf(p, q);
  ClearPlacements(t);
  return t;
}

void Rec::PlaceVars(Proc& p) {
  for (std::int32_t v = 0; v < Color::ColorOf(p).coloured && v < p.nVars; ++v) Color::GetVarWeight(p, v);
  bool minimal = p.reducedOpt;
  std::uint32_t word = opAttrs::target.option_word;
  if (minimal)
    for (TREE* t : RDefs::Trees(p).defTrees)
      if (t != nullptr) t->forbid[RDefs::nt_base] = t->forbid[RDefs::nt_index] = 1;
  for (std::int32_t v = 0; v < p.nVars; ++v) {
    const Triade* d = Def(p, v);
    Location& l = RDefs::Loc(p, v);
    bool toMemory;
    if (l.folded != 0) {
      toMemory = Wide(d) || d->resClass == ir::tc_float;
    } else {
      bool coloured = Color::IsColoured(p, v);
      const ir::LocalType* home =
          coloured ? &p.locals[static_cast<std::size_t>(Color::ColorOf(p).homes[static_cast<std::size_t>(v)].local)] : nullptr;
      toMemory = minimal || ((word & Options::kNoOptimize) != 0 && p.vars[static_cast<std::size_t>(v)].origin != -1) ||
                 (coloured && d->resClass == ir::tc_float) || (d->resClass == ir::tc_int && d->resSize == 8) ||
                 (home != nullptr && home->typeClass == ir::tc_int && home->size == 8) ||
                 (word & Options::kNoRegVars) != 0;
    }
    if (toMemory) {
      AllocStackSlot(p, v);
    } else {
      l.kind = RDefs::nt_reg;
      l.reg = Emit::kNoReg;
    }
  }
  reg386::ForgetHolders(p);
}

void Rec::StartRound(Proc& p, bool final) {
  for (std::int32_t v = 0; v < p.nVars; ++v) {
    if (TREE* t = RDefs::DefTree(p, v); t != nullptr) {
      t->result.reg = Emit::kNoReg;
      t->addrMode.base = Emit::RegPlacement{};
      t->addrMode.index = Emit::RegPlacement{};
    }
    Location& l = RDefs::Loc(p, v);
    l.passMark = 0;
    l.lender = -1;
    l.reg = Emit::kNoReg;
    if (l.kind == RDefs::nt_val) continue;
    if (l.spillRequest != 0) {
      if (SecondChance(p, v)) {
        if (Color::IsColoured(p, v)) {
          const Color::Cluster& c =
              Color::ColorOf(p).clusters[static_cast<std::size_t>(Color::ColorOf(p).homes[static_cast<std::size_t>(v)].cluster)];
          for (std::int32_t m : c.members) NC_ASSERT_CODE(RDefs::Loc(p, m).spillRequest != 0, 55659);
          for (std::int32_t m : c.members) GiveSecondChance(p, m);
        } else {
          GiveSecondChance(p, v);
        }
      } else {
        if (l.folded != 0) {
          TREE* t = RDefs::DefTree(p, v);
          SplitTree(p, t->Root(), t);
        }
        AllocStackSlot(p, v);
      }
      continue;
    }
    if (l.kind == RDefs::nt_freg || final || l.folded != 0) continue;
    l.kind = RDefs::nt_reg;
  }
  // Every location was written: the holders of registers are found anew.
  reg386::ForgetHolders(p);
}

void Init() {
  NC_INIT_ONCE();
  DAG::Init();
  DAG::hook = nc::New<Rec>();
}

}  // namespace DAG_I
