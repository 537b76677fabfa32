// The object store.
//
// Every named object, type and tree node of the compiler is made here, as
// the store's own records eobject_rec, estruct_rec and enode_rec, which add
// to the kernel's records what scopes and lookup need.  The store also
// keeps the state of one compilation: the system module with the Java basic
// types and the constants null, false, true and interface_null, the scopes
// and their lookups, the class modules and the module table, the per-object
// attribute words, the shared Java array types, the primitive
// type-descriptor classes, external names, the class members with their
// hidden parameters "&&ee" and "this", the in-memory file and the store's
// options.
//
// Ownership.  The store owns every object, type, node and compile-time
// value made while a compilation runs: they live in the store's arena
// (pcK::recordArena points at it while the store is set up), and other
// modules keep plain pointers into it and never free anything.  exi ends a
// compilation by forgetting the store's state, as the library expects;
// Reset (exi, then freeing the arena and forgetting every reference to its
// records, the kernel's module table included) frees them all.  The
// numbered system types are made once per load in the process arena and
// survive a reset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace pcO {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;
using xiEnv::TPOS;

// ---------------------------------------------------------------------------
// Flag bits the store sets or tests

inline constexpr std::uint32_t xtag_public = 0x1;
inline constexpr std::uint32_t xtag_private = 0x2;
inline constexpr std::uint32_t xtag_protected = 0x4;
inline constexpr std::uint32_t xtag_static = 0x8;
inline constexpr std::uint32_t xtag_no_iface_dispatch = 0x40;  // also: constructor
inline constexpr std::uint32_t xtag_interface = 0x200;
// On a method: another method of the class has the same name (class
// builder) or the method is synthetic (host description).
inline constexpr std::uint32_t xtag_same_name = 0x1000;
inline constexpr std::uint32_t xtag_hidden = 0x2000;
inline constexpr std::uint32_t xtag_no_body_read = 0x4000000;
inline constexpr std::uint32_t xtag_no_unwrap = 0x800000;
inline constexpr std::uint32_t tag_exported = 0x1;
inline constexpr std::uint32_t tag_param = 0x2;
inline constexpr std::uint32_t tag_type_name = 0x200001;  // bits 0 and 21
inline constexpr std::uint32_t tag_this = 0x2000;

// ---------------------------------------------------------------------------
// Records

class estruct_rec;

// An empty extension record; an object carries at most one.
class fext_rec : public nc::Managed {};

// The offset of a field, or the instance size of a class (on the class
// record's type object).
class ValueDesc : public fext_rec {
public:
  std::int32_t value = 0;
};

class eobject_rec : public object_rec {
public:
  // First: it fits in the room object_rec leaves after its last field.
  std::int8_t balance = 0;            // larger height minus smaller height
  nc::String descriptor;              // class-file descriptor, NIL when none
  eobject_rec* sameName = nullptr;    // next object of the same name in one tree
  eobject_rec* smaller = nullptr;     // tree child with lower names
  eobject_rec* larger = nullptr;      // tree child with higher names
  estruct_rec* scopeOwner = nullptr;  // type whose tree holds the object
  fext_rec* ext = nullptr;

  // The external name: optionally class-qualified, optionally with the
  // method's signature.
  nc::String ExtName(bool qualified, bool withSignature) override;
};

class estruct_rec : public struct_rec {
public:
  // First: it fits in the room struct_rec leaves after its last field.
  std::uint16_t walkMark = 0;         // mark of the last clean-up walk
  eobject_rec* variables = nullptr;   // variables, parameters, fields
  eobject_rec* constants = nullptr;
  eobject_rec* procedures = nullptr;  // procedures and methods
  estruct_rec* enclosing = nullptr;   // scope current when this one was entered

  // Inserts the object into the tree of its kind in this type's scope
  // owner; answers the namesake of a clashing constant, else NIL.
  virtual eobject_rec* InsertInScope(eobject_rec* obj);
};

class enode_rec : public node_rec {};

// ---------------------------------------------------------------------------
// Hooks and state

// Gives a new record its source position.  A hook may carry what it
// answers from (a pass's position, say); whoever installs such a hook takes
// it out again before that ends, as PositionScope does.
using PositionHook = std::function<void(TPOS& pos)>;
// Called with a module number before that module's scopes are searched; it
// must make the module's members present.
using NameLookupHook = void (*)(std::int32_t mno);

