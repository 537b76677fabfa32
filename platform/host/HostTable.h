// The stand-in host's callback table: the 37 procedures through which the
// compiler library asks for the classes the host did not hand over
// (natcomp/natcomp.h), answered from a Describer.
//
// The table's procedures are plain C functions, so they work on one
// process-wide describer (SetDescriber).  Every call can be traced: the
// trace receives one line per call, "Procedure(arguments) = answer".
#pragma once

#include <functional>
#include <string>

#include "natcomp/natcomp.h"
#include "platform/host/HostClasses.h"

namespace host {

// The describer the table answers from (NIL: every class is unknown).
void SetDescriber(Describer* describer);
// Receives a line per call; an empty function traces nothing.
void SetTrace(std::function<void(const std::string& line)> trace);
// The table, every slot filled.
const NatHostTable& HostTable();

}  // namespace host
