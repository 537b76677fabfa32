// Editing the triads inside the graph: killing triads (with the warning
// about unreachable code), moving, cloning and copying runs of triads,
// replacing a variable by an operand, and simplifying fi triads.  Use lists
// stay consistent; no arc or validity flag changes here.
#include <utility>
#include <vector>

#include "natcomp/ir/ControlGraph_internal.h"

namespace ControlGraph {

using namespace detail;
using ir::Param;

namespace {

constexpr std::int32_t kUnreachableWarning = 311;
// Put on a fi for a moment while its operands are replaced, so that the
// replacement treats it as an ordinary triad.
constexpr std::uint8_t kFiMarker = 0x66;

bool IsVarUse(const Param* q, std::int32_t v) { return q->kind == ir::pk_var && q->index == v; }

bool VarInUse(const Proc& p, std::int32_t v) {
  return p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].nextFree == -1;
}

}  // namespace

void KillTriade(Proc& p, Triade* t) {
  UnlinkTriade(p, t);
  ir::UnlinkTriadeUses(p, t);
  t->readSet = nullptr;
  t->writeSet = nullptr;
}

Triade* KillTriadeNext(Proc& p, Triade* t) {
  Triade* next = nc::Nil(t)->next;
  KillTriade(p, t);
  return next;
}

void KillTriades(Proc& p, Triade* t, bool strict) {
  bool warned = false;
  while (t != nullptr) {
    bool exempt = t->op == ir::o_unk38 || t->op == ir::o_trap || t->op == ir::o_forend || t->op == ir::o_goto;
    if (!warned && !exempt) {
      if (!t->pos.PosLineIsNull() && (t->flags & ir::tf_silent) == 0) {
        WarnAtTriade(t, kUnreachableWarning);
        ir::TraceHook(p, '0', "CG.MakeWarn (0)");
        warned = true;
      }
      NC_ASSERT_CODE(!strict, kVerify);
    }
    if (t->tag == ir::tag_var) ir::FreeVar(p, t->res);
    Triade* next = t->next;
    KillTriade(p, t);
    t = next;
  }
}

void MoveTriadesBefore(Proc& p, Triade* f, Triade* l, Triade* w) {
  nc::Nil(w);
  for (Triade* t = f; t != nullptr;) {
    Triade* next = t->next;
    UnlinkTriade(p, t);
    InsertTriadeBefore(p, t, w);
    if (t == l) break;
    t = next;
  }
}

Triade* CloneTriade(Proc& p, Triade* t) {
  NC_ASSERT_CODE(nc::Nil(t)->tag == ir::tag_none, kVerify);
  Triade* c = ir::CopyTriade(p, t, t->params.size());
  for (std::int32_t i = 0; i < t->params.size(); ++i) ir::CopyParamAll(p, t->params[i], c->params[i]);
  return c;
}

void CopyTriadesBefore(Proc& p, Triade* f, Triade* l, Triade* w, std::int32_t local, std::int32_t var) {
  std::vector<std::pair<std::int32_t, std::int32_t>> map;  // (old variable, new variable)
  map.reserve(100);
  for (Triade* t = f; t != l; t = nc::Nil(t)->next) {
    Triade* c = ir::CopyTriade(p, t, t->params.size());
    for (std::int32_t i = 0; i < t->params.size(); ++i) {
      Param* q = c->params[i];
      const Param* o = t->params[i];
      if (o->kind == ir::pk_var) {
        std::int32_t v = o->index;
        for (const auto& [from, to] : map)
          if (from == v) {
            v = to;
            break;
          }
        ir::ParVar(p, q, v, true, o->opFlags);
      } else {
        ir::CopyParamAll(p, o, q);
        if (q->kind == ir::pk_local && q->index == local) ir::ParVar(p, q, var, true, q->opFlags);
      }
    }
    if (t->tag == ir::tag_var) {
      std::int32_t v = 0;
      ir::NewVar(p, -1, v, c);
      c->res = v;
      map.emplace_back(t->res, v);
    } else {
      c->res = t->res;
    }
    c->flags |= ir::tf_silent;
    InsertTriadeBefore(p, c, w);
  }
}

void ReplaceVarBy(Proc& p, std::int32_t v, Param* param) {
  nc::Nil(param);
  if (param->kind == ir::pk_var) {
    ir::VarInfoType& w = p.vars[static_cast<std::size_t>(nc::Idx(param->index, p.nVars))];
    if (w.origin == -1) w.origin = p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))].origin;
  }
  // A use of v itself: nothing to replace (copying it into the uses of v
  // would relink them into v's own list and never end).
  if (IsVarUse(param, v)) return;
  for (;;) {
    Param* u = ir::FirstVarUse(p, v);
    if (u == nullptr) return;
    Triade* t = nc::Nil(u->triade);
    ir::UnlinkVarUse(p, u);
    ir::CopyParam(p, param, u, true);
    if (t->op == ir::o_fi) {
      t->op = kFiMarker;
      ReplaceVarBy(p, v, param);
      t->op = ir::o_fi;
      SimplifyFi(p, t);
      return;
    }
    if (t->op == ir::o_store && param->kind == ir::pk_none) KillTriade(p, t);
  }
}

void ReplaceTriadeBy(Proc& p, Triade* t, Param* param) {
  std::int32_t v = nc::Nil(t)->res;
  ReplaceVarBy(p, v, param);
  if (VarInUse(p, v)) {
    ir::FreeVar(p, v);
    KillTriade(p, t);
  }
}

Triade* SimplifyFi(Proc& p, Triade* fi) {
  std::int32_t v = nc::Nil(fi)->res;
  Param* same = nullptr;
  for (Param* q : fi->params) {
    if (IsVarUse(q, v)) continue;
    if (same == nullptr) same = q;
    else if (!ir::ParamsEqual(q, same, fi->resClass, fi->resSize)) return fi->next;
  }
  // A local's value at the ends of the predecessors is not the local's
  // value where the fi's result is used: the local may be assigned in
  // between (a static field that a call changes).  Only values stand for
  // the fi.
  if (same != nullptr && same->kind == ir::pk_local) return fi->next;
  if (same == nullptr) {
    ir::NewParam(p, same);
    ir::ParNone(same);
  }
  fi->op = kFiMarker;
  ReplaceVarBy(p, v, same);
  ir::FreeVar(p, v);
  Triade* next = fi->next;
  KillTriade(p, fi);
  return next;
}

Triade* RemoveFiParam(Proc& p, Triade* fi, std::int32_t k) {
  std::int32_t n = nc::Nil(fi)->params.size();
  Param* remaining = nullptr;
  if (n == 1) remaining = fi->params[0];
  else if (n == 2 && fi->params[1 - k]->opFlags == 0) remaining = fi->params[1 - k];
  if (remaining != nullptr) {
    Triade* next = fi->next;
    std::int32_t v = fi->res;
    ReplaceVarBy(p, v, remaining);
    if (VarInUse(p, v)) {
      ir::FreeVar(p, v);
      KillTriade(p, fi);
    }
    return next;
  }
  ir::RemoveParamAt(p, fi, k);
  return fi;
}

}  // namespace ControlGraph
