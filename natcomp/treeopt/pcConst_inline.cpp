// Procedure inlining: the decision whether a call may be expanded, the
// expansion itself (a block holding the bound arguments and a copy of the
// callee's body whose locals and parameters became temporaries of the
// caller), and quasi-inlining (a virtual call guarded by a run-time test
// of the receiver's method, so that the direct branch can be inlined).
#include <utility>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

object_rec* CurrentProc(ProcContext& pc) { return pc.curProcType == nullptr ? nullptr : pc.curProcType->obj; }

bool InList(pcJCA::STRLIST* list, object_rec* o) {
  if (list == nullptr) return false;
  nc::String ext = o->ExtName(true, true);
  return ext != nullptr && pcJCA::InStrList(list, ext->span());
}

bool IsProcOrXproc(object_rec* p) { return p->mode == ob_proc || p->mode == ob_xproc; }

bool LoadBody(object_rec* p) {
  if (p->val == nullptr) pcO::LoadProcBody(p);
  return p->val != nullptr;
}

// The never-inline mark on the callee's type (not on another class's).
bool RefuseAndMark(object_rec* p, bool other) {
  if (!other) nc::Nil(p->type)->optMarks |= 0x800000;
  return false;
}

// The expression without its leading conversions, casts and guards.
node_rec* SkipLeading(node_rec* e) {
  while (e != nullptr && (e->mode == nd_guard || (e->mode == nd_unary && (e->sub == su_cast || e->sub == su_conv))))
    e = e->l;
  return e;
}

node_rec* ShallowCopy(node_rec* x) {
  node_rec* c = nullptr;
  pcO::NewNodeNoPos(c, x->mode);
  c->CopyNode(x);
  c->next = nullptr;
  return c;
}

node_rec* VarAt(const TPOS& pos, object_rec* v) {
  node_rec* n = pcMix::NewNode(pos, nd_var, v->type);
  n->obj = v;
  return n;
}

node_rec* AssignAt(const TPOS& pos, struct_rec* type, object_rec* v, node_rec* value) {
  node_rec* n = pcMix::NewNode(pos, nd_assign, type);
  n->obj = v;
  n->r = value;
  return n;
}

// Whether an argument of the list writes the variable: then the variable
// cannot stand for an argument or for the call's value, which must keep
// the value it had when that argument was passed.
bool ArgumentsWrite(node_rec* args, object_rec* v) {
  for (node_rec* a = args; a != nullptr; a = a->next) {
    node_rec* next = a->next;
    a->next = nullptr;
    bool writes = Writes(a, v);
    a->next = next;
    if (writes) return true;
  }
  return false;
}

// One expansion: the object pairs (callee object, substitute), the node
// pairs (callee node, copy) and the temporaries made.
class Expansion {
public:
  Expansion(object_rec* callee, object_rec* caller) : p_(callee), q_(caller) {}

  void Run(ProcContext& pc, node_rec* n, bool other);

private:
  // Each table holds at most this many pairs (a 16-bit index over both
  // halves of a pair).
  static constexpr std::size_t kMaxPairs = 16383;

  object_rec* Temp(struct_rec* type, std::uint8_t mode) {
    return pcMix::NewTempObject(type, mode, nc::Nil(q_->type), temps_);
  }

  void AddObjectPair(object_rec* o, object_rec* s) {
    NC_ASSERT(objects_.size() < kMaxPairs);
    objects_.emplace_back(o, s);
  }

  void AddNodePair(node_rec* x, node_rec* c) {
    NC_ASSERT(nodes_.size() < kMaxPairs);
    nodes_.emplace_back(x, c);
  }

  void MapObject(node_rec* c) {
    object_rec* o = c->obj;
    if (o == nullptr || o->host != p_->type) return;
    for (auto& [from, to] : objects_)
      if (from == o) {
        c->obj = to;
        return;
      }
    // A callee object without substitute.
    NC_FAIL(nc::kAssertDefault);
  }

  node_rec* MapNode(node_rec* x) {
    NC_ASSERT(x != nullptr);
    for (auto& [from, to] : nodes_)
      if (from == x) return to;
    // Only a label may be met before its copy exists (a jump forward).
    NC_ASSERT(x->mode == nd_label);
    node_rec* c = ShallowCopy(x);
    c->nflags &= ~no_exit;
    c->l = nullptr;
    c->r = nullptr;
    AddNodePair(x, c);
    return c;
  }

