// The class builder: the class module, superclass and interfaces, inner
// classes, fields with their constants, methods with their parameters and
// thrown classes; the front end's options and the symbol files.
#include "natcomp/frontend/jbcFront.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/jbcFront_internal.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/JStrings.h"

namespace jbcFront {

using namespace pcK;
using JavaClassParser::AttributeInfo;
using JavaClassParser::MemberInfo;

nc::String sourceName;
std::int32_t currentLine = xiEnv::kNoLine;
std::int32_t firstModule = -1;
std::int32_t firstNewModule = -1;
bool optInitConst = false;
static bool optShowNatives = false;
bool optSlimBin = false;

namespace detail {

// The classes built without code, by name, with the reason.
std::unordered_map<std::string, std::string> noCode;

std::span<const char> Text(const nc::String& s) { return s == nullptr ? nc::Chars("") : s->span(); }

bool TextIs(const nc::String& s, std::string_view text) { return s != nullptr && s->Text() == text; }

bool SameText(const nc::String& a, const nc::String& b) {
  return pcO::CompareNames(Text(a), Text(b)) == 0;
}

object_rec* Module(std::int32_t n) { return nc::Nil(mods[nc::Idx(static_cast<std::size_t>(n), mods.size())]); }

nc::String ClassNameAt(ClassInfo* cls, std::uint16_t classEntry) {
  const auto& pool = cls->constantPool;
  return CpString(cls, pool[nc::Idx(static_cast<std::size_t>(classEntry), pool.size())].index2);
}

const AttributeInfo* LookupAttribute(ClassInfo* cls, const std::vector<AttributeInfo>& attributes,
                                     std::string_view name) {
  for (const AttributeInfo& a : attributes)
    if (TextIs(CpString(cls, a.nameIndex), name)) return &a;
  return nullptr;
}

object_rec* NewMember(std::uint8_t mode, const nc::String& name, const nc::String& second, std::uint32_t flags,
                      struct_rec* scope) {
  object_rec* o = nullptr;
  pcO::NewObject(o, mode);
  auto* e = nc::Guard<pcO::eobject_rec>(o);
  e->name = name;
  e->descriptor = second;
  if (NotPrivate(flags)) {
    e->tags |= (mode == ob_xproc || mode == ob_field) ? 0x4u : 0x1u;
    e->tags |= 0x200000;
  }
  if (scope != nullptr) pcO::DeclareObject(scope, e);
  SetAccess(e, flags);
  if ((flags & 0x0040) != 0) e->tags |= 0x10000000;
  return e;
}

void SetAccess(object_rec* o, std::uint32_t flags) {
  std::uint32_t mask = 0;
  switch (o->mode) {
    case ob_proc:
    case ob_xproc:
    case ob_eproc:
    case ob_aux8:
      mask = 0xd3f;
      break;
    case ob_var:
    case ob_cons:
    case ob_field:
      mask = 0xdf;
      break;
    case ob_module:
    case ob_type:
      mask = 0xe1f;
      break;
    default:
      NC_FAIL(2);
  }
  o->xtags |= (flags & mask) | 0x40000;
}

bool NotPrivate(std::uint32_t flags) { return (flags & 0x0002) == 0; }

void AppendMember(struct_rec* moduleType, object_rec* o) {
  o->lev = pcO::scopes.curLevel;
  o->host = pcO::scopes.curScope;
  object_rec* last = nc::Nil(moduleType)->members;
  NC_ASSERT(last != nullptr);  // the type objects come first
  while (last->next != nullptr) last = last->next;
  last->next = o;
}

std::int32_t Import(JUtil::ImportProc hook, const nc::String& name, std::uint8_t level) {
  std::int32_t mno = nc::Nil(hook)(Text(name), level);
  NC_ASSERT(mno >= 0);
  return mno;
}

}  // namespace detail

using namespace detail;

namespace {

constexpr std::uint32_t kFinal = 0x0010;
constexpr std::uint32_t kStatic = 0x0008;
constexpr std::uint32_t kNative = 0x0100;
constexpr std::uint32_t kInterface = 0x0200;
constexpr std::uint32_t kAbsent = 0x40000000;

// The state of one ConvertClass.
struct Build {
  ClassInfo* cls = nullptr;
  object_rec* module = nullptr;
  struct_rec* moduleType = nullptr;
  struct_rec* rec = nullptr;
  JUtil::ImportProc hook = nullptr;
  std::uint8_t level = 0;
  nc::String className;
  node_rec* node = nullptr;  // the class's nd_module node
};

nc::String ClassFileName() {
  xiFiles::SymManagerDesc* m = xiFiles::symManager;
  if (m != nullptr && m->file != nullptr && m->file->name != nullptr) return m->file->name;
  if (JavaClassParser::channel != nullptr && JavaClassParser::channel->name != nullptr)
    return JavaClassParser::channel->name;
  return pcO::java.emptyName;
}

// --- Constants ------------------------------------------------------------------

// The number of characters of a modified-UTF-8 text.
std::int32_t Utf8Length(const nc::String& text) {
  std::int32_t n = 0;
  std::string_view t = text == nullptr ? std::string_view() : text->Text();
  for (std::size_t i = 0; i < t.size(); ++n) {
    auto lead = static_cast<unsigned char>(t[i]);
    if (lead < 0x80) i += 1;
    else if ((lead & 0xE0) == 0xC0) i += 2;
    else if ((lead & 0xF0) == 0xE0) i += 3;
    else NC_FAIL(3);
  }
  return n;
}

void SetUtf8(value_rec* v, const nc::String& text) {
  std::string_view t = text == nullptr ? std::string_view() : text->Text();
  v->set_utf8({reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, static_cast<std::int32_t>(t.size()));
}

node_rec* ConstantNode(ClassInfo* cls, std::uint16_t c, struct_rec* type) {
  const auto& pool = cls->constantPool;
  const JavaClassParser::ConstantInfo& e = pool[nc::Idx(static_cast<std::size_t>(c), pool.size())];
  node_rec* n = nullptr;
  pcO::NewNode(n, nd_value);
  if (e.tag == JavaClassParser::kString) type->len = Utf8Length(CpString(cls, e.index1));
  value_rec* v = nullptr;
  auto newValue = [&] { return nc::Nil(nc::Nil(pcK::value)->new_value(n->pos, type)); };
  switch (e.tag) {
    case JavaClassParser::kUtf8:
    case JavaClassParser::kUnicode:
      v = newValue();
      SetUtf8(v, e.text);
      break;
    case JavaClassParser::kInteger:
      v = newValue();
      v->set_integer(e.low);
      break;
    case JavaClassParser::kFloat:
      v = newValue();
      v->set_real(e.floatValue);
      break;
    case JavaClassParser::kLong:
      v = newValue();
      v->set_word(0, static_cast<std::uint32_t>(e.low));
      v->set_word(1, static_cast<std::uint32_t>(e.high));
      v->set_word(2, e.high < 0 ? 0xFFFFFFFFu : 0u);
      break;
    case JavaClassParser::kDouble:
      v = newValue();
      v->set_longreal(e.doubleValue);
      break;
    case JavaClassParser::kString:
      v = newValue();
      SetUtf8(v, CpString(cls, e.index1));
      break;
    default:
      NC_FAIL(4);
  }
  n->val = v;
  n->type = type;
  return n;
}

// An assignment of the constant to the variable, put first in the class
// node's statement list.
void AddStaticInit(const Build& b, object_rec* variable, node_rec* value) {
  node_rec* a = nullptr;
  pcO::NewNode(a, nd_assign);
  a->obj = variable;
  a->r = value;
  a->type = pcO::java.voidType;
  node_rec* cn = nc::Nil(b.node);
  a->next = cn->r;
  cn->r = a;
}

// --- Class module ---------------------------------------------------------------

// Records that the class gets no code, and why.
void NoCode(const Build& b, std::string reason) { noCode[std::string(b.className->Text())] = std::move(reason); }

// Whether `target` is reachable from `from` through superclasses and
// interfaces: linking `from` under `target` would close a cycle.
bool Reaches(struct_rec* from, struct_rec* target) {
  std::unordered_set<struct_rec*> seen;
  std::vector<struct_rec*> work{from};
  while (!work.empty()) {
    struct_rec* t = work.back();
    work.pop_back();
    if (t == nullptr || !seen.insert(t).second) continue;
    if (t == target) return true;
    work.push_back(t->base);
    if (t->mode == ty_record)
      for (usage_rec* u = t->use; u != nullptr; u = u->next)
        if (u->obj != nullptr) work.push_back(u->obj->type);
  }
  return false;
}

void SetThreadMark(struct_rec* rec) { rec->flags |= ExtraPass::kThreadClass; }

void BuildSuperclass(Build& b) {
  bool isInterface = (b.cls->accessFlags & kInterface) != 0;
  if (b.cls->superClass != 0 && !isInterface) {
    nc::String superName = ClassNameAt(b.cls, b.cls->superClass);
    object_rec* sm = Module(Import(b.hook, superName, 1));
    JUtil::AddImport(b.module, sm);
    struct_rec* base = JUtil::ModuleClassType(sm);
    if (Reaches(base, b.rec)) {
      // A circular superclass chain: the class keeps no base.
      ExtraPass::MarkClassIncompatible(b.module);
      NoCode(b, "its superclasses are circular (its superclass is " + std::string(superName->Text()) + ")");
      return;
    }
    b.rec->base = base;
    std::uint32_t baseTags = nc::Nil(base->obj)->xtags;
    if ((baseTags & kAbsent) != 0) {
      ExtraPass::MarkClassAbsent(b.module);
      b.module->tags |= 0x1000000;
      NoCode(b, "its superclass " + std::string(superName->Text()) + " is not found or has no code");
    } else if ((baseTags & kInterface) != 0) {
      ExtraPass::MarkClassIncompatible(b.module);
      NoCode(b, "its superclass " + std::string(superName->Text()) + " is an interface");
    } else if ((baseTags & kFinal) != 0) {
      // A final class has no subclasses: its methods are bound without a
      // table slot to override.
      ExtraPass::MarkClassIncompatible(b.module);
      NoCode(b, "its superclass " + std::string(superName->Text()) + " is final");
    }
    if (base->mode != ty_record)
      nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, 451, nc::Args{Text(b.className), Text(sm->name)});
    if (TextIs(sm->name, "java/lang/Thread") ||
        (base->base != nullptr && (base->base->flags & ExtraPass::kThreadClass) != 0)) {
      SetThreadMark(b.rec);
      SetThreadMark(base);
    }
  } else if (!isInterface && !TextIs(b.className, "java/lang/Object")) {
    object_rec* om = Module(Import(b.hook, nc::StrOf("java/lang/Object"), 1));
    JUtil::AddImport(b.module, om);
    b.rec->base = JUtil::ModuleClassType(om);
    nc::Nil(xiEnv::errors)->WarningMsg(xiEnv::nullPos, 378, nc::Args{Text(b.className)});
  }
}

void BuildInterfaces(Build& b) {
  usage_rec* last = nullptr;
  for (std::uint16_t index : b.cls->interfaces) {
    nc::String name = ClassNameAt(b.cls, index);
    if (TextIs(name, "java/lang/Runnable")) SetThreadMark(b.rec);
    object_rec* im = Module(Import(b.hook, name, 1));
    JUtil::AddImport(b.module, im);
    object_rec* io = JUtil::ModuleClassPtr(im)->base == nullptr ? nullptr : JUtil::ModuleClassObject(im);
    if (io == nullptr) {
      nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, 451, nc::Args{Text(b.className), Text(im->name)});
      continue;
    }
    if (Reaches(io->type, b.rec)) {
      // A circular interface graph: the link is left out.
      ExtraPass::MarkClassIncompatible(b.module);
      NoCode(b, "its interfaces are circular (through " + std::string(name->Text()) + ")");
      continue;
    }
    auto* entry = NewRecord<usage_rec>();
    entry->obj = io;
    if (last == nullptr) b.rec->use = entry;
    else last->next = entry;
    last = entry;
    if ((io->xtags & kAbsent) != 0) {
      ExtraPass::MarkClassAbsent(b.module);
      b.module->tags |= 0x1000000;
      if (b.rec->base == nullptr || (nc::Nil(b.rec->base->obj)->xtags & kAbsent) == 0)
        b.rec->base = io->type;
      NoCode(b, "its interface " + std::string(name->Text()) + " is not found or has no code");
    } else if ((io->xtags & kInterface) == 0) {
      ExtraPass::MarkClassIncompatible(b.module);
      NoCode(b, "it implements " + std::string(name->Text()) + ", which is no interface");
    }
  }
}

void BuildInnerClasses(Build& b) {
  const AttributeInfo* attr = LookupAttribute(b.cls, b.cls->attributes, "InnerClasses");
  if (attr == nullptr || attr->innerClasses.empty()) return;
  const auto& entries = attr->innerClasses;
  std::size_t start = 0;
  const auto& e0 = entries.front();
  if (e0.outerClassInfoIndex != 0 && !SameText(ClassNameAt(b.cls, e0.outerClassInfoIndex), b.className)) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (!SameText(ClassNameAt(b.cls, entries[k].innerClassInfoIndex), b.className)) continue;
      if (entries[k].innerNameIndex != 0)
        nc::Guard<pcO::eobject_rec>(b.module)->descriptor = CpString(b.cls, entries[k].innerNameIndex);
      if (entries[k].outerClassInfoIndex != 0) {
        object_rec* outer = Module(Import(b.hook, ClassNameAt(b.cls, entries[k].outerClassInfoIndex), 2));
        JUtil::AddModuleImport(b.module, outer, 0x18);
      }
      start = k + 1;
      break;
    }
  }
  for (std::size_t i = start; i < entries.size(); ++i) {
    object_rec* inner = Module(Import(b.hook, ClassNameAt(b.cls, entries[i].innerClassInfoIndex), 2));
    JUtil::AddModuleImport(b.module, inner, 0x28);
  }
}

