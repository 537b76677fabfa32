#include "natcomp/emit/JavaDesc.h"

#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Module.h"

namespace JavaDesc {

namespace {

// One UTF-8 sequence from text[i] on: its code point, i advanced past it.
// A byte that starts no valid sequence stands for itself.
std::uint32_t NextCodePoint(std::span<const char> text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint32_t b = byte(i);
  std::size_t extra = b >= 0xF8 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return b;
  }
  std::uint32_t c = b & (0x3Fu >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    std::uint32_t t = byte(i + k);
    if ((t & 0xC0) != 0x80 || t == 0) {
      ++i;
      return b;
    }
    c = (c << 6) | (t & 0x3F);
  }
  i += extra + 1;
  return c;
}

}  // namespace

std::uint32_t ClassNameHash(std::span<const char> name) {
  std::size_t end = 0;
  while (end < name.size() && name[end] != '\0') ++end;
  std::span<const char> text = name.first(end);
  std::uint32_t hash = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t c = NextCodePoint(text, i);
    if (c >= 0x10000) {
      // Outside the 16-bit range: a surrogate pair, as Java strings hold it.
      c -= 0x10000;
      hash = 31 * hash + (0xD800 + (c >> 10));
      hash = 31 * hash + (0xDC00 + (c & 0x3FF));
    } else {
      hash = 31 * hash + c;
    }
  }
  return hash;
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  opDef::Init();
  opE::Init();
  ObjNames::Init();
  CodeDef::InitModule();
  EmitBin::Init();
  opDef::module_hook = NumberClassMembers;
  // The code generator lies below this module: it asks for slots through
  // hooks.
  opE::virtual_slot_count = [](pcK::struct_rec* cls) { return VirtualSlotCount(cls); };
  opE::interface_slot = [](pcK::struct_rec* cls, pcK::struct_rec* intf) { return InterfaceSlot(cls, intf); };
  EmitBin::TypeDescSymbol = TypeDescObject;
  PassTable::Install(PassTable::emission.GenerateClassDesc,
                     static_cast<void (*)(opAttrs::UnitState&)>(
                         [](opAttrs::UnitState& unit) { GenerateClassDesc(unit.module_obj); }));
}

}  // namespace JavaDesc
