// A small evaluator of statement trees for the tests: runs a method body
// over whole-number and boolean locals with Java's wrapping arithmetic, so
// that a body can be run before and after the optimiser rewrote it.
// Statements: assignments, evaluations, IF, CASE, WHILE, REPEAT, LOOP,
// EXIT, FOR (bound read once), GOTO to a label of an enclosing sequence,
// RETURN and blocks; expressions: constants, variables, the arithmetic,
// comparison, logical and increment operators, negation, NOT,
// conversions, assignments and replacements.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"

namespace treeopt_test {

class TreeEval {
public:
  std::map<pcK::object_rec*, std::int64_t> vars;
  std::int64_t result = 0;
  std::int64_t steps = 0;  // statements run; a runaway loop stops the evaluation

  // Runs the body (a procedure's value node or a statement sequence).
  std::int64_t Run(pcK::node_rec* body) {
    Signal s = List(body->mode == pcK::nd_proc ? body->r : body);
    if (s.kind == Signal::kGoto || s.kind == Signal::kExit) throw std::runtime_error("jump out of the body");
    return result;
  }

private:
  struct Signal {
    enum Kind { kNormal, kExit, kGoto, kReturn } kind = kNormal;
    pcK::node_rec* target = nullptr;
  };

  static std::int64_t Wrap(pcK::struct_rec* t, std::int64_t v) {
    if (t == nullptr) return v;
    switch (t->mode) {
      case pcK::ty_longint: return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
      case pcK::ty_integer: return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
      case pcK::ty_shortint: return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
      case pcK::ty_uchar: return static_cast<std::uint16_t>(v);
      case pcK::ty_boolean: return v != 0 ? 1 : 0;
      default: return v;
    }
  }

  static std::int64_t Plus(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
  }

  std::int64_t& Slot(pcK::node_rec* target, pcK::object_rec* obj) {
    if (obj == nullptr) {
      if (target == nullptr || target->mode != pcK::nd_var) throw std::runtime_error("target is no variable");
      obj = target->obj;
    }
    return vars[obj];
  }

  Signal List(pcK::node_rec* list) {
    pcK::node_rec* s = list;
    while (s != nullptr) {
      if (++steps > 10000000) throw std::runtime_error("runaway evaluation");
      Signal sig = Stmt(s);
      if (sig.kind == Signal::kGoto) {
        pcK::node_rec* l = list;
        while (l != nullptr && l != sig.target) l = l->next;
        if (l == nullptr) return sig;
        s = l->next;
        continue;
      }
      if (sig.kind != Signal::kNormal) return sig;
      s = s->next;
    }
    return {};
  }

  // A loop's body: TRUE when the loop goes on.
  bool Body(pcK::node_rec* loop, pcK::node_rec* body, Signal& out) {
    Signal sig = List(body);
    if (sig.kind == Signal::kExit && sig.target == loop) return false;
    if (sig.kind != Signal::kNormal) {
      out = sig;
      return false;
    }
    return true;
  }

  Signal Stmt(pcK::node_rec* s) {
    using namespace pcK;
    Signal out;
    switch (s->mode) {
      case nd_null: case nd_label:
        return {};
      case nd_assign: {
        std::int64_t v = Expr(s->r);
        Slot(s->l, s->obj) = Wrap(s->obj != nullptr ? s->obj->type : s->l->type, v);
        return {};
      }
      case nd_eval:
        Expr(s->l);
        return {};
      case nd_binary: case nd_unary:
        Expr(s);
        return {};
      case nd_if:
        return List(Expr(s->l) != 0 ? s->r->l : s->r->r);
      case nd_case: {
        std::int64_t x = Expr(s->l);
        for (node_rec* v = s->r->l; v != nullptr; v = v->next)
          for (node_rec* p = v->l; p != nullptr; p = p->next) {
            std::int64_t low = Int(p->val);
            std::int64_t high = p->l != nullptr ? Int(p->l->val) : low;
            if (low <= x && x <= high) return List(v->r);
          }
        return s->r->mode == nd_caselse ? List(s->r->r) : Signal{};
      }
      case nd_while:
        while (Expr(s->l) != 0)
          if (!Body(s, s->r, out)) break;
        return out;
      case nd_repeat:
        for (;;) {
          if (!Body(s, s->l, out)) break;
          if (Expr(s->r) != 0) break;
        }
        return out;
      case nd_loop:
        while (Body(s, s->r, out)) {
        }
        return out;
      case nd_exit:
        return {Signal::kExit, s->r};
      case nd_goto:
        return {Signal::kGoto, s->l};
      case nd_return:
        if (s->l != nullptr) result = Expr(s->l);
        return {Signal::kReturn, nullptr};
      case nd_block:
        return List(s->r);
      case nd_for: {
        node_rec* range = s->l;
        std::int64_t& v = vars[s->obj];
        v = Wrap(s->obj->type, Expr(range->l));
        std::int64_t limit = Expr(range->r);
        std::int64_t step = range->val != nullptr ? Int(range->val) : 1;
        while (step >= 0 ? v <= limit : v >= limit) {
          if (!Body(s, s->r, out)) return out;
          std::int64_t next = v + step;
          if (Wrap(s->obj->type, next) != next) throw std::runtime_error("FOR control variable wraps");
          v = next;
        }
        return out;
      }
      default:
        throw std::runtime_error("statement the evaluator does not know: " + std::to_string(s->mode));
    }
  }

