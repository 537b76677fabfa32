// Instcon: the console setup program and the default head of every
// package.  It reads the package appended to its own program file (or the
// one named with -x), checks the trailer, settles where the run-time files
// go, installs every record, and records the installation in kovini.ini
// and in an uninstall log.
//
//   Instcon -[Jlntux]
//
// Every record is checked before the first file, the uninstall log
// included, is written: its command and arguments, that its destination
// stays inside the target directory or the run-time home and names a file
// Windows would create as named, and that no symbolic link, directory or
// file stands in its way.  A refused package leaves the log of an earlier
// installation as it was.  A file that a fatal error interrupts is removed,
// so the uninstall log lists exactly the files installed.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepRegistry.h"
#include "deploy/common/InstconAdd.h"
#include "deploy/common/Package.h"
#include "deploy/common/Packer.h"
#include "deploy/common/PathSplit.h"
#include "deploy/common/PeekExe.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace Instcon {

namespace {

constexpr std::size_t kArgBuffer = 310;
constexpr std::size_t kPathBuffer = win32::MAX_PATH;
constexpr char kSeparator[] = "--------------------------------------------------'.";

// One record's command and arguments, as the pre-scan read them.
using Tokens = std::vector<std::string>;

struct State {
  DepIO::File package = nullptr;
  DepIO::File uninstLog = nullptr;
  std::string packageName;               // the setup's own file unless -x
  std::string logName = "Uninst.log";   // empty: no log (-u)
  std::string jDir;                      // -J
  std::string targetDir;                 // -t
  bool noCreate = false;                 // -n
  bool hasJre = false;                   // from the pre-scan
  bool hasKovFile = false;
  Package::Trailer trailer{};
  std::vector<Tokens> records;           // from the pre-scan
  // The file being written: removed should the process end before it is
  // complete, so that no half-written file stays behind unlisted.
  std::string inProgress;
  DepIO::File inProgressFile = nullptr;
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

// Closes the package and the log on every exit, and removes a file whose
// writing was cut short.
void CloseAll() {
  DepIO::SetHaltOnError(false);
  if (state.inProgressFile != nullptr) DepIO::FClose(state.inProgressFile);
  state.inProgressFile = nullptr;
  if (!state.inProgress.empty()) DepIO::FDelete(state.inProgress);
  state.inProgress.clear();
  if (state.package != nullptr) DepIO::FClose(state.package);
  state.package = nullptr;
  if (state.uninstLog != nullptr) DepIO::FClose(state.uninstLog);
  state.uninstLog = nullptr;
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
        state.noCreate = true;
        trace = true;
        break;
      case 't':
        if (rest.empty()) Usage();
        state.targetDir = rest;
        break;
      case 'u':
        state.logName = rest;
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

// ---- record checks ------------------------------------------------------------
//
// Every check the install makes of a package's records lives here (the
// package reader checks their sizes).  All of them run on every record
// before the first file (the uninstall log included) is written, and those
// of a record's path again just before its body is written.

// The record's command and arguments.  A quote still open at the end of the
// command line means a NUL cut a quoted name short: the bytes after it would
// otherwise be taken for the body.
Tokens TokensOf(const Package::Record& record) {
  bool closed = true;
  Tokens tokens;
  for (auto t = Package::parseLine(record.commandLine, &closed); t != nullptr; t = std::move(t->next))
    tokens.emplace_back(t->text);
  if (!closed) DepIO::Error(Package::kDamagedRecord, "", "");
  return tokens;
}

enum class Command { file, kovFile, jre };

// Where a record's body goes.
struct Destination {
  Command command;
  std::string base;    // the directory it is put under: the target directory or the run-time home
  std::string target;  // base + the path the record names
};

// The command of a record and where its body goes; a bad command, bad
// arguments and a name that would leave its directory or that Windows
// would not keep as written are fatal.
Destination DestinationOf(const Tokens& tokens) {
  if (tokens.empty()) DepIO::Error("Empty command detected in package.", "", "");
  const std::string& word = tokens[0];
  std::size_t args = tokens.size() - 1;
  if (word == "FILE" || word == "BAT") {
    if (args != 1) DepIO::Error("Wrong arguments for FILE(filename) call.", "", "");
    return {Command::file, InstconAdd::TargetDir(), InstconAdd::TargetPath(tokens[1])};
  }
  if (word == "KOVFILE") {
    if (args < 1) DepIO::Error("Wrong arguments for KOVFILE(filename) call.", "", "");
    return {Command::kovFile, InstconAdd::KovHomeDir(), InstconAdd::KovHomePath(tokens[1])};
  }
  if (word == "JRE") {
    if (args != 1) DepIO::Error("Wrong arguments for JRE(filename) call.", "", "");
    return {Command::jre, InstconAdd::KovHomeDir(), InstconAdd::JrePath(tokens[1], state.trailer.stamp)};
  }
  DepIO::Error("Wrong command found :'", word, "'.");
}

// Checks a path below `base` that the install creates or replaces: it names
// a file Windows can create, no entry on the way below base is a symbolic
// link (the install never writes through one, nor descends into one), the
// directories on the way are directories and the path is none.
void CheckPath(const std::string& base, const std::string& path) {
  using namespace win32;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
      (GetLastError() == ERROR_INVALID_NAME || GetLastError() == ERROR_FILENAME_EXCED_RANGE))
    DepIO::Error("Can not open file: ", path, ".");
  for (std::size_t from = base.size();;) {
    std::size_t cut = path.find_first_of("\\/", from);
    bool last = cut == std::string::npos;
    std::string entry = last ? path : path.substr(0, cut);
    DWORD a = GetFileAttributesA(entry.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return;  // the rest is made by the install
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) DepIO::Error("Can not write through the link '", entry, "'.");
    if (last) {
      if (a & FILE_ATTRIBUTE_DIRECTORY) DepIO::Error("Can not create file: '", path, "' - a directory has that name.");
      return;
    }
    if (!(a & FILE_ATTRIBUTE_DIRECTORY))
      DepIO::Error("Can not create directory: '", entry, "' - a file has that name.");
    from = cut + 1;
  }
}

// A path as Windows compares it: full, without regard to case.
std::string KeyOf(const std::string& path) {
  char full[kPathBuffer];
  win32::DWORD n = win32::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string key = n > 0 && n < sizeof full ? std::string(full, n) : path;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The uninstall log's name, and the directory its checks start from: the
// target directory for a plain name, else the directory the name gives.
std::string LogPath() {
  return state.logName.find_first_of(":\\/") != std::string::npos ? state.logName
                                                                   : InstconAdd::TargetPath(state.logName);
}

std::string LogBase() {
  if (state.logName.find_first_of(":\\/") == std::string::npos) return InstconAdd::TargetDir();
  return state.logName.substr(0, state.logName.find_last_of(":\\/") + 1);
}

// Checks every record, the files and directories the package makes
// against each other and against the disk, the uninstall log and the
// kovini.ini that the install creates.
void CheckAllRecords() {
  std::set<std::string> files, dirs;  // made by the package, by KeyOf
  std::string log = state.logName.empty() ? "" : KeyOf(LogPath());
  for (const Tokens& tokens : state.records) {
    Destination d = DestinationOf(tokens);
    std::string key = KeyOf(d.target);
    if (key == log) DepIO::Error("Bad file name in package: '", tokens[1], "'.");
    if (dirs.count(key) != 0) DepIO::Error("Can not create file: '", d.target, "' - a directory has that name.");
    for (std::size_t cut = d.target.find_first_of("\\/", d.base.size()); cut != std::string::npos;
         cut = d.target.find_first_of("\\/", cut + 1)) {
      std::string dir = d.target.substr(0, cut);
      if (files.count(KeyOf(dir)) != 0) DepIO::Error("Can not create directory: '", dir, "' - a file has that name.");
      dirs.insert(KeyOf(dir));
    }
    files.insert(key);
    CheckPath(d.base, d.target);
  }
  if (!state.logName.empty()) CheckPath(LogBase(), LogPath());
  if (!(state.trailer.jreLess && !state.hasKovFile) && !DepRegistry::IniOpen())
    CheckPath(InstconAdd::KovHomeDir(), InstconAdd::KovHomeDir() + "bin\\kovini.ini");
}

// Walks every record by its size, noting which commands the package holds,
// and returns to the first record.
void PreScan() {
  Package::Record record;
  while (Package::ReadRecord(state.package, state.trailer, record)) {
    Tokens tokens = TokensOf(record);
    if (!tokens.empty() && tokens[0] == "JRE") state.hasJre = true;
    if (!tokens.empty() && tokens[0] == "KOVFILE") state.hasKovFile = true;
    state.records.push_back(std::move(tokens));
    Package::SkipBody(state.package, record);
  }
  DepIO::SetPos(state.package, state.trailer.firstRecord);
}

// ---- install ------------------------------------------------------------------

// Creates the uninstall log afresh, once every check has passed: a refused
// package leaves the log of the earlier installation as it was.
void OpenLog() {
  if (state.logName.empty()) return;
  state.uninstLog = DepIO::FOpen(LogPath(), true);
}

void LogFileLine(bool existed, const std::string& target) {
  if (state.uninstLog == nullptr) return;
  char line[kPathBuffer + 16];
  std::snprintf(line, sizeof line, existed ? "REPLACED    %s\r\n" : "CREATED     %s\r\n", target.c_str());
  DepIO::WriteStr(state.uninstLog, line);
}

// Writes one body to target, or skips it.
void wrFile(const std::string& target, std::int32_t length, bool skip) {
  DepIO::LogNoLn("  wrFile(): trying to create: '", target, "' (");
  DepIO::LogInt("", length, " bytes in the package).");
  if (skip) {
    DepIO::Log("            (file creation is turned OFF - skip body data)", "", "");
    DepIO::SetPos(state.package, DepIO::GetPos(state.package) + length);
  } else {
    state.inProgress = target;
    DepIO::File out = DepIO::FOpen(target, true);
    state.inProgressFile = out;
    if (state.trailer.compressed) {
      Packer::LzariDecode(state.package, out, length);
    } else {
      static std::uint8_t block[Package::kBlock];
      for (std::int32_t remaining = length; remaining > 0;) {
        std::int32_t n = remaining < Package::kBlock ? remaining : Package::kBlock;
        if (DepIO::ReadBlock(state.package, block, n) != n) DepIO::Error("Unexpected EOF occured.", "", "");
        DepIO::WriteBlock(out, block, n);
        remaining -= n;
      }
    }
    state.inProgressFile = nullptr;
    DepIO::FClose(out);
    state.inProgress.clear();
  }
  DepIO::Log("  wrFile(): Ok. file done.", "", "");
}

void InstallRecord(const Package::Record& record) {
  Tokens tokens = TokensOf(record);
  Destination d = DestinationOf(tokens);
  CheckPath(d.base, d.target);
  const std::string& target = d.target;
  DepIO::Log(kSeparator, "", "");
  bool existed = DepIO::Exists(target);
  switch (d.command) {
    case Command::file:
      DepIO::Log("MainLoop::FILE(): Create file: '", target, "'.");
      wrFile(target, record.bodyLength, state.noCreate);
      LogFileLine(existed, target);
      break;
    case Command::kovFile: {
      DepIO::Log("MainLoop::KOVFILE(): Create file: '", target, "'.");
      bool write = !existed || (tokens.size() > 2 && InstconAdd::Q_Replace(target, tokens[2]));
      wrFile(target, record.bodyLength, state.noCreate || !write);
      if (write) LogFileLine(existed, target);
      break;
    }
    case Command::jre:
      DepIO::Log("MainLoop::JRE(): Create file: '", target, "'.");
      wrFile(target, record.bodyLength, state.noCreate || existed);
      if (!existed) LogFileLine(false, target);
      break;
  }
  Package::SkipBody(state.package, record);
}

void MainLoop() {
  Package::Record record;
  while (Package::ReadRecord(state.package, state.trailer, record)) InstallRecord(record);
}

// ---- configuration --------------------------------------------------------------

void UpdateIni() {
  const PeekExe::VERSIONSTAMP& stamp = state.trailer.stamp;
  if (state.trailer.jreLess && !state.hasKovFile) return;
  const std::string& home = InstconAdd::KovHomeDir();
  std::string bare = home.empty() ? home : home.substr(0, home.size() - 1);
  DepIO::MakeDirs(home + "bin");
  DepRegistry::CreateKovIni(bare);
  DepRegistry::WriteKovHome(bare, state.uninstLog, state.noCreate);
  std::string jreDir;
  if (state.hasJre) {
    jreDir = home + "bin\\JRE" + stamp.jdkVersion;
  } else if (state.trailer.jreLess) {
    if (!DepRegistry::isJreHomeKeyExists(stamp.jdkVersion))
      DepRegistry::WriteJreHome("JRELESS", stamp.jdkVersion, state.uninstLog, state.noCreate);
    DepRegistry::WriteCloseIni();
    return;
  } else {
    char found[DepRegistry::kMaxPath + 1];
    if (!DepRegistry::FindJreHomeInIni(found, stamp.jdkIndex) && !DepRegistry::FindJavaHome(found, stamp.jdkIndex))
      DepIO::Error("Internal error: can not find JRE again - can not update registry.", "", "");
    jreDir = found;
  }
  DepRegistry::WriteJreHome(jreDir, stamp.jdkVersion, state.uninstLog, state.noCreate);
  DepRegistry::WriteCloseIni();
}

// ---- start-up -----------------------------------------------------------------

void ChooseKovHome() {
  char home[DepRegistry::kMaxPath + 1];
  if (DepRegistry::IniOpen() && DepRegistry::GetKovHome(home)) {
    if (!state.jDir.empty()) DepIO::Error("You can not use '-J<dir>' key - KOV installation found at ", home, ".");
    InstconAdd::SetKovHomeDir(home);
  } else if (state.trailer.jreLess && !state.hasKovFile) {
    InstconAdd::SetKovHomeDir("C:\\TEMP");  // never used: nothing goes there
  } else if (!state.jDir.empty()) {
    InstconAdd::SetKovHomeDir(state.jDir);
  } else {
    DepIO::Error("Use '-J<dir>' key to install new KOV run-time.", "", "");
  }
  if (!state.hasJre && !state.trailer.jreLess) InstconAdd::CheckJdk(state.trailer.stamp);
}

int Run() {
  win32::AddExitProc(CloseAll);
  state.packageName = DepIO::OwnFileName();
  DepRegistry::CheckIniAccess(true);
  ReadOptions();
  InstconAdd::SetTargetDir(state.targetDir);
  state.package = DepIO::FOpen(state.packageName, false);
  Package::GetSignature(state.package, state.packageName, state.trailer);
  PreScan();
  if (state.trailer.jreLess && state.hasJre) DepIO::Error("Bad JRE-less mode package.", "", "");
  ChooseKovHome();
  CheckAllRecords();
  OpenLog();
  MainLoop();
  UpdateIni();
  return 0;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PathSplit::Init();
  PeekExe::Init();
  Packer::Init();
  Package::Init();
  DepRegistry::Init();
  InstconAdd::Init();
  state = State{};
}

}  // namespace Instcon

int main() {
  Instcon::Init();
  DepIO::RunProgram(Instcon::Run);
}
