// Pkglist: writes the package script of an application.  Run in the
// application's folder with the executables and DLLs named by -f, it reads
// their version stamps, follows their DLL imports recursively and lists
// every DLL of the application and every run-time DLL of the KOV
// installation they load; then it adds what is loaded without being
// imported: the shortcut helper, the run-time DLLs of the product version,
// with -J the compiler library and the linker, and with -R every file of
// the Java runtime.
//
//   Pkglist -[b d l R[-] ]f{f}
//
// Files are user files when they lie in the current directory (or below
// it), run-time files when they lie in the KOV home's bin directory; all
// others (system DLLs) are skipped.
#include "deploy/pkglist/Pkglist.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepRegistry.h"
#include "deploy/common/PathSplit.h"
#include "deploy/common/PeekExe.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace Pkglist {

namespace {

constexpr std::size_t kPath = 280;          // a path of a list node
constexpr std::size_t kImportName = 280;    // an imported DLL's name
constexpr std::size_t kLongestLine = 510;   // what Pkgbuild reads

// The run-time library's file names: four-letter stems followed by the
// product version and the Java runtime index ("kvrt2504.dll").
constexpr const char* kCoreStems[] = {"kvrt", "kvcl"};
constexpr char kAwtStem[] = "kawt";
constexpr char kSwingStem[] = "kswg";
constexpr char kRuntimeStems[] = "kvrt;kvcl;kvio;kvnt;kvzp;kvmt;kvtx;kvsc;kvrm;kvsq;kvbn;kawt;kswg";
constexpr char kCompilerStems[] = "ncomp;bindor";  // written in the reverse order
constexpr char kShortcutHelper[] = "Lnkbuilder.exe";
constexpr char kShortcutHelperTarget[] = "LNKMAKER.exe";
constexpr char kJreExcluded[] = "bin\\beans.ocx;lib\\jaws.jar;lib\\i18n.jar;bin\\keytool.exe;bin\\policytool.exe";

// A list of paths; new nodes go to the head (push_front) unless said
// otherwise.
using FLIST = std::list<std::string>;

struct State {
  std::string scriptName = "ZirIzivuda.scr";
  std::string batFile;
  std::string curDir;
  std::string binDir;
  std::string jreHome;
  PeekExe::VERSIONSTAMP reference{};
  bool withJre = false;      // -R
  bool jreLess = false;      // -R-
  bool withCompiler = false; // -J
  bool coreRuntime = false;
  std::string suffix;
  int pass = 0;
  FLIST fFiles;    // in reverse command-line order
  FLIST userList;
  FLIST jreFiles;
  DepIO::File script = nullptr;
  bool complete = false;
  int openPeeks = 0;  // files of the import analysis still open
};

State state;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool IsPrefix(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

// Whether a path lies in dir or below it.  Only whole components count: a
// sibling folder whose name starts with the same letters is not inside.
bool IsUnder(const std::string& path, const std::string& dir) {
  if (dir.empty()) return false;
  std::string d = dir.back() == '\\' ? dir : dir + "\\";
  return IsPrefix(path, d) && path.size() > d.size();
}

// The part of a path after dir and its '\'.
std::string RelativeTo(const std::string& path, const std::string& dir) {
  std::size_t cut = dir.back() == '\\' ? dir.size() : dir.size() + 1;
  return path.substr(cut);
}

bool IsInList(const std::string& path, const FLIST& list) {
  std::string p = Upper(path);
  for (const std::string& node : list)
    if (Upper(node) == p) return true;
  return false;
}

void SplitList(const std::string& text, FLIST& list) {
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t end = text.find(';', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) list.push_front(text.substr(i, end - i));
    i = end + 1;
  }
}

bool SearchFile(const std::string& name, std::string& full) {
  char buf[kPath];
  win32::DWORD n = win32::SearchPathA(nullptr, name.c_str(), nullptr, sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return false;
  full = buf;
  return true;
}

bool LocateFile(const std::string& name, std::string& full) {
  char dir[kPath];
  PathSplit::GetDir(name, dir);
  if (dir[0] == '\0') return SearchFile(name, full);
  full = state.curDir + "\\" + name;
  return full.size() < kPath && DepIO::Exists(full);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// Writes one script line; a line longer than Pkgbuild reads is refused
// rather than cut into a wrong name.
void WriteLine(const std::string& line) {
  std::size_t len = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 ? line.size() - 2 : line.size();
  if (len > kLongestLine) DepIO::Error("Too long line for the script: '", line.substr(0, len), "'.");
  DepIO::WriteStr(state.script, line);
}

std::uint32_t NumberOf(const PeekExe::VERSIONSTAMP& s) {
  return (static_cast<std::uint32_t>(s.major) << 16) | s.minor;
}

[[noreturn]] void Usage() {
  DepIO::UsageHead(" -[b d l R[-] ]f{f}");
  DepIO::PrintLn("  -b<file>     add installation .bat file to the package", "", "");
  DepIO::PrintLn("  -d<file>     destination file (default is 'ZirIzivuda.scr')", "", "");
  DepIO::PrintLn("  -f<file>     add file to the package", "", "");
  DepIO::PrintLn("  -J           include JIT to the package", "", "");
  DepIO::PrintLn("  -l           print log", "", "");
  DepIO::PrintLn("  -R           include JRE to the package", "", "");
  DepIO::PrintLn("  -R-          JRE-jess KOV", "", "");
  DepIO::UsageEnd();
}

// Closes the script (and the files of an import analysis cut short) on
// every exit; a script left incomplete by a fatal error is removed, so that
// no package is ever built from half a list.
void CloseScript() {
  for (; state.openPeeks > 0; --state.openPeeks) PeekExe::ClosePeek();
  if (state.script == nullptr) return;
  DepIO::FClose(state.script);
  state.script = nullptr;
  if (!state.complete) {
    DepIO::SetHaltOnError(false);
    DepIO::FDelete(state.scriptName);
  }
}

// -b and -f name files of the application's folder.
void CheckInFolder(const std::string& file) {
  bool outside = file[0] == '/' || file[0] == '\\' || (file.size() > 1 && file[1] == ':');
  // No ".." component anywhere: "sub\..\..\x" leaves the folder as well.
  std::size_t i = 0;
  while (!outside && i <= file.size()) {
    std::size_t end = file.find_first_of("\\/", i);
    if (end == std::string::npos) end = file.size();
    if (file.compare(i, end - i, "..") == 0 && end - i == 2) outside = true;
    i = end + 1;
  }
  if (outside) DepIO::Error("File must be placed in the current directory or its subdirectory: '", file, "'.");
}

void ParseArgs() {
  std::int32_t n = DepIO::ReadArgs();
  for (std::int32_t i = n - 1; i >= 0; --i) {
    std::string a = DepIO::ArgText(i);
    std::string rest = a.size() > 2 ? a.substr(2) : "";
    if (a.size() > 2 && a.compare(0, 2, "-b") == 0) {
      CheckInFolder(rest);
      state.batFile = rest;
    } else if (a.size() > 2 && a.compare(0, 2, "-d") == 0) {
      state.scriptName = rest;
    } else if (a.size() > 2 && a.compare(0, 2, "-f") == 0) {
      CheckInFolder(rest);
      state.fFiles.push_back(rest);
    } else if (a == "-J") {
      state.withCompiler = true;
    } else if (a == "-l") {
      DepIO::SetLog(true);
    } else if (a == "-R") {
      if (state.jreLess) DepIO::Error("You can not use '-R' and '-R-' options together.", "", "");
      state.withJre = true;
    } else if (a == "-R-") {
      if (state.withJre) DepIO::Error("You can not use '-R' and '-R-' options together.", "", "");
      state.jreLess = true;
    } else if (a.size() > 4 && a.compare(0, 4, "-CJ=") == 0) {
      DepRegistry::SetFixedJavaHome(a.substr(4));
    } else {
      Usage();
    }
  }
  DepIO::argEnd();
}

// ---- analysis -------------------------------------------------------------------

// Analyses a file and the DLLs it imports.  `importer` is the full path of
// the file that imports `name` (empty for a file named on the command
// line): Windows loads an imported DLL from the importing program's folder
// before it searches elsewhere, so that folder is looked at first.
void getFilteredImport(const std::string& name, FLIST& list, const std::string& importer = "") {
  DepIO::Log(" getFilteredImport(): analyse '", name, "'.");
  std::string path;
  char dir[kPath];
  PathSplit::GetDir(name, dir);
  std::size_t cut = importer.find_last_of("\\/");
  std::string beside = cut == std::string::npos ? "" : importer.substr(0, cut + 1) + name;
  if (dir[0] == '\0' && !beside.empty() && beside.size() < kPath && DepIO::Exists(beside))
    path = beside;
  else if (!LocateFile(name, path))
    DepIO::Error("4Can not find file: '", name, "'.");
  if (IsInList(path, list)) return;
  bool runtime = IsUnder(path, state.binDir);
  if (!runtime && !IsUnder(path, state.curDir)) {
    DepIO::Log(" getFilteredImport(): skip external export: '", path, "'.");
    return;
  }
  PeekExe::VERSIONSTAMP stamp;
  bool stamped = PeekExe::ReadStamp(path, stamp);
  if (stamped) {
    const PeekExe::VERSIONSTAMP& ref = state.reference;
    if (!ref.ok) {
      state.reference = stamp;
      DepIO::Log(" getFilteredImport(): versionstamp found in ", path, " :");
      DepIO::LogInt("                      Major = ", stamp.major, "(dec);");
      DepIO::LogInt("                      Minor = ", stamp.minor, "(dec).");
    } else if (runtime) {
      if (stamp.jdkIndex != ref.jdkIndex || stamp.version < ref.version)
        DepIO::Error("3KOV DLL with bad version stamp found: '", path, "'.");
      std::string upper = Upper(name);
      if (!state.coreRuntime && upper.size() >= 9 && upper.compare(upper.size() - 4, 4, ".DLL") == 0)
        for (const char* stem : kCoreStems)
          if (IsPrefix(name, stem)) state.coreRuntime = true;
    } else if (stamp.jdkIndex != ref.jdkIndex || stamp.version != ref.version) {
      DepIO::Error("3Different KOV versions detected in user files (", path, ").");
    }
  }
  list.push_front(path);
  DepIO::Log(" getFilteredImport(): append file '", path, "'.");
  if (stamped && PeekExe::OpenPeek(path)) {
    ++state.openPeeks;
    char import[kImportName];
    while (PeekExe::NextImport(import)) getFilteredImport(import, list, path);
    --state.openPeeks;
    PeekExe::ClosePeek();
  }
}

// The Swing DLL goes with the AWT DLL: it is loaded, not imported.
void appSwing2Awt(FLIST& list) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!IsUnder(*it, state.binDir)) continue;
    std::string name = RelativeTo(*it, state.binDir);
    if (!IsPrefix(name, kAwtStem)) continue;
    name.replace(0, 4, kSwingStem);
    DepIO::Log(" appSwing2Awt(): append file '", name, "'.");
    getFilteredImport(name, list);  // new nodes go before `it`
  }
}

