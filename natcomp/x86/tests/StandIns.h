// The selector's own tests run the rules through stand-ins that emit
// nothing and need no frame or homes (StandIns.cpp), and steer the
// allocator through its observer: a library of the tests, never part of
// the compiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"

namespace r386::StandIn {
// With the stand-ins active, every grammar name of an attached procedure
// runs its stand-in, which records the call, does the selector's
// bookkeeping and emits nothing.  Activate attaches p.
void Activate(ir::Proc& p, bool on);
// Makes the stand-ins p's substitute while they are active (the fixtures
// attach every procedure they make).
void Attach(ir::Proc& p);
// Every call of a grammar name while record is set, as "Name(arguments)";
// trees are named by TreeName.
extern std::vector<std::string> calls;
extern bool record;
extern std::string (*TreeName)(const TREE* t);
// Called by every stand-in when it is recorded (tests emit through it).
extern void (*onAction)();
// Clears the record and the hook (whether the stand-ins are active stays).
void Reset();
}  // namespace r386::StandIn

namespace reg386::StandIn {
// Calls of the selector's names, as "Name(arguments)", while record is set.
extern std::vector<std::string> calls;
extern bool record;
// Variables to send to memory at their next AllocVarReg of a trial round
// (the round is abandoned when raiseOnGiveUp, else finished with the redo
// flag set); with giveUpOnlyInFinalPass in the final round instead, and
// with redoWithoutGivingUp every trial round asks for another without
// giving anything up: faults of an allocator the driver must refuse.
extern std::vector<std::int32_t> giveUp;
extern bool raiseOnGiveUp;
extern bool giveUpOnlyInFinalPass;
extern bool redoWithoutGivingUp;
void Reset();
// Makes the switches p's observer of the allocator (the fixtures attach
// every procedure they make).
void Attach(ir::Proc& p);
}  // namespace reg386::StandIn
