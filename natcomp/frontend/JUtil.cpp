// Java descriptors, types, imports, names and the small object and node
// helpers of the front end.
#include "natcomp/frontend/JUtil.h"

#include <array>
#include <vector>

#include "natcomp/frontend/jvS.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/JFormStr.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/Sorts.h"

namespace JUtil {

using namespace pcK;

ImportProc ClassImportHook = nullptr;

namespace {

constexpr std::uint32_t kInterfaceMark = 0x200;
constexpr std::uint32_t kHiddenVariable = 0x2000;
constexpr std::size_t kNamePlaces = 2048;

object_rec* Module(std::int32_t n) { return nc::Nil(mods[nc::Idx(static_cast<std::size_t>(n), mods.size())]); }

// Appends or merges an entry of unit's import list.
void AddToImports(object_rec* unit, object_rec* module, std::uint32_t flags, bool merge) {
  nc::Nil(module);
  if (module == nc::Nil(unit)) return;
  struct_rec* ut = nc::Nil(unit->type);
  usage_rec* last = nullptr;
  for (usage_rec* u = ut->use; u != nullptr; u = u->next) {
    if (u->obj == module) {
      if (merge) u->flags |= flags;
      return;
    }
    last = u;
  }
  auto* entry = NewRecord<usage_rec>();
  entry->obj = module;
  entry->flags = flags;
  if (last == nullptr) ut->use = entry;
  else last->next = entry;
}

std::span<const char> NameSpan(const nc::String& s) {
  return s == nullptr ? std::span<const char>() : s->span();
}

}  // namespace

// ---------------------------------------------------------------------------
// Import lists

void AddImport(object_rec* unit, object_rec* module) { AddToImports(unit, module, 0, false); }

void AddImportByNumber(std::int32_t unit, std::int32_t module) {
  if (module < 0 || module == unit) return;
  AddImport(Module(unit), Module(module));
}

void AddModuleImport(object_rec* unit, object_rec* module, std::uint32_t flags) {
  AddToImports(unit, module, flags, true);
}

void ImportTypeModule(std::int32_t unit, struct_rec* type) {
  struct_rec* t = nc::Nil(StripPointers(nc::Nil(type)));
  AddImportByNumber(unit, t->mno);
}

// ---------------------------------------------------------------------------
// Descriptors

struct_rec* TypeFromDescriptor(object_rec* unit, const nc::String& descriptor, std::int32_t& position,
                               std::uint8_t level) {
  const nc::CharArray& d = *nc::Nil(descriptor.get());
  std::int16_t dims = 0;
  while (d[position] == '[') {
    ++dims;
    ++position;
  }
  struct_rec* elem = nullptr;
  switch (d[position]) {
    case 'B': elem = pcO::java.byteType; break;
    case 'C': elem = pcO::java.charType; break;
    case 'D': elem = pcO::java.doubleType; break;
    case 'F': elem = pcO::java.floatType; break;
    case 'I': elem = pcO::java.intType; break;
    case 'J': elem = pcO::java.longType; break;
    case 'S': elem = pcO::java.shortType; break;
    case 'V': elem = pcO::java.voidType; break;
    case 'Z': elem = pcO::java.booleanType; break;
    case 'L': {
      std::int32_t end = JStrings::IndexOfCharFrom(descriptor, ';', position);
      NC_ASSERT(end > position);  // a class name must end with ";"
      nc::String name = JStrings::Substring(descriptor, position + 1, end);
      std::int32_t mno = nc::Nil(ClassImportHook)(name->span(), static_cast<std::uint8_t>(level + 1));
      NC_ASSERT(mno >= 0);
      position = end;
      object_rec* module = Module(mno);
      AddImport(unit, module);
      if ((module->xtags & kInterfaceMark) != 0) elem = pcO::FakeObjectTypeOf(mno);
      else elem = ModuleClassPtr(module);
      break;
    }
    default:
      NC_FAIL(1);
  }
  nc::Nil(elem);
  if (dims == 0) return elem;
  // Arrays of interfaces hold plain class references.
  if (IsFakeObjectType(elem)) elem = pcO::ClassPointerTypeOf(nc::Nil(elem->obj)->mno);
  return pcO::GetArrDesc(elem, dims);
}

struct_rec* DescriptorType(object_rec* unit, const nc::String& descriptor, std::uint8_t level) {
  std::int32_t position = 0;
  return TypeFromDescriptor(unit, descriptor, position, level);
}

// ---------------------------------------------------------------------------
// Classes

struct_rec* ModuleClassPtr(object_rec* module) { return nc::Nil(nc::Nil(nc::Nil(module)->type)->inx); }

struct_rec* ModuleClassType(object_rec* module) { return nc::Nil(ModuleClassPtr(module)->base); }

object_rec* ModuleClassObject(object_rec* module) { return ModuleClassType(module)->obj; }

bool IsStringType(struct_rec* t) {
  nc::Nil(t);
  if (t->mode == ty_aux2) {
    object_rec* alias = nc::Nil(t->obj)->link;
    if (alias == nullptr) return false;
    return IsStringType(alias->type);
  }
  if (t->mode == ty_module) t = t->inx;
  if (t == nullptr || t->mode != ty_pointer) return false;
  if (t->base == nullptr || t->base->mode != ty_record) return false;
  if (t->obj == nullptr || t->obj->host == nullptr || t->obj->host->obj == nullptr) return false;
  const nc::String& module = t->obj->host->obj->name;
  return module != nullptr && module->Text() == "java/lang/String";
}

namespace {

// Positive when method a comes after method b in byte order of name, then
// descriptor.
int CompareMethods(object_rec* a, object_rec* b) {
  int c = pcO::CompareNames(NameSpan(a->name), NameSpan(b->name));
  if (c != 0) return c;
  return pcO::CompareNames(NameSpan(nc::Guard<pcO::eobject_rec>(a)->descriptor),
                           NameSpan(nc::Guard<pcO::eobject_rec>(b)->descriptor));
}

}  // namespace

void SortMethods(struct_rec* rec) {
  NC_ASSERT(nc::Nil(rec)->mode == ty_record);
  std::vector<object_rec*> work;
  for (object_rec* m = rec->locals; m != nullptr; m = m->next) {
    nc::Guard<pcO::eobject_rec>(m);
    work.push_back(m);
  }
  if (work.size() < 2) return;
  auto n = static_cast<std::int32_t>(work.size());
  Sorts::QuickSort(
      n,
      [&work](std::int32_t i, std::int32_t j) {
        int c = CompareMethods(work[static_cast<std::size_t>(i)], work[static_cast<std::size_t>(j)]);
        NC_ASSERT(c != 0 || i == j);  // two methods with one name and descriptor
        return c > 0;
      },
      [&work](std::int32_t i, std::int32_t j) {
        std::swap(work[static_cast<std::size_t>(i)], work[static_cast<std::size_t>(j)]);
      });
  for (std::size_t i = 0; i + 1 < work.size(); ++i) {
    NC_ASSERT(CompareMethods(work[i], work[i + 1]) != 0);
    work[i]->next = work[i + 1];
  }
  work.back()->next = nullptr;
  rec->locals = work.front();
}

// ---------------------------------------------------------------------------
// Names

void DotsToSlashes(const nc::String& name) {
  if (name == nullptr) return;
  for (std::int32_t i = 0; i < name->places() && (*name)[i] != '\0'; ++i)
    if ((*name)[i] == '.') (*name)[i] = '/';
}

nc::String SlashedClassName(std::span<const char> name) {
  nc::String s = JStrings::NewString(name);
  DotsToSlashes(s);
  return s;
}

nc::String SimpleClassName(const nc::String& name) {
  NC_ASSERT(name != nullptr);
  std::int32_t slash = JStrings::LastIndexOfChar(name, '/');
  if (slash <= 0) return name;
  return JStrings::Substring(name, slash + 1, name->TextLength());
}

nc::String FormatName(std::span<const char> format, const nc::Args& args) {
  static std::array<char, kNamePlaces> buffer;
  buffer.fill('\0');
  JFormStr::FormatToString(buffer, format, args);
  return JStrings::NewString(buffer);
}

// ---------------------------------------------------------------------------
// Types and values

struct_rec* UnaryPromotion(struct_rec* t) {
  nc::Nil(t);
  if (t->mode == ty_boolean) return pcO::java.intType;
  if (!IsNumericType(t)) return pcO::java.undefinedType;
  switch (t->mode) {
    case ty_shortint:
    case ty_integer:
    case ty_uchar:
      return pcO::java.intType;
    default:
      return t;
  }
}

struct_rec* BinaryPromotion(struct_rec* a, struct_rec* b) {
  std::uint8_t ma = UnaryPromotion(a)->mode;
  std::uint8_t mb = UnaryPromotion(b)->mode;
  switch (ma > mb ? ma : mb) {
    case ty_longint: return pcO::java.intType;
    case ty_longlongint: return pcO::java.longType;
    case ty_real: return pcO::java.floatType;
    case ty_longreal: return pcO::java.doubleType;
    default: return pcO::java.undefinedType;
  }
}

bool ValueFitsType(value_rec* v, std::uint8_t mode) {
  std::int16_t bits = nc::Nil(v)->bit_length(mode != ty_uchar);
  if (bits <= 8) return true;
  if (bits <= 16)
    return mode == ty_integer || mode == ty_longint || mode == ty_longlongint || mode == ty_uchar;
  if (bits <= 32) return mode == ty_longint || mode == ty_longlongint;
  return mode == ty_longlongint;
}

bool CompareValues(std::uint8_t op, value_rec* x, value_rec* y) {
  value_rec* scratch = nc::Nil(pcK::value);
  scratch->binary(op, nc::Nil(x), nc::Nil(y));
  return !scratch->is_zero();
}

// ---------------------------------------------------------------------------
// Objects and nodes

namespace {

object_rec* NewLocal(object_rec* proc, struct_rec* type, const nc::String& name) {
  struct_rec* pt = nc::Nil(nc::Nil(proc)->type);
  object_rec* v = nullptr;
  pcO::NewObject(v, ob_var);
  NC_ASSERT(name != nullptr);
  v->name = name;
  v->type = nc::Nil(type);
  v->lev = 1;
  v->host = pt;
  v->next = pt->locals;
  pt->locals = v;
  return v;
}

}  // namespace

object_rec* NewProcVar(object_rec* proc, struct_rec* type, const nc::String& name) {
  object_rec* v = NewLocal(proc, type, name);
  v->xtags |= kHiddenVariable;
  if (type->obj != nullptr && (type->obj->xtags & kInterfaceMark) != 0) v->xtags |= kInterfaceMark;
  return v;
}

object_rec* NewLocalVar(const TPOS& position, object_rec* proc, struct_rec* type, const nc::String& name) {
  object_rec* v = NewLocal(proc, type, name);
  if (IsFakeObjectType(type)) v->xtags |= kInterfaceMark;
  v->pos = position;
  return v;
}

void CloneObject(object_rec* source, object_rec*& copy) {
  auto* src = nc::Guard<pcO::eobject_rec>(source);
  pcO::NewObject(copy, src->mode);
  auto* dst = nc::Guard<pcO::eobject_rec>(copy);
  dst->name = src->name;
  dst->link = src->link;
  dst->type = src->type;
  dst->tags = src->tags;
  dst->xtags = src->xtags;
  dst->marks = src->marks;
  dst->lev = src->lev;
  dst->extra = src->extra;
  dst->pos = src->pos;
  dst->end = src->end;
  if (src->val != nullptr) {
    node_rec* n = nullptr;
    pcO::NewNode(n, nd_value);
    n->CopyNode(src->val);
    dst->val = n;
  }
  dst->descriptor = src->descriptor;
  if (src->mno >= 0) AddImportByNumber(cur_mod, src->mno);
  if (src->type != nullptr && src->type->obj != nullptr && src->type->obj->mno >= 0)
    AddImportByNumber(cur_mod, src->type->obj->mno);
}

void ClearEndPosition(pcK::irobject_rec* item) {
  nc::Nil(item);
  if (auto* o = dynamic_cast<object_rec*>(item)) o->end = TPOS();
  else if (auto* t = dynamic_cast<struct_rec*>(item)) t->end = TPOS();
  else nc::Guard<node_rec>(item)->end = TPOS();
}

namespace {

node_rec* NewNodeAt(const TPOS& position, std::uint8_t mode) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  n->pos = position;
  n->end = position;
  return n;
}

}  // namespace

