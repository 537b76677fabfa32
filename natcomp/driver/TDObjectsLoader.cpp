// Building the objects of host-described classes from the host's answers.
#include "natcomp/driver/TDObjectsLoader.h"

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"

namespace TDObjectsLoader {

using pcK::object_rec;
using pcK::struct_rec;

namespace {

constexpr std::uint32_t kAccPrivate = 0x0002;
constexpr std::uint32_t kAccStatic = 0x0008;
constexpr std::uint32_t kAccVolatile = 0x0040;
// A method's bridge flag: the same bit as a method's constructor mark among
// the extra tags, which it does not become (nor the volatile mark).
constexpr std::uint32_t kAccBridge = 0x0040;
constexpr std::uint32_t kAccInterface = 0x0200;
constexpr std::uint32_t kTagVolatile = 0x10000000;
constexpr std::uint32_t kTagFakeType = 0x200000;
constexpr std::uint32_t kXtagConstructor = 0x40;
constexpr std::uint32_t kXtagStaticMember = 0x4000;
constexpr std::uint32_t kXtagTrivialFinalizer = 0x100000;
// Methods that share their name with another method of the class, and
// those that share their parameters too: their external names carry their
// signature, as the front end gives them to methods of class files.
constexpr std::uint32_t kXtagSameParams = 0x200;
constexpr std::uint32_t kXtagSameName = 0x1000;

bool TextIs(const nc::String& s, std::string_view text) { return s != nullptr && s->Text() == text; }

object_rec* Module(std::int32_t mno) {
  NC_ASSERT(mno >= 0);
  return nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))]);
}

struct_rec* ClassRecord(object_rec* module) { return pcO::ClassRecordOf(nc::Nil(module)->mno); }

// The name of the class whose module holds a class record type.
std::string NameOfRecord(const struct_rec* rec) {
  if (rec->mno < 0 || static_cast<std::size_t>(rec->mno) >= pcK::mods.size()) return "?";
  const object_rec* m = pcK::mods[static_cast<std::size_t>(rec->mno)];
  return m != nullptr && m->name != nullptr ? std::string(m->name->Text()) : "?";
}

// Whether `target` is `from` or one of its supertypes (superclasses and
// interfaces), following the lists built so far; on TRUE `path` holds the
// names of the classes from `from` on, last first.  Every type is visited
// once, so a cycle elsewhere cannot keep the walk going.
bool PathToType(struct_rec* from, const struct_rec* target, std::set<const struct_rec*>& seen,
                std::vector<std::string>& path) {
  if (from == nullptr || !seen.insert(from).second) return false;
  bool found = from == target || PathToType(from->base, target, seen, path);
  for (pcK::usage_rec* u = from->use; !found && u != nullptr; u = u->next)
    found = u->obj != nullptr && PathToType(u->obj->type, target, seen, path);
  if (found && from != target) path.push_back(NameOfRecord(from));
  return found;
}

// A usage-list entry referring to the class record type's type object of
// the module.
pcK::usage_rec* NewUsage(object_rec* module, std::uint32_t flags) {
  auto* u = pcK::NewRecord<pcK::usage_rec>();
  u->obj = nc::Nil(ClassRecord(module)->obj);
  u->flags = flags;
  return u;
}

void AppendUsage(pcK::usage_rec*& head, pcK::usage_rec*& tail, pcK::usage_rec* u) {
  if (head == nullptr) head = u;
  else tail->next = u;
  tail = u;
}

// Gives a field or static variable the type of its descriptor; a type whose
// type object carries the interface mark passes the mark on.
void TypeFromField(object_rec* member, object_rec* unit, const nc::String& descriptor,
                   std::uint8_t level) {
  member->type = nc::Nil(JUtil::DescriptorType(unit, descriptor, level + 1));
  object_rec* typeObj = member->type->obj;
  if (typeObj != nullptr && (typeObj->xtags & pcO::xtag_interface) != 0)
    member->xtags |= pcO::xtag_interface;
}