void BuildClassModule(Build& b, object_rec* given) {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  config->SetEquation(nc::Chars("MODULE"), Text(b.className));
  if (xiEnv::info != nullptr && xiEnv::info->sourceName != nullptr)
    config->SetEquation(nc::Chars("FILE"), xiEnv::info->sourceName->span());
  if (given != nullptr) {
    b.module = given;
    cur_mod = given->mno;
    given->marks |= 0x800;
  } else {
    FindInnerClass(b.cls, b.className);
    b.module = NewUnitSlot(b.className, b.cls->accessFlags);
  }
  // The class's module lies in its source file (at no line of its own):
  // the object file's header and debug information name that file, and
  // its statements' lines are recorded against it.
  b.module->pos.PosPack(Text(sourceName), xiEnv::kNoLine, 0);
  b.moduleType = nc::Nil(b.module->type);
  b.rec = JUtil::ModuleClassType(b.module);
  pcO::enter_scope(b.moduleType);
  node_rec* n = nullptr;
  pcO::NewNode(n, nd_module);
  n->obj = b.module;
  n->type = b.moduleType;
  b.module->val = n;
  b.node = n;
  BuildSuperclass(b);
  if (!b.cls->interfaces.empty()) BuildInterfaces(b);
  BuildInnerClasses(b);
  if (xiEnv::info != nullptr) xiEnv::info->unit = cur_mod;
}

