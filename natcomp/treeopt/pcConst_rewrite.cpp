// Rewriting helpers shared by the optimiser's passes: dead-call removal,
// null tests, constant replacement, statement-list copies, tail-call marks
// and body sizes.
#include <cstdio>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

object_rec* CalledProc(node_rec* call) {
  if (call->obj != nullptr) return call->obj;
  return call->l != nullptr ? call->l->obj : nullptr;
}

// The node becomes a null check of the operand (the void standard
// procedure), the only part of it that can fail.
void BecomeNullCheck(node_rec* n, node_rec* operand) {
  n->mode = nd_sproc;
  n->sub = sp_chknull;
  n->type = pcO::java.voidType != nullptr ? pcO::java.voidType : std_types.void_type;
  n->nflags = 0;
  n->obj = nullptr;
  n->val = nullptr;
  n->l = nullptr;
  n->r = operand;
  if (operand != nullptr) operand->next = nullptr;
}

// The remaining side effects of an argument list: NIL, the one element, or
// the elements chained left to right in nd_replace nodes.
node_rec* ReduceArguments(node_rec* list) {
  std::vector<node_rec*> kept;
  for (node_rec* e = list; e != nullptr;) {
    node_rec* next = e->next;
    e->next = nullptr;
    node_rec* slot = e;
    KillDeadCalls(slot);
    if (slot != nullptr) kept.push_back(slot);
    e = next;
  }
  if (kept.empty()) return nullptr;
  node_rec* chain = kept[0];
  for (std::size_t i = 1; i < kept.size(); ++i) {
    node_rec* e = kept[i];
    node_rec* r = pcMix::NewNode(i == 1 ? kept[0]->pos : e->pos, nd_replace, e->type);
    r->l = chain;
    r->r = e;
    chain = r;
  }
  return chain;
}

// Both operands reduced, the second first.
void ReducePair(node_rec*& e) {
  node_rec* n = e;
  KillDeadCalls(n->r);
  KillDeadCalls(n->l);
  if (n->l != nullptr && n->r != nullptr) {
    n->mode = nd_replace;
    n->sub = 0;
    n->obj = nullptr;
    n->val = nullptr;
  } else {
    e = n->l != nullptr ? n->l : n->r;
  }
}

bool KeepsBinary(node_rec* n) {
  if ((n->nflags & (chk_ovfl | chk_range)) != 0) return true;
  switch (n->sub) {
    case sb_pre_inc: case sb_pre_dec: case sb_post_inc: case sb_post_dec: case sb_cand: case sb_cor:
      return true;
    case sb_slash: case sb_div: case sb_mod: case sb_rem:
      return !(IsConst(n->r) && !n->r->val->is_zero());
    default:
      return n->sub >= sb_asplus && n->sub <= sb_ashr;
  }
}

// ---------------------------------------------------------------------------
// Statement-list copies

node_rec* NewCopyOf(node_rec* x) {
  node_rec* c = nullptr;
  pcO::NewNodeNoPos(c, x->mode);
  c->CopyNode(x);
  c->next = nullptr;
  return c;
}

// One copy of a statement list.  labels pairs each label, loop and region
// of the copied part with its copy, so that jumps and exits inside the
// copy refer to the copied targets.
struct Copier {
  bool substitute;
  node_rec* k;
  object_rec* v;
  pcMix::IRARR labels;

  // The copy of a label, loop or region of the copied part; a target
  // outside it (a return's region, a jump out of the copied body) stays
  // the same.
  node_rec* RegisteredCopy(node_rec* x) {
    for (std::int32_t i = 0; i + 1 < labels.count; i += 2)
      if (labels.items[static_cast<std::size_t>(i)] == x)
        return nc::Guard<node_rec>(labels.items[static_cast<std::size_t>(i + 1)]);
    return x;
  }

  node_rec* List(node_rec* list) {
    node_rec* head = nullptr;
    node_rec* tail = nullptr;
    for (node_rec* x = list; x != nullptr; x = x->next) {
      node_rec* c = One(x);
      if (head == nullptr) head = c;
      else tail->next = c;
      tail = c;
    }
    if (tail != nullptr) tail->next = nullptr;
    return head;
  }

