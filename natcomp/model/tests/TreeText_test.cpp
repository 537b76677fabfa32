// The text of object-model trees: one statement per line, operands nested
// in parentheses, statement lists of structures indented in braces, and
// constants printed exactly.
#include <cmath>
#include <limits>

#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/ModelFixture.h"

namespace model_test {
namespace {

using namespace pcK;

node_rec* Node(std::uint8_t mode, struct_rec* type = nullptr, node_rec* l = nullptr, node_rec* r = nullptr) {
  auto* n = nc::New<node_rec>();
  n->mode = mode;
  n->type = type;
  n->l = l;
  n->r = r;
  return n;
}

node_rec* Var(const char* name) {
  auto* o = nc::New<object_rec>();
  o->mode = ob_var;
  o->name = nc::StrOf(name);
  node_rec* n = Node(nd_var, std_types.longint_type);
  n->obj = o;
  return n;
}

node_rec* Int(std::int32_t x) {
  auto* v = nc::New<pcNum::int_value>();
  v->type = std_types.longint_type;
  v->set_integer(x);
  node_rec* n = Node(nd_value, std_types.longint_type);
  n->val = v;
  return n;
}

class TreeTextTest : public ModelTest {};

TEST_F(TreeTextTest, StatementsOperandsAndBodies) {
  struct_rec* boolean = NewStruct(ty_boolean);
  node_rec* assign = Node(nd_assign, std_types.void_type, Int(1));
  assign->obj = Var("x")->obj;
  assign->pos.line = 3;
  node_rec* cond = Node(nd_binary, boolean, Var("i"), Var("n"));
  cond->sub = sb_lss;
  cond->nflags = 0x1000;
  node_rec* inc = Node(nd_binary, std_types.longint_type, Var("i"), Int(1));
  inc->sub = sb_post_inc;
  node_rec* loop = Node(nd_while, std_types.void_type, cond, Node(nd_eval, std_types.void_type, inc));
  loop->r->next = Node(nd_continue, std_types.void_type);
  assign->next = loop;
  node_rec* call = Node(nd_call, std_types.longint_type, Var("f"), Int(-7));
  call->r->next = Var("y");
  loop->next = Node(nd_return, std_types.void_type, call);
  EXPECT_EQ(TreeText::Statements(assign),
            "nd_assign :void obj=x line=3 (nd_value :longint =1)\n"
            "nd_while :void (nd_binary/sb_lss :boolean tags=0x1000 (nd_var :longint obj=i) (nd_var :longint obj=n)) "
            "{\n"
            "  nd_eval :void (nd_binary/sb_post_inc :longint (nd_var :longint obj=i) (nd_value :longint =1))\n"
            "  nd_continue :void\n"
            "}\n"
            "nd_return :void (nd_call :longint (nd_var :longint obj=f) (nd_value :longint =-7, nd_var :longint obj=y))\n");
  // A node with only a right operand shows the empty left one.
  EXPECT_EQ(TreeText::Node(Node(nd_node, nullptr, nullptr, Int(2))), "nd_node () (nd_value :longint =2)");
  EXPECT_EQ(TreeText::Node(nullptr), "NIL");
  // A return refers to its body: a back reference, not a loop.
  node_rec* body = Node(nd_block, std_types.void_type);
  body->r = Node(nd_return, std_types.void_type, nullptr, body);
  EXPECT_EQ(TreeText::Node(body), "nd_block :void () {\n  nd_return :void () (^nd_block)\n}");
  // A jump names its label, which is numbered where the text first meets it.
  node_rec* label = Node(nd_label, std_types.void_type);
  node_rec* jump = Node(nd_goto, std_types.void_type, label);
  jump->next = label;
  label->next = Node(nd_null, std_types.void_type);
  EXPECT_EQ(TreeText::Statements(jump), "nd_goto :void (->L1)\nnd_label L1 :void\nnd_null :void\n");
}

TEST_F(TreeTextTest, ConstantsPrintExactly) {
  auto f = [](float x) {
    auto* v = nc::New<pcNum::float_value>();
    v->val = x;
    return TreeText::Value(v);
  };
  auto d = [](double x) {
    auto* v = nc::New<pcNum::double_value>();
    v->val = x;
    return TreeText::Value(v);
  };
  auto l = [](std::int64_t x) {
    auto* v = nc::New<pcNum::int_value>();
    v->type = std_types.longlongint_type;
    v->set_from_64(x);
    return TreeText::Value(v);
  };
  struct Row {
    std::string text, expected;
  };
  const Row rows[] = {
      {f(0.1f), "0.1f"},
      {f(-0.0f), "-0f"},
      {f(std::numeric_limits<float>::denorm_min()), "1e-45f"},
      {f(std::nanf("")), "nanf"},
      {d(0.1), "0.1"},
      {d(1.0 / 3), "0.3333333333333333"},
      {d(-std::numeric_limits<double>::infinity()), "-inf"},
      {d(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
      {l(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {TreeText::Value(nullptr), "NIL"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
  auto* s = nc::New<pcNum::string_value>();
  const std::uint16_t units[] = {'a', '"', 0x20ac, '\\', '\n'};
  s->set_wide(units);
  EXPECT_EQ(TreeText::Value(s), "\"a\\u0022\\u20ac\\u005c\\u000a\"");
}

}  // namespace
}  // namespace model_test
