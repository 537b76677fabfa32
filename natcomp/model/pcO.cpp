// The object store: its state, the creation of objects, types and nodes,
// the system module with the Java basic types, and the end of a
// compilation.
#include "natcomp/model/pcO.h"

#include <cstring>
#include <utility>

#include "natcomp/model/JniNames.h"
#include "natcomp/util/Module.h"

namespace pcK {
nc::Arena* recordArena = nullptr;
}

namespace pcO {

using namespace pcK;

PositionHook positionHook = nullptr;
NameLookupHook nameLookupHook = nullptr;
ScopeState scopes;
eobject_rec* globalTree = nullptr;
std::int32_t genKindOffset = 0;
struct_rec* indexType = nullptr;
std::uint8_t typeAlignment = 0;
TPOS importPosition;

SystemRecords java;

std::array<struct_rec*, kSystemTypes> systemTypes{};

namespace {

// The store's arena, and the system modules table it hands to the kernel.
nc::Arena& TheArena() {
  static nc::Arena arena;
  return arena;
}
std::array<object_rec*, 2> systemModules{};
std::uint32_t generation = 0;

// Records made while this is set go to the process arena: the numbered
// system types are made once per load and must survive a reset.
template <class T>
T* Make() {
  return NewRecord<T>();
}

void HookPosition(TPOS& pos) {
  pos = NullPos();
  if (positionHook != nullptr) positionHook(pos);
}

void DefaultNameLookup(std::int32_t mno) { TouchModule(mno); }

}  // namespace

nc::Arena& StoreArena() { return TheArena(); }

std::uint32_t StoreGeneration() { return generation; }

nc::Arena& ClassRegion() {
  static nc::Arena arena;
  return arena;
}

void ResetClassRegion() {
  ClassRegion().Reset();
  ++generation;
}

ClassRecords::ClassRecords() : store_(recordArena), records_(ClassRegion()) { recordArena = &ClassRegion(); }

ClassRecords::~ClassRecords() { recordArena = store_; }

KeepForCompilation::KeepForCompilation()
    : store_(recordArena),
      records_(&nc::CurrentArena() == &ClassRegion() ? nc::ProcessArena() : nc::CurrentArena()) {
  if (recordArena == &ClassRegion()) recordArena = &TheArena();
}

KeepForCompilation::~KeepForCompilation() { recordArena = store_; }

void NoPosition(TPOS&) {}

PositionScope::PositionScope(PositionHook hook) : saved_(std::move(positionHook)) { positionHook = std::move(hook); }

PositionScope::~PositionScope() { positionHook = std::move(saved_); }

// ---------------------------------------------------------------------------
// Creation

void InitObjectE(object_rec* o, std::uint8_t mode) {
  InitObject(o, mode);
  o->lev = scopes.curLevel;
  o->lang = 3;
  TPOS pos = o->pos;
  if (positionHook != nullptr) positionHook(pos);
  o->pos = pos;
  o->end = pos;
}

void InitStructE(struct_rec* t, std::uint8_t mode) {
  InitStruct(t, mode);
  t->align = typeAlignment;
  TPOS pos = t->pos;
  if (positionHook != nullptr) positionHook(pos);
  t->pos = pos;
  t->end = pos;
  if (mode == ty_array_of || mode == ty_SS) t->inx = indexType;
  if (mode == ty_aux1) {
    t->min = java.zeroValue;
    t->max = java.zeroValue;
  }
  t->lang = 3;
}

void NewObject(object_rec*& o, std::uint8_t mode) {
  o = Make<eobject_rec>();
  InitObjectE(o, mode);
}

void NewStructE(struct_rec*& t, std::uint8_t mode) {
  t = Make<estruct_rec>();
  InitStructE(t, mode);
}

void NewNode(node_rec*& n, std::uint8_t mode) {
  n = Make<enode_rec>();
  n->number = 0;
  n->mode = mode;
  n->sub = 0;
  HookPosition(n->pos);
  n->end = NullPos();
}

void NewNodeNoPos(node_rec*& n, std::uint8_t mode) {
  n = Make<enode_rec>();
  n->number = 0;
  n->mode = mode;
  n->sub = 0;
  n->pos = NullPos();
  n->end = NullPos();
}

namespace {

// Runs the maker with the position hook replaced by NoPosition.
template <class F>
void WithoutPosition(F make) {
  PositionScope none(NoPosition);
  make();
}

}  // namespace

void NewObjectNoPos(object_rec*& o, std::uint8_t mode) {
  WithoutPosition([&] { NewObject(o, mode); });
  o->lev = 0;
}

void NewStructNoPos(struct_rec*& t, std::uint8_t mode) {
  WithoutPosition([&] { NewStructE(t, mode); });
}

void DupName(object_rec* o, std::span<const char> name) {
  nc::Nil(o);
  std::string_view text = nc::TextOf(name);
  nc::String copy = nc::NewChars(static_cast<std::int32_t>(text.size()) + 1);
  if (!text.empty()) std::memcpy(copy->data(), text.data(), text.size());
  o->name = copy;
}

nc::String SimpleName(std::span<const char> name) {
  std::string_view text = nc::TextOf(name);
  std::size_t slash = text.rfind('/');
  return nc::StrOf(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

struct_rec* NewArrType() {
  struct_rec* t = nullptr;
  NewStructE(t, ty_array);
  t->base = java.charType;
  t->inx = java.intType;
  t->len = 0;
  return t;
}

value_rec* MakeValue(const TPOS& pos, struct_rec* type, std::span<const char> text) {
  if (type == nullptr) type = NewArrType();
  else type->len = 0;
  value_rec* v = nc::Nil(nc::Nil(value)->new_value(pos, type));
  std::string_view t = nc::TextOf(text);
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
  v->set_utf8(bytes, static_cast<std::int32_t>(t.size()));
  return v;
}

std::uint32_t ValueLength(value_rec* v) {
  value_rec* n = nc::Nil(nc::Nil(value)->new_value(NullPos(), std_types.longint_type));
  n->unary(su_length, nc::Nil(v));
  return static_cast<std::uint32_t>(n->get_cardinal());
}

// ---------------------------------------------------------------------------
// The system module and the Java basic types

object_rec* NewSystemModule(std::int32_t number, std::span<const char> name) {
  systemModules = {nullptr, nullptr};
  special_mods = &systemModules;
  object_rec* m = nullptr;
  NewObject(m, ob_module);
  struct_rec* t = nullptr;
  NewStructE(t, ty_module);
  m->type = t;
  t->obj = m;
  systemModules[nc::Idx(-number - 1, 2)] = m;
  m->mno = number;
  t->mno = number;
  NC_ASSERT(m->lev == 0);
  DupName(m, name);
  return m;
}

namespace {

std::int32_t systemCounter = 1;

void EnterSystemType(struct_rec* t) {
  NC_ASSERT(systemCounter < kSystemTypes);
  t->mno = nc::Nil(java.systemModule)->mno;
  systemTypes[static_cast<std::size_t>(systemCounter)] = t;
  t->number = systemCounter;
  ++systemCounter;
}

struct_rec* NewSystemType(std::uint8_t mode) {
  struct_rec* t = nullptr;
  NewStructE(t, mode);
  EnterSystemType(t);
  return t;
}

struct_rec* AdoptSystemType(struct_rec* t) {
  EnterSystemType(nc::Nil(t));
  return t;
}

// The eight types that carry a type name of the system module.
std::array<struct_rec**, 8> NamedTypes() {
  return {&java.byteType,    &java.shortType, &java.intType,  &java.longType,
          &java.booleanType, &java.charType,  &java.floatType, &java.doubleType};
}

}  // namespace

void CreateJavaTypes() {
  if (systemTypes[1] == nullptr) {
    std::uint8_t savedAlign = typeAlignment;
    nc::Arena* savedArena = recordArena;
    typeAlignment = 0;
    recordArena = nullptr;  // made once per load: the process arena keeps them
    systemCounter = 1;
    try {
      NewSystemType(ty_aux2);
      java.undefinedType = NewSystemType(ty_aux1);
      NewSystemType(ty_void);
      java.voidType = AdoptSystemType(std_types.void_type);
      AdoptSystemType(std_types.shortcard_type);
      AdoptSystemType(std_types.cardinal_type);
      AdoptSystemType(std_types.longcard_type);
      java.byteType = AdoptSystemType(std_types.shortint_type);
      java.shortType = AdoptSystemType(std_types.integer_type);
      java.intType = AdoptSystemType(std_types.longint_type);
      java.floatType = AdoptSystemType(std_types.real_type);
      java.doubleType = AdoptSystemType(std_types.longreal_type);
      java.booleanType = NewSystemType(ty_boolean);
      java.charType = AdoptSystemType(std_types.uchar_type);
      java.genericRefType = NewSystemType(ty_pointer);
      AdoptSystemType(std_types.AA_type);
      AdoptSystemType(std_types.ZZ_type);
      AdoptSystemType(std_types.RR_type);
      java.longType = AdoptSystemType(std_types.longlongint_type);
      NewSystemType(ty_process);
    } catch (...) {
      typeAlignment = savedAlign;
      recordArena = savedArena;
      throw;
    }
    typeAlignment = savedAlign;
    recordArena = savedArena;
  }
  indexType = java.intType;
  java.undefinedType->base = java.undefinedType;
  java.undefinedType->inx = java.undefinedType;
  java.undefinedType->lang = 1;
  // The undefined type's bounds are the zero value of this compilation
  // (the value of an earlier one may have been freed by Reset).
  java.undefinedType->min = java.zeroValue;
  java.undefinedType->max = java.zeroValue;
  object_rec* inv = nullptr;
  NewObject(inv, ob_inv);
  java.undefinedType->obj = inv;
  inv->type = java.undefinedType;
  java.genericRefType->base = java.voidType;
  java.genericRefType->lang = 1;
  java.booleanType->base = java.byteType;
  java.charType->base = std_types.cardinal_type;
}

void DeclareTypeName(struct_rec* type, std::span<const char> name) {
  NC_ASSERT(type != nullptr);
  object_rec* o = nullptr;
  NewObject(o, ob_type);
  DupName(o, name);
  o->type = type;
  o->mno = nc::Nil(scopes.curScope)->mno;
  o->tags |= tag_type_name;
  type->obj = o;
  type->mno = o->mno;
  DeclareObject(scopes.curScope, o);
  AppendToScope(o);
}

void DeclareConstant(object_rec*& c, std::span<const char> name, struct_rec* type, std::int32_t n) {
  NewObject(c, ob_cons);
  DupName(c, name);
  c->type = type;
  c->mno = nc::Nil(scopes.curScope)->mno;
  node_rec* v = nullptr;
  NewNode(v, nd_value);
  v->type = type;
  v->val = nc::Nil(nc::Nil(value)->new_value(NullPos(), type));
  v->val->set_integer(n);
  c->val = v;
  c->tags |= tag_type_name;
  DeclareObject(scopes.curScope, c);
  AppendToScope(c);
}

void InitObjectStore(std::int32_t /*language*/, PositionHook hook) {
  RefreshPrimitiveTypes();
  cur_mod = 0x7FFFFFFF;
  recordArena = &TheArena();
  ReadOptions(hook);
  NC_ASSERT(std_types.integer_type != nullptr);
  indexType = nullptr;
  genKindOffset = -300;
  java.zeroValue = nc::Nil(nc::Nil(value)->new_value(NullPos(), std_types.integer_type));
  java.zeroValue->set_integer(0);
  java.oneValue = nc::Nil(value->new_value(NullPos(), std_types.integer_type));
  java.oneValue->set_integer(1);
  scopes.curScope = nullptr;
  scopes.localsTail = nullptr;
  scopes.membersTail = nullptr;
  scopes.curLevel = 0;
  java.systemModule = NewSystemModule(-1, nc::Chars(""));
  java.systemModule->name = java.emptyName;
  CreateJavaTypes();
  enter_scope(java.systemModule->type);
  DeclareTypeName(std_types.shortint_type, nc::Chars("byte"));
  DeclareTypeName(std_types.integer_type, nc::Chars("short"));
  DeclareTypeName(std_types.longint_type, nc::Chars("int"));
  DeclareTypeName(std_types.longlongint_type, nc::Chars("long"));
  DeclareTypeName(java.booleanType, nc::Chars("boolean"));
  DeclareTypeName(std_types.uchar_type, nc::Chars("char"));
  DeclareTypeName(std_types.real_type, nc::Chars("float"));
  DeclareTypeName(std_types.longreal_type, nc::Chars("double"));
  DeclareConstant(java.nullConst, nc::Chars("null"), std_types.AA_type, 0);
  DeclareConstant(java.falseConst, nc::Chars("false"), java.booleanType, 0);
  DeclareConstant(java.trueConst, nc::Chars("true"), java.booleanType, 1);
  DeclareConstant(java.interfaceNullConst, nc::Chars("interface_null"), java.longType, 0);
  struct_rec* sys = java.systemModule->type;
  sys->members = sys->locals;
  sys->locals = nullptr;
  scopes.membersTail = scopes.localsTail;
  scopes.localsTail = nullptr;
  importPosition = NullPos();
}

// ---------------------------------------------------------------------------
// End of a compilation

void exi() {
  if (java.undefinedType != nullptr) java.undefinedType->obj = nullptr;
  indexType = nullptr;
  java.zeroValue = nullptr;
  java.oneValue = nullptr;
  scopes.curScope = nullptr;
  scopes.localsTail = nullptr;
  scopes.membersTail = nullptr;
  java.systemModule = nullptr;
  globalTree = nullptr;
  symIO.clear();
  moduleArrDescs.clear();
  unresolvedArrDescs = nullptr;
  for (ArrDesc& d : systemArrDescs) d.type = nullptr;
}

void Reset() {
  exi();
  // Forget every reference into the arena before freeing it.
  for (struct_rec** t : NamedTypes())
    if (*t != nullptr) (*t)->obj = nullptr;
  if (java.undefinedType != nullptr) java.undefinedType->min = java.undefinedType->max = nullptr;
  java.nullConst = java.falseConst = java.trueConst = java.interfaceNullConst = nullptr;
  systemModules = {nullptr, nullptr};
  mods.clear();
  mod_cnt = 0;
  ModulesReleased();
  cur_mod = 0;
  primTDCache.fill(nullptr);
  attrTables.clear();
  scopes.curLevel = 0;
  recordArena = nullptr;
  // The class region's records may point into the store's: they go first.
  ClassRegion().Reset();
  TheArena().Reset();
  ++generation;
}

// ---------------------------------------------------------------------------
// Module set-up

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  JniNames::Init();
  xiEnv::Init();
  xiFiles::Init();
  systemTypes.fill(nullptr);
  java.emptyName = nc::StrOf("");
  java.envName = nc::StrOf("&&ee");
  java.thisName = nc::StrOf("this");
  nameLookupHook = DefaultNameLookup;
  typeAlignment = 0;
  storeOpts.optCleanStrings = false;
  storeOpts.optShowFoundSym = false;
}

}  // namespace pcO
