// The text form of the translation IR: a compact pseudo-source of every
// value and operator record ("INC(%O);", "LEN(%O^)", "IF %s THEN %d"),
// built with the compiler's formatter.  "%O" prints a nested record through
// its own ToString, so texts nest.
//
// The formatter has no real-number conversion: float and double constants
// print "0.0", and equal precedence classes are not parenthesised, so
// a - (b - c) prints as a - b - c.  The text is for reading, not parsing.
#include <string>

#include "natcomp/translate/DataFlow.h"
#include "natcomp/env/xiEnv.h"

namespace DataFlow {

namespace {

nc::String Fmt(const char* format, const nc::Args& args) { return Objects::FormatStr(nc::Chars(format), args); }

// The relation of a branch opcode 0x99..0xa6 (ifnull and ifnonnull use
// entries 0 and 1).
const char* const kRelations[14] = {"=", "#", "<", ">=", ">", "<=", "=", "#", "<", ">=", ">", "<=", "=", "#"};

const char* const kOperatorNames[kOpCodes] = {"+",   "-",  "*",  "DIV", "/",   "MOD",   "REM",
                                              "SHL", "SHR", "USHR", "AND", "OR",  "XOR",   "NOT",
                                              "2I",  "2L", "2F", "2CH", "2BYTE", "2SH", "2D"};

// The opcode of the negated test: ifnull/ifnonnull swap, an odd code adds
// one, an even code subtracts one.
std::int32_t NegatedBranch(std::int32_t code) {
  if (code == op::kIfnull) return op::kIfnonnull;
  if (code == op::kIfnonnull) return op::kIfnull;
  return (code & 1) != 0 ? code + 1 : code - 1;
}

// The right operand and operator text of a compound store's value: an
// expression, or a conversion of one; any other value is an internal
// failure.
ExpressionDesc* CompoundExpression(ValueDesc* value) {
  if (auto* u = dynamic_cast<UnarExpDesc*>(value)) value = u->operand;
  return nc::Guard<ExpressionDesc>(value);
}

// "%O[%O] %s= %O;" or "%O[%O] := %s;".
nc::String ArrayStoreText(ValueDesc* array, ValueDesc* index, ValueDesc* value, bool compound,
                          const nc::String& sig) {
  if (compound) {
    ExpressionDesc* e = CompoundExpression(value);
    return Fmt("%O[%O] %s= %O;", {array, index, OperatorName(e->op), e->right});
  }
  return Fmt("%O[%O] := %s;", {array, index, ConstToStr(value, sig)});
}

// The field part of a field store: "name op= right" or "name := value".
nc::String FieldStoreText(const nc::String& name, ValueDesc* value, bool compound, const nc::String& sig) {
  if (compound) {
    ExpressionDesc* e = CompoundExpression(value);
    return Fmt("%s %s= %O", {name, OperatorName(e->op), e->right});
  }
  return Fmt("%s := %s", {name, ConstToStr(value, sig)});
}

// An operator's jump destination in the text: a conditional jump that
// lands on a goto shows the goto's destination.
std::int32_t ShownTarget(CondJumpDesc* c) {
  if (auto* g = dynamic_cast<GotoOpDesc*>(nc::Nil(c->target))) return g->targetPc;
  return c->targetPc;
}

}  // namespace

nc::String OperatorName(std::int32_t code) {
  return nc::StrOf(kOperatorNames[nc::Idx(code, kOpCodes)]);
}

std::uint8_t Precedence(ObjectDesc* value) {
  auto* e = dynamic_cast<ExpressionDesc*>(value);
  if (e == nullptr) return 0;
  if (e->op <= kSub) return 3;
  if (e->op <= kRealRem) return 2;
  return 1;
}

nc::String ConstToStr(ObjectDesc* value, const nc::String& sig) {
  if (value == nullptr) return nullptr;
  if (sig == nullptr) return value->ToString();
  const std::string_view s = sig->Text();
  if (s.starts_with('C')) {
    if (auto* i = dynamic_cast<IntegerDesc*>(value)) {
      if (i->value >= 0 && i->value < 256) return Fmt("'%c'", {static_cast<char>(i->value)});
      const char* warning = i->value < 0 ? "\nWARNING: Strange code, char constant < 0\n"
                                         : "\nWARNING: Strange code, char constant > 255\n";
      if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars(warning), nc::Args{});
      return value->ToString();
    }
  } else if (s.starts_with('Z')) {
    if (auto* i = dynamic_cast<IntegerDesc*>(value)) return nc::StrOf(i->value != 0 ? "TRUE" : "FALSE");
    if (auto* c = dynamic_cast<CondJumpDesc*>(value)) return c->CondStr(true);
  }
  return value->ToString();
}