// --- Fields --------------------------------------------------------------------------

struct FieldText {
  nc::String name;
  nc::String descriptor;
  std::uint32_t flags = 0;
  const AttributeInfo* constant = nullptr;
  bool synthetic = false;
};

FieldText ReadMember(ClassInfo* cls, const MemberInfo& m) {
  FieldText f;
  f.name = CpString(cls, m.nameIndex);
  f.descriptor = CpString(cls, m.descriptorIndex);
  f.flags = m.accessFlags;
  f.constant = LookupAttribute(cls, m.attributes, "ConstantValue");
  f.synthetic = LookupAttribute(cls, m.attributes, "Synthetic") != nullptr;
  return f;
}

std::uint32_t InterfaceMarkOf(struct_rec* t) {
  return t->obj != nullptr && (t->obj->xtags & kInterface) != 0 ? kInterface : 0;
}

object_rec* NamedConstant(Build& b, const FieldText& f, struct_rec* type) {
  object_rec* k = NewMember(ob_cons, f.name, nullptr, f.flags, b.moduleType);
  k->type = type;
  k->val = ConstantNode(b.cls, f.constant->valueIndex, type);
  k->xtags |= 0x2000;
  AppendMember(b.moduleType, k);
  return k;
}

void BuildStaticField(Build& b, const FieldText& f, bool duplicate) {
  object_rec* v = nullptr;
  if ((f.flags & kFinal) != 0 && f.constant != nullptr) {
    std::uint16_t c = f.constant->valueIndex;
    if (TextIs(f.descriptor, "Ljava/lang/String;")) {
      v = NewMember(ob_var, f.name, f.descriptor, f.flags, b.moduleType);
      v->tags |= 0x10;
      v->type = JUtil::DescriptorType(b.module, f.descriptor, 0);
      v->val = ConstantNode(b.cls, c, pcO::NewArrType());
      v->val->type = v->type;
    } else {
      struct_rec* type = nullptr;
      if (NotPrivate(f.flags) && !duplicate) {
        type = JUtil::DescriptorType(b.module, f.descriptor, 0);
        NamedConstant(b, f, type);
      }
      v = NewMember(ob_var, f.name, f.descriptor, f.flags, b.moduleType);
      v->tags |= 0x10;
      v->type = type != nullptr ? type : JUtil::DescriptorType(b.module, f.descriptor, 0);
      if (optInitConst) v->val = ConstantNode(b.cls, c, v->type);
      else AddStaticInit(b, v, ConstantNode(b.cls, c, v->type));
    }
  } else {
    v = NewMember(ob_var, f.name, f.descriptor, f.flags, b.moduleType);
    if ((f.flags & kFinal) != 0) v->tags |= 0x10;
    v->type = JUtil::DescriptorType(b.module, f.descriptor, static_cast<std::uint8_t>(b.level + 1));
    v->xtags |= InterfaceMarkOf(v->type);
  }
  if (duplicate) v->xtags |= 0x1000;
  AppendMember(b.moduleType, v);
  v->xtags |= 0x4000;
  if (f.synthetic) {
    v->xtags |= 0x200000;
    if (v->type == pcO::java.booleanType && TextIs(f.name, "$assertionsDisabled") && (f.flags & kFinal) != 0)
      v->tags |= 0x10000;
  }
}

