// Lowering of values: every value record of a method becomes an expression
// of the object model's tree through its Gen.  Also the builders that
// statement lowering shares (constants, dereferences, index nodes,
// compound operations), the casts that make a value fit a descriptor, the
// source-line tracking and the lowering of branch conditions.
//
// A record shared by several users is lowered once per use into separate
// subtrees; only a duplicated value (DupTempAssignValDesc) remembers that
// its assignment was lowered.  Member access, calls and allocation lower
// elsewhere.
#include <algorithm>
#include <iterator>
#include <string>
#include <typeinfo>
#include <string_view>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

using namespace pcK;

namespace {

std::string_view TextOf(const nc::String& s) { return s == nullptr ? std::string_view() : s->Text(); }

char FirstChar(const nc::String& s) { return s != nullptr && s->TextLength() > 0 ? s->Text()[0] : '\0'; }

nc::String ArrayOf(const nc::String& element) { return nc::StrOf("[" + std::string(TextOf(element))); }

// Node sub-modes of the operator codes of ExpressionDesc and UnarExpDesc:
// as an expression, and as a compound assignment.
constexpr std::uint8_t kExprSub[kOpCodes] = {
    sb_plus, sb_minus, sb_mul,  sb_slash, sb_slash, sb_rem,  sb_rem,  sb_shl,  sb_sar,  sb_shr, sb_and,
    sb_or,   sb_xor,   su_neg,  su_conv,  su_conv,  su_conv, su_conv, su_conv, su_conv, su_conv};
constexpr std::uint8_t kCompoundSub[kOpCodes] = {
    sb_pre_inc, sb_pre_dec, sb_asmul, sb_asdiv, sb_asdiv, sb_asmod, sb_asmod, sb_ashl, sb_asar, sb_ashr, sb_asand,
    sb_asor,    sb_asxor,   su_neg,   su_conv,  su_conv,  su_conv,  su_conv,  su_conv, su_conv, su_conv};

// The comparison of each branch opcode 0x99..0xa6.
constexpr std::uint8_t kCondSub[14] = {sb_equ, sb_neq, sb_lss, sb_geq, sb_gtr, sb_leq, sb_equ,
                                       sb_neq, sb_lss, sb_geq, sb_gtr, sb_leq, sb_equ, sb_neq};

constexpr std::uint32_t kNanTrue = 0x1000;  // the comparison holds on NaN
constexpr std::uint32_t kCastVar = 0x400;   // work mark: a use of the variable needs a cast

template <class T>
bool Exactly(ObjectDesc* v) {
  return v != nullptr && typeid(*v) == typeid(T);
}

std::uint8_t SubOf(const std::uint8_t (&table)[kOpCodes], std::uint8_t op) {
  return table[static_cast<std::size_t>(nc::Idx(op, kOpCodes))];
}

// The tree node of a value.
node_rec* Lower(ObjectDesc* v) { return nc::Nil(nc::Nil(v)->Gen()); }

// A copy of a template or constant node (its own `next`, not the source's).
node_rec* CopyOf(node_rec* source) {
  node_rec* n = NewTreeNode(nd_inv);
  n->CopyNode(nc::Nil(source));
  return n;
}

// The variable object a template stands for.
object_rec* VariableOf(node_rec* templ) {
  nc::Nil(templ);
  if (templ->mode == nd_guard) templ = nc::Nil(templ->l);
  NC_ASSERT(templ->mode == nd_var);  // a variable's template
  return nc::Nil(templ->obj);
}

// Marks the variable object behind v as one whose use needed a cast.
void MarkCastVar(ValueDesc* v) {
  VarDesc* var = nullptr;
  if (auto* a = nc::Cast<AssignValDesc>(v)) var = a->var;
  else if (auto* e = nc::Cast<ArrElemValDesc>(v)) var = nc::Cast<VarDesc>(e->array);
  else if (Exactly<VarDesc>(v)) var = static_cast<VarDesc*>(v);
  if (var != nullptr && var->templateNode != nullptr) VariableOf(var->templateNode)->marks |= kCastVar;
}

// A constant node whose value, made by the value factory, is still zero.
node_rec* NewValueNode(struct_rec* type) {
  node_rec* n = NewTreeNode(nd_value, type);
  n->val = nc::Nil(nc::Nil(pcK::value)->new_value(n->pos, type));
  return n;
}

node_rec* NewIntValue(struct_rec* type, std::int32_t x) {
  node_rec* n = NewValueNode(type);
  n->val->set_integer(x);
  return n;
}

// A long constant from its 64 bits.
node_rec* NewLongValue(struct_rec* type, std::int64_t x) {
  node_rec* n = NewValueNode(type);
  const auto bits = static_cast<std::uint64_t>(x);
  n->val->set_word(0, static_cast<std::uint32_t>(bits));
  n->val->set_word(1, static_cast<std::uint32_t>(bits >> 32));
  n->val->set_word(2, x < 0 ? 0xFFFFFFFFu : 0u);
  return n;
}

// A binary node over two lowered operands.
node_rec* Binary(std::uint8_t sub, struct_rec* type, node_rec* l, node_rec* r) {
  node_rec* n = NewTreeNode(nd_binary, type);
  n->sub = sub;
  n->l = l;
  n->r = r;
  return n;
}

node_rec* Unary(std::uint8_t sub, struct_rec* type, node_rec* l) {
  node_rec* n = NewTreeNode(nd_unary, type);
  n->sub = sub;
  n->l = l;
  return n;
}

// An increment or decrement of a lowered variable by a constant node.
node_rec* Increment(struct_rec* type, node_rec* var, bool up, bool postfix, node_rec* amount) {
  const std::uint8_t sub = up ? (postfix ? sb_post_inc : sb_pre_inc) : (postfix ? sb_post_dec : sb_pre_dec);
  return Binary(sub, type, var, amount);
}

// A read of a variable or temporary, positioned as its template says.
node_rec* TemplateCopy(node_rec* templ) {
  NC_ASSERT(templ != nullptr);  // declared before lowering
  return CopyOf(templ);
}

// The assignment of a value to a temporary.
node_rec* TempAssign(TempVarDesc* temp, ValueDesc* value) {
  object_rec* o = VariableOf(nc::Nil(temp)->templateNode);
  node_rec* n = NewTreeNode(nd_assign, o->type);
  n->obj = o;
  n->r = Lower(value);
  return n;
}

// The zero of an element type: NIL for references, 0 in the type's width.
node_rec* DefaultValue(struct_rec* type) {
  if (type->mode == ty_pointer) return CopyOf(nc::Nil(nc::Nil(pcO::java.nullConst)->val));
  if (type->mode == ty_longlongint) return NewLongValue(type, 0);
  node_rec* n = NewValueNode(type);
  switch (type->mode) {
    case ty_real: n->val->set_real(0.0f); break;
    case ty_longreal: n->val->set_longreal(0.0); break;
    default: n->val->set_integer(0);
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Builders

node_rec* NewTreeNode(std::uint8_t mode, struct_rec* type) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  n->type = type;
  return n;
}

pcK::object_rec* LoweredClass() { return nc::Nil(Current())->module; }

void SetLine(std::int32_t pc) {
  const MethodState* st = Current();
  if (pc < 0 || st == nullptr || st->lineTable == nullptr) return;
  // The line of the last entry of the table that starts at or before pc.
  const std::vector<JavaClassParser::LineNumber>& table = *st->lineTable;
  MethodState::LineIndex& index = st->lineIndex;
  if (index.of != &table || index.starts.size() != table.size()) {
    index.of = &table;
    index.starts.clear();
    for (std::size_t i = 0; i < table.size(); ++i) index.starts.emplace_back(table[i].startPc, i);
    std::sort(index.starts.begin(), index.starts.end());  // by start, then by position
    for (std::size_t i = 1; i < index.starts.size(); ++i)
      index.starts[i].second = std::max(index.starts[i].second, index.starts[i - 1].second);
  }
  auto after = std::upper_bound(index.starts.begin(), index.starts.end(), pc,
                                [](std::int32_t p, const auto& e) { return p < e.first; });
  if (after == index.starts.begin()) return;
  jbcFront::currentLine = (static_cast<std::int32_t>(table[std::prev(after)->second].lineNumber) - 1) & 0xFFFF;
}

node_rec* IntConstNode(std::int32_t value, struct_rec* type) { return NewIntValue(nc::Nil(type), value); }

node_rec* IntNode(std::int32_t value) { return IntConstNode(value, pcO::java.intType); }

node_rec* DerefNode(node_rec* pointer) {
  struct_rec* t = nc::Nil(nc::Nil(pointer)->type);
  NC_ASSERT(t->mode == ty_pointer || t->mode == ty_AA);  // only a pointer is dereferenced
  node_rec* n = NewTreeNode(nd_deref, t->base != nullptr ? t->base : pcO::java.voidType);
  n->l = pointer;
  return n;
}

node_rec* IndexNode(ValueDesc* array, ValueDesc* index) {
  node_rec* a = Lower(array);
  node_rec* n = NewTreeNode(nd_index);
  if (a->type == nullptr) {
    // An array just assigned: its type is that of the assigned value.
    NC_ASSERT(a->mode == nd_assign);
    struct_rec* t = nc::Nil(nc::Nil(nc::Nil(a->r)->type)->base);
    node_rec* d = NewTreeNode(nd_deref, t);
    d->l = a;
    n->l = d;
  } else {
    n->l = DerefNode(a);
  }
  n->r = Lower(index);
  n->type = nc::Nil(n->l->type)->base;
  return n;
}

node_rec* NewAssignNode(node_rec* designator, node_rec* value) {
  node_rec* n = NewTreeNode(nd_assign, pcO::java.voidType);
  n->l = designator;
  n->r = value;
  return n;
}

// An integer division or remainder of a narrow element keeps its right
// operand in int: the element is read, divided in int and narrowed back by
// the compound rewrite of the code generator.  (Narrowing the divisor first
// made b[i] /= 258 a division by 2.)
void CompoundOp(node_rec* node, ValueDesc* stored) {
  nc::Nil(node);
  if (auto* e = nc::Cast<ExpressionDesc>(stored)) {
    node->sub = SubOf(kCompoundSub, e->op);
    node->r = Lower(e->right);
    return;
  }
  auto* u = nc::Cast<UnarExpDesc>(stored);
  NC_ASSERT(u != nullptr);  // a compound value is an expression or its narrowing
  auto* x = nc::Cast<ExpressionDesc>(u->operand);
  NC_ASSERT(x != nullptr);
  node->sub = SubOf(kCompoundSub, x->op);
  if (x->op >= 3 && x->op <= 6) {
    node->r = Lower(x->right);
    return;
  }
  node->r = Unary(SubOf(kExprSub, u->op), SigType(LoweredClass(), ValueSig(u)), Lower(x->right));
}

void AppendOperand(node_rec* node, ValueDesc* value) {
  node_rec* v = Lower(value);
  node_rec** at = &nc::Nil(node)->r;
  while (*at != nullptr) at = &(*at)->next;
  *at = v;
}

namespace {

bool IsInterfaceSig(const nc::String& sig) {
  return TextOf(sig).starts_with('L') && nc::Nil(SigType(LoweredClass(), sig))->base == nullptr;
}

// Each arm of the conditional that is not a reference of the interface
// sig becomes one, and so does the conditional: a class reference and an
// interface reference are represented differently.
void ArmsToInterface(IfExprDesc* x, const nc::String& sig) {
  for (ValueDesc** arm : {&x->thenVal, &x->elseVal}) {
    const nc::String armSig = ValueSig(*arm);
    if (armSig == nullptr || TextOf(armSig) == TextOf(sig)) continue;
    auto* c = New<VarCastDesc>();
    c->sig = sig;
    c->operand = *arm;
    c->pc = (*arm)->pc;
    c->startPc = (*arm)->startPc;
    *arm = c;
  }
  x->sig = sig;
}

// Whether a value of the type is one the machine holds as an int: byte,
// short, char or int (booleans, 0 or 1, keep their own type).
bool IsIntCategory(const struct_rec* t) {
  return t == pcO::java.byteType || t == pcO::java.shortType || t == pcO::java.charType || t == pcO::java.intType;
}

}  // namespace

void CastValue(ValueDesc*& v, const nc::String& sig) {
  if (auto* x = nc::Cast<IfExprDesc>(v)) {
    CastValue(x->thenVal, sig);
    CastValue(x->elseVal, sig);
    // The join of two references has their common superclass, which the
    // verifier lets an interface call or an interface-typed store take
    // without a cast: each arm becomes a reference of the interface asked
    // for, so that a call on the conditional is dispatched through it.
    if (IsRefSig(x->sig) && IsInterfaceSig(sig) && !SigAssignable(LoweredClass(), x->sig, sig)) ArmsToInterface(x, sig);
    return;
  }
  if (!Exactly<VarDesc>(v) && !Exactly<AssignValDesc>(v) && !Exactly<ArrElemValDesc>(v) &&
      !Exactly<TempVarDesc>(v) && !Exactly<StackTempVarDesc>(v))
    return;
  if (auto* a = nc::Cast<AssignValDesc>(v)) a->sig = nc::Nil(a->var)->sig;
  if (v->sig == nullptr) {
    v->sig = sig;
    return;
  }
  if (!IsRefSig(v->sig)) return;
  v->sig = ElementSig(v);
  if (SigAssignable(LoweredClass(), v->sig, sig)) return;
  auto* c = New<VarCastDesc>();
  c->sig = sig;
  c->operand = v;
  c->pc = v->pc;
  c->startPc = v->startPc;
  MarkCastVar(v);
  v = c;
}

// ---------------------------------------------------------------------------
// Conditions

node_rec* GenCondition(CondJumpDesc* cond, bool sense) {
  if (auto* c = nc::Cast<CompoundCondDesc>(cond)) {
    bool s1 = true, s2 = true;
    std::uint8_t sub = sb_cor;
    if (sense && c->kind == 0) sub = sb_cand, s1 = false;
    else if (!sense && c->kind == 1) sub = sb_cand, s1 = false, s2 = false;
    else if (!sense) s2 = false;
    SetLine(nc::Nil(c->first)->lastPc);
    node_rec* l = GenCondition(c->first, s1);
    SetLine(nc::Nil(c->second)->lastPc);
    node_rec* r = GenCondition(c->second, s2);
    return Binary(sub, pcO::java.booleanType, l, r);
  }
  auto* c = nc::Guard<SimpleCondDesc>(cond);
  std::int32_t t = c->opcode;
  if (!sense) {
    if (t == op::kIfnull || t == op::kIfnonnull) t = t == op::kIfnull ? op::kIfnonnull : op::kIfnull;
    else t = (t & 1) != 0 ? t + 1 : t - 1;
  }
  if (auto* e = nc::Cast<ArrElemValDesc>(c->left)) e->sig = ElementSig(e);
  node_rec* n = Binary(0, pcO::java.booleanType, Lower(c->left), nullptr);
  if (t == op::kIfnull || t == op::kIfnonnull) {
    NC_ASSERT(!c->longCompare);  // a reference test
    n->sub = t == op::kIfnull ? sb_equ : sb_neq;
    n->r = CopyOf(nc::Nil(nc::Nil(pcO::java.nullConst)->val));
  } else {
    NC_ASSERT(t >= op::kIfeq && t <= op::kIfeq + 13);  // a branch opcode
    n->sub = kCondSub[t - op::kIfeq];
    if (t <= op::kIfeq + 5) {
      if (IsBooleanValue(c->left) && t == op::kIfeq) {
        n->mode = nd_unary;
        n->sub = su_not;
      } else if (IsBooleanValue(c->left) && t == op::kIfeq + 1) {
        return Lower(c->left);
      } else {
        n->r = IntNode(0);
      }
    } else {
      if (auto* e = nc::Cast<ArrElemValDesc>(c->right)) e->sig = ElementSig(e);
      n->r = Lower(c->right);
    }
  }
  if (c->nanJumps == sense) n->nflags |= kNanTrue;
  return n;
}

// ---------------------------------------------------------------------------
// Gen of the values

node_rec* IntegerDesc::Gen() {
  SetLine(pc);
  return IntNode(value);
}

node_rec* LongDesc::Gen() {
  SetLine(pc);
  return NewLongValue(pcO::java.longType, value);
}

node_rec* FloatDesc::Gen() {
  SetLine(pc);
  node_rec* n = NewValueNode(pcO::java.floatType);
  n->val->set_real(value);
  return n;
}

node_rec* DoubleDesc::Gen() {
  SetLine(pc);
  node_rec* n = NewValueNode(pcO::java.doubleType);
  n->val->set_longreal(value);
  return n;
}

node_rec* StrDesc::Gen() {
  SetLine(pc);
  node_rec* n = NewTreeNode(nd_value, SigType(LoweredClass(), sig));
  n->val = pcO::MakeValue(n->pos, nullptr, TextOf(text));
  return n;
}

node_rec* NullValDesc::Gen() {
  SetLine(pc);
  return CopyOf(nc::Nil(nc::Nil(pcO::java.nullConst)->val));
}

node_rec* VarDesc::Gen() {
  node_rec* n = TemplateCopy(templateNode);
  jbcFront::CurrentPos(n->pos);
  return n;
}

node_rec* TempVarDesc::Gen() { return TemplateCopy(templateNode); }

node_rec* ExpressionDesc::Gen() {
  SetLine(pc);
  return Binary(SubOf(kExprSub, op), SigType(LoweredClass(), sig), Lower(left), Lower(right));
}

node_rec* UnarExpDesc::Gen() {
  SetLine(pc);
  struct_rec* t = op == 13 && typeCode == 11 ? pcO::java.longType : SigType(LoweredClass(), ValueSig(this));
  return Unary(SubOf(kExprSub, op), t, Lower(operand));
}

node_rec* CastValDesc::Gen() {
  SetLine(pc);
  if (auto* e = nc::Cast<ArrElemValDesc>(operand)) e->sig = ElementSig(e);
  node_rec* n = NewTreeNode(nd_guard, SigType(LoweredClass(), sig));
  n->l = Lower(operand);
  return n;
}

node_rec* VarCastDesc::Gen() {
  SetLine(pc);
  return Unary(su_cast, SigType(LoweredClass(), sig), Lower(operand));
}

node_rec* ExcepValDesc::Gen() {
  SetLine(pc);
  node_rec* n = CopyOf(nc::Nil(varNode));
  n->mode = nd_var;
  struct_rec* t = SigType(LoweredClass(), sig);
  return n->type == t ? n : Unary(su_cast, t, n);
}

node_rec* InstanceOfValDesc::Gen() {
  SetLine(pc);
  node_rec* typeNode = NewTreeNode(nd_type);
  struct_rec* t = nc::Nil(SigType(LoweredClass(), classSig));
  if (t->base != nullptr) {
    t = t->base;
  } else {
    // An interface reference: the record type of the class module that
    // hosts the interface's type object.
    object_rec* o = nc::Nil(t->obj);
    NC_ASSERT((o->xtags & 0x200) != 0);
    t = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(nc::Idx(o->mno, pcK::mods.size()))]);
  }
  typeNode->type = t;
  node_rec* n = Unary(su_is, pcO::java.booleanType, Lower(operand));
  n->r = typeNode;
  n->obj = t->obj;
  return n;
}

