// The tree optimiser's driver: the optimiser object, its options and
// equations, the module state, the message filter and the per-class entry.
#include "natcomp/treeopt/pcConst.h"

#include "natcomp/env/xcStr.h"
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/ActImport.h"
#include "natcomp/treeopt/pcGlob.h"
#include "natcomp/treeopt/pcSafe.h"
#include "natcomp/treeopt/tcfStat.h"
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
    // Queried by call folding and inlining; declared here so that they can
    // be switched from outside.
    {"IgnoreMemberAbsence", false}, {"inlineonlyto", false},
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

void ResetForEntry() {
  st.curClassType = nullptr;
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


// ---------------------------------------------------------------------------
// The visitors the pass loop runs over every object of the class

bool IsOptimisedProc(object_rec* o) { return o->mode == ob_proc || o->mode == ob_xproc || o->mode == ob_aux8; }

// A procedure the passes optimise.
bool IsSelected(object_rec* o) {
  return IsOptimisedProc(o) && (st.allProcs || (o->host != nullptr && o->host->mode == ty_record) || o->IsExported());
}

void ClearNodeFlags(node_rec* tree, std::uint32_t flags, bool blocks) {
  pcMix::AllNodesSatisfy(tree, [flags, blocks](node_rec* x) {
    x->nflags &= ~flags;
    if (blocks && x->mode == nd_block) x->val = nullptr;
    return true;
  });
}

// Runs the visitor (made from the arguments) on the module object (when
// asked) and then over every member of the module type.
template <class V, class... A>
void RunVisitor(object_rec* m, struct_rec* t, bool visitModule, A&... args) {
  auto* v = nc::New<V>(args...);
  if (visitModule) {
    v->answer = false;
    v->Visit(m);
  }
  t->CloseMembers(*v);
}

// A visitor that works in the class's procedure context.
class ProcRider : public RIDER {
public:
  explicit ProcRider(ProcContext& context) : pc(context) {}

protected:
  ProcContext& pc;
};

// First visit of every pass: marks, alias tags, slots.
class INIOBJ : public RIDER {
public:
  void Visit(object_rec* o) override {
    NC_ASSERT(o->mno == nc::Nil(st.curClassType)->mno);
    if (!st.repeat) NC_ASSERT((o->marks & (pcMix::mark_used | 0x200000 | 0x400000 | 0x800000)) == 0);
    NC_ASSERT(o->type == nullptr || (o->type->optMarks & (0x200000 | 0x400000)) == 0);
    o->tags &= ~(tag_no_threat | tag_no_aliases);
    o->optSlot = -1;
    if (o->mode == ob_proc || o->mode == ob_xproc) {
      struct_rec* pt = nc::Nil(o->type);
      NC_ASSERT(pt->obj == o);
      pt->flags &= ~std::uint64_t{1};
      usage_rec** at = &pt->use;
      while (*at != nullptr) {
        if (((*at)->flags & acc_kept) != 0) at = &(*at)->next;
        else *at = (*at)->next;
      }
    }
    if (st.allProcs) o->marks |= pcMix::mark_used;
    struct_rec* host = o->host;
    if (o->IsExported() || (host != nullptr && host->obj != nullptr && host->obj->mode == ob_eproc) ||
        (host != nullptr && host->mode == ty_record))
      o->marks |= pcMix::mark_used;
    else if (o->mode == ob_var)
      o->tags |= tag_no_threat | tag_no_aliases;
  }
};

// Counts references to procedures and clears the no-alias mark of
// variables whose address is taken, in initial values, constants and the
// class initialiser.
class ALIASES : public RIDER {
public:
  void Visit(object_rec* o) override {
    if ((o->mode == ob_var && o->val != nullptr) || o->mode == ob_cons || o->mode == ob_module) Walk(o->val);
  }

private:
  static void Unalias(node_rec* d) {
    while (d != nullptr) {
      switch (d->mode) {
        case nd_field: case nd_index: case nd_guard: case nd_lconv:
          d = d->l;
          break;
        case nd_replace:
          d = d->r;
          break;
        case nd_var:
          if (d->obj != nullptr) d->obj->tags &= ~tag_no_aliases;
          return;
        default:
          return;
      }
    }
  }

  static void Count(object_rec* p) {
    if (p != nullptr) ++p->optSlot;
  }

  static void Walk(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_unary:
          Walk(n->l);
          if (n->sub == su_adr || n->sub == su_adr_o2) Unalias(n->l);
          else Walk(n->r);
          break;
        case nd_with:
          Walk(n->l);
          Unalias(n->l);
          Walk(n->r);
          break;
        case nd_proc:
          Count(n->obj);
          Walk(n->l);
          Walk(n->r);
          break;
        case nd_call:
          Walk(n->l);
          Walk(n->r);
          if (n->l == nullptr) Count(n->obj);
          break;
        case nd_exit: case nd_goto: case nd_reraise: case nd_activate: case nd_retry:
          break;
        case nd_return:
          Walk(n->l);
          break;
        default:
          Walk(n->l);
          Walk(n->r);
          break;
      }
    }
  }
};

