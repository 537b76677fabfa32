// Lowering of what reaches into classes: member resolution (a reference by
// owner, name and descriptor becomes a designator, or an error node naming
// the JVM error when the class is absent or changed or the member is
// missing), field reads and writes, calls and object and array creation.
#include <string>
#include <string_view>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

using namespace pcK;

namespace {

constexpr std::uint32_t kAbsent = 0x40000000;
constexpr std::uint32_t kIncompatible = 0x01000000;
constexpr std::uint32_t kInterface = 0x0200;  // fake-object mark of an interface reference type
constexpr std::uint32_t kAbstract = 0x0400;
constexpr std::uint32_t kStatic = 0x0008;
constexpr std::uint32_t kFinal = 0x0010;
constexpr std::uint32_t kJumpTag = 0x4;

std::string_view TextOf(const nc::String& s) { return s == nullptr ? std::string_view() : s->Text(); }

// The signature of a member's owner: a class name, or the descriptor of an
// array class (a later compiler names the array as the owner of clone()).
nc::String ClassSigOf(const nc::String& owner) { return ClassDescriptor(owner); }

// The return part of a method descriptor (the text after the last ")").
nc::String ReturnPart(const nc::String& descriptor) {
  const std::string_view d = TextOf(descriptor);
  const std::size_t close = d.rfind(')');
  return close == std::string_view::npos ? descriptor : nc::StrOf(std::string(d.substr(close + 1)));
}

node_rec* Lower(ObjectDesc* v) { return nc::Nil(nc::Nil(v)->Gen()); }

object_rec* Module(std::int32_t mno) { return pcK::mods[static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))]; }

void AddImportOf(object_rec* module) { JUtil::AddImport(nc::Nil(LoweredClass()), nc::Nil(module)); }

void Warn(const TPOS& pos, std::int32_t number, const nc::Args& args) {
  nc::Nil(xiEnv::errors)->WarningMsg(pos, number, args);
}

// An error node with an nd_type operand of type `operand`.
node_rec* ErrorNode(std::uint8_t sub, struct_rec* type, struct_rec* operand) {
  node_rec* n = NewTreeNode(nd_sproc, type);
  n->sub = sub;
  if (operand != nullptr) {
    n->r = NewTreeNode(nd_type, operand);
    if (operand->obj != nullptr) AddImportOf(Module(operand->obj->mno));
  }
  return n;
}

// The class name an error node's type operand names.
nc::String NamedClass(node_rec* error) {
  struct_rec* t = nc::Nil(nc::Nil(error->r)->type);
  return nc::Nil(Module(nc::Nil(t->obj)->mno))->name;
}

// The absent or incompatible node of a class, with its warning.
node_rec* ChangedClassNode(object_rec* module, struct_rec* type, std::uint32_t marks) {
  if ((marks & kAbsent) != 0) {
    node_rec* n = NoClassDefNode(module, type);
    Warn(n->pos, 917, nc::Args{NamedClass(n)});
    return n;
  }
  node_rec* n = IncompatibleClassNode(module, type);
  Warn(n->pos, 408, nc::Args{NamedClass(n)});
  return n;
}

bool IsProcObject(object_rec* m) {
  return m->mode == ob_proc || m->mode == ob_xproc || m->mode == ob_eproc || m->mode == ob_aux8;
}

// The designator of a member found (steps of resolution: modes, binding).
node_rec* Designator(object_rec* m, bool method, bool isStatic, bool isVirtual, bool arrayReceiver,
                     ValueDesc* object) {
  NC_ASSERT(IsProcObject(m) == method);  // a method reference finds a method
  node_rec* n = nullptr;
  if (!method) {
    if (isStatic) {
      n = NewTreeNode(nd_var);
    } else {
      n = NewTreeNode(nd_field);
      n->l = DerefNode(Lower(object));
    }
  } else if (isStatic) {
    n = NewTreeNode(nd_proc);
  } else {
    const bool hostFinal = m->host != nullptr && m->host->obj != nullptr && (m->host->obj->xtags & kFinal) != 0;
    const bool bound = (m->xtags & kFinal) != 0 || hostFinal || arrayReceiver || !isVirtual;
    n = NewTreeNode(bound ? nd_proc : nd_method);
  }
  n->type = m->type;
  n->obj = m;
  AddImportOf(Module(m->mno));
  if (m->type != nullptr && m->type->mno >= 0) AddImportOf(Module(m->type->mno));
  return n;
}

