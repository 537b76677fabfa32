// Instwin, the windowed setup: a package head whose wizard (splash,
// licence, Java runtime and folder pages, install progress) installs the
// package through the install engine (DepInside), then makes the shortcuts
// and sees to PATH.
//
// This header holds the wizard's rules that need no window: where windows
// are placed, the pages' history for "Previous", the Java runtime list's
// entries and the shortcut helper's command lines.  The dialogs themselves
// are the Windows build's (Instwin.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Instwin {

// ---- placement -------------------------------------------------------------------

struct Point {
  int left = 0;
  int top = 0;
  bool operator==(const Point&) const = default;
};

// A window w x h centred on a screen W x H (halves rounded down).
Point Centred(int screenWidth, int screenHeight, int width, int height);

// A pair of windows, both centred horizontally: one above the other with a
// gap (the least of h1/3, H/20 and h2/3), centred together when they fit
// the screen's height; else the first centred alone and the second's top
// at H - H/10 - h2.
struct Pair {
  Point first, second;
};
Pair PlacedPair(int screenWidth, int screenHeight, int w1, int h1, int w2, int h2);

// ---- the pages' history ----------------------------------------------------------

// The pages shown before, in order, for "Previous" (16 entries at most).
class History {
public:
  void Record(std::uint8_t page);
  // Moves back to the last page recorded; false (and no change) when none.
  bool Back(std::uint8_t& page);
  int Count() const { return count_; }

private:
  std::uint8_t pages_[16] = {};
  int count_ = 0;
};

// ---- the Java runtime page -------------------------------------------------------

// The entries of a ';'-separated candidate list: empty pieces skipped, each
// cut to 259 characters.
std::vector<std::string> CandidateEntries(const std::string& list);
// The list's one entry when no candidate exists.
std::string NoJrePlaceholder(const std::string& versionName);

// ---- shortcuts -------------------------------------------------------------------

// Whether a shortcut name holds none of the characters Windows forbids in
// file names (\ / : * ? " < > |); the helper's command line puts it
// between double quotes, so such a name could not reach it as typed.
bool IsShortcutNameAllowed(const std::string& name);
// The message shown (titled "Incorrect directory") for a name that is not.
extern const char kBadShortcutName[];

// The helper's arguments for one place: the mode in double quotes, then
// the link name (the name and ".lnk", quoted) and the target (the target
// folder, '\', the shortcut target and ".exe", quoted).
std::string LnkMakerArguments(char mode, const std::string& name, const std::string& targetFolder,
                              const std::string& shortcutTarget);
// The modes of the helper's runs, the Desktop first: 1 (Desktop) and 2
// (Start Menu) for the common profile, 3 and 4 for the personal one.
std::vector<char> LnkMakerModes(bool commonProfile, bool desktop, bool startMenu);

}  // namespace Instwin
