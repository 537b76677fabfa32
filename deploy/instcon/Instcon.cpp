// Instcon: the console setup program and the default head of every
// package.  It reads the package appended to its own program file (or the
// one named with -x), checks the trailer, settles where the run-time files
// go, installs every record, and records the installation in kovini.ini
// and in an uninstall log.
//
//   Instcon -[Jlntux]
//
// The record engine (checks before the first write, handlers, log lines,
// configuration entries) is the deployment library's, shared with Instwin.
#include "deploy/instcon/Instcon.h"

#include <cstring>
#include <string>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepInstall.h"
#include "deploy/common/DepRegistry.h"
#include "deploy/common/InstconAdd.h"
#include "deploy/common/PathSplit.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace Instcon {

namespace {

constexpr std::size_t kArgBuffer = 310;
constexpr std::size_t kPathBuffer = win32::MAX_PATH;

struct State {
  std::string packageName;  // the setup's own file unless -x
  std::string jDir;         // -J
  std::string targetDir;    // -t
};

State state;

[[noreturn]] void Usage() {
  char name[kPathBuffer];
  PathSplit::GetName(DepIO::OwnFileName(), name);
  DepIO::UsageHead(" -[Jlntux]");
  DepIO::PrintLn("-J<fill path>  install KOV run-time to the specified path", "", "");
  DepIO::PrintLn("-l             print log", "", "");
  DepIO::PrintLn("-n             don't create files, print log", "", "");
  DepIO::PrintLn("-t<dir>        target directory  ('.' is default)", "", "");
  DepIO::PrintLn("-u             don't create uninstall log", "", "");
  DepIO::PrintLn("-u<fname>      uninstall log name ('Uninst.log' is default)", "", "");
  DepIO::PrintLn("-x<filename>   extract file name ('", name, "' is default)");
  DepIO::UsageEnd();
}

// Arguments are taken from the last to the first, so that the first
// occurrence of a repeated option wins.
void ReadOptions() {
  bool trace = false;
  std::int32_t n = DepIO::ReadArgs();
  for (std::int32_t i = n - 1; i >= 0; --i) {
    std::string a = DepIO::ArgText(i);
    std::string rest = a.size() > 2 ? a.substr(2) : "";
    if (a.size() < 2 || a[0] != '-') Usage();
    switch (a[1]) {
      case 'J': {
        if (rest.empty()) Usage();
        char dir[kArgBuffer];
        std::memcpy(dir, rest.c_str(), rest.size() + 1);
        if (!InstconAdd::IsAbsPath(dir)) Usage();
        state.jDir = dir;
        break;
      }
      case 'l':
        if (a.size() != 2) Usage();
        trace = true;
        break;
      case 'n':
        if (a.size() != 2) Usage();
        DepInstall::SetNoCreate(true);
        trace = true;
        break;
      case 't':
        if (rest.empty()) Usage();
        state.targetDir = rest;
        break;
      case 'u':
        DepInstall::SetLogName(rest);
        break;
      case 'x':
        if (rest.empty()) Usage();
        state.packageName = rest;
        break;
      default:
        Usage();
    }
  }
  DepIO::argEnd();
  DepIO::SetLog(trace);
}

void ChooseKovHome() {
  const Package::Trailer& trailer = DepInstall::Trailer();
  char home[DepRegistry::kMaxPath + 1];
  if (DepRegistry::IniOpen() && DepRegistry::GetKovHome(home)) {
    if (!state.jDir.empty()) DepIO::Error("You can not use '-J<dir>' key - KOV installation found at ", home, ".");
    InstconAdd::SetKovHomeDir(home);
  } else if (DepInstall::NeedsNoKovHome()) {
    InstconAdd::SetKovHomeDir("C:\\TEMP");  // never used: nothing goes there
  } else if (!state.jDir.empty()) {
    InstconAdd::SetKovHomeDir(state.jDir);
  } else {
    DepIO::Error("Use '-J<dir>' key to install new KOV run-time.", "", "");
  }
  if (!DepInstall::HasJre() && !trailer.jreLess) InstconAdd::CheckJdk(trailer.stamp);
}

// Ctrl-C, or the end of the console or session, stops the install at the
// next block it writes: the file being written is dropped and the ones
// already written are added to the uninstall log on the way out.
win32::BOOL OnInterrupt(win32::DWORD) {
  DepInstall::RequestStop();
  return win32::TRUE;
}

int Run() {
  static bool handlerSet = win32::SetConsoleCtrlHandler(OnInterrupt, win32::TRUE) != 0;
  (void)handlerSet;
  DepInstall::RegisterExitProc();
  state.packageName = DepIO::OwnFileName();
  DepRegistry::CheckIniAccess(true);
  ReadOptions();
  InstconAdd::SetTargetDir(state.targetDir);
  DepInstall::OpenPackage(state.packageName);
  DepInstall::PreScan();
  if (DepInstall::Trailer().jreLess && DepInstall::HasJre()) DepIO::Error("Bad JRE-less mode package.", "", "");
  ChooseKovHome();
  DepInstall::CheckAllRecords();
  DepInstall::OpenLog();
  try {
    DepInstall::MainLoop();
  } catch (const DepInstall::Stopped&) {
    DepIO::Error("The install was stopped before its end.", "", "");
  }
  DepInstall::UpdateIni("");
  DepInstall::FinishLog();
  return 0;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PathSplit::Init();
  DepRegistry::Init();
  InstconAdd::Init();
  DepInstall::Init();
  state = State{};
}

int Main() {
  Init();
  DepInstall::Reset();
  state = State{};
  return DepIO::Program(Run);
}

}  // namespace Instcon
