// A small evaluator of lowered method bodies over ints and int arrays, for
// differential tests against the JVM: locals, parameters and static
// fields, array elements and lengths, the arithmetic of the int types,
// and the statements of structured and unstructured control flow
// (nd_for runs as a counted loop that evaluates its limit once), try
// statements with the exceptions of division and indexing.  Floating
// values, objects and calls are outside it (Unsupported).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"

namespace tree_eval {

using pcK::node_rec;

// What the evaluator does not model; the case is left out.
struct Unsupported {
  std::string what;
};
// The code raised a Java exception: `cls` is the simple name of its class.
struct Thrown {
  std::string cls;
};

// Whether an exception of class `thrown` is an instance of class `caught`
// (simple names), for the exceptions the evaluator raises.
inline bool Catches(const std::string& caught, const std::string& thrown) {
  static const std::map<std::string, std::string> super = {
      {"ArithmeticException", "RuntimeException"},
      {"ArrayIndexOutOfBoundsException", "IndexOutOfBoundsException"},
      {"IndexOutOfBoundsException", "RuntimeException"},
      {"RuntimeException", "Exception"},
      {"Exception", "Throwable"},
  };
  for (std::string c = thrown;;) {
    if (c == caught) return true;
    auto it = super.find(c);
    if (it == super.end()) return false;
    c = it->second;
  }
}

using Array = std::shared_ptr<std::vector<std::int64_t>>;

struct Value {
  std::int64_t i = 0;
  Array array;  // an int array, NIL for other values
};

class Evaluator {
public:
  std::map<pcK::object_rec*, Value> vars;  // locals, parameters and static fields
  std::int64_t steps = 0;                  // statements run, against endless loops
  std::int64_t raised = 0;                 // exceptions that reached a try statement

  // Runs the body (an nd_block) and answers the returned value (0 for a
  // procedure).
  Value Run(node_rec* body) {
    try {
      List(body->r);
    } catch (Return& r) {
      return r.value;
    }
    return {};
  }

private:
  struct Return {
    Value value;
  };
  struct Goto {
    node_rec* label;
  };

  static std::int64_t Fit(std::int64_t v, pcK::struct_rec* t) {
    if (t == nullptr) return v;
    switch (t->mode) {
      case pcK::ty_longint: return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
      case pcK::ty_shortint: return static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
      case pcK::ty_integer: return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
      case pcK::ty_char: case pcK::ty_uchar: return static_cast<std::uint16_t>(v);
      case pcK::ty_boolean: return v != 0;
      case pcK::ty_longlongint: return v;
      case pcK::ty_real: case pcK::ty_longreal: throw Unsupported{"floating value"};
      default: return v;
    }
  }

  static std::int64_t IntOf(pcK::value_rec* v) {
    auto* i = dynamic_cast<pcNum::int_value*>(v);
    if (i == nullptr) throw Unsupported{"a constant that is not an integer"};
    return i->get_64();
  }

  static bool Long(node_rec* n) { return n->type != nullptr && n->type->mode == pcK::ty_longlongint; }

  void List(node_rec* first) {
    for (node_rec* s = first; s != nullptr;) {
      if (++steps > 50'000'000) throw Unsupported{"runs too long"};
      try {
        Statement(s);
        s = s->next;
      } catch (Goto& g) {
        node_rec* to = first;
        while (to != nullptr && to != g.label) to = to->next;
        if (to == nullptr) throw;
        s = to;
      }
    }
  }

  bool Cond(node_rec* n) { return Eval(n).i != 0; }

  void Statement(node_rec* n) {
    switch (n->mode) {
      case pcK::nd_block: List(n->r); return;
      case pcK::nd_null: case pcK::nd_label: return;
      case pcK::nd_goto: throw Goto{n->l};
      case pcK::nd_return: throw Return{n->l != nullptr ? Eval(n->l) : Value{}};
      case pcK::nd_eval: Eval(n->l); return;
      case pcK::nd_assign: {
        Value v = Eval(n->r);
        if (n->obj != nullptr) {
          v.i = Fit(v.i, n->obj->type);
          vars[n->obj] = v;
        } else {
          Store(n->l, v);
        }
        return;
      }
      case pcK::nd_if:
        if (Cond(n->l)) List(n->r->l);
        else List(n->r->r);
        return;
      case pcK::nd_while:
        while (Cond(n->l)) List(n->r);
        return;
      case pcK::nd_repeat:
        do List(n->l);
        while (!Cond(n->r));
        return;
      case pcK::nd_for: For(n); return;
      case pcK::nd_case: Case(n); return;
      case pcK::nd_synchron: Eval(n->l); List(n->r); return;
      case pcK::nd_except: Except(n); return;
      case pcK::nd_finally:
        try {
          List(n->l);
        } catch (Return&) {
          List(n->r);
          throw;
        } catch (Goto&) {
          List(n->r);
          throw;
        } catch (Thrown&) {
          List(n->r);
          throw;
        }
        List(n->r);
        return;
      case pcK::nd_throw: {
        Value v = Eval(n->r);
        auto it = exceptions_.find(v.i);
        if (it == exceptions_.end()) throw Unsupported{"a throw of an exception not caught here"};
        throw Thrown{it->second};
      }
      default: throw Unsupported{"statement mode " + std::to_string(n->mode)};
    }
  }

