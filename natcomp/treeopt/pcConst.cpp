// The tree optimiser's driver: the optimiser object, its options and
// equations, the module state, the message filter and the per-class entry.
#include "natcomp/treeopt/pcConst.h"

#include "natcomp/env/xcStr.h"
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcGlob.h"
#include "natcomp/util/Module.h"

namespace pcConst {

using namespace pcK;

State st;

namespace {

struct OptionDefault {
  const char* name;
  bool value;
};

// The options of the optimiser with their defaults, in declaration order.
constexpr OptionDefault kOptions[] = {
    {"IRSTATOPT", false},   {"IRCONSPROP", false},  {"IRALLPROCS", false},  {"PROCINLINE", false},
    {"RECURSINLINE", false}, {"QUASIINLINE", false}, {"ME_TRACE", false},    {"PCCONST_OFF", false},
    {"PCSAFE_OFF", false},  {"FLATCHECK", false},   {"ALL_WARNINGS", false}, {"TAILRECURSION", true},
    {"LOOPVERS", true},     {"NOFF328", true},      {"NOFF329", true},      {"NOFF330", true},
    {"NOFF331", true},      {"NOFF333", true},      {"NOFF335", true},      {"NOFF336", true},
    {"NOFF339", true},
};

struct EquationDefault {
  const char* name;
  const char* value;
};

constexpr EquationDefault kEquations[] = {
    {"INLINE_EXPANSION", "3"}, {"RECURSINLINELIMIT", "2000"}, {"RECURSINLLEVEL_MAX", "10"},
    {"INLINELIMIT", "100"},    {"INLINETOLIMIT", "5000"},     {"INLINECONSTRUCTOR", "1"},
    {"INLINETOCONSTRUCTOR", "1"}, {"INLINE_MAXCALLS", "10"},  {"MAXOPNS_4UNROLL", "1"},
};

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

// The code generator's request for tree optimisation.
bool Requested() { return code != nullptr && code->switches[0] != 0; }

pcJCA::STRLIST* Annotation(pcJCA::JCATREE* global, const char* name) {
  return global == nullptr ? nullptr : pcJCA::GetJcaEquation(global, nc::Chars(name));
}

// The methods and static members of a class whose bodies the optimiser
// walks, in declaration order: the module type's members and private
// objects, then the instance record's methods.
template <class F>
void ForEachProcedure(object_rec* module, F&& f) {
  struct_rec* mt = module->type;
  if (mt == nullptr) return;
  for (object_rec* o = mt->members; o != nullptr; o = o->next)
    if (IsProcMode(o->mode)) f(o);
  for (object_rec* o = mt->locals; o != nullptr; o = o->next)
    if (IsProcMode(o->mode)) f(o);
  if (mt->inx != nullptr && mt->inx->base != nullptr)
    for (object_rec* o = mt->inx->base->locals; o != nullptr; o = o->next)
      if (IsProcMode(o->mode)) f(o);
}

void ResetForEntry() {
  st.procLevel = -1;
  st.curProcType = nullptr;
  st.curClassType = nullptr;
  st.loopDepth = 0;
  st.running = false;
  st.statOpt = false;
  st.inlining = false;
  st.allWarnings = false;
  st.inlineRequested = false;
  st.ptrProp = true;
}

void ReadLimits() {
  st.inlineMaxCalls = EquationInt("INLINE_MAXCALLS");
  st.inlineLimit = EquationInt("INLINELIMIT");
  st.inlineToLimit = EquationInt("INLINETOLIMIT");
  st.inlineConstructor = EquationInt("INLINECONSTRUCTOR");
  st.inlineToConstructor = EquationInt("INLINETOCONSTRUCTOR");
  if (st.inlineConstructor == 1) st.inlineConstructor = st.inlineLimit;
  if (st.inlineToConstructor == 1) st.inlineToConstructor = st.inlineToLimit;
  st.inlineExpansion = EquationInt("INLINE_EXPANSION");
  st.recursInlLevelMax = EquationInt("RECURSINLLEVEL_MAX");
  st.recursInlineLimit = EquationInt("RECURSINLINELIMIT");
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

void Set() {
  Init();
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  for (const OptionDefault& o : kOptions) config->NewOption(nc::Chars(o.name), o.value, -1);
  for (const EquationDefault& e : kEquations) config->NewEquation(nc::Chars(e.name));
  for (const EquationDefault& e : kEquations) config->SetEquation(nc::Chars(e.name), nc::Chars(e.value));
  // Read by the driver but declared by no other module: without value.
  config->NewEquation(nc::Chars("TCF_STAT"));
  pcMix::init();
  auto* optimiser = nc::New<const_rec>();
  pcK::const_ = optimiser;
  optimiser->InitConstants();
}

void const_rec::InitConstants() {
  value_rec* factory = nc::Nil(pcK::value);
  value_rec* v[4];
  for (value_rec*& x : v) x = nc::Nil(factory->new_value(NullPos(), nc::Nil(ZZ_type)));
  v[0]->set_integer(0);
  v[1]->set_integer(0);
  v[2]->set_integer(0);
  v[3]->set_integer(1);
  st.zero = v[0];
  st.zero2 = v[1];
  st.scratch = v[2];
  st.one = v[3];
  st.procLevel = -1;
  st.curProcType = nullptr;
  st.curClassType = nullptr;
  st.loopDepth = 0;
  st.running = false;
}

std::int32_t EquationInt(const char* name) {
  nc::String text;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars(name), text);
  std::int32_t value = 0;
  if (text == nullptr || !xcStr::StrToInt(text->span(), value)) {
    // Reported at the null position, which the filter drops.
    Warning(xiEnv::nullPos, kWarnBadEquation, {name});
    return 1;
  }
  return value;
}

void Warning(const TPOS& pos, std::int32_t number, const nc::Args& args) {
  if (pos.PosLineIsNull() || (!st.allWarnings && st.inlineNesting > 0)) return;
  nc::Nil(xiEnv::errors)->WarningMsg(pos, number, args);
}

void Note(const TPOS& pos, std::int32_t number, const nc::Args& args) {
  if (pos.PosLineIsNull() || (!st.allWarnings && st.inlineNesting > 0)) return;
  nc::Nil(xiEnv::errors)->NoteMsg(pos, number, args);
}

// ---------------------------------------------------------------------------
// The optimiser object

void const_rec::PrepareInlining(object_rec* cls) {
  nc::Nil(cls);
  if (Option("PCCONST_OFF")) return;
  st.inlineLimit = EquationInt("INLINELIMIT");
  st.inlineConstructor = EquationInt("INLINECONSTRUCTOR");
  if (st.inlineConstructor == 1) st.inlineConstructor = st.inlineLimit;
  st.inlining = Option("PROCINLINE");
  st.recursInline = Option("RECURSINLINE");
  st.quasiInline = Option("QUASIINLINE");
  st.inlineRequested = st.inlining;
  struct_rec* mt = cls->type;
  if (mt == nullptr) return;
  if (mt->inx != nullptr && mt->inx->base != nullptr)
    for (object_rec* o = mt->inx->base->locals; o != nullptr; o = o->next)
      if (IsProcMode(o->mode) && IsInlinableBody(o)) o->xtags |= 0x800000;
  for (object_rec* o = mt->members; o != nullptr; o = o->next)
    if ((o->xtags & 0x8) != 0 && IsProcMode(o->mode) && IsInlinableBody(o)) o->xtags |= 0x800000;
}

void const_rec::Empty1() {}

void const_rec::OptimiseUnit(object_rec* unit) {
  object_rec* m = nc::Nil(unit);
  if ((m->xtags & 0x4000000) != 0) return;
  nc::String tcf;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars("TCF_STAT"), tcf);
  if (Option("PCCONST_OFF")) return;
  node_rec* n = m->val;
  NC_ASSERT(n == nullptr || n->mode == nd_module);
  pcMix::dropProcDescs();
  st.curClassType = m->type;
  bool request = Requested();
  st.constProp = request || Option("IRCONSPROP");
  st.statOpt = request || Option("IRSTATOPT");
  st.allProcs = true;
  st.running = true;
  st.inlining = Option("PROCINLINE");
  st.allWarnings = Option("ALL_WARNINGS");
  st.recursInline = Option("RECURSINLINE");
  st.quasiInline = Option("QUASIINLINE");
  st.tailRecursion = Option("TAILRECURSION");
  st.loopVers = Option("LOOPVERS");
  st.inlineRequested = st.inlining;
  st.ptrProp = true;
  ReadLimits();
  pcJCA::JCATREE* global = pcJCA::FindJcaNode('g', nc::Chars(""), false);
  st.notInlineTo = Annotation(global, "NOTINLINETO");
  st.inlineOnlyTo = Annotation(global, "INLINEONLYTO");
  st.notInline = Annotation(global, "NOTINLINE");
  st.alwaysInline = Annotation(global, "ALWAYS_INLINE");
  st.canKill = Annotation(global, "CAN_KILL");
  pcJCA::STRLIST* heavy = Annotation(global, "HEAVYSYNC");
  if (heavy != nullptr) {
    nc::String ext = m->ExtName(true, false);
    if (ext != nullptr && pcJCA::InStrList(heavy, ext->span())) m->xtags |= 0x2000000;
  }
  st.handlerDepth = 0;
  st.passCounter = 0;
  st.repeat = false;
  st.inlineNesting = 0;
  st.quasiPass = false;