extern PositionHook positionHook;
extern NameLookupHook nameLookupHook;

// Installs a position hook for its lifetime and then puts back the one
// that was installed before, also when the work in between fails.
class PositionScope {
public:
  explicit PositionScope(PositionHook hook);
  ~PositionScope();
  PositionScope(const PositionScope&) = delete;
  PositionScope& operator=(const PositionScope&) = delete;

private:
  PositionHook saved_;
};

// Where declarations go: the open scope, the tails of its lists and the
// procedure level.
struct ScopeState {
  estruct_rec* curScope = nullptr;  // the open scope, NIL when none
  object_rec* localsTail = nullptr;  // tail of curScope's locals list
  object_rec* membersTail = nullptr;  // tail of curScope's members list
  std::uint8_t curLevel = 0;  // current procedure level
};
extern ScopeState scopes;

extern eobject_rec* globalTree;      // tree of module objects
extern std::int32_t genKindOffset;   // -300 once the store is set up
extern struct_rec* indexType;        // index type of new open arrays and strings
extern std::uint8_t typeAlignment;   // copied into every new type
extern TPOS importPosition;

// The records of the system module: the Java types, the predeclared
// constants, the integer values 0 and 1 and the shared name strings (set
// up by InitObjectStore, the names by the module's initialisation).
struct SystemRecords {
  object_rec* systemModule = nullptr;     // module of the predeclared names (number -1)
  value_rec* zeroValue = nullptr;         // ty_integer values 0 and 1
  value_rec* oneValue = nullptr;
  struct_rec* undefinedType = nullptr;    // ty_aux1
  struct_rec* voidType = nullptr;
  struct_rec* booleanType = nullptr;
  struct_rec* genericRefType = nullptr;   // ty_pointer to void
  struct_rec* byteType = nullptr;
  struct_rec* shortType = nullptr;
  struct_rec* intType = nullptr;
  struct_rec* longType = nullptr;
  struct_rec* charType = nullptr;
  struct_rec* floatType = nullptr;
  struct_rec* doubleType = nullptr;
  object_rec* nullConst = nullptr;
  object_rec* falseConst = nullptr;
  object_rec* trueConst = nullptr;
  object_rec* interfaceNullConst = nullptr;
  nc::String envName;    // "&&ee"
  nc::String thisName;   // "this"
  nc::String emptyName;  // ""
};
extern SystemRecords java;

// Entry k is the system type numbered k (1 .. 63).
inline constexpr int kSystemTypes = 64;
extern std::array<struct_rec*, kSystemTypes> systemTypes;


// ---------------------------------------------------------------------------
// Creation (Part of the store: objects, types and nodes)

void NewObject(object_rec*& o, std::uint8_t mode);
void NewStructE(struct_rec*& t, std::uint8_t mode);
void NewNode(node_rec*& n, std::uint8_t mode);
void NewNodeNoPos(node_rec*& n, std::uint8_t mode);
void NewObjectNoPos(object_rec*& o, std::uint8_t mode);
void NewStructNoPos(struct_rec*& t, std::uint8_t mode);
void InitObjectE(object_rec* o, std::uint8_t mode);
void InitStructE(struct_rec* t, std::uint8_t mode);
// Position hook that leaves the position as it is.
void NoPosition(TPOS& pos);

void DupName(object_rec* o, std::span<const char> name);
nc::String SimpleName(std::span<const char> name);
struct_rec* NewArrType();
value_rec* MakeValue(const TPOS& pos, struct_rec* type, std::span<const char> text);
std::uint32_t ValueLength(value_rec* v);

void InitObjectStore(std::int32_t language, PositionHook hook);
void DeclareTypeName(struct_rec* type, std::span<const char> name);
void DeclareConstant(object_rec*& c, std::span<const char> name, struct_rec* type, std::int32_t n);
void CreateJavaTypes();
object_rec* NewSystemModule(std::int32_t number, std::span<const char> name);

