// Text of object-model trees (see TreeText.h).
#include "natcomp/model/TreeText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcVisIR.h"

namespace TreeText {

using pcK::node_rec;
using pcK::value_rec;

namespace {

template <class Real>
std::string RealText(Real x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

std::string Hex(std::uint32_t x) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", x);
  return buf;
}

std::string Name(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

// Modes that are statements whatever their type; nd_assign, nd_call,
// nd_eval, nd_if and nd_case are statements when they have no value.
bool IsStatement(node_rec* n) {
  switch (n->mode) {
    case pcK::nd_while: case pcK::nd_repeat: case pcK::nd_loop: case pcK::nd_exit: case pcK::nd_return:
    case pcK::nd_for: case pcK::nd_java_for: case pcK::nd_with: case pcK::nd_wtrap: case pcK::nd_ftrap:
    case pcK::nd_casedo: case pcK::nd_null: case pcK::nd_goto: case pcK::nd_label: case pcK::nd_block:
    case pcK::nd_finally: case pcK::nd_except: case pcK::nd_reraise: case pcK::nd_activate:
    case pcK::nd_retry: case pcK::nd_protect: case pcK::nd_synchron: case pcK::nd_throw: case pcK::nd_catch:
    case pcK::nd_break: case pcK::nd_continue:
      return true;
    case pcK::nd_assign: case pcK::nd_call: case pcK::nd_eval: case pcK::nd_if: case pcK::nd_case:
      return n->type == nullptr || n->type->mode == pcK::ty_void;
    default:
      return false;
  }
}

std::string ModeName(node_rec* n) {
  return n->mode < pcK::kNodeModes ? pcVisIR::nodeModeNames[n->mode] : "nd_" + std::to_string(n->mode);
}

class Printer {
public:
  std::string out;

  void Append(node_rec* n, int indent) {
    // A node that refers back to one that encloses it (a return to its body).
    if (std::find(path_.begin(), path_.end(), n) != path_.end()) {
      out += "^" + ModeName(n);
      return;
    }
    path_.push_back(n);
    out += ModeName(n);
    if (n->mode == pcK::nd_label) out += " " + LabelName(n);
    if (n->sub != 0) {
      out += "/";
      out += n->sub < pcK::kSubModes ? pcVisIR::subModeNames[n->sub] : std::to_string(n->sub);
    }
    if (n->type != nullptr) {
      out += " :";
      out += n->type->mode < pcK::kTypeModes ? std::string(pcVisIR::typeModeNames[n->type->mode]).substr(3)
                                             : std::to_string(n->type->mode);
      if (n->type->obj != nullptr && n->type->obj->name != nullptr) out += ":" + Name(n->type->obj->name);
      // A fixed array shows its bounds.
      if (n->type->mode == pcK::ty_array && n->type->min != nullptr && n->type->max != nullptr)
        out += "[" + Value(n->type->min) + ".." + Value(n->type->max) + "]";
    }
    if (n->obj != nullptr) out += " obj=" + Name(n->obj->name);
    if (n->nflags != 0) out += " tags=" + Hex(n->nflags);
    if (n->val != nullptr) out += " =" + Value(n->val);
    if (n->pos.line != xiEnv::kNoLine) out += " line=" + std::to_string(n->pos.line);
    const bool jump = n->mode == pcK::nd_goto || n->mode == pcK::nd_break || n->mode == pcK::nd_continue;
    if (n->l != nullptr) AppendOperands(n->l, indent, jump);
    else if (n->r != nullptr) out += " ()";
    if (n->r != nullptr) AppendOperands(n->r, indent, jump);
    path_.pop_back();
  }

private:
  // An operand list: statements on lines of their own, values inline.  A
  // label as the operand of a jump (its destination) is only named; a
  // statement list that begins with a label is written whole.
  void AppendOperands(node_rec* first, int indent, bool jump) {
    if (jump && first->mode == pcK::nd_label) {
      out += " (->" + LabelName(first) + ")";
      return;
    }
    if (IsStatement(first) && std::find(path_.begin(), path_.end(), first) == path_.end()) {
      out += " {\n";
      for (node_rec* s = first; s != nullptr; s = s->next) {
        out.append(static_cast<std::size_t>(indent + 2), ' ');
        Append(s, indent + 2);
        out += "\n";
      }
      out.append(static_cast<std::size_t>(indent), ' ');
      out += "}";
      return;
    }
    out += " (";
    for (node_rec* v = first; v != nullptr; v = v->next) {
      if (v != first) out += ", ";
      Append(v, indent);
    }
    out += ")";
  }

  // Labels are numbered from 1 in the order the text meets them.
  std::string LabelName(node_rec* label) {
    auto it = labels_.try_emplace(label, static_cast<int>(labels_.size()) + 1).first;
    return "L" + std::to_string(it->second);
  }

  std::vector<node_rec*> path_;  // from the root of the text to the node printed
  std::map<node_rec*, int> labels_;
};

}  // namespace

std::string Value(value_rec* v) {
  if (v == nullptr) return "NIL";
  if (auto* i = nc::Cast<pcNum::int_value>(v)) return std::to_string(i->get_64());
  if (auto* f = nc::Cast<pcNum::float_value>(v)) return RealText(f->val) + "f";
  if (auto* d = nc::Cast<pcNum::double_value>(v)) return RealText(d->val);
  if (auto* s = nc::Cast<pcNum::string_value>(v)) {
    std::string out = "\"";
    for (std::int32_t k = 0; k < s->len; ++k) {
      const std::uint16_t u = s->Unit(k);
      if (u >= 0x20 && u < 0x7f && u != '"' && u != '\\') {
        out += static_cast<char>(u);
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u);
        out += buf;
      }
    }
    return out + "\"";
  }
  if (auto* a = nc::Cast<pcNum::array_value>(v)) {
    std::string out = "{";
    for (std::size_t k = 0; k < a->elems.size(); ++k) out += (k == 0 ? "" : ", ") + Value(a->elems[k]);
    return out + "}";
  }
  if (auto* p = nc::Cast<pcNum::packed_arr_value>(v)) {
    std::string out = "{";
    for (std::int32_t k = 0; k < p->len; ++k) {
      const std::uint32_t word = p->bits[static_cast<std::size_t>(k / 32)];
      out += (k == 0 ? "" : ", ") + std::string(((word >> (k % 32)) & 1u) != 0 ? "TRUE" : "FALSE");
    }
    return out + "}";
  }
  return "<value>";
}

std::string Node(node_rec* node) {
  if (node == nullptr) return "NIL";
  Printer p;
  p.Append(node, 0);
  return p.out;
}

std::string Statements(node_rec* first) {
  Printer p;
  for (node_rec* s = first; s != nullptr; s = s->next) {
    p.Append(s, 0);
    p.out += "\n";
  }
  return p.out;
}

}  // namespace TreeText
