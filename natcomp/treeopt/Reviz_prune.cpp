// The whole-program stage: dispatch slots numbered again, final marks of
// classes and methods no live class can override, dead members removed
// from their classes, and the classes' verdicts exported as attributes.
#include "natcomp/treeopt/Reviz_internal.h"
#include "natcomp/util/Fail.h"

namespace Reviz {

using namespace pcK;

namespace {

constexpr std::uint64_t kNumbered = 0x800000;
constexpr std::int32_t kRemoved = -16;

bool IsHalfLiveNo(std::int32_t m) { return (ClassOf(m).flags & kHalfLive) != 0; }
bool IsLiveNo(std::int32_t m) { return (ClassOf(m).flags & kLive) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// Slot numbering

void NumberMethods(struct_rec* rec) {
  nc::Nil(rec);
  if ((rec->flags & kNumbered) != 0) return;
  NC_ASSERT(rec->mode == ty_record);
  struct_rec* base = rec->base;
  if (base != nullptr) {
    // The host's classes keep their numbers.
    if (!IsHostClass(base->mno)) NumberMethods(base);
    rec->len = base->len + 1;
    rec->extent = base->extent;
  } else {
    rec->len = 0;
    rec->extent = 0;
  }
  for (object_rec* m = rec->locals; m != nullptr; m = m->next) {
    std::int32_t slot = -1;
    if ((m->xtags & (0x40 | 0x2)) == 0 && base != nullptr) {
      std::span<const char> desc = DescOf(m);
      object_rec* f = nullptr;
      pcO::FindMember(base, m->name->span(), desc, f);
      if (f != nullptr && f->mode == ob_xproc && f->number != kRemoved && pcO::IsAccessible(f, rec->obj))
        slot = nc::Nil(f->type)->len;
    }
    struct_rec* pt = nc::Nil(m->type);
    if (slot != -1) {
      pt->len = slot;
    } else if ((m->xtags & (0x40 | 0x10 | 0x2)) != 0) {
      pt->len = -1;
    } else {
      pt->len = rec->extent++;
    }
  }
  rec->flags |= kNumbered;
}

// ---------------------------------------------------------------------------
// Kept field types and final marks

void KeepFieldTypeClasses() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    if (IsDead(ModuleObj(m))) continue;
    ForEachVarOfClass(ModuleObj(m), [](object_rec* x) {
      struct_rec* t = x->type;
      if (t == nullptr || t->mno < 0 || t->mno >= ModuleCount()) return;
      object_rec* k = ModuleObj(t->mno);
      if (IsDead(k) && !IsDeadField(x)) MarkTDUsage(k);
    });
  }
}

namespace {

bool IsLeafLiveClass(std::int32_t m) {
  if (!IsLiveNo(m)) return false;
  for (std::int32_t d : ClassOf(m).subclasses)
    if (IsHalfLiveNo(d)) return false;
  return true;
}

bool OverriddenInLiveClass(std::int32_t l, object_rec* x) {
  if (!IsHalfLiveNo(l)) return false;
  if (IsLiveNo(l)) {
    object_rec* impl = FindImplementation(ModuleObj(l), x);
    if (impl != nullptr && impl != x) return true;
  }
  for (std::int32_t d : ClassOf(l).subclasses)
    if (OverriddenInLiveClass(d, x)) return true;
  return false;
}

bool CanBeFinalMethod(std::int32_t m, object_rec* x) {
  if (x->mode != ob_xproc) return false;
  if ((x->xtags & (0x2 | 0x40)) != 0) return true;
  if ((x->xtags & (0x400 | kNotGenerated)) != 0) return false;
  return !OverriddenInLiveClass(m, x);
}

}  // namespace

void MarkFinalClassesAndMethods() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    object_rec* k = ModuleObj(m);
    // The host's classes may have subclasses and overrides we never see.
    if (HasAttr(k, 16) || IsHostClass(m)) continue;
    if ((k->xtags & (0x10 | 0x200 | 0x400)) == 0 && IsLeafLiveClass(m)) {
      k->xtags |= 0x10;
      nc::Nil(RecordOf(k)->obj)->xtags |= 0x10;
    }
    if ((k->xtags & 0x200) != 0) continue;
    for (object_rec* x = RecordOf(k)->locals; x != nullptr; x = x->next)
      if ((x->xtags & 0x10) == 0 && CanBeFinalMethod(m, x)) x->xtags |= 0x10;
  }
}

// ---------------------------------------------------------------------------
// Pruning

namespace {

bool IsDroppableMethod(object_rec* x) {
  if ((x->xtags & 0x2000) != 0) return false;
  if (x->mode != ob_proc && x->mode != ob_xproc && x->mode != ob_aux8) return false;
  return IsDead(x) && !HasAttr(x, 0);
}

template <class P>
void DropFrom(object_rec*& list, P&& droppable) {
  object_rec** link = &list;
  while (*link != nullptr) {
    object_rec* x = *link;
    if (droppable(x)) {
      x->number = kRemoved;
      *link = x->next;
    } else {
      link = &x->next;
    }
  }
}

bool HasUsedOverride(std::int32_t l, object_rec* x, bool skipOwn) {
  if (!IsHalfLiveNo(l)) return false;
  if (!skipOwn) {
    object_rec* r = InheritedFrom(RecordOf(ModuleObj(l)), x);
    if (r != nullptr && r->number >= 0 && !IsDroppableMethod(r)) return true;
  }
  for (std::int32_t d : ClassOf(l).subclasses)
    if (HasUsedOverride(d, x, false)) return true;
  return false;
}

bool IsDroppableVirtual(std::int32_t k, object_rec* x) {
  if (x->mode != ob_xproc || !IsDroppableMethod(x)) return false;
  if ((x->xtags & (0x40 | 0x10)) != 0) return true;
  return !HasUsedOverride(k, x, true);
}

void PruneMembers(object_rec* k) {
  struct_rec* mt = ModTypeOf(k);
  struct_rec* rec = RecordOf(k);
  DropFrom(mt->members, IsDeadField);
  DropFrom(mt->locals, IsDeadField);
  DropFrom(rec->members, IsDeadField);
  DropFrom(mt->members, IsDroppableMethod);
  DropFrom(mt->locals, IsDroppableMethod);
}

}  // namespace

void PruneAllClasses() {
  LoadAllClasses();
  std::int32_t done = 0;
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    if (IsDead(ModuleObj(m)) || IsHostClass(m)) continue;
    PruneMembers(ModuleObj(m));
    ++done;
    ShowProgress(s.reachedClasses == 0 ? 0.0 : static_cast<double>(done) / s.reachedClasses);
  }
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    if (IsHostClass(m)) continue;
    DropFrom(RecordOf(ModuleObj(m))->locals, [m](object_rec* x) { return IsDroppableVirtual(m, x); });
    RecordOf(ModuleObj(m))->flags &= ~kNumbered;
  }
  for (std::int32_t m = 0; m < ModuleCount(); ++m)
    if (!IsHostClass(m)) NumberMethods(RecordOf(ModuleObj(m)));
  for (std::int32_t m = 0; m < ModuleCount(); ++m)
    if (pcO::IOEntry(m) != nullptr) pcO::ResetModuleReader(m);
}

void ExportClassMarks() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    std::uint32_t f = ClassOf(m).flags;
    object_rec* k = ModuleObj(m);
    if (f != 0) SetAttr(k, 0);
    if ((f & kStaticUsage) != 0) SetAttr(k, 12);
    if ((f & kLive) != 0) SetAttr(k, 10);
  }
}

bool NoGlobalObject(object_rec*, std::int32_t) { return false; }

}  // namespace Reviz
