// Stand-ins for the passes the driver calls, until those passes exist.
// Each does what the driver and the host class import rely on and no more;
// MakePasses at the end says which entry is still a stand-in.
#include "natcomp/driver/xcJIT_standins.h"

#include <string>
#include <string_view>

#include "natcomp/env/xiFiles.h"
#include "natcomp/frontend/JStrings.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/pcStandIns.h"

namespace xcJIT {

using pcK::object_rec;
using pcK::struct_rec;

ImportProc standInImportHook = nullptr;

namespace {

bool initConst = false;

object_rec* Module(std::int32_t mno) {
  return nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))]);
}

// --- Java descriptors and imports ------------------------------------------

void AddModuleImportStandIn(object_rec* unit, object_rec* module, std::uint32_t usage) {
  nc::Nil(module);
  if (unit == module) return;
  struct_rec* mt = nc::Nil(nc::Nil(unit)->type);
  pcK::usage_rec* last = nullptr;
  for (pcK::usage_rec* u = mt->use; u != nullptr; u = u->next) {
    if (u->obj == module) {
      u->flags |= usage;
      return;
    }
    last = u;
  }
  auto* u = pcK::NewRecord<pcK::usage_rec>();
  u->obj = module;
  u->flags = usage;
  if (last == nullptr) mt->use = u;
  else last->next = u;
}

void AddImportStandIn(object_rec* unit, object_rec* module) { AddModuleImportStandIn(unit, module, 0); }

struct_rec* TypeFromDescriptorStandIn(object_rec* unit, const nc::String& descriptor,
                                      std::int32_t& position, std::uint8_t level) {
  TDObjectsLoader::NilStr(descriptor);
  std::int16_t dims = 0;
  while ((*descriptor)[position] == '[') {
    ++dims;
    ++position;
  }
  struct_rec* element = nullptr;
  switch ((*descriptor)[position]) {
    case 'B': element = pcO::byteType; break;
    case 'C': element = pcO::charType; break;
    case 'D': element = pcO::doubleType; break;
    case 'F': element = pcO::floatType; break;
    case 'I': element = pcO::intType; break;
    case 'J': element = pcO::longType; break;
    case 'S': element = pcO::shortType; break;
    case 'V': element = pcO::voidType; break;
    case 'Z': element = pcO::booleanType; break;
    case 'L': {
      std::int32_t end = JStrings::IndexOfCharFrom(descriptor, ';', position);
      NC_ASSERT(end > position);
      nc::String name = JStrings::Substring(descriptor, position + 1, end);
      std::int32_t m = nc::Nil(*passes.classImportHook)(name->span(), level + 1);
      NC_ASSERT(m >= 0);
      position = end;
      object_rec* module = Module(m);
      passes.AddImport(unit, module);
      struct_rec* ptr = pcO::ClassPointerTypeOf(m);
      element = (module->xtags & pcO::xtag_interface) != 0 && ptr->inx != nullptr ? ptr->inx : ptr;
      break;
    }
    default:
      NC_FAIL(nc::kAssertDefault);
  }
  nc::Nil(element);
  if (dims == 0) return element;
  if (pcK::IsFakeObjectType(element)) element = pcO::ClassPointerTypeOf(nc::Nil(element->obj)->mno);
  return pcO::GetArrDesc(element, dims);
}

struct_rec* DescriptorTypeStandIn(object_rec* unit, const nc::String& descriptor, std::uint8_t level) {
  std::int32_t position = 0;
  return passes.TypeFromDescriptor(unit, descriptor, position, level);
}

// --- class building -----------------------------------------------------------

void CurrentPosStandIn(xiEnv::TPOS& pos) { pos.PosPack(nc::Chars(""), 0, 0); }

void SetParserStandIn() {
  pcStandIns::SetParser();
  *passes.classImportHook = nullptr;
  pcO::InitObjectStore(3, passes.CurrentPos);
}

object_rec* NewUnitSlotStandIn(const nc::String& name, std::uint32_t flags) {
  return TDObjectsLoader::MakeClassModule(name, flags, 0, false);
}

nc::String CpStringStandIn(JavaClassParser::ClassInfo* cls, std::uint16_t index) {
  nc::Nil(cls);
  return cls->constantPool[static_cast<std::size_t>(nc::Idx(index, cls->constantPool.size()))].text;
}

void FindInnerClassStandIn(JavaClassParser::ClassInfo* cls, const nc::String& name) {
  nc::Nil(cls);
  std::string_view self = TDObjectsLoader::NilStr(name)->Text();
  auto classText = [&](std::uint16_t index) -> std::string_view {
    if (index == 0) return {};
    const auto& entry = cls->constantPool[static_cast<std::size_t>(nc::Idx(index, cls->constantPool.size()))];
    nc::String text = passes.CpString(cls, entry.index2);
    return text != nullptr ? text->Text() : std::string_view();
  };
  for (const auto& attribute : cls->attributes) {
    nc::String attrName = passes.CpString(cls, attribute.nameIndex);
    if (attrName == nullptr || attrName->Text() != "InnerClasses") continue;
    if (attribute.innerClasses.empty()) return;
    const auto& first = attribute.innerClasses.front();
    if (first.outerClassInfoIndex == 0 || classText(first.outerClassInfoIndex) == self) return;
    for (const auto& entry : attribute.innerClasses) {
      if (classText(entry.innerClassInfoIndex) == self) {
        cls->accessFlags = entry.accessFlags;
        return;
      }
    }
    return;
  }
}

