// The copies that the fi triads of a node's successor stand for, emitted at
// the node's end as one parallel assignment.
//
// Every copy reads its source before any destination is written, so a copy
// whose destination another copy still reads waits for that copy (a depth-
// first walk along "is read by" links); a walk that comes back to a copy in
// progress has found a cycle, whose values are rotated instead of moved.
// Copies nothing reads are emitted last, in the order of their fi triads.
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Color_internal.h"

namespace Color {

using namespace detail;

namespace {

enum : std::uint8_t { kPending = 0, kFree = 1, kInProgress = 2, kDone = 3 };

struct FiCopies {
  const EmitMoveFn& emitMove;
  const RotateVarsFn& rotateVars;
  const LocationTestFn& readsLocation;
  std::vector<std::int32_t> dest;
  std::vector<ir::Param*> src;
  std::vector<std::uint8_t> state;
  std::vector<std::int32_t> next;

  std::int32_t Count() const { return static_cast<std::int32_t>(dest.size()); }

  // Whether copy m reads the destination of copy j.
  bool Reads(std::size_t m, std::size_t j) const {
    return state[m] <= kInProgress && dest[m] != dest[j] && readsLocation(dest[j], src[m]);
  }

  // The first copy not done that reads j's destination, -1 none.
  std::int32_t ReaderOf(std::size_t j) const {
    for (std::size_t m = 0; m < dest.size(); ++m)
      if (Reads(m, j)) return static_cast<std::int32_t>(m);
    return -1;
  }

  // Emits every copy that reads j's destination, then j (or, when j closes
  // a cycle, rotates the cycle's values).
  void Sequence(std::size_t j) {
    if (state[j] == kInProgress) {
      Rotate(j);
      return;
    }
    state[j] = kInProgress;
    for (;;) {
      std::int32_t m = ReaderOf(j);
      if (m < 0) {
        emitMove(dest[j], src[j]);
        state[j] = kDone;
        return;
      }
      next[j] = m;
      Sequence(static_cast<std::size_t>(m));
      if (state[j] == kDone) return;  // j was part of a cycle
    }
  }

  void Rotate(std::size_t j) {
    std::vector<std::int32_t> cycle;
    std::size_t u = j;
    do {
      state[u] = kDone;
      cycle.push_back(dest[u]);
      u = static_cast<std::size_t>(next[u]);
    } while (u != j);
    // Copies outside the cycle that read a cycle member's destination read
    // it before the rotation.
    u = j;
    do {
      for (std::int32_t m = ReaderOf(u); m >= 0; m = ReaderOf(u)) Sequence(static_cast<std::size_t>(m));
      u = static_cast<std::size_t>(next[u]);
    } while (u != j);
    rotateVars(cycle, static_cast<std::int32_t>(cycle.size()));
  }
};

}  // namespace

void EmitFiCopies(ir::Proc& p, std::int32_t n, const EmitMoveFn& emitMove, const RotateVarsFn& rotateVars,
                  const LocationTestFn& sameLocation, const LocationTestFn& readsLocation) {
  const ir::NodeType& node = Node(p, n);
  if (node.nSucc != 1) return;
  std::int32_t s = node.succs[0];
  if (Node(p, s).first == nullptr || Node(p, s).first->op != ir::o_fi) return;
  std::int32_t arc = ControlGraph::PredIndex(p, node.succArcs[0]);
  FiCopies c{emitMove, rotateVars, readsLocation, {}, {}, {}, {}};
  for (ir::Triade* f = Node(p, s).first; f != nullptr && f->op == ir::o_fi; f = f->next) {
    ir::Param* x = f->params[arc];
    if (sameLocation(f->res, x)) continue;
    c.dest.push_back(f->res);
    c.src.push_back(x);
  }
  std::size_t count = c.dest.size();
  c.state.assign(count, kPending);
  c.next.assign(count, -1);
  bool waited = false;
  for (std::size_t i = 0; i < count; ++i) {
    if (c.ReaderOf(i) >= 0) waited = true;
    else c.state[i] = kFree;
  }
  if (waited)
    for (std::size_t j = 0; j < count; ++j)
      if (c.state[j] == kPending) c.Sequence(j);
  for (std::size_t i = 0; i < count; ++i) {
    if (c.state[i] != kFree) continue;
    for (std::size_t j = i + 1; j < count; ++j)
      NC_ASSERT_CODE(!readsLocation(c.dest[i], c.src[j]), nc::kAssertBackEnd);
    emitMove(c.dest[i], c.src[i]);
  }
}

}  // namespace Color
