// Shared set-up of the expression-translation tests: a procedure being
// translated (defs_test::ProcTest), trees built directly from node records,
// a statement translator that records what it is handed, and the dump of
// the triads made, checked by the verifier first.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/tests/DefsFixture.h"

namespace expr_test {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

// The statements handed to the statement translator; a throw ends its node.
inline std::vector<node_rec*> statements;
inline void RecordStatement(ir::Proc& proc, node_rec* stmt, bool, bool) {
  statements.push_back(stmt);
  if (stmt->mode == pcK::nd_throw) {
    opE::gen_ret_void(proc, stmt->pos);
    ControlGraph::FinishNode(proc);
  }
}

class ExprTest : public defs_test::ProcTest {
protected:
  void SetUp() override {
    ProcTest::SetUp();
    opE::Init();
    opE::ini_labels(P());
    opTrans::Of(P()).statSeq = RecordStatement;
    P().stmtDepth = 1;
    statements.clear();
    savedFlags = xiEnv::config->flags;
    xiEnv::config->flags |= 1u << 6;  // CHECKNULL
    opDef::save_temps(P(), savedTemps);
    pcK::std_types.longint_type->lang = 3;
    pcK::std_types.uchar_type->base = pcK::std_types.cardinal_type;  // as the object store makes Java's char
  }
  void TearDown() override {
    opDef::release_temps(P(), savedTemps);
    opDef::end_proc_temps(P());
    opE::exit_labels(P());
    xiEnv::config->flags = savedFlags;
    ProcTest::TearDown();
  }

