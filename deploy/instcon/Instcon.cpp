// Instcon: the console setup program and the default head of every
// package.  It reads the package appended to its own program file (or the
// one named with -x), checks the trailer, settles where the run-time files
// go, installs every record, and records the installation in kovini.ini
// and in an uninstall log.
//
//   Instcon -[Jlntux]
//
// Every record is checked before the first file is written: its command
// and arguments, and that its destination stays inside the target
// directory or the run-time home.  A file that a fatal error interrupts is
// removed, so the uninstall log lists exactly the files installed.
#include <cstdio>
#include <cstring>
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

void OpenLog() {
  if (state.logName.empty()) return;
  std::string name = state.logName.find_first_of(":\\/") != std::string::npos
                         ? state.logName
                         : InstconAdd::TargetPath(state.logName);
  state.uninstLog = DepIO::FOpen(name, true);
}

void LogFileLine(bool existed, const std::string& target) {
  if (state.uninstLog == nullptr) return;
  char line[kPathBuffer + 16];
  std::snprintf(line, sizeof line, existed ? "REPLACED    %s\r\n" : "CREATED     %s\r\n", target.c_str());
  DepIO::WriteStr(state.uninstLog, line);
}

// ---- records ------------------------------------------------------------------

Tokens TokensOf(const Package::Record& record) {
  Tokens tokens;
  for (auto t = Package::parseLine(record.commandLine); t != nullptr; t = std::move(t->next))
    tokens.emplace_back(t->text);
  return tokens;
}

enum class Command { file, kovFile, jre };

// The command of a record and the path its body goes to; every violation
// is fatal.  Used on every record before anything is written, and again
// when the record is installed.
Command Destination(const Tokens& tokens, std::string& target) {
  if (tokens.empty()) DepIO::Error("Empty command detected in package.", "", "");
  const std::string& word = tokens[0];
  std::size_t args = tokens.size() - 1;
  if (word == "FILE" || word == "BAT") {
    if (args != 1) DepIO::Error("Wrong arguments for FILE(filename) call.", "", "");
    target = InstconAdd::TargetPath(tokens[1]);
    return Command::file;
  }
  if (word == "KOVFILE") {
    if (args < 1) DepIO::Error("Wrong arguments for KOVFILE(filename) call.", "", "");
    target = InstconAdd::KovHomePath(tokens[1]);
    return Command::kovFile;
  }
  if (word == "JRE") {
    if (args != 1) DepIO::Error("Wrong arguments for JRE(filename) call.", "", "");
    target = InstconAdd::JrePath(tokens[1], state.trailer.stamp);
    return Command::jre;
  }
  DepIO::Error("Wrong command found :'", word, "'.");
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

void CheckAllRecords() {
  std::string target;
  for (const Tokens& tokens : state.records) Destination(tokens, target);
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
  std::string target;
  Command command = Destination(tokens, target);
  DepIO::Log(kSeparator, "", "");
  bool existed = DepIO::Exists(target);
  switch (command) {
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
  OpenLog();
  Package::GetSignature(state.package, state.packageName, state.trailer);
  PreScan();
  if (state.trailer.jreLess && state.hasJre) DepIO::Error("Bad JRE-less mode package.", "", "");
  ChooseKovHome();
  CheckAllRecords();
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
