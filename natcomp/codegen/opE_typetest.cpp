// Class tests (instanceof, type guards) and method-identity tests: loads of
// class-descriptor words and compare-and-branch triads, or gotos where the
// compiler can decide.
#include <array>
#include <string_view>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"

namespace opE {

namespace {

constexpr std::uint32_t kCheckNullOption = 1u << 6;
// Type-object flags: a class tested by its exact descriptor; the
// interface-reference class.
constexpr std::uint32_t xt_exactDesc = 0x10;
constexpr std::uint32_t xt_fakeClass = 0x200;

struct CriticalMethod {
  std::string_view cls;
  std::string_view method;
};
constexpr std::array<CriticalMethod, 4> kCriticalMethods = {{
    {"java/util/Vector", "elementAt"},
    {"java/util/Vector", "size"},
    {"java/lang/Object", "equals"},
    {"java/util/Hashtable", "get"},
}};

void DescWord(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& a, std::int32_t offset, std::uint8_t cls) {
  opDef::add_offset(proc, pos, offset, a);
  opDef::gen_load(proc, pos, cls, 4, tf_lengthLoad, a);
}

}  // namespace

node_rec* strip_guards(node_rec* node) {
  while (nc::Nil(node)->mode == pcK::nd_guard) node = node->l;
  return node;
}

bool is_null_literal(node_rec* node) {
  node_rec* n = strip_guards(node);
  if (pcK::NodeIsFakeObject(n))
    return n->mode == pcK::nd_value && n->val != nullptr && Calc::CalcReadInt(n->val, 4) == 0;
  return n->mode == pcK::nd_value && n->type != nullptr && n->type->mode == pcK::ty_AA;
}

void gen_null_split(ir::Proc& proc, node_rec* node, std::int32_t null_node, ir::Arg& v, ir::Arg& d,
                    struct_rec*& known) {
  const bool fake = pcK::NodeIsFakeObject(node);
  known = nullptr;
  if (!fake) {
    struct_rec* k = node->ExactType();
    if (k != nullptr && k->mode == pcK::ty_record) known = k;
  }
  gen_value(proc, node, 0, v);
  if (fake) gen_cast_triad(proc, node->pos, v, ir::tc_int, 8, ir::tc_ref, 4);
  else NC_ASSERT_CODE(nc::Nil(node->type)->mode == pcK::ty_pointer, nc::kAssertBackEnd);
  ir::Triade* b = ir::NewTriadeInit(proc, 2, ir::o_ifeq, ir::tc_ref, 4);
  b->pos = node->pos;
  ir::ParFromArg(proc, b->params[0], &v);
  ir::ParZero(b->params[1]);
  ControlGraph::PutTriade(proc, b);
  std::int32_t h = proc.currentNode;
  ControlGraph::FinishNode(proc);
  ControlGraph::StartNewNode(proc);
  std::int32_t n = proc.currentNode;
  if (known != nullptr) {
    ir::ArgOfNone(&d);
  } else {
    d = v;
    load_desc_word(proc, node->pos, d);
  }
  ControlGraph::NewArc(proc, h, null_node, 0, 0);
  ControlGraph::NewArc(proc, h, n, 0, 0);
}

void gen_desc_test(ir::Proc& proc, ir::Arg d, const xiEnv::TPOS& pos, struct_rec* type, std::int32_t ok,
                   std::int32_t fail, bool test, std::int32_t warning) {
  struct_rec* t = nc::Nil(type);
  if (t->mode == pcK::ty_pointer) t = nc::Nil(t->base);
  if (pcK::IsClassOfModule(t)) {
    nc::Nil(xiEnv::errors)->WarningMsg(pos, warning, nc::Args{module_name(t)});
    ControlGraph::GenGoto(proc, fail);
    return;
  }
  NC_ASSERT_CODE(t->mode == pcK::ty_record, nc::kAssertBackEnd);
  NC_ASSERT_CODE(t->obj == nullptr || (t->obj->xtags & xt_fakeClass) == 0, nc::kAssertBackEnd);
  const std::int32_t level = t->len;
  if (level == 0) {
    NC_ASSERT_CODE(pcK::IsObjectClass(t), nc::kAssertBackEnd);
    ControlGraph::GenGoto(proc, ok);
    return;
  }
  ir::Arg c = d;
  if (t->obj != nullptr && (t->obj->xtags & xt_exactDesc) != 0) {
    // c is the descriptor itself
  } else if (level <= rtLayout::kDescInlineLevels) {
    DescWord(proc, pos, c, rtLayout::kDescLevel + 4 * level, ir::tc_ref);
  } else {
    ir::Arg y = d;
    DescWord(proc, pos, y, rtLayout::kDescLevel, ir::tc_unsigned);
    ir::Triade* b = ir::NewTriadeInit(proc, 2, ir::o_ifle, ir::tc_unsigned, 4);
    b->pos = pos;
    ir::ParConst(b->params[0], Calc::CalcMake(level, ir::tc_unsigned, 4));
    ir::ParFromArg(proc, b->params[1], &y);
    ControlGraph::PutTriade(proc, b);
    std::int32_t h = proc.currentNode;
    ControlGraph::FinishNode(proc);
    ControlGraph::StartNewNode(proc);
    ControlGraph::NewArc(proc, h, proc.currentNode, 1, 0);
    ControlGraph::NewArc(proc, h, fail, 0, 0);
    DescWord(proc, pos, c, rtLayout::kDescDeepBases, ir::tc_ref);
    DescWord(proc, pos, c, 4 * (level - rtLayout::kDescInlineLevels - 1), ir::tc_ref);
  }
  ir::Arg want;
  opDef::type_desc_addr(proc, t, want);
  ir::Triade* e = ir::NewTriadeInit(proc, 2, ir::o_ifeq, ir::tc_ref, 4);
  e->pos = pos;
  ir::ParFromArg(proc, e->params[0], &c);
  ir::ParFromArg(proc, e->params[1], &want);
  ControlGraph::PutTriade(proc, e);
  ControlGraph::NewArc(proc, proc.currentNode, ok, 1, 0);
  ControlGraph::NewArc(proc, proc.currentNode, fail, test ? 1 : 0, 0);
}

void gen_type_test(ir::Proc& proc, node_rec* node, struct_rec* type, ir::Arg& res, std::int32_t ok, std::int32_t fail,
                   bool test, std::int32_t warning) {
  std::int32_t nullNode = test ? fail : ok;
  if (is_null_literal(node)) {
    ControlGraph::GenGoto(proc, nullNode);
    if (!test) ir::ArgOfZero(&res);
    return;
  }
  ir::Arg d;
  struct_rec* known = nullptr;
  gen_null_split(proc, node, nullNode, res, d, known);
  if (known != nullptr) {
    struct_rec* t = nc::Nil(type);
    if (t->mode == pcK::ty_pointer) t = nc::Nil(t->base);
    ControlGraph::GenGoto(proc, pcK::AssignCompatible(t, known, !test) ? ok : fail);
    return;
  }
  gen_desc_test(proc, d, node->pos, type, ok, fail, test, warning);
}

void gen_guard(ir::Proc& proc, node_rec* node, std::uint32_t flags, ir::Arg& res) {
  struct_rec* t = nc::Nil(node->type);
  if (t->mode == pcK::ty_pointer) {
    NC_ASSERT_CODE(t->lang == 0 || t->lang == 3 || t->lang == 4, nc::kAssertBackEnd);
    t = nc::Nil(t->base);
  }
  node_rec* operand = nc::Nil(node->l);
  if (nc::Nil(operand->type)->mode == pcK::ty_AA) {
    NC_ASSERT_CODE(operand->mode == pcK::nd_value, nc::kAssertBackEnd);
    ir::ArgOfZero(&res);
    return;
  }
  if (t->base != nullptr && (node->nflags & nf_check) != 0) {
    std::int32_t a = ControlGraph::AddNode(proc);
    std::int32_t b = ControlGraph::AddNode(proc);
    gen_type_test(proc, operand, t, res, a, b, false, warn_removedGuard);
    ControlGraph::FinishNode(proc);
    ControlGraph::SwitchNode(proc, b);
    ir::Arg bad = res;
    gen_illegal_cast(proc, node->pos, bad);
    ControlGraph::SwitchNode(proc, a);
    return;
  }
  gen_value(proc, operand, flags, res);
  if (pcK::NodeIsFakeObject(operand)) gen_cast_triad(proc, node->pos, res, ir::tc_int, 8, ir::tc_ref, 4);
}

void gen_type_test_cond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f) {
  ir::Arg scratch;
  gen_type_test(proc, nc::Nil(node->l), nc::Nil(nc::Nil(node->obj)->type), scratch, t, f, true,
                warn_removedInstanceof);
}

