#include "natcomp/triadopt/tests/GraphGen.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/Interp.h"
#include "natcomp/util/BitVect.h"

namespace graphgen {

std::int32_t Choices::Pick(std::int32_t n) {
  if (n <= 1) return 0;
  std::uint32_t v = at_ < size_ ? data_[at_] : 0;
  ++at_;
  if (n > 256 && at_ < size_) v = v << 8 | data_[at_++];
  return static_cast<std::int32_t>(v % static_cast<std::uint32_t>(n));
}

namespace {

using ir::Param;
using ir::Proc;
using ir::Triade;

constexpr std::int64_t kIntConsts[] = {0, 1, -1, 2, 3, 5, 7, 8, 12, 16, 100, INT32_MIN, INT32_MAX, -8};
constexpr std::uint64_t kOutsideTry = 1ull << 18;

class Builder {
public:
  Builder(Proc& p, Choices& c) : p_(p), c_(c) {}

  void Build() {
    auto local = [&](const char* name, std::uint8_t cls, std::int32_t size, std::uint64_t flags) {
      std::int32_t l = ir::NewLocal(p_, nc::StrOf(name), -1, 4);
      ir::LocalType& loc = p_.locals[static_cast<std::size_t>(l)];
      loc.typeClass = cls;
      loc.size = size;
      loc.lflags = flags;
      return l;
    };
    i0_ = local("i0", ir::tc_int, 4, ir::lf_param);
    i1_ = local("i1", ir::tc_int, 4, ir::lf_param);
    a_ = local("a", ir::tc_int, 4, 0);
    b_ = local("b", ir::tc_int, 4, 0);
    l0_ = local("l0", ir::tc_int, 8, ir::lf_param);
    d0_ = local("d0", ir::tc_float, 8, ir::lf_param);
    ir::SetHeapLocations(p_);
    p_.setWidth = p_.nLocals;
    std::int32_t nodes = 2 + c_.Pick(7);
    for (std::int32_t i = 0; i < nodes; ++i) ControlGraph::AddNode(p_);
    // Every own local has a value from the start.
    Assign(0, a_, Const(3));
    Assign(0, b_, Const(-5));
    for (std::int32_t n = 0; n < nodes; ++n) {
      std::int32_t stmts = c_.Pick(5);
      for (std::int32_t k = 0; k < stmts; ++k) Statement(n);
      End(n, nodes);
    }
  }

private:
  std::int32_t IntLocal() {
    const std::int32_t all[] = {i0_, i1_, a_, b_};
    return all[c_.Pick(4)];
  }
  std::int32_t Target() {
    const std::int32_t all[] = {a_, b_, i0_, a_};
    return all[c_.Pick(4)];
  }
  struct Opnd {
    bool local;
    std::int32_t l;
    std::int64_t k;
  };
  Opnd Const(std::int64_t k) { return {false, -1, k}; }
  Opnd IntOpnd() {
    if (c_.Pick(3) == 0) return Const(kIntConsts[c_.Pick(static_cast<std::int32_t>(std::size(kIntConsts)))]);
    return {true, IntLocal(), 0};
  }
  void Fill(Param* q, const Opnd& o, std::uint8_t size = 4, std::uint8_t cls = ir::tc_int) {
    if (o.local) {
      ir::ParLocal(p_, q, o.l);
      return;
    }
    pcK::value_rec* v = Calc::CalcNewValue(static_cast<std::int32_t>(o.k), cls, size);
    if (size == 8) {
      v->set_word(0, static_cast<std::uint32_t>(o.k));
      v->set_word(1, static_cast<std::uint32_t>(static_cast<std::uint64_t>(o.k) >> 32));
    }
    ir::ParConst(q, v);
  }
  void FillReal(Param* q) {
    const double xs[] = {0.0, -0.0, 1.0, 2.0, 0.5, std::numeric_limits<double>::infinity(), std::nan(""), 1e300};
    ir::ParReal(q, Calc::CalcNewReal(xs[c_.Pick(8)], 8));
  }
  Triade* Put(std::int32_t n, Triade* t) {
    ControlGraph::PutTriadeLast(p_, t, n);
    return t;
  }
  Triade* Def(std::uint8_t op, std::int32_t l, std::int32_t k, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    Triade* t = ir::NewTriadeTagged(p_, k, op, ir::tag_local, cls, size);
    t->res = l;
    return t;
  }
  Triade* Temp(std::uint8_t op, std::int32_t k, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    Triade* t = ir::NewTriadeInit(p_, k, op, cls, size);
    ir::SetResultNewVar(p_, t);
    return t;
  }
  void Assign(std::int32_t n, std::int32_t l, const Opnd& o) {
    Triade* t = Def(ir::o_assign, l, 1);
    Fill(t->params[0], o);
    Put(n, t);
  }
  // l := op(operands of the class and size).
  void Binary(std::int32_t n, std::uint8_t op, std::int32_t k) {
    Triade* t = Def(op, Target(), k);
    for (std::int32_t i = 0; i < k; ++i) Fill(t->params[i], IntOpnd());
    Put(n, t);
  }
  Triade* Conv(std::int32_t n, Triade* from, std::uint8_t fc, std::uint8_t fs, std::uint8_t tc, std::uint8_t ts) {
    Triade* t = Temp(ir::o_conv, 1, tc, ts);
    t->opClass = fc;
    t->opSize = fs;
    ir::ParVarUse(p_, t->params[0], from->res);
    return Put(n, t);
  }
  Triade* Load(std::int32_t n, std::int32_t l) {
    const ir::LocalType& loc = p_.locals[static_cast<std::size_t>(l)];
    Triade* t = Temp(ir::o_assign, 1, loc.typeClass, static_cast<std::uint8_t>(loc.size));
    ir::ParLocal(p_, t->params[0], l);
    return Put(n, t);
  }