// lcmp, fcmpg and dcmpg give 0, -1 and 1 (1 when unordered); fcmpl and
// dcmpl give -1 when unordered.
node_rec* CompValDesc::Gen() {
  SetLine(pc);
  node_rec* inner = NewTreeNode(nd_if, pcO::java.intType);
  inner->l = Binary(lForm ? sb_gtr : sb_lss, pcO::java.booleanType, Lower(left), Lower(right));
  inner->r = NewTreeNode(nd_node, pcO::java.intType);
  inner->r->l = IntNode(lForm ? 1 : -1);
  inner->r->r = IntNode(lForm ? -1 : 1);
  node_rec* n = NewTreeNode(nd_if, pcO::java.intType);
  n->l = Binary(sb_equ, pcO::java.booleanType, Lower(left), Lower(right));
  n->r = NewTreeNode(nd_node);
  n->r->l = IntNode(0);
  n->r->r = inner;
  return n;
}

node_rec* IfExprDesc::Gen() {
  SetLine(pc);
  // Class references whose common supertype is an interface they both
  // implement: the conditional is of that interface, and so is each arm.
  if (sig != nullptr && IsRefSig(sig) && IsInterfaceSig(sig)) ArmsToInterface(this, sig);
  node_rec* n = NewTreeNode(nd_if);
  n->l = GenCondition(cond, sense);
  n->r = NewTreeNode(nd_node);
  n->r->l = Lower(thenVal);
  n->r->r = Lower(elseVal);
  n->type = n->r->l->type;
  // References of different types meet in their common supertype: the
  // type of one arm would let a call on the value or a store of it be
  // bound to that arm's class.
  if (n->type != n->r->r->type && IsRefSig(sig)) n->type = SigType(LoweredClass(), sig);
  // Integers of different widths or signedness (a char and a short, a
  // byte and an int constant) meet as the int each arm pushes: the type
  // of one arm would cut or re-extend the other's value wherever the
  // conditional is held.
  if (n->type != n->r->r->type && IsIntCategory(n->type) && IsIntCategory(n->r->r->type)) {
    n->type = pcO::java.intType;
    for (node_rec** arm : {&n->r->l, &n->r->r})
      if ((*arm)->type != pcO::java.intType) *arm = Unary(su_conv, pcO::java.intType, *arm);
  }
  return n;
}

