// Set-up of the call-translation tests: the environment local, methods of
// classes with their procedure types (the environment parameter first, the
// receiver next for instance methods) and call nodes.
#pragma once

#include <array>
#include <initializer_list>
#include <string>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/tests/ExprFixture.h"
#include "natcomp/model/pcO.h"

namespace call_test {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

class CallTest : public expr_test::ExprTest {
protected:
  void SetUp() override {
    ExprTest::SetUp();
    // The class-descriptor writer lies above: its answers are given here.
    opE::virtual_slot_count = [](struct_rec*) { return slotCount; };
    opE::interface_slot = [](struct_rec*, struct_rec*) { return interfaceSlot; };
    env = ir::NewLocal(P(), nc::StrOf("env"), -1, 4);
    P().locals[static_cast<std::size_t>(env)].typeClass = ir::tc_ref;
    P().locals[static_cast<std::size_t>(env)].size = 4;
    opE::set_env_local(P(), env);
    // The predefined classes of primitive values and arrays.
    savedTDs = pcO::primTDCache;
    for (std::size_t mode = 0; mode < pcK::kTypeModes; ++mode) {
      std::string name = "td/" + std::to_string(mode);
      tds[mode] = defs_test::AddClass(name.c_str());
      pcO::primTDCache[mode] = tds[mode].module;
    }
    own = Node(pcK::nd_block, 0, pcK::std_types.void_type);
    own->obj = method;
    opE::host_record_push(P(), own);
  }
  void TearDown() override {
    opE::virtual_slot_count = nullptr;
    opE::interface_slot = nullptr;
    pcO::primTDCache = savedTDs;
    ExprTest::TearDown();
  }

  object_rec* Param(const char* name, struct_rec* type, struct_rec* host) {
    object_rec* p = model_test::NewObject(pcK::ob_var, name);
    p->type = type;
    p->host = host;
    p->lev = 1;
    return p;
  }
  // A method of class c: static (in the module type) or an instance method
  // (of the record, with a receiver) at the given virtual slot (negative:
  // bound statically).
  object_rec* Method(const model_test::JavaClass& c, const char* name, struct_rec* result,
                     std::initializer_list<struct_rec*> params, bool isStatic = true, std::int32_t slot = -1) {
    object_rec* m = model_test::NewObject(isStatic ? pcK::ob_proc : pcK::ob_xproc, name);
    m->mno = c.module->mno;
    m->host = isStatic ? c.moduleType : c.record;
    if (isStatic) m->xtags |= pcK::xtag_static;
    struct_rec* t = pcK::NewStruct(pcK::ty_proctype);
    t->base = result;
    t->obj = m;
    t->lang = 8;
    t->len = slot;
    t->mno = c.module->mno;
    m->type = t;
    m->lang = 8;
    object_rec* first = Param("&&ee", ptrType(), t);
    object_rec* last = first;
    if (!isStatic) {
      last->next = Param("this", c.pointer, t);
      last = last->next;
    }
    for (struct_rec* p : params) {
      last->next = Param("p", p, t);
      last = last->next;
    }
    t->members = first;
    if (!isStatic) {
      m->next = c.record->locals;
      c.record->locals = m;
    }
    return m;
  }
  struct_rec* ptrType() {
    if (envType == nullptr) envType = defs_test::TypeOf(pcK::ty_pointer, pcK::std_types.void_type, 0, 1);
    return envType;
  }
  node_rec* Args(std::initializer_list<node_rec*> args) {
    node_rec* first = nullptr;
    node_rec** at = &first;
    for (node_rec* a : args) {
      *at = a;
      at = &a->next;
    }
    return first;
  }
  // A direct call of m.
  node_rec* Call(object_rec* m, std::initializer_list<node_rec*> args) {
    node_rec* n = Node(pcK::nd_call, 0, m->type->base, nullptr, Args(args));
    n->obj = m;
    return n;
  }
  // recv.m(args) through the method's designator.
  node_rec* Invoke(node_rec* recv, object_rec* m, std::initializer_list<node_rec*> args) {
    node_rec* d = Node(pcK::nd_method, 0, m->type, recv);
    d->obj = m;
    return Node(pcK::nd_call, 0, m->type->base, d, Args(args));
  }
  node_rec* Sproc(std::uint8_t sub, struct_rec* type, std::initializer_list<node_rec*> args) {
    return Node(pcK::nd_sproc, sub, type, nullptr, Args(args));
  }
  node_rec* TypeNode(struct_rec* t) { return Node(pcK::nd_type, 0, t); }
  node_rec* Null() { return Node(pcK::nd_value, 0, defs_test::TypeOf(pcK::ty_AA)); }

  static inline std::int32_t slotCount = 11;
  static inline std::int16_t interfaceSlot = 3;
  // The text of the string constant whose address operand p is.
  std::string StringConst(const ir::Param* p) {
    pcK::object_rec* o = p->kind == ir::pk_addr && p->index >= 0 && p->index < P().nLocals
                             ? P().locals[static_cast<std::size_t>(p->index)].obj
                             : p->Object();
    std::vector<std::uint8_t> bytes = defs_test::SegmentBytes(nc::Nil(o));
    return {bytes.begin(), bytes.end()};
  }

  std::array<pcK::object_rec*, pcK::kTypeModes> savedTDs{};
  std::array<model_test::JavaClass, pcK::kTypeModes> tds{};
  std::int32_t env = -1;
  node_rec* own = nullptr;
  struct_rec* envType = nullptr;
};

}  // namespace call_test