// The loading of one class, with what its parts share.
class Loader {
public:
  Loader(Handle cls, const NatHostTable& table, ImportProc import, std::uint8_t level)
      : cls_(cls), t_(table), import_(import), level_(level) {}

  std::int32_t Load(object_rec* obj, const nc::String& asked) {
    name_ = ClassNameOf(t_, cls_);
    // The handle must name the class it was given for: a handle the host
    // cannot name would make a class without a name, which would then be
    // its own superclass.
    nc::String expected = obj != nullptr ? obj->name : asked;
    std::string expectedText = expected != nullptr ? std::string(expected->Text()) : std::string();
    if (name_->TextLength() == 0)
      throw HostFault("class " + expectedText + ": the host names no class for its handle " + std::to_string(cls_));
    if (expected != nullptr && name_->Text() != expected->Text())
      throw HostFault("class " + expectedText + ": the host's handle " + std::to_string(cls_) + " names " +
                      std::string(name_->Text()));
    pcO::scopes.curLevel = 0;
    LoadClassHeader(obj);
    std::int32_t n = Signed(Slot(t_.FieldCount)(cls_));
    for (std::int32_t i = 0; i < n; ++i) LoadInstanceField(i);
    n = Signed(Slot(t_.StaticFieldCount)(cls_));
    for (std::int32_t i = 0; i < n; ++i) LoadStaticField(i);
    n = Signed(Slot(t_.MethodCount)(cls_));
    for (std::int32_t i = 0; i < n; ++i) LoadInstanceMethod(i);
    n = Signed(Slot(t_.StaticMethodCount)(cls_));
    for (std::int32_t i = 0; i < n; ++i) LoadStaticMethod(i);
    CheckRootFinalizer();
    MarkSameNames();
    pcO::exit_scope();
    return obj_->mno;
  }

private:
  nc::String Text(void (*proc)(Handle, std::uint32_t, char*), std::int32_t i) {
    return BufferText([&](char* buffer) { Slot(proc)(cls_, static_cast<std::uint32_t>(i), buffer); });
  }

  std::string Name() const { return std::string(name_->Text()); }

  // Imports a class the host relates to this one (`what`: "superclass",
  // "interface", ...) and answers its module object; the class must be had
  // (a negative number is an internal failure).
  object_rec* ImportRelated(Handle related, const char* what, std::uint8_t level) {
    nc::String name = ClassNameOf(t_, related);
    if (name->TextLength() == 0)
      throw HostFault("class " + Name() + ": the host names no class for its " + what + " (handle " +
                      std::to_string(related) + ")");
    std::int32_t m = nc::Nil(import_)(name->span(), level);
    NC_ASSERT(m >= 0);
    return Module(m);
  }

  // A descriptor from the host must parse, or nothing could be built on it.
  void CheckDescriptor(const nc::String& desc, bool method, const nc::String& member) {
    std::string_view text = NilStr(desc)->Text();
    if (method ? JavaClassParser::IsMethodDescriptor(text) : JavaClassParser::IsFieldDescriptor(text)) return;
    throw HostFault("class " + Name() + ": the host describes " + (method ? "method " : "field ") +
                    std::string(NilStr(member)->Text()) + " by the descriptor \"" + std::string(text) +
                    "\", which does not parse");
  }

  // A supertype just linked to this class must not lead back to it.
  void CheckNotOwnSupertype(struct_rec* super, const char* what) {
    std::set<const struct_rec*> seen;
    std::vector<std::string> path;
    if (!PathToType(super, rec_, seen, path)) return;
    std::string chain = Name();
    for (auto it = path.rbegin(); it != path.rend(); ++it) chain += " -> " + *it;
    throw HostFault("class " + Name() + " is its own " + what + " (" + chain + " -> " + Name() + ")");
  }

