// The tree pre-pass iterators.
#include "natcomp/codegen/opPrepare.h"

#include <unordered_map>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opPrepare {

namespace {

constexpr std::int32_t kSharedList = 44444;

bool IsSidefSubmode(std::uint8_t sub) {
  return (sub >= pcK::sb_pre_inc && sub <= pcK::sb_post_dec) || (sub >= pcK::sb_asplus && sub <= pcK::sb_ashr);
}

// The pre-order walk of the iterators, numbering each node when first reached.
void Number(node_rec* n, std::unordered_map<node_rec*, std::int32_t>& seen, std::int32_t& next);

void NumberList(node_rec* list, std::unordered_map<node_rec*, std::int32_t>& seen, std::int32_t& next) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    if (seen.contains(n)) return;  // a shared list: its rest is numbered already
    Number(n, seen, next);
  }
}

void Number(node_rec* n, std::unordered_map<node_rec*, std::int32_t>& seen, std::int32_t& next) {
  seen.emplace(n, next++);
  if (n->mode == pcK::nd_goto) return;
  NumberList(n->l, seen, next);
  if (n->mode != pcK::nd_return) NumberList(n->r, seen, next);
}

}  // namespace

// ---------------------------------------------------------------------------
// The base iterator

void tree_iterator_rec::Run(node_rec* root) { VisitList(nc::Nil(root)->r); }

void tree_iterator_rec::VisitNode(node_rec* n) {
  switch (n->mode) {
    case pcK::nd_return: VisitList(n->l); break;
    case pcK::nd_goto: break;
    default:
      VisitList(n->l);
      VisitList(n->r);
  }
}

void tree_iterator_rec::VisitList(node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next) VisitNode(n);
}

// ---------------------------------------------------------------------------
// Side effects

bool has_own_sidef(node_rec* n) {
  switch (n->mode) {
    case pcK::nd_call:
    case pcK::nd_assign: return true;
    case pcK::nd_binary: return IsSidefSubmode(n->sub);
    default: return false;
  }
}

namespace {

// Whether any node of an operand list has side effects: an operand list
// (the dimensions of a new array, a routine's arguments) may have them in
// a later entry only.
bool AnyWithEffects(node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next)
    if ((n->nflags & nf_sideEffects) != 0) return true;
  return false;
}

// Whether reading variable n may first run the initialiser of a class
// other than host's (or its superclasses'): a static field of a class
// with a static initialiser (in its chain).  That initialiser may change
// what the other operands read, as a call may.
bool InitialisesOtherClass(node_rec* n, pcK::struct_rec* host) {
  if (host == nullptr || n->mode != pcK::nd_var || n->obj == nullptr || n->obj->mode != pcK::ob_var ||
      (n->obj->xtags & opE::xt_classStatic) == 0)
    return false;
  pcK::struct_rec* cls = opE::declaring_class(n->obj);
  return !opE::class_in_chain(cls, host) && opDef::class_has_flag4000(cls);
}

}  // namespace

void sidef_labeler_rec::VisitNode(node_rec* n) {
  tree_iterator_rec::VisitNode(n);
  // Statements carry no mark.  The pair of a conditional's arms has no
  // type of its own but passes its arms' effects up: a read left of
  // (c ? x : f()) must be captured before f() may change what it reads.
  if (n->type == nullptr ? n->mode != pcK::nd_node : n->type->mode == pcK::ty_void) return;
  bool operands = AnyWithEffects(n->l) || AnyWithEffects(n->r);
  // Statements run inside an expression (an inlined body before the
  // callee's value) carry no mark of their own: they count as effects.
  bool statements = n->mode == pcK::nd_replace && n->l != nullptr &&
                    (n->l->type == nullptr || n->l->type->mode == pcK::ty_void);
  if (operands || statements || has_own_sidef(n) || InitialisesOtherClass(n, host)) n->nflags |= nf_sideEffects;
}

// ---------------------------------------------------------------------------
// Shared lists

void next_checker_rec::Run(node_rec* root) {
  root_ = root;
  pass = true;
  VisitList(nc::Nil(root)->r);
  pass = false;
  VisitList(root->r);
  root_ = nullptr;
}

void next_checker_rec::VisitNode(node_rec* n) {
  tree_iterator_rec::VisitNode(n);
  node_rec* s = n->next;
  if (s == nullptr) return;
  if (!pass) {
    s->nflags &= ~nf_listMark;
    return;
  }
  if ((s->nflags & nf_listMark) == 0) {
    s->nflags |= nf_listMark;
    return;
  }
  if (xiEnv::info != nullptr)
    xiEnv::info->InfoPrint(nc::Chars("\n!!!!!!!!Internal error 44444 %x %x"),
                           nc::Args{preorder_number(root_, n), preorder_number(root_, s)});
  NC_FAIL(kSharedList);
}

// ---------------------------------------------------------------------------
// Stack allocation

void stackalloc_checker_rec::Run(node_rec* root) {
  found = false;
  VisitList(nc::Nil(root)->r);
  if (found) root->nflags |= nf_stackAlloc;
}

void stackalloc_checker_rec::VisitNode(node_rec* n) {
  tree_iterator_rec::VisitNode(n);
  if (n->mode == pcK::nd_sproc && n->sub == pcK::sp_jnew && (n->nflags & nf_stackAlloc) != 0) found = true;
}

// ---------------------------------------------------------------------------
// Node numbers

std::int32_t preorder_number(node_rec* root, node_rec* n) {
  if (root == nullptr) return -1;
  std::unordered_map<node_rec*, std::int32_t> seen;
  std::int32_t next = 0;
  seen.emplace(root, next++);
  NumberList(root->r, seen, next);
  auto it = seen.find(n);
  return it == seen.end() ? -1 : it->second;
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  pcK::Init();
}

}  // namespace opPrepare