void AddFoundFile(const std::string& path) { state.jreFiles.push_front(path); }

void ScanDir(void (*proc)(const std::string&), const std::string& dir) {
  win32::WIN32_FIND_DATAA data;
  win32::HANDLE find = win32::FindFirstFileA(Format("%s\\*", dir.c_str()).c_str(), &data);
  if (find == win32::INVALID_HANDLE_VALUE) return;
  do {
    std::string entry = data.cFileName;
    if (entry == "." || entry == "..") continue;
    std::string path = Format("%s\\%s", dir.c_str(), entry.c_str());
    if (data.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY)
      ScanDir(proc, path);
    else
      proc(path);
  } while (win32::FindNextFileA(find, &data));
  win32::FindClose(find);
}

void InitProgram() {
  char cwd[kPath];
  win32::DWORD n = win32::GetCurrentDirectoryA(sizeof cwd, cwd);
  state.curDir = n > 0 && n < sizeof cwd ? cwd : "";
  ParseArgs();
  if (state.fFiles.empty() || state.scriptName.empty()) Usage();

  char home[DepRegistry::kMaxPath + 1];
  if (!DepRegistry::GetKovHome(home) || home[0] == '\0') DepIO::Error("Can not determine KOV home directory.", "", "");
  std::string h = home;
  state.binDir = h + (h.back() == '\\' || h.back() == '/' ? "bin" : "\\bin");
  DepIO::Log(" Init(): KOV run-time directory found: '", state.binDir, "'.");

  for (const std::string& file : state.fFiles) {
    getFilteredImport(file, state.userList);
    appSwing2Awt(state.userList);
  }
  if (!state.reference.ok) DepIO::Error("2No KOV-compiled executable files found.", "", "");

  if (state.withJre) {
    char jre[DepRegistry::kMaxPath + 1];
    std::uint32_t index = state.reference.jdkIndex;
    if (!DepRegistry::FindJreHomeInIni(jre, index) && !DepRegistry::FindJavaHome(jre, index))
      DepIO::Error("Can not find JRE ", state.reference.jdkVersion, ".");
    state.jreHome = jre;
    if (!state.jreHome.empty() && (state.jreHome.back() == '\\' || state.jreHome.back() == '/'))
      state.jreHome.pop_back();
    DepIO::Log(" Init(): JRE home directory found: '", state.jreHome, "'.");
    ScanDir(AddFoundFile, state.jreHome);
  }
  state.script = DepIO::FOpen(state.scriptName, true);
}