  void Statement(std::int32_t n) {
    switch (c_.Pick(14)) {
      case 0: Assign(n, Target(), IntOpnd()); break;
      case 1: {
        std::int32_t k = 2 + c_.Pick(3);
        Triade* t = Def(ir::o_add, Target(), k);
        for (std::int32_t i = 0; i < k; ++i) {
          Fill(t->params[i], IntOpnd());
          if (c_.Pick(3) == 0) t->params[i]->opFlags = 1;
        }
        Put(n, t);
        break;
      }
      case 2: Binary(n, ir::o_mul, 2 + c_.Pick(2)); break;
      case 3: {
        const std::uint8_t ops[] = {ir::o_and, ir::o_or, ir::o_xor, ir::o_bic};
        Binary(n, ops[c_.Pick(4)], 2);
        break;
      }
      case 4: {
        const std::uint8_t ops[] = {ir::o_slash, ir::o_rem, ir::o_div, ir::o_mod};
        std::uint8_t op = ops[c_.Pick(4)];
        Triade* t = Def(op, Target(), 2);
        Fill(t->params[0], IntOpnd());
        Fill(t->params[1], c_.Pick(2) == 0 ? Const(kIntConsts[c_.Pick(14)]) : IntOpnd());
        t->flags |= ir::tf_mayTrap | ir::tf_checkOverflow | kOutsideTry;
        Put(n, t);
        break;
      }
      case 5: {
        const std::uint8_t ops[] = {ir::o_shl, ir::o_shr, ir::o_sar};
        Binary(n, ops[c_.Pick(3)], 2);
        break;
      }
      case 6: {  // through a narrower or wider type and back
        const std::pair<std::uint8_t, std::uint8_t> mids[] = {
            {ir::tc_int, 2}, {ir::tc_int, 1}, {ir::tc_unsigned, 2}, {ir::tc_int, 8}, {ir::tc_unsigned, 1}};
        auto [mc, ms] = mids[c_.Pick(5)];
        Triade* x = Load(n, IntLocal());
        Triade* m = Conv(n, x, ir::tc_int, 4, mc, ms);
        if (c_.Pick(2) == 0) {
          Triade* k = Temp(ir::o_xor, 2, mc, ms);
          ir::ParVarUse(p_, k->params[0], m->res);
          std::int64_t bits = c_.Pick(2) == 0 ? 0x103 : 3;
          if (ms < 8) bits &= (std::int64_t{1} << (8 * ms - 1)) - 1;
          Fill(k->params[1], Const(bits), ms, mc);
          m = Put(n, k);
        }
        Triade* back = Def(ir::o_conv, Target(), 1);
        back->opClass = mc;
        back->opSize = ms;
        ir::ParVarUse(p_, back->params[0], m->res);
        Put(n, back);
        break;
      }
      case 7: {  // long arithmetic
        const std::uint8_t ops[] = {ir::o_add, ir::o_mul, ir::o_slash, ir::o_xor};
        std::uint8_t op = ops[c_.Pick(4)];
        Triade* t = Def(op, l0_, 2, ir::tc_int, 8);
        ir::ParLocal(p_, t->params[0], l0_);
        Fill(t->params[1], Const(kIntConsts[c_.Pick(14)]), 8);
        if (op == ir::o_slash) t->flags |= ir::tf_mayTrap | ir::tf_checkOverflow | kOutsideTry;
        Put(n, t);
        Triade* x = Load(n, l0_);
        Triade* back = Def(ir::o_conv, Target(), 1);
        back->opClass = ir::tc_int;
        back->opSize = 8;
        ir::ParVarUse(p_, back->params[0], x->res);
        Put(n, back);
        break;
      }
      case 8: {  // floating arithmetic, then back to int as Java converts
        const std::uint8_t ops[] = {ir::o_add, ir::o_mul, ir::o_slash, ir::o_add};
        std::uint8_t op = ops[c_.Pick(4)];
        Triade* t = Def(op, d0_, 2, ir::tc_float, 8);
        if (c_.Pick(2) == 0) {
          ir::ParLocal(p_, t->params[0], d0_);
          FillReal(t->params[1]);
        } else {
          FillReal(t->params[0]);
          ir::ParLocal(p_, t->params[1], d0_);
        }
        if (op == ir::o_add && c_.Pick(2) == 0) t->params[1]->opFlags = 1;
        Put(n, t);
        Triade* x = Load(n, d0_);
        Triade* back = Def(ir::o_conv, Target(), 1);
        back->opClass = ir::tc_float;
        back->opSize = 8;
        ir::ParVarUse(p_, back->params[0], x->res);
        Put(n, back);
        break;
      }
      case 9: {
        const std::uint8_t ops[] = {ir::o_neg, ir::o_abs, ir::o_not, ir::o_sgnext};
        Triade* t = Def(ops[c_.Pick(4)], Target(), 1);
        Fill(t->params[0], IntOpnd());
        Put(n, t);
        break;
      }
      case 10: {
        Triade* t = Def(c_.Pick(2) == 0 ? ir::o_seleq : ir::o_selle, Target(), 4);
        Fill(t->params[0], IntOpnd());
        Fill(t->params[1], IntOpnd());
        Fill(t->params[2], Const(kIntConsts[c_.Pick(14)]));
        Fill(t->params[3], Const(kIntConsts[c_.Pick(14)]));
        Put(n, t);
        break;
      }
      case 11: {
        const std::uint8_t ops[] = {ir::o_chklt, ir::o_chkge, ir::o_chkgeu};
        Triade* t = ir::NewTriadeInit(p_, 2, ops[c_.Pick(3)], ir::tc_int, 4);
        Fill(t->params[0], IntOpnd());
        Fill(t->params[1], IntOpnd());
        t->flags |= kOutsideTry | (c_.Pick(2) == 0 ? 1ull << 5 : 0);
        Put(n, t);
        break;
      }
      case 12: {  // the interpreter logs what it is given
        Triade* t = Def(ir::o_call, Target(), 2);
        t->params[0]->kind = ir::pk_proc;
        t->params[0]->index = interp::kObserve;
        t->params[0]->typeClass = ir::tc_ref;
        t->params[0]->size = 4;
        Fill(t->params[1], IntOpnd());
        t->flags |= kOutsideTry;
        Put(n, t);
        break;
      }
      default: {  // a low-bit test kept in a local
        Triade* t = Def(ir::o_and, Target(), 2);
        Fill(t->params[0], IntOpnd());
        Fill(t->params[1], Const(1));
        Put(n, t);
        break;
      }
    }
  }

