// Descriptor helpers of the translation: signatures of values, types of
// descriptors in the context of the class being translated, type codes and
// the assignability of one descriptor to another.
#include <set>
#include <string>
#include <vector>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcK.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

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
bool Assignable(pcK::object_rec* cls, const nc::String& from, const nc::String& to, std::set<std::int32_t>& expanded);

bool ClassAssignable(pcK::object_rec* cls, const nc::String& from, const nc::String& to,
                     std::set<std::int32_t>& expanded) {
  const std::string_view target = TextOf(to);
  const std::string_view name = target.substr(1, target.size() - 2);
  pcK::struct_rec* t = nc::Nil(SigType(cls, from));
  if (pcK::IsFakeObjectType(t))
    t = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(nc::Idx(t->mno, pcK::mods.size()))]);
  for (; t != nullptr; t = t->base) {
    if (ModuleNameOf(t) == name) return true;
    if (t->mode != pcK::ty_record || !expanded.insert(t->mno).second) continue;
    for (pcK::usage_rec* u = t->use; u != nullptr; u = u->next) {
      pcK::object_rec* iface = nc::Nil(u->obj);
      pcK::object_rec* m = pcK::mods[static_cast<std::size_t>(nc::Idx(iface->mno, pcK::mods.size()))];
      if (Assignable(cls, ClassSig(TextOf(nc::Nil(m)->name)), to, expanded)) return true;
    }
  }
  return false;
}

bool Assignable(pcK::object_rec* cls, const nc::String& from, const nc::String& to, std::set<std::int32_t>& expanded) {
  const std::string_view f = TextOf(from);
  const std::string_view t = TextOf(to);
  if (f == t) return true;
  if (IsIntSig(from) && IsIntSig(to)) return true;
  if (!IsRefSig(from) || !IsRefSig(to)) return false;
  if (translateOpts.optDecomp) return true;
  if (t == "Ljava/lang/Object;") return true;
  if (t.starts_with('[')) {
    if (!f.starts_with('[')) return false;
    if (f == "[") return true;
    return Assignable(cls, nc::StrOf(f.substr(1)), nc::StrOf(t.substr(1)), expanded);
  }
  // Every array is a Cloneable and a Serializable.
  if (f.starts_with('[')) return t == "Ljava/lang/Cloneable;" || t == "Ljava/io/Serializable;";
  return ClassAssignable(cls, from, to, expanded);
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

pcK::struct_rec* SigType(pcK::object_rec* cls, const nc::String& descriptor) {
  return JUtil::DescriptorType(cls, descriptor, 0);
}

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

bool ClassExtends(pcK::object_rec* cls, pcK::struct_rec* a, pcK::struct_rec* b) {
  // SigType imports the class in full: a class known only by name so far
  // (the type of a field or a method result, named by a class loaded
  // before) gets its ancestors.
  if (nc::Nil(a)->mode == pcK::ty_record) SigType(cls, ClassSig(ModuleNameOf(a)));
  return pcK::IsExtensionOf(a, b);
}

bool SigAssignable(pcK::object_rec* cls, const nc::String& from, const nc::String& to) {
  std::set<std::int32_t> expanded;
  return Assignable(cls, from, to, expanded);
}

// ---------------------------------------------------------------------------
// Common supertypes

namespace {

// The class record type that a class signature names, and its ancestors
// nearest first; an interface stands for the class record type of its
// module, as SigAssignable takes it.  A chain that loops (which a class
// file may claim) is followed once.
std::vector<pcK::struct_rec*> ClassChain(pcK::object_rec* cls, const nc::String& sig) {
  pcK::struct_rec* t = nc::Nil(SigType(cls, sig));
  if (pcK::IsFakeObjectType(t))
    t = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(nc::Idx(t->mno, pcK::mods.size()))]);
  std::vector<pcK::struct_rec*> chain;
  std::set<pcK::struct_rec*> seen;
  for (; t != nullptr && seen.insert(t).second; t = t->base) chain.push_back(t);
  return chain;
}

// The interfaces a type lists, as class signatures in list order.
std::vector<nc::String> InterfaceSigs(pcK::struct_rec* t) {
  std::vector<nc::String> sigs;
  if (t->mode != pcK::ty_record) return sigs;
  for (pcK::usage_rec* u = t->use; u != nullptr; u = u->next) {
    pcK::object_rec* iface = nc::Nil(u->obj);
    pcK::object_rec* m = pcK::mods[static_cast<std::size_t>(nc::Idx(iface->mno, pcK::mods.size()))];
    sigs.push_back(ClassSig(TextOf(nc::Nil(m)->name)));
  }
  return sigs;
}