void gen_receiver_desc(ir::Proc& proc, node_rec* node, ir::Arg& d) {
  ir::Arg recv;
  bool done = false;
  gen_dispatch_base(proc, node, (nc::Nil(xiEnv::config)->flags & kCheckNullOption) != 0, d, recv, done);
}

bool critical_method_addr(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* method, ir::Arg& a) {
  if (opAttrs::check_ext_name(method)) return false;
  std::string_view cls = module_name(method)->Text();
  std::string_view name = method->name != nullptr ? method->name->Text() : std::string_view{};
  for (std::size_t i = 0; i < kCriticalMethods.size(); ++i) {
    if (cls.substr(0, 50) != kCriticalMethods[i].cls || name.substr(0, 20) != kCriticalMethods[i].method) continue;
    opDef::obj_arg(proc, pos, nc::Nil(opStd::critical_methods_var), opDef::rq_address, a);
    opDef::add_offset(proc, pos, 4 * static_cast<std::int32_t>(i), a);
    opDef::gen_load(proc, pos, ir::tc_ref, 4, tf_lengthLoad, a);
    return true;
  }
  return false;
}

void gen_method_is(ir::Proc& proc, ir::Arg d, const xiEnv::TPOS& pos, struct_rec* method, std::int32_t t,
                   std::int32_t f) {
  if (pcK::IsClassOfModule(nc::Nil(method))) NC_FAIL(12345);
  object_rec* m = nc::Nil(method->obj);
  DescWord(proc, pos, d, rtLayout::kDescMethods + 4 * method->len, ir::tc_ref);
  ir::Arg e;
  if (!critical_method_addr(proc, pos, m, e)) opDef::obj_arg(proc, pos, m, 0, e);
  ir::Triade* b = ir::NewTriadeInit(proc, 2, ir::o_ifeq, ir::tc_ref, 4);
  b->pos = pos;
  ir::ParFromArg(proc, b->params[0], &d);
  ir::ParFromArg(proc, b->params[1], &e);
  ControlGraph::PutTriade(proc, b);
  ControlGraph::NewArc(proc, proc.currentNode, t, 1, 0);
  ControlGraph::NewArc(proc, proc.currentNode, f, 1, 0);
}

void gen_method_is_cond(ir::Proc& proc, node_rec* node, std::int32_t t, std::int32_t f) {
  ir::Arg d;
  gen_receiver_desc(proc, nc::Nil(node->l), d);
  node_rec* type = nc::Nil(node->r);
  NC_ASSERT_CODE(type->mode == pcK::nd_type, nc::kAssertBackEnd);
  gen_method_is(proc, d, node->pos, type->type, t, f);
}

}  // namespace opE
