// Shared set-up of the tree-optimiser tests: the model and a fresh object
// store per test, the optimiser set up as Initialize sets it up, builders
// of the trees the translator makes (Java types, constants, operators,
// classes and methods made in the store), and a compact text form of trees
// for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/model/pcVisIR.h"
#include "natcomp/model/tests/ModelFixture.h"
#include "natcomp/model/tests/StoreFixture.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcMix.h"

namespace treeopt_test {

using namespace pcK;

// A position with a line, as the translator gives its nodes.
inline TPOS Line(int line) { return TPOS(line, 0, 1); }

inline void SetUpOptimiser() {
  static bool done = false;
  if (done) return;
  done = true;
  model_test::SetUpModel();
  pcConst::Init();
  pcConst::Set();
}

class TreeTest : public store_test::StoreTest {
protected:
  static void SetUpTestSuite() {
    store_test::StoreTest::SetUpTestSuite();
    SetUpOptimiser();
  }
  void SetUp() override {
    store_test::StoreTest::SetUp();
    model_test::errors()->errCount = 0;
    model_test::errors()->warnCount = 0;
    pcConst::st.constProp = true;
    pcConst::st.running = false;
    pcConst::st.curClassType = nullptr;
    pcConst::st.allWarnings = false;
    pcConst::st.ptrProp = true;
    pcMix::gc();
    pcMix::dropProcDescs();
  }
  void TearDown() override {
    pcMix::gc();
    pcMix::dropProcDescs();
    store_test::StoreTest::TearDown();
  }

  // The procedure context the expressions are evaluated in, fresh for each
  // test.
  pcConst::ProcContext pc;
};

inline int Reports(char kind, int number) {
  const auto& log = model_test::errors()->log;
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& e) {
    return e.kind == kind && e.number == number;
  }));
}

// ---------------------------------------------------------------------------
// Nodes

inline node_rec* Node(std::uint8_t mode, struct_rec* type, int line = 1) {
  return pcMix::NewNode(Line(line), mode, type);
}

inline node_rec* IntConst(struct_rec* type, std::int64_t v) {
  node_rec* n = Node(nd_value, type);
  n->val = model_test::IntOf(type, v);
  return n;
}

inline node_rec* Int(std::int32_t v) { return IntConst(pcO::java.intType, v); }
inline node_rec* Long(std::int64_t v) { return IntConst(pcO::java.longType, v); }
inline node_rec* Bool(bool v) { return IntConst(pcO::java.booleanType, v ? 1 : 0); }

// The null constant.
inline node_rec* Null() {
  node_rec* n = Node(nd_value, pcO::java.nullConst->type);
  n->val = nc::Nil(pcO::java.nullConst->val)->val;
  return n;
}

inline node_rec* Float(float v) {
  node_rec* n = Node(nd_value, pcO::java.floatType);
  n->val = pcConst::NewValue(Line(1), pcO::java.floatType);
  n->val->set_real(v);
  return n;
}

inline node_rec* Double(double v) {
  node_rec* n = Node(nd_value, pcO::java.doubleType);
  n->val = pcConst::NewValue(Line(1), pcO::java.doubleType);
  n->val->set_longreal(v);
  return n;
}

inline node_rec* Binary(std::uint8_t sub, struct_rec* type, node_rec* l, node_rec* r, int line = 1) {
  node_rec* n = Node(nd_binary, type, line);
  n->sub = sub;
  n->l = l;
  n->r = r;
  return n;
}

inline node_rec* Unary(std::uint8_t sub, struct_rec* type, node_rec* e, int line = 1) {
  node_rec* n = Node(nd_unary, type, line);
  n->sub = sub;
  n->l = e;
  return n;
}

inline node_rec* Var(object_rec* o, int line = 1) {
  node_rec* n = Node(nd_var, o->type, line);
  n->obj = o;
  return n;
}

inline node_rec* Sproc(std::uint8_t sub, struct_rec* type, std::initializer_list<node_rec*> args, int line = 1) {
  node_rec* n = Node(nd_sproc, type, line);
  n->sub = sub;
  node_rec* tail = nullptr;
  for (node_rec* a : args) {
    if (tail == nullptr) n->r = a;
    else tail->next = a;
    tail = a;
  }
  return n;
}

inline node_rec* Chain(std::initializer_list<node_rec*> nodes) {
  node_rec* head = nullptr;
  node_rec* tail = nullptr;
  for (node_rec* n : nodes) {
    if (tail == nullptr) head = n;
    else tail->next = n;
    tail = n;
  }
  return head;
}

// A local variable of a procedure type (or a free-standing one).
inline object_rec* Local(const char* name, struct_rec* type, struct_rec* procType = nullptr) {
  object_rec* o = store_test::Obj(ob_var, name);
  o->type = type;
  o->host = procType;
  o->lev = 1;
  if (procType != nullptr) {
    o->mno = procType->mno;
    o->next = procType->locals;
    procType->locals = o;
  }
  return o;
}

// ---------------------------------------------------------------------------
// Classes

