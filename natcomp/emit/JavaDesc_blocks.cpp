// The two blocks of a class descriptor and their sub-arrays: writing each
// sub-array into a segment of its own, sharing equal ones, the small data
// objects descriptors point to (strings, byte strings, thunks), and the
// assembly of a block into one piece of data whose references to its
// sub-arrays become offsets from the block's reference point.
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Sorts.h"

namespace JavaDesc {

namespace {

using CodeDef::segm_desc;

// Byte-string objects are numbered for the whole compilation.
std::int32_t byteStringCount = 0;

// The text up to its first NUL.
std::string_view UpToNul(std::string_view text) { return text.substr(0, std::min(text.size(), text.find('\0'))); }

// Takes the fixups out of an assembled block and puts back what remains:
// relative offsets of its sub-arrays become numbers counted from the
// reference point at `bias`; other references to its sub-arrays become
// references into the owner.
void ResolveReferences(segm_desc* seg, const std::map<pcK::object_rec*, std::int32_t>& offsets,
                       pcK::object_rec* owner, std::int32_t bias, pcK::object_rec* module) {
  std::unique_ptr<std::vector<CodeDef::fixup_desc>> fixups = std::move(seg->fixups);
  std::int32_t count = seg->fixup_count;
  seg->fixup_count = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const CodeDef::fixup_desc f = (*fixups)[static_cast<std::size_t>(k)];
    auto target = offsets.find(f.object);
    if (f.kind != CodeDef::fx_tdrel && f.kind != CodeDef::fx_tdrel16) {
      if (target != offsets.end()) CodeDef::AddFixup(*seg, owner, f.value + target->second, f.offset, f.kind);
      else CodeDef::AddFixup(*seg, f.object, f.value, f.offset, f.kind);
      continue;
    }
    JD_ASSERT(target != offsets.end());
    std::int32_t value = target->second + f.value - bias;
    JD_ASSERT(value > 0);
    std::int32_t width = f.kind == CodeDef::fx_tdrel ? 4 : 2;
    JD_ASSERT(f.offset >= 0 && f.offset + width <= seg->length);
    std::uint8_t* at = seg->bytes.data() + f.offset;
    for (std::int32_t n = 0; n < width; ++n) JD_ASSERT(at[n] == 0);
    if (width == 4) {
      CodeDef::StoreLong(&value, at, CodeDef::SwapByteOrder);
      continue;
    }
    if (value >= 0xFFFF) RefuseLongDescriptor(module, value);
    auto word = static_cast<std::uint16_t>(value);
    CodeDef::StoreWord(&word, at, CodeDef::SwapByteOrder);
  }
}

}  // namespace

void RefuseLongDescriptor(pcK::object_rec* module, std::int32_t offset) {
  throw nc::FormatLimit("the class " + ClassNameOf(nc::Nil(module)) + " is not compiled: its class descriptor is too " +
                        "long: an offset in it reaches byte " + std::to_string(offset) +
                        ", past the 65,534 its 16-bit offsets can reach");
}

ClassNames::ClassNames(pcK::object_rec* module) : module(nc::Nil(module)), className(ClassNameOf(module)) {}

// In text form every object is a label of its own, so a name given before
// in this class (distinct sub-arrays of one name: strings, interface
// tables, the parameter lists of overloaded methods) gets "'<n>" appended,
// the first free n from 2 on.  Binary names are kept as they are, unless
// `always`: objects that keep a symbol in the binary form too.
nc::String ClassNames::UniqueName(std::string text, bool always) {
  if (always || Options::GenAsm()) {
    std::string unique = text;
    for (std::int32_t n = 2; textNames.contains(unique); ++n) unique = text + "'" + std::to_string(n);
    textNames.insert(unique);
    text = std::move(unique);
  }
  return nc::StrOf(text);
}

// The name "<name>'<class>" of an object of the class.
nc::String ClassNames::ObjectName(std::string_view name) {
  return UniqueName(std::string(name) + "'" + className);
}

pcK::object_rec* ClassNames::NewObject(std::string_view name) {
  return opAttrs::new_gen_obj(opAttrs::unit, ObjectName(name), nullptr, nc::Nil(module->type), pcK::ob_cons, false);
}

