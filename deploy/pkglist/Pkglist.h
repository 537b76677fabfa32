// Pkglist: writes the package script of an application (Pkglist.cpp tells how).
#pragma once

namespace Pkglist {

void Init();
// The program: reads its arguments, does its work and answers its exit
// code.  A fatal error or the usage text ends the process, or only the
// call when a test runs it with DepIO::CallProgram.  Every call starts
// afresh: nothing of an earlier call is kept.
int Main();

}  // namespace Pkglist