void BuildInstanceField(Build& b, const FieldText& f, bool duplicate, object_rec*& tail) {
  object_rec* fd = NewMember(ob_field, f.name, f.descriptor, f.flags, b.rec);
  fd->type = JUtil::DescriptorType(b.module, f.descriptor, static_cast<std::uint8_t>(b.level + 1));
  fd->xtags |= InterfaceMarkOf(fd->type);
  if (duplicate) fd->xtags |= 0x1000;
  pcO::AddField(fd, b.rec, b.rec->members, tail);
  if (f.synthetic) fd->xtags |= 0x200000;
  if ((f.flags & kFinal) != 0 && f.constant != nullptr && !TextIs(f.descriptor, "Ljava/lang/String;") &&
      NotPrivate(f.flags) && !duplicate)
    NamedConstant(b, f, fd->type);
}

void BuildFields(Build& b) {
  std::vector<FieldText> fields;
  for (const MemberInfo& m : b.cls->fields) fields.push_back(ReadMember(b.cls, m));
  std::vector<bool> duplicate(fields.size(), false);
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = i + 1; j < fields.size(); ++j)
      if (SameText(fields[i].name, fields[j].name)) duplicate[i] = duplicate[j] = true;
  object_rec* tail = b.rec->members;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if ((fields[i].flags & kStatic) != 0) BuildStaticField(b, fields[i], duplicate[i]);
    else BuildInstanceField(b, fields[i], duplicate[i], tail);
  }
}

