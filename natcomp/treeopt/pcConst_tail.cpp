// Tail-call elimination: a self-call in tail position becomes assignments
// to the procedure's parameters followed by a jump to the restart label at
// the head of its body.
#include <utility>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

// At most this many parameters go through a temporary; a call that needs
// more stays a call.
constexpr std::size_t kMaxTemporaries = 100;

// Whether the tree reads (or names) the parameter.
bool Reads(node_rec* tree, object_rec* param) {
  return !pcMix::AllNodesSatisfy(tree, [param](node_rec* x) { return x->obj != param; });
}

// Whether one argument of the list other than `self` writes the parameter.
bool OtherArgumentWrites(node_rec* args, node_rec* self, object_rec* param) {
  for (node_rec* a = args; a != nullptr; a = a->next) {
    if (a == self) continue;
    node_rec* next = a->next;
    a->next = nullptr;
    bool writes = !pcMix::AllNodesSatisfy(a, [param](node_rec* x) {
      if (x->mode == nd_assign && (x->obj == param || (x->l != nullptr && x->l->mode == nd_var && x->l->obj == param)))
        return false;
      return !(x->mode == nd_binary && x->l != nullptr && x->l->mode == nd_var && x->l->obj == param &&
               ((x->sub >= sb_pre_inc && x->sub <= sb_post_dec) || (x->sub >= sb_asplus && x->sub <= sb_ashr)));
    });
    a->next = next;
    if (writes) return true;
  }
  return false;
}

}  // namespace

bool EliminateTailCall(ProcContext& pc, node_rec* n) {
  nc::Nil(n);
  struct_rec* pt = pc.curProcType;
  object_rec* p = pt == nullptr ? nullptr : pt->obj;
  if (p == nullptr || p->val == nullptr || p->val->r == nullptr) return false;
  object_rec* receiver = (p->xtags & 0x8) != 0 ? nullptr : pcMix::NextObject(pt->members);

  // The restart label, inside the wrappers of a body that holds nothing
  // else.
  node_rec* s = p->val->r->r;
  bool synchronised = false;
  while (s != nullptr && s->next == nullptr) {
    if (s->mode == nd_synchron) {
      if (receiver == nullptr || s->l == nullptr || s->l->mode != nd_var || s->l->obj != receiver) return false;
      synchronised = true;
      s = s->r;
    } else if (s->mode == nd_finally && s->r == nullptr) {
      s = s->l;
    } else if (s->mode == nd_except) {
      s = s->l;
    } else if (s->mode == nd_block) {
      s = s->r;
    } else {
      break;
    }
  }
  if (s == nullptr || s->mode != nd_label) return false;
  node_rec* label = s;
  if (synchronised && (n->r == nullptr || n->r->mode != nd_var || n->r->obj != receiver)) return false;

  // The parameters that change, with their arguments.  An argument that
  // passes its own parameter needs nothing unless another argument writes
  // that parameter.
  std::vector<std::pair<object_rec*, node_rec*>> changes;
  node_rec* a = n->r;
  for (object_rec* f = pcMix::NextObject(pt->members); f != nullptr && a != nullptr; f = f->next, a = a->next) {
    if (a->mode == nd_var && a->obj == f && !OtherArgumentWrites(n->r, a, f)) continue;
    changes.emplace_back(f, a);
  }
  // Parallel assignment: a parameter that a later value reads is assigned
  // through a temporary.
  std::vector<bool> viaTemp(changes.size(), false);
  std::size_t temporaries = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    for (std::size_t j = i + 1; j < changes.size() && !viaTemp[i]; ++j) {
      node_rec* value = changes[j].second;
      node_rec* next = value->next;
      value->next = nullptr;
      viaTemp[i] = Reads(value, changes[i].first);
      value->next = next;
    }
    if (viaTemp[i]) ++temporaries;
  }
  if (temporaries > kMaxTemporaries) return false;

  Note(pc, n->pos, kNoteTailCall, {p->name});
  node_rec* list = nullptr;
  std::vector<std::pair<object_rec*, object_rec*>> table;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    auto [f, value] = changes[i];
    value->next = nullptr;
    node_rec* assign = pcMix::NewNode(n->pos, nd_assign, pcO::java.voidType);
    assign->obj = f;
    assign->r = value;
    if (viaTemp[i]) {
      object_rec* t = pcMix::NewTempObject(f->type, ob_var, pt, pt->locals);
      assign->obj = t;
      table.emplace_back(f, t);
    }
    pcMix::AppendStatement(list, assign);
  }
  for (auto [f, t] : table) {
    node_rec* assign = pcMix::NewNode(n->pos, nd_assign, pcO::java.voidType);
    assign->obj = f;
    node_rec* v = pcMix::NewNode(n->pos, nd_var, t->type);
    v->obj = t;
    assign->r = v;
    pcMix::AppendStatement(list, assign);
  }
  node_rec* jump = pcMix::NewNode(n->pos, nd_goto, pcO::java.voidType);
  jump->l = label;
  jump->nflags |= no_exit;
  pcMix::AppendStatement(list, jump);

  // The chain takes the call's place.
  node_rec* last = list;
  while (last->next != nullptr) last = last->next;
  last->next = n->next;
  NC_ASSERT(list->type == pcO::java.voidType || (list->type != nullptr && list->type->mode == ty_void));
  node_rec* second = list->next;
  n->CopyNode(list);
  n->next = second;
  label->nflags &= ~nf_tail_call;
  return true;
}

}  // namespace pcConst
