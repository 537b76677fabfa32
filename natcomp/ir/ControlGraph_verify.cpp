// The graph verifier (CheckCorrectness) and the invariant checker.
//
// CheckCorrectness checks what the passes promise each other: operand
// classes and sizes against the opcode rules, fi arity, constant types,
// definitions that dominate their uses, node ends that fit the successor
// counts, no node-ending triad inside a node; then it reports locals that
// may be loaded before any store.  CheckInvariants checks the bookkeeping
// that CheckCorrectness takes for granted: the arc table against the node
// lists, the triad lists, the use lists.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph_internal.h"
#include "natcomp/ir/ControlGraph_sets.h"
#include "natcomp/util/Module.h"
#include "natcomp/util/ScratchHeap.h"

namespace ControlGraph {

using namespace detail;
using ir::Param;

namespace {

// Class names as the verifier prints them (six-character fields).
constexpr const char* kClassNames[ir::kTypeClasses] = {"inv",   "void ", " int ", "unsg ", "float", "cplx ",
                                                       " ref ", " arr ", " rec ", "flarr", "t_ZZ", "t_RR"};

const char* ClassName(std::uint8_t c) { return kClassNames[nc::Idx<int>(c, ir::kTypeClasses)]; }
int SignedSize(std::int32_t s) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(s)); }

std::string Format(const char* format, auto... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Prints the diagnostic and stops with the code.
[[noreturn]] void Fail(const std::string& text, int code, int line) {
  Print(text);
  nc::AssertFailed(__FILE__, line, code);
}
#define VERIFY_FAIL(text, code) Fail((text), (code), __LINE__)

// The scratch region of CheckLocalLoads, emptied after every run.
nc::ScratchHeap* region = nullptr;

// Required successor count of a node ending in op: -1 not checked, -2 one
// or two, -3 no such node end.
std::int32_t RequiredSuccessors(std::uint8_t op) {
  switch (op) {
    case ir::o_ret:
    case ir::o_halt:
    case ir::o_trap:
    case ir::o_retval: return 0;
    case ir::o_goto: return 1;
    case ir::o_forend:
    case ir::o_ifeq:
    case ir::o_ifle:
    case ir::o_iftest:
    case ir::o_ifbit:
    case ir::o_ifodd:
    case ir::o_fifle:
    case ir::o_fifeq:
    case ir::o_cmpxchg: return 2;
    case ir::o_for: return -2;
    case ir::o_case:
    case ir::o_call: return -1;
    default: return -3;
  }
}

}  // namespace

void CheckTriade(Proc& p, Triade* t) {
  if (t->params.empty()) return;
  if (t->op == ir::o_fi && t->params.size() != Node(p, t->node).nPred)
    VERIFY_FAIL(Format("\nINTERNAL ERROR: Wrong fi param amount in triade %d.%d\n", t->node, TriadeIndex(t)), kVerify);
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    const Param* q = t->params[i];
    if (q->kind == ir::pk_none) continue;
    std::uint8_t needClass = ir::ParamTypeNeeded(t, i);
    std::uint8_t needSize = ir::ParamSizeNeeded(t, i);
    auto bad = [&](std::uint8_t gotClass, std::uint8_t gotSize) {
      VERIFY_FAIL(Format("\nBad Param #%d in triade %d.%d\nNeeded %s%d got %s%d\n", i, t->node, TriadeIndex(t),
                         ClassName(needClass), SignedSize(needSize), ClassName(gotClass), SignedSize(gotSize)),
                  kVerify);
    };
    if (q->typeClass != needClass || q->size != needSize) bad(q->typeClass, q->size);
    if (q->kind == ir::pk_var) {
      const Triade* def = nc::Nil(p.vars[static_cast<std::size_t>(nc::Idx(q->index, p.nVars))].def);
      if (def->resClass != q->typeClass || def->resSize != q->size) bad(def->resClass, def->resSize);
    }
    if (q->kind == ir::pk_intconst || q->kind == ir::pk_realconst) {
      std::uint8_t valueClass = Calc::CalcTypeClass(q->Value());
      std::int8_t valueSize = Calc::CalcSize(q->Value());
      if (valueClass != q->typeClass || valueSize != static_cast<std::int8_t>(q->size))
        VERIFY_FAIL(Format("\nBad Value type %s%d for param %s%d in triade %d.%d param #%d \n", ClassName(valueClass),
                           valueSize, ClassName(q->typeClass), SignedSize(q->size), t->node, TriadeIndex(t), i),
                    kVerify);
    }
  }
}