node_rec* AssignValDesc::Gen() {
  SetLine(pc);
  sig = nc::Nil(var)->sig;
  CastValue(value, sig);
  object_rec* o = VariableOf(var->templateNode);
  node_rec* n = NewTreeNode(nd_assign, o->type);
  n->obj = o;
  n->r = Lower(value);
  return n;
}

node_rec* TempAssignValDesc::Gen() {
  SetLine(pc);
  return TempAssign(temp, value);
}

node_rec* DupTempAssignValDesc::Gen() {
  SetLine(pc);
  if (!TakeFirstLowering()) return Lower(temp);
  CastValue(value, sig);
  return TempAssign(temp, value);
}

node_rec* IncValDesc::Gen() {
  SetLine(pc);
  ValueDesc* v = nc::Nil(var);
  struct_rec* t = SigType(LoweredClass(), v->sig);
  node_rec* x = Lower(v);
  if (FirstChar(v->sig) != 'J') {
    const bool up = amount > 0;
    return Increment(t, x, up, postfix, IntConstNode(up ? amount : -amount, t));
  }
  NC_ASSERT(postfix && x->type != nullptr && x->type->mode == ty_longlongint);  // x++ of a long
  const std::int64_t magnitude = amount > 0 ? amount : -static_cast<std::int64_t>(amount);
  return Increment(t, x, amount > 0, true, NewLongValue(x->type, magnitude));
}

