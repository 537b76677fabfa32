#include "platform/arcread/ArcRead.h"

#include <zip.h>

#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/win32/Win32.h"

namespace arcread {

namespace {

// The most a deflated stream can expand: 1032 to 1, plus a little slack for
// tiny streams.
constexpr std::uint64_t kMaxRatio = 1032;
constexpr std::uint64_t kSlack = 1032;

struct Archive {
  zip_t* zip = nullptr;
  std::vector<std::string> names;  // storage of the entries' names
  std::vector<ZIP_Entry> entries;
  std::map<std::string, std::size_t> byName;

  ~Archive() {
    if (zip != nullptr) zip_discard(zip);
  }
};

struct Cache {
  std::vector<std::unique_ptr<Archive>> archives;  // handle = index + 1
  std::map<std::string, ZIP_Handle> byName;        // by Linux path
};

Cache& TheCache() {
  static Cache cache;  // destroyed, closing every archive, at the end
  return cache;
}

Archive* ArchiveOf(ZIP_Handle h) {
  Cache& c = TheCache();
  if (h == 0 || h > c.archives.size()) return nullptr;
  return c.archives[h - 1].get();
}

bool SizesPlausible(const zip_stat_t& st, std::uint64_t archiveSize) {
  if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return false;
  if (st.size > 0x7FFFFFFFu || st.comp_size > archiveSize) return false;
  if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE)
    return st.size == st.comp_size;
  return st.size <= st.comp_size * kMaxRatio + kSlack;
}

std::uint32_t DosTime(time_t t) {
  struct tm lt {};
  if (localtime_r(&t, &lt) == nullptr || lt.tm_year < 80) return 0;
  std::uint32_t date = static_cast<std::uint32_t>(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  return (date << 16) | time;
}

}  // namespace

ZIP_Handle ZIP_Open(const char* archiveName, std::uint32_t* status) {
  if (archiveName == nullptr || *archiveName == '\0') return OpenArchiveFile("", status);
  return OpenArchiveFile(win32::LinuxPathOf(archiveName), status);
}

ZIP_Handle OpenArchiveFile(const std::string& path, std::uint32_t* status) {
  auto answer = [&](std::uint32_t code, ZIP_Handle h) {
    if (status != nullptr) *status = code;
    return h;
  };
  if (path.empty()) return answer(ZIP_BAD_NAME, 0);
  Cache& cache = TheCache();
  auto known = cache.byName.find(path);
  if (known != cache.byName.end()) return answer(ZIP_OK, known->second);

  struct stat sb {};
  if (stat(path.c_str(), &sb) != 0) return answer(ZIP_NOT_FOUND, 0);
  if (!S_ISREG(sb.st_mode)) return answer(ZIP_NOT_AN_ARCHIVE, 0);

  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (z == nullptr) return answer(err == ZIP_ER_NOENT ? ZIP_NOT_FOUND : ZIP_NOT_AN_ARCHIVE, 0);
  auto a = std::make_unique<Archive>();
  a->zip = z;
  zip_int64_t n = zip_get_num_entries(z, 0);
  a->names.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr)
      continue;
    a->names.emplace_back(st.name);
    ZIP_Entry e{};
    e.time = (st.valid & ZIP_STAT_MTIME) ? DosTime(st.mtime) : 0;
    e.size = (st.valid & ZIP_STAT_SIZE) && st.size <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(st.size) : 0;
    e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size <= 0xFFFFFFFFu
                           ? static_cast<std::uint32_t>(st.comp_size) : 0;
    e.sizeChecked = SizesPlausible(st, static_cast<std::uint64_t>(sb.st_size)) &&
                    !((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
    e.index = static_cast<std::uint64_t>(i);
    a->entries.push_back(e);
  }
  // Names are fixed only now that the vector no longer moves.
  for (std::size_t k = 0; k < a->entries.size(); ++k) {
    a->entries[k].name = a->names[k].c_str();
    a->byName.emplace(a->names[k], k);  // the first of equal names wins
  }
  cache.archives.push_back(std::move(a));
  auto h = static_cast<ZIP_Handle>(cache.archives.size());
  cache.byName.emplace(path, h);
  return answer(ZIP_OK, h);
}

void CloseArchives() {
  Cache& cache = TheCache();
  cache.archives.clear();
  cache.byName.clear();
}

ZIP_Entry* ZIP_GetEntry(ZIP_Handle handle, const char* entryName) {
  Archive* a = ArchiveOf(handle);
  if (a == nullptr || entryName == nullptr) return nullptr;
  auto it = a->byName.find(entryName);
  return it == a->byName.end() ? nullptr : &a->entries[it->second];
}

ZIP_Entry* ZIP_GetNextEntry(ZIP_Handle handle, std::uint32_t index) {
  Archive* a = ArchiveOf(handle);
  if (a == nullptr || index >= a->entries.size()) return nullptr;
  return &a->entries[index];
}

std::int32_t ZIP_ReadEntry(ZIP_Handle handle, const ZIP_Entry* entry, void* buffer, const char*) {
  Archive* a = ArchiveOf(handle);
  if (a == nullptr || entry == nullptr || a->entries.empty()) return -1;
  // Only a record of this archive is accepted.
  if (entry < a->entries.data() || entry >= a->entries.data() + a->entries.size()) return -1;
  if (!entry->sizeChecked || (buffer == nullptr && entry->size > 0)) return -1;
  zip_file_t* f = zip_fopen_index(a->zip, entry->index, 0);
  if (f == nullptr) return -1;
  auto* out = static_cast<char*>(buffer);
  std::uint64_t got = 0;
  bool ok = true;
  while (got < entry->size) {
    zip_int64_t r = zip_fread(f, out + got, entry->size - got);
    if (r <= 0) {
      ok = false;  // corrupt data, or shorter than recorded
      break;
    }
    got += static_cast<std::uint64_t>(r);
  }
  if (ok) {
    // The data must end here; reading to its end also checks the checksum.
    char extra;
    ok = zip_fread(f, &extra, 1) == 0;
  }
  zip_fclose(f);
  return ok ? 0 : -1;
}

}  // namespace arcread