  void LoadClassHeader(object_rec* obj) {
    if (obj != nullptr) {
      pcK::cur_mod = obj->mno;
      obj->marks |= kMarkHeaderRead;
    } else {
      std::uint32_t depth = Slot(t_.ClassDepth)(cls_);
      std::uint32_t flags = Slot(t_.ClassFlags)(cls_);
      obj = FindOrLoadHostClass(name_, flags, depth);
    }
    obj_ = obj;
    rec_ = ClassRecord(obj);
    pcO::enter_scope(nc::Nil(obj->type));
    LoadSupertypes();
    Handle outer = Slot(t_.OuterClass)(cls_);
    if (outer != 0) {
      object_rec* mo = ImportRelated(outer, "declaring class", 2);
      JUtil::AddModuleImport(obj, mo, kUsageDeclaring);
    }
    std::int32_t n = Signed(Slot(t_.InnerClassCount)(cls_));
    for (std::int32_t i = 0; i < n; ++i) {
      Handle inner = Slot(t_.InnerClassAt)(cls_, static_cast<std::uint32_t>(i));
      object_rec* mi = ImportRelated(inner, "nested class", 2);
      JUtil::AddModuleImport(obj, mi, kUsageNested);
    }
    obj->type->flags |= kModuleLoaded;
    if (xiEnv::info != nullptr) xiEnv::info->unit = pcK::cur_mod;
  }

  bool IsInterface() const { return (nc::Nil(rec_->obj)->xtags & kAccInterface) != 0; }

  void LoadSupertypes() {
    if (!TextIs(name_, "java/lang/Object") && !IsInterface()) {
      object_rec* ms = ImportRelated(Slot(t_.SuperClass)(cls_), "superclass", 1);
      nc::String superName = ms->name;
      JUtil::AddImport(obj_, ms);
      struct_rec* superRec = ClassRecord(ms);
      rec_->base = superRec;
      CheckNotOwnSupertype(superRec, "superclass");
      bool thread = TextIs(superName, "java/lang/Thread") ||
                    (superRec->base != nullptr && (superRec->base->flags & kThreadClass) != 0);
      if (thread) {
        rec_->flags |= kThreadClass;
        superRec->flags |= kThreadClass;
      }
    }
    std::int32_t n = Signed(Slot(t_.InterfaceCount)(cls_));
    pcK::usage_rec* tail = nullptr;
    if (n > 0) rec_->use = nullptr;
    for (std::int32_t i = 0; i < n; ++i) {
      object_rec* mi = ImportRelated(Slot(t_.InterfaceAt)(cls_, static_cast<std::uint32_t>(i)), "interface", 1);
      if (TextIs(mi->name, "java/lang/Runnable")) rec_->flags |= kThreadClass;
      JUtil::AddImport(obj_, mi);
      AppendUsage(rec_->use, tail, NewUsage(mi, 0));
      CheckNotOwnSupertype(ClassRecord(mi), "superinterface");
    }
    rec_->extent = Signed(Slot(t_.VirtualMethodCount)(cls_));
    if (!IsInterface()) pcO::SetClassSize(rec_->obj, Signed(Slot(t_.InstanceSize)(cls_)));
  }

  void LoadInstanceField(std::int32_t i) {
    nc::String desc = Text(t_.FieldDescriptor, i);
    nc::String name = Text(t_.FieldName, i);
    CheckDescriptor(desc, false, name);
    std::uint32_t flags = Slot(t_.FieldFlags)(cls_, static_cast<std::uint32_t>(i));
    object_rec* f = NewHostObject(pcK::ob_field, name, nullptr, flags, rec_);
    TypeFromField(f, obj_, desc, level_);
    pcO::AddField(f, rec_, rec_->members, fieldsTail_);
    pcO::SetFieldOffset(f, Signed(Slot(t_.FieldOffset)(cls_, static_cast<std::uint32_t>(i))));
  }

  void LoadStaticField(std::int32_t i) {
    nc::String desc = Text(t_.StaticFieldDescriptor, i);
    nc::String name = Text(t_.StaticFieldName, i);
    CheckDescriptor(desc, false, name);
    std::uint32_t flags = Slot(t_.StaticFieldFlags)(cls_, static_cast<std::uint32_t>(i));
    object_rec* v = NewHostObject(pcK::ob_var, name, nullptr, flags, obj_->type);
    TypeFromField(v, obj_, desc, level_);
    AppendMember(v);
    v->xtags |= kXtagStaticMember;
  }