  void Branch(std::int32_t n, std::uint8_t op, std::int32_t yes, std::int32_t no) {
    Triade* t = ir::NewTriadeInit(p_, 2, op, ir::tc_int, 4);
    Fill(t->params[0], IntOpnd());
    Fill(t->params[1], IntOpnd());
    if (op == ir::o_ifle && c_.Pick(4) == 0) t->flags |= 1ull << 30;
    Put(n, t);
    ControlGraph::NewArc(p_, n, yes, 1, 0);
    ControlGraph::NewArc(p_, n, no, 1, 0);
  }

  void End(std::int32_t n, std::int32_t nodes) {
    auto succ = [&] { return 1 + c_.Pick(nodes - 1); };
    switch (c_.Pick(7)) {
      case 0:
      case 1: {
        Triade* t = ir::NewTriadeInit(p_, 1, ir::o_ret, ir::tc_int, 4);
        Fill(t->params[0], IntOpnd());
        Put(n, t);
        break;
      }
      case 2:
        ControlGraph::AddGoto(p_, n);
        ControlGraph::NewArc(p_, n, succ(), 1, 0);
        break;
      case 3: Branch(n, ir::o_ifeq, succ(), succ()); break;
      case 4: Branch(n, ir::o_ifle, succ(), succ()); break;
      case 5: {  // a run of equality tests of consecutive constants
        std::int32_t x = IntLocal();
        std::int64_t k = kIntConsts[c_.Pick(14)];
        std::int32_t at = n;
        std::int32_t links = 3 + c_.Pick(3);
        for (std::int32_t i = 0; i < links; ++i) {
          Triade* t = ir::NewTriadeInit(p_, 2, ir::o_ifeq, ir::tc_int, 4);
          ir::ParLocal(p_, t->params[0], x);
          Fill(t->params[1], Const(static_cast<std::int32_t>(k + i)));
          Put(at, t);
          ControlGraph::NewArc(p_, at, succ(), 1, 0);
          std::int32_t next = i + 1 < links ? ControlGraph::AddNode(p_) : succ();
          ControlGraph::NewArc(p_, at, next, 1, 0);
          if (i + 1 < links) at = next;
        }
        break;
      }
      default: {  // (x AND 1) = c
        Triade* a = Temp(ir::o_and, 2);
        Fill(a->params[0], IntOpnd());
        Fill(a->params[1], Const(1));
        Put(n, a);
        Triade* t = ir::NewTriadeInit(p_, 2, ir::o_ifeq, ir::tc_int, 4);
        ir::ParVarUse(p_, t->params[0], a->res);
        Fill(t->params[1], Const(c_.Pick(3)));
        Put(n, t);
        ControlGraph::NewArc(p_, n, succ(), 1, 0);
        ControlGraph::NewArc(p_, n, succ(), 1, 0);
        break;
      }
    }
  }

