#include "deploy/common/DepRegistry.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cfgbook/ioIniFile.h"
#include "deploy/common/PeekExe.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace DepRegistry {

namespace {

constexpr char kIniName[] = "kovini.ini";
constexpr char kSection[] = "KOV";
constexpr char kHomeKey[] = "KOV_Home";
constexpr std::uint32_t kHighestIndex = 14;

// Characteristic files of the runtimes of indexes 1..5.  Every file of
// group 0 must have its size; of groups 1 and 2 one must match completely.
struct FILESIZEREC {
  std::uint32_t index;
  int group;
  const char* file;
  std::int32_t size;
};

constexpr FILESIZEREC kFileSizes[] = {
    {1, 1, "\\lib\\rt.jar", 13118905},          {2, 1, "\\lib\\rt.jar", 13119134},
    {3, 1, "\\lib\\rt.jar", 13141454},          {4, 1, "\\lib\\rt.jar", 13584926},
    {5, 1, "\\lib\\rt.jar", 13669465},          {1, 2, "\\lib\\rt.jar", 11646454},
    {2, 2, "\\lib\\rt.jar", 11646640},          {3, 2, "\\lib\\rt.jar", 11666672},
    {4, 2, "\\lib\\rt.jar", 12098431},          {5, 2, "\\lib\\rt.jar", 12174323},
    {1, 0, "\\bin\\awt.dll", 1003574},          {2, 0, "\\bin\\awt.dll", 1003579},
    {3, 0, "\\bin\\awt.dll", 1003591},          {4, 0, "\\bin\\awt.dll", 1003592},
    {5, 0, "\\bin\\awt.dll", 1003592},          {1, 0, "\\bin\\hotspot\\jvm.dll", 663552},
    {2, 0, "\\bin\\hotspot\\jvm.dll", 659456},  {3, 0, "\\bin\\hotspot\\jvm.dll", 659456},
    {4, 0, "\\bin\\hotspot\\jvm.dll", 765952},  {5, 0, "\\bin\\hotspot\\jvm.dll", 761856},
    {1, 1, "\\bin\\classic\\jvm.dll", 282679},  {2, 1, "\\bin\\classic\\jvm.dll", 282684},
    {3, 1, "\\bin\\classic\\jvm.dll", 282696},  {4, 1, "\\bin\\classic\\jvm.dll", 282699},
    {5, 1, "\\bin\\classic\\jvm.dll", 282699},
};

// The two sizes of rt.jar for indexes 6..14.
constexpr std::int32_t kRtJarSizes[][2] = {
    {22475411, 20215019}, {13683222, 12186252}, {23199971, 20890110}, {13197204, 11721712}, {13197757, 11722202},
    {13198828, 11723154}, {13672986, 12177385}, {23201949, 20891822}, {13700780, 12195403},
};

// The registry keys that name installed runtimes; the Development Kit's
// runtime is its jre subdirectory.
struct JavaKey {
  const char* key;
  const char* suffix;
};
constexpr JavaKey kJavaKeys[] = {
    {"SOFTWARE\\JavaSoft\\Java Runtime Environment\\1.3", ""},
    {"SOFTWARE\\JavaSoft\\Java Development Kit\\1.3", "\\jre"},
};

struct State {
  std::string fixedHome;       // answers every runtime question when set
  std::uint32_t wantedIndex = 0;
  std::string registryHome;    // the directory last accepted from the registry
  std::string versionName;     // the version name last looked up
  bool iniOpen = false;
  // The INIKEY lines of the keys set, each with its log: they are written
  // once kovini.ini holds the keys, so that the log never names a key the
  // file does not have.
  std::vector<std::pair<DepIO::File, std::string>> pendingLines;
};

State state;

std::string_view TextOf(Text t) { return {t.data(), strnlen(t.data(), t.size())}; }

// Copies a text into a caller's buffer; false (buffer untouched) when it
// does not fit.
bool CopyTo(std::string_view text, std::span<char> buffer) {
  if (text.size() >= buffer.size()) return false;
  std::memcpy(buffer.data(), text.data(), text.size());
  buffer[text.size()] = '\0';
  return true;
}

std::string JreKeyOf(std::string_view version) { return "JRE_" + std::string(version) + "_Home"; }

// Whether dir + file exists with exactly the size; never fatal.
bool HasSize(std::string_view dir, const char* file, std::int32_t size) {
  std::string path = std::string(dir) + file;
  if (path.size() > kMaxPath || !DepIO::Exists(path)) return false;
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File f = DepIO::FOpen(path, false);
  DepIO::SetHaltOnError(halt);
  if (f == nullptr) return false;
  bool same = DepIO::GetSize(f) == size;
  DepIO::FClose(f);
  return same;
}

// The uninstall-log line of a key set (no old value) or changed.
void LogKey(DepIO::File log, std::string_view key, std::string_view oldValue, std::string_view newValue) {
  if (log == nullptr) return;
  std::string line = "INIKEY \"[";
  line += kSection;
  line += "]\\";
  line += key;
  line += '"';
  if (!oldValue.empty()) {
    line += " OLD: \"";
    line += oldValue;
    line += '"';
  }
  line += " NEW: \"";
  line += newValue;
  line += "\"\r\n";
  state.pendingLines.emplace_back(log, std::move(line));
}

bool IsEmptyFile(const std::string& name) {
  bool halt = DepIO::SetHaltOnError(false);
  DepIO::File f = DepIO::FOpen(name, false);
  DepIO::SetHaltOnError(halt);
  bool empty = f != nullptr && DepIO::GetSize(f) == 0;
  DepIO::FClose(f);
  return empty;
}

// Why a kovini.ini could not be read, for messages.
std::string DamageOf(std::int32_t line) {
  if (line <= 1) return "Its first line is not \"" + std::string(ioIniFile::kHeader) + "\".";
  return "Its line " + std::to_string(line) + " is not a section, key, comment or end line.";
}

// Sets a key of [KOV]; a value the file cannot hold is fatal rather than
// written wrongly.
void SetKey(const std::string& key, const std::string& value) {
  if (!ioIniFile::SetKeyValue(kSection, key.c_str(), value.c_str()))
    DepIO::Error("Can not write key '[KOV]\\", key, "' to kovini.ini.");
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PeekExe::Init();
  ioIniFile::Init();
  state = State{};
}

void Reset() {
  DepIO::Reset();
  PeekExe::Reset();
  ioIniFile::init();  // drops a file left open, never writing it back
  state = State{};
}

void SetFixedJavaHome(Text dir) { state.fixedHome = std::string(TextOf(dir)); }

void CheckIniAccess(bool write) {
  switch (ioIniFile::OpenIniFile(kIniName, write ? 1 : 0)) {
    case 0:
      state.iniOpen = true;
      break;
    case 2: {
      char name[ioIniFile::kMaxName + 1];
      ioIniFile::_queryROIniFileName(name);
      DepIO::Error("Can not get write access to file: '", name, "'.");
    }
    default: {
      state.iniOpen = false;
      // A kovini.ini that cannot be read counts as none; say so, since an
      // install would otherwise not know of the run time it describes.
      char name[ioIniFile::kMaxName + 1];
      std::int32_t line = ioIniFile::_queryDamagedIniFile(name);
      if (line > 0) DepIO::Warning("Can not read file: '", name, "'. " + DamageOf(line) + " It is left as it is.");
      break;
    }
  }
}

bool IniOpen() { return state.iniOpen; }

bool GetKovHome(std::span<char> buffer) {
  if (!state.iniOpen) return false;
  char value[ioIniFile::kMaxLine + 1];
  if (!ioIniFile::GetKeyValue(kSection, kHomeKey, value, sizeof value)) return false;
  std::string_view v(value);
  return v.size() <= kMaxPath && CopyTo(v, buffer);
}

bool FindJreHomeInIni(std::span<char> buffer, std::uint32_t index) {
  if (!state.fixedHome.empty()) return CopyTo(state.fixedHome, buffer);
  const char* name = PeekExe::JdkVersionName(index);
  if (name == nullptr) DepIO::Error("Internal error (or out-of-date deployer version).", "", "");
  state.versionName = name;
  if (!state.iniOpen) return false;
  char value[ioIniFile::kMaxLine + 1];
  if (!ioIniFile::GetKeyValue(kSection, JreKeyOf(name).c_str(), value, sizeof value)) return false;
  std::string_view v(value);
  return v.size() <= kMaxPath && IsJreOfVersion(v, index) && CopyTo(v, buffer);
}

namespace {

// The runtime one registry key names: its JavaHome (+ the key's suffix)
// when IsJreOfVersion accepts it for the wanted index; a fixed directory
// at once.
bool TryJavaKey(const JavaKey& jk, std::span<char> buffer) {
  std::string dir;
  if (!state.fixedHome.empty()) {
    dir = state.fixedHome;
  } else {
    win32::HKEY key;
    if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, jk.key, 0, win32::KEY_READ, &key) != 0) return false;
    char value[kMaxPath + 2];
    win32::DWORD size = kMaxPath + 1;
    win32::DWORD type = 0;
    win32::LONG rc =
        win32::RegQueryValueExA(key, "JavaHome", nullptr, &type, reinterpret_cast<win32::BYTE*>(value), &size);
    win32::RegCloseKey(key);
    // A value that does not fit a path is no candidate: never cut short.
    if (rc != 0 || type != win32::REG_SZ) return false;
    value[size] = '\0';
    dir = std::string(value) + jk.suffix;
    if (dir.size() > kMaxPath || !IsJreOfVersion(dir, state.wantedIndex)) return false;
  }
  if (!CopyTo(dir, buffer)) return false;
  state.registryHome = dir;
  return true;
}

}  // namespace