// Imports what the class builder imports at the levels it uses (superclass
// and interfaces whole, the classes of member descriptors at level + 1),
// and links the superclass; builds no members.
std::int32_t LoadClassFileStandIn(object_rec* module, JavaClassParser::ClassInfo* cls, ImportProc hook,
                                  std::uint8_t level) {
  nc::Nil(module);
  nc::Nil(cls);
  std::uint8_t savedLevel = pcO::curLevel;
  std::int32_t savedModule = pcK::cur_mod;
  auto className = [&](std::uint16_t index) {
    const auto& entry = cls->constantPool[static_cast<std::size_t>(nc::Idx(index, cls->constantPool.size()))];
    return TDObjectsLoader::NilStr(passes.CpString(cls, entry.index2));
  };
  struct_rec* rec = pcO::ClassRecordOf(module->mno);
  if (cls->superClass != 0) {
    std::int32_t m = nc::Nil(hook)(className(cls->superClass)->span(), 1);
    NC_ASSERT(m >= 0);
    passes.AddImport(module, Module(m));
    rec->base = pcO::ClassRecordOf(m);
  }
  for (std::uint16_t index : cls->interfaces) {
    std::int32_t m = hook(className(index)->span(), 1);
    NC_ASSERT(m >= 0);
    passes.AddImport(module, Module(m));
  }
  for (const auto& member : cls->fields)
    passes.DescriptorType(module, passes.CpString(cls, member.descriptorIndex), level);
  for (const auto& member : cls->methods) {
    nc::String desc = TDObjectsLoader::NilStr(passes.CpString(cls, member.descriptorIndex));
    std::int32_t close = JStrings::LastIndexOfChar(desc, ')');
    NC_ASSERT(desc->TextLength() > 0 && (*desc)[0] == '(' && close > 0);
    for (std::int32_t k = 1; k < close; ++k) passes.TypeFromDescriptor(module, desc, k, level);
    std::int32_t k = close + 1;
    passes.TypeFromDescriptor(module, desc, k, level);
  }
  pcO::curLevel = savedLevel;
  pcK::cur_mod = savedModule;
  return module->mno;
}

void SetInitConstStandIn(bool value) { initConst = value; }

// Inheritance depth and virtual-table size taken over from the superclass.
void PrepareClassStandIn(struct_rec* rec) {
  constexpr std::uint64_t kPrepared = 0x800000;
  nc::Nil(rec);
  if ((rec->flags & kPrepared) != 0) return;
  if ((Module(rec->mno)->marks & 0x1) != 0) return;
  NC_ASSERT(rec->mode == pcK::ty_record);
  if (rec->base != nullptr) {
    PrepareClassStandIn(rec->base);
    rec->len = rec->base->len + 1;
    rec->extent = rec->base->extent;
  } else {
    rec->len = 0;
    rec->extent = 0;
  }
  rec->flags |= kPrepared;
}

void ProcessClassStandIn(object_rec* module) { nc::Nil(module); }

Passes MakePasses() {
  Passes p{};
  p.SetCodeGenerator = pcStandIns::SetCode;     // stand-in until opCode.Set
  p.SetTreeOptimiser = pcStandIns::SetConst;    // stand-in until pcConst.Set
  p.SetParser = SetParserStandIn;               // stand-in until jbcParser.Set
  p.NewUnitSlot = NewUnitSlotStandIn;           // jbcFront
  p.FindInnerClass = FindInnerClassStandIn;     // jbcFront
  p.CpString = CpStringStandIn;                 // jbcFront
  p.LoadClassFile = LoadClassFileStandIn;       // jbcFront
  p.CurrentPos = CurrentPosStandIn;             // jbcFront
  p.SetInitConst = SetInitConstStandIn;         // jbcFront, ExtraPass
  p.PrepareClass = PrepareClassStandIn;         // class preparation
  p.ProcessClass = ProcessClassStandIn;         // per-class processing
  p.TranslateClass = pcStandIns::TranslateClass;  // translation
  p.classImportHook = &standInImportHook;       // JUtil.ClassImportHook
  p.AddImport = AddImportStandIn;               // JUtil
  p.AddModuleImport = AddModuleImportStandIn;   // JUtil
  p.DescriptorType = DescriptorTypeStandIn;     // JUtil
  p.TypeFromDescriptor = TypeFromDescriptorStandIn;  // JUtil
  return p;
}

}  // namespace

Passes passes = MakePasses();

}  // namespace xcJIT
