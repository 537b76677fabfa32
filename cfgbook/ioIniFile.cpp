#include "cfgbook/ioIniFile.h"

#include <cstring>
#include <string>
#include <string_view>

#include "cfgbook/ioIniLib.h"
#include "natcomp/util/Module.h"
#include "platform/win32/Win32.h"

namespace ioIniFile {

using ioIniLib::File;
using ioIniLib::Item;

namespace {

constexpr std::uint8_t kEndOfFile = 26;
constexpr int kMaxPathVariable = 8192;

struct State {
  const char* lineEnd = "\r\n";
  File file = nullptr;
  Item* list = nullptr;
  bool changed = false;
  bool writable = false;  // opened with write access (or created)
  char name[kMaxName + 1] = "";
  char roName[kMaxName + 1] = "";
  // The last file found that does not read as a configuration file, and
  // the line at fault (1 is the header line).
  char damagedName[kMaxName + 1] = "";
  std::int32_t damagedLine = 0;
  // Why the last write-back failed (0: it did not).
  std::uint32_t writeError = 0;
};

State state;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Characters of a section or key name.
bool IsNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x20 && c != ' ' && c != '=' && c != ']';
}

// ---- lookup -----------------------------------------------------------------

Item* FindSection(const char* section) {
  if (section == nullptr) return nullptr;
  for (Item* it = state.list; it != nullptr; it = it->next)
    if (it->value == nullptr && ioIniLib::cStrCmp(it->name, section) == 0) return it;
  return nullptr;
}

// The key item and the item before it (for unlinking).
Item* FindKey(const char* section, const char* key, Item** before = nullptr) {
  Item* s = FindSection(section);
  if (s == nullptr || key == nullptr) return nullptr;
  Item* prev = s;
  for (Item* it = s->next; it != nullptr && it->value != nullptr; prev = it, it = it->next)
    if (ioIniLib::cStrCmp(it->name, key) == 0) {
      if (before != nullptr) *before = prev;
      return it;
    }
  return nullptr;
}

void ResetState() {
  ioIniLib::DisposeItemList(state.list);
  state.list = nullptr;
  state.changed = false;
  state.writable = false;
  state.name[0] = '\0';
}

// ---- reading ----------------------------------------------------------------

enum class LineKind { kLine, kEndOfFile, kTooLong };

// Reads one line (without its end) into `line`.  CR LF, LF and CR end a
// line; the character after a CR is taken as its partner and dropped.  A
// byte 0x1A ends the file, also in the middle of a line (which is then the
// last one): `ended` keeps that for the next call.
LineKind ReadLine(File f, std::string& line, bool& ended) {
  line.clear();
  if (ended) return LineKind::kEndOfFile;
  bool any = false;
  for (;;) {
    std::uint8_t c = ioIniLib::FReadChar(f);
    if (c == kEndOfFile) {
      ended = true;
      return any ? LineKind::kLine : LineKind::kEndOfFile;
    }
    any = true;
    if (c == '\r') {
      ioIniLib::FReadChar(f);
      return LineKind::kLine;
    }
    if (c == '\n') return LineKind::kLine;
    if (static_cast<int>(line.size()) == kMaxLine) return LineKind::kTooLong;
    line += static_cast<char>(c);
  }
}

// The name starting at `i` (advanced past it); empty when there is none.
std::string_view ScanName(std::string_view l, std::size_t& i) {
  std::size_t start = i;
  while (i < l.size() && IsNameChar(l[i])) ++i;
  return l.substr(start, i - start);
}

void SkipBlanks(std::string_view l, std::size_t& i) {
  while (i < l.size() && IsBlank(l[i])) ++i;
}

Item* NewItem(std::string_view name, const std::string_view* value) {
  Item* item = ioIniLib::AllocItem();
  if (item == nullptr) return nullptr;
  std::string n(name);
  item->name = ioIniLib::AllocString(n.c_str());
  if (value != nullptr) {
    std::string v(*value);
    item->value = ioIniLib::AllocString(v.c_str());
  }
  if (item->name == nullptr || (value != nullptr && item->value == nullptr)) {
    ioIniLib::DisposeItemList(item);
    return nullptr;
  }
  return item;
}

// Loads a whole file; false (with nothing kept) when it is no
// configuration file, `badLine` then naming the line at fault.
bool ReadIniFile(File f, Item*& list, std::int32_t& badLine) {
  list = nullptr;
  std::string line;
  bool ended = false;
  badLine = 1;
  if (ReadLine(f, line, ended) != LineKind::kLine || line != kHeader) return false;
  Item** tail = &list;
  bool sectionSeen = false;
  for (;;) {
    ++badLine;
    LineKind kind = ReadLine(f, line, ended);
    if (kind == LineKind::kEndOfFile) return true;
    bool ok = kind == LineKind::kLine;
    std::string_view l = line;
    std::size_t i = 0;
    SkipBlanks(l, i);
    Item* item = nullptr;
    if (ok && (i == l.size() || l[i] == '#')) continue;  // blank or comment
    if (ok && l[i] == '.') return true;                  // end line
    if (ok && l[i] == '[') {
      ++i;
      SkipBlanks(l, i);
      std::string_view name = ScanName(l, i);
      SkipBlanks(l, i);
      ok = !name.empty() && i < l.size() && l[i] == ']';
      if (ok) item = NewItem(name, nullptr);
      sectionSeen = true;
    } else if (ok) {
      std::string_view name = ScanName(l, i);
      SkipBlanks(l, i);
      ok = !name.empty() && sectionSeen && i < l.size() && l[i] == '=';
      if (ok) {
        ++i;
        SkipBlanks(l, i);
        ok = i < l.size() && l[i] == '"';
      }
      if (ok) {
        std::size_t close = l.find('"', i + 1);
        std::string_view value = l.substr(i + 1, close - i - 1);
        // A NUL cannot be carried by the NUL-terminated value.
        ok = close != std::string_view::npos && value.find('\0') == std::string_view::npos;
        if (ok) item = NewItem(name, &value);
      }
    }
    if (item == nullptr) {
      ioIniLib::DisposeItemList(list);
      list = nullptr;
      return false;
    }
    *tail = item;
    tail = &item->next;
  }
}

// ---- writing ----------------------------------------------------------------

// Whether a name reads back as the same section or key name.
bool ValidName(const char* s) {
  if (s == nullptr || *s == '\0') return false;
  for (const char* p = s; *p != '\0'; ++p)
    if (!IsNameChar(*p)) return false;
  return true;
}

bool ValidSection(const char* section) {
  return ValidName(section) && std::strlen(section) + 2 <= kMaxLine;
}

// Whether the key line written for key and value reads back as that key:
// a name that does not look like a comment, end or section line, and a
// value without a quote, a line end or an end-of-file byte, all on one
// line of at most kMaxLine characters.
bool ValidKey(const char* key, const char* value) {
  if (!ValidName(key) || key[0] == '#' || key[0] == '.' || key[0] == '[' || value == nullptr) return false;
  std::size_t len = 0;
  for (const char* p = value; *p != '\0'; ++p, ++len)
    if (*p == '"' || *p == '\r' || *p == '\n' || *p == static_cast<char>(kEndOfFile)) return false;
  return std::strlen(key) + 5 + len <= kMaxLine;
}

std::string WrittenForm() {
  std::string text = kHeader;
  text += state.lineEnd;
  for (Item* it = state.list; it != nullptr; it = it->next) {
    if (it->value == nullptr) {
      text += '[';
      text += it->name;
      text += ']';
    } else {
      text += it->name;
      text += " = \"";
      text += it->value;
      text += '"';
    }
    text += state.lineEnd;
  }
  text += '.';
  text += state.lineEnd;
  return text;
}

// Writes the whole text into a channel from its start and ends the file
// there; the system's error code, 0 when all went well.
std::uint32_t WriteWhole(File f, const std::string& text) {
  ioIniLib::FSeek(f, 0);
  ioIniLib::FWriteString(f, text.c_str());
  ioIniLib::FTruncate(f);
  if (!ioIniLib::FFailed(f) && !ioIniLib::FFlush(f)) return win32::GetLastError() ? win32::GetLastError() : 1;
  return ioIniLib::FFailed(f) ? (ioIniLib::FErrorCode(f) ? ioIniLib::FErrorCode(f) : 1) : 0;
}

// Writes the list back.  The text is first written whole under a temporary
// name in the file's directory, so that a full disk or any other failure is
// found before the file is touched.  A file with one name is then replaced
// by the new one (the file replaced is the one the open file is, so that a
// symbolic link to it stays a link, and the new file keeps the old one's
// permissions and owner); a file with more names (hard links) is rewritten
// in place, so that every name keeps reading the same file.  The open file
// is closed either way, last (which lets its lock go); a failure leaves the
// old file as it was and its reason in writeError.
void WriteBack() {
  std::string name = ioIniLib::FFinalName(state.file);
  if (name.empty()) name = state.name;
  std::size_t cut = name.find_last_of("\\/:");
  const std::string dir = cut == std::string::npos ? std::string(".") : name.substr(0, cut + 1);
  const std::string text = WrittenForm();
  std::uint32_t error = 0;
  char temp[win32::MAX_PATH];
  bool haveTemp = win32::GetTempFileNameA(dir.c_str(), "ini", 0, temp) != 0;
  if (!haveTemp) error = win32::GetLastError() ? win32::GetLastError() : 1;
  if (haveTemp) {
    File t = ioIniLib::FOpen(temp, win32::MAX_PATH, 'w');
    error = t == nullptr ? (win32::GetLastError() ? win32::GetLastError() : 1) : WriteWhole(t, text);
    ioIniLib::FClose(t);
  }
  ioIniLib::FileIdentity id;
  bool linked = ioIniLib::FIdentity(state.file, id) && id.links > 1;
  if (error == 0 && linked) {
    // The space the new text needs was there a moment ago: give it back
    // and write the text over the old one.
    win32::DeleteFileA(temp);
    haveTemp = false;
    error = WriteWhole(state.file, text);
  }
  // Replaced while still open, so that the lock is let go only once the
  // new file stands under the name.
  if (error == 0 && haveTemp && !win32::ReplaceFileA(name.c_str(), temp, nullptr, 0, nullptr, nullptr))
    error = win32::GetLastError() ? win32::GetLastError() : 1;
  ioIniLib::FClose(state.file);
  state.file = nullptr;
  if (haveTemp && error != 0) win32::DeleteFileA(temp);
  state.writeError = error;
}

// Notes a file that does not read as a configuration file.
void NoteDamaged(const std::string& name, std::int32_t line) {
  ioIniLib::cStrAssignN(name.c_str(), state.damagedName, sizeof state.damagedName);
  state.damagedLine = line;
}

// Opens and loads one file: 0 loaded (and open), 1 missing, 2 not
// writable when write access is wanted, 3 no configuration file.  With
// write access the file stays locked until it is closed, and it is read
// under the lock, so that two programs changing one file one after the
// other each see the other's change; should the file have been replaced
// while this one waited for the lock, the new one is opened.
std::int32_t OpenOne(const std::string& full, std::int32_t write) {
  const std::int32_t len = static_cast<std::int32_t>(full.size());
  File f = ioIniLib::FOpen(full.c_str(), len, 'r');
  if (f == nullptr) return 1;
  Item* list = nullptr;
  std::int32_t badLine = 0;
  bool loaded = ReadIniFile(f, list, badLine);
  if (!loaded) {
    ioIniLib::FClose(f);
    NoteDamaged(full, badLine);
    return 3;
  }
  if (write) {
    ioIniLib::FClose(f);
    ioIniLib::DisposeItemList(list);
    list = nullptr;
    for (int tries = 0;; ++tries) {
      f = ioIniLib::FOpen(full.c_str(), len, 'w');
      if (f == nullptr) {
        ioIniLib::cStrAssignN(full.c_str(), state.roName, sizeof state.roName);
        return 2;
      }
      ioIniLib::FLock(f);
      // Still the file of that name?
      ioIniLib::FileIdentity locked, now;
      File check = ioIniLib::FOpen(full.c_str(), len, 'r');
      bool same = check != nullptr && ioIniLib::FIdentity(f, locked) && ioIniLib::FIdentity(check, now) &&
                  locked.SameFile(now);
      ioIniLib::FClose(check);
      if (same || tries == 100) break;
      ioIniLib::FClose(f);
    }
    if (!ReadIniFile(f, list, badLine)) {
      ioIniLib::FClose(f);
      NoteDamaged(full, badLine);
      return 3;
    }
    ioIniLib::FSeek(f, 0);
  }
  state.file = f;
  state.list = list;
  state.writable = write != 0;
  ioIniLib::cStrAssignN(full.c_str(), state.name, sizeof state.name);
  return 0;
}

}  // namespace

