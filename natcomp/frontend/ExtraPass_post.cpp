// The tree post-pass: after every method of a class has been translated,
// one walk over each method's statements adds the hidden machinery
// (synchronized-method locks, the class's string table, the removal of an
// empty class initialiser, constant static fields), inserts Java's
// implicit conversions, rewrites jumps into protected regions and marks
// the run-time checks the code generator must emit.
#include <string_view>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/ExtraPass_internal.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"

namespace ExtraPass {

using namespace pcK;
using namespace post;

namespace post {

State state;

namespace {

bool NameIs(const nc::String& s, std::string_view text) { return s != nullptr && s->Text() == text; }

bool IsProcMode(std::uint8_t mode) { return mode == ob_proc || mode == ob_xproc || mode == ob_aux8; }

bool ConfigBit(int bit) { return ((nc::Nil(xiEnv::config)->flags >> bit) & 1u) != 0; }

// Whether the method's annotation switches the check off.
bool CheckSwitchedOff(MethodState& ctx, const char* name) {
  return pcJCA::GetJcaOption(ctx.annotations, nc::Chars(name)) == 0;
}

bool HasInterfaceMark(struct_rec* t) { return t != nullptr && t->obj != nullptr && HasFakeObjectMark(t); }

void ValueCheck(MethodState& ctx, node_rec* x) {
  if (x == nullptr || x->mode == nd_value) return;
  struct_rec* t = x->type;
  std::uint8_t m = t != nullptr ? t->mode : static_cast<std::uint8_t>(ty_void);
  if (m == ty_real || m == ty_longreal || m == ty_ld_real || m == ty_RR) {
    if (ConfigBit(3)) x->nflags |= kValueCheck;
  } else if (m == ty_AA || m == ty_pointer || x->mode == nd_call || HasInterfaceMark(t)) {
    if (ConfigBit(6) && !CheckSwitchedOff(ctx, "CHECKNULL")) x->nflags |= kRuntimeCheck;
  } else if (ConfigBit(5)) {
    x->nflags |= kValueCheck;
  }
}

void ReceiverCheck(MethodState& ctx, node_rec* x) {
  if (x == nullptr) return;
  if ((x->mode == nd_sproc && x->sub == sp_jnew) || x->mode == nd_type) return;
  ValueCheck(ctx, x);
}

bool IsCompoundSub(std::uint8_t sub) {
  return (sub >= sb_pre_inc && sub <= sb_post_dec) || (sub >= sb_asplus && sub <= sb_ashr);
}

}  // namespace

void SetCheckMarks(MethodState& ctx, node_rec* n, node_rec* body) {
  switch (n->mode) {
    case nd_assign:
      if (n->type != nullptr && n->type->mode != ty_void) n->nflags |= kHasEffect;
      break;
    case nd_call:
      if (n->type != nullptr && n->type->mode != ty_void) n->nflags |= kHasEffect;
      if (n->l != nullptr && n->l->mode == nd_method) {
        NC_ASSERT(nc::Nil(n->l->type)->len >= 0);  // a dispatched method has its slot
        object_rec* method = n->l->obj;
        if (method == nullptr || (method->xtags & kConstructorObj) == 0) ValueCheck(ctx, n);
        ReceiverCheck(ctx, n->l->l);
      } else if (n->obj != nullptr) {
        object_rec* callee = n->obj;
        if ((callee->xtags & kStaticObj) != 0) {
          if (callee->mode == ob_eproc) ReceiverCheck(ctx, n->r);
        } else {
          ReceiverCheck(ctx, n->r);
        }
      }
      break;
    case nd_unary:
      if (n->sub == su_neg) {
        ValueCheck(ctx, n);
      } else if (n->sub == su_conv) {
        if (ConfigBit(9) && n->type != nullptr && n->type->IsOrdinalType()) n->nflags |= kRuntimeCheck;
      } else if (n->sub == su_length) {
        ValueCheck(ctx, n->l);
        if (n->l != nullptr && (n->l->nflags & kRuntimeCheck) != 0) n->nflags |= kRuntimeCheck;
      }
      if ((n->sub == su_neg || n->sub == su_conv || n->sub == su_compl) && n->l != nullptr &&
          (n->l->nflags & kHasEffect) != 0)
        n->nflags |= kHasEffect;
      break;
    case nd_binary:
      if ((n->sub >= sb_equ && n->sub <= sb_geq) || n->sub == sb_cand || n->sub == sb_cor) break;
      if (body == nullptr || body->mode != nd_eval) {
        if (IsCompoundSub(n->sub) || (n->l != nullptr && (n->l->nflags & kHasEffect) != 0) ||
            (n->r != nullptr && (n->r->nflags & kHasEffect) != 0))
          n->nflags |= kHasEffect;
      }
      ValueCheck(ctx, n);
      break;
    case nd_guard:
      if (ConfigBit(4)) n->nflags |= kRuntimeCheck;
      break;
    case nd_deref:
      if (ConfigBit(6) && !CheckSwitchedOff(ctx, "CHECKNULL")) n->nflags |= kRuntimeCheck;
      ValueCheck(ctx, n->l);
      break;
    case nd_index:
      if (ConfigBit(10) && !CheckSwitchedOff(ctx, "CHECKINDEX")) n->nflags |= kRuntimeCheck;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Nodes and types

node_rec* NewNode(std::uint8_t mode, struct_rec* type) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  n->type = type;
  return n;
}

node_rec* IntConst(std::int32_t value) {
  node_rec* n = nullptr;
  pcO::NewNodeNoPos(n, nd_value);
  n->type = pcO::java.intType;
  n->val = nc::Nil(pcK::value)->new_value(NullPos(), pcO::java.intType);
  n->val->set_integer(value);
  return n;
}

void Replace(node_rec*& place, node_rec* repl) {
  node_rec* old = place;
  if (old != nullptr && old != repl) {
    repl->next = old->next;
    old->next = nullptr;
  }
  place = repl;
}

bool IsZeroConst(node_rec* n) { return n != nullptr && n->mode == nd_value && n->val != nullptr && n->val->is_zero(); }
bool IsOneConst(node_rec* n) { return n != nullptr && n->mode == nd_value && n->val != nullptr && n->val->is_one(); }

void ImportType(struct_rec* t) {
  if (t == nullptr || state.curClass == nullptr) return;
  struct_rec* s = StripPointers(t);
  if (s == nullptr || s->mno < 0 || s->mno == state.curClass->mno) return;
  JUtil::ImportTypeModule(state.curClass->mno, t);
}

void LoadClassModule(std::int32_t mno) {
  if (mno < 0 || static_cast<std::size_t>(mno) >= mods.size() || mods[static_cast<std::size_t>(mno)] == nullptr)
    return;
  if (pcO::nameLookupHook == nullptr) return;
  std::int32_t saved = cur_mod;
  pcO::nameLookupHook(mno);
  cur_mod = saved;
}

bool IsPrimitiveMode(std::uint8_t m) {
  switch (m) {
    case ty_shortint: case ty_integer: case ty_longint: case ty_longlongint: case ty_real:
    case ty_longreal: case ty_boolean: case ty_char: case ty_uchar:
      return true;
    default:
      return false;
  }
}
bool IsIntegralMode(std::uint8_t m) { return IsPrimitiveMode(m) && m != ty_real && m != ty_longreal; }
bool IsIntOrNarrower(std::uint8_t m) { return IsNarrowMode(m) || m == ty_longint; }
bool IsNarrowMode(std::uint8_t m) {
  return m == ty_shortint || m == ty_integer || m == ty_boolean || m == ty_char || m == ty_uchar;
}

}  // namespace post

// ---------------------------------------------------------------------------
// The walker

namespace {

void NullPosition(xiEnv::TPOS& pos) { pos = NullPos(); }

bool HasCompoundToRewrite(node_rec* n) {
  if (n->mode != nd_binary || n->l == nullptr || n->r == nullptr) return false;
  switch (n->sub) {
    case sb_pre_inc: case sb_pre_dec: case sb_asplus: case sb_asminus: case sb_asmul: case sb_asdiv:
    case sb_asmod: case sb_asand: case sb_asor: case sb_asxor:
      return !TypeModeCompat(nc::Nil(n->r->type), nc::Nil(n->l->type));
    default:
      return false;
  }
}

// Every argument of the chain at `head`, detached, given to f by place and
// put back in its place.
template <class F>
void EachArgument(node_rec*& head, F f) {
  for (node_rec** place = &head; *place != nullptr;) {
    node_rec* next = (*place)->next;
    (*place)->next = nullptr;
    f(*place);
    (*place)->next = next;
    place = &(*place)->next;
  }
}

void WalkStatements(MethodState& ctx, node_rec* node, node_rec* parent, object_rec* proc, bool top);

void Work(MethodState& ctx, node_rec* n, node_rec* parent, object_rec* proc, bool top) {
  switch (n->mode) {
    case nd_var: {
      object_rec* o = n->obj;
      if (!genAsserts && o != nullptr && (o->tags & kAssertSwitch) != 0 && o->mno == proc->mno &&
          !(parent != nullptr && parent->mode == nd_assign && parent->l == n))
        n->CopyNode(nc::Nil(nc::Nil(pcO::java.trueConst)->val));
      break;
    }
    case nd_sproc:
      if (n->sub == sp_jnew) EachArgument(n->r, [](node_rec*& a) { WidenToInt(a); });
      else if (n->sub == sp_strconcat) ConvertConcatArguments(n);
      break;
    case nd_index:
      ConvertIndex(ctx, n);
      break;
    case nd_guard:
      TypeTest(n, true);
      break;
    case nd_binary:
      switch (n->sub) {
        case sb_equ: case sb_neq: case sb_lss: case sb_leq: case sb_gtr: case sb_geq: case sb_mul:
        case sb_mod: case sb_rem: case sb_slash: case sb_plus: case sb_minus: case sb_and: case sb_or:
        case sb_xor:
          BalanceBinary(n);
          break;
        case sb_shl: case sb_shr: case sb_sar:
          WidenToInt(n->l);
          WidenToInt(n->r);
          break;
        default:
          if ((n->sub >= sb_pre_inc && n->sub <= sb_post_dec) || (n->sub >= sb_asplus && n->sub <= sb_ashr))
            AssignValue(ctx, n, top);
          break;
      }
      break;
    case nd_unary:
      if (n->sub == su_is) TypeTest(n, false);
      else if (n->sub == su_cast) CastNode(n);
      else if (n->sub == su_neg || n->sub == su_compl) WidenToInt(n->l);
      break;
    case nd_value:
      if (n->type != nullptr && JUtil::IsStringType(n->type) && n->val != nullptr) {
        StringToTable(n, n->val, n->type, n->pos);
        n->val = nullptr;
        n->obj = nullptr;
      }
      break;
    case nd_aggregate: {
      struct_rec* t = nc::Nil(n->type);
      NC_ASSERT(t->mode == ty_array);  // an array constant
      struct_rec* elem = t->base;
      EachArgument(n->l, [elem](node_rec*& e) { ConvertElement(e, nc::Nil(elem)); });
      break;
    }
    case nd_call:
      ConvertCallArguments(ctx, n);
      break;
    case nd_assign:
      AssignValue(ctx, n, top);
      break;
    case nd_return: {
      struct_rec* result = nc::Nil(proc->type)->base;
      if (result != nullptr && result->mode != ty_void && n->l != nullptr) ConvertTo(n->l, result);
      break;
    }
    case nd_for:
      if (n->l != nullptr && n->obj != nullptr) {
        if (n->l->l != nullptr) ConvertTo(n->l->l, nc::Nil(n->obj->type));
        if (n->l->r != nullptr) ConvertTo(n->l->r, nc::Nil(n->obj->type));
      }
      break;
    case nd_if:
      if (n->type != nullptr && n->type->mode != ty_void) BalanceConditional(n);
      break;
    case nd_case:
      if (n->l != nullptr && n->r != nullptr && n->r->l != nullptr && n->r->l->l != nullptr)
        ConvertTo(n->l, nc::Nil(n->r->l->l->type));
      break;
    case nd_label:
      if (ctx.regionDepth > 0) ctx.labelInRegion = true;
      break;
    case nd_except:
      if (!(parent != nullptr && parent->mode == nd_finally && parent->l == n)) {
        node_rec* copy = post::NewNode(nd_except, nullptr);
        copy->CopyNode(n);
        copy->next = nullptr;
        n->mode = nd_finally;
        n->sub = 0;
        n->type = pcO::java.voidType;
        n->l = copy;
        n->r = nullptr;
        n->obj = nullptr;
        n->val = nullptr;
      }
      break;
    case nd_synchron: {
      node_rec* lock = n->l;
      if (lock != nullptr && lock->mode == nd_sproc && lock->sub == sp_getclass && lock->r != nullptr &&
          lock->r->next != nullptr && lock->r->next->val != nullptr && lock->r->next->val->is_zero()) {
        n->l = lock->r;
        n->l->next = nullptr;
      }
      break;
    }
    default:
      break;
  }
}

// Whether statements after n in its chain still run exactly once when the
// chain runs: not after a label, a jump, a conditional or any other
// statement that may transfer control (the library's trees keep their
// conditional jumps: an assignment after "IF c GOTO L" may be skipped).
bool FallsThroughOnce(node_rec* n) {
  return n->mode == nd_assign || n->mode == nd_call || n->mode == nd_eval || n->mode == nd_null;
}

void WalkStatements(MethodState& ctx, node_rec* node, node_rec* parent, object_rec* proc, bool top) {
  for (node_rec* n = node; n != nullptr; n = n->next) {
    if (n->mode != nd_goto) {
      if (HasCompoundToRewrite(n)) RewriteCompound(ctx, n);
      const bool child = top && n->mode == nd_block;
      if (n->mode == nd_except) ++ctx.regionDepth;
      WalkStatements(ctx, n->l, n, proc, child);
      if (n->mode == nd_except) --ctx.regionDepth;
      if (n->mode != nd_return) {
        if (n->mode == nd_synchron) ++ctx.regionDepth;
        WalkStatements(ctx, n->r, n, proc, child);
        if (n->mode == nd_synchron) --ctx.regionDepth;
      }
    }
    if ((n->mode == nd_var || n->mode == nd_field || n->mode == nd_call || n->mode == nd_if) && n->type != nullptr &&
        n->type->obj != nullptr && HasFakeObjectMark(n->type)) {
      struct_rec* target = CompanionType(n->type);
      if (target != nullptr) n->type = target;
    }
    if (n->mode == nd_call && n->l != nullptr && n->l->mode == nd_method && n->l->l != nullptr &&
        n->l->l->type != nullptr)
      LoadClassModule(n->l->l->type->mno);
    else if (n->mode == nd_field && n->l != nullptr && n->l->type != nullptr)
      LoadClassModule(n->l->type->mno);
    Work(ctx, n, parent, proc, top);
    if (top && !KeepsConstantPrefix(ctx, n)) ctx.constantPrefix = false;
    if (!FallsThroughOnce(n)) top = false;
    if (n->mode == nd_value) continue;
    if (n->mode == nd_deref && n->l != nullptr && n->l->mode == nd_var && n->l->obj != nullptr &&
        (n->l->obj->tags & kReceiver) != 0)
      continue;
    SetCheckMarks(ctx, n, proc->val);
  }
}

// ---------------------------------------------------------------------------
// Methods

object_rec* ThisParam(object_rec* proc) {
  object_rec* p = nc::Nil(proc->type)->members;
  while (p != nullptr && pcO::IsEnvParam(p)) p = p->next;
  return p;
}

void PerMethod(MethodState& ctx, object_rec* proc) {
  if ((proc->xtags & kAbstractObj) != 0) return;
  ctx.curProc = proc;
  state.curProc = proc;
  node_rec* body = nc::Nil(proc->val);
  node_rec* block = nc::Nil(body->r);
  if ((proc->xtags & kSynchronizedObj) != 0) {
    node_rec* sync = nullptr;
    pcO::NewNode(sync, nd_synchron);
    sync->type = pcO::java.voidType;
    sync->pos = body->pos;
    sync->r = block->r;
    block->r = sync;
    if ((proc->xtags & kStaticObj) != 0) {
      struct_rec* cls = JUtil::ModuleClassType(state.curClass);
      node_rec* lock = post::NewNode(nd_type, cls);
      lock->obj = cls->obj;
      sync->l = lock;
    } else {
      object_rec* self = nc::Nil(ThisParam(proc));
      sync->l = JUtil::NewVarNode(body->pos, self);
    }
  }
  NC_ASSERT(block->mode == nd_block);  // a method body is a block
  block->obj = proc;
  ctx.regionDepth = 0;
  if ((proc->xtags & kStaticObj) == 0) {
    object_rec* self = ThisParam(proc);
    if (self != nullptr) self->tags |= kReceiver;
  }
  if ((proc->xtags & kNativeObj) != 0) return;
  ctx.labelInRegion = false;
  ctx.constantPrefix = InitialValuesAllowed(proc);
  WalkStatements(ctx, block->r, body, proc, true);
  if (ctx.labelInRegion) FixGotos(proc, block->r);
}

bool IsFinalizerCandidate(object_rec* p) {
  if (p->mode != ob_xproc || !NameIs(p->name, "finalize")) return false;
  struct_rec* t = nc::Nil(p->type);
  if (t->base != nullptr && t->base->mode != ty_void) return false;
  object_rec* first = t->members;
  return first != nullptr && first->next != nullptr && first->next->next == nullptr &&
         NameIs(first->next->name, "this");
}

bool IsTrivialInitialiser(object_rec* p) {
  if (genAsserts || p->val == nullptr || p->val->r == nullptr) return false;
  node_rec* s = p->val->r->r;
  while (s != nullptr && s->mode == nd_null) s = s->next;
  if (s == nullptr) return true;
  if (s->mode != nd_return) return false;
  for (node_rec* rest = s->next; rest != nullptr; rest = rest->next)
    if (rest->mode != nd_null) return false;
  return true;
}

void UnlinkInitialiser(struct_rec* host) {
  for (object_rec** at = &host->members; *at != nullptr; at = &(*at)->next) {
    if (NameIs((*at)->name, "<clinit>")) {
      *at = (*at)->next;
      return;
    }
  }
}

void MethodPass(object_rec* list) {
  for (object_rec* p = list; p != nullptr; p = p->next) {
    if (!IsProcMode(p->mode)) continue;
    struct_rec* pt = nc::Nil(p->type);
    if ((pt->flags & (1ull << 14)) == 0) {
      object_rec* first = pt->members;
      NC_ASSERT(!(first != nullptr && first->next != nullptr && NameIs(first->next->name, "@@ee")));
      if (IsFinalizerCandidate(p)) {
        bool noSuper = p->host == nullptr || p->host->base == nullptr;
        node_rec* block = p->val != nullptr ? p->val->r : nullptr;
        bool onlyReturn = block != nullptr && (block->r == nullptr || block->r->mode == nd_return);
        if (noSuper || onlyReturn) nc::Nil(mods[static_cast<std::size_t>(nc::Idx(p->mno, mods.size()))])->xtags |= 0x00100000;
      }
    }
    // The method's own context, handed down the walk of its statements.
    MethodState ctx;
    ctx.extName = p->ExtName(true, false);
    NC_ASSERT(ctx.extName != nullptr);
    ctx.annotations = pcJCA::FindJcaNode('m', ctx.extName->span(), false);
    ctx.notInline = pcJCA::GetJcaEquation(ctx.annotations, nc::Chars("NOTINLINE"));
    if (pcJCA::InJcaList(ctx.extName->span())) {
      p->val = nullptr;
      pt->flags |= 1ull << 14;
      continue;
    }
    if (p->val != nullptr) PerMethod(ctx, p);
    if (NameIs(p->name, "<clinit>")) {
      NC_ASSERT(state.initialiser == nullptr);  // one class initialiser per class
      state.initialiser = p;
      if (IsTrivialInitialiser(p)) {
        state.initialiser = nullptr;
        state.curClass->xtags &= ~kInitWritten;
        if (p->host != nullptr) UnlinkInitialiser(p->host);
      }
    }
  }
}

}  // namespace

void ResetTempCounter() { state.tempCounter = 0; }

object_rec* CurrentProc() { return state.curProc; }

void ClearState() {
  // A failure inside the method pass leaves the class's scope open.
  if (state.curClass != nullptr) pcO::exit_scope();
  state = State{};
  ResetStringTable();
}

void PostProcessClass(object_rec* module) {
  nc::Nil(module);
  pcO::PositionScope noPosition(NullPosition);
  pcO::ReadOptions(NullPosition);
  ProcessClass(module);
  struct_rec* mt = nc::Nil(module->type);
  struct_rec* rec = JUtil::ModuleClassType(module);
  for (usage_rec* u = rec->use; u != nullptr; u = u->next)
    if (u->obj != nullptr) ProcessClass(nc::Nil(mods[static_cast<std::size_t>(nc::Idx(u->obj->mno, mods.size()))]));
  ProcessReferencedClasses(mt->members);
  ProcessReferencedClasses(mt->locals);
  ProcessReferencedClasses(rec->locals);
  cur_mod = module->mno;
  pcO::enter_scope(mt);
  state = State{};
  state.curClass = module;
  ResetStringTable();
  MakeLengthScratch();
  MethodPass(rec->locals);
  MethodPass(mt->members);
  MethodPass(mt->locals);
  MoveStaticStringInits(mt->members, module->val);
  MoveStaticStringInits(mt->locals, module->val);
  FinishStringTable();
  ResetStringTable();
  pcO::exit_scope();
  state = State{};
}

}  // namespace ExtraPass