std::int32_t CheckLocalLoads(Proc& p) {
  bool own = false;
  for (std::int32_t l = 0; l < p.nLocals && !own; ++l) own = !ir::IsOuterLocal(p, l);
  if (!own) return 0;
  auto ignored = [&p](std::int32_t l) { return ir::IsOuterLocal(p, l) || ir::IsParamLocal(p, l); };
  SettleOrder(p);
  std::vector<BitVect::BitVect> live(static_cast<std::size_t>(p.nNodes), nullptr);
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k)
    live[static_cast<std::size_t>(OrderAt(p, k))] = BitVect::BitVectNewIn(region, p.nLocals, false);
  BitVect::BitVect work = BitVect::BitVectNewIn(region, p.nLocals, false);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::int32_t k = p.nNodes - 1; k >= p.orderStart; --k) {
      std::int32_t n = OrderAt(p, k);
      const ir::NodeType& node = Node(p, n);
      BitVect::BitVectFill(work, false, p.nLocals);
      for (std::int32_t i = 0; i < node.nSucc; ++i) {
        std::int32_t s = At(node.succs, i);
        if (!Node(p, s).handlerEntry) BitVect::BitVectOr(work, live[static_cast<std::size_t>(s)], work);
      }
      for (const Triade* t = node.last; t != nullptr; t = t->prev) {
        if (t->tag == ir::tag_local) BitVect::BitVectExcl(work, nc::Idx(t->res, p.nLocals));
        else if (t->op == ir::o_store && !ignored(t->res)) BitVect::BitVectExcl(work, t->res);
        if (t->op == ir::o_load && !node.handlerEntry) {
          std::int32_t l = t->params[0]->index;
          if (!ignored(l)) BitVect::BitVectIncl(work, nc::Idx(l, p.nLocals));
        }
      }
      if (BitVect::BitVectOrChanged(live[static_cast<std::size_t>(n)], work)) grew = true;
    }
  }
  std::int32_t reported = 0;
  for (std::int32_t l = 0; l < p.nLocals; ++l) {
    if (!BitVect::BitVectIn(live[0], l)) continue;
    const nc::String& name = p.locals[static_cast<std::size_t>(l)].name;
    Print("\nWrong o_load of local ");
    Print(name != nullptr && name->TextLength() > 0 ? std::string(name->Text()) + "\n" : Format("tmp%d\n", l));
    ++reported;
  }
  region->Reset();
  return reported;
}

std::int32_t CheckCorrectness(Proc& p) {
  EnsureOrder(p);
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k)
    for (Triade* t = Node(p, OrderAt(p, k)).first; t != nullptr; t = t->next) CheckTriade(p, t);
  FindDominators(p);
  for (std::int32_t v = 0; v < p.nVars; ++v) {
    const ir::VarInfoType& var = p.vars[static_cast<std::size_t>(v)];
    std::int32_t defNode = var.def != nullptr ? var.def->node : ir::kNoNode;
    for (const Param* u = var.firstUse; u != nullptr; u = u->nextUse) {
      const Triade* user = nc::Nil(u->triade);
      // A use in a node the walk from the entry does not reach never runs
      // (as the triads checked above, those of reached nodes alone).
      if (user->op == ir::o_fi || (user->node != ir::kNoNode && !Node(p, user->node).reached)) continue;
      bool ok = defNode != ir::kNoNode && user->node != ir::kNoNode && Dominates(p, defNode, user->node);
      if (!ok)
        VERIFY_FAIL(Format("\nBad Liveness of variable %d - def in %d, use in %d\n", v, defNode, user->node), kVerify);
    }
  }
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    const ir::NodeType& node = Node(p, n);
    const Triade* t = node.last;
    if (t == nullptr || t->op == ir::o_case || t->op == ir::o_call || (t->flags & ir::tf_noReturn) != 0) continue;
    if (t->op == ir::o_for) {
      NC_ASSERT_CODE(node.nSucc == 1 || node.nSucc == 2, kVerify);
      continue;
    }
    bool noReturn = false;
    for (const Triade* q = node.first; q != nullptr; q = q->next) noReturn = noReturn || (q->flags & ir::tf_noReturn) != 0;
    if (noReturn) continue;
    std::int32_t need = RequiredSuccessors(t->op);
    NC_ASSERT_CODE(need >= 0, t->op);
    NC_ASSERT_CODE(node.nSucc == need, n);
  }
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    const Triade* last = Node(p, n).last;
    if (last == nullptr) continue;
    for (const Triade* t = last->prev; t != nullptr; t = t->prev) NC_ASSERT_CODE((ir::Attr(t->op) & ir::a_endsNode) == 0, n);
  }
  return CheckLocalLoads(p);
}

