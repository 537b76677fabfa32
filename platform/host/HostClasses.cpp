// The stand-in host's class files, class path and class descriptions.
#include "platform/host/HostClasses.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace host {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Class-file reader

namespace {

class Bytes {
public:
  explicit Bytes(const std::vector<std::uint8_t>& b) : b_(b) {}
  bool ok() const { return ok_; }
  std::uint32_t U1() { return Need(1) ? b_[pos_++] : 0; }
  std::uint32_t U2() {
    if (!Need(2)) return 0;
    std::uint32_t v = (b_[pos_] << 8) | b_[pos_ + 1];
    pos_ += 2;
    return v;
  }
  std::uint32_t U4() {
    std::uint32_t hi = U2();
    return (hi << 16) | U2();
  }
  void Skip(std::size_t n) {
    if (Need(n)) pos_ += n;
  }
  std::string Text(std::size_t n) {
    if (!Need(n)) return {};
    std::string s(b_.begin() + static_cast<std::ptrdiff_t>(pos_), b_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return s;
  }

private:
  bool Need(std::size_t n) {
    if (!ok_ || b_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

struct Pool {
  std::vector<std::uint8_t> tags;
  std::vector<std::string> texts;    // Utf8
  std::vector<std::uint32_t> refs;   // Class: name index

  std::string Utf8(std::uint32_t i) const { return i < texts.size() && tags[i] == 1 ? texts[i] : std::string(); }
  std::string ClassName(std::uint32_t i) const {
    return i < refs.size() && tags[i] == 7 ? Utf8(refs[i]) : std::string();
  }
};

bool ReadPool(Bytes& in, Pool& pool) {
  std::uint32_t count = in.U2();
  pool.tags.assign(count, 0);
  pool.texts.assign(count, {});
  pool.refs.assign(count, 0);
  for (std::uint32_t i = 1; i < count && in.ok(); ++i) {
    std::uint32_t tag = in.U1();
    pool.tags[i] = static_cast<std::uint8_t>(tag);
    switch (tag) {
      case 1: pool.texts[i] = in.Text(in.U2()); break;
      case 7: case 8: case 16: case 19: case 20: pool.refs[i] = in.U2(); break;
      case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: in.Skip(4); break;
      case 5: case 6: in.Skip(8); ++i; break;  // takes two slots
      case 15: in.Skip(3); break;
      default: return false;
    }
  }
  return in.ok();
}

// Reads a member and the attributes the host uses.
Member ReadMember(Bytes& in, const Pool& pool) {
  Member m;
  m.flags = static_cast<std::uint16_t>(in.U2());
  m.name = pool.Utf8(in.U2());
  m.descriptor = pool.Utf8(in.U2());
  std::uint32_t attributes = in.U2();
  for (std::uint32_t a = 0; a < attributes && in.ok(); ++a) {
    std::string name = pool.Utf8(in.U2());
    std::uint32_t length = in.U4();
    if (name == "Exceptions") {
      std::uint32_t n = in.U2();
      for (std::uint32_t k = 0; k < n && in.ok(); ++k) m.exceptions.push_back(pool.ClassName(in.U2()));
    } else {
      in.Skip(length);
    }
  }
  return m;
}

}  // namespace

std::optional<ClassFile> ReadClassFile(const std::vector<std::uint8_t>& bytes) {
  Bytes in(bytes);
  if (in.U4() != 0xCAFEBABE) return std::nullopt;
  in.U2();
  in.U2();
  Pool pool;
  if (!ReadPool(in, pool)) return std::nullopt;
  ClassFile c;
  c.flags = static_cast<std::uint16_t>(in.U2());
  c.name = pool.ClassName(in.U2());
  c.superName = pool.ClassName(in.U2());
  std::uint32_t n = in.U2();
  for (std::uint32_t i = 0; i < n && in.ok(); ++i) c.interfaces.push_back(pool.ClassName(in.U2()));
  n = in.U2();
  for (std::uint32_t i = 0; i < n && in.ok(); ++i) c.fields.push_back(ReadMember(in, pool));
  n = in.U2();
  for (std::uint32_t i = 0; i < n && in.ok(); ++i) c.methods.push_back(ReadMember(in, pool));
  n = in.U2();
  for (std::uint32_t a = 0; a < n && in.ok(); ++a) {
    std::string name = pool.Utf8(in.U2());
    std::uint32_t length = in.U4();
    if (name != "InnerClasses") {
      in.Skip(length);
      continue;
    }
    std::uint32_t entries = in.U2();
    for (std::uint32_t k = 0; k < entries && in.ok(); ++k) {
      InnerEntry e;
      e.inner = pool.ClassName(in.U2());
      e.outer = pool.ClassName(in.U2());
      in.U2();
      e.flags = static_cast<std::uint16_t>(in.U2());
      c.innerClasses.push_back(e);
    }
  }
  if (!in.ok() || c.name.empty()) return std::nullopt;
  return c;
}

std::uint16_t EffectiveFlags(const ClassFile& c) {
  if (c.innerClasses.empty()) return c.flags;
  const InnerEntry& first = c.innerClasses.front();
  if (first.outer.empty() || first.outer == c.name) return c.flags;
  for (const InnerEntry& e : c.innerClasses)
    if (e.inner == c.name) return e.flags;
  return c.flags;
}

// ---------------------------------------------------------------------------
// Files, directories and jars

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

namespace {

bool IsJar(const std::string& path) {
  return path.size() > 4 && (path.ends_with(".jar") || path.ends_with(".zip"));
}

std::optional<std::vector<std::uint8_t>> ReadJarEntry(zip_t* z, const std::string& entry) {
  zip_stat_t st;
  if (zip_stat(z, entry.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return std::nullopt;
  zip_file_t* f = zip_fopen(z, entry.c_str(), 0);
  if (f == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes(st.size);
  zip_int64_t got = st.size == 0 ? 0 : zip_fread(f, bytes.data(), st.size);
  zip_fclose(f);
  if (got != static_cast<zip_int64_t>(st.size)) return std::nullopt;
  return bytes;
}

}  // namespace

struct ClassPath::Entry {
  std::string path;
  zip_t* jar = nullptr;
  ~Entry() {
    if (jar != nullptr) zip_close(jar);
  }
};

bool ClassPath::Add(const std::string& path) {
  std::error_code ec;
  auto e = std::make_shared<Entry>();
  e->path = path;
  if (fs::is_directory(path, ec)) {
    entries_.push_back(e);
    return true;
  }
  if (fs::is_regular_file(path, ec) && IsJar(path)) {
    int error = 0;
    e->jar = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (e->jar == nullptr) return false;
    entries_.push_back(e);
    return true;
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> ClassPath::Find(const std::string& name, std::string* entry) const {
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
  for (const auto& e : entries_) {
    std::optional<std::vector<std::uint8_t>> bytes =
        e->jar != nullptr ? ReadJarEntry(e->jar, name + ".class") : ReadFile(e->path + "/" + name + ".class");
    if (bytes) {
      if (entry != nullptr) *entry = e->path;
      return bytes;
    }
  }
  return std::nullopt;
}

bool CollectClassFiles(const std::string& path, std::vector<std::vector<std::uint8_t>>& out) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    std::vector<std::string> files;
    for (const auto& f : fs::recursive_directory_iterator(path, ec))
      if (f.is_regular_file() && f.path().extension() == ".class") files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
      if (auto b = ReadFile(f)) out.push_back(std::move(*b));
    return true;
  }
  if (!fs::is_regular_file(path, ec)) return false;
  if (!IsJar(path)) {
    auto b = ReadFile(path);
    if (!b) return false;
    out.push_back(std::move(*b));
    return true;
  }
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (z == nullptr) return false;
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (name != nullptr && std::string(name).ends_with(".class")) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const auto& name : names)
    if (auto b = ReadJarEntry(z, name)) out.push_back(std::move(*b));
  zip_close(z);
  return true;
}

// ---------------------------------------------------------------------------
// Layout

namespace {

std::int32_t AlignOfOffset(std::int32_t x) {
  static const std::int32_t kTable[8] = {8, 1, 2, 1, 4, 1, 2, 1};
  return kTable[x & 7];
}

std::int32_t AlignGap(std::int32_t x, std::int32_t a) { return ((-x) % a + a) % a; }

}  // namespace

std::vector<std::int32_t> LayoutFields(std::int32_t& offset,
                                       const std::vector<std::pair<std::int32_t, std::int32_t>>& elems) {
  std::size_t n = elems.size();
  std::vector<std::int32_t> result(n, -1);
  if (n == 0) return result;
  // Sorted order: decreasing alignment, then decreasing size; stable.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return elems[a] > elems[b]; });
  auto align = [&](std::size_t k) { return elems[order[k]].first; };
  auto size = [&](std::size_t k) { return elems[order[k]].second; };
  auto placed = [&](std::size_t k) -> std::int32_t& { return result[order[k]]; };
  std::int32_t maxAlign = align(0);
  while (AlignOfOffset(offset) < maxAlign) {
    std::int32_t gap = AlignGap(offset, maxAlign);
    std::size_t first = n;
    for (std::size_t k = 0; k < n; ++k)
      if (placed(k) < 0 && size(k) <= gap) {
        first = k;
        break;
      }
    if (first == n) {
      offset += gap;
      break;
    }
    std::size_t fit = n;
    for (std::size_t k = first; k < n; ++k)
      if (placed(k) < 0 && align(k) <= AlignOfOffset(offset)) {
        fit = k;
        break;
      }
    if (fit != n) {
      placed(fit) = offset;
      offset += size(fit);
      continue;
    }
    std::size_t last = 0;
    for (std::size_t k = n; k-- > 1;)
      if (placed(k) < 0) {
        last = k;
        break;
      }
    offset += AlignGap(offset, align(last));
  }
  for (std::size_t k = 0; k < n; ++k)
    if (placed(k) < 0) {
      placed(k) = offset;
      offset += size(k);
    }
  return result;
}

// ---------------------------------------------------------------------------
// Describer

Describer::Describer(ClassPath path, std::string runtimeDll)
    : path_(std::move(path)), runtimeDll_(std::move(runtimeDll)) {}

std::uint32_t Describer::HandleOf(const std::string& name) {
  if (name.empty()) return 0;
  auto it = handles_.find(name);
  if (it != handles_.end()) return it->second;
  names_.push_back(name);
  auto h = static_cast<std::uint32_t>(names_.size());
  handles_[name] = h;
  return h;
}

std::uint32_t Describer::Find(const std::string& name) {
  std::uint32_t h = HandleOf(name);
  return h != 0 && Get(h) != nullptr ? h : 0;
}

std::string Describer::NameOf(std::uint32_t handle) const {
  return handle >= 1 && handle <= names_.size() ? names_[handle - 1] : std::string();
}

Described* Describer::Load(std::uint32_t handle) {
  if (handle == 0 || handle > names_.size() || missing_.count(handle) != 0) return nullptr;
  auto it = classes_.find(handle);
  if (it != classes_.end()) return it->second.get();
  std::string entry;
  auto bytes = path_.Find(names_[handle - 1], &entry);
  std::optional<ClassFile> file = bytes ? ReadClassFile(*bytes) : std::nullopt;
  if (!file || file->name != names_[handle - 1]) {
    missing_[handle] = true;
    return nullptr;
  }
  auto d = std::make_unique<Described>();
  d->file = std::move(*file);
  d->file.flags = EffectiveFlags(d->file);
  std::string jar = fs::path(entry).filename().string();
  d->dll = IsJar(entry) ? fs::path(jar).stem().string() + ".dll" : runtimeDll_;
  for (const Member& f : d->file.fields) ((f.flags & kAccStatic) != 0 ? d->staticFields : d->instanceFields).push_back(&f);
  for (const Member& m : d->file.methods)
    ((m.flags & kAccStatic) != 0 ? d->staticMethods : d->instanceMethods).push_back(&m);
  Described* raw = d.get();
  classes_[handle] = std::move(d);
  return raw;
}

bool Describer::IsInterface(const std::string& name) {
  Described* d = Load(HandleOf(name));
  return d != nullptr && (d->file.flags & kAccInterface) != 0;
}

const Described* Describer::Get(std::uint32_t handle) {
  Described* d = Load(handle);
  if (d != nullptr) Lay(*d, 0);
  return d;
}

namespace {

std::string PackageOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

}  // namespace

void Describer::Lay(Described& d, int depth) {
  if (d.laidOut || depth > 64) return;  // a cycle of superclasses ends here
  d.laidOut = true;
  const ClassFile& c = d.file;
  bool isInterface = (c.flags & kAccInterface) != 0;
  Described* base = isInterface ? nullptr : Load(HandleOf(c.superName));
  if (base != nullptr) Lay(*base, depth + 1);
  d.depth = base != nullptr ? base->depth + 1 : 0;
  d.slots = base != nullptr ? base->slots : 0;

  std::vector<SlotEntry>& list = d.methodList;
  for (const Member* m : d.instanceMethods) list.push_back({m->name, m->descriptor, m->flags, -1, m});

  // Finds a method by name and descriptor in the class and its superclasses.
  std::function<const SlotEntry*(const Described*, const std::string&, const std::string&)> findIn =
      [&](const Described* cls, const std::string& name, const std::string& desc) -> const SlotEntry* {
    for (; cls != nullptr;) {
      for (const SlotEntry& s : cls->methodList)
        if (s.name == name && s.descriptor == desc) return &s;
      if ((cls->file.flags & kAccInterface) != 0) break;
      cls = Load(HandleOf(cls->file.superName));
    }
    return nullptr;
  };
  auto findHere = [&](const std::string& name, const std::string& desc) -> bool {
    for (const SlotEntry& s : list)
      if (s.name == name && s.descriptor == desc) return true;
    return base != nullptr && findIn(base, name, desc) != nullptr;
  };

  for (const std::string& iname : c.interfaces) {
    Described* iface = Load(HandleOf(iname));
    if (iface == nullptr) continue;
    Lay(*iface, depth + 1);
    std::vector<SlotEntry> copies;
    for (const SlotEntry& m : iface->methodList)
      if ((m.flags & kAccAbstract) != 0 && !findHere(m.name, m.descriptor))
        copies.push_back({m.name, m.descriptor, m.flags, -1, nullptr});
    for (SlotEntry& s : copies)
      if (!findHere(s.name, s.descriptor)) list.push_back(s);
  }

  std::stable_sort(list.begin(), list.end(), [](const SlotEntry& a, const SlotEntry& b) {
    if (a.name != b.name) return a.name > b.name;
    return a.descriptor > b.descriptor;
  });
  for (SlotEntry& m : list) {
    bool constructor = m.name == "<init>" || (m.flags & 0x0040) != 0;
    bool inherited = false;
    if (!constructor && (m.flags & kAccPrivate) == 0 && base != nullptr) {
      const SlotEntry* f = findIn(base, m.name, m.descriptor);
      bool accessible = f != nullptr && (f->flags & kAccPrivate) == 0 &&
                        ((f->flags & 0x0005) != 0 || PackageOf(c.name) == PackageOf(base->file.name));
      if (accessible) {
        m.slot = f->slot;
        inherited = true;
      }
    }
    if (!inherited) m.slot = constructor || (m.flags & (kAccFinal | kAccPrivate)) != 0 ? -1 : d.slots++;
  }
  d.methodSlots.clear();
  for (const Member* m : d.instanceMethods)
    for (const SlotEntry& s : list)
      if (s.declared == m) d.methodSlots.push_back(s.slot);

  // Instance fields after the superclass's.
  std::vector<std::pair<std::int32_t, std::int32_t>> elems;
  for (const Member* f : d.instanceFields) {
    std::int32_t s = 4;
    switch (f->descriptor.empty() ? 'I' : f->descriptor[0]) {
      case 'B': case 'Z': s = 1; break;
      case 'C': case 'S': s = 2; break;
      case 'J': case 'D': s = 8; break;
      case 'L': s = IsInterface(f->descriptor.substr(1, f->descriptor.size() - 2)) ? 8 : 4; break;
      default: s = 4; break;
    }
    elems.emplace_back(s, s);
  }
  std::int32_t offset = base != nullptr ? base->instanceSize : 0;
  d.fieldOffsets = LayoutFields(offset, elems);
  d.instanceSize = offset;
}

}  // namespace host
