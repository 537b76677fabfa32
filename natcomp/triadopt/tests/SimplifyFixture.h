// Shared set-up of the simplifier's tests: small procedures built on
// parameter locals of any class and size, the tables of edge values that
// every rewrite is run over (MIN_VALUE, MAX_VALUE, -1, 0, NaN, the
// infinities, -0.0 ...), and the check that a pass or a single rule keeps
// what the interpreter computes for each of them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "natcomp/ir/irDump.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {

// Parameter types of the fixtures.
using Type = std::pair<std::uint8_t, std::uint8_t>;
inline constexpr Type kInt{ir::tc_int, 4};
inline constexpr Type kLong{ir::tc_int, 8};
inline constexpr Type kShort{ir::tc_int, 2};
inline constexpr Type kByte{ir::tc_int, 1};
inline constexpr Type kUns{ir::tc_unsigned, 4};
inline constexpr Type kUByte{ir::tc_unsigned, 1};
inline constexpr Type kFloat{ir::tc_float, 4};
inline constexpr Type kDouble{ir::tc_float, 8};

// An operand to build: a local, an integer or real constant, the result of
// a triad built before, or nothing; optionally subtracted (flag byte 1).
struct Opnd {
  enum Kind { kLocal, kInt, kReal, kTriad, kNone } kind = kNone;
  std::int32_t local = -1;
  std::int64_t i = 0;
  double d = 0;
  ir::Triade* t = nullptr;
  std::uint8_t cls = ir::tc_int, size = 4;
  std::uint8_t flags = 0;
};
inline Opnd L(std::int32_t l) { return {Opnd::kLocal, l}; }
inline Opnd I(std::int64_t x, std::uint8_t size = 4, std::uint8_t cls = ir::tc_int) {
  Opnd o{Opnd::kInt};
  o.i = x;
  o.size = size;
  o.cls = cls;
  return o;
}
inline Opnd U(std::int64_t x, std::uint8_t size = 4) { return I(x, size, ir::tc_unsigned); }
inline Opnd R(double x, std::uint8_t size = 8) {
  Opnd o{Opnd::kReal};
  o.d = x;
  o.size = size;
  o.cls = ir::tc_float;
  return o;
}
inline Opnd T(ir::Triade* t) {
  Opnd o{Opnd::kTriad};
  o.t = t;
  return o;
}
inline Opnd Sub(Opnd o) {
  o.flags = 1;
  return o;
}

// Bits of a double or float as the interpreter reads them.
inline std::int64_t Bits(double x, std::uint8_t size) {
  if (size == 4) {
    float f = static_cast<float>(x);
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  std::int64_t b;
  std::memcpy(&b, &x, 8);
  return b;
}

// Edge values of a class and size, as parameter bits.
inline std::vector<std::int64_t> EdgeValues(std::uint8_t cls, std::uint8_t size) {
  if (cls == ir::tc_float) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> xs = {0.0, -0.0, 1.0, -1.0, 2.5, -2.5, 3.0, inf, -inf, std::nan(""), 16777217.0,
                              9007199254740992.0, 1e30, -1e-300, std::numeric_limits<double>::min()};
    if (size == 4) xs.push_back(std::numeric_limits<float>::max());
    else xs.push_back(std::numeric_limits<double>::max());
    std::vector<std::int64_t> out;
    for (double x : xs) out.push_back(Bits(x, size));
    return out;
  }
  std::int64_t lo = size == 8 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t{1} << (8 * size - 1));
  std::int64_t hi = size == 8 ? std::numeric_limits<std::int64_t>::max() : (std::int64_t{1} << (8 * size - 1)) - 1;
  std::vector<std::int64_t> v = {lo, hi, -1, 0, 1, 2, 3, 7, 8, -8, -9, 100, -100, lo + 1, hi - 1};
  if (size >= 4) v.insert(v.end(), {16777217, 0x40000000, -0x40000001, 65536 + 3});
  if (size == 8) v.insert(v.end(), {std::int64_t{1} << 53, (std::int64_t{1} << 53) + 1, std::int64_t{0x7FFFFFFF} + 5});
  return v;
}

