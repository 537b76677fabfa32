// Drives the deployment console and argument services in a process of its
// own.  The action comes from the environment variable DEPIO_ACTION, the
// three message parts from DEPIO_A, DEPIO_B and DEPIO_C; the command-line
// arguments are the program's own.
//
//   error    prints "before", registers an exit procedure, then Error(A, B, C)
//   warning  a line, Warning(A, B, C), a partial line, Warning(A, B, C)
//   args     ReadArgs, then every argument in brackets
//   options  options taken from the last argument to the first, as the
//            deployment programs do: -l (trace log), -x<value>; anything
//            else shows a usage text (exit code 2).  Then file operations
//            on the file A with their trace lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "deploy/common/DepIO.h"
#include "deploy/common/PathSplit.h"
#include "platform/win32/Win32.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

void ExitProc() { std::printf("[exit procedure]\n"); }

void Usage() {
  char self[win32::MAX_PATH];
  win32::GetModuleFileNameA(nullptr, self, sizeof self);
  char name[win32::MAX_PATH];
  PathSplit::GetName(self, name);
  DepIO::PrintLn("", "", "");
  DepIO::PrintLn("Usage:", "", "");
  DepIO::PrintLn("  ", name, " -[lx]");
  DepIO::PrintLn("", "", "");
  win32::ExitProcess(2);
}

void Options() {
  std::int32_t n = DepIO::ReadArgs();
  std::string x = "(none)";
  char arg[310];
  for (std::int32_t i = n - 1; i >= 0; --i) {
    DepIO::GetArg(i, arg);
    std::string a(arg, strnlen(arg, sizeof arg));
    if (a == "-l") DepIO::SetLog(true);
    else if (a.size() > 2 && a.compare(0, 2, "-x") == 0) x = a.substr(2);
    else Usage();
  }
  DepIO::argEnd();
  DepIO::PrintLn("x=", x, "");
  std::string file = Env("DEPIO_A");
  DepIO::File f = DepIO::FOpen(file, true);
  DepIO::WriteStr(f, "data");
  DepIO::LogInt("size ", DepIO::GetSize(f), ".");
  DepIO::PrintInt("pos ", DepIO::GetPos(f), "");
  DepIO::FClose(f);
  DepIO::FDelete(file);
  DepIO::FDelete(file);
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File none = DepIO::FOpen(file, false);
  DepIO::PrintLn(std::string(none == nullptr ? "no handle" : "handle"), "", "");
  DepIO::SetHaltOnError(halt);
  DepIO::FOpen(file, false);
  DepIO::PrintLn("not reached", "", "");
}

}  // namespace

int main() {
  DepIO::Init();
  PathSplit::Init();
  std::string action = Env("DEPIO_ACTION");
  std::string a = Env("DEPIO_A"), b = Env("DEPIO_B"), c = Env("DEPIO_C");
  if (action == "error") {
    win32::AddExitProc(ExitProc);
    DepIO::Print("before", "", "");
    DepIO::Error(a, b, c);
  } else if (action == "warning") {
    DepIO::PrintLn("line", "", "");
    DepIO::Warning(a, b, c);
    DepIO::Print("partial", "", "");
    DepIO::Warning(a, b, c);
  } else if (action == "args") {
    std::int32_t n = DepIO::ReadArgs();
    DepIO::PrintInt("count=", n, "");
    char arg[400];
    for (std::int32_t i = 0; i <= n; ++i) {
      DepIO::GetArg(i, arg);
      DepIO::PrintLn("[", arg, "]");
    }
  } else if (action == "options") {
    Options();
  } else {
    return 99;
  }
  return 0;
}
