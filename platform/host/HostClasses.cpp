// The stand-in host's class files, class path and class descriptions.
#include "platform/host/HostClasses.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>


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

bool ReadPool(Bytes& in, Pool& pool, std::string& reason) {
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
      default:
        if (in.ok()) reason = "illegal constant type " + std::to_string(tag);
        return false;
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

std::optional<ClassFile> ReadClassFile(const std::vector<std::uint8_t>& bytes, std::string* reason) {
  std::string why = "truncated class file";
  auto refuse = [&]() -> std::optional<ClassFile> {
    if (reason != nullptr) *reason = why;
    return std::nullopt;
  };
  Bytes in(bytes);
  if (in.U4() != 0xCAFEBABE) {
    if (in.ok()) why = "no class file (wrong magic number)";
    return refuse();
  }
  in.U2();
  in.U2();
  Pool pool;
  if (!ReadPool(in, pool, why)) return refuse();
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
  if (in.ok() && c.name.empty()) why = "this_class names no class";
  if (!in.ok() || c.name.empty()) return refuse();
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
// Class path

struct ClassPath::Entry {
  std::string path;
  std::optional<Jar> jar;
  bool inMemory = false;
  std::map<std::string, std::pair<ClassSource, std::vector<std::uint8_t>>> classes;  // in memory, by name
};

void ClassPath::AddClasses(std::map<std::string, std::pair<ClassSource, std::vector<std::uint8_t>>> classes) {
  auto e = std::make_shared<Entry>();
  e->inMemory = true;
  e->classes = std::move(classes);
  entries_.push_back(e);
}

bool ClassPath::Add(const std::string& path) {
  auto e = std::make_shared<Entry>();
  e->path = path;
  switch (KindOf(path)) {
    case PathKind::kDirectory:
      break;
    case PathKind::kJar: {
      std::string reason;
      e->jar = Jar::Open(path, reason);
      if (!e->jar) return false;
      break;
    }
    default:
      return false;
  }
  entries_.push_back(e);
  return true;
}

std::optional<std::vector<std::uint8_t>> ClassPath::Find(const std::string& name, ClassSource* where,
                                                         std::string* problem) const {
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return std::nullopt;
  std::string file = name + ".class";
  for (const auto& e : entries_) {
    if (e->inMemory) {
      auto it = e->classes.find(name);
      if (it == e->classes.end()) continue;
      if (where != nullptr) *where = it->second.first;
      return it->second.second;
    }
    ClassSource source{e->jar ? e->path : e->path + "/" + file, e->jar ? file : std::string()};
    std::error_code ec;
    if (e->jar ? !e->jar->Has(file) : !std::filesystem::is_regular_file(source.file, ec)) continue;
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!(e->jar ? e->jar->Read(file, bytes, reason) : ReadFileBytes(source.file, bytes, reason))) {
      if (problem != nullptr) *problem = source.Where() + ": " + reason;
      return std::nullopt;
    }
    if (where != nullptr) *where = source;
    return bytes;
  }
  return std::nullopt;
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
  const std::string& name = names_[handle - 1];
  ClassSource source;
  std::string problem;
  auto bytes = path_.Find(name, &source, &problem);
  std::string reason;
  std::optional<ClassFile> file = bytes ? ReadClassFile(*bytes, &reason) : std::nullopt;
  if (bytes && file && file->name != name) reason = "holds the class " + file->name;
  if (!file || file->name != name) {
    missing_[handle] = true;
    if (!problem.empty()) problems_[name] = problem;
    else if (bytes) problems_[name] = source.Where() + ": " + reason;
    return nullptr;
  }
  auto d = std::make_unique<Described>();
  d->file = std::move(*file);
  d->file.flags = EffectiveFlags(d->file);
  d->dll = source.entry.empty() ? runtimeDll_ : fs::path(source.file).stem().string() + ".dll";
  for (const Member& f : d->file.fields) ((f.flags & kAccStatic) != 0 ? d->staticFields : d->instanceFields).push_back(&f);
  for (const Member& m : d->file.methods)
    ((m.flags & kAccStatic) != 0 ? d->staticMethods : d->instanceMethods).push_back(&m);
  Described* raw = d.get();
  classes_[handle] = std::move(d);
  return raw;
}

std::string Describer::Problem(const std::string& name) const {
  auto it = problems_.find(name);
  return it == problems_.end() ? std::string() : it->second;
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

  // Finds a method by name and descriptor in the class and its superclasses
  // (each visited once: the class path may hold a cycle of superclasses).
  std::function<const SlotEntry*(const Described*, const std::string&, const std::string&)> findIn =
      [&](const Described* cls, const std::string& name, const std::string& desc) -> const SlotEntry* {
    std::set<const Described*> seen;
    for (; cls != nullptr && seen.insert(cls).second;) {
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
    // A bridge method (0x0040 in a method's flags) takes a slot like any
    // other virtual method.
    bool constructor = m.name == "<init>";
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
  // java/lang/Object holds the lock word at offset 0, as the compiler
  // lays it out when it compiles the class (its hidden monitor field):
  // every object is locked there, so no field of a class described here
  // may take its place.
  constexpr std::int32_t kLockWordSize = 4;
  std::int32_t offset = base != nullptr ? base->instanceSize : c.name == "java/lang/Object" ? kLockWordSize : 0;
  d.fieldOffsets = LayoutFields(offset, elems);
  d.instanceSize = offset;
}

}  // namespace host
