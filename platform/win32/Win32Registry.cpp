// The registry: keys and values come from a text fixture in the form of a
// .reg export, named by the environment variable NC_REGISTRY.
//
// The fixture is read afresh by every RegOpenKeyExA, so a process always
// sees the file as it is; an open key keeps the values it had when it was
// opened, as a snapshot (its own changes included).  Every change is
// written back to the file at once.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/Win32Internal.h"

namespace win32 {

namespace {

struct Value {
  std::string name;  // "" for the default value
  DWORD type;
  std::vector<BYTE> data;
};

struct Key {
  std::string path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\..." as written
  std::vector<Value> values;
};

struct Registry {
  bool ok = true;  // false: the fixture could not be read or parsed
  std::vector<Key> keys;
};

constexpr const char* kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Components of a key path, without empty ones.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t end = path.find('\\', i);
    if (end == std::string::npos) end = path.size();
    if (end > i) parts.push_back(path.substr(i, end - i));
    i = end + 1;
  }
  return parts;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

bool IsRoot(const std::string& name) {
  for (const char* r : kRoots)
    if (detail::SameName(name, r)) return true;
  return false;
}

// A quoted string starting at text[i] (the opening quote); '\\' and '\"'
// are escapes.  False when the closing quote is missing.
bool ReadQuoted(const std::string& text, std::size_t& i, std::string& out) {
  out.clear();
  if (i >= text.size() || text[i] != '"') return false;
  for (++i; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      ++i;
      return true;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) c = text[++i];
    out += c;
  }
  return false;
}

