// The compiler's model of a project: the files that make up a compilation
// (class files, Java sources, symbol files, object files, libraries and
// resources), each with its kind, its time mark and its import relations, a
// tree of compilation units by name, and the make order, in which every
// class or source file comes after the files it depends on.
//
// A project is given the set-up of file kinds and extensions (Setup), asked
// to locate and add units by name (LocateUnit, AddUnit), and asked to make
// (Make): to order its files and to find their descriptors in the file
// system.  The library itself never drives a project; it only runs the
// module's initialiser.  Records are made in the process arena.
#pragma once

#include <array>
#include <cstdint>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace xcMake {

// File kinds.
inline constexpr std::int16_t kObjectFile = 9;
inline constexpr std::int16_t kSymbolFile = 11;
inline constexpr std::int16_t kClassFile = 13;
inline constexpr std::int16_t kJavaSource = 14;
inline constexpr std::int16_t kBodyFile = 16;
inline constexpr std::int16_t kLibrary = 17;
inline constexpr std::int16_t kJavaArchive = 18;
inline constexpr std::int16_t kDll = 19;
inline constexpr std::int16_t kUsageFile = 20;
inline constexpr std::int16_t kIcon = 21;
inline constexpr std::int16_t kZipArchive = 23;
inline constexpr std::int16_t kPackedZip = 24;
inline constexpr std::int16_t kResource = 25;

// File flags.
inline constexpr std::uint32_t fileFoundAsClass = 0x2;
inline constexpr std::uint32_t fileOwnOutput = 0x20;
inline constexpr std::uint32_t fileMarked = 0x80;
inline constexpr std::uint32_t fileVisited = 0x100;
inline constexpr std::uint32_t fileInOrder = 0x200;
inline constexpr std::uint32_t fileImported = 0x400;
inline constexpr std::uint32_t fileMarking = 0x2000;

// Message numbers.
inline constexpr std::int32_t kMsgNoSource = 401;
inline constexpr std::int32_t kMsgUnknownKind = 406;
inline constexpr std::int32_t kMsgUnitNotFound = 407;
inline constexpr std::int32_t kMsgEmptyOrder = 413;
inline constexpr std::int32_t kMsgNothingToCompile = 417;
inline constexpr std::int32_t kMsgBackslash = 455;
inline constexpr std::int32_t kMsgTwoDots = 456;
inline constexpr std::int32_t kMsgOtherClassElsewhere = 376;
inline constexpr std::int32_t kWarnUnreadableClass = 377;
inline constexpr std::int32_t kMsgOtherClass = 379;
inline constexpr std::int32_t kErrDuplicateClass = 955;
inline constexpr std::int32_t kMsgDuplicateIgnored = 957;

class FileDesc;
class ProjectDesc;

// One file kind.
class ExtDesc : public nc::Managed {
public:
  std::int16_t kind = 0;
  std::int8_t flag = 0;
  nc::String ext;
  ExtDesc* next = nullptr;
};

// A list cell of files.
class NodeDesc : public nc::Managed {
public:
  FileDesc* file = nullptr;
  NodeDesc* next = nullptr;
};

// A time mark.
class TM {
public:
  bool stale = true;   // must be read again
  bool exists = false;
  std::uint32_t time = 0;

  virtual ~TM() = default;
  // The file's mark: read again from its descriptor when the cached one is
  // stale (and cached unless the file is an imported one).
  virtual void Get(TM& out, FileDesc* file);
  // a is older than b.
  virtual bool Less(const TM& a, const TM& b);
};

// A compilation unit in the tree of units by name.
class UnitDesc : public pcK::unit_rec {
public:
  std::array<char, 256> name{};
  UnitDesc* left = nullptr;    // lower names
  UnitDesc* right = nullptr;
  UnitDesc* sameName = nullptr;
  UnitDesc* chainHead = nullptr;

  // Enters the unit into the tree at root; a name already there takes the
  // unit into its chain.
  virtual void EnterByName(UnitDesc*& root);
};

class FileDesc : public UnitDesc {
public:
  std::int16_t kind = 0;
  xiFiles::FileDescriptorDesc* descriptor = nullptr;
  NodeDesc* related = nullptr;   // symbol files it refers to
  NodeDesc* imports = nullptr;   // files it imports
  NodeDesc* depends = nullptr;   // files it depends on for ordering
  FileDesc* nextFile = nullptr;
  pcK::unit_rec* addedBy = nullptr;
  std::uint32_t flags = 0;
  std::int32_t module = 0;
  xiEnv::ConfigDesc* config = nullptr;
  TM tm;
  ProjectDesc* project = nullptr;

  virtual void MarkImports(bool a, bool recursive);
  virtual bool IsPending();
  virtual bool Process(std::intptr_t argument);
  virtual std::uint32_t LatestTime();
};

class ProjectDesc : public nc::Managed {
public:
  FileDesc* files = nullptr;
  pcK::unit_rec* outUnit = nullptr;
  NodeDesc* order = nullptr;
  std::int32_t errors = 0;
  std::int32_t reserved = 0;
  nc::String name;            // the project file's name, or NIL
  std::uint8_t mode = 0;      // 3: Java sources may be used
  bool hasUsage = false;
  ExtDesc* kinds = nullptr;
  nc::String javaExt;
  nc::String classExt;
  bool canGenerate = false;
  bool compile = false;
  bool showAliens = false;
  bool verbose = false;
  FileDesc* lastFile = nullptr;
  NodeDesc* orderTail = nullptr;
  bool stale = true;
  bool exists = false;
  std::uint32_t time = 0;
  UnitDesc* units = nullptr;  // root of the tree of units by name

  virtual void Empty0();
  virtual void Setup();
  virtual void Make();
  virtual void LocateUnit(xiFiles::Chars dir, xiFiles::Chars name);
  virtual void AddUnit(xiFiles::Chars name);
  virtual std::uint32_t Time();
  virtual void RefreshTime();
  virtual std::int16_t KindOfName(xiFiles::Chars ext);
  virtual nc::String ExtOfKind(std::int16_t kind);
  virtual std::uint8_t KindOfExt(xiFiles::Chars ext);

  // A failing project: one more failure, bit 3 of the status flags.
  void Fail();
};

// The output unit: records what the unit being compiled refers to.
class OutUnitDesc : public pcK::unit_rec {
public:
  // The file of the unit being compiled (the output unit's own file).
  FileDesc* file = nullptr;
  // (name, flag): the own unit's file gets flag 0x20 (when flag is not 0)
  // and the current module; any other name becomes a related symbol file
  // and an imported object file of the own file.
  void Op0(std::intptr_t name, std::intptr_t flag) override;
};

class PreUnitDesc : public pcK::unit_rec {};
class ScanUnitDesc : public PreUnitDesc {};


// A file of that name and kind (taken from the tree when there).
FileDesc* NewFile(ProjectDesc* project, xiFiles::Chars name, std::int16_t kind);
// Enters a found file under the name (kind 13 only when CheckClassFile
// accepts it).
FileDesc* AddFile(ProjectDesc* project, xiFiles::FileDescriptorDesc* d, xiFiles::Chars name, std::int16_t kind);
// 0: a readable class file of the unit's name, alone; 1: unreadable or
// another class; 2: another file stands for the class too.
std::int32_t CheckClassFile(ProjectDesc* project, xiFiles::FileDescriptorDesc* d, xiFiles::Chars unitName);

void Init();

}  // namespace xcMake