// The optimisation of procedures, initial values, constants and the class
// initialiser.
class GENOBJ : public ProcRider {
public:
  using ProcRider::ProcRider;
  void Visit(object_rec* o) override {
    if (IsSelected(o)) {
      if ((nc::Nil(o->type)->optMarks & 0x400000) == 0) OptimiseProcedure(pc, o);
    } else if ((o->mode == ob_var && o->val != nullptr && (o->xtags & 0x20000000) == 0) || o->mode == ob_cons) {
      EvalExpr(pc, o->val);
    } else if (o->mode == ob_module && o->val != nullptr) {
      node_rec* body = o->val;
      if (OptimiseBody(pc, body->r)) {
        body->nflags |= no_exit;
        pcO::SetObjAttr(o, 22);
      }
    }
  }
};

// Loop versioning (when its module installed its hook) and stack
// allocation, in the last pass; the objects they make are registered as
// seen.
class SAFOBJ : public ProcRider {
public:
  using ProcRider::ProcRider;
  void Visit(object_rec* o) override {
    if (!IsSelected(o) || Option("PCSAFE_OFF")) return;
    pc.procLevel = static_cast<std::int16_t>(o->lev + 1);
    pc.curProcType = o->type;
    if (st.loopVers && st.loopVersHook != nullptr)
      for (object_rec* made = st.loopVersHook(o); made != nullptr; made = made->next)
        NoteUse(pc, made->pos, made, 0, nullptr);
    for (object_rec* made = pcSafe::MarkStackAlloc(o); made != nullptr; made = made->next)
      NoteUse(pc, made->pos, made, 0, nullptr);
    pc.curProcType = nullptr;
  }
};

// The per-pass marks off objects, types and nodes.
class CLROBJ : public RIDER {
public:
  void Visit(object_rec* o) override {
    o->marks &= ~(pcMix::mark_used | 0x200000u | 0x400000u);
    if (o->mode != ob_var && st.repeat) o->marks &= ~0x800000u;
    if (o->type != nullptr) o->type->optMarks &= ~(0x200000u | 0x400000u | 0x800000u);
    ClearNodeFlags(o->val, nf_tail_call, false);
  }
};

// Before the passes: no inlined block is left from elsewhere.
class CLROBJ0 : public RIDER {
public:
  void Visit(object_rec* o) override {
    if (!IsOptimisedProc(o) && o->mode != ob_eproc) return;
    pcMix::AllNodesSatisfy(o->val, [](node_rec* x) {
      NC_ASSERT(x->mode != nd_block || x->val == nullptr);
      return true;
    });
  }
};

// After the passes: the per-class marks of inlined code.
class CLROBJ2 : public RIDER {
public:
  void Visit(object_rec* o) override {
    if (!IsOptimisedProc(o) && o->mode != ob_eproc) return;
    if (o->type != nullptr) o->type->optMarks &= ~0x1000000u;
    ClearNodeFlags(o->val, nf_tail_call | 0x8000000u | 0x10000000u | 0x20000000u, true);
  }
};

// The last pass: usage lists settled, and what nothing uses reported and
// removed.
class USEWRN : public ProcRider {
public:
  using ProcRider::ProcRider;
  void Visit(object_rec* o) override {
    NC_ASSERT((o->marks & (0x200000u | 0x400000u)) == 0);
    struct_rec* pt = o->type;
    if ((o->mode == ob_proc || o->mode == ob_xproc) && pt != nullptr && pt->use != nullptr && (pt->flags & 1) == 0) {
      pc.procLevel = static_cast<std::int16_t>(o->lev + 1);
      pc.curProcType = pt;
      for (usage_rec* u = pt->use; u != nullptr; u = u->next)
        if ((u->flags & acc_kept) == 0 && u->obj != nullptr) u->obj->marks |= 0x200000u;
      SettleUsageList(pc, pt->use);
      for (usage_rec* u = pt->use; u != nullptr; u = u->next)
        if ((u->flags & acc_kept) == 0 && u->obj != nullptr) u->obj->marks &= ~0x600000u;
      pc.curProcType = nullptr;
    }
    if ((o->marks & pcMix::mark_used) != 0) {
      o->marks &= ~pcMix::mark_used;
    } else {
      struct_rec* host = o->host;
      object_rec* owner = host == nullptr ? nullptr : host->obj;
      if (o->mode == ob_seq || (o->tags & 0x2) != 0) {
        if (owner != nullptr && (owner->marks & 0x800000u) == 0 && !owner->IsExported() &&
            (owner->host == nullptr || owner->host->mode != ty_record))
          Warning(pc, o->pos, kWarnUnusedParameter, {o->name});
      } else if (o->mode == ob_var) {
        if ((owner == nullptr || (owner->marks & 0x800000u) == 0) && (o->marks & 0x1000000u) == 0 &&
            (o->xtags & 0x2000) == 0) {
          Warning(pc, o->pos, kWarnUnusedVariable, {o->name});
          answer = true;
        }
      } else if (o->mode == ob_proc || o->mode == ob_xproc || o->mode == ob_eproc || o->mode == ob_aux8) {
        if ((o->marks & 0x1000000u) == 0) {
          if (pt == nullptr || (pt->optMarks & 0x100000u) == 0) Warning(pc, o->pos, kWarnUnusedProcedure, {o->name});
          answer = true;
        }
      }
    }
    if (pt != nullptr) pt->optMarks &= ~0x100000u;
  }
};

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
  pcSafe::Set();
  pcMix::init();
  auto* optimiser = nc::New<const_rec>();
  pcK::const_ = optimiser;
  optimiser->InitConstants();
}

