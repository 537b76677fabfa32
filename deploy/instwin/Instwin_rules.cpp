// The wizard's rules that need no window (see Instwin.h).
#include <algorithm>

#include "deploy/instwin/Instwin.h"

namespace Instwin {

Point Centred(int screenWidth, int screenHeight, int width, int height) {
  return {screenWidth / 2 - width / 2, screenHeight / 2 - height / 2};
}

Pair PlacedPair(int screenWidth, int screenHeight, int w1, int h1, int w2, int h2) {
  Pair p;
  p.first.left = screenWidth / 2 - w1 / 2;
  p.second.left = screenWidth / 2 - w2 / 2;
  int gap = std::min({h1 / 3, screenHeight / 20, h2 / 3});
  if (h1 + gap + h2 <= screenHeight) {
    p.first.top = screenHeight / 2 - (h1 + gap + h2) / 2;
    p.second.top = p.first.top + h1 + gap;
  } else {
    p.first.top = screenHeight / 2 - h1 / 2;
    p.second.top = screenHeight - screenHeight / 10 - h2;
  }
  return p;
}

void History::Record(std::uint8_t page) {
  if (count_ < static_cast<int>(sizeof pages_)) pages_[count_++] = page;
}

bool History::Back(std::uint8_t& page) {
  if (count_ == 0) return false;
  page = pages_[--count_];
  return true;
}

std::vector<std::string> CandidateEntries(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) entries.push_back(list.substr(start, std::min<std::size_t>(end - start, 259)));
    start = end + 1;
  }
  return entries;
}

std::string NoJrePlaceholder(const std::string& versionName) { return " Can not find JRE - " + versionName; }

const char kBadShortcutName[] =
    "The name of the shortcut may not contain any of the characters \\ / : * ? \" < > |.";

bool IsShortcutNameAllowed(const std::string& name) { return name.find_first_of("\\/:*?\"<>|") == std::string::npos; }

std::string LnkMakerArguments(char mode, const std::string& name, const std::string& targetFolder,
                              const std::string& shortcutTarget) {
  return std::string("\"") + mode + "\" \"" + name + ".lnk\" \"" + targetFolder + "\\" + shortcutTarget + ".exe\"";
}

std::vector<char> LnkMakerModes(bool commonProfile, bool desktop, bool startMenu) {
  std::vector<char> modes;
  if (desktop) modes.push_back(commonProfile ? '1' : '3');
  if (startMenu) modes.push_back(commonProfile ? '2' : '4');
  return modes;
}

}  // namespace Instwin