// --- Methods -------------------------------------------------------------------------

nc::String ParameterPart(const nc::String& descriptor) {
  NC_ASSERT(descriptor != nullptr);
  std::int32_t close = JStrings::IndexOfChar(descriptor, ')');
  if (close < 0) return descriptor;
  return JStrings::Substring(descriptor, 0, close);
}

void BuildThrownClasses(Build& b, const MemberInfo& m, struct_rec* procType) {
  const AttributeInfo* exc = LookupAttribute(b.cls, m.attributes, "Exceptions");
  if (exc == nullptr) return;
  usage_rec* last = nullptr;
  for (std::uint16_t index : exc->exceptions) {
    object_rec* tm = Module(Import(b.hook, ClassNameAt(b.cls, index), 2));
    JUtil::AddImport(b.module, tm);
    auto* entry = NewRecord<usage_rec>();
    entry->obj = JUtil::ModuleClassObject(tm);
    entry->flags |= 0x48;
    if (last == nullptr) procType->use = entry;
    else last->next = entry;
    last = entry;
  }
}

// The procedure type of method p from descriptor d: "this" first for an
// instance method, then one unnamed parameter per declared parameter.
void BuildProcType(Build& b, object_rec* p, const nc::String& d, bool instance, bool constructor) {
  struct_rec* t = nullptr;
  pcO::NewStructE(t, ty_proctype);
  t->obj = p;
  p->type = t;
  pcO::enter_scope(t);
  const nc::CharArray& text = *nc::Nil(d.get());
  NC_ASSERT(text[0] == '(');
  object_rec* tail = nullptr;
  if (instance) {
    object_rec* self = nullptr;
    pcO::NewObject(self, ob_var);
    self->name = pcO::java.thisName;
    self->tags |= 0x2;
    self->type = JUtil::ModuleClassPtr(b.module);
    pcO::AddParam(self, t, tail);
  }
  auto level = static_cast<std::uint8_t>(b.level + 1);
  std::int32_t close = JStrings::LastIndexOfChar(d, ')');
  std::int32_t position = 1;
  while (position < close) {
    object_rec* a = nullptr;
    pcO::NewObject(a, ob_var);
    a->tags |= 0x2;
    a->type = JUtil::TypeFromDescriptor(b.module, d, position, level);
    a->name = pcO::java.emptyName;
    ++position;
    pcO::AddParam(a, t, tail);
  }
  pcO::exit_scope();
  position = close + 1;
  if (constructor) t->base = nc::Nil(t->members)->type;
  else t->base = JUtil::TypeFromDescriptor(b.module, d, position, level);
}