void const_rec::InitConstants() {
  value_rec* factory = nc::Nil(pcK::value);
  value_rec* v[4];
  for (value_rec*& x : v) x = nc::Nil(factory->new_value(NullPos(), nc::Nil(std_types.ZZ_type)));
  v[0]->set_integer(0);
  v[1]->set_integer(0);
  v[2]->set_integer(0);
  v[3]->set_integer(1);
  st.zero = v[0];
  st.zero2 = v[1];
  st.scratch = v[2];
  st.one = v[3];
  st.curClassType = nullptr;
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

void Warning(const ProcContext& pc, const TPOS& pos, std::int32_t number, const nc::Args& args) {
  if (!st.allWarnings && pc.inlineNesting > 0) return;
  Warning(pos, number, args);
}

void Note(const ProcContext& pc, const TPOS& pos, std::int32_t number, const nc::Args& args) {
  if (!st.allWarnings && pc.inlineNesting > 0) return;
  Note(pos, number, args);
}

void Warning(const TPOS& pos, std::int32_t number, const nc::Args& args) {
  if (!pos.PosLineIsNull()) nc::Nil(xiEnv::errors)->WarningMsg(pos, number, args);
}

void Note(const TPOS& pos, std::int32_t number, const nc::Args& args) {
  if (!pos.PosLineIsNull()) nc::Nil(xiEnv::errors)->NoteMsg(pos, number, args);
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
  auto statistics = [&tcf, m](const char* when) {
    if (tcf != nullptr && tcf->Text() == when && st.tcfStatHook != nullptr) st.tcfStatHook(m);
  };
  statistics("1");
  if (Option("PCCONST_OFF")) {
    ActImport::MarkActualImports(m);
    return;
  }
  node_rec* n = m->val;
  NC_ASSERT(n == nullptr || n->mode == nd_module);
  pcMix::dropProcDescs();
  struct_rec* t = nc::Nil(m->type);
  st.curClassType = t;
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
  st.passCounter = 0;
  st.repeat = false;
  // The procedure context of the class's optimisation: the passes set the
  // procedure each visit works in.
  ProcContext pc;
  // Whatever happens, the class leaves no per-class state behind.
  struct Restore {
    ~Restore() {
      st.curClassType = nullptr;
      st.running = false;
      pcMix::dropProcDescs();
      pcMix::gc();
      pcSafe::gc();
    }
  } restore;
  RunVisitor<CLROBJ0>(m, t, true);
  st.quasiPass = false;
  do {
    if (st.inlineExpansion < st.passCounter) st.inlining = false;
    st.quasiSeen = false;
    pc.procLevel = 0;
    pc.curProcType = nullptr;
    pc.loopDepth = 0;
    RunVisitor<INIOBJ>(m, t, true);
    st.repeat = false;
    RunVisitor<ALIASES>(m, t, true);
    RunVisitor<GENOBJ>(m, t, true, pc);
    if (st.repeat) {
      if (st.quasiPass) st.repeat = false;
    } else if (st.quasiInline && st.quasiSeen && !st.quasiPass && st.inlineRequested) {
      st.repeat = true;
      st.quasiPass = true;
    } else if (!st.inlineRequested) {
      st.quasiPass = false;
    }
    if (!st.repeat) {
      if (Option("FLATCHECK")) pcSafe::CheckSafety(m);
      RunVisitor<SAFOBJ>(m, t, false, pc);
      RunVisitor<USEWRN>(m, t, false, pc);
    }
    RunVisitor<CLROBJ>(m, t, true);
    ++st.passCounter;
  } while (st.repeat);
  RunVisitor<CLROBJ2>(m, t, true);
  pcMix::dropProcDescs();
  ActImport::MarkActualImports(m);
  NC_ASSERT(pc.handlerDepth == 0);
  statistics("2");
}

void const_rec::EvalExpression(node_rec* n) {
  ResetForEntry();
  ProcContext pc;
  st.constProp = true;
  st.allProcs = Option("IRALLPROCS");
  EvalExpr(pc, n);
}

void const_rec::EvalConstExpr(node_rec* n) {
  ResetForEntry();
  ProcContext pc;
  st.constProp = Requested();
  st.allProcs = true;
  EvalExpr(pc, nc::Nil(n));
  if (n->mode != nd_value) {
    nc::Nil(xiEnv::errors)->ErrorMsg(n->pos, kErrNoConstant, {});
    ReplaceNode(n, NewValue(n->pos, n->type));
  }
}

void Init() {
  NC_INIT_ONCE();
  pcMix::Init();
  pcGlob::Init();
  pcSafe::Init();
  tcfStat::Init();
  ActImport::Init();
  pcO::Init();
}

}  // namespace pcConst