  node_rec* CopyList(node_rec* list);
  node_rec* CopyOne(node_rec* x);
  node_rec* CopyReturn(node_rec* x, node_rec* c);

  object_rec* p_;
  object_rec* q_;
  std::vector<std::pair<object_rec*, object_rec*>> objects_;
  std::vector<std::pair<node_rec*, node_rec*>> nodes_;
  object_rec* temps_ = nullptr;
  object_rec* retVal_ = nullptr;
  object_rec* fakeRetVal_ = nullptr;
  object_rec* receiver_ = nullptr;  // R: the receiver that is the call's value
  bool assigned_ = false;           // some return assigned the result
};

node_rec* Expansion::CopyList(node_rec* list) {
  node_rec* head = nullptr;
  node_rec* tail = nullptr;
  for (node_rec* x = list; x != nullptr; x = x->next) {
    node_rec* c = CopyOne(x);
    if (c == nullptr) continue;
    if (head == nullptr) head = c;
    else tail->next = c;
    tail = c;
    while (tail->next != nullptr) tail = tail->next;
  }
  return head;
}

// The copy of one node: a chain of one node, two for a value return
// (the value's assignment or evaluation, then the return), none for the
// restart label no tail call took.
node_rec* Expansion::CopyOne(node_rec* x) {
  if (x->mode == nd_label) {
    if ((x->nflags & nf_tail_call) != 0) return nullptr;
    return MapNode(x);
  }
  node_rec* c = ShallowCopy(x);
  c->l = nullptr;
  c->r = nullptr;
  c->nflags &= ~no_exit;
  switch (x->mode) {
    case nd_var:
      MapObject(c);
      break;
    case nd_call: case nd_assign:
      if (x->l == nullptr) MapObject(c);
      else c->l = CopyList(x->l);
      c->r = CopyList(x->r);
      break;
    case nd_while: case nd_repeat: case nd_loop: case nd_except: case nd_synchron:
      AddNodePair(x, c);
      c->l = CopyList(x->l);
      c->r = CopyList(x->r);
      break;
    case nd_block:
      AddNodePair(x, c);
      c->r = CopyList(x->r);
      c->val = nullptr;
      break;
    case nd_for:
      AddNodePair(x, c);
      MapObject(c);
      c->l = CopyList(x->l);
      c->r = CopyList(x->r);
      break;
    case nd_with: case nd_protect: case nd_catch:
      MapObject(c);
      c->l = CopyList(x->l);
      c->r = CopyList(x->r);
      break;
    case nd_exit: case nd_reraise: case nd_activate: case nd_retry:
      c->r = MapNode(x->r);
      break;
    case nd_goto:
      c->l = MapNode(x->l);
      break;
    case nd_return:
      return CopyReturn(x, c);
    default:
      c->l = CopyList(x->l);
      c->r = CopyList(x->r);
      break;
  }
  return c;
}

node_rec* Expansion::CopyReturn(node_rec* x, node_rec* c) {
  c->pos = NullPos();
  c->end = NullPos();
  node_rec* e = x->l;
  if (e == nullptr || x->r != nc::Nil(p_->val)->r) {
    c->l = CopyList(e);
    c->r = MapNode(x->r);
    return c;
  }
  // A value return of the callee itself.
  c->type = pcO::java.voidType;
  c->l = nullptr;
  c->r = MapNode(x->r);
  if (receiver_ == nullptr) {
    object_rec* target = retVal_ != nullptr ? retVal_ : fakeRetVal_;
    NC_ASSERT(target != nullptr);  // a value return without result temporary
    node_rec* assign = AssignAt(NullPos(), pcO::java.voidType, target, CopyList(e));
    assigned_ = true;
    assign->next = c;
    return assign;
  }
  node_rec* value = SkipLeading(e);
  if (value != nullptr && value->mode == nd_var) return c;
  node_rec* eval = pcMix::NewNode(NullPos(), nd_eval, pcO::java.voidType);
  eval->l = CopyList(e);
  eval->next = c;
  return eval;
}

