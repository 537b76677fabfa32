// Class preparation: inheritance level, thread marks, copies of abstract
// interface methods, method order and virtual-method slots.
#include <algorithm>
#include <vector>

#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"

namespace ExtraPass {

using namespace pcK;

namespace {

constexpr std::uint32_t kPrivate = 0x0002;
constexpr std::uint32_t kFinal = 0x0010;
constexpr std::uint32_t kConstructor = 0x0040;
constexpr std::uint32_t kIfaceReceiver = 0x0080;
constexpr std::uint32_t kInterface = 0x0200;
constexpr std::uint32_t kAbstract = 0x0400;
constexpr std::uint32_t kCopiedFromInterface = 0x08000000;
constexpr std::uint32_t kAbsentMark = 0x40000000;

// Records whose preparation is under way: meeting one again means the
// class graph is circular, which would otherwise recurse without end.
std::vector<struct_rec*> underWay;

std::span<const char> Text(const nc::String& s) { return s == nullptr ? nc::Chars("") : s->span(); }

object_rec* Module(std::int32_t n) { return nc::Nil(mods[nc::Idx(static_cast<std::size_t>(n), mods.size())]); }

// The class module of a class record type.
object_rec* ClassModuleOf(struct_rec* rec) { return nc::Nil(nc::Nil(nc::Nil(rec->obj)->host)->obj); }

const nc::String& ClassName(struct_rec* rec) { return ClassModuleOf(rec)->name; }

bool NameIs(const nc::String& s, std::string_view text) { return s != nullptr && s->Text() == text; }

// Reports a warning in the source file of the member or class it concerns;
// the texts name the member.  (No line: a member's position holds the line
// its class was being read at, not the member's own.)
void Warning(std::int32_t number, const xiEnv::TPOS& where, const nc::Args& args) {
  nc::String file;
  std::int32_t line = 0, col = 0;
  where.PosUnpack(file, line, col);
  xiEnv::TPOS pos;
  if (file != nullptr) pos.PosPack(file->span(), xiEnv::kNoLine, 0);
  nc::Nil(xiEnv::errors)->WarningMsg(pos, number, args);
}

void MarkThreadClass(struct_rec* rec) {
  if (NameIs(ClassName(rec), "java/lang/Thread") || (rec->base->flags & kThreadClass) != 0) {
    rec->flags |= kThreadClass;
    return;
  }
  for (usage_rec* u = rec->use; u != nullptr; u = u->next) {
    object_rec* io = nc::Nil(u->obj);
    if (io->host != nullptr && io->host->obj != nullptr && NameIs(io->host->obj->name, "java/lang/Runnable")) {
      rec->flags |= kThreadClass;
      return;
    }
  }
}

// A copy of interface method m for class rec, with a procedure type of its
// own.
object_rec* CopyInterfaceMethod(object_rec* m, struct_rec* rec) {
  object_rec* n = nullptr;
  JUtil::CloneObject(m, n);
  n->mno = rec->mno;
  struct_rec* old = nc::Nil(m->type);
  struct_rec* t = nullptr;
  pcO::NewStructE(t, old->mode);
  n->type = t;
  t->obj = n;
  t->base = old->base;
  if (old->base != nullptr) JUtil::ImportTypeModule(rec->mno, old->base);
  t->flags = old->flags;
  t->stamp = old->stamp;
  t->pos = old->pos;
  t->end = old->end;
  CopyParams(old, t);
  return n;
}

// Adds to rec every abstract method of the interface that rec lacks.
void CompleteInterfaceMethods(struct_rec* rec, struct_rec* iface) {
  object_rec* recObj = nc::Nil(rec->obj);
  for (object_rec* m = iface->locals; m != nullptr; m = m->next) {
    if ((m->xtags & kAbstract) == 0) continue;
    auto* em = nc::Guard<pcO::eobject_rec>(m);
    object_rec* f = nullptr;
    if (pcO::FindMember(rec, Text(em->name), Text(em->descriptor), f)) continue;
    const nc::String& ifaceName = Module(m->mno)->name;
    if (f != nullptr) {
      auto* ef = nc::Guard<pcO::eobject_rec>(f);
      Warning(454, f->pos, nc::Args{Text(ClassName(rec)), Text(ifaceName), Text(ef->name), Text(ef->descriptor)});
    }
    if ((recObj->xtags & (kInterface | kAbstract)) == 0)
      Warning(463, recObj->pos, nc::Args{Text(ClassName(rec)), Text(em->name), Text(em->descriptor), Text(ifaceName)});
    object_rec* n = CopyInterfaceMethod(m, rec);
    pcO::AddMethod(n, rec);
    pcO::DeclareObject(rec, n);
    n->lev = m->lev;
    if ((recObj->xtags & kInterface) != 0) n->xtags |= kIfaceReceiver;
    n->tags |= kCopiedFromInterface;
  }
}

// Whether method m of rec overrides a method of an ancestor; if so, slot
// is that method's slot.
bool InheritsSlot(object_rec* m, struct_rec* rec, std::int32_t& slot) {
  if ((m->xtags & (kConstructor | kPrivate)) != 0 || rec->base == nullptr) return false;
  auto* em = nc::Guard<pcO::eobject_rec>(m);
  object_rec* f = nullptr;
  bool exact = pcO::FindMember(rec->base, Text(em->name), Text(em->descriptor), f);
  if (f == nullptr || f->mode != ob_xproc || !pcO::IsAccessible(f, rec->obj)) return false;
  if (exact) {
    object_rec* mine = nc::Nil(m->type)->base == nullptr ? nullptr : m->type->base->obj;
    object_rec* theirs = nc::Nil(f->type)->base == nullptr ? nullptr : f->type->base->obj;
    if (mine != nullptr && theirs != nullptr && mine->host != nullptr && theirs->host != nullptr)
      NC_ASSERT(pcO::CompareNames(Text(mine->host->obj->name), Text(theirs->host->obj->name)) == 0);
    NC_ASSERT(mine == theirs);  // an override must keep the result type
    slot = f->type->len;
    return true;
  }
  auto* ef = nc::Guard<pcO::eobject_rec>(f);
  Warning(453, m->pos, nc::Args{Text(ClassName(rec)), Text(ef->name), Text(em->descriptor), Text(Module(f->mno)->name),
                        Text(ef->name), Text(ef->descriptor)});
  return false;
}

void AssignSlots(struct_rec* rec) {
  for (object_rec* m = rec->locals; m != nullptr; m = m->next) {
    struct_rec* pt = nc::Nil(m->type);
    std::int32_t slot = -1;
    if (InheritsSlot(m, rec, slot)) {
      pt->len = slot;
    } else if ((m->xtags & (kConstructor | kFinal | kPrivate)) != 0) {
      pt->len = -1;
    } else {
      pt->len = rec->extent++;
    }
  }
}

void MarkModule(object_rec* module, std::uint32_t mark) {
  nc::Nil(module)->xtags |= mark;
  nc::Nil(JUtil::ModuleClassPtr(module)->obj)->xtags |= mark;
  nc::Nil(JUtil::ModuleClassObject(module))->xtags |= mark;
}

}  // namespace

void MarkClassAbsent(object_rec* module) { MarkModule(module, kAbsentClass); }

void MarkClassIncompatible(object_rec* module) { MarkModule(module, kIncompatibleClass); }

void CopyParams(struct_rec* from, struct_rec* to) {
  object_rec* owner = nc::Nil(nc::Nil(to)->obj);
  object_rec* tail = nullptr;
  for (object_rec* p = nc::Nil(from)->members; p != nullptr; p = p->next) {
    object_rec* q = nullptr;
    if (pcO::IsThisParam(p)) {
      q = pcO::NewThisParam(owner);
    } else if (pcO::IsEnvParam(p)) {
      q = pcO::NewEnvParam(owner);
    } else {
      pcO::NewObject(q, p->mode);
      q->lev = p->lev;
      q->lang = p->lang;
      q->memberNo = p->memberNo;
      q->type = p->type;
      q->tags = p->tags;
      q->xtags = p->xtags;
      q->marks = p->marks;
      q->pos = p->pos;
      q->end = p->end;
      q->mno = to->mno;
      pcO::DupName(q, Text(p->name));
      q->host = to;
    }
    if (q->type != nullptr) JUtil::ImportTypeModule(to->mno, q->type);
    if (tail == nullptr) to->members = q;
    else tail->next = q;
    tail = q;
  }
}

void PrepareClass(struct_rec* rec) {
  nc::Nil(rec);
  if ((rec->flags & kPrepared) != 0) return;
  if ((Module(rec->mno)->marks & 1) != 0) return;
  NC_ASSERT(rec->mode == ty_record);
  // A class met again while its own preparation is under way lies on a
  // cycle of superclasses or interfaces.
  NC_ASSERT(std::find(underWay.begin(), underWay.end(), rec) == underWay.end());
  underWay.push_back(rec);
  struct PopOnExit {
    ~PopOnExit() { underWay.pop_back(); }
  } pop;

  if (struct_rec* base = rec->base; base != nullptr) {
    PrepareClass(base);
    rec->len = base->len + 1;
    rec->extent = base->extent;
    if ((nc::Nil(base->obj)->xtags & kAbsentMark) != 0 && (nc::Nil(rec->obj)->xtags & kAbsentMark) == 0)
      MarkClassAbsent(ClassModuleOf(rec));
    MarkThreadClass(rec);
  } else {
    rec->len = 0;
    rec->extent = 0;
  }

  std::int32_t saved = cur_mod;
  cur_mod = rec->mno;
  for (usage_rec* u = rec->use; u != nullptr; u = u->next) {
    struct_rec* iface = JUtil::ModuleClassType(Module(nc::Nil(u->obj)->mno));
    PrepareClass(iface);
    CompleteInterfaceMethods(rec, iface);
  }
  cur_mod = saved;

  JUtil::SortMethods(rec);
  AssignSlots(rec);
  rec->flags |= kPrepared;
}

}  // namespace ExtraPass