node_rec* FIncValDesc::Gen() {
  SetLine(pc);
  ValueDesc* v = nc::Nil(var);
  struct_rec* t = SigType(LoweredClass(), v->sig);
  // A negative amount is a decrement by its magnitude.  The amount is the
  // operator's own record, which a copied statement shares and lowers
  // again: it is negated only for its lowering.
  const bool up = nc::Nil(amount)->IsPositive();
  if (!up) amount->Negate();
  node_rec* a = Lower(amount);
  if (!up) amount->Negate();
  return Increment(t, Lower(v), up, postfix, a);
}

node_rec* ArrElemValDesc::Gen() {
  SetLine(pc);
  CastValue(array, ArrayOf(sig));
  return IndexNode(array, index);
}

node_rec* ArrLenValDesc::Gen() {
  SetLine(pc);
  return Unary(su_length, SigType(LoweredClass(), sig), Lower(array));
}

node_rec* ArrStoreValDesc::Gen() {
  SetLine(pc);
  CastValue(array, ArrayOf(sig));
  CastValue(value, sig);
  struct_rec* t = SigType(LoweredClass(), sig);
  if (!compound) {
    node_rec* n = NewTreeNode(nd_assign, t);
    n->l = IndexNode(array, index);
    n->r = Lower(value);
    return n;
  }
  node_rec* n = Binary(0, t, IndexNode(array, index), nullptr);
  CompoundOp(n, value);
  return n;
}

