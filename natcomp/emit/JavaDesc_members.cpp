// The member lists of a class descriptor and the member numbers derived
// from them.
#include <array>
#include <string_view>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Sorts.h"

namespace JavaDesc {

bool numbering = false;

namespace {

constexpr std::uint32_t kPerfectFlag = 0x20000000;

std::string_view NameOf(pcK::object_rec* o) { return o->name == nullptr ? std::string_view() : o->name->Text(); }

bool IsMethodMode(std::uint8_t mode) {
  return mode == pcK::ob_proc || mode == pcK::ob_xproc || mode == pcK::ob_eproc || mode == pcK::ob_aux8;
}

// Whether a (earlier in the list) must go behind b.
bool NameOutOfOrder(pcK::object_rec* a, pcK::object_rec* b) {
  int byName = NameOf(a).compare(NameOf(b));
  if (byName != 0) return byName > 0;
  JD_ASSERT(a->mode == b->mode);
  switch (a->mode) {
    case pcK::ob_field:
    case pcK::ob_eproc: return true;
    case pcK::ob_proc:
    case pcK::ob_xproc:
    case pcK::ob_var: {
      std::array<char, 1024> x{}, y{};
      ObjNames::MakeObjName(a, x);
      ObjNames::MakeObjName(b, y);
      int byExt = std::string_view(x.data()).compare(std::string_view(y.data()));
      if (byExt != 0) return byExt > 0;
      JD_ASSERT(((a->xtags | b->xtags) & kAbstract) != 0);
      return true;
    }
    default: JD_ASSERT(false); return false;
  }
}

// Gives every member of the list the next number; abstract methods -2.
void NumberList(const MemberList& list, std::int32_t& counter) {
  for (pcK::object_rec* o : list) SetMemberNumber(o, (o->xtags & kAbstract) != 0 ? -2 : ++counter);
}

// The objects of the module type's method list and then its member list
// that the test admits, in name order.
template <class Admit>
MemberList CollectModuleMembers(pcK::struct_rec* moduleType, Admit admit) {
  MemberList list;
  list.reserve(30);
  for (pcK::object_rec* first : {moduleType->locals, moduleType->members})
    for (pcK::object_rec* o = first; o != nullptr; o = o->next)
      if (admit(o)) list.push_back(o);
  SortByName(list);
  return list;
}

}  // namespace

bool WholeProgram() { return (nc::Nil(xiEnv::config)->flags & kPerfectFlag) != 0; }

pcK::struct_rec* ClassRecord(std::int32_t n) {
  JD_ASSERT(n >= 0 && static_cast<std::size_t>(n) < pcK::mods.size());
  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(n)];
  JD_ASSERT(module != nullptr && module->type != nullptr && module->type->inx != nullptr);
  pcK::struct_rec* rec = module->type->inx->base;
  JD_ASSERT(rec != nullptr && rec->mode == pcK::ty_record && rec->obj != nullptr);
  JD_ASSERT(rec->mno == n);
  JD_ASSERT(rec->lang == 0 || rec->lang == 3 || rec->lang == 4);
  return rec;
}

bool IsInterface(pcK::struct_rec* rec) { return (nc::Nil(rec->obj)->xtags & kInterface) != 0; }

std::int32_t MethodNumber(pcK::object_rec* method) { return nc::Nil(method->type)->len; }

pcK::object_rec* ClassInitialiser(pcK::struct_rec* moduleType) {
  for (pcK::object_rec* o = moduleType->members; o != nullptr; o = o->next) {
    if ((o->xtags & kClassInit) == 0 || !IsMethodMode(o->mode)) continue;
    JD_ASSERT(NameOf(o) == "<clinit>");
    return o;
  }
  return nullptr;
}