  // Procedure type, parameters and result of method m; "this" first for an
  // instance method.  The descriptor must begin with "(".
  void MakeSignature(object_rec* m, const nc::String& desc, bool withThis, bool isInit) {
    struct_rec* pt = nullptr;
    pcO::NewStructE(pt, pcK::ty_proctype);
    pt->obj = m;
    m->type = pt;
    pcO::enter_scope(pt);
    NC_ASSERT(NilStr(desc)->TextLength() > 0 && (*desc)[0] == '(');
    object_rec* tail = nullptr;
    object_rec* self = nullptr;
    if (withThis) {
      self = NewParam();
      self->type = pcO::ClassPointerTypeOf(obj_->mno);
      pcO::AddParam(self, pt, tail);
      self->name = pcO::java.thisName;
    }
    std::int32_t close = JStrings::LastIndexOfChar(desc, ')');
    std::int32_t k = 1;
    while (k < close) {
      object_rec* p = NewParam();
      p->type = JUtil::TypeFromDescriptor(obj_, desc, k, level_ + 1);
      ++k;
      pcO::AddParam(p, pt, tail);
      p->name = pcO::java.emptyName;
    }
    pcO::exit_scope();
    ++k;
    pt->base = isInit ? nc::Nil(self)->type : JUtil::TypeFromDescriptor(obj_, desc, k, level_ + 1);
  }

  object_rec* NewParam() {
    object_rec* p = nullptr;
    pcO::NewObject(p, pcK::ob_var);
    p->tags |= pcO::tag_param;
    return p;
  }

  void LoadThrows(std::int32_t i, object_rec* m) {
    bool isStatic = (m->xtags & kAccStatic) != 0;
    auto index = static_cast<std::uint32_t>(i);
    std::int32_t n = Signed(isStatic ? Slot(t_.StaticMethodThrowsCount)(cls_, index)
                                     : Slot(t_.MethodThrowsCount)(cls_, index));
    pcK::usage_rec* tail = nullptr;
    for (std::int32_t j = 0; j < n; ++j) {
      auto jj = static_cast<std::uint32_t>(j);
      Handle thrown = isStatic ? Slot(t_.StaticMethodThrowsAt)(cls_, index, jj)
                               : Slot(t_.MethodThrowsAt)(cls_, index, jj);
      object_rec* mj = ImportRelated(thrown, "thrown class", 2);
      JUtil::AddImport(obj_, mj);
      AppendUsage(m->type->use, tail, NewUsage(mj, kUsageThrown));
    }
  }

  void LoadInstanceMethod(std::int32_t i) {
    nc::String desc = Text(t_.MethodDescriptor, i);
    nc::String name = Text(t_.MethodName, i);
    CheckDescriptor(desc, true, name);
    std::uint32_t flags = Slot(t_.MethodFlags)(cls_, static_cast<std::uint32_t>(i)) & ~kAccBridge;
    // A private instance method of an interface (the body of a lambda in a
    // later Java's interface) has no slot, and no class compiled from Java
    // 1.4 code can call or override it: the interface is described without it.
    if ((flags & kAccPrivate) != 0 && IsInterface()) return;
    bool isInit = TextIs(name, "<init>");
    object_rec* m = NewHostObject(pcK::ob_xproc, name, desc, flags, rec_);
    if (isInit) m->xtags |= kXtagConstructor;
    MakeSignature(m, desc, true, isInit);
    LoadThrows(i, m);
    m->lang = kHostLanguage;
    m->type->lang = kHostLanguage;
    pcO::AddMethod(m, rec_);
    m->type->len = Signed(Slot(t_.MethodVirtualIndex)(cls_, static_cast<std::uint32_t>(i)));
    methods_.push_back({m, name, desc});
    // The finalizer of the class without superclass does nothing: its module
    // carries the trivial-finalizer mark, as the class builder gives it when
    // the class is compiled from its bytes (instances then need no
    // finalization word, and method tables no finalize entry).
    if (TextIs(name_, "java/lang/Object") && TextIs(name, "finalize") && TextIs(desc, "()V"))
      obj_->xtags |= kXtagTrivialFinalizer;
  }