// The most specific interface of x's classes that b may be used as;
// ObjectSig (the very string) when none or when two candidates are
// unrelated.  `open` holds the interfaces being searched, so that a cycle
// of interfaces ends.
nc::String InterfaceSearch(pcK::object_rec* cls, const nc::String& x, const nc::String& b, std::set<std::string>& open) {
  if (!open.insert(std::string(TextOf(x))).second) return ObjectSig;
  nc::String best;
  for (pcK::struct_rec* t : ClassChain(cls, x)) {
    for (const nc::String& c : InterfaceSigs(t)) {
      nc::String candidate;
      if (SigAssignable(cls, b, c)) {
        candidate = c;
      } else {
        nc::String found = InterfaceSearch(cls, c, b, open);
        if (found != ObjectSig) candidate = found;
      }
      if (candidate == nullptr) continue;
      if (best == nullptr || SigAssignable(cls, candidate, best)) {
        best = candidate;
      } else if (!SigAssignable(cls, best, candidate)) {
        open.erase(std::string(TextOf(x)));
        return ObjectSig;
      }
    }
  }
  open.erase(std::string(TextOf(x)));
  return best != nullptr ? best : ObjectSig;
}

}  // namespace

nc::String CommonSuperSig(pcK::object_rec* cls, const nc::String& a, const nc::String& b) {
  const std::string_view ta = TextOf(a);
  const std::string_view tb = TextOf(b);
  if (ta == tb) return a;
  NC_ASSERT(IsRefSig(a));  // two different non-reference signatures have no common type
  if (translateOpts.optDecomp) return ObjectSig;
  const bool arrayA = ta.starts_with('[');
  const bool arrayB = tb.starts_with('[');
  if (arrayA && arrayB) {
    std::size_t k = 0;
    while (k < ta.size() && k < tb.size() && ta[k] == '[' && tb[k] == '[') ++k;
    auto refOrArray = [](std::string_view t, std::size_t at) { return at < t.size() && (t[at] == 'L' || t[at] == '['); };
    if (refOrArray(ta, k) && refOrArray(tb, k)) {
      nc::String inner = CommonSuperSig(cls, nc::StrOf(ta.substr(k)), nc::StrOf(tb.substr(k)));
      return nc::StrOf(std::string(k, '[') + std::string(TextOf(inner)));
    }
    if (k < 2) return ObjectSig;
    return nc::StrOf(std::string(k - 1, '[') + "Ljava/lang/Object;");
  }
  if (arrayA || arrayB) return ObjectSig;
  if (SigAssignable(cls, a, b)) return b;
  if (SigAssignable(cls, b, a)) return a;
  for (pcK::struct_rec* t : ClassChain(cls, a)) {
    nc::String c = ClassSig(ModuleNameOf(t));
    if (TextOf(c) == "Ljava/lang/Object;") break;
    if (SigAssignable(cls, b, c)) return c;
    if (SigAssignable(cls, c, b)) return b;
  }
  std::set<std::string> open;
  return InterfaceSearch(cls, a, b, open);
}

std::vector<std::string_view> ParamSigs(const nc::String& descriptor) {
  const std::string_view d = TextOf(descriptor);
  NC_ASSERT(d.starts_with('('));  // a method descriptor
  std::vector<std::string_view> params;
  std::size_t i = 1;
  while (true) {
    NC_ASSERT(i < d.size());  // the parameters end with ")"
    if (d[i] == ')') break;
    const std::size_t start = i;
    while (i < d.size() && d[i] == '[') ++i;
    NC_ASSERT(i < d.size());
    if (d[i] == 'L') {
      const std::size_t semi = d.find(';', i);
      NC_ASSERT(semi != std::string_view::npos);
      i = semi + 1;
    } else {
      ++i;
    }
    params.push_back(d.substr(start, i - start));
  }
  return params;
}

nc::String ClassDescriptor(const nc::String& name) {
  const std::string_view n = TextOf(name);
  if (n.starts_with('[')) return name;
  return ClassSig(n);
}

bool IsWideValue(ObjectDesc* value) {
  nc::String s = ValueSig(value);
  return s != nullptr && s->TextLength() > 0 && IsWideSig(s->Text()[0]);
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