node_rec* NotFound(bool method, const nc::String& owner, const nc::String& name, const nc::String& descriptor) {
  if (nc::Nil(xiEnv::config)->OptionValue(nc::Chars("IgnoreMemberAbsence"))) {
    const nc::String d = method ? ReturnPart(descriptor) : descriptor;
    node_rec* n = NoSuchMemberNode(SigType(LoweredClass(), d), method);
    if (method) Warn(n->pos, 919, nc::Args{owner, name, d});
    else Warn(n->pos, 918, nc::Args{owner, name});
    return n;
  }
  TPOS pos;
  jbcFront::CurrentPos(pos);
  nc::Nil(xiEnv::errors)->FaultMsg(pos, 20, nc::Args{owner, name, descriptor});
  Refuse("a member that the class does not have");
}

// A method in the class t and its superclasses; a field as the JVM
// resolves it, through the superinterfaces too.
bool Lookup(bool method, struct_rec* t, const nc::String& name, const nc::String& descriptor, object_rec*& m) {
  return method ? pcO::FindMember(t, TextOf(name), TextOf(descriptor), m)
                : pcO::ResolveField(t, TextOf(name), TextOf(descriptor), m);
}

// The class whose members are searched is prepared first, as the class
// being compiled and its supertypes are: a class the class path describes
// then holds the abstract methods of its interfaces that it lacks, with
// their slots, like a class built from bytecode.
void Prepare(struct_rec* rec) {
  if (rec != nullptr && rec->mode == ty_record) ExtraPass::PrepareClass(rec);
}

bool IsError(node_rec* n) { return n->mode == nd_sproc; }

}  // namespace

// ---------------------------------------------------------------------------
// Error nodes

node_rec* NoClassDefNode(object_rec* module, struct_rec* type) {
  struct_rec* last = JUtil::ModuleClassType(nc::Nil(module));
  while (last->base != nullptr) last = last->base;
  node_rec* n = ErrorNode(sp_noclassdeffound, type, last);
  n->nflags |= kJumpTag;
  return n;
}

node_rec* IncompatibleClassNode(object_rec* module, struct_rec* type) {
  return ErrorNode(sp_incclasschange, type, JUtil::ModuleClassType(nc::Nil(module)));
}

node_rec* InstantiationNode(object_rec* module, struct_rec* type) {
  return ErrorNode(sp_instantiationerr, type, JUtil::ModuleClassType(nc::Nil(module)));
}

node_rec* VerifyErrorNode(struct_rec* type) {
  node_rec* n = NewTreeNode(nd_sproc, pcO::java.voidType);
  n->sub = sp_verifyerror;
  n->r = NewTreeNode(nd_type, type);
  return n;
}

node_rec* NoSuchMemberNode(struct_rec* type, bool method) {
  node_rec* n = NewTreeNode(nd_sproc, type);
  n->sub = method ? sp_nosuchmethod : sp_nosuchfield;
  return n;
}

object_rec* FlaggedElementClass(struct_rec* arrayType, std::int32_t bit) {
  struct_rec* t = nc::Nil(arrayType)->base;
  if (t == nullptr) return nullptr;
  while (t->base != nullptr) t = t->base;
  if (t->obj == nullptr || bit < 0 || bit > 31 || (t->obj->xtags & (1u << bit)) == 0) return nullptr;
  return Module(t->obj->mno);
}

// ---------------------------------------------------------------------------
// Resolution

