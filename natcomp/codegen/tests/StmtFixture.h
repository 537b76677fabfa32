// Shared set-up of the statement tests: a procedure being translated (the
// expression fixture) whose statement translators are the real ones, trees
// of statements built from node records, and a run of the tree pre-pass
// and of statement translation over a procedure body.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opPrepare.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/codegen/tests/ExprFixture.h"

namespace stmt_test {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

class StmtTest : public expr_test::ExprTest {
protected:
  void SetUp() override {
    ExprTest::SetUp();
    opCode::Init();
    opTrans::Of(P()).statSeq = opCode::stat_seq;
    opAttrs::target.option_word = kMultithread;
    std::int32_t env = ir::NewLocal(P(), nc::StrOf("env"), -1, 4);
    P().locals[static_cast<std::size_t>(env)].typeClass = ir::tc_ref;
    P().locals[static_cast<std::size_t>(env)].size = 4;
    opE::set_env_local(P(), env);
    body = Node(pcK::nd_block, 0, pcK::std_types.void_type);
    body->obj = method;
    root = Node(pcK::nd_proc, 0, method->type, nullptr, body);
  }
  void TearDown() override {
    opAttrs::target.option_word = 0;
    ExprTest::TearDown();
  }

  static constexpr std::uint32_t kMultithread = 0x40;

  // ---- trees
  // Links the nodes into a list; its head.
  node_rec* List(std::initializer_list<node_rec*> nodes) {
    node_rec* head = nullptr;
    node_rec** at = &head;
    for (node_rec* n : nodes) {
      *at = n;
      at = &n->next;
    }
    return head;
  }
  node_rec* Stmt(std::uint8_t mode, node_rec* l = nullptr, node_rec* r = nullptr) {
    return Node(mode, 0, pcK::std_types.void_type, l, r);
  }
  node_rec* Label() { return Stmt(pcK::nd_label); }
  node_rec* Goto(node_rec* label) { return Stmt(pcK::nd_goto, label); }
  node_rec* Return(node_rec* value = nullptr) { return Stmt(pcK::nd_return, value, body); }
  node_rec* Less(node_rec* a, node_rec* b) { return Bin(pcK::sb_lss, Bool(), a, b); }
  node_rec* If(node_rec* cond, node_rec* then, node_rec* otherwise = nullptr) {
    return Stmt(pcK::nd_if, cond, Node(pcK::nd_node, 0, nullptr, then, otherwise));
  }
  // A call of a static method without parameters (a statement with an effect).
  node_rec* Call(object_rec* m) {
    node_rec* d = Node(pcK::nd_proc, 0, m->type);
    d->obj = m;
    return Node(pcK::nd_call, 0, pcK::std_types.void_type, d);
  }
  object_rec* Callee(const char* name) {
    object_rec* m = NewMethod(name, cls.moduleType);
    m->type->members = model_test::NewObject(pcK::ob_var, "env");
    m->type->members->type = pcK::std_types.longint_type;
    return m;
  }
  // try { body } catch (E e) { handler } ... : the handler list as the
  // translation makes it: e := the thrown object, the clauses, a rethrow.
  node_rec* Try(node_rec* protectedList, std::initializer_list<node_rec*> clauses, object_rec* var) {
    node_rec* fetch = Node(pcK::nd_sproc, pcK::sp_getxobj, var->type);
    node_rec* first = Assign(var, fetch);
    node_rec* rethrow = Stmt(pcK::nd_throw, nullptr, Use(var));
    node_rec* list = first;
    node_rec* last = first;
    for (node_rec* c : clauses) {
      last->next = c;
      last = c;
    }
    last->next = rethrow;
    return Stmt(pcK::nd_except, protectedList, list);
  }
  node_rec* Catch(object_rec* var, struct_rec* cls, node_rec* stmts) {
    node_rec* c = Node(pcK::nd_catch, 0, cls, nullptr, stmts);
    c->obj = var;
    return c;
  }
  node_rec* Finally(node_rec* except, node_rec* stmts) { return Stmt(pcK::nd_finally, except, stmts); }
  node_rec* Sync(node_rec* lock, node_rec* stmts) { return Stmt(pcK::nd_synchron, lock, stmts); }

  // ---- running
  // The pre-pass and statement translation of the body's statements.
  void Translate(node_rec* stmts) {
    body->r = stmts;
    opTrans::prepare_tree(P(), root);
    P().stmtDepth = 0;
    opCode::stat_seq(P(), body, false, false);
  }

  node_rec* body = nullptr;
  node_rec* root = nullptr;
};

}  // namespace stmt_test