// ---- writers ----------------------------------------------------------------------

void WriteKovFileLine(const std::string& path) {
  std::string name = RelativeTo(path, state.binDir);
  PeekExe::VERSIONSTAMP stamp;
  if (PeekExe::ReadStamp(path, stamp))
    WriteLine(Format("\"%s\"    KOVFILE    \"bin\\%s\" %u\r\n", path.c_str(), name.c_str(), NumberOf(stamp)));
  else
    WriteLine(Format("\"%s\"    KOVFILE    \"bin\\%s\"\r\n", path.c_str(), name.c_str()));
}

void WriteFileLine(const std::string& path) {
  bool runtime = IsUnder(path, state.binDir);
  if (state.pass == 0 && !runtime && IsUnder(path, state.curDir))
    WriteLine(Format("\"%s\"    FILE       \"%s\"\r\n", path.c_str(), RelativeTo(path, state.curDir).c_str()));
  else if (state.pass == 1 && runtime)
    WriteKovFileLine(path);
}

void WriteVersion() {
  WriteLine("%%% ----------- Product version: --------------------------------------\r\n");
  WriteLine(Format(state.jreLess ? "VERSION = %u-\r\n" : "VERSION = %u\r\n", NumberOf(state.reference)));
}

void WriteFileSection() {
  WriteLine("\r\n%%% ----------- Files: --------------------------------------------\r\n");
  state.pass = 0;
  for (const std::string& path : state.userList) WriteFileLine(path);
  if (!state.batFile.empty()) {
    std::string path;
    if (!LocateFile(state.batFile, path) || !IsUnder(path, state.curDir))
      DepIO::Error("Can not find file: '", state.batFile, "'.");
    WriteLine(Format("\"%s\"    BAT       \"%s\"\r\n", path.c_str(), RelativeTo(path, state.curDir).c_str()));
  }
  state.pass = 1;
  for (const std::string& path : state.userList) WriteFileLine(path);
}