bool FindJavaHome(std::span<char> buffer, std::uint32_t index) {
  return FindJreHome(buffer, index) || FindJdkHome(buffer, index);
}

bool FindJreHome(std::span<char> buffer, std::uint32_t index) {
  state.wantedIndex = index;
  return TryJavaKey(kJavaKeys[0], buffer);
}

bool FindJdkHome(std::span<char> buffer, std::uint32_t index) {
  state.wantedIndex = index;
  return TryJavaKey(kJavaKeys[1], buffer);
}

void GetProgramFilesDir(std::span<char> buffer) {
  CopyTo("C:\\", buffer);
  win32::HKEY key;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                           win32::KEY_READ, &key) != 0)
    return;
  char value[kMaxPath + 2];
  win32::DWORD size = kMaxPath + 1;
  win32::DWORD type = 0;
  if (win32::RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<win32::BYTE*>(value), &size) ==
          0 &&
      type == win32::REG_SZ && size > 0) {
    value[size] = '\0';
    CopyTo(value, buffer);
  }
  win32::RegCloseKey(key);
}

bool IsJreOfVersion(Text dirText, std::uint32_t index) {
  if (!state.fixedHome.empty()) return true;
  if (!IsUsablePath(dirText)) return false;
  // An index outside the table would match no row and so pass every test.
  if (index < 1 || index > kHighestIndex) return false;
  if (index >= 6) return CheckRtJarSize(dirText, index);
  std::string_view dir = TextOf(dirText);
  bool matching[3] = {true, true, true};
  for (const FILESIZEREC& row : kFileSizes) {
    if (row.index == index && matching[row.group] && !HasSize(dir, row.file, row.size)) matching[row.group] = false;
    if (!matching[0]) return false;
    if (!matching[1] && !matching[2]) return false;
  }
  return true;
}

