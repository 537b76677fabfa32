// Shared Java array types, the run-time library's primitive
// type-descriptor classes, the fake-object type of an interface, and the
// external names of objects.
#include <cstring>
#include <string>

#include "natcomp/model/JniNames.h"
#include "natcomp/model/pcO.h"

namespace pcO {

using namespace pcK;

std::array<ArrDesc, kSystemTypes> systemArrDescs;
std::vector<ArrDesc*> moduleArrDescs;
UArrDesc* unresolvedArrDescs = nullptr;
std::array<std::array<char, kPrimNamePlaces>, kTypeModes> primTDNames{};
std::array<object_rec*, kTypeModes> primTDCache{};

// ---------------------------------------------------------------------------
// Array types

struct_rec* MakeArrayTypes(struct_rec* elem, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    struct_rec* p = nullptr;
    NewStructE(p, ty_pointer);
    struct_rec* a = nullptr;
    NewStructE(a, ty_array_of);
    a->inx = java.intType;
    a->len = 1;
    a->base = elem;
    p->base = a;
    std::int32_t sys = nc::Nil(java.systemModule)->mno;
    p->mno = sys;
    a->mno = sys;
    elem = p;
  }
  return elem;
}

namespace {
bool IsArrayLevel(struct_rec* t) {
  return t != nullptr && t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_array_of;
}
}  // namespace

struct_rec* ArrDescLookup(ArrDesc& d, struct_rec* elem, std::int32_t n) {
  if (d.type == nullptr) {
    d.dims = 0;
    d.type = elem;
  }
  if (n == d.dims) return d.type;
  if (n < d.dims) {
    struct_rec* t = d.type;
    for (std::int32_t i = n; i < d.dims; ++i) t = nc::Nil(nc::Nil(nc::Nil(t)->base)->base);
    return t;
  }
  d.type = MakeArrayTypes(d.type, n - d.dims);
  d.dims = static_cast<std::int16_t>(n);
  return d.type;
}

void GrowArrDescTable() {
  if (moduleArrDescs.size() >= mods.size()) return;
  std::vector<ArrDesc*> table(mods.size(), nullptr);
  std::copy(moduleArrDescs.begin(), moduleArrDescs.end(), table.begin());
  moduleArrDescs = std::move(table);
}

struct_rec* GetArrDesc(struct_rec* t, std::int32_t n) {
  nc::Nil(t);
  // The array types are shared by every class of the compilation.
  KeepForCompilation keep;
  while (IsArrayLevel(t)) {
    t = nc::Nil(t->base->base);
    ++n;
  }
  NC_ASSERT(n >= 0);
  if (n == 0) return t;
  if (t->mode == ty_aux2 && t->obj != nullptr && t->obj->link != nullptr) t = nc::Nil(t->obj->link->type);
  if (t->mode == ty_aux2) {
    UArrDesc* d = unresolvedArrDescs;
    while (d != nullptr && d->element != t) d = d->next;
    if (d == nullptr) {
      d = NewRecord<UArrDesc>();
      d->element = t;
      d->next = unresolvedArrDescs;
      unresolvedArrDescs = d;
    }
    return ArrDescLookup(*d, t, n);
  }
  if (t->number > 0) {
    NC_ASSERT(t->number < kSystemTypes);
    return ArrDescLookup(systemArrDescs[static_cast<std::size_t>(t->number)], t, n);
  }
  if (java.systemModule != nullptr && t->mno == java.systemModule->mno) return MakeArrayTypes(t, n);
  GrowArrDescTable();
  ArrDesc*& d = moduleArrDescs[static_cast<std::size_t>(nc::Idx(t->mno, moduleArrDescs.size()))];
  if (d == nullptr) d = NewRecord<ArrDesc>();
  return ArrDescLookup(*d, t, n);
}

struct_rec* GetArrDesc1(struct_rec* t) { return GetArrDesc(t, 1); }

void ForAllArrDescs(void (*proc)(struct_rec* type)) {
  for (ArrDesc& d : systemArrDescs)
    if (d.type != nullptr && d.dims > 0) proc(d.type);
  for (ArrDesc* d : moduleArrDescs)
    if (d != nullptr && d->type != nullptr && d->dims > 0) proc(d->type);
}

namespace {

void CleanTypeWord(struct_rec* t) {
  t->stamp = static_cast<std::int32_t>(0x80000000u);
  t->attr = nullptr;
  t->flags &= 0x20C0401Fu;
}

void CleanArrayChain(struct_rec* t) {
  while (IsArrayLevel(t)) {
    CleanTypeWord(t);
    CleanTypeWord(t->base);
    t = t->base->base;
  }
}

}  // namespace

void CleanArrs() { ForAllArrDescs(CleanArrayChain); }

// ---------------------------------------------------------------------------
// Primitive type-descriptor classes