// End of a compilation: forgets the store's state.
void exi();
// exi, then frees every record the store made and forgets every reference
// to them (kernel module table, caches, the basic types' type objects).
void Reset();
// The store's arena (for tests: its record count).
nc::Arena& StoreArena();
// The number of resets so far: a record of the store made while it reads
// N stays valid as long as it reads N, so callers can keep such records
// for the whole compilation and make them again only when it changes.
std::uint32_t StoreGeneration();

// The class region: the arena of the records of one class's compilation
// (its trees, the descriptions of the classes it loads, the code
// generator's records), freed at once when the class's object file is
// written.  Records that outlive the class (class skeletons, shared array
// types, what other classes refer to) are made under KeepForCompilation.
nc::Arena& ClassRegion();
// Frees the class region's records; a new store generation begins, so that
// what was kept for the generation is made again.
void ResetClassRegion();

// While it lives, the store's records and those of nc::New go to the class
// region; the arenas before are put back when it ends.
class ClassRecords {
public:
  ClassRecords();
  ClassRecords(const ClassRecords&) = delete;
  ClassRecords& operator=(const ClassRecords&) = delete;
  ~ClassRecords();

private:
  nc::Arena* store_;
  nc::RecordsTo records_;
};

// While it lives, records that the class region would take go to the
// compilation's arenas instead (the store's and the process arena): for
// records that outlive the class being compiled.
class KeepForCompilation {
public:
  KeepForCompilation();
  KeepForCompilation(const KeepForCompilation&) = delete;
  KeepForCompilation& operator=(const KeepForCompilation&) = delete;
  ~KeepForCompilation();

private:
  nc::Arena* store_;
  nc::RecordsTo records_;
};

// ---------------------------------------------------------------------------
// Scopes, declarations and lookup

std::int16_t CompareNames(std::span<const char> a, std::span<const char> b);
std::int16_t CompareNamesUpTo(std::span<const char> a, std::span<const char> b, char stop);
bool DescriptorMatches(const nc::String& descriptor, std::span<const char> text, char stop);
bool SameDescriptor(const nc::String& a, const nc::String& b);
struct_rec* ScopeOwnerOf(struct_rec* t);

object_rec* AvlInsert(eobject_rec* obj, eobject_rec*& root, bool& grown);
object_rec* InsertObject(eobject_rec*& root, object_rec* obj);
object_rec* TreeFind(eobject_rec* root, std::span<const char> name);
void ClearTree(eobject_rec*& root);
void ClearTypeScope(struct_rec* t);

object_rec* DeclareGlobal(object_rec* obj);
object_rec* FindGlobal(std::span<const char> name);
void ForAllGlobals(void (*proc)(object_rec* obj));

void enter_scope(struct_rec* t);
void exit_scope();
void AppendToScope(object_rec* obj);
void DeclareObject(struct_rec* scope, object_rec* obj);
object_rec* InsertInScope(struct_rec* scope, object_rec* obj);
bool FindLocal(struct_rec* scope, std::span<const char> name, object_rec*& o);

bool FindInClassScope(struct_rec* t, std::span<const char> name, object_rec*& o);
bool SearchScopeChain(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o);
bool FindMember(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o);
bool SearchClassChain(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o);
bool FindMethodByDescriptor(struct_rec* t, std::span<const char> name, const nc::String& desc,
                            object_rec*& o);
bool SearchLoadedScope(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o);
bool SearchClassScope(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o);
// The JVM's field resolution from the class (or interface) t: its own
// fields, then those of its superinterfaces (each with its own
// superinterfaces, in declaration order), then its superclass's the same
// way.
bool ResolveField(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o);
bool LookupInScopes(struct_rec* t, std::span<const char> name, object_rec*& o);

bool LookupInherited(struct_rec* rec, object_rec* member, object_rec*& result);
bool InheritsFrom(struct_rec* a, struct_rec* t);
bool BaseChainContains(struct_rec* a, struct_rec* t);
bool ImplementsInterface(struct_rec* i, struct_rec* t);

bool IsAccessible(object_rec* member, object_rec* from);
bool SamePackage(std::span<const char> a, std::span<const char> b);

void FindOrDeclareProc(struct_rec* scope, std::span<const char> name, std::span<const char> desc,
                       object_rec*& o);
void MakeUndeclared(std::span<const char> name, object_rec*& o);