void Init() {
  NC_INIT_ONCE();
  ioIniLib::Init();
  init();
}

void init() {
  if (state.file != nullptr) ioIniLib::FClose(state.file);
  ioIniLib::DisposeItemList(state.list);
  state = State{};
}

void CloseIniFile() {
  state.writeError = 0;
  if (state.file != nullptr) {
    if (state.changed && state.writable) WriteBack();
    else ioIniLib::FClose(state.file);
    state.file = nullptr;
  }
  ResetState();
}

std::int32_t OpenIniFile(const char* name, std::int32_t write) {
  CloseIniFile();
  NoteDamaged("", 0);
  if (name == nullptr || *name == '\0') return 1;
  char path[kMaxPathVariable + 1];
  ioIniLib::EnvString("path", 5, path, sizeof path);
  std::size_t i = 0;
  std::size_t len = std::strlen(path);
  while (i < len) {
    while (i < len && (path[i] == ' ' || path[i] == '\t' || path[i] == ';')) ++i;
    if (i >= len) break;
    std::size_t end = i;
    while (end < len && path[end] != ';') ++end;
    std::string full(path + i, end - i);
    i = end;
    for (char& c : full)
      if (c == '/') c = '\\';
    if (full.back() != '\\') full += '\\';
    full += name;
    if (full.size() > static_cast<std::size_t>(kMaxName)) continue;  // no room for the name
    switch (OpenOne(full, write)) {
      case 0: return 0;
      case 2: return 2;
      default: break;  // missing, or no configuration file: the next directory
    }
  }
  return 1;
}