node_rec* NewVarNode(const TPOS& position, object_rec* variable) {
  node_rec* n = NewNodeAt(position, nd_var);
  n->obj = nc::Nil(variable);
  n->type = variable->type;
  return n;
}

node_rec* NewDerefNode(const TPOS& position, node_rec* pointer) {
  node_rec* n = NewNodeAt(position, nd_deref);
  n->l = nc::Nil(pointer);
  if (pointer->mode == nd_var) n->type = nc::Nil(nc::Nil(nc::Nil(pointer->obj)->type)->base);
  else if (pointer->type != nullptr && pointer->type->base != nullptr) n->type = pointer->type->base;
  return n;
}

node_rec* NewFieldNode(const TPOS& position, node_rec* designator, object_rec* field) {
  node_rec* n = NewNodeAt(position, nd_field);
  if (designator != nullptr)
    n->l = designator->mode == nd_deref ? designator : NewDerefNode(position, designator);
  n->obj = nc::Nil(field);
  n->type = field->type;
  return n;
}

node_rec* NewIndexNode(const TPOS& position, node_rec* array, node_rec* index) {
  node_rec* n = NewNodeAt(position, nd_index);
  n->l = NewDerefNode(position, array);
  n->r = index;
  n->type = nc::Nil(nc::Nil(n->l->type)->base);
  return n;
}

node_rec* NewTreeNode(const TPOS& position, object_rec* variable, node_rec* expression, bool typed) {
  node_rec* n = NewNodeAt(position, nd_assign);
  n->obj = nc::Nil(variable);
  n->r = expression;
  n->type = typed ? variable->type : pcO::java.voidType;
  return n;
}

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
  JStrings::Init();
  JFormStr::Init();
  Sorts::Init();
  jvS::Init();
}

}  // namespace JUtil
