// Name tables of the object model's mode enumerations, indexed by value.
#pragma once

#include <cstdint>

#include "natcomp/model/pcK.h"

namespace pcVisIR {

extern const char objectModeNames[pcK::kObjectModes][14];
extern const char typeModeNames[pcK::kTypeModes][16];
extern const char nodeModeNames[pcK::kNodeModes][15];
extern const char subModeNames[pcK::kSubModes][20];

// Set by Ini; nothing else in the system reads them.
extern std::int16_t level;
extern bool enabled;

void Init();
void Ini();

}  // namespace pcVisIR