bool ParseValue(const std::string& line, Value& v) {
  std::size_t i = 0;
  if (line[0] == '@') {
    v.name.clear();
    i = 1;
  } else if (!ReadQuoted(line, i, v.name)) {
    return false;
  }
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '=') return false;
  ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string rest = line.substr(i);
  if (!rest.empty() && rest[0] == '"') {
    std::string text;
    std::size_t k = 0;
    if (!ReadQuoted(rest, k, text) || !Trim(rest.substr(k)).empty()) return false;
    v.type = REG_SZ;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return true;
  }
  std::size_t colon = rest.find(':');
  if (rest.compare(0, 4, "hex:") == 0 || rest.compare(0, 4, "hex(") == 0) {
    // hex:xx,xx...  (binary) or hex(N):xx,xx...  (a value of type N)
    v.type = REG_BINARY;
    if (rest[3] == '(') {
      std::size_t close = rest.find(')');
      if (close == std::string::npos || close + 1 != colon || close == 4) return false;
      std::string digits = rest.substr(4, close - 4);
      if (digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
      v.type = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
    }
    v.data.clear();
    std::string bytes = rest.substr(colon + 1);
    std::size_t k = 0;
    while (k < bytes.size()) {
      std::size_t end = bytes.find(',', k);
      if (end == std::string::npos) end = bytes.size();
      std::string b = Trim(bytes.substr(k, end - k));
      if (b.empty() || b.size() > 2 || b.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
      v.data.push_back(static_cast<BYTE>(std::stoul(b, nullptr, 16)));
      k = end + 1;
    }
    return true;
  }
  if (rest.compare(0, 6, "dword:") == 0) {
    std::string digits = Trim(rest.substr(6));
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return false;
    DWORD n = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
    v.type = REG_DWORD;
    v.data.clear();
    for (int k = 0; k < 4; ++k) v.data.push_back(static_cast<BYTE>(n >> (8 * k)));
    return true;
  }
  return false;
}

// Sets a value in a key's list: a later value replaces the one of the same
// name (names compare without case), a new name is added at the end.
void PutValue(std::vector<Value>& values, const Value& v) {
  bool replaced = false;
  for (Value& old : values)
    if (detail::SameName(old.name, v.name)) {
      old = v;
      replaced = true;
    }
  if (!replaced) values.push_back(v);
}

Registry Load() {
  Registry reg;
  char name[MAX_PATH * 4];
  DWORD n = GetEnvironmentVariableA("NC_REGISTRY", name, sizeof name);
  if (n == 0 || n >= sizeof name) return reg;  // no fixture: an empty registry
  std::string file = name;
  if (file[0] != '/') file = LinuxPathOf(name);
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) {
    reg.ok = false;
    return reg;
  }
  std::string raw;
  bool first = true;
  while (std::getline(in, raw)) {
    std::string line = Trim(raw);
    // A long hexadecimal value goes on over lines ending with '\'.
    while (!line.empty() && line.back() == '\\' && line[0] != '[' && std::getline(in, raw))
      line = line.substr(0, line.size() - 1) + Trim(raw);
    if (first && (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00")) line.clear();
    first = false;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return Registry{false, {}};
      std::vector<std::string> parts = Components(line.substr(1, line.size() - 2));
      if (parts.empty() || !IsRoot(parts[0])) return Registry{false, {}};
      reg.keys.push_back(Key{Join(parts), {}});
      continue;
    }
    Value v;
    if (reg.keys.empty() || !ParseValue(line, v)) return Registry{false, {}};
    PutValue(reg.keys.back().values, v);
  }
  return reg;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes the registry to the fixture file; false when it cannot.
bool Save(const Registry& reg) {
  char name[MAX_PATH * 4];
  DWORD n = GetEnvironmentVariableA("NC_REGISTRY", name, sizeof name);
  if (n == 0 || n >= sizeof name) return false;
  std::string file = name;
  if (file[0] != '/') file = LinuxPathOf(name);
  std::string text = "REGEDIT4\r\n";
  for (const Key& k : reg.keys) {
    text += "\r\n[" + k.path + "]\r\n";
    for (const Value& v : k.values) {
      text += v.name.empty() ? std::string("@") : Quoted(v.name);
      text += '=';
      bool isText = v.type == REG_SZ && !v.data.empty() && v.data.back() == 0 &&
                    std::memchr(v.data.data(), 0, v.data.size() - 1) == nullptr;
      if (isText) {
        text += Quoted(std::string(v.data.begin(), v.data.end() - 1));
      } else if (v.type == REG_DWORD && v.data.size() == 4) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "dword:%08x",
                      v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<DWORD>(v.data[3]) << 24);
        text += digits;
      } else {
        char head[24];
        if (v.type == REG_BINARY) std::snprintf(head, sizeof head, "hex:");
        else std::snprintf(head, sizeof head, "hex(%x):", v.type);
        text += head;
        for (std::size_t b = 0; b < v.data.size(); ++b) {
          char byte[4];
          std::snprintf(byte, sizeof byte, b == 0 ? "%02x" : ",%02x", v.data[b]);
          text += byte;
        }
      }
      text += "\r\n";
    }
  }
  std::string temp = file + ".new";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) return false;
  }
  return std::rename(temp.c_str(), file.c_str()) == 0;
}

bool SamePath(const std::vector<std::string>& a, const std::vector<std::string>& b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (std::size_t k = 0; k < count; ++k)
    if (!detail::SameName(a[k], b[k])) return false;
  return true;
}

// The values of the key at `path` (merged over repeated sections); false
// when no listed key is the key or lies below it.
bool Find(const Registry& reg, const std::vector<std::string>& path, std::vector<Value>& values) {
  bool exists = false;
  values.clear();
  for (const Key& k : reg.keys) {
    std::vector<std::string> parts = Components(k.path);
    if (!SamePath(parts, path, path.size())) continue;
    exists = true;
    if (parts.size() != path.size()) continue;
    for (const Value& v : k.values) PutValue(values, v);
  }
  return exists;
}

std::set<RegKeyRec*>& OpenKeys() {
  static auto* keys = new std::set<RegKeyRec*>;
  return *keys;
}

}  // namespace

