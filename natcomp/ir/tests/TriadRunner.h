// A small evaluator of the triads of one procedure, for the tests of
// expression translation: locals hold compile-time values, every operation
// is done by constant arithmetic (Calc) in the triad's class and size, and
// control follows the branch triads' arcs from node 0 to the o_ret.
// Addresses are numbers; memory is a map from address to the value stored
// there (a word never stored reads as zero).  A run-time check that fails,
// or a division marked as trapping whose divisor is zero, stops the run
// with the name of the check.  Allocations take addresses from a stack
// area (o_alloca) and a heap area (o_new, o_newarr), and a heap array of a
// negative length stops the run as the run-time library would.  Calls it
// does not know.
#pragma once

#include <map>
#include <string>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/util/Fail.h"

namespace expr_test {

class TriadRunner {
public:
  explicit TriadRunner(ir::Proc& proc) : proc_(proc) {}

  void SetLocal(std::int32_t l, pcK::value_rec* v) { locals_[l] = v; }
  void Poke(std::int64_t address, pcK::value_rec* v) { memory_[address] = v; }
  // Where the stack and the heap areas start.
  static constexpr std::int64_t kStackArea = 0x10000;
  static constexpr std::int64_t kHeapArea = 0x40000;
  // The address of local l (its operand kind addr) is kLocalArea + 0x1000 l.
  static constexpr std::int64_t kLocalArea = 0x100000;
  std::int64_t stack_used() const { return stackTop_ - kStackArea; }
  std::int64_t heap_used() const { return heapTop_ - kHeapArea; }
  pcK::value_rec* Peek(std::int64_t address) {
    auto m = memory_.find(address);
    return m != memory_.end() ? m->second : nullptr;
  }
  // The check that stopped the run: "nil", "index", "range", "divide",
  // "negative" (an array of negative length);
  // empty when the run reached its o_ret.
  const std::string& trap() const { return trap_; }

  // Runs the procedure; the value its o_ret returns (NIL without one).
  pcK::value_rec* Run() {
    std::int32_t node = 0, from = ir::kNoNode;
    for (std::int32_t steps = 0; steps < 10000; ++steps) {
      std::int32_t next = ir::kNoNode;
      for (ir::Triade* t = proc_.nodes[static_cast<std::size_t>(node)].first; t != nullptr; t = t->next) {
        switch (t->op) {
          case ir::o_ret: return t->params.empty() ? nullptr : Operand(t->params[0]);
          case ir::o_goto: next = Succ(node, 0); break;
          case ir::o_ifeq:
          case ir::o_ifle: {
            bool holds = Calc::CalcRelation(t->op == ir::o_ifeq ? pcK::sb_equ : pcK::sb_leq, Operand(t->params[0]),
                                            Operand(t->params[1]), t->opClass, t->opSize, false);
            next = Succ(node, holds ? 0 : 1);
            break;
          }
          case ir::o_fi: Result(t, Operand(t->params[PredIndex(node, from)])); break;
          case ir::o_clinit: break;
          case ir::o_chknil:
            if (Number(Operand(t->params[0])) == 0) return Trap("nil");
            break;
          case ir::o_chkge:
            if (Number(Operand(t->params[0])) >= Number(Operand(t->params[1]))) return Trap("index");
            break;
          case ir::o_chkgeu:
            if (static_cast<std::uint32_t>(Number(Operand(t->params[0]))) >=
                static_cast<std::uint32_t>(Number(Operand(t->params[1]))))
              return Trap("index");
            break;
          case ir::o_chklt:
            if (Calc::CalcRelation(pcK::sb_lss, Operand(t->params[0]), Operand(t->params[1]), t->opClass, t->opSize,
                                   false))
              return Trap((t->flags & (1ull << 6)) != 0 ? "range" : "index");
            break;
          case ir::o_storemem: memory_[Number(Operand(t->params[0]))] = Operand(t->params[1]); break;
          case ir::o_clear: break;  // memory never stored reads as zero
          case ir::o_alloca:
            Result(t, Address(stackTop_));
            stackTop_ += Number(Operand(t->params[0]));
            break;
          case ir::o_new: Result(t, Address(heapTop_ += 0x100)); break;
          case ir::o_newarr:
            for (std::int32_t i = 3; i < t->params.size(); ++i)
              if (Number(Operand(t->params[i])) < 0) return Trap("negative");
            Result(t, Address(heapTop_ += 0x100));
            break;
          case ir::o_slash:
          case ir::o_rem:
            if (t->resClass != ir::tc_float && Calc::CalcIsZero(Operand(t->params[1]), t->opClass, t->opSize)) {
              NC_ASSERT((t->flags & ir::tf_mayTrap) != 0);  // an unmarked division by zero
              return Trap("divide");
            }
            Result(t, Evaluate(t));
            break;
          default: Result(t, Evaluate(t)); break;
        }
      }
      NC_ASSERT(next != ir::kNoNode);
      from = node;
      node = next;
    }
    NC_FAIL(nc::kAssertDefault);
  }

private:
  static pcK::value_rec* Address(std::int64_t a) { return Calc::CalcNewValue(static_cast<std::int32_t>(a), ir::tc_int, 4); }
  pcK::value_rec* Trap(const char* what) {
    trap_ = what;
    return nullptr;
  }
  // A value of at most 4 bytes as a signed number (addresses, indexes).
  static std::int64_t Number(pcK::value_rec* v) { return Calc::CalcReadInt(v, 4); }