void BuildMethods(Build& b) {
  std::vector<FieldText> methods;
  std::vector<nc::String> params;
  for (const MemberInfo& m : b.cls->methods) {
    methods.push_back(ReadMember(b.cls, m));
    params.push_back(ParameterPart(methods.back().descriptor));
  }
  std::size_t n = methods.size();
  std::vector<bool> sameName(n, false);
  std::vector<bool> sameParams(n, false);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (SameText(methods[i].name, methods[j].name)) sameName[i] = sameName[j] = true;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (sameName[i] && sameName[j] && SameText(methods[i].name, methods[j].name) &&
          SameText(params[i], params[j]))
        sameParams[i] = sameParams[j] = true;

  for (std::size_t i = 0; i < n; ++i) {
    const FieldText& f = methods[i];
    const MemberInfo& info = b.cls->methods[i];
    bool isStatic = (f.flags & kStatic) != 0;
    object_rec* p = nullptr;
    if (isStatic) {
      p = NewMember(ob_proc, f.name, f.descriptor, f.flags, b.moduleType);
      NC_ASSERT(!TextIs(f.name, "<init>"));  // a constructor is never static
      if (TextIs(f.name, "<clinit>")) {
        p->xtags |= 0x4000;
        p->xtags &= ~0x40000u;
      }
    } else {
      p = NewMember(ob_xproc, f.name, f.descriptor, f.flags, b.rec);
      if (TextIs(f.name, "<init>")) p->xtags |= 0x40;
    }
    if (sameParams[i]) p->xtags |= 0x200;
    if (sameName[i]) p->xtags |= 0x1000;
    BuildProcType(b, p, f.descriptor, !isStatic, !isStatic && TextIs(f.name, "<init>"));
    BuildThrownClasses(b, info, p->type);
    p->lang = 8;
    p->type->lang = 8;
    if (isStatic) AppendMember(b.moduleType, p);
    else pcO::AddMethod(p, b.rec);
    if ((f.flags & kNative) != 0 && optShowNatives && xiEnv::info != nullptr)
      xiEnv::info->InfoPrint(nc::Chars("Native method: %s.%s%s\n"),
                             nc::Args{Text(b.className), Text(f.name), Text(f.descriptor)});
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

void Set() {
  mods.assign(10, nullptr);
  mod_cnt = 0;
  firstModule = -1;
  firstNewModule = -1;
  JUtil::ClassImportHook = IgnoreClassAbsence;
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  config->NewOption(nc::Chars("CHECKINDEX"), true, 10);
  config->NewOption(nc::Chars("CHECKNULL"), true, 6);
  config->NewOption(nc::Chars("CHECKTYPE"), true, 4);
  config->NewOption(nc::Chars("DECOMPAGR"), true, -1);
  currentLine = xiEnv::kNoLine;
}

void ini() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  optInitConst = config->OptionValue(nc::Chars("InitConst"));
  optShowNatives = config->OptionValue(nc::Chars("SHOWNATIVES"));
  optSlimBin = config->OptionValue(nc::Chars("gen_slimbin"));
}

void WriteSyms() {
  for (std::int32_t n = 0; n < mod_cnt; ++n) {
    object_rec* m = Module(n);
    if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars("Write sym: %s\n"), nc::Args{Text(m->name)});
    cur_mod = n;
    pcO::WriteSymFile();  // the writer stamps the file with the clock
  }
}