void Expansion::Run(ProcContext& pc, node_rec* n, bool other) {
  struct_rec* pt = nc::Nil(p_->type);
  struct_rec* qt = nc::Nil(q_->type);
  node_rec* s = nullptr;  // the statements of the result
  st.repeat = true;

  // 2. Notes, marks and the callee's local analysis.
  if ((p_->xtags & 0x100) == 0) {
    if (other) Note(pc, n->pos, kNoteInlinedOther, {p_->ExtName(true, true)});
    else Note(pc, n->pos, kNoteInlined, {p_->name});
  }
  pt->optMarks |= 0x100000;
  pcMix::AnalyseLocals(p_);

  // 3. The result.
  struct_rec* result = pt->base;
  node_rec* first = n->r;
  const std::string_view name = p_->name == nullptr ? std::string_view() : p_->name->Text();
  if (result == nullptr || result->mode == ty_void) {
  } else if (n->type == nullptr || n->type->mode == ty_void) {
    fakeRetVal_ = Temp(result, ob_var);
    pcMix::MakeTempName(fakeRetVal_, "fakeRetVal_", name);
  } else if (!pcMix::ReturnsReceiver(p_)) {
    retVal_ = Temp(n->type, ob_var);
    retVal_->pos = n->pos;
    pcMix::MakeTempName(retVal_, "retVal_", name);
  } else {
    NC_ASSERT(first != nullptr);
    node_rec* stripped = pcMix::StripConversions(first, 0);
    if (stripped != nullptr && stripped->mode == nd_var && stripped->obj != nullptr &&
        pcMix::IsParamOrLocal(qt, stripped->obj) && !ArgumentsWrite(n->r, stripped->obj)) {
      receiver_ = stripped->obj;
      node_rec* lead = SkipLeading(first);
      if (lead != nullptr && lead->mode != nd_var) {
        node_rec* eval = pcMix::NewNode(n->pos, nd_eval, pcO::java.voidType);
        eval->l = ShallowCopy(lead);
        pcMix::AppendStatement(s, eval);
      }
    } else {
      receiver_ = Temp(n->type, ob_var);
      receiver_->pos = n->pos;
      struct_rec* made = first->type;
      if ((p_->xtags & 0x40) != 0 && first->mode == nd_sproc && first->sub == sp_jnew && made != nullptr &&
          made->obj != nullptr && made->obj->name != nullptr)
        pcMix::MakeTempName(receiver_, made->obj->name->Text(), "");
      else
        pcMix::MakeTempName(receiver_, "newThis_", name);
      if (IsNonNull(first)) receiver_->tags |= 0x400000;
      pcMix::AppendStatement(s, AssignAt(n->pos, pcO::java.voidType, receiver_, ShallowCopy(first)));
    }
  }

  // 4. The callee's locals.
  for (object_rec* o = pt->locals; o != nullptr; o = o->next) {
    if (o->mode != ob_var && o->mode != ob_cons) continue;
    object_rec* t = Temp(o->type, o->mode);
    t->val = o->val;
    t->tags = o->tags;
    t->xtags = o->xtags;
    t->lang = o->lang;
    t->attr = o->attr;
    t->pos = o->pos;
    t->end = o->end;
    pcMix::MakeTempName(t, o->name == nullptr ? std::string_view() : o->name->Text(), "");
    AddObjectPair(o, t);
  }

  // 5. The parameters.  The receiver's null check follows the copies of
  // the other arguments when one of them is more than a constant or a
  // local variable: java evaluates every argument before the call throws
  // for a null receiver (p.m(g()) calls g() first).
  object_rec* firstFormal = pcMix::NextObject(pt->members);
  node_rec* a = n->r;
  node_rec* receiverCheck = nullptr;
  const bool checkLast = a != nullptr && !OnlyConstantsAndLocals(a->next, qt);
  for (object_rec* f = firstFormal; f != nullptr && a != nullptr; f = f->next) {
    NC_ASSERT(f->mode == ob_var);
    node_rec* next = a->next;
    object_rec* subst = nullptr;
    if (f == firstFormal && receiver_ != nullptr) {
      subst = receiver_;
    } else if ((f->marks & pcMix::mark_never_assigned) != 0 && a->mode == nd_var && a->obj != nullptr &&
               pcMix::IsParamOrLocal(qt, a->obj) && a->obj->type == f->type && !ArgumentsWrite(n->r, a->obj)) {
      subst = a->obj;
    } else {
      object_rec* t = Temp(f->type, ob_var);
      t->val = f->val;
      t->attr = f->attr;
      t->tags = f->tags & ~(0x2u | 0x2000u);
      if (IsNonNull(a)) t->tags |= 0x400000;
      pcMix::MakeTempName(t, f->name == nullptr ? std::string_view() : f->name->Text(), "");
      // A copy of the argument: the call keeps its whole argument list,
      // which the copy of a recursive callee's body (holding this very
      // call) must still find.
      pcMix::AppendStatement(s, AssignAt(n->pos, pcO::java.voidType, t, ShallowCopy(a)));
      subst = t;
    }
    AddObjectPair(f, subst);
    if (f == firstFormal) {
      std::uint32_t flags = a->nflags;
      for (node_rec* g = a; g != nullptr && g->mode == nd_guard; g = g->l) flags |= g->nflags | (g->l != nullptr ? g->l->nflags : 0);
      if ((flags & chk_range) != 0 && (flags & 0x2000) != 0) {
        node_rec* check = pcMix::NewNode(n->pos, nd_sproc, pcO::java.voidType);
        check->sub = sp_chknull;
        check->r = VarAt(n->pos, subst);
        if (checkLast) receiverCheck = check;
        else pcMix::AppendStatement(s, check);
      }
    }
    a = next;
  }
  if (receiverCheck != nullptr) pcMix::AppendStatement(s, receiverCheck);

  // 6. The body.
  node_rec* body = CopyList(nc::Nil(p_->val)->r);
  if (body != nullptr) {
    if (s == nullptr) {
      s = body;
    } else {
      node_rec* last = s;
      while (last->next != nullptr) last = last->next;
      last->next = body;
    }
  }

  // 7. The temporaries become locals of the caller.
  if (temps_ != nullptr) {
    object_rec** at = &qt->locals;
    while (*at != nullptr) at = &(*at)->next;
    *at = temps_;
  }

  // 8. The node becomes the result.
  node_rec* block = pcMix::NewNode(n->pos, nd_block, pcO::java.voidType);
  block->r = s;
  block->val = NewValue(NullPos(), std_types.ZZ_type);
  block->val->set_integer(pc.inlineNesting + 1);
  if ((p_->xtags & 0x40) != 0) block->nflags |= 0x10000;
  node_rec* value = nullptr;
  if (receiver_ != nullptr) {
    value = VarAt(NullPos(), receiver_);
  } else if (retVal_ != nullptr && assigned_) {
    value = VarAt(NullPos(), retVal_);
  } else if (retVal_ != nullptr) {
    // The callee never returns: a constant of the type, never read.
    struct_rec* t = retVal_->type;
    if (t->mode == ty_pointer) {
      node_rec* null = pcMix::NewNode(NullPos(), nd_value, nc::Nil(pcO::java.nullConst)->type);
      null->val = nc::Nil(pcO::java.nullConst->val)->val;
      value = pcMix::NewNode(NullPos(), nd_unary, t);
      value->sub = su_cast;
      value->l = null;
    } else {
      value = pcMix::NewNode(NullPos(), nd_value, t);
      value->val = NewValue(NullPos(), t);
      value->val->set_integer(0);
    }
  }
  n->sub = 0;
  n->obj = nullptr;
  n->val = nullptr;
  n->nflags = 0;
  if (value != nullptr) {
    n->mode = nd_replace;
    n->l = block;
    n->r = value;
  } else {
    n->mode = nd_block;
    n->l = nullptr;
    n->r = block->r;
    n->val = block->val;
    n->nflags = block->nflags;
  }

  // 9. The caller is analysed and measured again.
  q_->marks &= ~pcMix::mark_analysed;
  pcMix::AnalyseLocals(q_);
  if (q_->val != nullptr) q_->val->nflags &= ~nf_tail_call;
  pcMix::FindProcDesc(q_)->size = 0;
}

}  // namespace