// ---------------------------------------------------------------------------
// Symbol files and body files
//
// A symbol file records the interface of one class module (the module
// object, the class types and every member with its type, flags, position
// and constant value); the body file beside it holds the procedure bodies,
// read back one at a time on demand.  One I/O object per module number
// (symIO) writes them (SymWriter_desc, a module compiled in this run) or
// reads them (SymReader_desc, a module read from symbol data).  Both sides
// share the record encodings, implemented once in SymIO_desc.

class RamFileDesc;

// Fault and warning numbers of symbol and body files.
inline constexpr std::int32_t kFaultBadMagic = 190;
inline constexpr std::int32_t kFaultBadVersion = 191;
inline constexpr std::int32_t kWarnImportKey = 192;
inline constexpr std::int32_t kFaultSymChanged = 193;
inline constexpr std::int32_t kFaultOtherGenerator = 195;
inline constexpr std::int32_t kFaultUnknownGenerator = 196;
inline constexpr std::int32_t kFaultModuleKey = 199;
inline constexpr std::int32_t kFaultMissingImport = 209;
inline constexpr std::int32_t kFaultCannotOpen = 424;
inline constexpr std::int32_t kFaultCannotRead = 425;
inline constexpr std::int32_t kFaultCannotClose = 432;
inline constexpr std::int32_t kWarnBodyKey = 452;
inline constexpr std::int32_t kFaultSameClassName = 953;
inline constexpr std::int32_t kFaultSymElsewhere = 954;

inline constexpr std::int32_t kSymMagic = 0x4F4D53;
inline constexpr std::int32_t kSymVersion = 0x26;

// The modules a symbol file or one body refers to: module numbers in
// ascending order at 1..count (entry 0 holds the smallest 32-bit integer),
// with a used mark per entry once ClearUsed has made the marks.
class Imports {
public:
  std::vector<std::int32_t> mods;
  std::int32_t count = -1;           // -1: the list never held a module
  std::vector<std::uint8_t> used;    // empty until ClearUsed

  virtual ~Imports() = default;
  virtual void ForEach(const std::function<void(std::int32_t)>& proc);
  virtual void ClearUsed();
  virtual std::int32_t Get(std::int32_t index);
  // The index of the module; marks it used.  A missing module gives fault
  // 209 (names of the missing and of the current module) and the index
  // where the search ended.
  virtual std::int32_t IndexOf(std::int32_t current, std::int32_t module);
  virtual void Add(std::int32_t module);
  virtual void Init();
};

// The name of a module's symbol or body file.
class FileDescRec : public nc::Managed {
public:
  nc::String name;

  virtual bool Exists();
  // Opens the file for reading; NIL (with fault 425 when it must exist,
  // else warning 425) when it cannot be opened.
  virtual xiFiles::SymFileDesc* Open(bool mustExist);
  // The file system's descriptor of the name, found through its lookup
  // rules, so that a file written to the output directory is read back.
  virtual xiFiles::FileDescriptorDesc* Descriptor();
};

// A list of objects collected on the stack.
class ObjCatalog {
public:
  std::vector<object_rec*> objs;
  std::int16_t last = -1;  // index of the last entry, -1 when empty

  void Init();
  // Appends.  More than 32768 entries do not fit the 16-bit index: an
  // internal failure stops the write instead of a wrapped index.
  void Add(object_rec* o);
};

// One entry of a body file being written.
class BodyWriter : public nc::Managed {
public:
  object_rec* proc = nullptr;  // NIL for entry 0 (the module body)
  xiFiles::ByteArrayFileDesc* partA = nullptr;
  xiFiles::ByteArrayFileDesc* partB = nullptr;
  std::int32_t offset = 0;
};

// One procedure-table entry of a reader.
class ProcReader : public nc::Managed {
public:
  std::int32_t objNo = 0;   // the procedure's object number (entry 0: module body)
  std::int32_t offset = 0;  // of the entry's data in the body file
  std::vector<std::int32_t> importModules;  // modules the body uses
  bool locked = false;
  std::int32_t reads = 0;
  RamFileDesc* ramCopy = nullptr;
  Imports imports;          // modules of the in-memory copy
  std::int32_t nodeCount = 0;
  std::int32_t localCount = 0;
};