  // The protected code; when it throws, the exception is fetched into the
  // statement's variable and the first catch of its class runs, or the
  // closing rethrow.
  void Except(node_rec* n) {
    try {
      List(n->l);
      return;
    } catch (Thrown& t) {
      ++raised;
      const std::int64_t ref = static_cast<std::int64_t>(exceptions_.size()) + 1000;
      exceptions_[ref] = t.cls;
      for (node_rec* h = n->r; h != nullptr; h = h->next) {
        if (h->mode == pcK::nd_assign && h->r != nullptr && h->r->mode == pcK::nd_sproc &&
            h->r->sub == pcK::sp_getxobj) {
          vars[h->obj] = Value{ref, nullptr};
        } else if (h->mode == pcK::nd_catch) {
          const std::string caught = h->type != nullptr && h->type->obj != nullptr && h->type->obj->name != nullptr
                                         ? std::string(h->type->obj->name->Text())
                                         : std::string();
          if (Catches(caught, t.cls)) return List(h->r);
        } else {
          return Statement(h);  // the rethrow
        }
      }
    }
  }

  // FOR v := start TO limit BY step: the limit evaluated once, the loop
  // ends when the next step would pass the limit.
  void For(node_rec* n) {
    pcK::object_rec* v = n->obj;
    node_rec* range = n->l;
    const std::int64_t step = IntOf(range->val);
    const std::int64_t start = Fit(Eval(range->l).i, v->type);
    const std::int64_t limit = Fit(Eval(range->r).i, v->type);
    if (step > 0 ? start > limit : start < limit) return;
    vars[v].i = start;
    for (;;) {
      List(n->r);
      const std::int64_t at = vars[v].i;
      if (step > 0 ? limit - at < step : at - limit < -step) return;
      vars[v].i = at + step;
    }
  }

  void Case(node_rec* n) {
    const std::int64_t key = Eval(n->l).i;
    node_rec* other = n->r;
    for (node_rec* e = other->l; e != nullptr; e = e->next)
      if (IntOf(e->l->val) == key) return Statement(e->r);
    Statement(other->r);
  }

  std::int64_t* ElementOf(node_rec* index) {
    Value a = Eval(index->l->mode == pcK::nd_deref ? index->l->l : index->l);
    if (a.array == nullptr) throw Unsupported{"index of a non-array"};
    const std::int64_t k = Eval(index->r).i;
    if (k < 0 || k >= static_cast<std::int64_t>(a.array->size())) throw Thrown{"ArrayIndexOutOfBoundsException"};
    arrays_.push_back(a.array);
    return &(*a.array)[static_cast<std::size_t>(k)];
  }

  void Store(node_rec* d, Value v) {
    if (d->mode == pcK::nd_var) {
      v.i = Fit(v.i, d->obj->type);
      vars[d->obj] = v;
    } else if (d->mode == pcK::nd_index) {
      *ElementOf(d) = Fit(v.i, d->type);
    } else {
      throw Unsupported{"designator mode " + std::to_string(d->mode)};
    }
  }

