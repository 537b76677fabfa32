#include "natcomp/ir/opTune.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opTune {

namespace {
opTune_IDB_Rec* current = nullptr;
}  // namespace

bool opTune_IDB_Rec::ReduceMulByConst(pcK::value_rec*, std::uint8_t, std::uint8_t) { nc::Abstract(); }
bool opTune_IDB_Rec::MulToShifts(pcK::value_rec*, std::uint8_t, std::uint8_t, bool) { nc::Abstract(); }

opTune_IDB_Rec* Current() { return nc::Nil(current); }
void Install(opTune_IDB_Rec* tune) { current = nc::Nil(tune); }

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
  current = nc::New<opTune_IDB_Rec>();
}

}  // namespace opTune