class SymIO_desc : public nc::Managed {
public:
  std::int32_t key = 0;
  std::int32_t mno = 0;
  Imports imports;
  FileDescRec* symFile = nullptr;
  FileDescRec* bodyFile = nullptr;
  std::int32_t objectBase = 0;
  nc::String positionFile;
  std::int32_t bodyDataStart = 0;
  std::int32_t bodyObjectTotal = 0;
  std::int32_t headerEnd = 0;
  bool noBodies = false;  // reader: failed
  xiFiles::SymFileDesc* stream = nullptr;
  std::int32_t nodeCounter = 0;
  object_rec* bodyProc = nullptr;  // the procedure whose body is written or read, NIL for none
  std::int32_t genKind = 0;         // generator kind of the file's header

  virtual void WriteNode(node_rec* n);
  virtual void WriteProcPart(object_rec* o);
  virtual void WriteObject(object_rec* o);
  virtual void WriteTypeRef(struct_rec* t);
  virtual void WriteObjRef(object_rec* o);
  virtual nc::String ReadName();
  virtual void WriteName(const nc::String& name);
  virtual void CollectImports();
  virtual void NoteImportUse(std::int32_t module);
  virtual void AddImport(std::int32_t module);
  virtual std::int32_t ImportIndex(std::int32_t module);
};

class SymWriter_desc : public SymIO_desc {
public:
  std::uint8_t state = 0;  // 0 new, 1 numbers prepared, 3 symbol file under way
  std::vector<BodyWriter*> bodies;
  std::int32_t bodyObjectCounter = 0;

  virtual void WriteModuleBody(BodyWriter* e);
  virtual void WriteProcBody(BodyWriter* e);
  virtual void WriteProcBodies();
  virtual void WriteModule();
  virtual void WriteModuleHeader();
  virtual void WriteClassObject(object_rec* o);
  virtual void WriteClassPtrObject(object_rec* o);
  virtual void WriteModuleObject(object_rec* m);
  virtual void WriteImports();
  virtual void NumberObjects();
};

class SymReader_desc : public SymIO_desc {
public:
  std::uint8_t state = 0;  // below 2 new, 2 imports, 3 header, 4 members read
  bool open = false;
  xiFiles::SymFileDesc* file = nullptr;
  std::vector<object_rec*> objects;      // by object number
  bool keep = false;
  std::int32_t reads = 0;
  std::int32_t savedPosition = 0;
  bool inMemory = false;
  RamFileDesc* membersCopy = nullptr;
  bool bodiesActive = false;
  bool bodyOpen = false;
  bool tableRead = false;
  xiFiles::SymFileDesc* bodyStream = nullptr;
  std::vector<ProcReader*> procTable;    // entry 0 module body, 1.. procedures
  std::vector<object_rec*> bodyObjects;  // by object number - object base
  std::vector<object_rec*> localObjects; // by local number, while a body is read
  std::vector<node_rec*> nodes;          // by node number, while a body is read
  std::int32_t currentEntry = -1;

  bool Failed() const { return noBodies; }

  std::int32_t ImportIndex(std::int32_t module) override;

  virtual void ReadProcTable(bool close);
  virtual void CloseBodyFile();
  virtual void OpenBodyFile();
  virtual void SaveBodiesToRam();
  virtual void ReadModuleBody();
  virtual bool HasProcTable();
  virtual void SaveModuleBodyToRam();
  virtual void ReadProcBody(object_rec* proc, std::int32_t entry);
  virtual std::int32_t FindProcEntry(std::int32_t objNo);
  virtual void LockBody(std::int32_t entry);
  virtual void SaveProcBodyToRam(object_rec* proc, std::int32_t index);
  virtual node_rec* ReadNode();
  virtual void ReadModule();
  virtual void SaveMembersToRam();
  virtual void ReadModuleHeader();
  virtual void ReadClassObject(object_rec* o);
  virtual void ReadClassPtrObject(object_rec* o);
  virtual void ReadModuleObject(object_rec* m);
  virtual void ReadImports(bool close);
  virtual void ReadProcPart(object_rec* o);
  virtual object_rec* ReadObject();
  virtual struct_rec* ReadTypeRef();
  virtual object_rec* ReadObjRef();
  virtual void CloseSymReader();
  virtual void OpenSymReader();
  virtual std::int32_t ImportedModule(std::int32_t index);
  virtual void NumberReaderObjects();
};