std::int32_t OpenIniFileAt(const char* name, std::int32_t write) {
  CloseIniFile();
  NoteDamaged("", 0);
  if (name == nullptr || *name == '\0' || std::strlen(name) > static_cast<std::size_t>(kMaxName)) return 1;
  return OpenOne(name, write);
}

std::uint32_t LastWriteError() { return state.writeError; }

std::int32_t _queryDamagedIniFile(char* buf) {
  ioIniLib::cStrAssignN(state.damagedName, buf, kMaxName + 1);
  return state.damagedName[0] != '\0' ? state.damagedLine : 0;
}

std::int32_t CreateIniFile(const char* name) {
  CloseIniFile();
  if (name == nullptr || std::strlen(name) > static_cast<std::size_t>(kMaxName)) return 0;
  File f = ioIniLib::FOpen(name, kMaxName + 1, 'c');
  if (f == nullptr) return 0;
  state.file = f;
  state.writable = true;
  ioIniLib::cStrAssignN(name, state.name, sizeof state.name);
  return 1;
}

std::int32_t GetKeyValue(const char* section, const char* key, char* buf, std::int32_t size) {
  Item* k = FindKey(section, key);
  ioIniLib::cStrAssignN(k != nullptr ? k->value : "", buf, size);
  return k != nullptr ? 1 : 0;
}