// ---------------------------------------------------------------------------
// Values

nc::String IntegerDesc::ToString() { return Fmt("%d", {value}); }

nc::String LongDesc::ToString() { return nc::StrOf(std::to_string(value)); }

nc::String FloatDesc::ToString() { return Objects::RealToStr(value); }

nc::String DoubleDesc::ToString() { return Objects::LongRealToStr(value); }

nc::String StrDesc::ToString() { return Fmt("\"%s\"", {text}); }

nc::String NullValDesc::ToString() { return nc::StrOf("NIL"); }

nc::String VarDesc::ToString() { return name; }

nc::String TempVarDesc::ToString() { return Fmt("temp%d", {number}); }

nc::String StackTempVarDesc::ToString() { return Fmt("stack%d_%d", {depth, number}); }

nc::String ExpressionDesc::ToString() {
  const std::uint8_t p = Precedence(this);
  nc::String opText = OperatorName(op);
  nc::String l = Fmt(p < Precedence(left) ? "(%O) %s " : "%O %s ", {left, opText});
  nc::String r = Fmt(p < Precedence(right) ? "(%O)" : "%O", {right});
  return Fmt("%s%s", {l, r});
}

nc::String UnarExpDesc::ToString() { return Fmt("%s(%O)", {OperatorName(op), operand}); }

nc::String CastValDesc::ToString() { return Fmt("%O(%s)", {operand, sig}); }

nc::String CompValDesc::ToString() { return Fmt("compare of: (%O,%O)", {left, right}); }

nc::String InstanceOfValDesc::ToString() { return Fmt("%O IS %s", {operand, classSig}); }

nc::String IfExprDesc::ToString() {
  auto* t = dynamic_cast<IntegerDesc*>(thenVal);
  auto* e = dynamic_cast<IntegerDesc*>(elseVal);
  CondJumpDesc* c = nc::Nil(cond);
  if (t != nullptr && e != nullptr && t->value == 0 && e->value == 1) return c->CondStr(!sense);
  return Fmt("(%s)? %O : %O", {c->CondStr(sense), thenVal, elseVal});
}

nc::String AssignValDesc::ToString() {
  return Fmt("%O := %s", {var, ConstToStr(value, nc::Nil(var)->sig)});
}

nc::String IncValDesc::ToString() {
  if (amount == 1) return Fmt(postfix ? "%O++" : "++%O", {var});
  if (amount == -1) return Fmt(postfix ? "%O--" : "--%O", {var});
  if (amount < 0) return Fmt("%O-=%d", {var, -amount});
  return Fmt("%O+=%d", {var, amount});
}

nc::String FIncValDesc::ToString() { return Fmt("%O++", {var}); }

nc::String TempAssignValDesc::ToString() { return Fmt("(%O := %O)", {temp, value}); }

nc::String DupTempAssignValDesc::ToString() {
  if (printed) return nc::Nil(temp)->ToString();
  printed = true;
  return TempAssignValDesc::ToString();
}

nc::String ArrElemValDesc::ToString() { return Fmt("%O[%O]", {array, index}); }

nc::String ArrLenValDesc::ToString() { return Fmt("LEN(%O^)", {array}); }

nc::String ArrStoreValDesc::ToString() { return ArrayStoreText(array, index, value, compound, sig); }