// ---------------------------------------------------------------------------
// Invariants

namespace {
[[noreturn]] void Broken(const std::string& what, int line) {
  throw nc::InternalFailure("ControlGraph_verify.cpp", line, kVerify, "IR invariant broken: " + what);
}
#define BROKEN(...) Broken(Format(__VA_ARGS__), __LINE__)

// A triad whose operands are marked renewed: each has the null position
// and no last-use mark, and its uses of each variable lead that variable's
// list, the last operand's first.
void CheckRenewed(const Proc& p, const Triade* t) {
  std::unordered_map<std::int32_t, const Param*> next;  // by variable: the use its list must show next
  for (std::int32_t i = t->params.size() - 1; i >= 0; --i) {
    const Param* q = t->params[i];
    const xiEnv::TPOS& pos = q->pos;
    if (pos.line != xiEnv::nullPos.line || pos.file != xiEnv::nullPos.file || pos.col != xiEnv::nullPos.col ||
        q->lastUse != 0)
      BROKEN("operand %d of triad %d.%d is marked renewed but has a position or a last-use mark", i, t->node,
             TriadeIndex(t));
    if (q->kind != ir::pk_var || q->index < 0 || q->index >= p.nVars) continue;
    auto [at, first] = next.try_emplace(q->index, p.vars[static_cast<std::size_t>(q->index)].firstUse);
    if (at->second != q)
      BROKEN("operand %d of triad %d.%d is marked renewed but its use is not in front of the list", i, t->node,
             TriadeIndex(t));
    at->second = q->nextUse;
  }
}
}  // namespace

