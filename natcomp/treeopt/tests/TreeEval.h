// A small evaluator of statement trees for the tests: runs a method body
// over whole-number and boolean locals with Java's wrapping arithmetic, so
// that a body can be run before and after the optimiser rewrote it.
// Statements: assignments, evaluations, IF, CASE, WHILE, REPEAT, LOOP,
// EXIT, FOR (bound read once), GOTO to a label of an enclosing sequence,
// RETURN and blocks; expressions: constants, variables, the arithmetic,
// comparison, logical and increment operators, negation, NOT,
// conversions, assignments and replacements.
//
// Calls and Java objects as far as the call and loop tests need them:
// direct calls of procedures with bodies and of the root class's
// constructor, which does nothing (each activation with its own
// parameters and locals), returns that leave an inlined block, a return
// whose value is the statement chain of an eliminated tail call, THROW
// (ends the run with Thrown), arrays of whole numbers made by sp_jnew with
// their length, fields of objects made by sp_jnew, and index and null
// checks: a checked access out of range or through null throws, an
// unchecked one is an error of the optimiser (OutOfBounds).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcO.h"

namespace treeopt_test {

// A Java exception thrown by the evaluated code (what names it).
struct Thrown : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// An access past an array's end or through null that no check guards.
struct OutOfBounds : std::logic_error {
  using std::logic_error::logic_error;
};

class TreeEval {
public:
  std::map<pcK::object_rec*, std::int64_t> vars;
  std::int64_t result = 0;
  std::int64_t steps = 0;  // statements run; a runaway loop stops the evaluation
  std::int64_t depth = 0;  // calls active
  std::int64_t maxDepth = 0;
  std::vector<std::vector<std::int64_t>> arrays{{}};  // reference k > 0: arrays[k]
  std::map<std::pair<std::int64_t, pcK::object_rec*>, std::int64_t> fields;

  // Runs the body (a procedure's value node or a statement sequence).
  std::int64_t Run(pcK::node_rec* body) {
    Signal s = List(body->mode == pcK::nd_proc ? body->r : body);
    if (s.kind == Signal::kGoto || s.kind == Signal::kExit) throw std::runtime_error("jump out of the body");
    return result;
  }

  // A new array of the length, all zero; its reference.
  std::int64_t NewArray(std::int64_t length) {
    if (length < 0) throw Thrown("NegativeArraySizeException");
    arrays.emplace_back(static_cast<std::size_t>(length), 0);
    return static_cast<std::int64_t>(arrays.size() - 1);
  }

  // Calls the procedure with the arguments; its result.
  std::int64_t Call(pcK::object_rec* p, const std::vector<std::int64_t>& args) {
    if (p->val == nullptr) {
      // The root class's constructor does nothing.
      if (p->name != nullptr && p->name->Text() == "<init>" && p->host != nullptr && p->host->mode == pcK::ty_record &&
          p->host->base == nullptr)
        return 0;
      throw std::runtime_error("call of a procedure without body");
    }
    if (++depth > 2000) throw std::runtime_error("call depth");
    if (depth > maxDepth) maxDepth = depth;
    std::vector<pcK::object_rec*> frame;
    for (pcK::object_rec* o = p->type->members == nullptr ? nullptr : p->type->members->next; o != nullptr; o = o->next)
      frame.push_back(o);
    std::size_t formals = frame.size();
    for (pcK::object_rec* o = p->type->locals; o != nullptr; o = o->next) frame.push_back(o);
    std::vector<std::int64_t> saved;
    for (pcK::object_rec* o : frame) saved.push_back(vars[o]);
    for (std::size_t i = 0; i < formals && i < args.size(); ++i) vars[frame[i]] = Wrap(frame[i]->type, args[i]);
    std::int64_t savedResult = result;
    struct Restore {
      TreeEval& e;
      std::vector<pcK::object_rec*>& frame;
      std::vector<std::int64_t>& saved;
      std::int64_t savedResult;
      ~Restore() {
        for (std::size_t i = 0; i < frame.size(); ++i) e.vars[frame[i]] = saved[i];
        e.result = savedResult;
        --e.depth;
      }
    } restore{*this, frame, saved, savedResult};
    result = 0;
    return Run(p->val);
  }

private:
  struct Signal {
    enum Kind { kNormal, kExit, kGoto, kReturn } kind = kNormal;
    pcK::node_rec* target = nullptr;
  };

  std::vector<std::int64_t>& ArrayAt(std::int64_t ref) {
    if (ref == 0) throw Thrown("NullPointerException");
    if (ref < 0 || ref >= static_cast<std::int64_t>(arrays.size())) throw std::runtime_error("no array");
    return arrays[static_cast<std::size_t>(ref)];
  }