nc::String AgregateValDesc::ToString() {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  b->AppendChar('{');
  const std::size_t n = elements ? elements->size() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) b->AppendChar(',');
    ValueDesc* e = (*elements)[i];
    b->AppendString(e != nullptr ? Fmt("%O", {e}) : nc::StrOf("0"));
  }
  b->AppendChar('}');
  return b->ToString();
}

nc::String GetFieldValDesc::ToString() {
  if (object == nullptr) return Fmt("%s", {name});
  return Fmt("%O.%s", {object, name});
}

nc::String PutFieldValDesc::ToString() {
  nc::String field = FieldStoreText(name, value, compound, sig);
  if (object == nullptr) return Fmt("(%s)", {field});
  return Fmt("(%O.%s)", {object, field});
}

nc::String InvokeValDesc::ToString() {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  if (receiver != nullptr) b->AppendString(Fmt("%O.", {receiver}));
  b->AppendString(Fmt("%s(", {name}));
  if (args != nullptr) {
    for (std::size_t i = 0; i < args->size(); ++i) {
      ValueDesc* a = (*args)[i];
      if (i == 0) {
        b->AppendString(a != nullptr ? Fmt("%O", {a}) : nc::StrOf("null"));
        continue;
      }
      b->AppendChar(',');
      nc::String argSig = argSigs != nullptr && i < argSigs->size() ? (*argSigs)[i] : nullptr;
      nc::String text = ConstToStr(a, argSig);
      NC_ASSERT(text != nullptr);  // only the first argument may be NIL
      b->AppendString(text);
    }
  }
  b->AppendChar(')');
  return b->ToString();
}

nc::String NewObjDesc::ToString() { return Fmt("new(%s)", {sig}); }

nc::String NewArrValDesc::ToString() { return Fmt("new[%O]", {count}); }

nc::String MNewArrValDesc::ToString() {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  const std::size_t n = dims ? dims->size() : 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) b->AppendChar(',');
    b->AppendString(Fmt("%O", {(*dims)[i]}));
  }
  return b->ToString();
}

nc::String ExcepValDesc::ToString() { return nc::StrOf("Exception"); }

// ---------------------------------------------------------------------------
// Operators

nc::String AssignOperatorDesc::ToString() {
  if (value != nullptr) return Fmt("%O := %s;", {var, ConstToStr(value, nc::Nil(var)->sig)});
  NC_ASSERT(nc::Is<RetVarDesc>(var));  // only a return address is stored without value
  return nc::StrOf("Storing Of Ret Instruction");
}

nc::String TempAssignOpDesc::ToString() { return Fmt("%O := %O;", {temp, value}); }

nc::String IncOpDesc::ToString() {
  if (amount == 1) return Fmt("INC(%O);", {var});
  if (amount == -1) return Fmt("DEC(%O);", {var});
  if (amount < 0) return Fmt("DEC(%O,%d);", {var, -amount});
  return Fmt("INC(%O,%d);", {var, amount});
}

nc::String ArrStoreOpDesc::ToString() { return ArrayStoreText(array, index, value, compound, elemSig); }

nc::String PutFieldOpDesc::ToString() {
  nc::String field = FieldStoreText(name, value, compound, fieldSig);
  if (object == nullptr) return Fmt("%s;", {field});
  return Fmt("%O.%s;", {object, field});
}

nc::String InvokeOpDesc::ToString() { return Fmt("%O;", {call}); }

nc::String PopOpDesc::ToString() { return Fmt("Pop %O", {value}); }

nc::String ReturnOpDesc::ToString() {
  if (value == nullptr) return nc::StrOf("RETURN;");
  nc::String v = ConstToStr(value, retSig);
  NC_ASSERT(v != nullptr);
  return Fmt("RETURN %s;", {v});
}

nc::String ThrowOpDesc::ToString() { return Fmt("throw(%O);", {value}); }

nc::String GotoOpDesc::ToString() {
  if (auto* r = dynamic_cast<ReturnOpDesc*>(nc::Nil(target))) return r->ToString();
  return Fmt("GOTO %d", {targetPc});
}

