// Making triads and operands, filling, copying and comparing operands, and
// keeping the use lists of variables right while operands change.
#include <algorithm>
#include <cstring>
#include <new>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ir.h"
#include "natcomp/ir/ir_watch.h"
#include "natcomp/util/Fail.h"

namespace ir {

namespace {
constexpr int kAssert = 100;

VarInfoType& Var(Proc& p, std::int32_t v) { return p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))]; }
const VarInfoType& Var(const Proc& p, std::int32_t v) {
  return p.vars[static_cast<std::size_t>(nc::Idx(v, p.nVars))];
}

// Class and size of a constant's value.
void TypeFromValue(Param* p, pcK::value_rec* v) {
  p->typeClass = Calc::CalcTypeClass(v);
  p->size = static_cast<std::uint8_t>(Calc::CalcSize(v));
}

std::uint8_t ConstKind(pcK::value_rec* v) { return Calc::CalcTypeClass(v) == tc_float ? pk_realconst : pk_intconst; }

// The fields that a copy of an operand takes (all but flags, position and owner).
void CopyContents(const Param* src, Param* dst) {
  dst->kind = src->kind;
  dst->val = src->val;
  dst->index = src->index;
  dst->offset = src->offset;
  dst->typeClass = src->typeClass;
  dst->size = src->size;
  dst->extra = src->extra;
}
// Two floating constants of one class and size holding the same bits.
bool SameReal(const Param* p, const Param* q) {
  if (p->typeClass != q->typeClass || p->size != q->size) return false;
  double a = p->Value()->get_longreal(), b = q->Value()->get_longreal();
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Triads and operands

ParamArray NewParams(Proc& p, std::int32_t n, Triade* t) {
  if (n == 0) return {};
  NC_ASSERT_CODE(n > 0 && n <= 0x7FFF, kAssert);
  auto* first = static_cast<Param*>(p.pool.Allocate(sizeof(Param) * static_cast<std::size_t>(n)));
  for (std::int32_t i = 0; i < n; ++i) {
    Param* q = new (first + i) Param();
    q->InitParam();
    q->triade = t;
    q->paramNo = static_cast<std::int16_t>(i);
  }
  return ParamArray(first, n);
}

namespace {

// Slot i of t's operand storage becomes a fresh operand holding the
// contents and flags of src (unlinked; the slot itself or a later one),
// linked at the head of its variable's uses.
void RenewParam(Proc& p, Triade* t, std::int32_t i, Param* slot, const Param* src) {
  Param saved;
  CopyContents(src, &saved);
  saved.opFlags = src->opFlags;
  new (slot) Param();
  slot->InitParam();
  slot->triade = t;
  slot->paramNo = static_cast<std::int16_t>(i);
  CopyParamAll(p, &saved, slot);
}

// A use of a variable linked at the head of its variable's list, or
// taken out of its list, without telling the listener: for the edits of
// one triad's operands, whose listener hears of the triad once.
void LinkUse(Proc& proc, Param* p) {
  ++proc.useEdits;
  VarInfoType& v = Var(proc, p->index);
  // The triad whose use led the list no longer has its uses in front.
  if (v.firstUse != nullptr && v.firstUse->triade != nullptr) v.firstUse->triade->params.SetRenewed(false);
  p->nextUse = v.firstUse;
  p->prevUse = nullptr;
  if (v.firstUse != nullptr) v.firstUse->prevUse = p;
  v.firstUse = p;
}

void UnlinkUse(Proc& proc, Param* p) {
  ++proc.useEdits;
  if (p->prevUse != nullptr) p->prevUse->nextUse = p->nextUse;
  else Var(proc, p->index).firstUse = p->nextUse;
  if (p->nextUse != nullptr) p->nextUse->prevUse = p->prevUse;
  p->nextUse = nullptr;
  p->prevUse = nullptr;
}

// The operand q as RenewParam(q, q) leaves it after its use was released:
// its contents and flags kept, its position the current one, no last use,
// its use at the head of its variable's list.  A use already at the head
// stays where it is, so that an operand array renewed again and again
// touches no list it need not.  The listener is told by the caller.
void RefreshParam(Proc& p, Param* q) {
  q->pos = curPos;
  q->lastUse = 0;
  if (q->kind == pk_var && q->prevUse != nullptr) {
    UnlinkUse(p, q);
    LinkUse(p, q);
  }
}

// The operand `to` takes the place of `from` in its variable's use list
// (`to` being in none).
void TakeListPlace(Proc& proc, Param* from, Param* to) {
  ++proc.useEdits;
  to->prevUse = from->prevUse;
  to->nextUse = from->nextUse;
  if (to->prevUse != nullptr) to->prevUse->nextUse = to;
  else Var(proc, to->index).firstUse = to;
  if (to->nextUse != nullptr) to->nextUse->prevUse = to;
  from->prevUse = from->nextUse = nullptr;
}

}  // namespace

void RemoveParamAt(Proc& p, Triade* t, std::int32_t k) {
  std::int32_t n = t->params.size();
  NC_ASSERT_CODE(k >= 0 && k < n, kAssert);
  Param* slots = t->params[0];
  // Every edit below is one of t's operands: the listener hears of t once.
  bool edited = n > 1;
  if (slots[k].kind == pk_var) {
    UnlinkUse(p, &slots[k]);
    edited = true;
  }
  // Operands known to be renewed would not change by being renewed again:
  // those that move keep their places in the use lists, and only their
  // places in the array change.
  bool renewed = t->params.Renewed();
  // The operands on the shorter side of k move one slot towards it, each
  // leaving its variable's list: those before k move up and the array
  // starts one slot later (its first slot is given up), or those after k
  // move down.  A phi that loses its operands from the front, one after
  // another (the arms of a chain of tests forwarded to its join), moves
  // none of them.
  bool front = k < n - 1 - k;
  auto move = [&](Param* from, Param* to) {
    CopyContents(from, to);
    to->opFlags = from->opFlags;
    to->nextUse = to->prevUse = nullptr;
    if (from->kind != pk_var) return;
    if (renewed) TakeListPlace(p, from, to);
    else UnlinkUse(p, from);
  };
  if (front)
    for (std::int32_t i = k; i > 0; --i) move(slots + i - 1, slots + i);
  else
    for (std::int32_t i = k; i + 1 < n; ++i) move(slots + i + 1, slots + i);
  Param* kept = front ? slots + 1 : slots;
  if (renewed) {
    // Each slot keeps its place number unless the array starts one later.
    if (front)
      for (std::int32_t i = 0; i + 1 < n; ++i) kept[i].paramNo = static_cast<std::int16_t>(i);
  } else {
    // What RenewParam gives each operand: each is as fresh (current
    // position, no last use) and its use goes to the head of its variable's
    // list, in operand order.  Moving each use to the head in turn leaves
    // the lists as unlinking them all and linking them again would: t's
    // uses first, the last operand's leading, the others in their order.  A
    // use already at the head stays there untouched, so that an operand
    // that kept its slot and is its variable's only use costs a few stores.
    for (std::int32_t i = 0; i + 1 < n; ++i) {
      Param* slot = kept + i;
      if (slot->kind == pk_var) {
        if (front ? i < k : i >= k) {
          LinkUse(p, slot);
        } else if (slot->prevUse != nullptr) {
          UnlinkUse(p, slot);
          LinkUse(p, slot);
        }
      }
      slot->triade = t;
      slot->paramNo = static_cast<std::int16_t>(i);
      slot->pos = curPos;
      slot->lastUse = 0;
    }
  }
  if (edited) OperandTouched(kept);
  t->params = front ? ParamArray(kept, n - 1, t->params.capacity() - 1) : t->params.Resized(n - 1);
  t->params.SetRenewed(true);
}

void AppendParamCopy(Proc& p, Triade* t, std::int32_t k) {
  std::int32_t n = t->params.size();
  NC_ASSERT_CODE(k >= 0 && k < n, kAssert);
  if (n < t->params.capacity()) {
    bool renewed = t->params.Renewed();
    ParamArray all = t->params.Resized(n + 1);
    Param* slots = all[0];
    OperandTouched(slots);
    if (!renewed)
      for (std::int32_t j = 0; j < n; ++j) RefreshParam(p, slots + j);
    // The new last operand's use goes in front of the others: they stay
    // renewed.
    RenewParam(p, t, n, all[n], all[k]);
    t->params = all;
    t->params.SetRenewed(true);
    return;
  }
  std::int32_t capacity = std::min<std::int32_t>(std::max(2 * n, n + 1), 0x7FFF);
  ParamArray grown = NewParams(p, capacity, t).Resized(n + 1);
  for (std::int32_t j = 0; j < n; ++j) MoveParamAll(p, t->params[j], grown[j]);
  CopyParamAll(p, grown[k], grown[n]);
  // Fresh operands, each use linked in front in operand order: renewed.
  t->params = grown;
  t->params.SetRenewed(true);
}

void NewParam(Proc& p, Param*& param) {
  param = new (p.pool.Allocate(sizeof(Param))) Param();
  param->InitParam();
}

Triade* NewTriade(Proc& p, std::int32_t n) {
  Triade* t = new (p.pool.Allocate(sizeof(Triade))) Triade();
  t->owner = &p;
  t->params = NewParams(p, n, t);
  t->flags = p.defaultFlags;
  t->proto = kNoProto;
  t->node = kNoNode;
  t->pos = curPos;
  return t;
}

Triade* NewTriadeInit(Proc& p, std::int32_t n, std::uint8_t op, std::uint8_t cls, std::uint8_t size) {
  Triade* t = NewTriade(p, n);
  t->op = op;
  t->tag = tag_none;
  t->opClass = t->resClass = cls;
  t->opSize = t->resSize = size;
  return t;
}

Triade* NewTriadeTagged(Proc& p, std::int32_t n, std::uint8_t op, std::uint8_t tag, std::uint8_t cls,
                        std::uint8_t size) {
  Triade* t = NewTriadeInit(p, n, op, cls, size);
  t->tag = tag;
  return t;
}

Triade* CopyTriade(Proc& p, Triade* t, std::int32_t n) {
  nc::Nil(t);
  Triade* c = NewTriade(p, n);
  c->flags = t->flags;
  c->proto = t->proto;
  c->tag = t->tag;
  c->opClass = t->opClass;
  c->opSize = t->opSize;
  c->resClass = t->resClass;
  c->resSize = t->resSize;
  c->op = t->op;
  c->pos = t->pos;
  for (auto [from, to] : {std::pair{t->readSet, &c->readSet}, std::pair{t->writeSet, &c->writeSet}}) {
    if (from == nullptr) continue;
    *to = BitVect::BitVectNewIn(&p.setHeap, p.nLocals + 1, false);
    BitVect::BitVectAssign(from, *to);
  }
  return c;
}

// ---------------------------------------------------------------------------
// Filling operands

void ParNone(Param* p) { p->InitParam(); }

void ParConst(Param* p, pcK::value_rec* v) { ParConstKind(p, ConstKind(v), v, 0); }

void ParZero(Param* p) { ParConst(p, Calc::CalcZero()); }

void ParReal(Param* p, pcK::value_rec* v) { ParConstKind(p, pk_realconst, v, 0); }

void ParConstKind(Param* p, std::uint8_t kind, pcK::value_rec* v, std::uint8_t flags) {
  p->InitParam();
  p->kind = kind;
  p->val = nc::Nil(v);
  TypeFromValue(p, v);
  p->opFlags = flags;
}

void ParAddr(Param* p, std::int32_t l, std::int32_t off) {
  p->InitParam();
  p->kind = pk_addr;
  p->index = l;
  p->offset = off;
  p->typeClass = tc_ref;
  p->size = 4;
}

void ParLocal(const Proc& proc, Param* p, std::int32_t l) {
  p->InitParam();
  const LocalType& e = proc.locals[static_cast<std::size_t>(nc::Idx(l, proc.nLocals))];
  p->kind = pk_local;
  p->index = l;
  p->typeClass = e.typeClass;
  p->size = static_cast<std::uint8_t>(e.size);
}

void ParVar(Proc& proc, Param* p, std::int32_t v, bool link, std::uint8_t flags) {
  p->InitParam();
  p->kind = pk_var;
  p->index = v;
  if (const Triade* d = Var(proc, v).def; d != nullptr) {
    p->typeClass = d->resClass;
    p->size = d->resSize;
  }
  p->opFlags = flags;
  if (link) LinkVarUse(proc, p);
}

void ParVarUse(Proc& proc, Param* p, std::int32_t v) { ParVar(proc, p, v, true, 0); }

void ParSpecial(Param* p, nc::Managed* w) {
  p->InitParam();
  p->kind = pk_special;
  p->extra = w;
  p->typeClass = tc_ref;
  p->size = 4;
}

void SetParamFlags(Param* p, std::uint8_t flags) {
  p->opFlags = flags;
  OperandTouched(p);
}
void SetParamType(Param* p, std::uint8_t cls, std::uint8_t size) {
  OperandTouched(p);
  p->typeClass = cls;
  p->size = size;
}
void SetParamTriade(Param* p, Triade* t) {
  OperandTouched(p);
  if (p->triade != nullptr) p->triade->params.SetRenewed(false);
  if (t != nullptr) t->params.SetRenewed(false);
  p->triade = t;
  OperandTouched(p);
}

void SetParamPos(Param* p, const xiEnv::TPOS& pos) {
  if (p->triade != nullptr) p->triade->params.SetRenewed(false);
  p->pos = pos;
}

void MarkLastUse(Param* p) {
  if (p->triade != nullptr) p->triade->params.SetRenewed(false);
  p->lastUse |= 1;
}

// ---------------------------------------------------------------------------
// Value locations

namespace {
void SetArg(Arg* a, std::uint8_t flags, std::uint8_t kind, std::int32_t index, nc::Managed* val, std::int32_t offset,
            std::uint8_t cls, std::uint8_t size) {
  a->argFlags = flags;
  a->kind = kind;
  a->index = index;
  a->val = val;
  a->offset = offset;
  a->typeClass = cls;
  a->size = size;
}

void ArgOfValue(Arg* a, std::uint8_t kind, pcK::value_rec* v) {
  SetArg(a, 0, kind, -1, nc::Nil(v), 0, Calc::CalcTypeClass(v), static_cast<std::uint8_t>(Calc::CalcSize(v)));
}
}  // namespace

void ArgOfNone(Arg* a) { SetArg(a, 0, pk_none, -1, nullptr, 0, tc_inv, 0); }
void ArgOfConst(Arg* a, pcK::value_rec* v) { ArgOfValue(a, ConstKind(v), v); }
void ArgOfZero(Arg* a) { ArgOfConst(a, Calc::CalcZero()); }
void ArgOfReal(Arg* a, pcK::value_rec* v) { ArgOfValue(a, pk_realconst, v); }

void ArgOfLocal(const Proc& p, Arg* a, std::int32_t l, std::int32_t off) {
  std::uint8_t flags = l != kNoLocal && LocalHasFlag10(p, l) ? 0x10 : 0;
  SetArg(a, flags, pk_addr, l, nullptr, off, tc_ref, 4);
}

void ArgOfTemp(const Proc& p, Arg* a, std::int32_t l, std::int32_t off) {
  const LocalType& e = p.locals[static_cast<std::size_t>(nc::Idx(l, p.nLocals))];
  SetArg(a, 0, pk_local, l, nullptr, off, e.typeClass, static_cast<std::uint8_t>(e.size));
}

void ArgOfProc(Arg* a, std::int32_t n) { SetArg(a, 0, pk_proc, n, nullptr, 0, tc_ref, 4); }

void ArgOfVar(const Proc& p, Arg* a, std::int32_t v) {
  const Triade* d = nc::Nil(Var(p, v).def);
  SetArg(a, 0, pk_var, v, nullptr, 0, d->resClass, d->resSize);
}

void ArgOfParam(Arg* a, const Param* p) {
  a->kind = p->kind;
  a->val = p->val;
  a->index = p->index;
  a->offset = p->offset;
  a->typeClass = p->typeClass;
  a->size = p->size;
}

void ParFromArg(Proc& proc, Param* p, const Arg* a) {
  bool valid;
  switch (a->kind) {
    case pk_intconst:
    case pk_realconst: valid = a->val != nullptr; break;
    case pk_addr:
      valid = (a->index >= 0 && a->index < proc.nLocals) || (a->index == kNoLocal && a->val != nullptr);
      break;
    case pk_proc: valid = a->index >= 0; break;
    case pk_local: valid = a->index >= 0 && a->index < proc.nLocals; break;
    case pk_var: valid = a->index >= 0 && a->index < proc.nVars; break;
    default: valid = false; break;
  }
  if (!valid) NC_FAIL(100 + a->kind);
  p->kind = a->kind;
  p->val = a->val;
  p->index = a->index;
  p->offset = a->offset;
  p->typeClass = a->typeClass;
  p->size = a->size;
  OperandTouched(p);
  LinkVarUse(proc, p);
  NC_ASSERT_CODE(p->opFlags == 0, kAssert);
}

// ---------------------------------------------------------------------------
// Copying, moving, exchanging

void CopyParam(Proc& proc, const Param* src, Param* dst, bool link) {
  CopyContents(src, dst);
  OperandTouched(dst);
  if (link) LinkVarUse(proc, dst);
}

void CopyParamAll(Proc& proc, const Param* src, Param* dst) {
  CopyParam(proc, src, dst, true);
  dst->opFlags = src->opFlags;
}

void MoveParam(Proc& proc, Param* src, Param* dst) {
  CopyParam(proc, src, dst, true);
  ReleaseVarUse(proc, src);
}

void MoveParamAll(Proc& proc, Param* src, Param* dst) {
  CopyParamAll(proc, src, dst);
  ReleaseVarUse(proc, src);
}

void SwapParams(Proc& proc, Param* p, Param* q) {
  ReleaseVarUse(proc, q);
  ReleaseVarUse(proc, p);
  Param saved;
  CopyContents(p, &saved);
  saved.opFlags = p->opFlags;
  CopyContents(q, p);
  p->opFlags = q->opFlags;
  CopyContents(&saved, q);
  q->opFlags = saved.opFlags;
  OperandTouched(p);
  OperandTouched(q);
  LinkVarUse(proc, q);
  LinkVarUse(proc, p);
}

// ---------------------------------------------------------------------------
// Use lists

void LinkVarUse(Proc& proc, Param* p) {
  if (p->kind != pk_var) return;
  OperandTouched(p);
  LinkUse(proc, p);
}

void UnlinkVarUse(Proc& proc, Param* p) {
  NC_ASSERT_CODE(p->kind == pk_var, kAssert);
  OperandTouched(p);
  UnlinkUse(proc, p);
}

Param* UnlinkVarUseNext(Proc& proc, Param* p) {
  Param* next = p->nextUse;
  UnlinkVarUse(proc, p);
  return next;
}

void ReleaseVarUse(Proc& proc, Param* p) {
  if (p->kind == pk_var) UnlinkVarUse(proc, p);
}

void UnlinkTriadeUses(Proc& proc, Triade* t) {
  for (Param* q : t->params)
    if (q->kind == pk_var) UnlinkVarUse(proc, q);
}

// ---------------------------------------------------------------------------
// Comparisons

bool EqualParams(const Param* p, const Param* q) {
  if (p->kind != q->kind || p->opFlags != q->opFlags) return false;
  switch (p->kind) {
    case pk_none: return true;
    case pk_realconst:
      // Floating constants are the same operand only when they are the same
      // value: 0.0 and -0.0 compare equal but give different results (1/x),
      // and one NaN is the same operand as another NaN of the same bits.
      if (p->typeClass == tc_float || q->typeClass == tc_float) return SameReal(p, q);
      [[fallthrough]];
    case pk_intconst:
    case pk_cplxconst: {
      bool equal = Calc::CalcCompare(pcK::sb_equ, p->Value(), q->Value());
      NC_ASSERT_CODE(!equal || (p->typeClass == q->typeClass && p->size == q->size), kAssert);
      return equal;
    }
    case pk_addr:
      if (p->index != kNoLocal) return q->index == p->index && q->offset == p->offset;
      return q->index == kNoLocal && q->val == p->val && q->offset == p->offset;
    case pk_proc:
    case pk_local:
    case pk_var:
      if (p->index != q->index) return false;
      NC_ASSERT_CODE(p->typeClass == q->typeClass && p->size == q->size, kAssert);
      return true;
    case pk_special: return p->extra == q->extra;
    default: NC_FAIL(kAssert);
  }
}

bool ParamsEqual(const Param* p, const Param* q, std::uint8_t, std::uint8_t) { return EqualParams(p, q); }

bool ConstEqual(pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls, std::uint8_t size, bool check) {
  return Calc::CalcRelation(pcK::sb_equ, a, b, cls, size, check);
}

bool ConstGreater(pcK::value_rec* a, pcK::value_rec* b, std::uint8_t cls, std::uint8_t size, bool check) {
  return Calc::CalcRelation(pcK::sb_gtr, a, b, cls, size, check);
}

}  // namespace ir