  node_rec* One(node_rec* x) {
    if (x->mode == nd_label) return RegisteredCopy(x);
    node_rec* c = NewCopyOf(x);
    c->l = nullptr;
    c->r = nullptr;
    switch (x->mode) {
      case nd_while: case nd_repeat: case nd_loop: case nd_for: case nd_except: case nd_synchron:
        pcMix::AppendNode(labels, x);
        pcMix::AppendNode(labels, c);
        c->l = List(x->l);
        c->r = List(x->r);
        break;
      case nd_block:
        pcMix::AppendNode(labels, x);
        pcMix::AppendNode(labels, c);
        c->r = List(x->r);
        break;
      case nd_exit: case nd_reraise: case nd_activate: case nd_retry:
        c->r = x->r == nullptr ? nullptr : RegisteredCopy(x->r);
        break;
      case nd_return:
        c->l = List(x->l);
        c->r = x->r == nullptr ? nullptr : RegisteredCopy(x->r);
        break;
      case nd_goto:
        c->l = RegisteredCopy(x->l);
        break;
      case nd_var:
        if (substitute && x->obj == v) {
          node_rec* var = NewCopyOf(x);
          node_rec* offset = pcMix::NewNode(x->pos, nd_value, v->type);
          value_rec* val = nc::Nil(k)->val;
          if (st.constProp) {
            value_rec* w = NewValue(x->pos, v->type);
            w->unary(su_cast, val);
            val = w;
            node_rec* origin = NewCopyOf(k);
            origin->pos = x->pos;
            val->link = origin;
          }
          offset->val = val;
          c->mode = nd_binary;
          c->sub = sb_plus;
          c->nflags = 0;
          c->obj = nullptr;
          c->val = nullptr;
          c->l = var;
          c->r = offset;
        }
        break;
      default:
        c->l = List(x->l);
        c->r = List(x->r);
        break;
    }
    return c;
  }
};

// ---------------------------------------------------------------------------
// Tail calls

struct TailWalk {
  node_rec* block;  // the block that returns of this body leave

  void Walk(node_rec* n, int depth) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_call:
          n->nflags &= ~nf_tail_call;
          Walk(n->l, depth);
          Walk(n->r, depth);
          break;
        case nd_return:
          if (n->r == block && n->l != nullptr && n->l->mode == nd_call && depth == 0) n->l->nflags |= nf_tail_call;
          else Walk(n->l, depth);
          break;
        case nd_exit:
        case nd_goto:
          break;
        case nd_finally: case nd_except: case nd_synchron:
          Walk(n->l, depth + 1);
          Walk(n->r, depth + 1);
          break;
        default:
          Walk(n->l, depth);
          Walk(n->r, depth);
          break;
      }
    }
  }
};

// ---------------------------------------------------------------------------
// Body size

struct CallerSensitive {
  const char* method;
  const char* cls;
};

constexpr CallerSensitive kCallerSensitive[] = {
    {"getCallerClassLoader", "java/lang/ClassLoader"},
    {"getCallerClass", "java/lang/System"},
    {"getClassContext", "java/util/ResourceBundle"},
    {"getClassContext", "java/lang/SecurityManager"},
};