pcK::object_rec* ClassNames::NewBlockObject(std::string_view name) {
  return opAttrs::make_obj(ObjectName(name), nullptr, nc::Nil(module->type), pcK::ob_cons, false);
}

Blocks::Blocks(ClassNames& names, segm_desc* descriptor, pcK::object_rec* descPoint, segm_desc* reflection,
               pcK::object_rec* reflPoint)
    : names(names) {
  blocks[kDescriptorBlock] = {descriptor, descPoint, nullptr, 0};
  blocks[kReflectionBlock] = {reflection, reflPoint, nullptr, 0};
}

Blocks::State& Blocks::CurrentState() {
  JD_ASSERT(current == kDescriptorBlock || current == kReflectionBlock);
  return blocks[static_cast<std::size_t>(current)];
}

void Blocks::SetReferencePoint(std::int32_t block, pcK::object_rec* point) {
  JD_ASSERT(block == kDescriptorBlock || block == kReflectionBlock);
  blocks[static_cast<std::size_t>(block)].point = point;
}

segm_desc& Blocks::Select(std::int32_t n) {
  JD_ASSERT(n == kDescriptorBlock || n == kReflectionBlock);
  current = n;
  return *nc::Nil(blocks[static_cast<std::size_t>(n)].segment);
}

segm_desc& Blocks::Segment() { return *nc::Nil(CurrentState().segment); }

pcK::object_rec* Blocks::NewObject(std::int32_t block, std::string_view name) {
  JD_ASSERT(block >= kDescriptorBlock && block <= kNoBlock);
  if (block == kNoBlock) return names.NewObject(name);
  pcK::object_rec* o = names.NewBlockObject(name);
  State& b = blocks[static_cast<std::size_t>(block)];
  o->next = b.list;
  b.list = o;
  ++b.count;
  return o;
}

pcK::object_rec* Blocks::FindOrAddSubArray(std::string_view name, segm_desc* seg) {
  State& b = CurrentState();
  for (pcK::object_rec* o = b.list; o != nullptr; o = o->next)
    if (CodeDef::SegmentsEqual(CodeDef::GetObjectSegment(o), seg)) return o;
  pcK::object_rec* o = NewObject(current, name);
  CodeDef::SetObjectSegment(o, seg);
  return o;
}

segm_desc* NewSegmentOf(const std::function<void(segm_desc&)>& writer) {
  segm_desc* seg = nullptr;
  CodeDef::NewSegment(seg);
  writer(*seg);
  return seg;
}

pcK::object_rec* Blocks::WriteSubArray(std::string_view name, const std::function<void(segm_desc&)>& writer) {
  segm_desc* seg = NewSegmentOf(writer);
  JD_ASSERT(seg->length > 0);  // writers never run for an empty list
  return FindOrAddSubArray(name, seg);
}

void Blocks::WriteShortRef(segm_desc& seg, pcK::object_rec* target, std::int32_t addend) {
  if (target == nullptr) {
    CodeDef::GenWord(seg, 0);
    return;
  }
  CodeDef::GenRelativeFixup(seg, target, addend, CodeDef::fx_tdrel16, nc::Nil(CurrentState().point));
}

void Blocks::WriteLongRef(segm_desc& seg, pcK::object_rec* target, std::int32_t addend) {
  if (target == nullptr) {
    CodeDef::GenLong(seg, 0);
    return;
  }
  CodeDef::GenRelativeFixup(seg, target, addend, CodeDef::fx_tdrel, nc::Nil(CurrentState().point));
}

void Blocks::WriteStringRef(segm_desc& seg, std::string_view text) {
  text = UpToNul(text);
  pcK::object_rec* s = WriteSubArray("", [&](segm_desc& str) {
    CodeDef::GenStartString();
    for (char c : text) CodeDef::GenStrChar(str, static_cast<std::uint8_t>(c));
    CodeDef::GenStrChar(str, 0);
    CodeDef::GenEndString(str);
  });
  WriteShortRef(seg, s);
}