// ---------------------------------------------------------------------------
// Building

void ConvertClass(ClassInfo* cls, object_rec* module, JUtil::ImportProc hook, std::uint8_t level) {
  Build b;
  b.cls = nc::Nil(cls);
  b.hook = hook;
  b.level = level;
  b.className = ClassNameAt(cls, cls->thisClass);
  noCode.erase(std::string(b.className->Text()));
  const nc::String& expected = xiEnv::info == nullptr ? nc::String() : xiEnv::info->objectName;
  if (expected == nullptr || !SameText(expected, b.className))
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, 448, nc::Args{Text(ClassFileName()), Text(b.className)});
  pcO::scopes.curLevel = 0;
  BuildClassModule(b, module);
  if (!cls->fields.empty()) BuildFields(b);
  if (!cls->methods.empty()) BuildMethods(b);
  pcO::exit_scope();
  if (cur_mod == firstModule) {
    // The class and the classes its load brought in are prepared; not the
    // classes made before the load began, which may be loading still (a
    // class the host describes whose superclass is this one has no
    // superclass yet).
    ExtraPass::PrepareClass(JUtil::ModuleClassType(Module(firstModule)));
    for (std::int32_t n = std::max(firstNewModule, firstModule + 1); n < mod_cnt; ++n)
      ExtraPass::PrepareClass(JUtil::ModuleClassType(Module(n)));
    firstModule = -1;
    firstNewModule = -1;
  }
}

std::string WhyNoCode(const nc::String& className) {
  auto found = detail::noCode.find(std::string(className == nullptr ? "" : className->Text()));
  return found == detail::noCode.end() ? std::string() : found->second;
}

}  // namespace jbcFront