node_rec* ResolveMember(bool method, bool isStatic, bool isVirtual, const nc::String& owner, const nc::String& name,
                        const nc::String& descriptor, ValueDesc* object) {
  object_rec* m = nullptr;
  if (isStatic) {
    const std::int32_t mno = nc::Nil(JUtil::ClassImportHook)(TextOf(owner), 0);
    object_rec* module = Module(mno);
    AddImportOf(module);
    struct_rec* t = nc::Nil(module->type);
    object_rec* o = nc::Nil(t->obj);
    if ((o->xtags & (kAbsent | kIncompatible)) != 0)
      return ChangedClassNode(module, SigType(LoweredClass(), method ? ReturnPart(descriptor) : descriptor), o->xtags);
    Prepare(JUtil::ModuleClassType(module));
    if (!Lookup(method, t, name, descriptor, m)) return NotFound(method, owner, name, descriptor);
    return Designator(m, method, true, isVirtual, false, object);
  }
  // An array class's members are java/lang/Object's.
  struct_rec* ct = nc::Nil(SigType(LoweredClass(), TextOf(owner).starts_with('[') ? ObjectSig : ClassSigOf(owner)));
  if (ct->obj != nullptr && (ct->obj->xtags & kInterface) != 0) {
    NC_ASSERT(object != nullptr);  // an interface call has a receiver
    // The receiver's own class is searched when it is known to implement
    // the interface.  The verifier takes any reference as the receiver of
    // an interface call: a value merged from two branches has the common
    // superclass of their classes, which need not implement it, and the
    // method is then found in the interface.
    if (object->sig != nullptr && SigAssignable(LoweredClass(), object->sig, ClassSigOf(owner))) ct = nc::Nil(SigType(LoweredClass(), object->sig));
  }
  struct_rec* rt = nullptr;
  bool arrayReceiver = false;
  if (ct->base != nullptr) {
    rt = ct->base;
    arrayReceiver = nc::Nil(object)->sig != nullptr && TextOf(object->sig).starts_with('[');
  } else {
    object_rec* o = nc::Nil(ct->obj);
    NC_ASSERT((o->xtags & kInterface) != 0);  // a class pointer without base is an interface type
    rt = JUtil::ModuleClassType(Module(o->mno));
  }
  object_rec* ro = nc::Nil(rt->obj);
  if ((ro->xtags & (kAbsent | kIncompatible)) != 0)
    return ChangedClassNode(Module(ro->host != nullptr ? ro->host->mno : ro->mno),
                            SigType(LoweredClass(), method ? ReturnPart(descriptor) : descriptor), ro->xtags);
  Prepare(rt);
  if ((ro->xtags & kInterface) != 0) {
    const bool found = method ? pcO::SearchScopeChain(rt, TextOf(name), TextOf(descriptor), m)
                              : pcO::SearchLoadedScope(rt, TextOf(name), TextOf(descriptor), m);
    if (found) return Designator(m, method, false, isVirtual, arrayReceiver, object);
    rt = nc::Nil(SigType(LoweredClass(), ObjectSig))->base;
  }
  if (!Lookup(method, nc::Nil(rt), name, descriptor, m)) return NotFound(method, owner, name, descriptor);
  return Designator(m, method, false, isVirtual, arrayReceiver, object);
}

// ---------------------------------------------------------------------------
// Gen of fields, calls and creations

node_rec* GetFieldValDesc::Gen() {
  SetLine(pc);
  if (object != nullptr) CastValue(object, ClassSigOf(owner));
  return ResolveMember(false, object == nullptr, false, owner, name, sig, object);
}

namespace {

// A field store: the designator assigned, or (compound) updated; an error
// node keeps the object and the value as operands.
node_rec* FieldStore(ValueDesc*& object, ValueDesc*& value, const nc::String& owner, const nc::String& name,
                     const nc::String& descriptor, bool compound, struct_rec* type) {
  if (object != nullptr) CastValue(object, ClassSigOf(owner));
  CastValue(value, descriptor);
  node_rec* d = ResolveMember(false, object == nullptr, false, owner, name, descriptor, object);
  if (IsError(d)) {
    if (object != nullptr) AppendOperand(d, object);
    AppendOperand(d, value);
    if (type == pcO::java.voidType) d->type = type;
    return d;
  }
  if (!compound) {
    node_rec* n = NewTreeNode(nd_assign, type);
    n->l = d;
    n->r = Lower(value);
    return n;
  }
  node_rec* n = NewTreeNode(nd_binary, SigType(LoweredClass(), descriptor));
  n->l = d;
  CompoundOp(n, value);
  if (type != pcO::java.voidType) return n;
  node_rec* e = NewTreeNode(nd_eval, pcO::java.voidType);
  e->l = n;
  return e;
}

}  // namespace