  std::int64_t Arith(std::uint8_t sub, std::int64_t a, std::int64_t b, bool wide) {
    const int mask = wide ? 63 : 31;
    switch (sub) {
      case pcK::sb_plus: case pcK::sb_pre_inc: return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
      case pcK::sb_minus: case pcK::sb_pre_dec: return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
      case pcK::sb_mul: case pcK::sb_asmul: return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
      case pcK::sb_slash: case pcK::sb_asdiv:
        if (b == 0) throw Thrown{"ArithmeticException"};
        if (b == -1) return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a));
        return a / b;
      case pcK::sb_rem: case pcK::sb_asmod:
        if (b == 0) throw Thrown{"ArithmeticException"};
        return b == -1 ? 0 : a % b;
      case pcK::sb_and: case pcK::sb_asand: return a & b;
      case pcK::sb_or: case pcK::sb_asor: return a | b;
      case pcK::sb_xor: case pcK::sb_asxor: return a ^ b;
      case pcK::sb_shl: case pcK::sb_ashl: return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (b & mask));
      case pcK::sb_sar: case pcK::sb_asar: return a >> (b & mask);
      case pcK::sb_shr: case pcK::sb_ashr:
        return wide ? static_cast<std::int64_t>(static_cast<std::uint64_t>(a) >> (b & mask))
                    : static_cast<std::int64_t>(static_cast<std::uint32_t>(a) >> (b & mask));
      default: throw Unsupported{"operation " + std::to_string(sub)};
    }
  }

  Value Eval(node_rec* n) {
    switch (n->mode) {
      case pcK::nd_value: return {Fit(IntOf(n->val), n->type), nullptr};
      case pcK::nd_var: return vars[n->obj];
      case pcK::nd_deref: return Eval(n->l);
      case pcK::nd_index: {
        return {*ElementOf(n), nullptr};
      }
      case pcK::nd_guard: return Eval(n->l);
      case pcK::nd_unary: {
        if (n->sub == pcK::su_length) {
          Value a = Eval(n->l);
          if (a.array == nullptr) throw Unsupported{"length of a non-array"};
          return {static_cast<std::int64_t>(a.array->size()), nullptr};
        }
        Value v = Eval(n->l);
        switch (n->sub) {
          case pcK::su_not: return {v.i == 0, nullptr};
          case pcK::su_neg: return {Fit(static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(v.i)), n->type), nullptr};
          case pcK::su_conv: return {Fit(v.i, n->type), nullptr};
          case pcK::su_cast: return v;
          default: throw Unsupported{"unary " + std::to_string(n->sub)};
        }
      }
      case pcK::nd_if: return Cond(n->l) ? Eval(n->r->l) : Eval(n->r->r);
      case pcK::nd_binary: return Binary(n);
      default: throw Unsupported{"expression mode " + std::to_string(n->mode)};
    }
  }

  Value Binary(node_rec* n) {
    switch (n->sub) {
      case pcK::sb_cand: return {Cond(n->l) && Cond(n->r), nullptr};
      case pcK::sb_cor: return {Cond(n->l) || Cond(n->r), nullptr};
      case pcK::sb_equ: case pcK::sb_neq: case pcK::sb_lss: case pcK::sb_leq: case pcK::sb_gtr: case pcK::sb_geq: {
        Value a = Eval(n->l), b = Eval(n->r);
        if (a.array != nullptr || b.array != nullptr) {
          const bool same = a.array == b.array;
          return {n->sub == pcK::sb_equ ? same : !same, nullptr};
        }
        switch (n->sub) {
          case pcK::sb_equ: return {a.i == b.i, nullptr};
          case pcK::sb_neq: return {a.i != b.i, nullptr};
          case pcK::sb_lss: return {a.i < b.i, nullptr};
          case pcK::sb_leq: return {a.i <= b.i, nullptr};
          case pcK::sb_gtr: return {a.i > b.i, nullptr};
          default: return {a.i >= b.i, nullptr};
        }
      }
      case pcK::sb_pre_inc: case pcK::sb_pre_dec: case pcK::sb_post_inc: case pcK::sb_post_dec:
      case pcK::sb_asmul: case pcK::sb_asdiv: case pcK::sb_asmod: case pcK::sb_ashl: case pcK::sb_asar:
      case pcK::sb_ashr: case pcK::sb_asand: case pcK::sb_asor: case pcK::sb_asxor: {
        // An update computed in the node's type, answering the new value
        // (the old one for the postfix forms).
        const Value old = Eval(n->l);
        const std::int64_t by = n->r != nullptr ? Eval(n->r).i : 1;
        std::uint8_t op = n->sub;
        if (op == pcK::sb_post_inc) op = pcK::sb_pre_inc;
        if (op == pcK::sb_post_dec) op = pcK::sb_pre_dec;
        const std::int64_t now = Fit(Arith(op, old.i, by, Long(n)), n->type);
        Store(n->l, {now, nullptr});
        const bool postfix = n->sub == pcK::sb_post_inc || n->sub == pcK::sb_post_dec;
        return {postfix ? old.i : now, nullptr};
      }
      default: {
        Value a = Eval(n->l), b = Eval(n->r);
        return {Fit(Arith(n->sub, a.i, b.i, Long(n)), n->type), nullptr};
      }
    }
  }

  std::vector<Array> arrays_;  // keeps the arrays an element came from alive
  std::map<std::int64_t, std::string> exceptions_;  // caught exceptions by reference
};

}  // namespace tree_eval
