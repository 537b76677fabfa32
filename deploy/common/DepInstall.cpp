#include "deploy/common/DepInstall.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "deploy/common/DepRegistry.h"
#include "deploy/common/InstconAdd.h"
#include "deploy/common/Packer.h"
#include "deploy/common/PeekExe.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace DepInstall {

namespace {

constexpr std::size_t kPathBuffer = win32::MAX_PATH;
constexpr char kSeparator[] = "--------------------------------------------------'.";

struct State {
  Hooks hooks;
  DepIO::File package = nullptr;
  // The uninstall log being written, under a temporary name beside the
  // log's own: it takes the log's place when the install is complete
  // (FinishLog); an install cut short adds its lines to the old log's.
  DepIO::File uninstLog = nullptr;
  std::string logTemp;
  // The old log, open to add the lines of files it does not list (those in
  // oldListed), so that it holds every file installed should this install
  // not complete.
  DepIO::File oldLog = nullptr;
  std::set<std::string> oldListed;
  std::string logName = "Uninst.log";  // empty: no log
  bool noCreate = false;
  bool hasJre = false;                  // from the pre-scan
  bool hasKovFile = false;
  Package::Trailer trailer{};
  std::vector<Tokens> records;          // from the pre-scan
  // The file being written: removed should its writing not complete, so
  // that no half-written file stays behind unlisted.
  std::string inProgress;
  DepIO::File inProgressFile = nullptr;
};

State state;
std::atomic<bool> stopRequested{false};

enum class Command { file, bat, kovFile, jre };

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
    return {word == "BAT" ? Command::bat : Command::file, InstconAdd::TargetDir(), InstconAdd::TargetPath(tokens[1])};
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

// Whether a record is a member the setup takes out itself.
bool IsOwnMember(const Tokens& tokens) {
  return state.hooks.ownMember != nullptr && tokens.size() == 2 && tokens[0] == "FILE" &&
         state.hooks.ownMember(tokens[1]);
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

// The uninstall log's path, and the directory its checks start from: the
// target directory for a plain name, else the directory the name gives.
bool PlainLogName() { return state.logName.find_first_of(":\\/") == std::string::npos; }

std::string LogPath() { return PlainLogName() ? InstconAdd::TargetPath(state.logName) : state.logName; }

std::string LogBase() {
  if (PlainLogName()) return InstconAdd::TargetDir();
  return state.logName.substr(0, state.logName.find_last_of(":\\/") + 1);
}

// The log line of a file written, into the new log and, for a file the old
// log does not list, at the end of the old one.  Without file creation (a
// dry run) no log is written, since an uninstall would delete the files it
// names: the trace shows the line instead.
void LogFileLine(bool existed, const std::string& target) {
  char line[kPathBuffer + 16];
  std::snprintf(line, sizeof line, existed ? "REPLACED    %s" : "CREATED     %s", target.c_str());
  if (state.noCreate && !state.logName.empty()) DepIO::Log("  uninstall log: ", line, "");
  if (state.uninstLog == nullptr) return;
  std::string text = std::string(line) + "\r\n";
  DepIO::WriteStr(state.uninstLog, text);
  if (state.oldLog != nullptr && state.oldListed.insert(KeyOf(target)).second) DepIO::WriteStr(state.oldLog, text);
}

// The lines of a text file written in CR LF lines (none when it cannot be
// read), each without its line end.
std::vector<std::string> LinesOf(const std::string& name) {
  std::vector<std::string> lines;
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File f = DepIO::Exists(name) ? DepIO::FOpen(name, false) : nullptr;
  DepIO::SetHaltOnError(halt);
  if (f == nullptr) return lines;
  char buffer[4 * kPathBuffer];
  for (std::int32_t n; (n = DepIO::ReadLine(f, buffer, sizeof buffer - 1)) >= 0;) lines.emplace_back(buffer, n);
  DepIO::FClose(f);
  return lines;
}

// The file a CREATED or REPLACED line names; empty for other lines.
std::string FileOfLine(const std::string& line) {
  for (const char* word : {"CREATED     ", "REPLACED    "})
    if (line.rfind(word, 0) == 0) return KeyOf(line.substr(std::strlen(word)));
  return "";
}

// Removes the file whose writing was cut short.
void DropInProgress() {
  if (state.inProgressFile != nullptr) DepIO::FClose(state.inProgressFile);
  state.inProgressFile = nullptr;
  if (!state.inProgress.empty()) {
    bool halt = DepIO::SetHaltOnError(false);
    DepIO::FDelete(state.inProgress);
    DepIO::SetHaltOnError(halt);
  }
  state.inProgress.clear();
}

void InstallRecord(const Package::Record& record) {
  Tokens tokens = TokensOf(record);
  if (IsOwnMember(tokens)) return;  // its body is skipped with the record
  Destination d = DestinationOf(tokens);
  CheckPath(d.base, d.target);
  const std::string& target = d.target;
  if (state.hooks.target != nullptr) state.hooks.target(target);
  DepIO::Log(kSeparator, "", "");
  bool existed = DepIO::Exists(target);
  switch (d.command) {
    case Command::file:
    case Command::bat:
      DepIO::Log("MainLoop::FILE(): Create file: '", target, "'.");
      wrFile(target, record.bodyLength, state.noCreate);
      LogFileLine(existed, target);
      if (d.command == Command::bat && state.hooks.batWritten != nullptr) state.hooks.batWritten(target);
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
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  Package::Init();
  DepRegistry::Init();
  state = State{};
  stopRequested = false;
}

void Reset() {
  DepRegistry::Reset();
  InstconAdd::Reset();
  state = State{};
  stopRequested = false;
}

void SetHooks(const Hooks& hooks) { state.hooks = hooks; }
const Hooks& GetHooks() { return state.hooks; }

void CloseAll() {
  DepIO::SetHaltOnError(false);
  DropInProgress();
  if (state.package != nullptr) DepIO::FClose(state.package);
  state.package = nullptr;
  if (state.uninstLog != nullptr) DepIO::FClose(state.uninstLog);
  state.uninstLog = nullptr;
  if (state.oldLog != nullptr) DepIO::FClose(state.oldLog);
  state.oldLog = nullptr;
  if (!state.logTemp.empty()) DepIO::FDelete(state.logTemp);
  state.logTemp.clear();
}

void RegisterExitProc() { win32::AddExitProc(CloseAll); }

void OpenPackage(const std::string& name) {
  state.package = DepIO::FOpen(name, false);
  Package::GetSignature(state.package, name, state.trailer);
}

DepIO::File PackageFile() { return state.package; }
const Package::Trailer& Trailer() { return state.trailer; }
bool HasJre() { return state.hasJre; }
bool HasKovFile() { return state.hasKovFile; }
bool NeedsNoKovHome() { return state.trailer.jreLess && !state.hasKovFile; }

void SetLogName(const std::string& name) { state.logName = name; }
void SetNoCreate(bool on) { state.noCreate = on; }

Tokens TokensOf(const Package::Record& record) {
  bool closed = true;
  Tokens tokens;
  for (auto t = Package::parseLine(record.commandLine, &closed); t != nullptr; t = std::move(t->next))
    tokens.emplace_back(t->text);
  if (!closed) Package::Damaged(state.package, record.start, "has a quoted name that a NUL cuts short.");
  return tokens;
}

void PreScan() {
  state.hasJre = state.hasKovFile = false;
  state.records.clear();
  Package::Record record;
  while (Package::ReadRecord(state.package, state.trailer, record)) {
    if (state.hooks.recordStart != nullptr) state.hooks.recordStart(record.start);
    Tokens tokens = TokensOf(record);
    if (!tokens.empty() && tokens[0] == "JRE") state.hasJre = true;
    if (!tokens.empty() && tokens[0] == "KOVFILE") state.hasKovFile = true;
    if (state.hooks.preScanned != nullptr) state.hooks.preScanned(tokens, record);
    state.records.push_back(std::move(tokens));
    Package::SkipBody(state.package, record);
  }
  DepIO::SetPos(state.package, state.trailer.firstRecord);
}

void CheckAllRecords() {
  std::set<std::string> files, dirs;  // made by the package, by KeyOf
  std::string log = state.logName.empty() ? "" : KeyOf(LogPath());
  for (const Tokens& tokens : state.records) {
    if (IsOwnMember(tokens)) continue;
    Destination d = DestinationOf(tokens);
    std::string key = KeyOf(d.target);
    if (key == log) DepIO::Error("Bad file name in package: '", tokens[1], "'. It is the uninstall log's name.");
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
  if (!NeedsNoKovHome() && !DepRegistry::IniOpen())
    CheckPath(InstconAdd::KovHomeDir(), InstconAdd::KovHomeDir() + "bin\\kovini.ini");
}

void OpenLog() {
  if (state.logName.empty() || state.noCreate) return;
  state.oldListed.clear();
  for (const std::string& line : LinesOf(LogPath())) state.oldListed.insert(FileOfLine(line));
  state.oldLog = DepIO::FAppend(LogPath());
  state.uninstLog = DepIO::FCreateNext(LogPath(), state.logTemp);
}

void FinishLog() {
  if (state.uninstLog == nullptr) return;
  DepIO::FClose(state.oldLog);
  state.oldLog = nullptr;
  DepIO::File log = state.uninstLog;
  state.uninstLog = nullptr;
  DepIO::FCommit(log, state.logTemp, LogPath());
  state.logTemp.clear();
}

void wrFile(const std::string& target, std::int32_t length, bool skip) {
  DepIO::LogNoLn("  wrFile(): trying to create: '", target, "' (");
  DepIO::LogInt("", length, " bytes in the package).");
  if (skip) {
    DepIO::Log("            (file creation is turned OFF - skip body data)", "", "");
    DepIO::SetPos(state.package, DepIO::GetPos(state.package) + length);
  } else {
    // The body goes to a new file beside the target, which takes the
    // target's place only once it is complete: a damaged body, a full disk
    // or a stop leave the installed file as it was.
    std::string temp;
    DepIO::File out = DepIO::FCreateNext(target, temp);
    state.inProgress = temp;
    state.inProgressFile = out;
    try {
      if (state.trailer.compressed) {
        Packer::LzariDecode(state.package, out, length);
      } else {
        static std::uint8_t block[Package::kBlock];
        for (std::int32_t remaining = length; remaining > 0;) {
          CheckStop();
          std::int32_t n = remaining < Package::kBlock ? remaining : Package::kBlock;
          if (DepIO::ReadBlock(state.package, block, n) != n) DepIO::Error("Unexpected EOF occured.", "", "");
          DepIO::WriteBlock(out, block, n);
          remaining -= n;
        }
      }
    } catch (const Stopped&) {
      DropInProgress();
      throw;
    }
    state.inProgressFile = nullptr;
    DepIO::FCommit(out, temp, target);
    state.inProgress.clear();
  }
  DepIO::Log("  wrFile(): Ok. file done.", "", "");
}

void MainLoop() {
  Package::Record record;
  for (;;) {
    CheckStop();
    if (!Package::ReadRecord(state.package, state.trailer, record)) break;
    if (state.hooks.recordStart != nullptr) state.hooks.recordStart(record.start);
    InstallRecord(record);
    Package::SkipBody(state.package, record);
  }
}

void UpdateIni(const std::string& chosenJreHome) {
  const PeekExe::VERSIONSTAMP& stamp = state.trailer.stamp;
  if (NeedsNoKovHome()) return;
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
  } else if (!chosenJreHome.empty()) {
    jreDir = chosenJreHome;
  } else {
    char found[DepRegistry::kMaxPath + 1];
    if (!DepRegistry::FindJreHomeInIni(found, stamp.jdkIndex) && !DepRegistry::FindJavaHome(found, stamp.jdkIndex))
      DepIO::Error("Internal error: can not find JRE again - can not update registry.", "", "");
    jreDir = found;
  }
  DepRegistry::WriteJreHome(jreDir, stamp.jdkVersion, state.uninstLog, state.noCreate);
  DepRegistry::WriteCloseIni();
}

void RequestStop() { stopRequested = true; }
bool StopRequested() { return stopRequested; }

void CheckStop() {
  if (stopRequested.exchange(false)) throw Stopped{};
}

}  // namespace DepInstall
