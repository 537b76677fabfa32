// Kernel of the object model: variables, creation defaults, standard types.
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcK_answers.h"

#include <limits>

#include "natcomp/util/Module.h"

namespace pcK {

StandardTypes std_types;

code_rec* code = nullptr;
const_rec* const_ = nullptr;
pars_rec* pars = nullptr;
std::int32_t cur_mod = 0;
std::int32_t mod_cnt = 0;
std::vector<object_rec*> mods;
std::array<object_rec*, 2>* special_mods = nullptr;
value_rec* value = nullptr;
bool modeCompat[kTypeModes][kTypeModes];

namespace {

// The twenty standard types in the order CreatePrimitiveTypes makes them.
struct StdType {
  struct_rec** var;
  std::uint8_t mode;
};
const StdType kStdTypes[] = {
    {&std_types.ZZ_type, ty_ZZ},           {&std_types.RR_type, ty_RR},
    {&std_types.void_type, ty_void},       {&std_types.AA_type, ty_AA},
    {&std_types.CC_type, ty_CC},           {&std_types.char_type, ty_char},
    {&std_types.uchar_type, ty_uchar},     {&std_types.longint_type, ty_longint},
    {&std_types.shortint_type, ty_shortint}, {&std_types.integer_type, ty_integer},
    {&std_types.longlongint_type, ty_longlongint}, {&std_types.free_type, ty_free},
    {&std_types.shortcard_type, ty_shortcard}, {&std_types.cardinal_type, ty_cardinal},
    {&std_types.longcard_type, ty_longcard}, {&std_types.real_type, ty_real},
    {&std_types.longreal_type, ty_longreal}, {&std_types.ld_real_type, ty_ld_real},
    {&std_types.complex_type, ty_complex}, {&std_types.lcomplex_type, ty_lcomplex},
};

// The primitive widening conversions of Java, [source, target].
void FillModeCompat() {
  for (auto& row : modeCompat)
    for (bool& entry : row) entry = false;
  const std::uint8_t identity[] = {ty_shortint, ty_integer, ty_longint, ty_longlongint,
                                   ty_real,     ty_longreal, ty_boolean, ty_uchar};
  for (std::uint8_t m : identity) modeCompat[m][m] = true;
  struct Widening {
    std::uint8_t from;
    std::initializer_list<std::uint8_t> to;
  };
  const Widening widening[] = {
      {ty_shortint, {ty_integer, ty_longint, ty_longlongint, ty_real, ty_longreal}},
      {ty_integer, {ty_longint, ty_longlongint, ty_real, ty_longreal}},
      {ty_uchar, {ty_longint, ty_longlongint, ty_real, ty_longreal}},
      {ty_longint, {ty_longlongint, ty_real, ty_longreal}},
      {ty_longlongint, {ty_real, ty_longreal}},
      {ty_real, {ty_longreal}},
  };
  for (const Widening& w : widening)
    for (std::uint8_t to : w.to) modeCompat[w.from][to] = true;
}

bool GenCPrefOn() {
  return xiEnv::config != nullptr && (xiEnv::config->flags & (1u << 16)) != 0;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  FillModeCompat();
  code = nullptr;
  pars = nullptr;
  value = nullptr;
  mod_cnt = 0;
}

namespace {
TypeAnswers installedAnswers;
}  // namespace

void InstallTypeAnswers(const TypeAnswers& answers) { installedAnswers = answers; }
const TypeAnswers& InstalledTypeAnswers() { return installedAnswers; }

TPOS NullPos() { return xiEnv::nullPos; }

// ---------------------------------------------------------------------------
// irobject_rec, node_rec

void irobject_rec::Unused0() { nc::Abstract(); }
void irobject_rec::Unused1() { nc::Abstract(); }
void irobject_rec::apply(const ApplyProc& p) { p(this); }

void node_rec::CopyNode(node_rec* src) {
  nc::Nil(src);
  mode = src->mode;
  sub = src->sub;
  nflags = src->nflags;
  type = src->type;
  obj = src->obj;
  l = src->l;
  r = src->r;
  val = src->val;
  pos = src->pos;
  end = src->end;
}

// ---------------------------------------------------------------------------
// Creation defaults

void InitObject(object_rec* o, std::uint8_t mode) {
  nc::Nil(o);
  o->number = 0;
  o->mode = mode;
  o->lang = 0;
  o->mno = cur_mod;
  o->tags = GenCPrefOn() ? tag_cpref : 0;
  o->marks = 0;
  o->pos = NullPos();
  o->end = NullPos();
  if (special_mods != nullptr && (*special_mods)[0] != nullptr) o->name = (*special_mods)[0]->name;
}

void InitStruct(struct_rec* t, std::uint8_t mode) {
  nc::Nil(t);
  t->mode = mode;
  t->lang = 1;
  t->stamp = 0;
  t->len = 0;
  t->extent = 0;
  t->pos = NullPos();
  t->end = NullPos();
  t->min = TypeBoundValue(t);
  if (t->min != nullptr) nc::Nil(code)->SetMin(t, t->min);
  t->max = TypeBoundValue(t);
  if (t->max != nullptr) nc::Nil(code)->SetMax(t, t->max);
  t->mno = cur_mod;
  t->flags = 0;
  t->number = 0;
}

struct_rec* NewStruct(std::uint8_t mode) {
  struct_rec* t = nc::New<struct_rec>();
  InitStruct(t, mode);
  return t;
}

void CreatePrimitiveTypes() {
  for (const StdType& s : kStdTypes) {
    *s.var = NewStruct(s.mode);
    if (s.mode == ty_AA) (*s.var)->base = std_types.void_type;
  }
}

void SetStdTypeClass(struct_rec* t) {
  nc::Nil(t);
  t->lang = (pars != nullptr && (pars->kind == 3 || pars->kind == 4)) ? 3 : 1;
}

void RefreshPrimitiveTypes() {
  for (const StdType& s : kStdTypes) SetStdTypeClass(nc::Nil(*s.var));
}

}  // namespace pcK