bool IsUsablePath(Text pathText) {
  std::string_view p = TextOf(pathText);
  if (p.size() < 3) return false;
  char letter = p[0];
  bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  if (!isLetter || p[1] != ':' || p[2] != '\\') return false;
  int drive = (letter | 0x20) - 'a';
  if ((win32::GetLogicalDrives() & (1u << drive)) == 0) return false;
  for (std::size_t i = 2; i < p.size(); ++i) {
    char c = p[i];
    if (c == ':' || c == '*' || c == '?') return false;
    if (c == '\\' && p[i - 1] == ' ') return false;
  }
  return true;
}

bool CheckRtJarSize(Text dir, std::uint32_t index) {
  if (index < 6 || index > kHighestIndex) return false;
  const std::int32_t* sizes = kRtJarSizes[index - 6];
  std::string_view d = TextOf(dir);
  return HasSize(d, "\\lib\\rt.jar", sizes[0]) || HasSize(d, "\\lib\\rt.jar", sizes[1]);
}

void CreateKovIni(Text home) {
  if (state.iniOpen) return;
  std::string name = std::string(TextOf(home)) + "\\bin\\" + kIniName;
  // One that is there already (not found along PATH) is taken as it is:
  // creating it afresh would lose its other keys.  An empty one (as a dry
  // run leaves) holds none.
  if (name.size() <= kMaxPath && DepIO::Exists(name) && !IsEmptyFile(name)) {
    switch (ioIniFile::OpenIniFileAt(name.c_str(), 1)) {
      case 0:
        state.iniOpen = true;
        return;
      case 2:
        DepIO::Error("Can not get write access to file: '", name, "'.");
      case 3: {
        char damaged[ioIniFile::kMaxName + 1];
        DepIO::Error("Can not read file: '", name, "'. " + DamageOf(ioIniFile::_queryDamagedIniFile(damaged)) +
                                                        " It is left as it is.");
      }
      default:
        break;
    }
  }
  if (name.size() > kMaxPath || !ioIniFile::CreateIniFile(name.c_str()))
    DepIO::Error("Can not create .ini file ", name, ".");
  state.iniOpen = true;
}

