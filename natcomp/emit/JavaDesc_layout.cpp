// Instance layout data: the instance size, the finalizer test, the
// reference fields, and the static bundle with the static-field part of the
// descriptor.
#include <string_view>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/util/Sorts.h"

namespace JavaDesc {

// Whether the finalizer the class inherits or declares is the trivial one:
// the first virtual finalize() found from the class outwards is declared by
// a class whose module carries the trivial-finalizer mark.
bool HasTrivialFinalizer(pcK::struct_rec* rec) {
  for (pcK::struct_rec* t = rec; t != nullptr; t = t->base)
    for (pcK::object_rec* m = t->locals; m != nullptr; m = m->next) {
      if (MethodNumber(m) < 0 || !IsFinalize(m)) continue;
      return (DeclaringModule(t)->xtags & kTrivialFinalizer) != 0;
    }
  JD_ASSERT(false);
  return true;
}

std::int32_t InstanceSize(pcK::struct_rec* rec) {
  JD_ASSERT(rec != nullptr && rec->mode == pcK::ty_record);
  JD_ASSERT((nc::Nil(rec->obj)->xtags & kAbstract) == 0);
  std::int32_t size = opDef::type_size(rec) + (HasTrivialFinalizer(rec) ? 0 : 4) + 8;
  return (size + 7) & ~7;
}

pcK::object_rec* StaticBundle() {
  for (pcK::object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next)
    if (o->name != nullptr && o->name->Text() == "@static_bundle@") return o;
  return nullptr;
}

bool IsReferenceClass(pcK::struct_rec* rec) {
  if (IsInterface(rec)) return false;
  for (pcK::struct_rec* t = rec; t != nullptr; t = t->base) {
    if (t->obj == nullptr || t->obj->name == nullptr || t->obj->name->Text() != "Reference") continue;
    pcK::object_rec* module = DeclaringModule(t);
    if (module->name == nullptr || module->name->Text() != "java/lang/ref/Reference") continue;
    JD_ASSERT(t->len == 1);
    return true;
  }
  return false;
}

bool IsReferenceField(pcK::object_rec* field) {
  pcK::struct_rec* t = nc::Nil(field->type);
  JD_ASSERT(t->mode != pcK::ty_record && t->mode != pcK::ty_array && t->mode != pcK::ty_array_of &&
            t->mode != pcK::ty_SS);
  if (t->lang != 0 && t->lang != 3 && t->lang != 4) return false;
  return t->mode == pcK::ty_pointer || pcK::IsFakeObjectType(t);
}

MemberList ReferenceFields(pcK::struct_rec* rec) {
  opDef::type_size(rec);  // lays the class out, giving every field its offset
  std::vector<pcK::struct_rec*> chain;
  for (pcK::struct_rec* t = rec->base; t != nullptr; t = t->base) chain.push_back(t);
  MemberList fields;
  auto collect = [&](pcK::struct_rec* t) {
    for (pcK::object_rec* f = t->members; f != nullptr; f = f->next) {
      JD_ASSERT(f->mode == pcK::ob_field || f->mode == pcK::ob_field_bts);
      if (IsReferenceField(f)) fields.push_back(f);
    }
  };
  for (auto t = chain.rbegin(); t != chain.rend(); ++t)
    if ((*t)->lang == 0 || (*t)->lang == 3 || (*t)->lang == 4) collect(*t);
  collect(rec);
  std::vector<std::int32_t> offsets;
  for (pcK::object_rec* f : fields) offsets.push_back(opDef::get_obj_info(nullptr, f));
  Sorts::ShellSort(
      static_cast<std::int32_t>(fields.size()),
      [&](std::int32_t i, std::int32_t j) {
        return offsets[static_cast<std::size_t>(i)] > offsets[static_cast<std::size_t>(j)];
      },
      [&](std::int32_t i, std::int32_t j) {
        std::swap(fields[static_cast<std::size_t>(i)], fields[static_cast<std::size_t>(j)]);
        std::swap(offsets[static_cast<std::size_t>(i)], offsets[static_cast<std::size_t>(j)]);
      });
  return fields;
}

std::uint32_t InstanceSizeWord(pcK::struct_rec* rec, const VirtualTable& table) {
  if ((nc::Nil(rec->obj)->xtags & kAbstract) != 0) return 0;
  bool finalizer = table.finalizeEntry != 0;
  std::int32_t size0 = opDef::type_size(rec) + (finalizer ? 4 : 0);
  std::int32_t gap = (8 - size0 % 8) % 8;
  std::int32_t size = (size0 + 8 + 7) & ~7;
  JD_ASSERT(finalizer == !HasTrivialFinalizer(rec));
  JD_ASSERT(size == InstanceSize(rec));
  JD_ASSERT((size & 0x3FF8) == size);
  std::size_t references = ReferenceFields(rec).size();
  std::uint32_t word = static_cast<std::uint32_t>(size);
  if (!opDef::class_has_flag4000(rec)) word |= 0x1;
  if (finalizer) word |= 0x2;
  if (references == 0) word |= 0x400000;
  if (IsReferenceClass(rec)) word |= 0x1000000;
  if (gap >= 4) word |= 0x20000000;
  if (references == 1) word |= 0x80000000u;
  return word;
}

void WriteReferenceOffsets(Blocks& b, pcK::struct_rec* rec) {
  CodeDef::segm_desc& s = b.Select(kDescriptorBlock);
  MemberList fields;
  if ((nc::Nil(rec->obj)->xtags & kAbstract) == 0) fields = ReferenceFields(rec);
  if (fields.empty()) {
    for (int i = 0; i < 3; ++i) CodeDef::GenLong(s, 0);
    return;
  }
  pcK::object_rec* offs = b.WriteSubArray("offs", [&](CodeDef::segm_desc& list) {
    for (pcK::object_rec* f : fields) CodeDef::GenLong(list, opDef::get_obj_info(nullptr, f) + 8);
    CodeDef::GenLong(list, 1);
  });
  if (IsReferenceClass(rec)) {
    // The collector's list skips the referent, which the run-time library
    // treats itself.
    JD_ASSERT(fields.size() > 2 && fields.front()->name != nullptr && fields.front()->name->Text() == "referent");
    b.WriteLongRef(s, offs, 4);
  } else {
    b.WriteLongRef(s, offs);
  }
  b.WriteLongRef(s, offs);
  CodeDef::GenLong(s, fields.size() == 1 ? opDef::get_obj_info(nullptr, fields.front()) + 8 : 0);
}

namespace {

constexpr std::int32_t kBundleHeader = 8;
constexpr std::uint32_t kStaticFieldSkip = kHidden | kRemoved;

// The static bundle being filled: its object, its data segment once one is
// needed, the bytes written into it and its size.
struct Bundle {
  pcK::object_rec* obj = nullptr;
  CodeDef::segm_desc* seg = nullptr;
  std::int32_t written = 0;
  std::int32_t size = kBundleHeader;

