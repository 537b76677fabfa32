// The kernel of the object model: creation defaults, standard types, pass
// registration and back-end selection, the queries over objects, types and
// nodes, the member filter, and the target parameters of the x86 stand-in.
#include "natcomp/model/tests/ModelFixture.h"

namespace model_test {
namespace {

using namespace pcK;

node_rec* NewNode(std::uint8_t mode) {
  auto* n = nc::New<node_rec>();
  n->mode = mode;
  return n;
}

// Adds o at the end of a list.
void Append(object_rec*& list, object_rec* o) {
  object_rec** at = &list;
  while (*at != nullptr) at = &(*at)->next;
  *at = o;
}

class KernelTest : public ModelTest {};

TEST_F(KernelTest, CreationDefaults) {
  object_rec* o = NewObject(ob_var);
  EXPECT_EQ(o->mode, ob_var);
  EXPECT_EQ(o->tags, 0u);
  EXPECT_EQ(o->name, nullptr);  // no pseudo-modules yet
  EXPECT_TRUE(o->pos.PosIsNull());
  EXPECT_EQ(o->mno, cur_mod);

  xiEnv::config->flags |= 1u << 16;  // GENCPREF
  EXPECT_EQ(NewObject(ob_proc)->tags, tag_cpref);
  xiEnv::config->flags &= ~(1u << 16);

  std::array<object_rec*, 2> pseudo{NewObject(ob_module, "$$pseudo"), nullptr};
  special_mods = &pseudo;
  EXPECT_EQ(NewObject(ob_var)->name, pseudo[0]->name);
  special_mods = nullptr;

  struct_rec* r = NewStruct(ty_record);
  EXPECT_EQ(r->lang, 1);
  EXPECT_EQ(r->min, nullptr);
  EXPECT_EQ(r->max, nullptr);
  EXPECT_EQ(std_types.AA_type->base, std_types.void_type);
  EXPECT_EQ(std_types.void_type->mode, ty_void);
}

TEST_F(KernelTest, CopyNodeKeepsLinkAndNumber) {
  node_rec* src = NewNode(nd_binary);
  src->sub = sb_plus;
  src->nflags = 4;
  src->l = NewNode(nd_value);
  src->r = NewNode(nd_value);
  src->next = NewNode(nd_null);
  src->number = 7;
  node_rec* dst = NewNode(nd_inv);
  node_rec* next = NewNode(nd_null);
  dst->next = next;
  dst->number = 3;
  dst->CopyNode(src);
  EXPECT_EQ(dst->mode, nd_binary);
  EXPECT_EQ(dst->sub, sb_plus);
  EXPECT_EQ(dst->l, src->l);
  EXPECT_EQ(dst->next, next);
  EXPECT_EQ(dst->number, 3);
}

TEST_F(KernelTest, IrObjectOperations) {
  object_rec* o = NewObject(ob_var);
  irobject_rec* seen = nullptr;
  o->apply([&](irobject_rec* x) { seen = x; });
  EXPECT_EQ(seen, o);
  EXPECT_THROW(o->Unused0(), nc::InternalFailure);
  EXPECT_THROW(o->Unused1(), nc::InternalFailure);
  value_rec base;
  EXPECT_THROW(base.get_word(0), nc::InternalFailure);
  EXPECT_FALSE(base.is_integer());
  EXPECT_EQ(base.get_link(), nullptr);
}

// Every value of the four mode lists finds its own name in its table, and
// the tables hold exactly the values of their lists.
TEST_F(KernelTest, EveryModeValueHasItsName) {
  int objects = 0, types = 0, nodes = 0, subs = 0;
#define NC_EXPECT_NAME(table, count, name) \
  EXPECT_STREQ(pcVisIR::table[name], #name) << "value " << static_cast<int>(name); \
  ++count;
#define NC_OBJECT_NAME(name) NC_EXPECT_NAME(objectModeNames, objects, name)
#define NC_TYPE_NAME(name) NC_EXPECT_NAME(typeModeNames, types, name)
#define NC_NODE_NAME(name) NC_EXPECT_NAME(nodeModeNames, nodes, name)
#define NC_SUB_NAME(name) NC_EXPECT_NAME(subModeNames, subs, name)
  PCK_OBJECT_MODES(NC_OBJECT_NAME)
  PCK_TYPE_MODES(NC_TYPE_NAME)
  PCK_NODE_MODES(NC_NODE_NAME)
  PCK_SUB_MODES(NC_SUB_NAME)
#undef NC_OBJECT_NAME
#undef NC_TYPE_NAME
#undef NC_NODE_NAME
#undef NC_SUB_NAME
#undef NC_EXPECT_NAME
  EXPECT_EQ(objects, kObjectModes);
  EXPECT_EQ(types, kTypeModes);
  EXPECT_EQ(nodes, kNodeModes);
  EXPECT_EQ(subs, kSubModes);
}

TEST_F(KernelTest, NameTables) {
  EXPECT_STREQ(pcVisIR::objectModeNames[ob_aux6], "ob_aux6");
  EXPECT_STREQ(pcVisIR::objectModeNames[ob_module], "ob_module");
  EXPECT_STREQ(pcVisIR::typeModeNames[ty_longlongcard], "ty_longlongcard");
  EXPECT_STREQ(pcVisIR::typeModeNames[ty_uchar], "ty_uchar");
  EXPECT_STREQ(pcVisIR::nodeModeNames[nd_catch], "nd_catch");
  EXPECT_STREQ(pcVisIR::nodeModeNames[nd_last], "nd_last");
  EXPECT_STREQ(pcVisIR::subModeNames[sb_sar], "sb_sar");
  EXPECT_STREQ(pcVisIR::subModeNames[su_hiword], "su_hiword");
  EXPECT_STREQ(pcVisIR::subModeNames[sp_classcastexc], "sp_classcastexc");
  EXPECT_EQ(sb_concat, 61);
  EXPECT_EQ(sp_jnew, 95);
  EXPECT_EQ(su_method_is, 112);
  pcVisIR::Ini();
  EXPECT_TRUE(pcVisIR::enabled);
}

// ---------------------------------------------------------------------------
// Passes

class BackEnd : public code_rec {
public:
  int selected = 0;
  void Selected() override { ++selected; }
};

TEST_F(KernelTest, BackEndRingAndSelection) {
  code_rec* x86 = code;
  xiEnv::ConfigDesc* cfg = xiEnv::config;
  for (const char* option : {"__GEN_C__", "__GEN_X86__", "__GEN_O2__"}) cfg->NewOption(nc::Chars(option), true, -1);
  cfg->NewEquation(nc::Chars("BACKEND"));

  // BACKEND without a value: nothing changes.
  search_back_end();
  EXPECT_TRUE(cfg->OptionValue(nc::Chars("__GEN_C__")));

  auto* other = nc::New<BackEnd>();
  const char longName[] = "ABCDEFGHIJKLMNOPQRST";
  other->Register(nc::Chars(longName), 20);
  EXPECT_EQ(std::string(other->name.data(), 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(x86->next, other);
  EXPECT_EQ(x86->prev, other);
  EXPECT_EQ(other->next, x86);

  cfg->SetEquation(nc::Chars("BACKEND"), nc::Chars("ABCDEFGHIJKLMNOP"));
  search_back_end();
  EXPECT_EQ(code, other);
  EXPECT_EQ(other->selected, 1);
  EXPECT_FALSE(cfg->OptionValue(nc::Chars("__GEN_C__")));

  cfg->SetEquation(nc::Chars("BACKEND"), nc::Chars("X86"));
  search_back_end();
  EXPECT_EQ(code, x86);
  EXPECT_TRUE(cfg->OptionValue(nc::Chars("__GEN_X86__")));
  EXPECT_FALSE(cfg->OptionValue(nc::Chars("__GEN_O2__")));

  cfg->SetEquation(nc::Chars("BACKEND"), nc::Chars("C"));
  search_back_end();
  EXPECT_EQ(code, x86);
  ASSERT_EQ(errors()->log.size(), 1u);
  EXPECT_EQ(errors()->log[0].kind, 'f');
  EXPECT_EQ(errors()->log[0].text, "Can not select back-end %s");

  // Take the extra back end out of the ring again.
  x86->next = x86->prev = x86;
  cfg->SetEquation(nc::Chars("BACKEND"), nc::Chars("X86"));
}

TEST_F(KernelTest, FrontEndsAndStandardTypeClass) {
  pars_rec* saved = pars;
  EXPECT_EQ(pars->kind, 4);
  EXPECT_STREQ(pars->name.data(), "KOV (bc) v2.0");
  RefreshPrimitiveTypes();
  EXPECT_EQ(std_types.longint_type->lang, 3);
  auto* second = nc::New<pars_rec>();
  second->Register(1, nc::Chars("other"), 5);
  EXPECT_EQ(pars, second);
  EXPECT_EQ(second->link, saved);
  RefreshPrimitiveTypes();
  EXPECT_EQ(std_types.longint_type->lang, 1);
  EXPECT_FALSE(second->Ready());
  ASSERT_EQ(errors()->log.size(), 1u);
  EXPECT_EQ(errors()->log[0].number, 11);
  EXPECT_EQ(errors()->log[0].kind, 'f');
  pars = saved;
  RefreshPrimitiveTypes();
}

TEST_F(KernelTest, ImportList) {
  Import list;
  object_rec* a = NewObject(ob_var, "a");
  list.AddImportedObject(a, xiEnv::nullPos, xiEnv::nullPos);
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.head, list.tail);
  EXPECT_EQ(list.head->obj, a);
  list.AddImportedObject(NewObject(ob_var, "b"), xiEnv::nullPos, xiEnv::nullPos);
  EXPECT_EQ(list.head->next, list.tail);
}

TEST_F(KernelTest, X86TargetParameters) {
  EXPECT_EQ(code->kind, 336);
  EXPECT_EQ(code->acceptedKinds, 7u);
  EXPECT_EQ(Int64Of(code->maxInt), INT32_MAX);
  EXPECT_EQ(code->limits, (std::array<std::int32_t, 2>{8, 15}));
  EXPECT_EQ(code->modeSet, 0x489FDFFFFull);
  struct Case {
    struct_rec* type;
    std::int32_t bytes, align;
  } cases[] = {
      {std_types.shortint_type, 1, 1}, {std_types.integer_type, 2, 2},  {std_types.longint_type, 4, 4}, {std_types.longlongint_type, 8, 8},
      {std_types.uchar_type, 2, 2},    {std_types.real_type, 4, 4},     {std_types.longreal_type, 8, 8}, {std_types.AA_type, 4, 4},
      {TypeOf(ty_boolean), 1, 1}, {std_types.void_type, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code->TypeSize(2, c.type), c.bytes) << pcVisIR::typeModeNames[c.type->mode];
    EXPECT_EQ(code->TypeSize(1, c.type), c.bytes > 0 ? 8 * c.bytes : c.bytes);
    EXPECT_EQ(code->TypeAlign(c.type), c.align) << pcVisIR::typeModeNames[c.type->mode];
  }
  EXPECT_THROW(code->TypeSize(4, std_types.longint_type), nc::InternalFailure);
  // A record of a byte and an int after a base record of one long.
  struct_rec* base = NewStruct(ty_record);
  object_rec* l = NewObject(ob_field);
  l->type = std_types.longlongint_type;
  base->members = l;
  struct_rec* r = NewStruct(ty_record);
  r->base = base;
  object_rec* b = NewObject(ob_field);
  b->type = std_types.shortint_type;
  object_rec* i = NewObject(ob_field);
  i->type = std_types.longint_type;
  b->next = i;
  r->members = b;
  EXPECT_EQ(code->TypeSize(2, r), 16);
  EXPECT_EQ(code->TypeAlign(r), 8);
  EXPECT_THROW(code_rec().Reserved4(), nc::InternalFailure);
}

// Array lengths and set sizes come from symbol files: a size beyond the
// 32-bit target is an internal failure, not an overflow (which a symbol
// file of 149 bytes reached through the size of an array of longs).
TEST_F(KernelTest, SizesBeyondTheTargetAreInternalFailures) {
  struct_rec* fits = NewStruct(ty_array);
  fits->base = std_types.longlongint_type;
  fits->len = 0x0FFFFFFF;
  EXPECT_EQ(code->TypeSize(2, fits), 0x7FFFFFF8);
  EXPECT_THROW(code->TypeSize(1, fits), nc::InternalFailure);  // in bits
  struct_rec* huge = NewStruct(ty_array);
  huge->base = std_types.longlongint_type;
  huge->len = 0x40000000;
  EXPECT_THROW(code->TypeSize(2, huge), nc::InternalFailure);
  struct_rec* nested = NewStruct(ty_array);
  nested->base = fits;
  nested->len = 2;
  EXPECT_THROW(code->TypeSize(2, nested), nc::InternalFailure);
  struct_rec* set = NewStruct(ty_set);
  set->len = INT32_MAX;
  EXPECT_EQ(code->TypeSize(2, set), 268435456);
  struct_rec* rec = NewStruct(ty_record);
  object_rec* f1 = NewObject(ob_field);
  f1->type = fits;
  object_rec* f2 = NewObject(ob_field);
  f2->type = fits;
  f1->next = f2;
  rec->members = f1;
  EXPECT_THROW(code->TypeSize(2, rec), nc::InternalFailure);
}

// ---------------------------------------------------------------------------
// Queries

TEST_F(KernelTest, ClassQueries) {
  JavaClass object = MakeClass("java/lang/Object");
  JavaClass str = MakeClass("java/lang/String");
  JavaClass iface = MakeClass("java/lang/Object", true);
  EXPECT_TRUE(IsObjectClass(object.record));
  EXPECT_TRUE(IsStringClass(str.record));
  EXPECT_FALSE(IsObjectClass(iface.record));  // interface-marked
  EXPECT_TRUE(IsObjectRef(object.pointer));
  EXPECT_TRUE(IsObjectRef(object.moduleType));
  EXPECT_FALSE(IsObjectRef(str.pointer));
  EXPECT_FALSE(IsCloneableClass(std_types.longlongint_type));
  EXPECT_EQ(HostObjectOf(object.module), object.module);
  EXPECT_EQ(HostObjectOf(nullptr), nullptr);
  object_rec* field = NewObject(ob_field, "f");
  field->host = object.record;
  EXPECT_EQ(HostObjectOf(field), object.module);
  EXPECT_THROW(HostObjectOf(NewObject(ob_label)), nc::InternalFailure);
  EXPECT_EQ(CompanionType(std_types.longint_type), nullptr);
  struct_rec* named = NewStruct(ty_array);
  named->obj = NewObject(ob_type, "T");
  EXPECT_THROW(CompanionType(named), nc::InternalFailure);
  EXPECT_EQ(StripPointers(nullptr), nullptr);
}

TEST_F(KernelTest, ObjectPredicates) {
  object_rec* m = NewObject(ob_module, "M");
  std::int32_t mno = static_cast<std::int32_t>(mods.size());
  if (mods.empty()) {
    mods.push_back(NewObject(ob_module, "zero"));
    ++mno;
  }
  mods.push_back(m);
  m->xtags |= xtag_no_code;
  object_rec* inModule = NewObject(ob_var);
  inModule->mno = mno;
  EXPECT_TRUE(IsClassOfModule(inModule));
  inModule->mno = 0;
  EXPECT_FALSE(IsClassOfModule(inModule));
  node_rec* typeNode = NewNode(nd_type);
  typeNode->type = NewStruct(ty_record);
  typeNode->type->mno = mno;
  EXPECT_TRUE(NodeInMarkedModule(typeNode));
  EXPECT_THROW(NodeInMarkedModule(NewNode(nd_var)), nc::InternalFailure);
  mods.pop_back();

  object_rec* native = NewObject(ob_eproc);
  native->xtags |= xtag_native;
  EXPECT_TRUE(IsNativeMethod(native));
  EXPECT_THROW(IsNativeMethod(nullptr), nc::InternalFailure);
  node_rec* self = NewNode(nd_var);
  self->obj = NewObject(ob_var, "this");
  self->obj->tags |= tag_receiver;
  EXPECT_TRUE(IsReceiverNode(self));

  object_rec* exported = NewObject(ob_field);
  exported->tags = tag_member_exported;
  EXPECT_TRUE(exported->IsExported());
  EXPECT_TRUE(NewObject(ob_module)->IsExported());
  EXPECT_FALSE(NewObject(ob_var)->IsExported());
  object_rec* named = NewObject(ob_var, "name");
  nc::String ext = named->ExtName(true, false);
  EXPECT_EQ(ext->Text(), "name");
  EXPECT_NE(ext, named->name);
}

TEST_F(KernelTest, TypeQueries) {
  EXPECT_TRUE(IsRealType(std_types.real_type));
  EXPECT_FALSE(IsRealType(std_types.ld_real_type));
  EXPECT_TRUE(IsNumericType(std_types.uchar_type));
  EXPECT_FALSE(IsNumericType(TypeOf(ty_boolean)));
  EXPECT_TRUE(std_types.longint_type->IsSignedType());
  EXPECT_FALSE(std_types.cardinal_type->IsSignedType());
  struct_rec* range = NewStruct(ty_range);
  range->base = std_types.shortint_type;
  EXPECT_EQ(range->BaseScalar(), std_types.shortint_type);
  EXPECT_THROW(std_types.real_type->BaseScalar(), nc::InternalFailure);
  EXPECT_TRUE(TypeOf(ty_enum)->IsOrdinalType());
  EXPECT_FALSE(std_types.real_type->IsOrdinalType());
  EXPECT_EQ(TypeBoundValue(NewStruct(ty_record)), nullptr);
  EXPECT_EQ(nc::Guard<pcNum::int_value>(TypeBoundValue(NewStruct(ty_SS)))->type, std_types.longint_type);

  // ExactType: a VAR parameter or a dereference of an open class is not exact.
  struct_rec* cls = NewStruct(ty_record);
  cls->lang = 3;
  node_rec* var = NewNode(nd_var);
  var->type = cls;
  var->obj = NewObject(ob_var);
  EXPECT_EQ(var->ExactType(), cls);
  var->obj->mode = ob_varpar;
  EXPECT_EQ(var->ExactType(), nullptr);
  node_rec* guard = NewNode(nd_guard);
  guard->type = cls;
  guard->l = var;
  EXPECT_EQ(guard->ExactType(), nullptr);
  struct_rec* ptr = NewStruct(ty_pointer);
  ptr->base = cls;
  var->type = ptr;
  EXPECT_EQ(var->ExactType(), nullptr);
  cls->lang = 1;
  EXPECT_EQ(var->ExactType(), ptr);
}

TEST_F(KernelTest, FirstDeclaredParameter) {
  struct_rec* cls = NewStruct(ty_record);
  struct_rec* clsPtr = NewStruct(ty_pointer);
  clsPtr->base = cls;
  struct_rec* proc = NewStruct(ty_proctype);
  object_rec* ee = NewObject(ob_var, "&&ee");
  object_rec* self = NewObject(ob_var, "this");
  self->type = clsPtr;
  object_rec* x = NewObject(ob_var, "x");
  x->type = std_types.longint_type;
  proc->members = ee;
  ee->next = self;
  self->next = x;
  object_rec* m = NewObject(ob_xproc, "m");
  m->type = proc;
  EXPECT_EQ(FirstDeclaredParam(m), x);
  m->xtags |= xtag_static;
  EXPECT_EQ(FirstDeclaredParam(m), self);
  m->xtags = 0;
  self->type = std_types.longint_type;
  EXPECT_THROW(FirstDeclaredParam(m), nc::InternalFailure);
  m->xtags = xtag_skip2;
  EXPECT_EQ(FirstDeclaredParam(m), x);
}

// Answers TRUE for every object it visits, or for those named in `remove`.
class Collector : public RIDER {
public:
  std::vector<std::string> seen;
  bool removeAll = false;
  void Visit(object_rec* o) override {
    seen.push_back(o->name == nullptr ? "?" : std::string(o->name->Text()));
    answer = removeAll;
  }
};

TEST_F(KernelTest, CloseMembersVisitsDepthFirstAndRemoves) {
  // A module type with a field, a record type (with a field) and a
  // procedure (with a local) whose body is nested in the module's body.
  struct_rec* mod = NewStruct(ty_module);
  mod->obj = NewObject(ob_module, "M");
  mod->obj->val = NewNode(nd_module);
  auto add = [](struct_rec* host, object_rec*& list, object_rec* o) {
    o->host = host;
    o->mno = host->mno;
    Append(list, o);
    return o;
  };
  add(mod, mod->members, NewObject(ob_var, "v"));
  struct_rec* rec = NewStruct(ty_record);
  object_rec* recObj = add(mod, mod->members, NewObject(ob_type, "R"));
  recObj->type = rec;
  rec->obj = recObj;
  add(rec, rec->members, NewObject(ob_field, "f"));
  struct_rec* proc = NewStruct(ty_proctype);
  object_rec* p = add(mod, mod->locals, NewObject(ob_proc, "p"));
  p->type = proc;
  proc->obj = p;
  p->val = NewNode(nd_proc);
  mod->obj->val->l = p->val;
  add(proc, proc->locals, NewObject(ob_var, "local"));

  Collector visit;
  mod->CloseMembers(visit);
  EXPECT_EQ(visit.seen, (std::vector<std::string>{"v", "R", "f", "p", "local"}));

  Collector removeAll;
  removeAll.removeAll = true;
  mod->CloseMembers(removeAll);
  EXPECT_EQ(mod->members, nullptr);
  EXPECT_EQ(mod->locals, nullptr);
  EXPECT_EQ(recObj->mode, ob_aux6);
  EXPECT_EQ(p->mode, ob_aux6);
  EXPECT_EQ(mod->obj->val->l, nullptr);  // the body left the module's bodies

  object_rec* stranger = NewObject(ob_var, "stranger");
  mod->members = stranger;  // declared elsewhere: its host is not mod
  EXPECT_THROW(mod->CloseMembers(visit), nc::InternalFailure);
  EXPECT_THROW(NewStruct(ty_pointer)->CloseMembers(visit), nc::InternalFailure);
}

}  // namespace
}  // namespace model_test