void WriteKovHome(Text homeText, DepIO::File log, bool noCreate) {
  std::string home(TextOf(homeText));
  DepIO::Log("   WriteKovHome(): Create '[KOV]\\KOV_Home' := '", home, "'.");
  if (noCreate) return;
  if (!state.iniOpen) DepIO::Error("internal error: ini file is not opened in WriteKovHome()", "", "");
  SetKey(kHomeKey, home);
  LogKey(log, kHomeKey, "", home);
}

void WriteJreHome(Text dirText, Text version, DepIO::File log, bool noCreate) {
  std::string dir(TextOf(dirText));
  std::string key = JreKeyOf(TextOf(version));
  DepIO::Log("   WriteJreHome(): key = '[KOV]\\", key, "'.");
  DepIO::Log("                   set to: '", dir, "'.");
  if (noCreate) return;
  if (!state.iniOpen) DepIO::Error("internal error: ini file is not opened in WriteKovVersion()", "", "");
  char old[ioIniFile::kMaxLine + 1];
  if (!ioIniFile::GetKeyValue(kSection, key.c_str(), old, sizeof old)) old[0] = '\0';
  std::string oldValue = old;
  SetKey(key, dir);
  LogKey(log, key, oldValue, dir);
}

bool isJreHomeKeyExists(Text version) {
  if (!state.iniOpen) DepIO::Error("internal error: ini file is not opened in isJreHomeKeyExists()", "", "");
  char value[ioIniFile::kMaxLine + 1];
  return ioIniFile::GetKeyValue(kSection, JreKeyOf(TextOf(version)).c_str(), value, sizeof value) != 0;
}

void WriteCloseIni() {
  if (!state.iniOpen) return;
  char name[ioIniFile::kMaxName + 1];
  ioIniFile::QueryIniFileName(name, sizeof name);
  ioIniFile::CloseIniFile();
  state.iniOpen = false;
  std::vector<std::pair<DepIO::File, std::string>> lines = std::move(state.pendingLines);
  state.pendingLines.clear();
  if (std::uint32_t error = ioIniFile::LastWriteError(); error != 0)
    DepIO::Error("Can not write file: ", name, ". " + DepIO::Reason(error) + " It is left as it was.");
  for (const auto& [log, line] : lines) DepIO::WriteStr(log, line);
}

}  // namespace DepRegistry
