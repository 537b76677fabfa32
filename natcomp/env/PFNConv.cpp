#include "natcomp/env/PFNConv.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace PFNConv {

char hostFS[8] = {};

namespace {

// Reads a source array: the end of the array reads as NUL.
struct Src {
  Chars a;
  char operator()(std::int32_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)] : '\0';
  }
  std::int32_t Length() const {
    return static_cast<std::int32_t>(strnlen(a.data(), a.size()));
  }
};

// Writes into a result array while there is room and counts every
// character it would write.
struct Sink {
  Out r;
  std::int32_t n = 0;
  void Put(char c) {
    if (static_cast<std::size_t>(n) < r.size()) r[static_cast<std::size_t>(n)] = c;
    ++n;
  }
  void Put(const char* text) {
    while (*text) Put(*text++);
  }
};

bool Is(Chars fileSys, const char* what) {
  return std::string_view(fileSys.data(), strnlen(fileSys.data(), fileSys.size())) == what;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void FromVMS(const Src& s, Sink& out) {
  std::int32_t i = 0;
  bool dir = false;
  if (s(0) == '[') {
    dir = true;
    i = 1;
  } else {
    while (s(i) != '\0') {
      char c = s(i);
      if (c == '[' && i > 0 && s(i - 1) == ':') {
        dir = true;
        ++i;
        break;
      }
      if (c != '"') out.Put(c);
      ++i;
    }
  }
  if (dir) {
    switch (s(i)) {
      case '.':
        out.Put('.');
        ++i;
        if (s(i) != ']') out.Put('/');
        break;
      case ']':
        out.Put('.');
        break;
      case '-':
        break;
      default:
        out.Put('/');
        break;
    }
    while (s(i) != '\0' && s(i) != ']') {
      char c = s(i);
      if (c == '.')
        out.Put('/');
      else if (c == '-')
        out.Put("..");
      else if (c != '"')
        out.Put(c);
      ++i;
    }
    if (s(i) == ']') {
      out.Put('/');
      ++i;
    }
    for (; s(i) != '\0'; ++i)
      if (s(i) != '"') out.Put(s(i));
  }
}

void ToVMS(const Src& s, Sink& out) {
  std::int32_t len = s.Length();
  std::int32_t firstSlash = len;
  for (std::int32_t i = 0; i < len; ++i)
    if (s(i) == '/') {
      firstSlash = i;
      break;
    }
  std::int32_t start = 0;
  for (std::int32_t i = firstSlash - 1; i >= 0; --i)
    if (s(i) == ':') {
      for (std::int32_t k = 0; k <= i; ++k) out.Put(s(k));
      start = i + 1;
      break;
    }
  std::int32_t lastSlash = -1;
  for (std::int32_t i = len - 1; i >= start; --i)
    if (s(i) == '/') {
      lastSlash = i;
      break;
    }
  std::int32_t i = start;
  if (lastSlash == start) {
    // A file in the root: the master directory.
    out.Put("[000000]");
    i = lastSlash + 1;
  } else if (lastSlash > start) {
    out.Put('[');
    if (s(i) == '/') {
      ++i;  // absolute
    } else if (s(i) == '.' && s(i + 1) == '/') {
      ++i;  // "./": the "/" gives "."
    } else if (s(i) != '.') {
      out.Put('.');  // relative
    }
    while (i < lastSlash) {
      if (s(i) == '.' && s(i + 1) == '.') {
        out.Put('-');
        i += 2;
      } else {
        out.Put(s(i) == '/' ? '.' : s(i));
        ++i;
      }
    }
    out.Put(']');
    i = lastSlash + 1;
  }
  for (; s(i) != '\0'; ++i) out.Put(s(i));
}

// The Windows form (sep '\\', drive letters) or the cut UNIX form.
void ToComponents(const Src& s, Sink& out, char sep, bool drives, bool cut) {
  std::int32_t i = 0;
  if (drives && IsLetter(s(0)) && s(1) == ':') {
    out.Put(s(0));
    out.Put(s(1));
    i = 2;
  }
  if (s(i) == '/') {
    out.Put(sep);
    ++i;
  }
  for (;;) {
    std::int32_t n = 0;
    for (; s(i) != '\0' && s(i) != '.' && s(i) != '/'; ++i, ++n)
      if (!cut || n < 8) out.Put(s(i));
    if (s(i) == '.') {
      out.Put('.');
      ++i;
      std::int32_t m = 0;
      for (; s(i) != '\0' && s(i) != '/'; ++i, ++m)
        if (!cut || m < 3) out.Put(s(i));
    }
    if (s(i) != '/') break;
    out.Put(sep);
    ++i;
  }
}

// Copies [pos, pos+len) of the name into a result array, cut to its
// capacity and NUL-terminated.
void CopyPart(const Src& s, std::int32_t pos, std::int32_t len, Out r) {
  if (r.empty()) return;
  std::size_t n = 0;
  for (; n + 1 < r.size() && static_cast<std::int32_t>(n) < len; ++n)
    r[n] = s(pos + static_cast<std::int32_t>(n));
  r[n] = '\0';
}

std::int32_t SizeOf(void (*conv)(Chars, Chars, Out, std::int32_t&), Chars fileSys, Chars name) {
  char one[1];
  std::int32_t size = 0;
  conv(fileSys, name, Out(one, 1), size);
  return size;
}

}  // namespace

