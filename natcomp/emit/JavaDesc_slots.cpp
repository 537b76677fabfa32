// Interfaces, virtual slots and type references: the interface orders of a
// class, the interface method tables, the base-class display, the outer and
// nested classes, and the 16-bit type-descriptor numbers through which the
// descriptor names classes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/model/JniNames.h"
#include "natcomp/util/Fail.h"

namespace JavaDesc {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

// The back end's "defined" tag of an object.
constexpr std::uint32_t kDefinedTag = 0x200;
constexpr std::uint32_t kPrivate = 0x2;
constexpr std::uint32_t kArrayDescriptor = 0x8000000;
constexpr std::size_t kFirstInterfaces = 30;
constexpr std::size_t kFirstTableSlots = 10;
// The "enclosing class" and "nested class" marks of a module's entries.
constexpr std::uint32_t kOuterEntry = 0x10;
constexpr std::uint32_t kNestedEntry = 0x20;
constexpr std::int32_t kInlineLevels = 6;

bool IsMethod(const object_rec* o) {
  return (o->mode == pcK::ob_xproc || o->mode == pcK::ob_proc || o->mode == pcK::ob_eproc) && o->type != nullptr &&
         o->type->mode == pcK::ty_proctype;
}

void Define(object_rec* o) {
  if ((o->tags & kDefinedTag) == 0) opDef::def_obj(opAttrs::unit, o);
}

// Collects the interfaces of one class's entry list and, for each, its
// superinterfaces; stops with TRUE as soon as `sought` would be appended.
bool Collect(struct_rec* t, struct_rec* sought, std::vector<struct_rec*>& all, std::int32_t& at) {
  for (pcK::usage_rec* u = t->use; u != nullptr; u = u->next) {
    object_rec* o = nc::Nil(u->obj);
    Define(o);
    struct_rec* intf = o->type;
    JD_ASSERT(intf != nullptr);
    bool known = false;
    for (struct_rec* x : all) known = known || x == intf;
    if (!known) {
      if (intf == sought) {
        at = static_cast<std::int32_t>(all.size());
        return true;
      }
      all.push_back(intf);
    }
    if (Collect(intf, sought, all, at)) return true;
  }
  return false;
}

// The interfaces of cls in the all-interfaces order; with `sought`, the
// collection stops at it and `at` is its position.
std::vector<struct_rec*> CollectInterfaces(struct_rec* cls, struct_rec* sought, std::int32_t& at) {
  std::vector<struct_rec*> chain;
  for (struct_rec* r = cls; r != nullptr; r = r->base) chain.push_back(r);
  std::vector<struct_rec*> all;
  all.reserve(kFirstInterfaces);
  at = -1;
  for (auto r = chain.rbegin(); r != chain.rend(); ++r)
    if (Collect(*r, sought, all, at)) break;
  return all;
}

std::string JniSignature(object_rec* m) {
  std::array<char, 1024> text{};
  JniNames::AppendJniSignature(nc::Nil(m->type), false, text);
  return text.data();
}

std::string_view NameOf(object_rec* o) { return o->name == nullptr ? std::string_view() : o->name->Text(); }

bool SameMethod(object_rec* a, object_rec* b) {
  return NameOf(a) == NameOf(b) && JniSignature(a) == JniSignature(b);
}

// The method of class k that implements interface method m: a non-virtual
// one found from k outwards, or the virtual one of k's method table; the
// class's own module wins, else the deeper declaring class.
object_rec* Implementation(object_rec* m, struct_rec* k, const VirtualTable& table) {
  object_rec* p = nullptr;
  for (struct_rec* t = k; t != nullptr && p == nullptr; t = t->base)
    for (object_rec* c = t->locals; c != nullptr; c = c->next)
      if (MethodNumber(c) < 0 && (c->xtags & (kPrivate | kConstructor)) == 0 && SameMethod(c, m)) {
        p = c;
        break;
      }
  if (p != nullptr && p->mno == k->mno) return p;
  object_rec* v = nullptr;
  for (object_rec* c : table.slots)
    if (c != nullptr && SameMethod(c, m)) {
      v = c;
      break;
    }
  if (v != nullptr && v->mno == k->mno) return v;
  if (p == nullptr && v == nullptr) {
    // An interface the host describes may give a method a body of its own
    // (a default method of a later Java's library): not overridden, it is
    // its own implementation.
    if ((m->xtags & kAbstract) == 0 && m->mno != k->mno) return m;
    JD_ASSERT(WholeProgram());
    return nullptr;
  }
  if (p == nullptr) return v;
  if (v == nullptr) return p;
  std::int32_t lp = nc::Nil(p->host)->len, lv = nc::Nil(v->host)->len;
  JD_ASSERT(lp != lv);
  return lp > lv ? p : v;
}

// The TD number of an interface list's entry: 0 for a class that is no
// Java class.
void WriteInterfaceEntry(CodeDef::segm_desc& s, struct_rec* intf) {
  if (intf->lang != 0 && intf->lang != 3 && intf->lang != 4) {
    CodeDef::GenWord(s, 0);
    return;
  }
  JD_ASSERT(intf->mode == pcK::ty_record);
  TypeDescSymbol(s, intf);
}

void WriteInterfaceList(Blocks& b, std::string_view name, const std::vector<struct_rec*>& list) {
  CodeDef::segm_desc& s = b.Segment();
  CodeDef::GenWord(s, static_cast<std::int32_t>(list.size()));
  if (list.empty()) {
    CodeDef::GenWord(s, 0);
    return;
  }
  b.WriteShortRef(s, b.WriteSubArray(name, [&](CodeDef::segm_desc& entries) {
    for (struct_rec* intf : list) WriteInterfaceEntry(entries, intf);
  }));
}

// The 4-byte display entry of a class: its TD number and a 16-bit 0.
void WriteDisplayEntry(CodeDef::segm_desc& s, struct_rec* rec) {
  JD_ASSERT(rec != nullptr && rec->mode == pcK::ty_record && (rec->lang == 0 || rec->lang == 3 || rec->lang == 4));
  TypeDescSymbol(s, rec);
  CodeDef::GenWord(s, 0);
}

}  // namespace

