// An evaluator of post-pass trees for the tests: integer statements and
// expressions of static methods (locals, parameters, static fields, arrays
// of integers, loops, ifs, jumps to labels, synchronized bodies), each
// value kept in the range of its node's type as Java keeps it.  An
// assignment's designator is evaluated before its value, as the code
// generator must.  Anything else is a test failure (an exception).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "natcomp/model/pcK.h"
#include "natcomp/model/pcO.h"

namespace tree_eval {

using pcK::node_rec;
using pcK::object_rec;

class Evaluator {
public:
  // Runs the procedure whose body node (nd_proc) is given with integer
  // arguments; its result.
  std::int64_t Call(object_rec* proc, node_rec* body, const std::vector<std::int64_t>& args) {
    object_rec* p = nc::Nil(proc->type)->members;
    for (std::int64_t a : args) {
      while (p != nullptr && pcO::IsEnvParam(p)) p = p->next;
      if (p == nullptr) throw std::runtime_error("too many arguments");
      vars_[p] = Fit(a, p->type->mode);
      p = p->next;
    }
    node_rec* block = nc::Nil(nc::Nil(body)->r);
    try {
      Run(block->r);
    } catch (const Return& r) {
      return r.value;
    }
    return 0;
  }

private:
  struct Jump {
    node_rec* label;
  };
  struct Return {
    std::int64_t value;
  };

  static std::int64_t Fit(std::int64_t v, std::uint8_t mode) {
    switch (mode) {
      case pcK::ty_shortint: return static_cast<std::int8_t>(v);
      case pcK::ty_integer: return static_cast<std::int16_t>(v);
      case pcK::ty_uchar: return static_cast<std::uint16_t>(v);
      case pcK::ty_longint: return static_cast<std::int32_t>(v);
      case pcK::ty_boolean: return v != 0;
      case pcK::ty_longlongint: case pcK::ty_pointer: case pcK::ty_AA: return v;
      default: throw std::runtime_error("no integer type: mode " + std::to_string(mode));
    }
  }
  static std::uint8_t ModeOf(node_rec* n) { return nc::Nil(nc::Nil(n)->type)->mode; }
  [[noreturn]] static void Unsupported(node_rec* n) {
    throw std::runtime_error("cannot evaluate node mode " + std::to_string(n->mode) + "/" + std::to_string(n->sub));
  }

  // The place a designator names, and its type's mode.
  std::int64_t& Place(node_rec* d, std::uint8_t& mode) {
    switch (d->mode) {
      case pcK::nd_var: {
        mode = ModeOf(d);
        object_rec* o = nc::Nil(d->obj);
        auto it = vars_.find(o);
        // A static field starts with its initial value (InitConst).
        if (it == vars_.end() && o->val != nullptr && o->val->mode == pcK::nd_value)
          it = vars_.emplace(o, Value(o->val)).first;
        return it != vars_.end() ? it->second : vars_[o];
      }
      case pcK::nd_index: {
        node_rec* deref = nc::Nil(d->l);
        if (deref->mode != pcK::nd_deref) Unsupported(d);
        std::int64_t array = Value(deref->l);
        std::int64_t index = Value(d->r);
        std::vector<std::int64_t>& elements = arrays_.at(static_cast<std::size_t>(array));
        if (index < 0 || index >= static_cast<std::int64_t>(elements.size()))
          throw std::runtime_error("index out of bounds");
        mode = ModeOf(d);
        return elements[static_cast<std::size_t>(index)];
      }
      default:
        Unsupported(d);
    }
  }

  static std::int64_t Arith(std::uint8_t sub, std::int64_t a, std::int64_t b, std::uint8_t mode) {
    const int bits = mode == pcK::ty_longlongint ? 63 : 31;
    switch (sub) {
      case pcK::sb_plus: case pcK::sb_pre_inc: case pcK::sb_post_inc: case pcK::sb_asplus: return a + b;
      case pcK::sb_minus: case pcK::sb_pre_dec: case pcK::sb_post_dec: case pcK::sb_asminus: return a - b;
      case pcK::sb_mul: case pcK::sb_asmul: return a * b;
      case pcK::sb_slash: case pcK::sb_div: case pcK::sb_asdiv:
        if (b == 0) throw std::runtime_error("division by zero");
        return a / b;
      case pcK::sb_rem: case pcK::sb_mod: case pcK::sb_asmod:
        if (b == 0) throw std::runtime_error("division by zero");
        return a % b;
      case pcK::sb_and: case pcK::sb_asand: return a & b;
      case pcK::sb_or: case pcK::sb_asor: return a | b;
      case pcK::sb_xor: case pcK::sb_asxor: return a ^ b;
      case pcK::sb_shl: case pcK::sb_ashl: return a << (b & bits);
      case pcK::sb_sar: case pcK::sb_asar: return a >> (b & bits);
      case pcK::sb_shr: case pcK::sb_ashr:
        return bits == 31 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(a) >> (b & 31))
                          : static_cast<std::int64_t>(static_cast<std::uint64_t>(a) >> (b & 63));
      case pcK::sb_equ: return a == b;
      case pcK::sb_neq: return a != b;
      case pcK::sb_lss: return a < b;
      case pcK::sb_leq: return a <= b;
      case pcK::sb_gtr: return a > b;
      case pcK::sb_geq: return a >= b;
      default: throw std::runtime_error("operator " + std::to_string(sub));
    }
  }

