// The stand-in host's class files on disk: the classes natc hands over
// (class files, directories of them, jars) and the jars of its class path.
//
// Everything here reads files that come from outside, so nothing is taken
// on trust.  Jars are read through platform/arcread (the compiler's own zip
// layer over libzip), which checks every entry's recorded sizes against the
// archive; on top of that an entry may expand at most kMaxClassRatio times
// its compressed size (plus kRatioSlack bytes), far more than any class
// file does and far less than a zip bomb needs.  So no input makes the host
// allocate more than a small multiple of the archive's size, and a bad
// entry is an error that names the jar and the entry.  Every failure comes
// back as a reason in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// The most a class-file entry may expand, and the slack for tiny entries.
inline constexpr std::uint64_t kMaxClassRatio = 100;
inline constexpr std::uint64_t kRatioSlack = 64 * 1024;

using ByteVector = std::vector<std::uint8_t>;

// One class file: a file of its own or an entry of a jar.
struct ClassSource {
  std::string file;   // the class file, or the jar
  std::string entry;  // the jar's entry; empty for a class file

  // "FILE" or "FILE, entry ENTRY", for messages.
  std::string Where() const;
};

// Whether a path names a jar (by its extension, .jar or .zip).
bool IsJar(const std::string& path);

// Whether a file or entry name is a class that natc hands over: it ends in
// ".class", and is neither a module descriptor (module-info.class) nor one
// of a jar's META-INF versions.
bool IsHandedOverClass(const std::string& name);

// An open jar.  Jars stay open (and are shared by all that open the same
// file) until the program ends.
class Jar {
public:
  // Opens the jar; nothing, with the reason, when it is no readable zip
  // archive.
  static std::optional<Jar> Open(const std::string& path, std::string& reason);

  // The names of the entries, in archive order.
  std::vector<std::string> Names() const;
  bool Has(const std::string& entry) const;
  // The bytes of an entry; FALSE with the reason when its recorded size
  // cannot be right, it would expand more than a class file does, or its
  // data is damaged.
  bool Read(const std::string& entry, ByteVector& bytes, std::string& reason) const;

private:
  explicit Jar(std::uint32_t handle) : handle_(handle) {}
  std::uint32_t handle_;
};

// Reads a whole file; FALSE with the reason (the system's words) when it
// cannot.  Files beyond 2 GB are refused: no class file is that large.
bool ReadFileBytes(const std::string& path, ByteVector& bytes, std::string& reason);

// What a path given to natc holds.
enum class PathKind { kNone, kClassFile, kDirectory, kJar };
PathKind KindOf(const std::string& path);

// Appends the class files of a class file, a directory (searched
// recursively, in name order) or a jar (in name order) to `out`.  Problems
// met on the way (an unreadable directory, a jar that is no zip archive)
// are appended to `problems`, each naming its file.
void ListClassSources(const std::string& path, std::vector<ClassSource>& out,
                      std::vector<std::string>& problems);

// Reads the bytes of a class source; FALSE with the reason when it cannot.
bool ReadClassSource(const ClassSource& source, ByteVector& bytes, std::string& reason);

}  // namespace host