nc::String JsrOpDesc::ToString() { return Fmt("JSR %d", {targetPc}); }

nc::String RetOpDesc::ToString() {
  MethodState* st = nc::Nil(Current());
  VarDesc* v = st->vars[static_cast<std::size_t>(nc::Idx(slot, st->vars.size()))];
  return Fmt("RET %O", {v});
}

nc::String MonitorEnterOpDesc::ToString() { return Fmt("MonitorEnter(%O);", {object}); }

nc::String MonitorExitOpDesc::ToString() { return Fmt("MonitorExit(%O);", {object}); }

nc::String NullOpDesc::ToString() { return nc::StrOf("NullOperator"); }

nc::String CondJumpDesc::ToString() { return Fmt("IF %s THEN %d", {CondStr(true), ShownTarget(this)}); }

nc::String CondJumpDesc::CondStr(bool) { return nullptr; }

nc::String TableSwitchOpDesc::ToString() { return nc::StrOf("TableSwitch"); }

nc::String LookupSwitchOpDesc::ToString() { return nc::StrOf("LookupSwitch"); }

// ---------------------------------------------------------------------------
// Conditions

nc::String SimpleCondDesc::CondStr(bool direct) {
  const std::int32_t code = direct ? opcode : NegatedBranch(opcode);
  if (code == op::kIfnull || code == op::kIfnonnull)
    return Fmt("%O %s NIL", {left, kRelations[code - op::kIfnull]});
  NC_ASSERT(code >= op::kIfeq && code <= op::kIfAcmpne);  // a branch opcode
  const char* relation = kRelations[code - op::kIfeq];
  if (code < op::kIfIcmpeq) {
    if (IsBooleanValue(left)) {
      if (code == op::kIfeq) return Fmt("~%O", {left});
      if (code == op::kIfeq + 1) return Fmt("%O", {left});
    }
    return Fmt("%O %s 0", {left, relation});
  }
  return Fmt("%O %s %s", {left, relation, ConstToStr(right, ValueSig(left))});
}

nc::String CompoundCondDesc::CondStr(bool direct) {
  CondJumpDesc* a = nc::Nil(first);
  CondJumpDesc* b = nc::Nil(second);
  // A simple comparison that is not a boolean test is parenthesised.
  auto simpleParens = [](CondJumpDesc* c) {
    auto* s = dynamic_cast<SimpleCondDesc*>(c);
    return s != nullptr && !IsBooleanValue(s->left);
  };
  auto compoundKind = [](CondJumpDesc* c) {
    auto* k = dynamic_cast<CompoundCondDesc*>(c);
    return k != nullptr ? k->kind : -1;
  };
  bool parenA = simpleParens(a);
  bool parenB = simpleParens(b);
  bool senseA;
  bool senseB;
  const char* joiner;
  if (direct && kind != 0) {  // first OR second
    senseA = true;
    senseB = true;
    joiner = " OR ";
  } else if (direct) {  // NOT first AND second
    senseA = false;
    senseB = true;
    joiner = " & ";
    parenA = parenA || compoundKind(a) == 0;
    parenB = parenB || compoundKind(b) == 1;
  } else if (kind != 1) {  // the negation of NOT first AND second
    senseA = true;
    senseB = false;
    joiner = " OR ";
  } else {  // the negation of first OR second
    senseA = false;
    senseB = false;
    joiner = " & ";
    parenA = parenA || compoundKind(a) == 1;
    parenB = parenB || compoundKind(b) == 1;
  }
  Objects::StringBufferDesc* buf = Objects::NewStringBuffer();
  auto part = [&](CondJumpDesc* c, bool sense, bool paren) {
    if (paren) buf->AppendChar('(');
    nc::String text = c->CondStr(sense);
    buf->AppendString(text != nullptr ? text : nc::StrOf("NIL"));
    if (paren) buf->AppendChar(')');
  };
  part(a, senseA, parenA);
  buf->AppendArray(nc::Chars(joiner));
  part(b, senseB, parenB);
  return buf->ToString();
}

}  // namespace DataFlow