struct RegKeyRec {
  std::vector<std::string> path;
  std::vector<Value> values;
};

namespace {

// The path a handle stands for: an open key's, or a predefined root's.
bool PathOf(HKEY key, std::vector<std::string>& path) {
  for (std::uintptr_t r = 0; r < 4; ++r)
    if (key == reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u) + r)) {
      path = {kRoots[r]};
      return true;
    }
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  if (OpenKeys().count(key) == 0) return false;
  path = key->path;
  return true;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM, HKEY* result) {
  if (result == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::vector<std::string> path;
  if (!PathOf(key, path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (subKey != nullptr) {
    if (subKey[0] == '\\') return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    for (std::string& part : Components(subKey)) path.push_back(part);
  }
  Registry reg = Load();
  if (!reg.ok) return static_cast<LONG>(ERROR_BADDB);
  auto* opened = new RegKeyRec{path, {}};
  if (!Find(reg, path, opened->values)) {
    delete opened;
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  }
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  OpenKeys().insert(opened);
  *result = opened;
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  if (reserved != nullptr || (data != nullptr && size == nullptr)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::vector<Value> values;
  {
    std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
    if (OpenKeys().count(key) != 0) {
      values = key->values;
    } else {
      std::vector<std::string> path;
      if (!PathOf(key, path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
      Registry reg = Load();
      if (!reg.ok) return static_cast<LONG>(ERROR_BADDB);
      Find(reg, path, values);
    }
  }
  std::string name = valueName == nullptr ? "" : valueName;
  for (const Value& v : values) {
    if (!detail::SameName(v.name, name)) continue;
    if (type != nullptr) *type = v.type;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (data != nullptr && *size < needed) {
      *size = needed;
      return static_cast<LONG>(ERROR_MORE_DATA);
    }
    if (data != nullptr && needed > 0) std::memcpy(data, v.data.data(), needed);
    if (size != nullptr) *size = needed;
    return static_cast<LONG>(ERROR_SUCCESS);
  }
  return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
  if (result == nullptr || subKey == nullptr) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  std::vector<std::string> path;
  if (!PathOf(key, path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (subKey[0] == '\\') return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  for (std::string& part : Components(subKey)) path.push_back(part);
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  Registry reg = Load();
  if (!reg.ok) return static_cast<LONG>(ERROR_BADDB);
  auto* opened = new RegKeyRec{path, {}};
  bool existed = Find(reg, path, opened->values);
  if (!existed) {
    reg.keys.push_back(Key{Join(path), {}});
    if (!Save(reg)) {
      delete opened;
      return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
  }
  if (disposition != nullptr) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  OpenKeys().insert(opened);
  *result = opened;
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (reserved != 0 || (data == nullptr && size != 0)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  if (OpenKeys().count(key) == 0) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  Value v;
  v.name = valueName == nullptr ? "" : valueName;
  v.type = type;
  v.data.assign(data, data + size);
  Registry reg = Load();
  if (!reg.ok) return static_cast<LONG>(ERROR_BADDB);
  // The value goes into the last section of the key itself, or a new one.
  Key* section = nullptr;
  for (Key& k : reg.keys) {
    std::vector<std::string> parts = Components(k.path);
    if (parts.size() == key->path.size() && SamePath(parts, key->path, parts.size())) section = &k;
  }
  if (section == nullptr) {
    reg.keys.push_back(Key{Join(key->path), {}});
    section = &reg.keys.back();
  }
  PutValue(section->values, v);
  if (!Save(reg)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  PutValue(key->values, v);
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key) {
  for (std::uintptr_t r = 0; r < 4; ++r)
    if (key == reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u) + r))
      return static_cast<LONG>(ERROR_SUCCESS);
  std::lock_guard<std::recursive_mutex> guard(detail::StateLock());
  if (OpenKeys().erase(key) == 0) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  delete key;
  return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace win32