bool HasUnprotectedCall(object_rec* p) {
  struct Walk {
    bool Any(node_rec* n, int depth) {
      for (; n != nullptr; n = n->next) {
        switch (n->mode) {
          case nd_call:
            if (depth == 0) return true;
            if (Any(n->l, depth) || Any(n->r, depth)) return true;
            break;
          case nd_except:
            if (Any(n->l, depth) || Any(n->r, depth + 1)) return true;
            break;
          case nd_throw:
            if (Any(n->r, depth + 1)) return true;
            break;
          case nd_return:
            if (Any(n->l, depth)) return true;
            break;
          case nd_exit: case nd_goto: case nd_reraise: case nd_activate: case nd_retry:
            break;
          default:
            if (Any(n->l, depth) || Any(n->r, depth)) return true;
            break;
        }
      }
      return false;
    }
  };
  return Walk{}.Any(nc::Nil(p)->val, 0);
}

bool IsInlineCandidate(ProcContext& pc, object_rec* p, bool other, bool forced) {
  nc::Nil(p);
  object_rec* q = CurrentProc(pc);
  // 1-2. The caller.
  if (q == nullptr || pc.handlerDepth != 0 || (q->xtags & 0x4000) != 0) return false;
  if (InList(st.notInlineTo, q)) return false;
  if (Option("inlineonlyto") && !InList(st.inlineOnlyTo, q)) return false;
  // 3. Forced by quasi-inlining.
  if (forced) return LoadBody(p);
  struct_rec* pt = p->type;
  if (pt == nullptr) return false;
  // 4. Limits.
  bool recursive = p == q;
  if (recursive && pc.loopDepth > 4) return false;
  std::int32_t sizeLimit = recursive ? st.recursInlineLimit : (p->xtags & 0x40) != 0 ? st.inlineConstructor : st.inlineLimit;
  std::int32_t nestLimit = recursive ? st.recursInlLevelMax : 10;
  // 5. Always inlined.
  if (IsProcOrXproc(p) && (pt->flags & 0x4000) == 0 && InList(st.alwaysInline, p) && LoadBody(p)) return true;
  // 6. Inlining off: only single call sites.
  if (!st.inlining && !st.quasiPass && !pcO::GetObjAttr(p, 24)) return false;
  // 7. Marks.
  if ((pt->optMarks & 0x800000) != 0 || (pt->flags & 0x4000) != 0 || pc.inlineNesting > nestLimit ||
      (p->xtags & (0x4000000 | 0x400000)) != 0 || (q->xtags & 0x400000) != 0)
    return false;
  // 8. Names never inlined.
  if (other || st.notInline != nullptr) {
    if (InList(st.notInline, p)) return false;
    if (other) {
      nc::String ext = p->ExtName(true, true);
      if (ext != nullptr && (ext->Text() == "java/lang/String.indexOf(Ljava/lang/String;I)" ||
                             ext->Text() == "java/lang/String.indexOf(Ljava/lang/String;)"))
        return false;
    }
  }
  // 9. Natives taking references.
  if ((p->xtags & 0x100) != 0) {
    for (object_rec* f = pcMix::NextObject(pt->members); f != nullptr; f = f->next)
      if (f->type != nullptr && (f->type->mode == ty_pointer || IsFakeObjectType(f->type))) {
        p->xtags |= 0x400000;
        return false;
      }
  }
  // 10. A body that does not look at its caller.
  if (!IsProcOrXproc(p) || !LoadBody(p)) return RefuseAndMark(p, other);
  pcMix::PROC_DESC* desc = MeasureProc(p);
  if ((desc->flags & 1) != 0) return RefuseAndMark(p, other);
  // 11. Sizes.
  std::int32_t size = desc->size;
  std::int32_t callerSize = ProcSize(q);
  std::int32_t f = pc.loopDepth + 1 > 4 ? 4 : pc.loopDepth + 1;
  bool go = false;
  if (size < sizeLimit * f && p->optSlot < f * st.inlineMaxCalls) {
    bool tooLarge;
    if ((p->xtags & 0x40) != 0 && st.inlineToConstructor != st.inlineToLimit) {
      tooLarge = callerSize > st.inlineToConstructor;
    } else {
      struct_rec* qt = nc::Nil(q->type);
      tooLarge = (qt->optMarks & 0x1000000) != 0;
      if (!tooLarge && callerSize > st.inlineToLimit) {
        tooLarge = true;
        qt->optMarks |= 0x1000000;
      }
    }
    go = !tooLarge;
  }
  // 12. Small leaf procedures.
  if (!go && (size >= 63 || HasUnprotectedCall(p) || callerSize >= 2 * st.inlineToLimit)) return false;
  // 13. Structure.
  int locals = 0;
  for (object_rec* o = pt->locals; o != nullptr; o = o->next) {
    if (++locals > 100) return RefuseAndMark(p, other);
    if (o->mode != ob_var && o->mode != ob_cons && o->mode != ob_type) return RefuseAndMark(p, other);
  }
  for (object_rec* o = pcMix::NextObject(pt->members); o != nullptr; o = o->next)
    if (o->type != nullptr && o->type->mode == ty_array_of) return RefuseAndMark(p, other);
  return true;
}