  std::int32_t Succ(std::int32_t n, std::int32_t i) { return proc_.nodes[static_cast<std::size_t>(n)].succs[i]; }
  std::int32_t PredIndex(std::int32_t n, std::int32_t from) {
    const ir::NodeType& node = proc_.nodes[static_cast<std::size_t>(n)];
    for (std::int32_t i = 0; i < node.nPred; ++i)
      if (node.preds[static_cast<std::size_t>(i)] == from) return i;
    NC_FAIL(nc::kAssertDefault);
  }

  pcK::value_rec* Operand(const ir::Param* p) {
    switch (p->kind) {
      case ir::pk_intconst:
      case ir::pk_realconst: return p->Value();
      case ir::pk_local: return nc::Nil(locals_.at(p->index));
      case ir::pk_addr: return Address(kLocalArea + 0x1000 * p->index + p->offset);
      case ir::pk_var: return nc::Nil(vars_.at(p->index));
      default: NC_FAIL(nc::kAssertDefault);
    }
  }

  void Result(ir::Triade* t, pcK::value_rec* v) {
    if (t->tag == ir::tag_local) locals_[t->res] = v;
    else if (t->tag == ir::tag_var) vars_[t->res] = v;
  }

  static std::uint8_t Arith(std::uint8_t op) {
    switch (op) {
      case ir::o_mul: return pcK::sb_mul;
      case ir::o_slash: return pcK::sb_slash;
      case ir::o_rem: return pcK::sb_rem;
      case ir::o_and: return pcK::sb_and;
      case ir::o_or: return pcK::sb_or;
      case ir::o_xor: return pcK::sb_xor;
      case ir::o_shl: return pcK::sb_shl;
      case ir::o_shr: return pcK::sb_shr;
      case ir::o_sar: return pcK::sb_sar;
      default: NC_FAIL(nc::kAssertDefault);
    }
  }

  pcK::value_rec* Evaluate(ir::Triade* t) {
    const std::uint8_t cls = t->resClass, size = t->resSize;
    switch (t->op) {
      case ir::o_assign: return Operand(t->params[0]);
      case ir::o_conv: return Calc::CalcConvertOp14(Operand(t->params[0]), cls, size);
      case ir::o_cast: return Calc::CalcUnaryOp15(Operand(t->params[0]), cls, size);
      case ir::o_not: return Calc::CalcUnaryOp(pcK::su_not, cls, size, Operand(t->params[0]));
      case ir::o_loadmem: {
        auto m = memory_.find(Number(Operand(t->params[0])));
        return m != memory_.end() ? m->second : Calc::CalcNewValue(0, cls, size);
      }
      case ir::o_add: {
        if (cls == ir::tc_ref) {
          // Address arithmetic: an address plus numbers.
          std::int64_t a = Number(Operand(t->params[0]));
          for (std::int32_t i = 1; i < t->params.size(); ++i)
            a += (t->params[i]->opFlags == 1 ? -1 : 1) * Number(Operand(t->params[i]));
          return Calc::CalcNewValue(static_cast<std::int32_t>(a), ir::tc_int, 4);
        }
        if (t->params.size() == 1) {
          NC_ASSERT(t->params[0]->opFlags == 1);
          return Calc::CalcUnaryOp(pcK::su_neg, cls, size, Operand(t->params[0]));
        }
        pcK::value_rec* acc = Operand(t->params[0]);
        for (std::int32_t i = 1; i < t->params.size(); ++i)
          acc = Calc::CalcArith(t->params[i]->opFlags == 1 ? pcK::sb_minus : pcK::sb_plus, cls, size, acc,
                                Operand(t->params[i]));
        return acc;
      }
      default:
        return Calc::CalcArith(Arith(t->op), cls, size, Operand(t->params[0]), Operand(t->params[1]));
    }
  }

  ir::Proc& proc_;
  std::map<std::int32_t, pcK::value_rec*> locals_;
  std::map<std::int32_t, pcK::value_rec*> vars_;
  std::map<std::int64_t, pcK::value_rec*> memory_;
  std::string trap_;
  std::int64_t stackTop_ = kStackArea;
  std::int64_t heapTop_ = kHeapArea;
};

}  // namespace expr_test