  // Zero bytes from what is written up to `to`.
  void ZeroUpTo(std::int32_t to) {
    for (; written < to; ++written) CodeDef::GenByte(*seg, 0);
  }

  void Place(pcK::object_rec* f, std::int32_t offset) {
    opAttrs::set_size_attr(f, offset);
    if (obj == nullptr) obj = opAttrs::new_array_obj(opAttrs::unit, nc::Chars("@static_bundle@"), pcK::ob_var, 0);
    std::int32_t fieldSize = opDef::type_size(nc::Nil(f->type));
    if (seg == nullptr && f->val == nullptr) {
      // Uninitialised storage: the bundle only grows.  Holes that the layout
      // left before the field count as well, so that the field lies inside.
      size = offset + fieldSize;
    } else {
      if (seg == nullptr) CodeDef::NewSegment(seg);
      ZeroUpTo(offset);
      if (f->val != nullptr) {
        JD_ASSERT(f->val->mode == pcK::nd_value);
        opDef::gen_const_data(*seg, f->val->val, f->type, false, written);
      } else {
        ZeroUpTo(offset + fieldSize);
      }
      size = written;
    }
    nc::Nil(obj->type)->len = size;
  }
};

bool IsFakeObjectField(pcK::object_rec* f) { return pcK::IsFakeObjectType(nc::Nil(f->type)); }

}  // namespace

void WriteStaticFields(Blocks& b, pcK::struct_rec* moduleType, const MemberList& statics) {
  // The reference fields first: 64-bit interface references, then pointers.
  MemberList references;
  for (pcK::object_rec* first : {moduleType->locals, moduleType->members})
    for (pcK::object_rec* o = first; o != nullptr; o = o->next) {
      if (o->mode != pcK::ob_var || (o->xtags & kStaticFieldSkip) != 0 || !IsReferenceField(o)) continue;
      JD_ASSERT(o->lev == 0 && (o->xtags & kClassMember) != 0);
      references.push_back(o);
    }
  Sorts::ShellSort(
      static_cast<std::int32_t>(references.size()),
      [&](std::int32_t i, std::int32_t j) {
        return !IsFakeObjectField(references[static_cast<std::size_t>(i)]) &&
               IsFakeObjectField(references[static_cast<std::size_t>(j)]);
      },
      [&](std::int32_t i, std::int32_t j) {
        std::swap(references[static_cast<std::size_t>(i)], references[static_cast<std::size_t>(j)]);
      });
  Bundle bundle;
  std::int32_t fakes = 0, pointers = 0;
  for (pcK::object_rec* f : references) {
    bundle.Place(f, bundle.size);
    ++(IsFakeObjectField(f) ? fakes : pointers);
  }

  // Then every other static field where the field layout puts it.
  std::vector<opDef::field_rec> rest;
  rest.reserve(statics.size());
  for (pcK::object_rec* f : statics)
    if (opAttrs::get_size_attr(f) == opAttrs::kNoSize) {
      opDef::field_rec e;
      e.align = opDef::type_align(nc::Nil(f->type));
      e.size = opDef::type_size(f->type);
      e.field = f;
      rest.push_back(e);
    }
  std::vector<opAttrs::LayoutElemRec*> elems;
  for (opDef::field_rec& e : rest) elems.push_back(&e);
  std::int32_t offset = bundle.size;
  opAttrs::layout_fields(offset, elems);
  for (opAttrs::LayoutElemRec* e : elems) bundle.Place(static_cast<opDef::field_rec*>(e)->field, e->offset);
  if (bundle.seg != nullptr) CodeDef::SetObjectSegment(bundle.obj, bundle.seg);

  CodeDef::segm_desc* s = &b.Select(kDescriptorBlock);
  if (bundle.obj != nullptr) CodeDef::GenFixup(*s, bundle.obj, kBundleHeader, CodeDef::fx_addr);
  else CodeDef::GenLong(*s, 0);
  CodeDef::GenWord(*s, fakes);
  CodeDef::GenWord(*s, pointers);

  s = &b.Select(kReflectionBlock);
  CodeDef::GenWord(*s, static_cast<std::int32_t>(statics.size()));
  if (statics.empty()) {
    for (int i = 0; i < 4; ++i) CodeDef::GenWord(*s, 0);
    return;
  }
  b.WriteShortRef(*s, b.WriteSubArray("sfieldofs", [&](CodeDef::segm_desc& list) {
    for (pcK::object_rec* f : statics) {
      std::int32_t at = opAttrs::get_size_attr(f) - kBundleHeader;
      JD_ASSERT(at >= 0 && at <= 0x7FFE);
      CodeDef::GenWord(list, at);
    }
  }));
  b.WriteShortRef(*s, b.WriteSubArray("sfieldname", [&](CodeDef::segm_desc& list) {
    for (pcK::object_rec* f : statics) b.Names().WriteByteString(list, f->name == nullptr ? std::string_view() : f->name->Text());
  }));
  if (!GenReflect()) {
    CodeDef::GenWord(*s, 0);
    CodeDef::GenWord(*s, 0);
    return;
  }
  b.WriteShortRef(*s, b.WriteSubArray("sFModifiers", [&](CodeDef::segm_desc& list) {
    for (pcK::object_rec* f : statics) CodeDef::GenWord(list, Modifiers(f));
  }));
  b.WriteShortRef(*s, b.WriteSubArray("sFTDs", [&](CodeDef::segm_desc& list) {
    for (pcK::object_rec* f : statics) TypeDescSymbol(list, f->type);
  }));
}

}  // namespace JavaDesc