class SimplifyTest : public ProgramTest {
public:
  // A parameter local of the class and size.
  std::int32_t Param(const char* name, std::uint8_t cls, std::uint8_t size) {
    std::int32_t l = AddLocal(name, cls, size, -1, ir::lf_param);
    params_.push_back({cls, size});
    return l;
  }
  // Starts a procedure of one node with the parameters given.
  void Begin(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> types) {
    BeginWith(std::vector<std::pair<std::uint8_t, std::uint8_t>>(types));
  }
  void BeginWith(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& types) {
    Fresh();
    params_.clear();
    locals_.clear();
    before_.clear();
    std::int32_t i = 0;
    for (auto [cls, size] : types) {
      std::string name = "x" + std::to_string(i++);
      locals_.push_back(Param(name.c_str(), cls, size));
    }
    FinishLocals();
    ControlGraph::AddNode(P());
  }
  std::int32_t X(std::int32_t i) const { return locals_[static_cast<std::size_t>(i)]; }

  void Fill(ir::Param* q, const Opnd& o) {
    switch (o.kind) {
      case Opnd::kLocal: Local(q, o.local); break;
      case Opnd::kInt: {
        pcK::value_rec* v = Calc::CalcNewValue(static_cast<std::int32_t>(o.i), o.cls, o.size);
        if (o.size == 8) {
          v->set_word(0, static_cast<std::uint32_t>(o.i));
          v->set_word(1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(o.i) >> 32));
        }
        ir::ParConst(q, v);
        break;
      }
      case Opnd::kReal: ir::ParReal(q, Calc::CalcNewReal(o.d, o.size)); break;
      case Opnd::kTriad: ir::ParVarUse(P(), q, o.t->res); break;
      case Opnd::kNone: ir::ParNone(q); break;
    }
    q->opFlags = o.flags;
  }

  // res := op(operands) in node n, of the class and size (operation class
  // and size too unless given).
  ir::Triade* Op(std::int32_t n, std::uint8_t op, std::uint8_t cls, std::uint8_t size, std::vector<Opnd> ops,
                 std::uint8_t opCls = 0xFF, std::uint8_t opSize = 0xFF) {
    ir::Triade* t = Temp(op, static_cast<std::int32_t>(ops.size()), cls, size);
    if (opCls != 0xFF) t->opClass = opCls;
    if (opSize != 0xFF) t->opSize = opSize;
    for (std::size_t i = 0; i < ops.size(); ++i) Fill(t->params[static_cast<std::int32_t>(i)], ops[i]);
    return PutBeforeEnd(n, t);
  }
  // local l := o in node n.
  ir::Triade* Set(std::int32_t n, std::int32_t l, const Opnd& o) {
    const ir::LocalType& loc = P().locals[static_cast<std::size_t>(l)];
    ir::Triade* t = Def(ir::o_assign, l, 1, loc.typeClass, static_cast<std::uint8_t>(loc.size));
    Fill(t->params[0], o);
    return PutBeforeEnd(n, t);
  }
  // A triad without result (checks, stores, branches).
  ir::Triade* Stmt(std::int32_t n, std::uint8_t op, std::uint8_t cls, std::uint8_t size, std::vector<Opnd> ops) {
    ir::Triade* t = Plain(op, static_cast<std::int32_t>(ops.size()), cls, size);
    for (std::size_t i = 0; i < ops.size(); ++i) Fill(t->params[static_cast<std::int32_t>(i)], ops[i]);
    return PutBeforeEnd(n, t);
  }
  ir::Triade* PutBeforeEnd(std::int32_t n, ir::Triade* t) {
    ir::Triade* last = N(n).last;
    if (last != nullptr && (ir::Attr(last->op) & ir::a_endsNode) != 0) ControlGraph::InsertTriadeBefore(P(), t, last);
    else ControlGraph::PutTriadeLast(P(), t, n);
    return t;
  }
  // Ends node n with a return of the operand.
  ir::Triade* Ret(std::int32_t n, const Opnd& o, std::uint8_t cls, std::uint8_t size) {
    ir::Triade* t = Plain(ir::o_ret, 1, cls, size);
    Fill(t->params[0], o);
    ret_ = {cls, size};
    return Put(n, t);
  }
  // A new node; an arc from a to b.
  std::int32_t NewNode() { return ControlGraph::AddNode(P()); }
  void Arc(std::int32_t a, std::int32_t b) { ControlGraph::NewArc(P(), a, b, 1, 0); }
  void Goto(std::int32_t a, std::int32_t b) {
    Put(a, Plain(ir::o_goto, 0, ir::tc_void, 0));
    Arc(a, b);
  }

  // The inputs: every edge value for each parameter (pairs of edge values
  // for two parameters, the first few for more).
  std::vector<interp::Input> Inputs() const {
    std::vector<interp::Input> in;
    std::vector<std::vector<std::int64_t>> values;
    for (auto [cls, size] : params_) values.push_back(EdgeValues(cls, size));
    if (values.empty()) return {interp::Input{}};
    std::vector<std::int64_t> cur;
    std::function<void(std::size_t)> rec = [&](std::size_t i) {
      if (i == values.size()) {
        interp::Input x;
        x.params = cur;
        in.push_back(x);
        return;
      }
      std::size_t limit = values.size() > 2 ? 6 : values[i].size();
      for (std::size_t j = 0; j < std::min(limit, values[i].size()); ++j) {
        cur.push_back(values[i][j]);
        rec(i + 1);
        cur.pop_back();
      }
    };
    rec(0);
    return in;
  }

  // Two outcomes agree: equal, or both return a NaN of the floating return type.
  bool Agree(const interp::Outcome& a, const interp::Outcome& b) const {
    if (a == b) return true;
    if (a.kind != "ret" || b.kind != "ret" || ret_.first != ir::tc_float || a.log != b.log || a.outer != b.outer)
      return false;
    auto isNan = [&](std::uint64_t bits) {
      if (ret_.second == 4) {
        float f;
        auto w = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &w, 4);
        return std::isnan(f);
      }
      double d;
      std::memcpy(&d, &bits, 8);
      return std::isnan(d);
    };
    return isNan(a.value) && isNan(b.value);
  }

  // Converts to SSA form and records the outcomes of every input.
  void Prepare() {
    ControlGraph::KillUnreachableNodes(P(), false);
    Verify("building");
    for (const interp::Input& in : Inputs()) before_.push_back(interp::Run(P(), in));
    ToSSA();
    ssa::FreeLiveAtTop(P());
  }
  // The outcomes now equal those recorded; the dump for the failure.
  void ExpectSameOutcomes(const std::string& after) {
    Verify(after.c_str());
    std::size_t i = 0;
    for (const interp::Input& in : Inputs()) {
      interp::Outcome now = interp::Run(P(), in);
      if (!Agree(now, before_[i])) {
        std::string args;
        for (std::int64_t x : in.params) args += std::to_string(x) + " ";
        ADD_FAILURE() << after << " changed the outcome for (" << args << "): " << now.Text()
                      << "\nbefore: " << before_[i].Text() << "\n"
                      << Dump();
        return;
      }
      ++i;
    }
  }
  std::string Dump() { return irDump::Render(P(), 'm', "test"); }

  // Runs the simplifier and checks the outcomes.
  void Simplify() {
    Optimize::OptimizeGraph(P());
    ExpectSameOutcomes("OptimizeGraph");
  }
  // Runs one triad's rule with the derived graph information it needs.
  ir::Triade* Rule(ir::Triade* t) {
    Optimize::RebuildGraphInfo(P());
    P().opt.changed = P().opt.graphChanged = false;
    ir::Triade* r = Optimize::RuleOf(t->op)(P(), t);
    if (P().opt.graphChanged) Optimize::RebuildGraphInfo(P());
    ExpectSameOutcomes(std::string("the rule of ") + ir::opNames[t->op]);
    return r;
  }

  // The number of triads of the opcode in the procedure.
  std::int32_t Count(std::uint8_t op) {
    std::int32_t k = 0;
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      if (N(n).alive)
        for (ir::Triade* t = N(n).first; t != nullptr; t = t->next) k += t->op == op ? 1 : 0;
    return k;
  }

  std::vector<std::pair<std::uint8_t, std::uint8_t>> params_;
  std::vector<std::int32_t> locals_;
  std::pair<std::uint8_t, std::uint8_t> ret_{ir::tc_int, 4};
  std::vector<interp::Outcome> before_;
};

}  // namespace triadopt_test
