// Runs Instwin's install engine without its wizard, answering the wizard's
// questions from the command line, for the tests of the engine on Linux
// and, built for Windows, under Wine.  Every message box is printed as
// "BOX <title>: <text>" instead of shown.
//
//   instwin_engine -x<package> [-u] [-t<target>] [-k<run-time home>]
//                  [-j<JRE home>] [-p|-s]
//
// The steps are the wizard's: Prepare (which reads -x and -u; anything else
// left over shows the usage box, exit code 2), kovini.ini opened for
// writing, the defaults (printed), the Java runtime page when one is
// needed (-j, else the first candidate), the folders (-t and -k, else the
// defaults), Install, then ApplyPaths (-p) or SayPaths (-s).
#include <cstdio>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepRegistry.h"
#include "deploy/instwin/DepInside.h"
#include "platform/win32/Win32.h"

namespace {

void Fail(const char* title, const std::string& text) {
  DepInside::Box(title, text.c_str(), win32::MB_TASKMODAL | win32::MB_ICONHAND);
  win32::ExitProcess(1);
}

int Run() {
  std::string target, kovHome, jreHome;
  bool haveTarget = false, haveHome = false, haveJre = false;
  char paths = 0;
  std::vector<std::string> engineArgs;
  for (int i = 0; i < win32::ProgramArgCount(); ++i) {
    std::string a = win32::ProgramArg(i);
    std::string rest = a.size() > 2 ? a.substr(2) : "";
    if (a.compare(0, 2, "-t") == 0) {
      target = rest;
      haveTarget = true;
    } else if (a.compare(0, 2, "-k") == 0) {
      kovHome = rest;
      haveHome = true;
    } else if (a.compare(0, 2, "-j") == 0) {
      jreHome = rest;
      haveJre = true;
    } else if (a == "-p" || a == "-s") {
      paths = a[1];
    } else {
      engineArgs.push_back(a);
    }
  }
  win32::SetProgramArgs(engineArgs);

  DepInside::StartUp();
  DepInside::Prepare();
  DepRegistry::CheckIniAccess(true);
  if (auto license = DepInside::LoadLicense()) std::printf("LICENSE %s\n", license.get());
  char splash[win32::MAX_PATH];
  DepInside::GetSplashFile(splash);
  if (splash[0] != '\0') std::printf("SPLASH %s\n", splash);
  DepInside::Folders defaults = DepInside::DefaultFolders();
  std::printf("DEFAULTS target=%s home=%s%s shortcut=%s application=%s\n", defaults.target.c_str(),
              defaults.kovHome.c_str(), defaults.kovHomeFixed ? " (fixed)" : "", defaults.shortcutName.c_str(),
              DepInside::ApplicationName().c_str());

  std::string candidates;
  if (DepInside::FindJreCandidates(candidates)) {
    std::printf("JRE CANDIDATES %s\n", candidates.c_str());
    if (!haveJre) jreHome = candidates.substr(0, candidates.find(';'));
    if (jreHome.empty())
      Fail("Incorrect JRE directory", "You must specify JRE home directory. Click 'Browse' button and find it.");
    std::string message = DepInside::CheckJreDir(jreHome);
    if (!message.empty()) Fail("Incorrect JRE directory", message);
  }
  if (!haveTarget) target = defaults.target;
  if (!haveHome) kovHome = defaults.kovHome;
  std::string message = DepInside::CheckFolders(target, kovHome);
  if (!message.empty()) Fail("Incorrect directory", message);
  std::fflush(stdout);

  DepInside::Install();
  if (paths == 'p') DepInside::ApplyPaths();
  if (paths == 's') DepInside::SayPaths();
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main() {
  DepInside::Init();
  DepIO::RunProgram(Run);
}