void CheckInvariants(const Proc& p) {
  std::vector<std::int32_t> inSucc(static_cast<std::size_t>(p.nArcs), 0), inPred(static_cast<std::size_t>(p.nArcs), 0);
  std::unordered_set<const Triade*> linked;
  std::unordered_map<const Param*, bool> varUses;  // kind-8 operands of linked triads: met in a use list
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    if (!node.alive) {
      if (node.nPred != 0 || node.nSucc != 0 || node.first != nullptr)
        BROKEN("dead node %d keeps arcs or triads", n);
      continue;
    }
    if (node.nPred > static_cast<std::int32_t>(std::min(node.predArcs.size(), node.preds.size())) ||
        node.nSucc > static_cast<std::int32_t>(std::min(node.succArcs.size(), node.succs.size())))
      BROKEN("node %d counts more arcs than its lists hold", n);
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t a = node.predArcs[static_cast<std::size_t>(i)];
      if (a < 0 || a >= p.nArcs || p.arcs[static_cast<std::size_t>(a)].to != n ||
          p.arcs[static_cast<std::size_t>(a)].from != node.preds[static_cast<std::size_t>(i)])
        BROKEN("predecessor %d of node %d (arc %d) does not match the arc table", i, n, a);
      ++inPred[static_cast<std::size_t>(a)];
    }
    for (std::int32_t i = 0; i < node.nSucc; ++i) {
      std::int32_t a = node.succArcs[static_cast<std::size_t>(i)];
      if (a < 0 || a >= p.nArcs || p.arcs[static_cast<std::size_t>(a)].from != n ||
          p.arcs[static_cast<std::size_t>(a)].to != node.succs[static_cast<std::size_t>(i)])
        BROKEN("successor %d of node %d (arc %d) does not match the arc table", i, n, a);
      ++inSucc[static_cast<std::size_t>(a)];
    }
    const Triade* prev = nullptr;
    for (const Triade* t = node.first; t != nullptr; prev = t, t = t->next) {
      if (!linked.insert(t).second) BROKEN("a triad appears twice in the lists (node %d)", n);
      if (t->prev != prev) BROKEN("triad %d.%d has a wrong previous link", n, TriadeIndex(t));
      if (t->node != n) BROKEN("triad in node %d says node %d", n, t->node);
      if (prev != nullptr && prev->rank >= t->rank)
        BROKEN("triad %d.%d does not rank after the one before it", n, TriadeIndex(t));
      if (prev != nullptr && node.evenRanks && t->rank - prev->rank != ControlGraph::kRankStep)
        BROKEN("triad %d.%d is not ranked one step after the one before it", n, TriadeIndex(t));
      if (t->op == ir::o_fi && t->params.size() != node.nPred)
        BROKEN("fi %d.%d has %d operands for %d predecessors", n, TriadeIndex(t), t->params.size(), node.nPred);
      for (std::int32_t i = 0; i < t->params.size(); ++i) {
        const Param* q = t->params[i];
        if (q->triade != t || q->paramNo != i) BROKEN("operand %d of triad %d.%d names another owner", i, n, TriadeIndex(t));
        if (q->kind != ir::pk_var) continue;
        if (q->index < 0 || q->index >= p.nVars) BROKEN("operand %d of triad %d.%d uses no variable", i, n, TriadeIndex(t));
        varUses.emplace(q, false);
      }
      if (t->params.Renewed()) CheckRenewed(p, t);
    }
    if (node.last != prev) BROKEN("node %d's last triad is not the end of its list", n);
  }
  for (std::int32_t a = 0; a < p.nArcs; ++a) {
    const ir::ArcType& arc = p.arcs[static_cast<std::size_t>(a)];
    std::int32_t expected = arc.to != 0 ? 1 : 0;
    if (inSucc[static_cast<std::size_t>(a)] != expected || inPred[static_cast<std::size_t>(a)] != expected)
      BROKEN("arc %d (%d -> %d) is listed %d times as a successor, %d times as a predecessor", a, arc.from, arc.to,
             inSucc[static_cast<std::size_t>(a)], inPred[static_cast<std::size_t>(a)]);
    if (arc.to != 0 && (arc.from < 0 || arc.from >= p.nNodes || !p.nodes[static_cast<std::size_t>(arc.from)].alive ||
                        arc.to >= p.nNodes || !p.nodes[static_cast<std::size_t>(arc.to)].alive))
      BROKEN("arc %d joins a dead node", a);
  }
  for (std::int32_t v = 0; v < p.nVars; ++v) {
    const ir::VarInfoType& var = p.vars[static_cast<std::size_t>(v)];
    const Param* prev = nullptr;
    for (const Param* u = var.firstUse; u != nullptr; prev = u, u = u->nextUse) {
      if (u->prevUse != prev) BROKEN("use list of variable %d has a wrong previous link", v);
      if (u->kind != ir::pk_var || u->index != v) BROKEN("use list of variable %d holds an operand of another", v);
      auto found = varUses.find(u);
      if (found == varUses.end()) BROKEN("use list of variable %d holds an operand of no triad in the graph", v);
      if (found->second) BROKEN("an operand is twice in the use list of variable %d", v);
      found->second = true;
      if (var.nextFree != -1) BROKEN("variable %d is free but still used", v);
    }
  }
  for (const auto& [use, met] : varUses)
    if (!met) BROKEN("a use of variable %d is missing from its use list", use->index);
}

}  // namespace ControlGraph

namespace ControlGraph::detail {
void InitVerifier() {
  if (region == nullptr) region = nc::New<nc::ScratchHeap>();
}
}  // namespace ControlGraph::detail
