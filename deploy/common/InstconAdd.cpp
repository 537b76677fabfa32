#include "deploy/common/InstconAdd.h"

#include <cstring>
#include <string_view>

#include "deploy/common/DepIO.h"
#include "deploy/common/DepRegistry.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace InstconAdd {

namespace {

struct State {
  std::string kovHome;  // empty, or ending with '\'
  std::string target;   // empty (the current directory), or ending with '\'
};

State state;

std::string_view TextOf(Text t) { return {t.data(), strnlen(t.data(), t.size())}; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string DirectoryOf(Text dir) {
  std::string d(TextOf(dir));
  if (!d.empty() && d.back() != '\\' && d.back() != '/') d += '\\';
  if (d.size() >= kMaxPath) DepIO::Error("Too long directory name: '", d, "'.");
  return d;
}

std::string Under(const std::string& dir, Text nameText) {
  std::string_view name = TextOf(nameText);
  if (std::string why = WhyUnsafe(nameText); !why.empty())
    DepIO::Error("Bad file name in package: '", std::string(name), "'. " + why);
  std::string path = dir + std::string(name);
  if (path.size() > kMaxPath) DepIO::Error("Too long file name in package: '", path, "'.");
  return path;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  PeekExe::Init();
  DepRegistry::Init();
  state = State{};
}

void Reset() {
  DepRegistry::Reset();
  state = State{};
}

std::uint32_t ParseVersionId(Text text) {
  std::size_t len = strnlen(text.data(), text.size());
  std::uint64_t n = 0;
  for (std::size_t k = 0; k < len && text[k] >= '0' && text[k] <= '9'; ++k) {
    n = n * 10 + static_cast<std::uint64_t>(text[k] - '0');
    if (n > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(n);
}

void CheckJdk(const PeekExe::VERSIONSTAMP& stamp) {
  char home[DepRegistry::kMaxPath + 1];
  if (DepRegistry::FindJreHomeInIni(home, stamp.jdkIndex)) return;
  if (DepRegistry::FindJavaHome(home, stamp.jdkIndex)) return;
  DepIO::Error("You should have JDK(JRE) ", stamp.jdkVersion, " installed to deploy this package.");
}

bool IsAbsPath(std::span<char> path) {
  std::size_t len = strnlen(path.data(), path.size());
  if (len < 3) return false;
  for (std::size_t i = 0; i < len; ++i)
    if (path[i] == '/') path[i] = '\\';
  if (!IsLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  for (std::size_t i = 2; i < len; ++i) {
    if (path[i] == ':') return false;
    if (path[i] == '\\' && i + 1 < len && path[i + 1] == '\\') return false;
  }
  return true;
}

void SetKovHomeDir(Text dir) { state.kovHome = DirectoryOf(dir); }
void SetTargetDir(Text dir) { state.target = DirectoryOf(dir); }
const std::string& KovHomeDir() { return state.kovHome; }
const std::string& TargetDir() { return state.target; }

bool IsSafeName(Text nameText) { return WhyUnsafe(nameText).empty(); }

std::string WhyUnsafe(Text nameText) {
  std::string_view name = TextOf(nameText);
  if (name.empty()) return "The name is empty.";
  // Every component must be a name Windows keeps as written: none empty
  // (so no leading '\' and no "\\server"), no ':' (so no drive), none
  // ending in a dot or a blank (so no "..", which Windows would also read
  // into "..." or ".. "), no device name, wildcard or control character.
  std::size_t i = 0;
  while (i <= name.size()) {
    std::size_t end = name.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = name.size();
    std::string part(name.substr(i, end - i));
    if (!win32::IsValidFileName(part)) {
      if (part.empty()) return "It starts at the root of a drive, names a network share or holds an empty folder name.";
      if (part.find(':') != std::string::npos) return "It names a drive.";
      if (part == "." || part == "..") return "It leaves the folder it is installed into.";
      if (part.back() == '.' || part.back() == ' ') return "A part of it ends in a dot or a blank, which Windows drops.";
      std::string stem = part.substr(0, part.find('.'));
      for (char& c : stem)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      while (!stem.empty() && stem.back() == ' ') stem.pop_back();
      bool device = stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
                    stem == "CONOUT$" ||
                    (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
                     stem[3] >= '0' && stem[3] <= '9');
      if (device) return "'" + part + "' is the name of a device.";
      return "It holds a character Windows does not allow in file names.";
    }
    i = end + 1;
  }
  return "";
}

std::string KovHomePath(Text name) { return Under(state.kovHome, name); }
std::string TargetPath(Text name) { return Under(state.target, name); }

std::string JrePath(Text name, const PeekExe::VERSIONSTAMP& stamp) {
  return Under(state.kovHome + "bin\\JRE" + stamp.jdkVersion + "\\", name);
}

bool Q_Replace(Text pathText, Text numberText) {
  std::string path(TextOf(pathText));
  DepIO::Log("  Q_Replace(): compare old version of '", path, "' with the new one.");
  PeekExe::VERSIONSTAMP installed;
  if (!PeekExe::ReadStamp(path, installed)) {
    DepIO::Warning("Can not detect version of ", path, " - leave it as is.");
    return false;
  }
  DepIO::LogInt("               old JDK version id = ",
                static_cast<std::int32_t>((static_cast<std::uint32_t>(installed.major) << 16) | installed.minor), ".");
  std::uint32_t n = ParseVersionId(numberText);
  PeekExe::VERSIONSTAMP offered;
  if (!PeekExe::DecodeStamp(static_cast<std::uint16_t>(n >> 16), static_cast<std::uint16_t>(n & 0xFFFF), offered)) {
    DepIO::Warning("Bad version info in archive. File ", path, " - leave it as is.");
    return false;
  }
  DepIO::LogInt("               new JDK version id = ", static_cast<std::int32_t>(n), ".");
  if (installed.version < offered.version) {
    DepIO::Log("               ==> Replace.", "", "");
    return true;
  }
  DepIO::Log("               ==> Leave old file.", "", "");
  return false;
}

}  // namespace InstconAdd
