// Text of object-model trees, for dumps and tests.
//
// A statement list prints one statement per line.  A node prints as its
// mode (and sub-mode, with the names of pcVisIR), its type's mode and name,
// its object's name, its tags in hex, its constant value and its line,
// followed by its operands in parentheses; an operand list that is a list
// of statements (the body of an IF, a loop or a block) prints as indented
// lines between braces.  An operand that is one of the nodes enclosing it
// (a return's reference to its method body) prints as "^" and its mode;
// labels are numbered in the order the text meets them ("nd_label L1"),
// and a jump names its destination ("nd_goto :void (->L1)").
// Constant reals print exactly: the shortest decimal
// that reads back as the same number.  For example
//
//   nd_assign :void obj=x line=3 (nd_value :longint =1)
//   nd_while :void (nd_binary/sb_lss :boolean (nd_var :longint obj=i) (nd_var :longint obj=n)) {
//     nd_eval :void (nd_binary/sb_post_inc :longint (nd_var :longint obj=i) (nd_value :longint =1))
//   }
#pragma once

#include <string>

#include "natcomp/model/pcK.h"

namespace TreeText {

// The statements from `first` along `next`, each line ending in "\n".
std::string Statements(pcK::node_rec* first);

// One node and its operands, on one line unless it holds statements.
std::string Node(pcK::node_rec* node);

// A constant value: integers in decimal, reals exactly (a float with an "f"
// suffix), strings quoted with \uXXXX for units outside printable ASCII,
// arrays as their elements in braces.
std::string Value(pcK::value_rec* value);

}  // namespace TreeText
