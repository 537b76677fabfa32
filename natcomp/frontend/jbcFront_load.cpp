// The entry side of the class builder: module skeletons, the two loaders
// with their saved state, the front end's own import for missing classes,
// the source name and the position hook.
#include <string>

#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/frontend/jbcFront_internal.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"

namespace jbcFront {

using namespace pcK;
using namespace detail;

namespace {

constexpr std::uint32_t kInterface = 0x0200;

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

// The builder's state that a nested load must give back: saved when a load
// starts, restored when it ends (also when it ends by an internal failure).
class SavedState {
public:
  SavedState()
      : source_(sourceName), module_(cur_mod), line_(currentLine), level_(pcO::scopes.curLevel) {}
  ~SavedState() {
    sourceName = source_;
    cur_mod = module_;
    currentLine = line_;
    pcO::scopes.curLevel = level_;
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

private:
  nc::String source_;
  std::int32_t module_;
  std::int32_t line_;
  std::uint8_t level_;
};

nc::String InputFileName() {
  xiFiles::SymManagerDesc* m = xiFiles::symManager;
  if (m != nullptr && m->file != nullptr && m->file->name != nullptr) return m->file->name;
  if (JavaClassParser::channel != nullptr) return JavaClassParser::channel->name;
  return nullptr;
}

}  // namespace

nc::String CpString(ClassInfo* cls, std::uint16_t index) {
  const auto& pool = nc::Nil(cls)->constantPool;
  return pool[nc::Idx(static_cast<std::size_t>(index), pool.size())].text;
}

void FindInnerClass(ClassInfo* cls, const nc::String& name) {
  const JavaClassParser::AttributeInfo* attr = LookupAttribute(cls, cls->attributes, "InnerClasses");
  if (attr == nullptr || attr->innerClasses.empty()) return;
  const auto& e0 = attr->innerClasses.front();
  if (e0.outerClassInfoIndex == 0 || SameText(ClassNameAt(cls, e0.outerClassInfoIndex), name)) return;
  for (const auto& e : attr->innerClasses) {
    if (SameText(ClassNameAt(cls, e.innerClassInfoIndex), name)) {
      cls->accessFlags = e.accessFlags;
      return;
    }
  }
}

object_rec* NewUnitSlot(const nc::String& name, std::uint32_t flags) {
  // The skeleton of a class is known for the whole compilation.
  pcO::KeepForCompilation keep;
  pcO::scopes.curLevel = 0;
  if (static_cast<std::size_t>(mod_cnt) >= mods.size()) pcO::resize_mods();
  std::int32_t n = mod_cnt++;
  cur_mod = n;

  object_rec* m = NewMember(ob_module, name, name, flags, nullptr);
  if (optSlimBin) m->tags |= 0x40000;
  pcO::DeclareGlobal(m);
  m->marks |= 0x800;
  if (Option("SystemClasses")) m->xtags |= 0x10000;
  if (Option("StandardClasses")) m->xtags |= 0x20000;
  struct_rec* mt = nullptr;
  pcO::NewStructE(mt, ty_module);
  mt->obj = m;
  m->type = mt;
  mt->stamp = nc::Nil(xiFiles::fs)->NextNumber();
  mods[static_cast<std::size_t>(n)] = m;

  pcO::enter_scope(mt);
  nc::String simple = JUtil::SimpleClassName(name);
  object_rec* recObj = NewMember(ob_type, simple, nullptr, flags, mt);
  struct_rec* rec = nullptr;
  pcO::NewStructE(rec, ty_record);
  rec->obj = recObj;
  recObj->type = rec;
  object_rec* ptrObj = NewMember(ob_type, simple, nullptr, flags, mt);
  struct_rec* ptr = nullptr;
  pcO::NewStructE(ptr, ty_pointer);
  ptr->base = rec;
  ptr->obj = ptrObj;
  ptrObj->type = ptr;
  mt->inx = ptr;

  // The member list starts with the type objects: reference type, the
  // interface mark (interfaces only), record type.
  auto append = [mt](object_rec* o) {
    o->lev = pcO::scopes.curLevel;
    o->host = pcO::scopes.curScope;
    object_rec* last = mt->members;
    if (last == nullptr) {
      mt->members = o;
      return;
    }
    while (last->next != nullptr) last = last->next;
    last->next = o;
  };
  append(ptrObj);
  if ((m->xtags & kInterface) != 0) {
    object_rec* mark = nullptr;
    pcO::NewObject(mark, ob_type);
    pcO::DupName(mark, nc::Chars("IFakeObject"));
    mark->tags |= 0x1 | 0x200000;
    mark->xtags |= kInterface;
    struct_rec* fake = nullptr;
    pcO::NewStructE(fake, ty_longlongint);
    fake->obj = mark;
    mark->type = fake;
    ptr->inx = fake;
    append(mark);
  }
  append(recObj);
  pcO::exit_scope();
  return m;
}

void SetSourceName(ClassInfo* cls, const nc::String& name) {
  std::string n(name == nullptr ? std::string_view() : name->Text());
  const JavaClassParser::AttributeInfo* sf = LookupAttribute(nc::Nil(cls), cls->attributes, "SourceFile");
  if (sf == nullptr) {
    sourceName = nc::StrOf(n + ".java");
    return;
  }
  std::size_t slash = n.rfind('/');
  std::string s = slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
  nc::String file = CpString(cls, sf->valueIndex);
  if (file != nullptr) s += file->Text();
  nc::String text = nc::StrOf(s);
  auto from = static_cast<std::int32_t>(s.size()) - 5;
  if (JStrings::IndexOfString(text, nc::Chars(".java"), from < 0 ? 0 : from) < 0) text = nc::StrOf(s + ".java");
  sourceName = text;
}

std::int32_t LoadClassFile(object_rec* module, ClassInfo* cls, JUtil::ImportProc hook, std::uint8_t level) {
  nc::Nil(module);
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  {
    SavedState saved;
    SetSourceName(cls, module->name);
    if (firstModule == -1) {
      firstModule = module->mno;
      firstNewModule = mod_cnt;
    }
    currentLine = 0;
    struct ObjectName {
      xiEnv::InfoDesc* info;
      nc::String kept;
      ~ObjectName() { info->objectName = kept; }
    } objectName{info, info->objectName};
    info->objectName = module->name;
    ConvertClass(cls, module, hook, level);
  }
  return module->mno;
}

std::int32_t LoadClassObjects(xiFiles::SymFileDesc* channel) {
  if (!JavaClassParser::ReadClass(channel, false)) {
    // A failed read leaves no class behind to build from.
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, 424, nc::Args{Text(InputFileName())});
    return -1;
  }
  std::int32_t n = mod_cnt;
  ClassInfo* cls = nc::Nil(JavaClassParser::classList);
  SavedState saved;
  SetSourceName(cls, nc::Nil(xiEnv::info)->objectName);
  if (firstModule == -1) {
    firstModule = n;
    firstNewModule = n;
  }
  currentLine = 0;
  ConvertClass(cls, nullptr, IgnoreClassAbsence, static_cast<std::uint8_t>(pcO::scopes.curLevel));
  return n;
}

std::int32_t IgnoreClassAbsence(std::span<const char> name, std::uint8_t /*level*/) {
  if (xiEnv::objectsLoader != nullptr) {
    nc::Managed* loaded = nullptr;
    if (xiEnv::objectsLoader->AbstractLoadObjects(name, loaded))
      return nc::Guard<object_rec>(nc::Nil(loaded))->mno;
  }
  if (Option("IgnoreClassAbsence")) {
    object_rec* m = pcO::NewModule(name);
    ExtraPass::MarkClassAbsent(m);
    std::int32_t saved = cur_mod;
    cur_mod = m->mno;
    pcO::WriteSymFile();
    cur_mod = saved;
    return m->mno;
  }
  nc::String current = xiEnv::info == nullptr ? nc::String() : xiEnv::info->objectName;
  nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, 402, nc::Args{Text(current), name});
  return -1;
}

void CurrentPos(xiEnv::TPOS& pos) {
  if (currentLine < 0) currentLine = xiEnv::kNoLine;
  pos.PosPack(Text(sourceName), currentLine, 0);
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  xiFiles::Init();
  pcO::Init();
  JavaClassParser::Init();
  JStrings::Init();
  JUtil::Init();
  ExtraPass::Init();
  Commands::Register("jbcFront", "WriteSyms", WriteSyms);
}

}  // namespace jbcFront