bool OnlyConstantsAndLocals(node_rec* args, struct_rec* procType) {
  for (node_rec* b = args; b != nullptr; b = b->next)
    if (!(b->mode == nd_value || (b->mode == nd_var && b->obj != nullptr && pcMix::IsParamOrLocal(procType, b->obj))))
      return false;
  return true;
}

void InlineCall(ProcContext& pc, node_rec* n, bool other) {
  nc::Nil(n);
  NC_ASSERT(n->mode == nd_call);
  object_rec* q = CurrentProc(pc);
  NC_ASSERT(q != nullptr);
  Expansion(nc::Nil(n->obj), q).Run(pc, n, other);
}

void QuasiInline(ProcContext& pc, node_rec* n, object_rec* p, bool forced) {
  nc::Nil(n);
  nc::Nil(p);
  node_rec* d = nc::Nil(n->l);
  node_rec* a = nc::Nil(d->l);
  struct_rec* qt = nc::Nil(pc.curProcType);
  Note(pc, n->pos, kNoteQuasiInlined, {p->name});
  // 2. The receiver variable and the receiver expression of the test.
  object_rec* v = nullptr;
  node_rec* x = nullptr;
  node_rec* stripped = pcMix::StripConversions(a, 0);
  if (stripped != nullptr && stripped->mode == nd_var && stripped->obj != nullptr && pcMix::IsParamOrLocal(qt, stripped->obj)) {
    v = stripped->obj;
    node_rec* lead = SkipLeading(a);
    if (lead != nullptr && lead->mode == nd_var) {
      x = VarAt(n->pos, v);
    } else {
      x = pcMix::NewNode(n->pos, nd_replace, a->type);
      x->l = ShallowCopy(lead);
      x->r = VarAt(n->pos, v);
    }
  } else {
    v = pcMix::NewTempObject(a->type, ob_var, qt, qt->locals);
    v->pos = n->pos;
    pcMix::MakeTempName(v, "oldThis_", p->name == nullptr ? std::string_view() : p->name->Text());
    x = AssignAt(n->pos, a->type, v, ShallowCopy(a));
  }
  // 3. The test.
  node_rec* test = pcMix::NewNode(n->pos, nd_unary, pcO::java.booleanType);
  test->sub = su_method_is;
  test->l = x;
  test->r = pcMix::NewNode(n->pos, nd_type, p->type);
  test->r->obj = p;
  // 4. The direct call.
  node_rec* direct = ShallowCopy(n);
  direct->pos = n->pos;
  direct->l = nullptr;
  direct->obj = p;
  node_rec* receiver = VarAt(n->pos, v);
  receiver->next = n->r;
  direct->r = receiver;
  if (forced) direct->nflags |= nf_inline_forced;
  // 5. The virtual call.
  node_rec* virt = ShallowCopy(n);
  node_rec* designator = ShallowCopy(d);
  designator->l = VarAt(n->pos, v);
  virt->l = designator;
  virt->r = n->r == nullptr ? nullptr : CopyStatements(n->r, false, nullptr, nullptr);
  virt->nflags |= nf_no_quasi;
  // 6. The node becomes the conditional.
  node_rec* branches = pcMix::NewNode(n->pos, nd_node, n->type);
  branches->l = direct;
  branches->r = virt;
  n->mode = nd_if;
  n->sub = 0;
  n->nflags = 0x100;
  n->obj = nullptr;
  n->val = nullptr;
  n->l = test;
  n->r = branches;
}

}  // namespace pcConst