// The module I/O table, indexed by module number.
extern std::vector<SymIO_desc*> symIO;
// The module object of module n, which must exist.
object_rec* ModuleObject(std::int32_t n);
// The I/O entry of module n; NIL when out of range or empty.
SymIO_desc* IOEntry(std::int32_t n);
// The reader of module n; NIL when there is no entry or a writer.  Any
// other kind of entry is an internal failure.
SymReader_desc* ReaderOf(std::int32_t n);
// The reader whose members or body were read last (NIL before any).
extern SymReader_desc* currentReader;

// Writing.
void WriteSymFile();
void GrowSymTable();
SymWriter_desc* NewSymWriter();
void AttachWriter(object_rec* m);
void PrepareImport(object_rec* m);
void NumberForeignObject(object_rec* o);
std::int32_t MakeSymKey();
bool HasBody(object_rec* o);
object_rec* FirstInitObject(object_rec* m);
bool HasNoModuleBody(object_rec* m);
void CatalogBodies(ObjCatalog& c, object_rec* list);
std::int32_t ParamCount(object_rec* list);
std::int32_t NodeListLength(node_rec* n);

// Reading.
SymReader_desc* NewSymReader();
void AttachReader(object_rec* m);
object_rec* FindOrLoadModule(std::span<const char> name);
void TouchModule(std::int32_t mno);
void LockModule(std::int32_t mno);
void WriterToReader(std::int32_t mno);
void ReaderFinish(std::int32_t mno);
void DropProcBody(SymReader_desc* r, object_rec* proc, std::int32_t entry);
void LockImports(SymReader_desc* r, std::int32_t entry);
// The first procedure-table entry 1.. of the procedure, -1 when none.
std::int32_t FindProcEntry(SymReader_desc* r, object_rec* proc);
FileDescRec* NewFileDescRec(std::span<const char> name);
RamFileDesc* NewRamSymFile();
xiFiles::SymFileDesc* OpenRamForRead(RamFileDesc* file);
xiFiles::SymFileDesc* OpenRamForWrite(RamFileDesc* file);

// ---------------------------------------------------------------------------
// Modules and the module table

object_rec* NewModule(std::span<const char> name);
void resize_mods();
struct_rec* ClassPointerTypeOf(std::int32_t n);
struct_rec* ClassRecordOf(std::int32_t n);
struct_rec* FakeObjectTypeOf(std::int32_t n);
void NumberModuleObjects(object_rec* m);
void SetModulePositions(object_rec* m, const TPOS& pos);
void ImportModule(std::span<const char> name, object_rec*& m);
void CompleteModuleRead(std::int32_t n);
void LoadModuleBodyNode(std::int32_t n);
void LoadModuleProcs(std::int32_t n);
void ReadProcs(std::int32_t n);
void LoadProcBody(object_rec* obj);
void DropProcBodyOf(object_rec* obj);
void DropModuleSyms(std::int32_t n);
void DropAllSyms();
void DropModuleReader(std::int32_t n);
void FinishModuleReader(std::int32_t n);
void ResetModuleReader(std::int32_t n);
void DropModule(std::int32_t n);
void ModuleReaderCall(std::int32_t n);
std::int32_t ModuleReaderWord(std::int32_t n);
void LoadAllModules(void (*progress)(double fraction), std::int32_t total);
void CleanModuleTypes(std::int32_t n, struct_rec* type, std::uint16_t mark);

// The modules that the work since the last release may have changed: those
// made since, those loaded since and those whose objects or types got
// back-end attributes.  Every other module is as the release left it, so
// the clean-ups between classes visit these only, instead of every module
// of the compilation.
void NoteModuleChanged(std::int32_t mno);
// The modules to release, in number order.
std::vector<std::int32_t> ChangedModules();
// The release is done: no module has changed since.
void ModulesReleased();

// ---------------------------------------------------------------------------
// Object attributes

extern bool attributesOn;
// By module number; entry k + 4 is the word of object number k.
extern std::vector<std::vector<std::uint32_t>> attrTables;

