// The check of a colouring, independent of the colouring's own analyses:
// liveness is recomputed here from the triads, and every definition of a
// coloured variable is compared with the coloured variables live across it.
#include <string>

#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Color_internal.h"

namespace Color {

using namespace detail;
using ir::Param;
using ir::Proc;
using ir::Triade;

namespace {

using Bits = std::vector<std::uint64_t>;

bool Has(const Bits& s, std::int32_t v) { return (s[static_cast<std::size_t>(v) / 64] >> (v % 64) & 1) != 0; }
void Set(Bits& s, std::int32_t v) { s[static_cast<std::size_t>(v) / 64] |= 1ull << (v % 64); }
void Unset(Bits& s, std::int32_t v) { s[static_cast<std::size_t>(v) / 64] &= ~(1ull << (v % 64)); }

template <class F>
void ForEach(const Bits& s, F f) {
  for (std::size_t w = 0; w < s.size(); ++w)
    for (std::uint64_t b = s[w]; b != 0; b &= b - 1) f(static_cast<std::int32_t>(w * 64 + __builtin_ctzll(b)));
}

[[noreturn]] void Fail(int line, const std::string& what) {
  throw nc::InternalFailure("Color_check.cpp", line, nc::kAssertBackEnd, "colouring check: " + what);
}

struct Checker {
  const Proc& p;
  std::int32_t vars;
  std::vector<std::int32_t> rpo;
  std::vector<Bits> in, out;

  explicit Checker(const Proc& proc) : p(proc), vars(proc.nVars) {
    rpo.assign(p.order.begin() + p.orderStart, p.order.begin() + p.nNodes);
  }

  Bits Empty() const { return Bits(static_cast<std::size_t>(vars + 63) / 64, 0); }

  // The variables live on n's outgoing arcs: what the successors need after
  // their fi triads, and the fi operands n supplies.
  Bits AtEnd(std::int32_t n) const {
    Bits live = Empty();
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nSucc; ++i) {
      std::int32_t s = node.succs[static_cast<std::size_t>(i)];
      const Bits& head = in[static_cast<std::size_t>(s)];
      for (std::size_t w = 0; w < live.size(); ++w) live[w] |= head[w];
    }
    for (std::int32_t i = 0; i < node.nSucc; ++i) {
      std::int32_t s = node.succs[static_cast<std::size_t>(i)];
      for (const Triade* f = Node(p, s).first; f != nullptr && f->op == ir::o_fi; f = f->next) Unset(live, f->res);
    }
    for (std::int32_t i = 0; i < node.nSucc; ++i) {
      std::int32_t s = node.succs[static_cast<std::size_t>(i)];
      std::int32_t arc = node.succArcs[static_cast<std::size_t>(i)];
      const ir::NodeType& sn = Node(p, s);
      std::int32_t k = 0;
      while (k < sn.nPred && sn.predArcs[static_cast<std::size_t>(k)] != arc) ++k;
      for (const Triade* f = sn.first; f != nullptr && f->op == ir::o_fi; f = f->next) {
        const Param* q = f->params[k];
        if (IsVarUse(q)) Set(live, q->index);
      }
    }
    return live;
  }

  static void Step(const Triade* t, Bits& live) {
    if (Defines(t)) Unset(live, t->res);
    for (const Param* q : t->params)
      if (IsVarUse(q)) Set(live, q->index);
  }

  void Liveness() {
    in.assign(static_cast<std::size_t>(p.nNodes), Empty());
    out.assign(static_cast<std::size_t>(p.nNodes), Empty());
    for (bool changed = true; changed;) {
      changed = false;
      for (auto it = rpo.rbegin(); it != rpo.rend(); ++it) {
        Bits live = AtEnd(*it);
        for (const Triade* t = Node(p, *it).last; t != nullptr && t->op != ir::o_fi; t = t->prev) Step(t, live);
        if (live != in[static_cast<std::size_t>(*it)]) {
          in[static_cast<std::size_t>(*it)] = live;
          changed = true;
        }
      }
    }
  }