  Proc& p_;
  Choices& c_;
  std::int32_t i0_ = -1, i1_ = -1, a_ = -1, b_ = -1, l0_ = -1, d0_ = -1;
};

std::vector<interp::Input> Arguments() {
  std::vector<interp::Input> in;
  const std::int64_t ints[][2] = {{0, 1}, {5, -3}, {-1, 2}, {INT32_MIN, -1}, {INT32_MAX, 7}, {100, 100}};
  const double reals[] = {1.5, -0.0, std::numeric_limits<double>::infinity(), std::nan(""), 9007199254740992.0, 0.0};
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    interp::Input x;
    double d = reals[i];
    std::int64_t bits;
    std::memcpy(&bits, &d, 8);
    x.params = {ints[i][0], ints[i][1], ints[i][0] * 3 - 2, bits};
    x.maxNodes = 300;
    in.push_back(x);
  }
  return in;
}

void Verify(Proc& p, const char* after) {
  try {
    ControlGraph::CheckCorrectness(p);
    ControlGraph::CheckInvariants(p);
  } catch (const nc::InternalFailure& e) {
    throw std::runtime_error(std::string("verifier after ") + after + ": " + e.what() + "\n" +
                             irDump::Render(p, 'm', after));
  }
}

}  // namespace

void Build(Proc& p, Choices& c) { Builder(p, c).Build(); }

std::string Check(const std::uint8_t* data, std::size_t size, bool* usable) {
  if (usable != nullptr) *usable = false;
  auto proc = std::make_unique<Proc>();
  Proc& p = *proc;
  ControlGraph::NewGraph(p);
  ir::NewLocals(p);
  ControlGraph::Init(p);
  Choices c(data, size);
  Build(p, c);
  ControlGraph::KillUnreachableNodes(p, false);
  Verify(p, "building");
  std::vector<interp::Outcome> before;
  for (const interp::Input& in : Arguments()) {
    before.push_back(interp::Run(p, in));
    const std::string& k = before.back().kind;
    if (k == "limit" || k == "unsupported" || k == "undefined") return {};
  }
  if (usable != nullptr) *usable = true;
  std::string program = irDump::Render(p, 'b', "built");
  Optimize::Init(p);
  Optimize::FindCondMoves(p);
  Verify(p, "FindCondMoves");
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::FindDominators(p);
  Optimize::OptimizeReturns(p);
  Verify(p, "OptimizeReturns");
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::FindDominators(p);
  Optimize::Init(p);
  ssa::ConvertToSSA(p);
  ssa::FreeLiveAtTop(p);
  Verify(p, "ConvertToSSA");
  KillDead::KillDeadCode(p);
  Verify(p, "KillDeadCode");
  p.opt.afterRound = [](Proc& q) { Verify(q, "a round of OptimizeGraph"); };
  p.opt.machineLevel = false;
  Optimize::OptimizeGraph(p);
  Optimize::FindIfChains(p);
  Verify(p, "FindIfChains");
  Optimize::FindOdds(p);
  Verify(p, "FindOdds");
  Optimize::FindExtraDeps(p);
  Verify(p, "FindExtraDeps");
  Optimize::OptimizeGraph(p);
  p.opt.machineLevel = true;
  Optimize::OptimizeGraph(p);
  Optimize::Done(p);
  std::size_t i = 0;
  for (const interp::Input& in : Arguments()) {
    interp::Outcome after = interp::Run(p, in);
    if (!(after == before[i])) {
      std::string args;
      for (std::int64_t x : in.params) args += std::to_string(x) + " ";
      return "outcome for (" + args + ") after the simplifier: " + after.Text() + "\nbefore: " + before[i].Text() +
             "\n" + program + "\n" + irDump::Render(p, 'O', "simplified");
    }
    ++i;
  }
  return {};
}

}  // namespace graphgen