void ClassNames::WriteByteString(segm_desc& to, std::string_view text) {
  text = UpToNul(text);
  if (text.empty()) {
    CodeDef::GenLong(to, 0);
    return;
  }
  std::string name = "bstr'" + std::to_string(++byteStringCount);
  pcK::object_rec* o =
      opAttrs::make_obj(nc::StrOf(name), nullptr, nc::Nil(opStd::rt_module), pcK::ob_cons, false);
  segm_desc* seg = NewSegmentOf([&](segm_desc& str) {
    CodeDef::GenStartString();
    for (char c : text) CodeDef::GenStrChar(str, static_cast<std::uint8_t>(c));
    CodeDef::GenEndString(str);
  });
  CodeDef::SetObjectSegment(o, seg);
  byteStrings.push_back(o);
  CodeDef::GenFixup(to, o, 0, CodeDef::fx_tdstring);
}

pcK::object_rec* ClassNames::MakeThunk(pcK::object_rec* proc) {
  std::string name = std::string(proc->name != nullptr ? proc->name->Text() : std::string_view()) + "'thunk";
  pcK::object_rec* o =
      opAttrs::new_gen_obj(opAttrs::unit, UniqueName(name, true), nullptr, nc::Nil(module->type), pcK::ob_proc, false);
  // A procedure of the class's module type that is no method of the class:
  // named by its own name, as the run-time routines are (overloads' thunks
  // have distinct names).
  o->lang = 2;
  segm_desc* seg = NewSegmentOf([&](segm_desc& code) {
    if (Options::GenAsm()) {
      std::array<char, 1024> target{};
      nc::Nil(CodeDef::ObjectNameProc)(proc, target);
      CodeDef::AddAsmLine(code, std::string("        jmp     ") + target.data());
    } else {
      CodeDef::GenJmpTo(code, proc);
    }
  });
  CodeDef::SetObjectSegment(o, seg);
  return o;
}

void Blocks::Assemble(segm_desc* seg, pcK::object_rec* owner, std::int32_t block, std::int32_t bias) {
  JD_ASSERT(block == kDescriptorBlock || block == kReflectionBlock);
  State& b = blocks[static_cast<std::size_t>(block)];
  if (b.count == 0) {
    JD_ASSERT(b.list == nullptr);
    return;
  }
  if (Options::GenAsm()) {
    // The sub-arrays stay objects of their own, written after the header in
    // the order they were made; their references name the reference point.
    while (b.list != nullptr) {
      pcK::object_rec* o = b.list;
      b.list = o->next;
      o->next = opAttrs::unit.gen_objects;
      opAttrs::unit.gen_objects = o;
    }
    b.count = 0;
    return;
  }

  struct Piece {
    segm_desc* segment;
    pcK::object_rec* obj;
    std::int32_t offset;
    std::int16_t key;
  };
  std::vector<Piece> pieces(static_cast<std::size_t>(b.count));
  std::size_t i = pieces.size();
  for (pcK::object_rec* o = b.list; o != nullptr; o = o->next) {
    JD_ASSERT(i > 0);
    segm_desc* s = nc::Nil(CodeDef::GetObjectSegment(o));
    static constexpr std::int16_t kKeys[4] = {4, 1, 2, 1};
    pieces[--i] = {s, o, 0, kKeys[s->length % 4]};
  }
  JD_ASSERT(i == 0);
  // Longer alignments first: whole words, then pieces of length 2 modulo 4,
  // then odd lengths.
  Sorts::ShellSort(
      static_cast<std::int32_t>(pieces.size()),
      [&](std::int32_t x, std::int32_t y) {
        return pieces[static_cast<std::size_t>(x)].key < pieces[static_cast<std::size_t>(y)].key;
      },
      [&](std::int32_t x, std::int32_t y) {
        std::swap(pieces[static_cast<std::size_t>(x)], pieces[static_cast<std::size_t>(y)]);
      });

  std::map<pcK::object_rec*, std::int32_t> offsets;
  nc::Nil(seg);
  while (seg->length % 4 != 0) CodeDef::GenByte(*seg, 0);
  for (Piece& p : pieces) {
    p.offset = seg->length;
    offsets[p.obj] = p.offset;
    CodeDef::CopySegment(*seg, p.segment);
  }
  ResolveReferences(seg, offsets, owner, bias, names.Module());
  b.list = nullptr;
  b.count = 0;
}

}  // namespace JavaDesc
