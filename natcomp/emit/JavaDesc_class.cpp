// The class descriptor of a class: both blocks' headers in the order the
// run-time library's layout fixes, their sub-arrays, and the assembly that
// joins each block into the data of one object.
//
// The descriptor block is the data of the class's type object (its type
// descriptor); its relative offsets count from its byte 8, where the
// class's descriptor symbol points.  The reflection block is the data of
// the object "reflection'<class>"; its offsets count from its byte 0.
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"

namespace JavaDesc {

namespace {

using pcK::object_rec;
using pcK::struct_rec;

constexpr std::int32_t kDescriptorStart = 0x02014000;
constexpr std::uint32_t kClassFlagsMask = 0x134E1F;
constexpr std::uint32_t kReferenceClassFlag = 0x40000;
constexpr std::int32_t kDescriptorBias = 8;
// Analysis attributes of a class initialiser in whole-program mode.
constexpr std::int32_t kAnalysedAttr = 0;
constexpr std::int32_t kKeptAttr = 12;

// The class initialiser that the descriptor names, or none.
object_rec* DescribedInitialiser(struct_rec* moduleType, object_rec* module) {
  object_rec* init = ClassInitialiser(moduleType);
  if (init != nullptr && WholeProgram() && pcO::GetObjAttr(module, kAnalysedAttr) &&
      !pcO::GetObjAttr(module, kKeptAttr))
    return nullptr;
  return init;
}

}  // namespace

std::vector<object_rec*> GenerateClassDesc(object_rec* module) {
  nc::Nil(module);
  struct_rec* moduleType = nc::Nil(module->type);
  struct_rec* rec = ClassRecord(module->mno);
  JD_ASSERT(rec->mno == module->mno);
  object_rec* typeObj = rec->obj;
  bool interface = IsInterface(rec);

  NumberClassMembers(module->mno);

  CodeDef::segm_desc* descSeg = nullptr;
  CodeDef::segm_desc* reflSeg = nullptr;
  CodeDef::NewSegment(descSeg);
  CodeDef::NewSegment(reflSeg);
  ClassNames names(module);
  Blocks b(names, descSeg, typeObj, reflSeg, nullptr);
  object_rec* refl = names.NewObject("reflection");
  refl->type = nc::Nil(opDef::refl_rec_type);
  b.SetReferencePoint(kReflectionBlock, refl);
  std::string dotted(ObjNames::DottedModuleName(module->mno)->Text());
  WorkLists lists;

  // 1. The fixed words of the descriptor block.
  CodeDef::segm_desc* s = &b.Select(kDescriptorBlock);
  object_rec* init = DescribedInitialiser(moduleType, module);
  CodeDef::GenLong(*s, kDescriptorStart);
  CodeDef::GenLong(*s, 0);
  CodeDef::GenLong(*s, 0);
  CodeDef::GenWord(*s, interface ? 4 : 3);
  CodeDef::GenWord(*s, 0);
  CodeDef::GenLong(*s, static_cast<std::int32_t>(ClassNameHash(dotted)));
  CodeDef::GenFixup(*s, module, 0, CodeDef::fx_addr);
  CodeDef::GenLong(*s, 0);
  CodeDef::GenLong(*s, opDef::class_has_flag4000(rec) ? 0 : 1);
  WriteCodeOffset(*s, names, init);
  CodeDef::GenLong(*s, 0);
  CodeDef::GenFixup(*s, refl, 0, CodeDef::fx_addr);
  CodeDef::GenLong(*s, static_cast<std::int32_t>((module->xtags & kClassFlagsMask) |
                                             (IsReferenceClass(rec) ? kReferenceClassFlag : 0)));
  for (int i = 0; i < 3; ++i) CodeDef::GenLong(*s, 0);
  CodeDef::GenFixup(*s, nullptr, 0, CodeDef::fx_codeseg);
  CodeDef::GenFixup(*s, nullptr, 0, CodeDef::fx_codesize);

  // 2. The reflection block's words for the call-site table, the outer and
  // nested classes.
  s = &b.Select(kReflectionBlock);
  for (int i = 0; i < 3; ++i) CodeDef::GenLong(*s, 0);
  WriteOuterAndNested(b, moduleType);

  // 3. Static fields.
  lists.staticFields = CollectStaticFields(moduleType);
  WriteStaticFields(b, moduleType, lists.staticFields);

  // 4. The class archive.
  s = &b.Select(kReflectionBlock);
  nc::String archive;
  nc::Nil(xiEnv::config)->FindClassArchive(nc::Chars(names.ClassName().c_str()), archive);
  names.WriteByteString(*s, archive == nullptr ? std::string_view() : archive->Text());

  // 5. The class's dotted name.
  s = &b.Select(kDescriptorBlock);
  CodeDef::GenLong(*s, 0);
  b.WriteStringRef(*s, dotted);

  // 6. Instance fields; the static methods are collected before the
  // instance methods are numbered after them.
  if (!interface) {
    WriteInstanceFields(b, CollectInstanceFields(rec));
    lists.staticMethods = CollectStaticMethods(moduleType);
  }

  // 7. Instance methods.
  lists.instanceMethods =
      CollectInstanceMethods(rec, static_cast<std::int32_t>(lists.staticMethods.size()), &lists.noArgConstructor);
  WriteMethodGroup(b, lists.instanceMethods, true);

  // 8. Static methods and the class's tables of the descriptor block.
  VirtualTable table;
  MemberList natives;
  if (!interface) {
    table = BuildVirtualTable(rec);
    WriteMethodGroup(b, lists.staticMethods, false);
    WriteSproc(b, BuildSprocTable(lists.staticMethods, lists.instanceMethods));
    natives = CollectNativeMethods(moduleType);
    WriteNatives(b, natives);
    s = &b.Select(kDescriptorBlock);
    CodeDef::GenLong(*s, rec->len);
    WriteBaseDisplay(b, rec);
    CodeDef::GenLong(*s, opDef::type_size(rec));
  }
  if (!numbering) CheckMemberNumbers(rec, init, lists);

  // 9. Interfaces.
  s = &b.Select(kReflectionBlock);
  WriteInterfaceLists(b, rec);

  // 10. The rest of the descriptor block, or an interface's slot count.
  if (interface) {
    CodeDef::GenWord(*s, VirtualSlotCount(rec));
  } else {
    s = &b.Select(kDescriptorBlock);
    WriteInterfaceTables(b, rec, table);
    WriteReferenceOffsets(b, rec);
    CodeDef::GenLong(*s, static_cast<std::int32_t>(InstanceSizeWord(rec, table)));
    CodeDef::GenLong(*s, 0);
    CodeDef::GenLong(*s, 0);
    WriteVirtualTable(b, table, lists.noArgConstructor, natives.size());
  }

  b.Assemble(descSeg, typeObj, kDescriptorBlock, kDescriptorBias);
  b.Assemble(reflSeg, refl, kReflectionBlock, 0);
  CodeDef::SetObjectSegment(typeObj, descSeg);
  CodeDef::SetObjectSegment(refl, reflSeg);
  return names.ByteStrings();
}

}  // namespace JavaDesc