void WriteRuntimeDll(const std::string& stem) {
  std::string name = stem + state.suffix + ".dll";
  std::string path;
  if (!SearchFile(name, path) || !IsUnder(path, state.binDir)) return;
  if (IsInList(path, state.userList)) return;
  WriteKovFileLine(path);
}

void WriteRuntimeFiles() {
  if (state.reference.version < 0x102) return;
  FLIST helper;
  SplitList(kShortcutHelper, helper);
  for (const std::string& name : helper) {
    std::string path = state.binDir + "\\" + name;
    if (!IsInList(path, state.userList) && DepIO::Exists(path))
      WriteLine(Format("\"%s\"    FILE    \"%s\"\r\n", path.c_str(), kShortcutHelperTarget));
  }
  if (!state.coreRuntime) return;
  state.suffix = Format("%3X%u", state.reference.version, state.reference.jdkIndex);
  FLIST stems;
  SplitList(kRuntimeStems, stems);
  for (const std::string& stem : stems) WriteRuntimeDll(stem);
}

void WriteCompilerFiles() {
  if (state.reference.version < 0x200) return;
  state.suffix = Format("%3X", state.reference.version);
  FLIST stems;
  SplitList(kCompilerStems, stems);
  for (const std::string& stem : stems) WriteRuntimeDll(stem);
}

void WriteJreSection() {
  FLIST excluded;
  SplitList(kJreExcluded, excluded);
  WriteLine("\r\n%%% ----------- JRE: ----------------------------------------------\r\n");
  for (const std::string& path : state.jreFiles) {
    if (!IsUnder(path, state.jreHome)) DepIO::Error("Internal error!! JRE (?) file: '", path, "'.");
    std::string rel = RelativeTo(path, state.jreHome);
    if (!IsInList(rel, excluded))
      WriteLine(Format("\"%s\"    JRE       \"%s\"\r\n", path.c_str(), rel.c_str()));
  }
}

int Run() {
  win32::AddExitProc(CloseScript);
  DepRegistry::CheckIniAccess(false);
  InitProgram();
  WriteVersion();
  WriteFileSection();
  WriteRuntimeFiles();
  if (state.withCompiler) WriteCompilerFiles();
  if (state.withJre) WriteJreSection();
  state.complete = true;
  return 0;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PathSplit::Init();
  PeekExe::Init();
  DepRegistry::Init();
  state = State{};
}

int Main() {
  Init();
  DepRegistry::Reset();
  state = State{};
  return DepIO::Program(Run);
}

}  // namespace Pkglist