node_rec* PutFieldValDesc::Gen() {
  SetLine(pc);
  return FieldStore(object, value, owner, name, sig, compound, SigType(LoweredClass(), sig));
}

node_rec* PutFieldOpDesc::Gen() { return FieldStore(object, value, owner, name, fieldSig, compound, pcO::java.voidType); }

node_rec* InvokeValDesc::Gen() {
  SetLine(pc);
  if (TextOf(name) == "<init>" && TextOf(owner) == "java/lang/Object") {
    if (dynamic_cast<NewObjDesc*>(receiver) != nullptr) return Lower(receiver);
    return NewTreeNode(nd_null, pcO::java.voidType);
  }
  if (receiver != nullptr) CastValue(receiver, ClassSigOf(owner));
  if (translateOpts.optGensprintf) {
    if (node_rec* s = GenStringConcat(this)) return s;
  }
  node_rec* n = NewTreeNode(nd_call, SigType(LoweredClass(), sig));
  n->l = ResolveMember(true, isStatic, isVirtual, owner, name, descriptor, receiver);
  const std::size_t count = args == nullptr ? 0 : args->size();
  if (IsError(n->l)) {
    node_rec* e = n->l;
    e->type = n->type;
    if (receiver != nullptr) AppendOperand(e, receiver);
    for (std::size_t i = 0; i < count; ++i) {
      CastValue((*args)[i], (*argSigs)[i]);
      AppendOperand(e, (*args)[i]);
    }
    return e;
  }
  object_rec* m = nc::Nil(n->l->obj);
  NC_ASSERT(!(n->l->mode == nd_proc && m->mode == ob_eproc));
  const bool staticMethod = (m->xtags & kStatic) != 0;
  if (staticMethod != (receiver == nullptr)) {
    // A static method called on an object, or an instance method without.
    Warn(xiEnv::nullPos, 408, nc::Args{Module(m->mno)->name});
    return IncompatibleClassNode(Module(m->mno), SigType(LoweredClass(), sig));
  }
  if (receiver != nullptr) {
    if (n->l->mode == nd_method) {
      n->l->l = Lower(receiver);
    } else {
      n->r = Lower(receiver);
      n->obj = m;
      n->l = nullptr;
    }
  } else {
    n->obj = m;
    n->l = nullptr;
  }
  for (std::size_t i = 0; i < count; ++i) {
    CastValue((*args)[i], (*argSigs)[i]);
    AppendOperand(n, (*args)[i]);
  }
  return n;
}

node_rec* NewObjDesc::Gen() {
  SetLine(pc);
  struct_rec* t = nc::Nil(SigType(LoweredClass(), sig));
  object_rec* o = nc::Nil(t->obj);
  object_rec* module = Module(o->mno);
  if ((o->xtags & kAbsent) != 0) {
    node_rec* n = NoClassDefNode(module, t);
    Warn(n->pos, 917, nc::Args{module->name});
    return n;
  }
  if ((o->xtags & kIncompatible) != 0) return IncompatibleClassNode(module, t);
  // An interface or abstract class is not instantiated: `new` throws
  // InstantiationError when it runs, as a JVM's does.
  if ((o->xtags & (kAbstract | kInterface)) != 0) return InstantiationNode(module, t);
  node_rec* n = NewTreeNode(nd_sproc, t);
  n->sub = sp_jnew;
  return n;
}