  // The element of an nd_index, checked as its flag says.
  std::int64_t& Element(pcK::node_rec* x) {
    pcK::node_rec* deref = x->l;
    while (deref != nullptr && deref->mode == pcK::nd_unary && (deref->sub == pcK::su_conv || deref->sub == pcK::su_cast))
      deref = deref->l;
    if (deref == nullptr || deref->mode != pcK::nd_deref) throw std::runtime_error("index of no dereference");
    std::int64_t ref = Expr(deref->l);
    std::int64_t i = Expr(x->r);
    if (ref == 0) {
      if ((x->nflags & 2) != 0 || (deref->nflags & 2) != 0) throw Thrown("NullPointerException");
      throw OutOfBounds("unchecked access through null");
    }
    std::vector<std::int64_t>& a = ArrayAt(ref);
    if (i < 0 || i >= static_cast<std::int64_t>(a.size())) {
      if ((x->nflags & 2) != 0) throw Thrown("ArrayIndexOutOfBoundsException");
      throw OutOfBounds("unchecked index " + std::to_string(i) + " of an array of " + std::to_string(a.size()));
    }
    return a[static_cast<std::size_t>(i)];
  }

  std::int64_t& Field(pcK::node_rec* f) {
    pcK::node_rec* d = f->l;
    std::int64_t ref = d != nullptr && d->mode == pcK::nd_deref ? Expr(d->l) : Expr(d);
    if (ref == 0) throw Thrown("NullPointerException");
    return fields[{ref, f->obj}];
  }

  std::vector<std::int64_t> Arguments(pcK::node_rec* list) {
    std::vector<std::int64_t> args;
    for (pcK::node_rec* a = list; a != nullptr; a = a->next) args.push_back(Expr(a));
    return args;
  }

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
      if (target != nullptr && target->mode == pcK::nd_index) return Element(target);
      if (target != nullptr && target->mode == pcK::nd_field) return Field(target);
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
        if (s->l != nullptr && s->l->type != nullptr && s->l->type->mode == ty_void) {
          // The statements of an eliminated tail call, ending in a jump.
          Signal sig = List(s->l);
          if (sig.kind != Signal::kNormal) return sig;
        } else if (s->l != nullptr) {
          result = Expr(s->l);
        }
        return {Signal::kReturn, s->r};
      case nd_block: {
        Signal sig = List(s->r);
        // A return that leaves this block (inlined code) ends here.
        if (sig.kind == Signal::kReturn && sig.target == s) return {};
        return sig;
      }
      case nd_call:
        Expr(s);
        return {};
      case nd_sproc:
        if (s->sub == sp_chknull) {
          if (Expr(s->r) == 0) throw Thrown("NullPointerException");
          return {};
        }
        Expr(s);
        return {};
      case nd_throw:
        throw Thrown("thrown");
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
        if (pcO::java.nullConst != nullptr && n->type == pcO::java.nullConst->type) return 0;
        return Wrap(n->type, Int(n->val));
      case nd_var:
        return vars[n->obj];
      case nd_index:
        return Element(n);
      case nd_field:
        return Field(n);
      case nd_call: {
        std::vector<std::int64_t> args = Arguments(n->r);
        if (n->l != nullptr || n->obj == nullptr) throw std::runtime_error("call through a designator");
        return Wrap(n->type, Call(n->obj, args));
      }
      case nd_sproc:
        if (n->sub == sp_jnew) {
          if (n->r != nullptr) return NewArray(Expr(n->r));
          arrays.emplace_back();
          return static_cast<std::int64_t>(arrays.size() - 1);
        }
        throw std::runtime_error("standard procedure the evaluator does not know");
      case nd_block: case nd_eval: case nd_null: case nd_throw: {
        Signal sig = Stmt(n);
        if (sig.kind != Signal::kNormal) throw std::runtime_error("jump out of an expression");
        return 0;
      }
      case nd_assign: {
        std::int64_t v = Wrap(n->type, Expr(n->r));
        Slot(n->l, n->obj) = v;
        return v;
      }
      case nd_replace: {
        if (n->l != nullptr && n->l->type != nullptr && n->l->type->mode == ty_void) {
          Signal sig = List(n->l);
          if (sig.kind != Signal::kNormal) throw std::runtime_error("jump out of an expression");
        } else {
          Expr(n->l);
        }
        return Expr(n->r);
      }
      case nd_unary: {
        std::int64_t a = Expr(n->l);
        switch (n->sub) {
          case su_neg: return Wrap(n->type, -static_cast<std::uint64_t>(a));
          case su_not: return a == 0 ? 1 : 0;
          case su_conv: case su_cast: return Wrap(n->type, a);
          case su_length: return static_cast<std::int64_t>(ArrayAt(a).size());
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
