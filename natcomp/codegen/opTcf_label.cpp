// The exception-level labeller: before a procedure is translated it writes
// into label and block nodes the number of try and synchronized levels
// around them (recording walk), and into every level the number of exits
// and gotos that leave it (counting walk).
#include "natcomp/ir/Calc.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace opTcf {

namespace {

constexpr std::uint32_t kMultithread = 0x40;

void SetDepth(node_rec* n, std::int32_t depth) { n->val = Calc::CalcInt(depth, 4); }

[[noreturn]] void FlyingLabel(node_rec* root, node_rec* label) {
  if (xiEnv::info != nullptr) {
    pcK::object_rec* proc = root != nullptr ? root->obj : nullptr;
    nc::String name = proc != nullptr ? proc->ExtName(true, true) : nc::StrOf("");
    xiEnv::info->InfoPrint(nc::Chars("\nINTERNAL ERROR: flying label %x method %s\n"),
                           nc::Args{opPrepare::preorder_number(root, label), name});
  }
  NC_FAIL(nc::kAssertBackEnd);
}

}  // namespace

bool multithreaded() { return (opAttrs::target.option_word & kMultithread) != 0; }

bool is_tcf_node(node_rec* n) {
  switch (n->mode) {
    case pcK::nd_except:
    case pcK::nd_finally: return true;
    case pcK::nd_synchron: return multithreaded();
    default: return false;
  }
}

bool node_depth(node_rec* n, std::int32_t& depth) {
  if (n == nullptr || n->val == nullptr) return false;
  depth = Calc::CalcReadInt(n->val, 4);
  return true;
}

void tcf_labeler_rec::Run(node_rec* root) {
  root_ = root;
  depth = 0;
  recording = true;
  VisitList(nc::Nil(root)->r);
  depth = 0;
  recording = false;
  VisitList(root->r);
  root_ = nullptr;
}

void tcf_labeler_rec::EnterLevel() {
  ++depth;
  if (!recording) counts[static_cast<std::size_t>(nc::Idx(depth, kMaxLevels))] = 0;
}

void tcf_labeler_rec::LeaveLevel(node_rec* n) {
  if (!recording) SetDepth(n, counts[static_cast<std::size_t>(nc::Idx(depth, kMaxLevels))]);
  --depth;
}

void tcf_labeler_rec::VisitNode(node_rec* n) {
  if (n == nullptr) return;
  if (recording) {
    if (n->mode == pcK::nd_label || n->mode == pcK::nd_block) SetDepth(n, depth);
    if (n->mode == pcK::nd_block && n->r != nullptr && n->r->next == nullptr && is_tcf_node(n->r))
      n->nflags |= nf_singleLevel;
  } else {
    std::int32_t left = 0;
    if (n->mode == pcK::nd_exit) {
      std::int32_t target = 0;
      node_rec* block = nc::Nil(n->r);
      NC_ASSERT_CODE(node_depth(block, target), nc::kAssertBackEnd);
      left = depth - target - ((block->nflags & nf_singleLevel) != 0 ? 1 : 0);
    } else if (n->mode == pcK::nd_goto) {
      std::int32_t target = 0;
      if (!node_depth(n->l, target)) FlyingLabel(root_, n->l);
      left = depth - target;
    }
    for (std::int32_t k = left; k >= 1; --k)
      ++counts[static_cast<std::size_t>(nc::Idx(depth - k + 1, kMaxLevels))];
  }
  if (!is_tcf_node(n)) {
    tree_iterator_rec::VisitNode(n);
    return;
  }
  switch (n->mode) {
    case pcK::nd_finally:
      NC_ASSERT_CODE(n->l != nullptr && n->l->mode == pcK::nd_except, nc::kAssertBackEnd);
      VisitExcept(n->l, n->r);
      break;
    case pcK::nd_except: VisitExcept(n, nullptr); break;
    case pcK::nd_synchron:
      VisitList(n->l);
      EnterLevel();
      VisitList(n->r);
      LeaveLevel(n);
      break;
    default: NC_FAIL(nc::kNoBranch);
  }
}

void tcf_labeler_rec::VisitExcept(node_rec* except, node_rec* finally) {
  if (finally != nullptr) {
    NC_ASSERT_CODE((except->nflags & nf_noFrame) == 0, nc::kAssertBackEnd);
    EnterLevel();
    VisitList(except->l);
    VisitList(except->r);
    LeaveLevel(except);
    VisitList(finally);
    return;
  }
  if ((except->nflags & nf_noFrame) != 0) {
    VisitList(except->l);
  } else {
    EnterLevel();
    VisitList(except->l);
    LeaveLevel(except);
  }
  VisitList(except->r);
}

}  // namespace opTcf
