// The Pkgbuild program: its body ends the process with its exit code.
#include "deploy/pkgbuild/Pkgbuild.h"
#include "platform/win32/Win32.h"

int main() { win32::ExitProcess(static_cast<win32::UINT>(Pkgbuild::Main())); }