std::int32_t SetKeyValue(const char* section, const char* key, const char* value) {
  if (!ValidSection(section) || !ValidKey(key, value)) return 0;
  char* copy = ioIniLib::AllocString(value);
  if (copy == nullptr) return 0;
  Item* s = FindSection(section);
  if (s == nullptr) {
    s = NewItem(section, nullptr);
    if (s == nullptr) {
      ioIniLib::DisposeString(copy);
      return 0;
    }
    Item** tail = &state.list;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = s;
  }
  Item* k = FindKey(section, key);
  if (k == nullptr) {
    k = ioIniLib::AllocItem();
    char* keyCopy = ioIniLib::AllocString(key);
    if (k == nullptr || keyCopy == nullptr) {
      ioIniLib::Deallocate(k);
      ioIniLib::DisposeString(keyCopy);
      ioIniLib::DisposeString(copy);
      return 0;
    }
    k->name = keyCopy;
    k->next = s->next;
    s->next = k;
  }
  ioIniLib::DisposeString(k->value);
  k->value = copy;
  state.changed = true;
  return 1;
}

std::int32_t DeleteKey(const char* section, const char* key) {
  Item* before = nullptr;
  Item* k = FindKey(section, key, &before);
  if (k == nullptr) return 0;
  before->next = k->next;
  k->next = nullptr;
  ioIniLib::DisposeItemList(k);
  state.changed = true;
  return 1;
}

std::int32_t GetNumberOfKeys(const char* section) {
  Item* s = FindSection(section);
  if (s == nullptr) return -1;
  std::int32_t n = 0;
  for (Item* it = s->next; it != nullptr && it->value != nullptr; it = it->next) ++n;
  return n;
}

std::int32_t GetKeyByIndex(const char* section, std::int32_t index, char* name, std::int32_t nameSize,
                           char* value, std::int32_t valueSize) {
  Item* s = FindSection(section);
  Item* it = s != nullptr && index >= 0 ? s->next : nullptr;
  for (; it != nullptr && it->value != nullptr && index > 0; it = it->next) --index;
  bool found = it != nullptr && it->value != nullptr;
  ioIniLib::cStrAssignN(found ? it->name : "", name, nameSize);
  ioIniLib::cStrAssignN(found ? it->value : "", value, valueSize);
  return found ? 1 : 0;
}

std::int32_t QueryIniFileName(char* buf, std::int32_t size) {
  bool open = state.file != nullptr;
  ioIniLib::cStrAssignN(open ? state.name : "", buf, size);
  return open ? 1 : 0;
}

void _queryROIniFileName(char* buf) { ioIniLib::cStrAssignN(state.roName, buf, kMaxName + 1); }

}  // namespace ioIniFile