  static std::int64_t Int(pcK::value_rec* v) {
    auto* i = dynamic_cast<pcNum::int_value*>(v);
    if (i == nullptr) throw std::runtime_error("no whole-number value");
    return i->get_64();
  }

  std::int64_t Expr(pcK::node_rec* n) {
    using namespace pcK;
    switch (n->mode) {
      case nd_value:
        return Wrap(n->type, Int(n->val));
      case nd_var:
        return vars[n->obj];
      case nd_assign: {
        std::int64_t v = Wrap(n->type, Expr(n->r));
        Slot(n->l, n->obj) = v;
        return v;
      }
      case nd_replace:
        Expr(n->l);
        return Expr(n->r);
      case nd_unary: {
        std::int64_t a = Expr(n->l);
        switch (n->sub) {
          case su_neg: return Wrap(n->type, -static_cast<std::uint64_t>(a));
          case su_not: return a == 0 ? 1 : 0;
          case su_conv: case su_cast: return Wrap(n->type, a);
          default: throw std::runtime_error("unary operation the evaluator does not know");
        }
      }
      case nd_binary:
        return Binary(n);
      default:
        throw std::runtime_error("expression the evaluator does not know: " + std::to_string(n->mode));
    }
  }

  std::int64_t Binary(pcK::node_rec* n) {
    using namespace pcK;
    switch (n->sub) {
      case sb_cand: return Expr(n->l) != 0 && Expr(n->r) != 0 ? 1 : 0;
      case sb_cor: return Expr(n->l) != 0 || Expr(n->r) != 0 ? 1 : 0;
      case sb_pre_inc: case sb_pre_dec: case sb_post_inc: case sb_post_dec: {
        std::int64_t& v = Slot(n->l, nullptr);
        std::int64_t d = n->r != nullptr ? Expr(n->r) : 1;
        std::int64_t old = v;
        v = Wrap(n->type, n->sub == sb_pre_inc || n->sub == sb_post_inc ? Plus(v, d) : Plus(v, -d));
        return n->sub == sb_pre_inc || n->sub == sb_pre_dec ? v : old;
      }
      default:
        break;
    }
    std::int64_t a = Expr(n->l);
    std::int64_t b = Expr(n->r);
    switch (n->sub) {
      case sb_plus: return Wrap(n->type, Plus(a, b));
      case sb_minus: return Wrap(n->type, Plus(a, -static_cast<std::uint64_t>(b)));
      case sb_mul: return Wrap(n->type, static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b)));
      case sb_slash: case sb_div:
        if (b == 0) throw std::runtime_error("division by zero");
        return Wrap(n->type, b == -1 ? -static_cast<std::uint64_t>(a) : a / b);
      case sb_rem:
        if (b == 0) throw std::runtime_error("division by zero");
        return b == -1 ? 0 : a % b;
      case sb_and: return a & b;
      case sb_or: return a | b;
      case sb_xor: return a ^ b;
      case sb_equ: return a == b;
      case sb_neq: return a != b;
      case sb_lss: return a < b;
      case sb_leq: return a <= b;
      case sb_gtr: return a > b;
      case sb_geq: return a >= b;
      default: throw std::runtime_error("binary operation the evaluator does not know");
    }
  }
};

}  // namespace treeopt_test
