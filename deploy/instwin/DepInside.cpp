#include "deploy/instwin/DepInside.h"

#include <cstdio>
#include <cstring>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepInstall.h"
#include "deploy/common/DepRegistry.h"
#include "deploy/common/InstconAdd.h"
#include "deploy/common/Packer.h"
#include "deploy/common/PathSplit.h"
#include "deploy/common/PeekExe.h"
#include "deploy/instwin/InstconPath.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace DepInside {

namespace {

constexpr std::size_t kPathBuffer = win32::MAX_PATH;
constexpr char kSplashMember[] = "SPLASH314.BMP";
constexpr char kLicenseMember[] = "LICENSE314.TXT";

struct State {
  std::string packageName;  // -x, else the setup's own file
  std::string programName;  // for the usage text
  std::string logName = "Uninst.log";  // empty: no log (-u)
  std::string applicationName;
  std::string shortcutTarget;
  std::string splashFile, licenseFile;  // temporary files of the extracted members
  std::string batchFile;                // the last BAT record installed
  std::string targetFolder, kovHome, jreHome;
  BoxProc box = nullptr;
};

State state;
Progress progress;

int PrintBox(const char* title, const char* text, unsigned) {
  std::printf("BOX %s: %s\n", title, text);
  std::fflush(stdout);
  return 1;
}

void ErrorBox(const char* text) { Box("Error!", text, win32::MB_TASKMODAL | win32::MB_ICONHAND); }

// Whether the rest of s from i and the rest of t from j are the same text,
// ASCII letters compared without case.
bool EndsWith(const std::string& s, const std::string& t, std::size_t i, std::size_t j) {
  if (i > s.size() || j > t.size() || s.size() - i != t.size() - j) return false;
  for (; i < s.size(); ++i, ++j) {
    char a = s[i], b = t[j];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

bool SameText(const std::string& a, const char* b) { return EndsWith(a, b, 0, 0); }

bool IsOwnMember(const std::string& name) { return SameText(name, kSplashMember) || SameText(name, kLicenseMember); }

[[noreturn]] void Usage() {
  char name[kPathBuffer];
  PathSplit::GetName(state.programName, name);
  char text[3 * kPathBuffer + 200];
  std::snprintf(text, sizeof text,
                "Usage:\n   %s -[ux]\n-u           \t\tdon't create uninstall log\n"
                "-x<filename> \textract file name ('%s' is default)",
                name, name);
  Box("Usage", text, win32::MB_TASKMODAL);
  win32::ExitProcess(2);
}

void ReadOptions() {
  std::int32_t n = DepIO::ReadArgs();
  for (std::int32_t i = n - 1; i >= 0; --i) {
    std::string a = DepIO::ArgText(i);
    if (a == "-u") {
      state.logName.clear();
    } else if (a.size() > 2 && a.compare(0, 2, "-x") == 0) {
      state.packageName = a.substr(2);
    } else {
      Usage();
    }
  }
  DepIO::argEnd();
}

// Extracts a member into a new temporary file, replacing one extracted
// before.
void Extract(std::string& file, const Package::Record& record) {
  if (!file.empty()) {
    bool halt = DepIO::SetHaltOnError(false);
    DepIO::FDelete(file);
    DepIO::SetHaltOnError(halt);
  }
  char name[kPathBuffer];
  DepIO::TempFileName(name);
  file = name;
  DepInstall::wrFile(file, record.bodyLength, false);
}

// ---- hooks of the record engine ------------------------------------------------

void RecordStart(std::int32_t start) { progress.done = static_cast<std::uint32_t>(start); }

void PreScanned(const DepInstall::Tokens& tokens, const Package::Record& record) {
  if (tokens.size() < 2 || tokens[0] != "FILE") return;
  const std::string& name = tokens[1];
  if (name.size() > 4 && EndsWith(name, ".exe", name.size() - 4, 0)) {
    if (!state.applicationName.empty()) return;
    state.shortcutTarget = name.substr(0, name.size() - 4);
    std::size_t cut = state.shortcutTarget.rfind('\\');
    if (cut == std::string::npos) cut = state.shortcutTarget.rfind('/');
    state.applicationName = cut == std::string::npos ? state.shortcutTarget : state.shortcutTarget.substr(cut + 1);
  } else if (SameText(name, kSplashMember)) {
    Extract(state.splashFile, record);
  } else if (SameText(name, kLicenseMember)) {
    Extract(state.licenseFile, record);
  }
}

// Copies the name before the number changes: a reader that sees a new
// number reads a complete name.
void Target(const std::string& path) {
  std::size_t n = path.size() < sizeof progress.currentFile ? path.size() : sizeof progress.currentFile - 1;
  std::memcpy(progress.currentFile, path.data(), n);
  progress.currentFile[n] = '\0';
  progress.fileNumber.fetch_add(1);
}

void BatWritten(const std::string& path) { state.batchFile = path; }

void AddProgress(std::int32_t consumed) {
  progress.done += static_cast<std::uint32_t>(consumed);
  DepInstall::CheckStop();
}

void RunBatFile() {
  if (state.batchFile.empty()) return;
  win32::SetCurrentDirectoryA(InstconAdd::TargetDir().c_str());
  char comspec[kPathBuffer];
  win32::DWORD n = win32::GetEnvironmentVariableA("comspec", comspec, sizeof comspec);
  if (n == 0 || n >= sizeof comspec) comspec[0] = '\0';
  char command[2 * kPathBuffer];
  std::snprintf(command, sizeof command, "%s /C \"%s\"", comspec, state.batchFile.c_str());
  win32::WinExec(command, win32::SW_SHOWDEFAULT);
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PathSplit::Init();
  Packer::Init();
  DepRegistry::Init();
  InstconAdd::Init();
  DepInstall::Init();
  InstconPath::Init();
  state = State{};
  state.box = PrintBox;
  state.packageName = state.programName = DepIO::OwnFileName();
  DepInstall::Hooks hooks;
  hooks.recordStart = RecordStart;
  hooks.preScanned = PreScanned;
  hooks.ownMember = IsOwnMember;
  hooks.target = Target;
  hooks.batWritten = BatWritten;
  DepInstall::SetHooks(hooks);
}

void SetBoxProc(BoxProc box) { state.box = box != nullptr ? box : PrintBox; }
int Box(const char* title, const char* text, unsigned flags) { return state.box(title, text, flags); }

void StartUp() {
  DepIO::SetWindowed(ErrorBox);
  win32::AddExitProc(Cleanup);
}

void Prepare() {
  state.applicationName.clear();
  state.shortcutTarget.clear();
  progress.done = 0;
  ReadOptions();
  DepInstall::OpenPackage(state.packageName);
  progress.total = static_cast<std::uint32_t>(DepIO::GetSize(DepInstall::PackageFile()) - Package::kTrailerSize);
  DepInstall::PreScan();
  if (DepInstall::Trailer().jreLess && DepInstall::HasJre()) DepIO::Error("Bad JRE-less mode package.", "", "");
  if (state.applicationName.empty()) state.applicationName = "KovApplication";
  progress.done = progress.total.load();
}

bool Install() {
  progress.total = static_cast<std::uint32_t>(DepIO::GetSize(DepInstall::PackageFile()));
  progress.done = 0;
  Packer::SetProgressProc(AddProgress);
  bool complete = true;
  try {
    InstconAdd::SetTargetDir(state.targetFolder);
    InstconAdd::SetKovHomeDir(state.kovHome);
    DepInstall::SetLogName(state.logName);
    DepInstall::CheckAllRecords();
    DepInstall::OpenLog();
    DepInstall::MainLoop();
    progress.done = progress.total.load();
    DepInstall::UpdateIni(state.jreHome);
    DepInstall::FinishLog();
    RunBatFile();
  } catch (const DepInstall::Stopped&) {
    complete = false;
  }
  Packer::SetProgressProc(nullptr);
  return complete;
}

void RequestStop() { DepInstall::RequestStop(); }

std::unique_ptr<char[]> LoadLicense() {
  if (state.licenseFile.empty()) return nullptr;
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File f = DepIO::FOpen(state.licenseFile, false);
  DepIO::SetHaltOnError(halt);
  if (f == nullptr) return nullptr;
  std::int32_t size = DepIO::GetSize(f);
  auto text = std::make_unique<char[]>(static_cast<std::size_t>(size) + 1);
  std::int32_t n = DepIO::ReadBlock(f, {reinterpret_cast<std::uint8_t*>(text.get()), static_cast<std::size_t>(size)},
                                     size);
  text[static_cast<std::size_t>(n < 0 ? 0 : n)] = '\0';
  DepIO::FClose(f);
  return text;
}

void GetSplashFile(std::span<char> buffer) {
  if (buffer.empty()) return;
  std::size_t n = state.splashFile.size() < buffer.size() ? state.splashFile.size() : buffer.size() - 1;
  std::memcpy(buffer.data(), state.splashFile.data(), n);
  buffer[n] = '\0';
}

void Cleanup() {
  DepInstall::CloseAll();
  DepIO::SetHaltOnError(false);
  for (std::string* file : {&state.splashFile, &state.licenseFile}) {
    if (!file->empty()) DepIO::FDelete(*file);
    file->clear();
  }
}

Progress& GetProgress() { return progress; }

const std::string& ApplicationName() { return state.applicationName; }
const std::string& ShortcutTarget() { return state.shortcutTarget; }
bool NeedsNoKovHome() { return DepInstall::NeedsNoKovHome(); }

std::string JreVersionName() {
  const char* name = PeekExe::JdkVersionName(DepInstall::Trailer().stamp.jdkIndex);
  return name != nullptr ? name : "";
}

const std::string& TargetFolder() { return state.targetFolder; }
const std::string& KovHome() { return state.kovHome; }
const std::string& JreHome() { return state.jreHome; }

// ---- settings and checks -------------------------------------------------------

Folders DefaultFolders() {
  Folders f;
  char programFiles[kPathBuffer];
  DepRegistry::GetProgramFilesDir(programFiles);
  char home[DepRegistry::kMaxPath + 1];
  if (DepRegistry::GetKovHome(home)) {
    f.kovHome = home;
    f.kovHomeFixed = DepIO::Exists(f.kovHome);
  } else if (NeedsNoKovHome()) {
    f.kovHome = kNoKovHome;
    f.kovHomeFixed = true;
  } else {
    f.kovHome = std::string(programFiles) + "\\KOV";
  }
  std::string base = std::string(programFiles) + "\\" + state.applicationName;
  f.target = base;
  for (unsigned n = 1; DepIO::Exists(f.target); ++n) {
    char numbered[2 * kPathBuffer];
    std::snprintf(numbered, sizeof numbered, "%s%u", base.c_str(), n);
    f.target = numbered;
  }
  f.shortcutName = state.applicationName.substr(0, 99);
  return f;
}

bool FindJreCandidates(std::string& list) {
  list.clear();
  const Package::Trailer& trailer = DepInstall::Trailer();
  if (DepInstall::HasJre() || trailer.jreLess) return false;
  std::uint32_t index = trailer.stamp.jdkIndex;
  char found[DepRegistry::kMaxPath + 1];
  if (DepRegistry::FindJreHomeInIni(found, index)) {
    state.jreHome = found;
    return false;
  }
  state.jreHome.clear();
  if (DepRegistry::FindJreHome(found, index)) list += std::string(found) + ";";
  if (DepRegistry::FindJdkHome(found, index)) list += std::string(found) + ";";
  return true;
}

void CleanPath(std::string& path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  std::string joined;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (!(i >= 1 && path[i] == '\\' && path[i - 1] == '\\')) joined += path[i];
  path = joined;
  for (std::size_t at; (at = path.find(" \\")) != std::string::npos;) {
    if (at > 0 && path[at - 1] == '\\') break;
    path.erase(at, 1);
  }
  while (!path.empty() && path.back() == ' ') path.pop_back();
}

std::string CheckFolders(std::string& target, std::string& kovHome) {
  if (NeedsNoKovHome()) kovHome = "C:\\\\TEMP";
  CleanPath(target);
  CleanPath(kovHome);
  for (const std::string* path : {&target, &kovHome})
    if (!DepRegistry::IsUsablePath(*path)) return "Bad directory name: '" + *path + "'.";
  // Found here, not after Install: a folder nothing can be written to.
  for (const std::string* path : {&target, &kovHome}) {
    if (path == &kovHome && NeedsNoKovHome()) continue;
    if (std::string why = DepIO::WhyNotWritable(*path); !why.empty())
      return "Can not write to the directory '" + *path + "'. " + why;
  }
  state.targetFolder = target;
  state.kovHome = kovHome;
  return "";
}

std::string CheckJreDir(const std::string& dir) {
  const PeekExe::VERSIONSTAMP& stamp = DepInstall::Trailer().stamp;
  if (DepRegistry::IsJreOfVersion(dir, stamp.jdkIndex)) {
    state.jreHome = dir;
    return "";
  }
  std::string d = dir + (!dir.empty() && (dir.back() == '\\' || dir.back() == '/') ? "jre" : "\\jre");
  if (DepRegistry::IsJreOfVersion(d, stamp.jdkIndex)) {
    state.jreHome = d;
    return "";
  }
  char message[361];
  std::snprintf(message, sizeof message, "No JDK(JRE)%s found in directory %s.", stamp.jdkVersion, d.c_str());
  return message;
}

// ---- PATH ----------------------------------------------------------------------

namespace {

// The run-time home as "h" of "h\bin": without a trailing separator.
std::string HomeText() {
  std::string h = state.kovHome;
  if (h.size() > 3 && (h.back() == '\\' || h.back() == '/')) h.pop_back();
  return h;
}

}  // namespace

void ApplyPaths() {
  std::string h = HomeText();
  std::string dir = h + "\\bin";
  if (InstconPath::IsInPath(dir)) return;
  bool nt = InstconPath::IsWindowsNT();
  int result = InstconPath::AddToPath(nt ? dir : "\"" + dir + "\"");
  constexpr unsigned kStyle = win32::MB_TASKMODAL;
  if (result == 0) {
    std::string text = "Please, add '" + dir + "' to PATH.";
    Box("Can not change PATH", text.c_str(), kStyle);
  } else if (!nt && result == 1) {
    Box("Installation complete", "Please, reboot your computer before running the installed application", kStyle);
  } else if (!nt) {
    Box("Installation complete",
        "Please, reboot your computer before running the installed application. You may need to adjust environment "
        "size using the /E parameter in the SHELL= line of your CONFIG.SYS file.",
        kStyle);
  }
}

void SayPaths() {
  constexpr unsigned kStyle = win32::MB_TASKMODAL;
  if (NeedsNoKovHome()) {
    Box("Setup complete", "The program is successfully installed.", kStyle);
    return;
  }
  std::string dir = HomeText() + "\\bin";
  if (!InstconPath::IsInPath(dir)) {
    std::string text = "Please, add '" + dir + "' to PATH.";
    Box("Installation complete", text.c_str(), kStyle);
  }
}

}  // namespace DepInside