// A method made as the class builder makes it: its type, parameters and
// locals belong to the class's module.
inline object_rec* MethodOf(object_rec* m, const char* name, const char* desc, std::uint32_t xtags,
                            const std::vector<struct_rec*>& params, struct_rec* result) {
  std::int32_t saved = pcK::cur_mod;
  pcK::cur_mod = m->mno;
  object_rec* p = store_test::Method(m, name, desc, xtags, params, result);
  pcK::cur_mod = saved;
  return p;
}

struct Class {
  object_rec* module;
  struct_rec* record;
  struct_rec* pointer;
};

// A class of the store: flags are the class's access flags (0x10 final,
// 0x200 interface); super and interfaces as given.
inline Class MakeClass(const char* name, std::uint32_t flags = 0, const Class* super = nullptr,
                       std::initializer_list<const Class*> interfaces = {}) {
  object_rec* m = store_test::ModuleNamed(name);
  m->xtags |= flags;
  Class c{m, pcO::ClassRecordOf(m->mno), pcO::ClassPointerTypeOf(m->mno)};
  if ((flags & 0x200) != 0) c.record->obj->xtags |= 0x200;
  if (super != nullptr) c.record->base = super->record;
  for (const Class* i : interfaces) {
    auto* u = nc::New<usage_rec>();
    u->obj = i->record->obj;
    u->next = c.record->use;
    c.record->use = u;
  }
  return c;
}

// java/lang/Object, Cloneable and Serializable, as every class model has.
struct Library {
  Class object = MakeClass("java/lang/Object");
  Class cloneable = MakeClass("java/lang/Cloneable", 0x200, &object);
  Class serializable = MakeClass("java/io/Serializable", 0x200, &object);
};

// A Java array of the element type: a pointer to an open array.
inline struct_rec* ArrayOf(struct_rec* element) { return pcO::GetArrDesc(element, 1); }

// A new object of the class: sp_jnew typed with the class pointer.
inline node_rec* New(const Class& c, int line = 1) { return Sproc(sp_jnew, c.pointer, {}, line); }

inline node_rec* TypeNode(struct_rec* t) {
  node_rec* n = Node(nd_type, t);
  n->obj = t->obj;
  return n;
}

// A method body: nd_proc over a block holding the statements.
inline void SetBody(object_rec* p, node_rec* statements) {
  node_rec* body = Node(nd_proc, p->type);
  body->obj = p;
  node_rec* block = Node(nd_block, pcO::java.voidType);
  block->obj = p;
  block->r = statements;
  body->r = block;
  p->val = body;
}

inline node_rec* Block(object_rec* p) { return nc::Nil(p->val)->r; }

inline node_rec* Return(object_rec* p, node_rec* value) {
  node_rec* r = Node(nd_return, pcO::java.voidType);
  r->l = value;
  r->r = Block(p);
  return r;
}

inline node_rec* Assign(object_rec* target, node_rec* value, int line = 1) {
  node_rec* a = Node(nd_assign, pcO::java.voidType, line);
  a->l = Var(target, line);
  a->r = value;
  return a;
}

// ---------------------------------------------------------------------------
// Text form

inline std::string ValueText(value_rec* v, struct_rec* t) {
  if (v == nullptr) return "?";
  if (t != nullptr && t->mode == ty_real) return std::to_string(v->get_real());
  if (t != nullptr && t->mode == ty_longreal) return std::to_string(v->get_longreal());
  if (auto* i = dynamic_cast<pcNum::int_value*>(v)) return std::to_string(i->get_64());
  return "#";
}

// (mode[:sub] operands...) with names of variables and values of
// constants; a chain of statements or arguments is written one after the
// other inside [ ].
inline std::string Text(node_rec* n);

inline std::string ChainText(node_rec* n) {
  if (n == nullptr) return "-";
  if (n->next == nullptr) return Text(n);
  std::string s = "[";
  for (node_rec* x = n; x != nullptr; x = x->next) {
    if (x != n) s += " ";
    s += Text(x);
  }
  return s + "]";
}

inline std::string Text(node_rec* n) {
  if (n == nullptr) return "-";
  switch (n->mode) {
    case nd_value:
      return ValueText(n->val, n->type);
    case nd_var:
      return n->obj == nullptr || n->obj->name == nullptr ? "var" : std::string(n->obj->name->Text());
    default:
      break;
  }
  std::string s = "(" + std::string(pcVisIR::nodeModeNames[n->mode]).substr(3);
  if (n->mode == nd_binary || n->mode == nd_unary || n->mode == nd_sproc)
    s += ":" + std::string(pcVisIR::subModeNames[n->sub]);
  if ((n->mode == nd_assign || n->mode == nd_for) && n->obj != nullptr && n->obj->name != nullptr)
    s += " " + std::string(n->obj->name->Text());
  if (n->mode == nd_goto) return s + ")";
  if (n->l != nullptr) s += " " + ChainText(n->l);
  if (n->r != nullptr && n->mode != nd_return && n->mode != nd_exit) s += " " + ChainText(n->r);
  return s + ")";
}

// Evaluates the expression and answers its text afterwards.
inline std::string Eval(pcConst::ProcContext& pc, node_rec* n) {
  pcConst::EvalExpr(pc, n);
  return Text(n);
}

}  // namespace treeopt_test
