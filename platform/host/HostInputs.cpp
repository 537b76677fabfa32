// The stand-in host's class files on disk.
#include "platform/host/HostInputs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/arcread/ArcRead.h"

namespace host {

namespace fs = std::filesystem;

std::string ClassSource::Where() const { return entry.empty() ? file : file + ", entry " + entry; }

bool IsJar(const std::string& path) {
  return path.size() > 4 && (path.ends_with(".jar") || path.ends_with(".zip"));
}

bool IsHandedOverClass(const std::string& name) {
  if (!name.ends_with(".class") || name.starts_with("META-INF/")) return false;
  std::size_t slash = name.rfind('/');
  return name.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "module-info.class") != 0;
}

// ---------------------------------------------------------------------------
// Jars

std::optional<Jar> Jar::Open(const std::string& path, std::string& reason) {
  std::error_code ec;
  std::string absolute = fs::absolute(path, ec).lexically_normal().string();
  std::uint32_t status = arcread::ZIP_OK;
  arcread::ZIP_Handle h = arcread::OpenArchiveFile(ec ? path : absolute, &status);
  if (h != 0) return Jar(h);
  switch (status) {
    case arcread::ZIP_NOT_FOUND: reason = "no such file"; break;
    case arcread::ZIP_NOT_AN_ARCHIVE: reason = "not a readable zip archive"; break;
    default: reason = "cannot be opened"; break;
  }
  return std::nullopt;
}

std::vector<std::string> Jar::Names() const {
  std::vector<std::string> names;
  for (std::uint32_t i = 0;; ++i) {
    const arcread::ZIP_Entry* e = arcread::ZIP_GetNextEntry(handle_, i);
    if (e == nullptr) break;
    names.emplace_back(e->name);
  }
  return names;
}

bool Jar::Has(const std::string& entry) const { return arcread::ZIP_GetEntry(handle_, entry.c_str()) != nullptr; }

bool Jar::Read(const std::string& entry, ByteVector& bytes, std::string& reason) const {
  bytes.clear();
  const arcread::ZIP_Entry* e = arcread::ZIP_GetEntry(handle_, entry.c_str());
  if (e == nullptr) {
    reason = "no such entry";
    return false;
  }
  if (!e->sizeChecked) {
    reason = "its recorded size cannot be right";
    return false;
  }
  if (e->size > static_cast<std::uint64_t>(e->compressedSize) * kMaxClassRatio + kRatioSlack) {
    reason = "it would expand to " + std::to_string(e->size) + " bytes from " + std::to_string(e->compressedSize) +
             ", more than a class file does";
    return false;
  }
  bytes.resize(e->size);
  if (arcread::ZIP_ReadEntry(handle_, e, bytes.data(), e->name) != 0) {
    bytes.clear();
    reason = "its data is damaged (bad compressed data, checksum or size)";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Files and directories

bool ReadFileBytes(const std::string& path, ByteVector& bytes, std::string& reason) {
  bytes.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || size > 0x7FFFFFFF) {
    reason = size < 0 ? "cannot be read" : "is larger than any class file";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    bytes.clear();
    reason = "cannot be read";
    return false;
  }
  return true;
}

PathKind KindOf(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return PathKind::kDirectory;
  if (!fs::is_regular_file(path, ec)) return PathKind::kNone;
  return IsJar(path) ? PathKind::kJar : PathKind::kClassFile;
}

namespace {

void ListDirectory(const std::string& dir, std::vector<ClassSource>& out, std::vector<std::string>& problems) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && IsHandedOverClass(it->path().filename().string()))
      files.push_back(it->path().string());
  }
  if (ec) problems.push_back(dir + ": cannot be searched completely (" + ec.message() + ")");
  std::sort(files.begin(), files.end());
  for (std::string& f : files) out.push_back({std::move(f), {}});
}

}  // namespace

void ListClassSources(const std::string& path, std::vector<ClassSource>& out, std::vector<std::string>& problems) {
  switch (KindOf(path)) {
    case PathKind::kNone:
      problems.push_back(path + ": no class file, directory or jar");
      break;
    case PathKind::kClassFile:
      out.push_back({path, {}});
      break;
    case PathKind::kDirectory:
      ListDirectory(path, out, problems);
      break;
    case PathKind::kJar: {
      std::string reason;
      std::optional<Jar> jar = Jar::Open(path, reason);
      if (!jar) {
        problems.push_back(path + ": " + reason);
        break;
      }
      std::vector<std::string> names = jar->Names();
      std::sort(names.begin(), names.end());
      for (std::string& n : names)
        if (IsHandedOverClass(n)) out.push_back({path, std::move(n)});
      break;
    }
  }
}

bool ReadClassSource(const ClassSource& source, ByteVector& bytes, std::string& reason) {
  if (source.entry.empty()) return ReadFileBytes(source.file, bytes, reason);
  std::optional<Jar> jar = Jar::Open(source.file, reason);
  return jar && jar->Read(source.entry, bytes, reason);
}

}  // namespace host