  // ---- trees
  struct_rec* Bool() {
    if (boolType == nullptr) {
      boolType = pcK::NewStruct(pcK::ty_boolean);
      boolType->lang = 3;
      boolType->base = pcK::std_types.shortint_type;
    }
    return boolType;
  }
  node_rec* Node(std::uint8_t mode, std::uint8_t sub, struct_rec* type, node_rec* l = nullptr,
                 node_rec* r = nullptr) {
    auto* n = nc::New<node_rec>();
    n->mode = mode;
    n->sub = sub;
    n->type = type;
    n->l = l;
    n->r = r;
    return n;
  }
  node_rec* Bin(std::uint8_t sub, struct_rec* type, node_rec* l, node_rec* r) {
    return Node(pcK::nd_binary, sub, type, l, r);
  }
  node_rec* Un(std::uint8_t sub, struct_rec* type, node_rec* l) { return Node(pcK::nd_unary, sub, type, l); }
  node_rec* Int(std::int32_t x, struct_rec* type = pcK::std_types.longint_type) {
    node_rec* n = Node(pcK::nd_value, 0, type);
    n->val = Calc::CalcNewInt(x, static_cast<std::uint8_t>(opDef::type_size(type)));
    if (type->mode == pcK::ty_longlongint) n->val = Calc::CalcNewValue(x, ir::tc_int, 8);
    return n;
  }
  node_rec* Real(double x, struct_rec* type) {
    node_rec* n = Node(pcK::nd_value, 0, type);
    n->val = Calc::CalcNewReal(x, static_cast<std::uint8_t>(opDef::type_size(type)));
    return n;
  }
  node_rec* Use(object_rec* v) {
    node_rec* n = Node(pcK::nd_var, 0, v->type);
    n->obj = v;
    return n;
  }
  node_rec* Assign(object_rec* v, node_rec* value) {
    node_rec* n = Node(pcK::nd_assign, 0, v->type, Use(v), value);
    n->obj = v;
    return n;
  }
  node_rec* AssignTo(node_rec* target, node_rec* value) {
    return Node(pcK::nd_assign, 0, target->type, target, value);
  }
  // A local of the procedure (made by the front end: never captured).
  object_rec* Local(const char* name, struct_rec* type, bool frontEnd = false) {
    object_rec* v = model_test::NewObject(pcK::ob_var, name);
    v->type = type;
    v->mno = cls.module->mno;
    v->host = P().obj->type;
    v->lev = 1;
    if (frontEnd) v->xtags |= opE::xt_noCapture;
    return v;
  }
  // The body of the class's own method entered: statics of the class need
  // no class-initialisation checks there.  clinit_leave(body) ends it.
  node_rec* EnterOwnBody() {
    node_rec* own = Node(pcK::nd_block, 0, pcK::std_types.void_type);
    own->obj = method;
    opE::clinit_enter(P(), own);
    return own;
  }
  // A static variable of a class.
  object_rec* Static(const char* name, struct_rec* type, const model_test::JavaClass& c) {
    object_rec* v = model_test::NewObject(pcK::ob_var, name);
    v->type = type;
    v->mno = c.module->mno;
    v->host = c.moduleType;
    v->lev = 0;
    v->xtags |= opE::xt_classStatic;
    return v;
  }
  // A field of a class's record.
  object_rec* Field(const char* name, struct_rec* type, const model_test::JavaClass& c) {
    object_rec* f = model_test::NewObject(pcK::ob_field, name);
    f->type = type;
    f->host = c.record;
    f->mno = c.module->mno;
    f->next = c.record->members;
    c.record->members = f;
    return f;
  }
  // o.f with o a reference (checked dereference).
  node_rec* FieldOf(node_rec* ref, object_rec* f, bool check = true) {
    node_rec* d = Node(pcK::nd_deref, 0, nc::Nil(ref->type)->base, ref);
    if (check) d->nflags |= opE::nf_check;
    node_rec* n = Node(pcK::nd_field, 0, f->type, d);
    n->obj = f;
    return n;
  }
  // a[i] with a a Java array reference.
  node_rec* Elem(node_rec* arr, node_rec* index, bool check = true) {
    struct_rec* open = nc::Nil(arr->type)->base;
    node_rec* d = Node(pcK::nd_deref, 0, open, arr);
    if (check) d->nflags |= opE::nf_check;
    node_rec* n = Node(pcK::nd_index, 0, open->base, d, index);
    if (check) n->nflags |= opE::nf_check;
    return n;
  }
  struct_rec* JavaArray(struct_rec* elem) {
    struct_rec* p = model_test::JavaArrayOf(elem);
    p->base->len = 1;
    p->base->lang = 3;
    p->lang = 3;
    return p;
  }

  // ---- running
  ir::Arg Value(node_rec* n, std::uint32_t flags = 0) {
    ir::Arg a;
    opE::gen_value(P(), n, flags, a);
    return a;
  }
  // Ends the procedure where translation stopped, checks the graph with the
  // verifier and answers its dump without the header line.
  std::string Dump() {
    if (P().currentNode != ir::kNoNode) opE::gen_ret_void(P(), xiEnv::nullPos);
    ControlGraph::FinishNode(P());
    ControlGraph::CheckInvariants(P());
    ControlGraph::CheckCorrectness(P());
    std::string text = irDump::Render(P(), 'E', "test");
    return text.substr(text.find('\n') + 1);
  }
  // The triad lines of the dump, trimmed, in node order.
  std::vector<std::string> Triads() {
    std::vector<std::string> out;
    std::istringstream in(Dump());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("  ", 0) == 0) out.push_back(line.substr(line.find_first_not_of(' ')));
    return out;
  }
  std::int32_t Count(std::uint8_t op) {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < P().nNodes; ++k)
      for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
        if (t->op == op) ++n;
    return n;
  }
  ir::Triade* First(std::uint8_t op) {
    for (std::int32_t k = 0; k < P().nNodes; ++k)
      for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
        if (t->op == op) return t;
    return nullptr;
  }

  struct_rec* boolType = nullptr;
  std::uint32_t savedFlags = 0;
  opDef::TMP_VAR_REC* savedTemps = nullptr;
};

}  // namespace expr_test