// new T[] {a, b, ...}: the array stored into its temporary, the aggregate
// of the elements assigned through it, the temporary as the value.
node_rec* AgregateValDesc::Gen() {
  const std::size_t n = elements == nullptr ? 0 : elements->size();
  struct_rec* elem = nullptr;
  {
    nc::String element = nc::StrOf(std::string(TextOf(sig).substr(1)));
    std::int32_t position = 0;
    elem = nc::Nil(JUtil::TypeFromDescriptor(LoweredClass(), element, position, 0));
  }
  if (elem->obj != nullptr && (elem->obj->xtags & 0x200) != 0)
    elem = JUtil::ModuleClassPtr(pcK::mods[static_cast<std::size_t>(nc::Idx(elem->mno, pcK::mods.size()))]);
  struct_rec* arrayType = nullptr;
  pcO::NewStructE(arrayType, ty_array);
  arrayType->base = elem;
  arrayType->len = static_cast<std::int32_t>(n);
  node_rec* aggregate = NewTreeNode(nd_aggregate, arrayType);
  node_rec** at = &aggregate->l;
  for (std::size_t i = 0; i < n; ++i) {
    ValueDesc* e = (*elements)[i];
    *at = e == nullptr ? DefaultValue(elem) : Lower(e);
    at = &(*at)->next;
  }
  auto* store = nc::Guard<TempAssignOpDesc>(stores);
  node_rec* block = NewTreeNode(nd_block, pcO::java.voidType);
  block->r = Lower(store);
  block->r->next = NewAssignNode(DerefNode(Lower(store->temp)), aggregate);
  node_rec* result = NewTreeNode(nd_replace, SigType(LoweredClass(), sig));
  result->l = block;
  result->r = Lower(store->temp);
  return result;
}

// ---------------------------------------------------------------------------
// Statements that value lowering needs

node_rec* TempAssignOpDesc::Gen() {
  node_rec* n = TempAssign(temp, value);
  n->type = pcO::java.voidType;
  return n;
}

}  // namespace DataFlow