void MakePrimitiveClasses(void (*report)(std::span<const char> name, std::int32_t length)) {
  struct Entry {
    std::uint8_t mode;
    const char* name;
  };
  static const Entry kNames[] = {
      {ty_shortint, "com/quorvanta/internal/byteTD"},   {ty_integer, "com/quorvanta/internal/shortTD"},
      {ty_longint, "com/quorvanta/internal/intTD"},     {ty_longlongint, "com/quorvanta/internal/longTD"},
      {ty_real, "com/quorvanta/internal/floatTD"},      {ty_longreal, "com/quorvanta/internal/doubleTD"},
      {ty_boolean, "com/quorvanta/internal/booleanTD"}, {ty_opaque, "com/quorvanta/internal/primArrayTD"},
      {ty_array, "com/quorvanta/internal/objArrayTD"},  {ty_uchar, "com/quorvanta/internal/charTD"},
      {ty_void, "com/quorvanta/internal/voidTD"},
  };
  for (auto& name : primTDNames) name.fill('\0');
  for (const Entry& e : kNames) std::strncpy(primTDNames[e.mode].data(), e.name, kPrimNamePlaces - 1);
  std::int32_t savedUnit = xiEnv::info != nullptr ? xiEnv::info->unit : 0;
  for (auto& name : primTDNames)
    if (name[0] != '\0' && report != nullptr) report(name, kPrimNamePlaces);
  if (xiEnv::info != nullptr) xiEnv::info->unit = savedUnit;
}

void LoadPrimTDs() {
  for (std::size_t mode = 0; mode < primTDNames.size(); ++mode) {
    if (primTDNames[mode][0] == '\0') continue;
    if (primTDCache[mode] != nullptr) return;
    primTDCache[mode] = FindGlobal(primTDNames[mode]);
    NC_ASSERT(primTDCache[mode] != nullptr);
  }
}

void ReleasePrimTDs() { primTDCache.fill(nullptr); }

// ---------------------------------------------------------------------------
// The fake-object type of an interface

void MakeFakeObjectType(std::int32_t n) {
  struct_rec* ptr = ClassPointerTypeOf(n);
  if (ptr->inx != nullptr) return;
  object_rec* m = mods[static_cast<std::size_t>(n)];
  std::int32_t saved = cur_mod;
  cur_mod = n;
  object_rec* o = nullptr;
  NewObjectNoPos(o, ob_type);
  DupName(o, nc::Chars("IFakeObject"));
  o->tags |= tag_type_name;
  o->xtags |= xtag_interface;
  struct_rec* t = nullptr;
  NewStructNoPos(t, ty_longlongint);
  o->type = t;
  t->obj = o;
  ptr->inx = t;
  struct_rec* mt = nc::Nil(m->type);
  o->next = mt->members;
  mt->members = o;
  o->host = mt;
  cur_mod = saved;
  NumberModuleObjects(m);
}

// ---------------------------------------------------------------------------
// External names

namespace {

constexpr std::size_t kExtNamePlaces = 4096;

std::string_view NameText(const object_rec* o) {
  return o == nullptr || o->name == nullptr ? std::string_view() : o->name->Text();
}

// The first parameter that a method's declaration lists: the hidden
// environment parameter and, for an instance method, the receiver are
// skipped.  Counting them by inspection serves both methods built from
// bytecode ("&&ee", "this", ...) and methods described by the host before
// their class is processed ("this", ...).
object_rec* FirstVisibleParam(object_rec* m) {
  object_rec* p = nc::Nil(m->type)->members;
  if (p != nullptr && IsEnvParam(p)) p = p->next;
  if ((m->xtags & xtag_static) == 0 && p != nullptr) p = p->next;
  return p;
}

bool ShortNamesOn() { return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars("shortnames")); }

}  // namespace

void AppendTypeName(struct_rec* t, std::string& out) {
  nc::Nil(t);
  if (IsFakeObjectType(t)) t = RealTypeOfFake(t);
  switch (t->mode) {
    case ty_pointer: {
      struct_rec* b = nc::Nil(t->base);
      if (b->mode == ty_record) out += NameText(b->obj);
      else if (b->mode == ty_void) out += "ADDRESS";
      else {
        AppendTypeName(b, out);
        out += "[]";
      }
      break;
    }
    case ty_array_of:
    case ty_array: AppendTypeName(nc::Nil(t->base), out); break;
    default: out += t->obj != nullptr ? NameText(t->obj) : std::string_view("???"); break;
  }
}

nc::String eobject_rec::ExtName(bool qualified, bool withSignature) {
  std::string out;
  object_rec* obj = this;
  if (qualified && mode != ob_module) {
    object_rec* h = nc::Nil(nc::Nil(host)->obj);
    if (h->mode == ob_module) out += NameText(h);
    else out += NameText(nc::Nil(nc::Nil(h->host)->obj));
    out += ".";
  }
  if (IsFakeObject(obj) && NameText(obj) == "IFakeObject") {
    obj = nc::Guard<eobject_rec>(nc::Nil(nc::Nil(nc::Nil(obj->host)->inx)->obj));
  }
  out += NameText(obj);
  if (IsProcMode(obj->mode) && (withSignature || (obj->xtags & xtag_interface) != 0)) {
    if (ShortNamesOn()) {
      out += "(";
      for (object_rec* p = FirstVisibleParam(obj); p != nullptr; p = p->next) {
        AppendTypeName(nc::Nil(p->type), out);
        if (p->next != nullptr) out += ",";
      }
      out += ")";
    } else {
      std::array<char, kExtNamePlaces> sig{};
      JniNames::AppendJniSignature(nc::Nil(obj->type), false, sig);
      std::string_view s = nc::TextOf(sig);
      if ((obj->xtags & xtag_same_name) == 0) {
        std::size_t close = s.find(')');
        if (close != std::string_view::npos) s = s.substr(0, close + 1);
      }
      out += s;
    }
  }
  if (out.size() > kExtNamePlaces - 1) out.resize(kExtNamePlaces - 1);
  return nc::StrOf(out);
}

}  // namespace pcO