std::int32_t VirtualSlotCount(struct_rec* cls) {
  NC_ASSERT_CODE(nc::Nil(cls)->mode == pcK::ty_record && (cls->lang == 0 || cls->lang == 3 || cls->lang == 4),
                 nc::kAssertBackEnd);
  std::int32_t count = 0;
  for (struct_rec* r = cls; r != nullptr; r = r->base)
    for (object_rec* m = r->locals; m != nullptr; m = m->next)
      if (IsMethod(m) && m->type->len >= 0 && m->type->len + 1 > count) count = m->type->len + 1;
  return count;
}

std::int16_t InterfaceSlot(struct_rec* cls, struct_rec* intf) {
  nc::Nil(cls);
  nc::Nil(intf);
  std::int32_t at = -1;
  CollectInterfaces(cls, intf, at);
  NC_ASSERT_CODE(at >= 0, nc::kAssertBackEnd);
  return static_cast<std::int16_t>(at);
}

std::vector<struct_rec*> AllInterfaces(struct_rec* cls) {
  std::int32_t at = -1;
  return CollectInterfaces(cls, nullptr, at);
}

std::vector<struct_rec*> DirectInterfaces(struct_rec* cls) {
  std::vector<struct_rec*> list;
  for (pcK::usage_rec* u = cls->use; u != nullptr; u = u->next) {
    object_rec* o = nc::Nil(u->obj);
    Define(o);
    list.push_back(nc::Nil(o->type));
  }
  return list;
}

void WriteInterfaceLists(Blocks& b, struct_rec* rec) {
  WriteInterfaceList(b, "imm_intfs", DirectInterfaces(rec));
  WriteInterfaceList(b, "all_intfs", AllInterfaces(rec));
}

void WriteInterfaceTables(Blocks& b, struct_rec* rec, const VirtualTable& table) {
  std::vector<struct_rec*> interfaces = AllInterfaces(rec);
  std::vector<MemberList> tables(interfaces.size());
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    struct_rec* intf = interfaces[i];
    JD_ASSERT(IsInterface(intf));
    MemberList& entries = tables[i];
    std::vector<bool> filled;
    entries.reserve(kFirstTableSlots);
    for (object_rec* m = intf->locals; m != nullptr; m = m->next) {
      std::int32_t k = MethodNumber(m);
      JD_ASSERT(k >= 0);
      auto slot = static_cast<std::size_t>(k);
      if (slot >= entries.size()) {
        entries.resize(slot + 1, nullptr);
        filled.resize(slot + 1, false);
      }
      JD_ASSERT(!filled[slot]);
      filled[slot] = true;
      entries[slot] = Implementation(m, rec, table);
    }
  }
  CodeDef::segm_desc& s = b.Segment();
  if (interfaces.empty() || (nc::Nil(rec->obj)->xtags & kAbstract) != 0) {
    CodeDef::GenLong(s, 0);
    return;
  }
  b.WriteLongRef(s, b.WriteSubArray("itable_array", [&](CodeDef::segm_desc& array) {
    for (const MemberList& entries : tables) {
      if (entries.empty()) {
        CodeDef::GenLong(array, 0);
        continue;
      }
      pcK::object_rec* itable = b.WriteSubArray("itable", [&](CodeDef::segm_desc& itab) {
        for (object_rec* m : entries) WriteCodeAddress(itab, m, CodeDef::fx_addr);
      });
      CodeDef::GenFixup(array, itable, 0, CodeDef::fx_addr);
    }
  }));
}