  std::int64_t Value(node_rec* n) {
    nc::Nil(n);
    switch (n->mode) {
      case pcK::nd_value:
        return Fit(static_cast<std::int32_t>(nc::Nil(n->val)->get_integer()), ModeOf(n));
      case pcK::nd_var:
      case pcK::nd_index: {
        std::uint8_t mode = 0;
        return Place(n, mode);
      }
      case pcK::nd_unary: {
        std::int64_t v = Value(n->l);
        switch (n->sub) {
          case pcK::su_conv: case pcK::su_cast: return Fit(v, ModeOf(n));
          case pcK::su_neg: return Fit(-v, ModeOf(n));
          case pcK::su_compl: return Fit(~v, ModeOf(n));
          case pcK::su_not: return !v;
          default: Unsupported(n);
        }
      }
      case pcK::nd_binary: {
        const std::uint8_t sub = n->sub;
        if (sub == pcK::sb_cand) return Value(n->l) && Value(n->r);
        if (sub == pcK::sb_cor) return Value(n->l) || Value(n->r);
        const bool compound = (sub >= pcK::sb_pre_inc && sub <= pcK::sb_post_dec) ||
                              (sub >= pcK::sb_asplus && sub <= pcK::sb_ashr);
        if (compound) {
          std::uint8_t mode = 0;
          std::int64_t& place = Place(n->l, mode);
          std::int64_t old = place;
          std::int64_t by = Value(n->r);
          place = Fit(Arith(sub, old, by, mode), mode);
          return sub == pcK::sb_post_inc || sub == pcK::sb_post_dec ? old : place;
        }
        std::int64_t a = Value(n->l);
        std::int64_t b = Value(n->r);
        return Fit(Arith(sub, a, b, ModeOf(n->l)), ModeOf(n));
      }
      case pcK::nd_assign:
        return Assign(n);
      case pcK::nd_if:
        return Value(n->l) ? Value(nc::Nil(n->r)->l) : Value(n->r->r);
      case pcK::nd_sproc:
        if (n->sub == pcK::sp_jnew) {
          std::int64_t length = Value(n->r);
          arrays_.emplace_back(static_cast<std::size_t>(length), 0);
          return static_cast<std::int64_t>(arrays_.size() - 1);
        }
        Unsupported(n);
      default:
        Unsupported(n);
    }
  }

  std::int64_t Assign(node_rec* n) {
    std::uint8_t mode = 0;
    std::int64_t* place = nullptr;
    if (n->l != nullptr) {
      place = &Place(n->l, mode);
    } else {
      place = &vars_[nc::Nil(n->obj)];
      mode = n->obj->type->mode;
    }
    *place = Fit(Value(n->r), mode);
    return *place;
  }

  void Exec(node_rec* n) {
    switch (n->mode) {
      case pcK::nd_assign: Assign(n); break;
      case pcK::nd_eval: Value(n->l != nullptr ? n->l : n->r); break;
      case pcK::nd_return: throw Return{n->l != nullptr ? Value(n->l) : 0};
      case pcK::nd_goto: throw Jump{n->l};
      case pcK::nd_label: case pcK::nd_null: break;
      case pcK::nd_if:
        if (Value(n->l)) Run(nc::Nil(n->r)->l);
        else Run(n->r->r);
        break;
      case pcK::nd_while:
        while (Value(n->l)) Run(n->r);
        break;
      case pcK::nd_synchron: case pcK::nd_block: Run(n->r); break;
      default: Unsupported(n);
    }
  }

  // A statement list; a jump to a label of the list goes on there.
  void Run(node_rec* list) {
    for (node_rec* n = list; n != nullptr;) {
      try {
        Exec(n);
        n = n->next;
      } catch (const Jump& j) {
        node_rec* target = list;
        while (target != nullptr && target != j.label) target = target->next;
        if (target == nullptr) throw;
        n = target;
      }
    }
  }

  std::map<object_rec*, std::int64_t> vars_;
  std::vector<std::vector<std::int64_t>> arrays_;
};

}  // namespace tree_eval