bool GetObjAttr(object_rec* obj, std::int32_t b);
std::uint32_t GetObjAttrs(object_rec* obj);
void SetObjAttr(object_rec* obj, std::int32_t b);
void SetObjAttrByNo(std::int32_t n, std::int32_t k, std::int32_t b);
void SetObjAttrs(object_rec* obj, std::uint32_t word);
void OrObjAttrs(object_rec* obj, std::uint32_t mask);
void MaskAllObjAttrs(std::uint32_t mask);
void NoteInlinedCall(object_rec* caller, object_rec* callee);

// ---------------------------------------------------------------------------
// Array types, primitive type-descriptor classes and external names

class ArrDesc : public nc::Managed {
public:
  struct_rec* type = nullptr;  // deepest array type built so far
  std::int16_t dims = 0;
};

class UArrDesc : public ArrDesc {
public:
  struct_rec* element = nullptr;
  UArrDesc* next = nullptr;
};

extern std::array<ArrDesc, kSystemTypes> systemArrDescs;
extern std::vector<ArrDesc*> moduleArrDescs;
extern UArrDesc* unresolvedArrDescs;

inline constexpr int kPrimNamePlaces = 40;
extern std::array<std::array<char, kPrimNamePlaces>, pcK::kTypeModes> primTDNames;
extern std::array<object_rec*, pcK::kTypeModes> primTDCache;

struct_rec* GetArrDesc(struct_rec* t, std::int32_t n);
struct_rec* GetArrDesc1(struct_rec* t);
struct_rec* MakeArrayTypes(struct_rec* elem, std::int32_t n);
struct_rec* ArrDescLookup(ArrDesc& d, struct_rec* elem, std::int32_t n);
void GrowArrDescTable();
void ForAllArrDescs(void (*proc)(struct_rec* type));
void CleanArrs();
void MakePrimitiveClasses(void (*report)(std::span<const char> name, std::int32_t length));
void LoadPrimTDs();
void ReleasePrimTDs();
void MakeFakeObjectType(std::int32_t n);
// Appends the type's name in the short-names form of external names.
void AppendTypeName(struct_rec* t, std::string& out);

// ---------------------------------------------------------------------------
// In-memory file and the store's options

class RamFileDesc : public xiFiles::RawFileDesc {
public:
  std::int32_t position = 0;
  std::int32_t length = 0;
  std::vector<std::uint8_t> data;  // capacity: data.size(); empty until the first write
  bool hasData = false;

  void Close() override;
  void CloseNew(bool keep, bool compare, nc::String& message) override;
  void SetPos(std::int32_t p) override;
  std::int32_t GetPos() override;
  std::int32_t Length() override;
  void Write(xiFiles::Bytes buf, std::int32_t offset, std::int32_t n) override;
  void Read(xiFiles::MutBytes buf, std::int32_t offset, std::int32_t n) override;
  virtual void Reset();
};

// A new in-memory file: the shared empty name, open for writing, empty.
RamFileDesc* NewRamFile();

// Options of the object store, read by ReadOptions.
struct StoreOptions {
  bool optCleanStrings = false;
  bool optGlobal = false;
  bool optWriteBodies = false;
  bool optDrop = false;
  std::int32_t optLockClass = 16;
  std::int32_t optLockBod = 8;
  bool optShowFoundSym = false;
};
extern StoreOptions storeOpts;

void ReadOptions(PositionHook hook);
void ini_opt();

// ---------------------------------------------------------------------------
// Class members and hidden parameters

void AddField(object_rec* obj, struct_rec* rec, object_rec*& head, object_rec*& tail);
void AddMethod(object_rec* obj, struct_rec* rec);
void AddParam(object_rec* obj, struct_rec* ptype, object_rec*& tail);
object_rec* NewEnvParam(object_rec* m);
object_rec* NewThisParam(object_rec* m);
bool IsEnvParam(object_rec* o);
bool IsThisParam(object_rec* o);
void AddEnvParam(object_rec* m);
void AddThisParam(object_rec* m);
void InsertParamFirst(object_rec* m, object_rec* p);
void SetFieldOffset(object_rec* f, std::int32_t offset);
std::int32_t FieldOffsetOf(object_rec* f);
void SetClassSize(object_rec* c, std::int32_t size);
std::int32_t ClassSizeOf(object_rec* c);

void Init();

}  // namespace pcO