void WriteBaseDisplay(Blocks& b, struct_rec* rec) {
  std::vector<struct_rec*> display;
  for (struct_rec* t = rec; t != nullptr && (t->lang == 0 || t->lang == 3 || t->lang == 4); t = t->base) {
    Define(nc::Nil(t->obj));
    JD_ASSERT(t->len >= 0);
    auto level = static_cast<std::size_t>(t->len);
    if (level >= display.size()) display.resize(level + 1, nullptr);
    display[level] = t;
  }
  CodeDef::segm_desc& s = b.Segment();
  std::int32_t own = rec->len;
  for (std::int32_t level = 1; level <= kInlineLevels; ++level) {
    if (level > own) CodeDef::GenLong(s, 0);
    else WriteDisplayEntry(s, display[static_cast<std::size_t>(level)]);
  }
  if (own <= kInlineLevels) {
    CodeDef::GenLong(s, 0);
    return;
  }
  b.WriteLongRef(s, b.WriteSubArray("base0", [&](CodeDef::segm_desc& base) {
    for (std::int32_t level = kInlineLevels + 1; level <= own; ++level)
      WriteDisplayEntry(base, display[static_cast<std::size_t>(level)]);
  }));
}

void WriteOuterAndNested(Blocks& b, struct_rec* moduleType) {
  struct_rec* outer = nullptr;
  std::vector<struct_rec*> nested;
  for (pcK::usage_rec* u = moduleType->use; u != nullptr; u = u->next) {
    if ((u->flags & (kOuterEntry | kNestedEntry)) == 0) continue;
    struct_rec* t = nc::Nil(nc::Nil(u->obj)->type);
    JD_ASSERT(t->mode == pcK::ty_module);
    if ((u->flags & kOuterEntry) != 0) {
      JD_ASSERT(outer == nullptr);
      outer = t;
    } else {
      nested.push_back(t);
    }
  }
  pcK::object_rec* list = nullptr;
  if (!nested.empty()) {
    // Made for this class alone: not shared with an equal list.
    list = b.NewObject(b.Current(), "Nested");
    CodeDef::segm_desc* seg = NewSegmentOf([&](CodeDef::segm_desc& classes) {
      for (struct_rec* t : nested) TypeDescSymbol(classes, nc::Nil(t->inx));
    });
    CodeDef::SetObjectSegment(list, seg);
  }
  CodeDef::segm_desc& s = b.Segment();
  if (outer != nullptr) TypeDescSymbol(s, nc::Nil(outer->inx));
  else CodeDef::GenWord(s, 0);
  CodeDef::GenWord(s, static_cast<std::int32_t>(nested.size()));
  b.WriteShortRef(s, list);
}

pcK::object_rec* TypeDescObject(struct_rec* type) {
  struct_rec* t = nc::Nil(type);
  if (t->mode == pcK::ty_pointer) t = nc::Nil(t->base);
  std::int32_t dims = 0;
  while (t->mode == pcK::ty_array_of) {
    t = nc::Nil(t->base);
    if (t->mode == pcK::ty_pointer) t = nc::Nil(t->base);
    ++dims;
  }
  if (t->mno > 0 && static_cast<std::size_t>(t->mno) < pcK::mods.size() && pcK::IsClassOfModule(t)) {
    t = opStd::array_class_obj(nc::Nil(pcK::std_types.void_type));
    dims = 0;
  }
  object_rec* desc = opDef::type_desc_obj(t);
  JD_ASSERT(desc != nullptr);
  if (dims == 0) return desc;
  JD_ASSERT(dims <= 127);
  std::array<char, 512> element{};
  ObjNames::MakeObjName(desc, element);
  std::string name = std::string(static_cast<std::size_t>(dims), '[') + element.data();
  for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next)
    if (o->name != nullptr && o->name->Text() == name) return o;
  object_rec* o = opAttrs::new_gen_obj(opAttrs::unit, nc::StrOf(name), opDef::ptr_type, desc->type, pcK::ob_var, false);
  o->mno = opStd::kNoModule;
  o->lang = 2;
  o->xtags |= kArrayDescriptor;
  return o;
}

void TypeDescSymbol(CodeDef::segm_desc& s, struct_rec* type) {
  if (type == nullptr) {
    CodeDef::GenWord(s, 0);
    return;
  }
  CodeDef::GenFixup(s, TypeDescObject(type), 0, CodeDef::fx_tdindex);
}

}  // namespace JavaDesc