namespace {

// new T[count] or new T[d1][d2]...: the sizes after the node's operands.
node_rec* ArrayCreation(const nc::String& sig, ValueDesc* count, OpenArray<ValueDesc*> dims, bool multi) {
  struct_rec* t = nc::Nil(SigType(LoweredClass(), sig));
  auto sizes = [&](node_rec* n) {
    if (count != nullptr) AppendOperand(n, count);
    if (dims != nullptr)
      for (ValueDesc* d : *dims) AppendOperand(n, d);
  };
  if (object_rec* absent = FlaggedElementClass(t, 30)) {
    node_rec* n = NoClassDefNode(absent, t);
    sizes(n);
    Warn(n->pos, 917, nc::Args{absent->name});
    return n;
  }
  if (object_rec* changed = FlaggedElementClass(t, 24)) {
    node_rec* n = IncompatibleClassNode(changed, t);
    sizes(n);
    Warn(multi ? n->pos : xiEnv::nullPos, 408, nc::Args{changed->name});
    return n;
  }
  node_rec* n = NewTreeNode(nd_sproc, t);
  n->sub = sp_jnew;
  sizes(n);
  return n;
}

}  // namespace

node_rec* NewArrValDesc::Gen() {
  SetLine(pc);
  return ArrayCreation(sig, count, nullptr, false);
}

node_rec* MNewArrValDesc::Gen() {
  SetLine(pc);
  return ArrayCreation(sig, nullptr, dims, true);
}

// ---------------------------------------------------------------------------
// String concatenation

bool IsEmptyStr(ValueDesc* value) {
  auto* s = dynamic_cast<StrDesc*>(value);
  return s != nullptr && TextOf(s->text).empty();
}

void AddConcatPiece(InvokeValDesc* call, node_rec* result) {
  NC_ASSERT(call->args != nullptr && call->args->size() == 1);
  ValueDesc*& arg = (*call->args)[0];
  const nc::String& sig = (*call->argSigs)[0];
  CastValue(arg, sig);
  node_rec* value = Lower(arg);
  value->next = result->r;
  result->r = value;
  node_rec* type = NewTreeNode(nd_type, SigType(LoweredClass(), sig));
  type->next = result->l;
  result->l = type;
}

node_rec* GenStringConcat(InvokeValDesc* call) {
  constexpr std::string_view kBuffer = "java/lang/StringBuffer";
  if (call->isStatic || TextOf(call->name) != "toString" || TextOf(call->owner) != kBuffer) return nullptr;
  node_rec* result = NewTreeNode(nd_sproc, SigType(LoweredClass(), call->sig));
  result->sub = sp_strconcat;
  ValueDesc* x = call->receiver;
  std::int32_t count = 0;
  while (auto* a = dynamic_cast<InvokeValDesc*>(x)) {
    if (TextOf(a->name) != "append" || TextOf(a->owner) != kBuffer || a->args == nullptr || a->args->size() != 1 ||
        TextOf(a->descriptor) == "([C)Ljava/lang/StringBuffer;")
      break;
    if (!IsEmptyStr((*a->args)[0])) AddConcatPiece(a, result);
    x = a->receiver;
    ++count;
  }
  auto* ctor = dynamic_cast<InvokeValDesc*>(x);
  if (count == 0 || ctor == nullptr) return nullptr;
  if (TextOf(ctor->name) != "<init>" || TextOf(ctor->owner) != kBuffer) {
    nc::Nil(xiEnv::info)->InfoPrint(nc::Chars("!Bad append parameter in string concatenation!\n"), nc::Args{});
    return nullptr;
  }
  if (TextOf(ctor->descriptor) == "()V") return result;
  if (ctor->args != nullptr && ctor->args->size() == 1 && TextOf((*ctor->argSigs)[0]) == "Ljava/lang/String;") {
    if (!IsEmptyStr((*ctor->args)[0])) AddConcatPiece(ctor, result);
    return result;
  }
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  info->InfoPrint(nc::Chars("!Bad constructor in string concatenation "), nc::Args{});
  if (ctor->argSigs != nullptr)
    for (const nc::String& s : *ctor->argSigs) info->InfoPrint(nc::Chars("%s "), nc::Args{s});
  info->InfoPrint(nc::Chars("\n"), nc::Args{});
  return nullptr;
}

}  // namespace DataFlow