  std::int32_t Size(std::int32_t v) const { return VarSize(p, v); }

  void Conflict(std::int32_t r, std::int32_t u, std::int32_t n, int line) const {
    if (r == u || !IsColoured(p, r) || !IsColoured(p, u)) return;
    const VarHome& a = ColorOf(p).homes[static_cast<std::size_t>(r)];
    const VarHome& b = ColorOf(p).homes[static_cast<std::size_t>(u)];
    if (a.local != b.local || a.offset >= b.offset + Size(u) || b.offset >= a.offset + Size(r)) return;
    Fail(line, "v" + std::to_string(r) + " is defined in node " + std::to_string(n) + " while v" + std::to_string(u) +
                   " is live, and both live in l" + std::to_string(a.local) + " (offsets " + std::to_string(a.offset) +
                   " and " + std::to_string(b.offset) + ")");
  }

  void Homes() const {
    for (std::int32_t v = 0; v < ColorOf(p).coloured; ++v) {
      const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(v)];
      std::string name = "v" + std::to_string(v);
      if (h.local < 0 || h.local >= p.nLocals) Fail(__LINE__, name + " has no home");
      const ir::LocalType& l = p.locals[static_cast<std::size_t>(h.local)];
      if (h.offset < 0 || (l.size > 0 && h.offset + Size(v) > l.size))
        Fail(__LINE__, name + " lies outside its home l" + std::to_string(h.local));
      if (h.cluster < 0 || h.cluster >= ColorOf(p).clusterCount) Fail(__LINE__, name + " is in no cluster");
      const Cluster& c = ColorOf(p).clusters[static_cast<std::size_t>(h.cluster)];
      std::int32_t seen = 0;
      for (std::int32_t m : c.members) seen += m == v ? 1 : 0;
      if (seen != 1) Fail(__LINE__, name + " is not once in its cluster");
    }
    for (std::int32_t c = 0; c < ColorOf(p).clusterCount; ++c) {
      const Cluster& cl = ColorOf(p).clusters[static_cast<std::size_t>(c)];
      if (cl.count != static_cast<std::int32_t>(cl.members.size()) || cl.count == 0)
        Fail(__LINE__, "cluster " + std::to_string(c) + " has a wrong count");
      const VarHome& first = ColorOf(p).homes[static_cast<std::size_t>(cl.members[0])];
      for (std::int32_t m : cl.members)
        if (!IsColoured(p, m) || ColorOf(p).homes[static_cast<std::size_t>(m)].local != first.local ||
            ColorOf(p).homes[static_cast<std::size_t>(m)].offset != first.offset ||
            ColorOf(p).homes[static_cast<std::size_t>(m)].cluster != c)
          Fail(__LINE__, "the members of cluster " + std::to_string(c) + " do not share one home");
    }
  }

  void Lifetimes() {
    Liveness();
    for (std::int32_t n : rpo) {
      Bits live = AtEnd(n);
      const Triade* t = Node(p, n).last;
      for (; t != nullptr && t->op != ir::o_fi; t = t->prev) {
        if (Defines(t) && IsColoured(p, t->res)) ForEach(live, [&](std::int32_t u) { Conflict(t->res, u, n, __LINE__); });
        Step(t, live);
      }
      // The fi results are written together on every incoming arc.
      std::vector<std::int32_t> results;
      for (; t != nullptr; t = t->prev) results.push_back(t->res);
      for (std::int32_t r : results) {
        ForEach(live, [&](std::int32_t u) { Conflict(r, u, n, __LINE__); });
        for (std::int32_t r2 : results)
          if (Has(live, r) || Has(live, r2)) Conflict(r, r2, n, __LINE__);
      }
    }
  }
};

}  // namespace

void CheckColouring(const Proc& p) {
  if (ColorOf(p).coloured <= 0) return;
  Checker c(p);
  c.Homes();
  c.Lifetimes();
}

}  // namespace Color