void CaseForFS(Chars fileSys, Chars name, Out result) {
  Src s{name};
  bool keep = Is(fileSys, "UNIX");
  Sink out{result};
  std::int32_t len = s.Length();
  for (std::int32_t i = 0; i < len; ++i) {
    char c = s(i);
    out.Put(!keep && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  out.Put('\0');
}

void ConvertFromFS(Chars fileSys, Chars name, Out result, std::int32_t& size) {
  // Convert a copy: the source and the result may be the same array.
  std::vector<char> copy(name.begin(), name.end());
  Src s{Chars(copy.data(), copy.size())};
  Sink out{result};
  if (Is(fileSys, "VMS")) {
    FromVMS(s, out);
  } else {
    bool unix = Is(fileSys, "UNIX");
    for (std::int32_t i = 0; s(i) != '\0'; ++i) {
      char c = s(i);
      if (c == '"') continue;
      out.Put(!unix && c == '\\' ? '/' : c);
    }
  }
  out.Put('\0');
  size = out.n;
}

void ConvertToFS(Chars fileSys, Chars name, Out result, std::int32_t& size) {
  std::vector<char> copy(name.begin(), name.end());
  Src s{Chars(copy.data(), copy.size())};
  Sink out{result};
  if (Is(fileSys, "VMS")) {
    ToVMS(s, out);
  } else if (Is(fileSys, "UNIX")) {
    for (std::int32_t i = 0; s(i) != '\0'; ++i) out.Put(s(i));
  } else {
    ToComponents(s, out, '\\', true, Is(fileSys, "FATFS"));
  }
  out.Put('\0');
  size = out.n;
}

void HostToPortable(Chars name, Out result) {
  std::int32_t size;
  ConvertFromFS(hostFS, name, result, size);
}

std::int32_t HostToPortableSize(Chars name) { return SizeOf(ConvertFromFS, hostFS, name); }

void PortableToHost(Chars name, Out result) {
  std::int32_t size;
  ConvertToFS(hostFS, name, result, size);
}

std::int32_t PortableToHostSize(Chars name) { return SizeOf(ConvertToFS, hostFS, name); }

void PortableToFS(Chars fileSys, Chars name, Out result) {
  std::int32_t size;
  ConvertToFS(fileSys, name, result, size);
}

std::int32_t PortableToFSSize(Chars fileSys, Chars name) {
  return SizeOf(ConvertToFS, fileSys, name);
}

void BuildName(Chars dir, Chars name, Chars ext, Out result) {
  Src d{dir}, nm{name}, ex{ext};
  NC_ASSERT(nm.Length() > 0);
  std::size_t cap = result.size();
  std::size_t n = 0;
  auto putChecked = [&](char c) { result[static_cast<std::size_t>(nc::Idx(n, cap))] = c, ++n; };

  // The prefix (drive, network path, root) is never removed.
  std::int32_t i = 0;
  if (d(0) != '\0' && d(1) == ':') {
    putChecked(d(0));
    putChecked(d(1));
    i = 2;
  } else if (d(0) == '/' && d(1) == '/') {
    putChecked('/');
    putChecked('/');
    i = 2;
  }
  if (d(i) == '/') {
    putChecked('/');
    ++i;
  }
  const std::size_t prefix = n;
  std::vector<std::size_t> starts;  // where each written component begins
  std::int32_t len = d.Length();
  while (i < len) {
    std::int32_t e = i;
    while (e < len && d(e) != '/') ++e;
    std::int32_t clen = e - i;
    bool dot = clen == 1 && d(i) == '.';
    bool dotdot = clen == 2 && d(i) == '.' && d(i + 1) == '.';
    if (clen == 0 || dot) {
      // skipped
    } else if (dotdot && n > prefix &&
               !(n - starts.back() == 3 && result[starts.back()] == '.' &&
                 result[starts.back() + 1] == '.')) {
      n = starts.back();
      starts.pop_back();
    } else {
      starts.push_back(n);
      for (std::int32_t k = i; k < e; ++k) putChecked(d(k));
      putChecked('/');
    }
    i = e + 1;
  }
  // Name and extension are cut at the end of the result; the NUL must fit.
  auto put = [&](char c) {
    if (n < cap) result[n++] = c;
  };
  std::int32_t nlen = nm.Length();
  for (std::int32_t k = 0; k < nlen; ++k) put(nm(k));
  std::int32_t e0 = ex(0) == '.' ? 1 : 0;
  std::int32_t elen = ex.Length();
  if (elen > e0) {
    put('.');
    for (std::int32_t k = e0; k < elen; ++k) put(ex(k));
  }
  putChecked('\0');
}

void ParseName(Chars name, NameParts& parts) {
  parts = NameParts{};
  Src s{name};
  std::int32_t len = s.Length();
  if (len == 0) return;
  std::int32_t i = len - 1;
  while (i > 0 && !(s(i) == '.' || s(i) == '/' || (s(i) == ':' && i == 1))) --i;
  std::int32_t nameEnd = len;
  if (s(i) == '.') {
    parts.extPos = i + 1;
    parts.extLen = len - i - 1;
    nameEnd = i;
  }
  std::int32_t j = nameEnd - 1;
  while (j > 0 && !(s(j) == '/' || (s(j) == ':' && j == 1))) --j;
  if (j >= 0 && (s(j) == '/' || (s(j) == ':' && j == 1))) {
    parts.namePos = j + 1;
    if (j == 0 || (j == 1 && s(1) == ':'))
      parts.dirLen = j + 1;  // "/" at 0, or "D:"
    else if (j == 2 && s(1) == ':')
      parts.dirLen = 3;  // "D:/"
    else
      parts.dirLen = j;
  }
  parts.nameLen = nameEnd - parts.namePos;
  parts.ok = parts.nameLen + parts.extLen > 0;
}

void SplitName(Chars name, Out dir, Out base, Out ext) {
  NameParts p;
  ParseName(name, p);
  if (!p.ok) p = NameParts{};
  Src s{name};
  CopyPart(s, p.dirPos, p.dirLen, dir);
  CopyPart(s, p.namePos, p.nameLen, base);
  CopyPart(s, p.extPos, p.extLen, ext);
}

bool IsListSeparator(Chars fileSys, char ch) {
  switch (ch) {
    case ';':
      return true;
    case ':':
    case '(':
    case ')':
      return Is(fileSys, "UNIX");
    case ' ':
      return !Is(fileSys, "UNC");
    default:
      return false;
  }
}

void Init() {
  NC_INIT_ONCE();
  std::memset(hostFS, 0, sizeof hostFS);
  std::memcpy(hostFS, "UNC", 3);
}

}  // namespace PFNConv