  // One evaluation of every expression, method by method, with constant
  // propagation and no table of known values.
  st.constProp = true;
  st.table = nullptr;
  struct Restore {
    ~Restore() {
      st.curClassType = nullptr;
      st.curProcType = nullptr;
      st.procLevel = -1;
      st.running = false;
      st.table = nullptr;
      pcMix::dropProcDescs();
      pcMix::gc();
      pcMix::ClearArray(st.labels);
    }
  } restore;
  ForEachProcedure(m, [](object_rec* p) {
    if (p->val == nullptr) return;
    st.curProcType = p->type;
    st.procLevel = static_cast<std::int16_t>(p->lev + 1);
    pcMix::AnalyseLocals(p);
    EvalStatements(p->val);
    st.curProcType = nullptr;
    st.procLevel = -1;
  });
  if (n != nullptr) EvalStatements(n->r);
  NC_ASSERT(st.handlerDepth == 0);
}

void const_rec::EvalExpression(node_rec* n) {
  ResetForEntry();
  st.constProp = true;
  st.allProcs = Option("IRALLPROCS");
  EvalExpr(n);
}

void const_rec::EvalConstExpr(node_rec* n) {
  ResetForEntry();
  st.constProp = Requested();
  st.allProcs = true;
  EvalExpr(nc::Nil(n));
  if (n->mode != nd_value) {
    nc::Nil(xiEnv::errors)->ErrorMsg(n->pos, kErrNoConstant, {});
    ReplaceNode(n, NewValue(n->pos, n->type));
  }
}

void Init() {
  NC_INIT_ONCE();
  pcMix::Init();
  pcGlob::Init();
  pcO::Init();
}

}  // namespace pcConst
