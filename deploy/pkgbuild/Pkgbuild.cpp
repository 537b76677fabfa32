// Pkgbuild: turns a package script into a self-extracting package.  It
// copies a head program (Instcon by default) to the front of a new file,
// appends one record per file line of the script, raw or LZARI-compressed,
// and closes the package with the end mark and the trailer.
//
//   Pkgbuild -[delvz] <script file>
//
// With -KovPackerMessages it prints machine-readable progress lines for a
// calling front end.
#include "deploy/pkgbuild/Pkgbuild.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "deploy/common/DepIO.h"
#include "deploy/common/Package.h"
#include "deploy/common/PathSplit.h"
#include "deploy/common/PkgScript.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace Pkgbuild {

namespace {

constexpr std::size_t kPathBuffer = win32::MAX_PATH;

struct State {
  std::string head = "Instcon.exe";
  std::string package = "ZirIzivuda.exe";
  std::string script;  // empty: none given
  bool compress = false;
  bool messages = false;
  std::int32_t recordIndex = 0;
  char versionId[PkgScript::kLongestVersion + 1] = {};
  std::int32_t headSize = 0;
};

State state;

[[noreturn]] void Usage() {
  DepIO::UsageHead(" -[delvz] <script file>");
  DepIO::PrintLn("  -d<filename> destination file (default is \"", "ZirIzivuda.exe", "\")");
  DepIO::PrintLn("  -e<filename> self-extracting executable name (default is \"", "Instcon.exe", "\")");
  DepIO::PrintLn("  -l           print log", "", "");
  DepIO::PrintLn("  -z           zip this file", "", "");
  DepIO::UsageEnd();
}

// Arguments are taken from the last to the first, so that the first
// occurrence of a repeated option wins.
void ReadOptions() {
  std::int32_t n = DepIO::ReadArgs();
  for (std::int32_t i = n - 1; i >= 0; --i) {
    std::string a = DepIO::ArgText(i);
    if (a == "-z") {
      state.compress = true;
    } else if (a == "-l") {
      DepIO::SetLog(true);
    } else if (a == "-KovPackerMessages") {
      state.messages = true;
    } else if (a.size() > 2 && a.compare(0, 2, "-d") == 0) {
      state.package = a.substr(2);
    } else if (a.size() > 2 && a.compare(0, 2, "-e") == 0) {
      state.head = a.substr(2);
    } else if (a.empty() || a[0] != '-') {
      state.script = a;
    } else {
      Usage();
    }
  }
  DepIO::argEnd();
  if (state.script.empty()) Usage();
}

// A head that is not found under its name is looked for beside Pkgbuild's
// own program file.
void FindHead() {
  if (DepIO::Exists(state.head)) return;
  std::string dir = DepIO::OwnFileName();
  std::size_t cut = dir.rfind('\\');
  dir = cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
  std::string beside = dir + state.head;
  // A name too long for a path is refused, never cut into another name.
  if (beside.size() < kPathBuffer && DepIO::Exists(beside)) {
    state.head = beside;
    DepIO::Log("   GetSystemInfo(): found head .exe: '", state.head, "'.");
    return;
  }
  DepIO::Error("Can not find file: '", state.head, "'.");
}

std::int32_t CountFileLines(DepIO::File script) {
  PkgScript::ScriptLine line;
  std::int32_t count = 0;
  while (PkgScript::ReadScriptLine(script, line) != PkgScript::LineKind::end)
    if (line.kind == PkgScript::LineKind::file) ++count;
  return count;
}

int Run() {
  ReadOptions();
  FindHead();
  DepIO::Log("- Source = ", state.head, ",");
  DepIO::Log("  dest   = ", state.package, ",");
  DepIO::Log("  script = ", state.script, ",");
  if (state.compress)
    DepIO::Log("  Zip ON.", "", "");
  else
    DepIO::Log("  Zip OFF.", "", "");

  DepIO::File script = DepIO::FOpen(state.script, false);
  DepIO::File head = DepIO::FOpen(state.head, false);
  DepIO::File package = DepIO::FOpen(state.package, true);

  if (state.messages) {
    DepIO::PrintInt("**KovPackerInfoFilesNumber ", CountFileLines(script), "");
    DepIO::SetPos(script, 0);
  }

  DepIO::LogNoLn("- writing head file... ", "", "");
  Package::CopyAll(head, package);
  state.headSize = DepIO::GetPos(package);
  DepIO::LogInt("", state.headSize, " bytes copied.");

  PkgScript::ScriptLine line;
  while (PkgScript::ReadScriptLine(script, line) != PkgScript::LineKind::end) {
    if (line.kind == PkgScript::LineKind::version) {
      std::memcpy(state.versionId, line.version, sizeof state.versionId);
      continue;
    }
    DepIO::LogNoLn("+ attach: ", line.source, "");
    DepIO::Log(",  cmdline: ", line.commandLine, "");
    DepIO::File source = DepIO::FOpen(line.source, false);
    Package::WriteRecord(package, line.commandLine, source, state.compress);
    DepIO::FClose(source);
    if (state.messages) DepIO::PrintInt("**KovPackerInfoCurrentFile ", state.recordIndex, "");
    ++state.recordIndex;
  }

  if (state.versionId[0] == '\0') DepIO::Warning("Version not specified in script file.", "", "");
  Package::WriteTrailer(package, state.versionId, state.compress, state.headSize);
  DepIO::FClose(script);
  DepIO::FClose(head);
  DepIO::FClose(package);
  return 0;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PathSplit::Init();
  PkgScript::Init();
  Package::Init();
  state = State{};
}

int Main() {
  Init();
  DepIO::Reset();
  state = State{};
  return DepIO::Program(Run);
}

}  // namespace Pkgbuild
