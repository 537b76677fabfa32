// Descriptor helpers of the translation: signatures of values, types of
// descriptors in the context of the class being translated, type codes and
// the assignability of one descriptor to another.
#include <set>
#include <string>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcK.h"
#include "natcomp/translate/DataFlow.h"

namespace DataFlow {

pcK::object_rec* CurClass = nullptr;

namespace {

// The one-letter signatures of the type codes 4..11.
nc::String codeSigs[kLongType + 1];

std::string_view TextOf(const nc::String& s) { return nc::Nil(s.get())->Text(); }

// The name of the class module that a type belongs to.
std::string_view ModuleNameOf(pcK::struct_rec* t) {
  pcK::object_rec* m = pcK::mods[static_cast<std::size_t>(nc::Idx(t->mno, pcK::mods.size()))];
  return TextOf(nc::Nil(m)->name);
}

nc::String ClassSig(std::string_view name) { return nc::StrOf("L" + std::string(name) + ";"); }

// Rule 8 of the assignability: the class named by `from` (a class
// descriptor) or one of its ancestors or interfaces is the class of `to`.
// `expanded` holds the modules whose interfaces this question has already
// followed, so that a cycle of interfaces (which no compiler makes, but a
// class file may claim) ends.
bool Assignable(const nc::String& from, const nc::String& to, std::set<std::int32_t>& expanded);

bool ClassAssignable(const nc::String& from, const nc::String& to, std::set<std::int32_t>& expanded) {
  const std::string_view target = TextOf(to);
  const std::string_view name = target.substr(1, target.size() - 2);
  pcK::struct_rec* t = nc::Nil(SigType(from));
  if (pcK::IsFakeObjectType(t))
    t = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(nc::Idx(t->mno, pcK::mods.size()))]);
  for (; t != nullptr; t = t->base) {
    if (ModuleNameOf(t) == name) return true;
    if (t->mode != pcK::ty_record || !expanded.insert(t->mno).second) continue;
    for (pcK::usage_rec* u = t->use; u != nullptr; u = u->next) {
      pcK::object_rec* iface = nc::Nil(u->obj);
      pcK::object_rec* m = pcK::mods[static_cast<std::size_t>(nc::Idx(iface->mno, pcK::mods.size()))];
      if (Assignable(ClassSig(TextOf(nc::Nil(m)->name)), to, expanded)) return true;
    }
  }
  return false;
}

bool Assignable(const nc::String& from, const nc::String& to, std::set<std::int32_t>& expanded) {
  const std::string_view f = TextOf(from);
  const std::string_view t = TextOf(to);
  if (f == t) return true;
  if (IsIntSig(from) && IsIntSig(to)) return true;
  if (!IsRefSig(from) || !IsRefSig(to)) return false;
  if (optDecomp) return true;
  if (t == "Ljava/lang/Object;") return true;
  if (t.starts_with('[')) {
    if (!f.starts_with('[')) return false;
    if (f == "[") return true;
    return Assignable(nc::StrOf(f.substr(1)), nc::StrOf(t.substr(1)), expanded);
  }
  // Every array is a Cloneable and a Serializable.
  if (f.starts_with('[')) return t == "Ljava/lang/Cloneable;" || t == "Ljava/io/Serializable;";
  return ClassAssignable(from, to, expanded);
}

}  // namespace

void InitDescriptors() {
  const char* letters = "ZCFDBSIJ";
  for (int code = kBooleanType; code <= kLongType; ++code)
    codeSigs[code] = nc::StrOf(std::string_view(&letters[code - kBooleanType], 1));
  ThrowableSig = nc::StrOf("Ljava/lang/Throwable;");
  ObjectSig = nc::StrOf("Ljava/lang/Object;");
  ObjectSig2 = nc::StrOf("Ljava/lang/Object;");
}

pcK::struct_rec* SigType(const nc::String& descriptor) { return JUtil::DescriptorType(CurClass, descriptor, 0); }

nc::String ElementSig(ValueDesc* value) {
  auto* elem = dynamic_cast<ArrElemValDesc*>(nc::Nil(value));
  if (elem == nullptr) return value->sig;
  std::int32_t depth = 0;
  ValueDesc* base = value;
  while (auto* e = dynamic_cast<ArrElemValDesc*>(base)) {
    ++depth;
    base = nc::Nil(e->array);
  }
  const nc::CharArray& sig = *nc::Nil(base->sig.get());
  NC_ASSERT(depth <= sig.TextLength() && sig[depth - 1] == '[');  // an array that deep
  return nc::StrOf(sig.Text().substr(static_cast<std::size_t>(depth)));
}

nc::String ValueSig(ObjectDesc* value) {
  auto* v = nc::Guard<ValueDesc>(value);
  if (v->sig != nullptr) return v->sig;
  if (nc::Is<IntegerDesc>(v)) return TypeOfCode(kIntType);
  if (auto* e = dynamic_cast<ExpressionDesc*>(v)) {
    nc::String s = ValueSig(e->left);
    return s != nullptr ? s : ValueSig(e->right);
  }
  if (auto* u = dynamic_cast<UnarExpDesc*>(v)) return ValueSig(u->operand);
  if (auto* c = dynamic_cast<IfExprDesc*>(v)) {
    nc::String s = ValueSig(c->thenVal);
    return s != nullptr ? s : ValueSig(c->elseVal);
  }
  return nullptr;
}

bool IsBooleanValue(ObjectDesc* value) {
  auto* v = dynamic_cast<ValueDesc*>(value);
  return v != nullptr && v->sig != nullptr && v->sig->Text().starts_with('Z');
}

bool IsWideSig(char first) { return first == 'D' || first == 'J'; }

bool IsRefSig(const nc::String& descriptor) {
  if (descriptor == nullptr) return false;
  const std::string_view d = descriptor->Text();
  return d.starts_with('L') || d.starts_with('[');
}

bool IsIntSig(const nc::String& descriptor) {
  if (descriptor == nullptr) return false;
  const std::string_view d = descriptor->Text();
  return d == "I" || d == "C" || d == "Z" || d == "B" || d == "S";
}

nc::String TypeOfCode(std::int32_t code) {
  if (code == kRefType) return nullptr;
  NC_ASSERT(code >= kBooleanType && code <= kLongType);  // a JVM type code
  return codeSigs[code];
}

bool SigAssignable(const nc::String& from, const nc::String& to) {
  std::set<std::int32_t> expanded;
  return Assignable(from, to, expanded);
}

AttributeInfo* FindLocalVarTable(ClassInfo* cls, std::int32_t methodIndex) {
  nc::Nil(cls);
  auto& method = cls->methods[static_cast<std::size_t>(nc::Idx(methodIndex, cls->methods.size()))];
  AttributeInfo* code = FindAttribute(cls, method.attributes, method.attributesCount, nc::Chars("Code"));
  if (code == nullptr || code->code == nullptr) return nullptr;
  CodeInfo& c = *code->code;
  return FindAttribute(cls, c.attributes, c.attributesCount, nc::Chars("LocalVariableTable"));
}

}  // namespace DataFlow
