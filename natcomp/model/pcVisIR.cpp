// Name tables of the object model's mode enumerations, made from the same
// lists as the enumerations (pcK.h).
#include "natcomp/model/pcVisIR.h"

#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace pcVisIR {

#define PCVISIR_NAME(name) #name,

const char objectModeNames[pcK::kObjectModes][14] = {PCK_OBJECT_MODES(PCVISIR_NAME)};
const char typeModeNames[pcK::kTypeModes][16] = {PCK_TYPE_MODES(PCVISIR_NAME)};
const char nodeModeNames[pcK::kNodeModes][15] = {PCK_NODE_MODES(PCVISIR_NAME)};
const char subModeNames[pcK::kSubModes][20] = {PCK_SUB_MODES(PCVISIR_NAME)};

#undef PCVISIR_NAME

std::int16_t level = 0;
bool enabled = false;

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  Commands::Register("pcVisIR", "Ini", Ini);
}

void Ini() {
  level = 0;
  enabled = true;
}

}  // namespace pcVisIR