  void LoadStaticMethod(std::int32_t i) {
    nc::String desc = Text(t_.StaticMethodDescriptor, i);
    nc::String name = Text(t_.StaticMethodName, i);
    CheckDescriptor(desc, true, name);
    std::uint32_t flags = Slot(t_.StaticMethodFlags)(cls_, static_cast<std::uint32_t>(i)) & ~kAccBridge;
    object_rec* m = NewHostObject(pcK::ob_proc, name, desc, flags, obj_->type);
    if (TextIs(name, "<clinit>")) {
      m->xtags |= kXtagStaticMember;
      m->xtags &= ~kHostDescribed;
    }
    MakeSignature(m, desc, false, false);
    LoadThrows(i, m);
    m->lang = kHostLanguage;
    m->type->lang = kHostLanguage;
    AppendMember(m);
    methods_.push_back({m, name, desc});
  }

  // Every class's method table has a finalize() entry, inherited from the
  // class without superclass: a java/lang/Object described without one
  // (an instance method finalize()V with a slot of the table) leaves no
  // class a table to be built.
  void CheckRootFinalizer() {
    if (!TextIs(name_, "java/lang/Object")) return;
    for (const Method& m : methods_)
      if (m.obj->mode == pcK::ob_xproc && TextIs(m.name, "finalize") && TextIs(m.desc, "()V")) {
        if (m.obj->type->len >= 0) return;
        throw HostFault("class " + Name() + ": the host gives its method finalize()V no slot of the method table (" +
                        std::to_string(m.obj->type->len) + "), and every class's table has its finalize() entry");
      }
    throw HostFault("class " + Name() + ": the host describes no instance method finalize()V, and every class's " +
                    "method table has its finalize() entry");
  }

  // The marks of methods whose names (and parameters) another method of the
  // class shares.
  void MarkSameNames() {
    auto params = [](const nc::String& desc) {
      std::string_view d = desc->Text();
      return d.substr(0, d.find(')') + 1);
    };
    for (std::size_t i = 0; i < methods_.size(); ++i)
      for (std::size_t j = i + 1; j < methods_.size(); ++j) {
        Method& a = methods_[i];
        Method& b = methods_[j];
        if (a.name->Text() != b.name->Text()) continue;
        a.obj->xtags |= kXtagSameName;
        b.obj->xtags |= kXtagSameName;
        if (params(a.desc) != params(b.desc)) continue;
        a.obj->xtags |= kXtagSameParams;
        b.obj->xtags |= kXtagSameParams;
      }
  }

  Handle cls_;
  const NatHostTable& t_;
  ImportProc import_;
  std::uint8_t level_;
  nc::String name_;
  object_rec* obj_ = nullptr;
  struct_rec* rec_ = nullptr;
  object_rec* fieldsTail_ = nullptr;
  struct Method {
    object_rec* obj;
    nc::String name;
    nc::String desc;
  };
  std::vector<Method> methods_;
};

}  // namespace

nc::String BufferText(const std::function<void(char* buffer)>& fill) {
  // One place more than the host may fill, so the text always ends.
  std::array<char, NATCOMP_BUFFER_SIZE + 1> buffer{};
  fill(buffer.data());
  buffer[NATCOMP_BUFFER_SIZE] = '\0';
  return nc::StrOf(std::string_view(buffer.data()));
}

nc::String ClassNameOf(const NatHostTable& table, Handle cls) {
  return BufferText([&](char* buffer) { Slot(table.ClassName)(cls, buffer); });
}

std::int32_t LoadHostClass(Handle cls, const NatHostTable* table, object_rec* obj,
                           ImportProc import, std::uint8_t level, const nc::String& asked) {
  Loader loader(cls, *nc::Nil(table), import, level);
  return loader.Load(obj, asked);
}

