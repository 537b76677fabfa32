// The tree pre-pass: iterators that walk a procedure's statement tree once
// each before it is translated and mark what translation needs.
//
// The iterators form a small class family.  This module holds three: the
// side-effect labeller (node flag 0x80 on every expression that holds a
// call, an assignment or an update), the list checker (no statement or
// expression list may be reached from two places: internal error 44444)
// and the stack-allocation checker (node flag 0x4000 on the root when an
// object of the procedure lives on its stack); opTcf holds the
// exception-level labeller.  opTrans::prepare_tree runs them over a
// procedure: exception levels, stack allocation, list check, side effects.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace opPrepare {

using pcK::node_rec;

// Node flags written by the iterators.
enum : std::uint32_t {
  nf_sideEffects = 0x80,  // the expression has side effects
  nf_stackAlloc = 0x4000, // on an nd_sproc sp_jnew: on the stack; on the root: the procedure allocates there
  nf_listMark = 0x80000,  // the list checker's mark, set and cleared within one run
};

class tree_iterator_rec {
public:
  virtual ~tree_iterator_rec() = default;
  // Walks a procedure: VisitList over the root's right operand.
  virtual void Run(node_rec* root);
  // Visits the operands of a node: nd_return only its value (left), nd_goto
  // nothing, every other mode its left and then its right list.
  virtual void VisitNode(node_rec* n);
  // VisitNode for every node of a list (next links).
  virtual void VisitList(node_rec* list);
};

class sidef_labeler_rec : public tree_iterator_rec {
public:
  // The class of the procedure whose tree is labelled (initialised, with
  // its superclasses, while the procedure runs); NIL for a module's own
  // body, whose reads initialise no other class here.
  pcK::struct_rec* host = nullptr;

  void VisitNode(node_rec* n) override;
};

class next_checker_rec : public tree_iterator_rec {
public:
  bool pass = false;  // TRUE in the marking walk, FALSE in the clearing walk

  void Run(node_rec* root) override;
  void VisitNode(node_rec* n) override;

private:
  node_rec* root_ = nullptr;
};

class stackalloc_checker_rec : public tree_iterator_rec {
public:
  bool found = false;

  void Run(node_rec* root) override;
  void VisitNode(node_rec* n) override;
};

// Whether the node itself has a side effect (calls, assignments, updates).
bool has_own_sidef(node_rec* n);

// The pre-order number of node n in the walk from root (the order in which
// the iterators visit nodes), -1 when the walk does not reach it; the
// identity by which diagnostics name a node.
std::int32_t preorder_number(node_rec* root, node_rec* n);

void Init();

}  // namespace opPrepare
