// Builders of translation IR records for hand-made test cases.
#pragma once

#include <initializer_list>
#include <string>

#include "natcomp/translate/DataFlow.h"

namespace ir_test {

using namespace DataFlow;

inline nc::String S(const char* text) { return text == nullptr ? nullptr : nc::StrOf(text); }

inline VarDesc* Var(const char* name, const char* sig = nullptr) {
  auto* v = New<VarDesc>();
  v->name = S(name);
  v->sig = S(sig);
  v->nextInSlot = v;
  return v;
}

inline IntegerDesc* Int(std::int32_t value) {
  auto* c = New<IntegerDesc>();
  c->value = value;
  return c;
}

inline ExpressionDesc* Expr(ValueDesc* left, std::uint8_t op, ValueDesc* right) {
  auto* e = New<ExpressionDesc>();
  e->left = left;
  e->op = op;
  e->right = right;
  return e;
}

inline UnarExpDesc* Unary(std::uint8_t op, ValueDesc* operand) {
  auto* u = New<UnarExpDesc>();
  u->op = op;
  u->operand = operand;
  return u;
}

inline SimpleCondDesc* Cond(std::int32_t opcode, ValueDesc* left, ValueDesc* right = nullptr,
                            std::int32_t targetPc = 0) {
  auto* c = New<SimpleCondDesc>();
  c->opcode = opcode;
  c->left = left;
  c->right = right;
  c->targetPc = targetPc;
  c->flags = kTransfers;
  return c;
}

inline CompoundCondDesc* Compound(std::int32_t kind, CondJumpDesc* first, CondJumpDesc* second) {
  auto* c = New<CompoundCondDesc>();
  c->kind = kind;
  c->first = first;
  c->second = second;
  c->flags = kTransfers;
  return c;
}

inline InvokeValDesc* Call(const char* name, ValueDesc* receiver = nullptr,
                           std::initializer_list<ValueDesc*> args = {},
                           std::initializer_list<const char*> sigs = {}) {
  auto* c = New<InvokeValDesc>();
  c->name = S(name);
  c->receiver = receiver;
  if (args.size() > 0) {
    c->args = NewOpenArray<ValueDesc*>(0);
    c->argSigs = NewOpenArray<nc::String>(0);
    for (ValueDesc* a : args) c->args->push_back(a);
    for (const char* s : sigs) c->argSigs->push_back(S(s));
  }
  c->hasCall = true;
  return c;
}

inline std::string Text(ObjectDesc* o) {
  nc::String s = nc::Nil(o)->ToString();
  return s == nullptr ? std::string("<NIL>") : std::string(s->Text());
}

}  // namespace ir_test