bool IsCallerSensitive(object_rec* callee) {
  if (callee == nullptr || (callee->xtags & 0x100) == 0 || callee->name == nullptr) return false;
  for (const CallerSensitive& c : kCallerSensitive) {
    if (callee->name->Text() != std::string_view(c.method)) continue;
    object_rec* cls = pcO::FindGlobal(nc::Chars(c.cls));
    if (cls != nullptr && callee->mno >= 0 && static_cast<std::size_t>(callee->mno) < mods.size() &&
        mods[static_cast<std::size_t>(callee->mno)] == cls)
      return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writes of a variable

// Whether the tree writes the variable (an assignment or an update of it).
bool Writes(node_rec* tree, object_rec* v) {
  return !pcMix::AllNodesSatisfy(tree, [v](node_rec* x) {
    if (x->mode == nd_assign) {
      if (x->obj == v) return false;
      if (x->l != nullptr && x->l->mode == nd_var && x->l->obj == v) return false;
    }
    if (x->mode == nd_binary && x->l != nullptr && x->l->mode == nd_var && x->l->obj == v &&
        ((x->sub >= sb_pre_inc && x->sub <= sb_post_dec) || (x->sub >= sb_asplus && x->sub <= sb_ashr)))
      return false;
    if (x->mode == nd_unary && (x->sub == su_adr || x->sub == su_adr_o2) && x->l != nullptr && x->l->mode == nd_var &&
        x->l->obj == v)
      return false;
    return true;
  });
}

bool MayWrite(ProcContext& pc, node_rec* tree, object_rec* v) {
  if (Writes(tree, v)) return true;
  // A call, or a standard procedure that may call (a string concatenation
  // calls toString), may store into any variable but the procedure's own.
  pcK::struct_rec* proc = pc.curProcType;
  if (proc != nullptr && pcMix::IsParamOrLocal(proc, v)) return false;
  return !pcMix::AllNodesSatisfy(tree, [](node_rec* x) { return x->mode != nd_call && x->mode != nd_sproc; });
}

// ---------------------------------------------------------------------------
// Dead-call removal

void KillDeadCalls(node_rec*& e) {
  for (;;) {
    node_rec* n = e;
    if (n == nullptr) return;
    switch (n->mode) {
      case nd_var:
        if (n->obj == nullptr || (n->obj->xtags & 0x4000) == 0) e = nullptr;
        return;
      case nd_type:
      case nd_value:
      case nd_null:
        e = nullptr;
        return;
      case nd_field:
        e = n->l;
        continue;
      case nd_index:
        if (n->l != nullptr && n->l->mode == nd_var && n->l->obj != nullptr && (n->l->obj->xtags & 0x20000000) != 0) {
          e = n->r;
          continue;
        }
        return;
      case nd_deref:
        if (n->l != nullptr && n->l->mode == nd_var && n->l->obj != nullptr && (n->l->obj->tags & 0x2000) != 0) {
          e = nullptr;
          return;
        }
        if ((n->nflags & chk_range) != 0) {
          BecomeNullCheck(n, n->l);
          return;
        }
        e = n->l;
        continue;
      case nd_unary:
        if ((n->nflags & (chk_ovfl | chk_range)) != 0) {
          BecomeNullCheck(n, n->l);
          return;
        }
        e = n->l;
        continue;
      case nd_binary:
        if (KeepsBinary(n)) return;
        ReducePair(e);
        if (e == n) return;
        continue;
      case nd_replace:
        ReducePair(e);
        if (e == n) return;
        continue;
      case nd_aggregate:
        e = ReduceArguments(n->l);
        return;
      case nd_sproc:
        switch (n->sub) {
          case sp_iinstof:
          case sp_ainstof:
            e = n->r;
            if (e != nullptr) e->next = nullptr;
            continue;
          case sp_chknull:
            if (n->r != nullptr && IsNonNull(n->r)) {
              e = n->r;
              e->next = nullptr;
              continue;
            }
            return;
          case sp_jnew:
          case sp_jstacknew: {
            struct_rec* t = n->type;
            bool array = t != nullptr && t->mode == ty_pointer && t->base != nullptr &&
                         (t->base->mode == ty_array || t->base->mode == ty_array_of);
            if (!array) {
              e = nullptr;
              return;
            }
            // An unused array goes only when no length can be negative:
            // every length counts (new T[7][-2] throws, not only new T[-2]).
            if (n->r == nullptr) return;
            for (node_rec* len = n->r; len != nullptr; len = len->next)
              if (!IsConst(len) || len->val->get_cardinal() < 0) return;
            e = ReduceArguments(n->r);
            return;
          }
          case sp_lighticast:
            e = ReduceArguments(n->r);
            return;
          default:
            return;
        }
      case nd_call: {
        if (n->l != nullptr) return;
        object_rec* p = n->obj;
        nc::String ext = p == nullptr ? nullptr : p->ExtName(true, true);
        bool killable = ext != nullptr && pcJCA::InStrList(st.canKill, ext->span());
        if (st.ooInfo) std::printf(killable ? "\nKilled call! - %s\n" : "\nCan kill?? - %s\n", ext == nullptr ? "" : ext->Text().data());
        if (killable) e = ReduceArguments(n->r);
        return;
      }
      default:
        return;
    }
  }
}

bool IsNonNull(node_rec* e) {
  if (e == nullptr || e->type == nullptr) return false;
  std::uint8_t m = e->type->mode;
  if (m != ty_AA && m != ty_opaque && m != ty_pointer && !IsFakeObjectType(e->type)) return false;
  while (e != nullptr) {
    if (e->mode == nd_guard || (e->mode == nd_unary && (e->sub == su_conv || e->sub == su_cast))) e = e->l;
    else if (e->mode == nd_replace) e = e->r;
    else break;
  }
  if (e == nullptr || (e->type != nullptr && e->type->mode == ty_AA)) return false;
  switch (e->mode) {
    case nd_value:
      return e->val != nullptr && !e->val->is_zero();
    case nd_call: {
      object_rec* p = CalledProc(e);
      return p != nullptr && (p->xtags & 0x40) != 0;
    }
    case nd_index:
      return e->l != nullptr && e->l->mode == nd_var && e->l->obj != nullptr && (e->l->obj->xtags & 0x20000000) != 0;
    case nd_var:
      return e->obj != nullptr && (e->obj->tags & (0x2000 | 0x400000)) != 0;
    case nd_sproc:
      return e->sub == sp_jnew || e->sub == sp_jstacknew || e->sub == sp_getclass;
    default:
      return false;
  }
}

void ReplaceByValue(node_rec* n, value_rec* v) {
  nc::Nil(n);
  NC_ASSERT(n->type != nullptr && v != nullptr);
  if (st.constProp) {
    value_rec* w = NewValue(n->pos, n->type);
    w->unary(su_cast, v);
    v = w;
  }
  ReplaceNode(n, v);
}

bool FoldConstBinary(node_rec* n) {
  nc::Nil(n);
  if (!IsConst(n->l) || !IsConst(n->r)) return false;
  value_rec* v = NewValue(n->pos, n->type);
  v->binary(n->sub, n->l->val, n->r->val);
  ReplaceNode(n, v);
  return true;
}

node_rec* CopyStatements(node_rec* list, bool substitute, node_rec* k, object_rec* v) {
  Copier c{substitute, k, v, {}};
  pcMix::AllNodesSatisfy(list, [&c](node_rec* x) {
    if (x->mode == nd_label) {
      pcMix::AppendNode(c.labels, x);
      pcMix::AppendNode(c.labels, NewCopyOf(x));
    }
    return true;
  });
  return c.List(list);
}

void MarkTailCalls(object_rec* p) {
  nc::Nil(p);
  node_rec* body = p->val;
  if (!st.tailRecursion || body == nullptr || (body->nflags & nf_tail_call) != 0) return;
  body->nflags |= nf_tail_call;
  node_rec* block = body->r;
  if (block == nullptr || block->mode != nd_block) return;
  node_rec* s = block->r;
  while (s != nullptr && s->next == nullptr) {
    if (s->mode == nd_synchron) s = s->r;
    else if (s->mode == nd_finally && s->r == nullptr) s = s->l;
    else if (s->mode == nd_except) s = s->l;
    else if (s->mode == nd_block) s = s->r;
    else break;
  }
  TailWalk w{block};
  w.Walk(s, 0);
}

pcMix::PROC_DESC* MeasureProc(object_rec* p) {
  pcMix::PROC_DESC* d = pcMix::FindProcDesc(p);
  if (d->size != 0) return d;
  std::int32_t count = 0;
  bool sensitive = false;
  pcMix::AllNodesSatisfy(p->val, [&](node_rec* n) {
    ++count;
    if (n->mode == nd_call && IsCallerSensitive(CalledProc(n))) sensitive = true;
    return true;
  });
  d->size = count;
  d->flags = (d->flags & ~3u) | (sensitive ? 1u : 2u);
  return d;
}

std::int32_t ProcSize(object_rec* p) { return MeasureProc(nc::Nil(p))->size; }

}  // namespace pcConst