void SortByName(MemberList& list) {
  Sorts::ShellSort(
      static_cast<std::int32_t>(list.size()),
      [&](std::int32_t i, std::int32_t j) {
        return NameOutOfOrder(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
      },
      [&](std::int32_t i, std::int32_t j) {
        std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
      });
}

MemberList CollectInstanceMethods(pcK::struct_rec* rec, std::int32_t staticCount, std::int16_t* noArgConstructor) {
  MemberList list;
  list.reserve(30);
  bool interface = IsInterface(rec);
  std::int32_t next = staticCount > 0 ? -staticCount : -1;
  if (noArgConstructor != nullptr) *noArgConstructor = 0;
  for (pcK::object_rec* m = rec->locals; m != nullptr; m = m->next) {
    list.push_back(m);
    bool noArg = (m->xtags & kConstructor) != 0 && pcK::FirstDeclaredParam(m) == nullptr;
    if (noArg) JD_ASSERT(MethodNumber(m) < 0);
    if (MethodNumber(m) >= 0) continue;
    JD_ASSERT(!interface);
    m->type->len = next--;
    if (noArg && noArgConstructor != nullptr) *noArgConstructor = static_cast<std::int16_t>(m->type->len);
  }
  SortByName(list);
  return list;
}

MemberList CollectStaticMethods(pcK::struct_rec* moduleType) {
  return CollectModuleMembers(moduleType, [](pcK::object_rec* o) {
    return (o->mode == pcK::ob_proc || o->mode == pcK::ob_xproc) && (o->xtags & kClassMember) != 0 &&
           (o->xtags & kHidden) == 0;
  });
}

MemberList CollectStaticFields(pcK::struct_rec* moduleType) {
  return CollectModuleMembers(moduleType, [](pcK::object_rec* o) {
    return o->mode == pcK::ob_var && o->lev == 0 && (o->xtags & (kHidden | kRemoved)) == 0 &&
           (o->xtags & kClassMember) != 0;
  });
}

void SetMemberNumber(pcK::object_rec* obj, std::int32_t number) {
  JD_ASSERT(MemberNumber(obj) == -1);
  auto* a = nc::New<opAttrs::size_ext_rec>();
  a->value = number;
  opAttrs::put_obj_attr(obj, a, opAttrs::kDescWriterAttr);
}

std::int32_t MemberNumber(pcK::object_rec* obj) {
  opAttrs::attr_ext_rec* a = opAttrs::find_attr(nc::Nil(obj)->attr, opAttrs::kDescWriterAttr);
  if (a == nullptr) return -1;
  auto* number = dynamic_cast<opAttrs::size_ext_rec*>(a);
  JD_ASSERT(number != nullptr);
  return number->value;
}

void NumberClassMembers(std::int32_t mno) {
  if (WholeProgram()) return;
  pcK::struct_rec* rec = ClassRecord(mno);
  if (MemberNumber(rec->obj) != -1) return;
  // The classes of a compilation are loaded again from their bytes for each
  // class that uses them, unprepared: their methods get their virtual slots
  // first, as their own compilation gave them.
  if ((rec->flags & ExtraPass::kPrepared) == 0 && nc::Is<pcO::eobject_rec>(pcK::mods[static_cast<std::size_t>(mno)]))
    ExtraPass::PrepareClass(rec);
  // The mark of a numbering in progress is put back on every exit.
  struct Saved {
    bool numbering = JavaDesc::numbering;
    ~Saved() { JavaDesc::numbering = numbering; }
  } saved;
  numbering = true;

  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(mno)];
  pcK::struct_rec* moduleType = module->type;
  SetMemberNumber(rec->obj, 0);
  SetMemberNumber(module, 1);
  std::int32_t counter = 1;
  if (pcK::object_rec* init = ClassInitialiser(moduleType)) SetMemberNumber(init, counter = 2);
  NumberList(CollectInstanceMethods(rec, 0), counter);
  if (!IsInterface(rec)) NumberList(CollectStaticMethods(moduleType), counter);
  NumberList(CollectStaticFields(moduleType), counter);
  if (pcK::object_rec* flagged = opDef::first_flagged_obj(mno)) SetMemberNumber(flagged, counter + 1);
}

namespace {

// The first and last numbers of the list that take a place in the
// sequence (abstract methods' -2 does not); both -1 when there is none.
// Every member must be numbered and the numbers consecutive.
struct Span {
  std::int32_t first = -1, last = -1;
  bool Empty() const { return first == -1; }
};

Span CheckConsecutive(const MemberList& list) {
  Span span;
  for (pcK::object_rec* o : list) {
    std::int32_t n = MemberNumber(o);
    JD_ASSERT(n != -1);
    if (n == -2) continue;
    JD_ASSERT(span.Empty() || n == span.last + 1);
    if (span.Empty()) span.first = n;
    span.last = n;
  }
  return span;
}

}  // namespace

void CheckMemberNumbers(pcK::struct_rec* rec, pcK::object_rec* classInit, const WorkLists& work) {
  pcK::object_rec* module = DeclaringModule(rec);
  if (WholeProgram()) {
    JD_ASSERT(MemberNumber(rec->obj) == -1 && MemberNumber(module) == -1);
    JD_ASSERT(classInit == nullptr || MemberNumber(classInit) == -1);
    return;
  }
  JD_ASSERT(MemberNumber(rec->obj) == 0 && MemberNumber(module) == 1);
  JD_ASSERT(classInit == nullptr || MemberNumber(classInit) == 2);
  std::int32_t start = classInit != nullptr ? 3 : 2;
  Span instance = CheckConsecutive(work.instanceMethods);
  Span statics = CheckConsecutive(work.staticMethods);
  Span fields = CheckConsecutive(work.staticFields);
  if (!statics.Empty() && !fields.Empty()) JD_ASSERT(fields.first == statics.last + 1);
  if (!instance.Empty()) {
    JD_ASSERT(instance.first == start);
    if (!IsInterface(rec) && !statics.Empty()) JD_ASSERT(statics.first == instance.last + 1);
  }
  if (pcK::object_rec* flagged = opDef::first_flagged_obj(rec->mno)) {
    std::int32_t last = !fields.Empty() ? fields.last : !statics.Empty() ? statics.last
                      : !instance.Empty() ? instance.last : start - 1;
    JD_ASSERT(MemberNumber(flagged) == last + 1);
  }
}

}  // namespace JavaDesc