object_rec* NewHostObject(std::uint8_t mode, const nc::String& name, const nc::String& descriptor,
                          std::uint32_t flags, struct_rec* scope, bool hostMark) {
  object_rec* o = nullptr;
  pcO::NewObject(o, mode);
  o->name = name;
  nc::Guard<pcO::eobject_rec>(o)->descriptor = descriptor;
  if ((flags & kAccPrivate) == 0)
    o->tags |= mode == pcK::ob_xproc || mode == pcK::ob_field ? pcK::tag_member_exported : pcK::tag_exported;
  if (scope != nullptr) pcO::DeclareObject(scope, o);
  o->xtags = flags | (hostMark ? kHostDescribed : 0);
  if ((flags & kAccVolatile) != 0) o->tags |= kTagVolatile;
  return o;
}

void AppendMember(object_rec* obj) {
  nc::Nil(obj);
  struct_rec* scope = nc::Nil(pcO::scopes.curScope);
  NC_ASSERT(scope->mode == pcK::ty_module && obj->next == nullptr);
  obj->lev = pcO::scopes.curLevel;
  obj->host = scope;
  if (scope->members == nullptr) {
    scope->members = obj;
  } else {
    object_rec* last = scope->members;
    while (last->next != nullptr) last = last->next;
    last->next = obj;
  }
}

object_rec* MakeClassModule(const nc::String& name, std::uint32_t flags, std::uint32_t depth,
                            bool hostMark) {
  // The skeleton of a class is known for the whole compilation.
  pcO::KeepForCompilation keep;
  pcO::scopes.curLevel = 0;
  std::int32_t m = pcK::mod_cnt;
  if (pcK::mods.size() <= static_cast<std::size_t>(m)) pcO::resize_mods();
  ++pcK::mod_cnt;
  pcK::cur_mod = m;
  object_rec* obj = NewHostObject(pcK::ob_module, name, name, flags, nullptr, hostMark);
  pcO::DeclareGlobal(obj);
  obj->marks |= kMarkHeaderRead;
  struct_rec* mt = nullptr;
  pcO::NewStructE(mt, pcK::ty_module);
  obj->type = mt;
  mt->obj = obj;
  mt->len = nc::Nil(xiFiles::fs)->NextNumber();
  pcK::mods[static_cast<std::size_t>(m)] = obj;
  pcO::enter_scope(mt);

  // The class record and the class pointer, with the member list of the
  // module type starting empty.
  nc::String simple = pcO::SimpleName(NilStr(name)->span());
  object_rec* cls = NewHostObject(pcK::ob_type, simple, nullptr, flags, mt, hostMark);
  struct_rec* rec = nullptr;
  pcO::NewStructE(rec, pcK::ty_record);
  cls->type = rec;
  rec->obj = cls;
  struct_rec* ptr = nullptr;
  pcO::NewStructE(ptr, pcK::ty_pointer);
  ptr->base = rec;
  mt->inx = ptr;
  object_rec* ptrObj = NewHostObject(pcK::ob_type, simple, nullptr, flags, mt, hostMark);
  ptrObj->type = ptr;
  ptr->obj = ptrObj;
  AppendMember(ptrObj);
  if ((obj->xtags & kAccInterface) != 0) {
    object_rec* fake = nullptr;
    pcO::NewObject(fake, pcK::ob_type);
    fake->name = nc::StrOf("IFakeObject");
    fake->tags |= kTagFakeType | pcO::tag_exported;
    fake->xtags |= pcO::xtag_interface;
    struct_rec* ft = nullptr;
    pcO::NewStructE(ft, pcK::ty_longlongint);
    fake->type = ft;
    ft->obj = fake;
    ptr->inx = ft;
    AppendMember(fake);
  }
  AppendMember(cls);
  rec->len = static_cast<std::int32_t>(depth);
  pcO::exit_scope();
  return obj;
}

object_rec* FindOrLoadHostClass(const nc::String& name, std::uint32_t flags, std::uint32_t depth) {
  return MakeClassModule(name, flags, depth, true);
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  JStrings::Init();
  JUtil::Init();
  JavaClassParser::Init();
  pcO::Init();
  pcK::Init();
}

}  // namespace TDObjectsLoader
