// The library's functions, the compile queue, the error sink and the
// per-class loop of Compile.
#include "natcomp/driver/xcJIT.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/driver/xcJIT_passes.h"
#include "natcomp/driver/xcMain.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/dbgCV.h"
#include "natcomp/emit/dbgEDIF.h"
#include "natcomp/emit/dbgHLL.h"
#include "natcomp/emit/formOMF.h"
#include "natcomp/emit/form_asm.h"
#include "natcomp/env/xcStr.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/env/xmFS.h"
#include "natcomp/env/xmISOFM.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/frontend/jbcParser.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/pcVisIR.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcLoopVers.h"
#include "natcomp/treeopt/Reviz.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/JFormOut.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"
#include "natcomp/x86/x86Passes.h"
#include "platform/win32/Win32.h"

namespace xcJIT {

using pcK::object_rec;
using pcK::struct_rec;

ModuleDesc* queueHead = nullptr;
static ModuleDesc* queueTail = nullptr;
// The library's copies of the bytes of the queued classes, for the whole
// compilation (the host's may be gone once PrepareToCompile returns),
// packed where that makes them smaller (see PackedCopy).  Never destroyed,
// like the names.
static std::vector<std::unique_ptr<std::uint8_t[]>>& QueuedBytes() {
  static auto* bytes = new std::vector<std::unique_ptr<std::uint8_t[]>>;
  return *bytes;
}
// The parses of queued classes kept, each with the queue record that points
// at it and when it was last asked for.  A class's compilation imports the
// same few classes as the classes compiled before it (java.lang's, its
// program's), so the parses asked for most lately outlive the class: the
// kKeptParses newest of them stay, the rest are dropped at its end.
struct KeptParse {
  std::unique_ptr<JavaClassParser::ClassInfo> record;
  fext_rec* holder = nullptr;
  std::uint64_t lastUse = 0;
};
struct KeptParses {
  std::vector<KeptParse> parses;
  std::uint64_t clock = 0;
};
constexpr std::size_t kKeptParses = 64;
static KeptParses& Parses() {
  static auto* parses = new KeptParses;
  return *parses;
}
const NatHostTable* hostTable = nullptr;
nc::String outputDir;
nc::String firstMessage;
std::uintptr_t stackTop = 0;
std::vector<std::string> commands;

namespace {

constexpr std::int32_t kFailurePlaces = 512;  // of the failure's text
constexpr std::int32_t kCrashPlaces = 511;    // of a recorded crash message
constexpr std::size_t kSeparatorPlaces = 255;
constexpr std::uint32_t kMarkQueued = 0x1;
constexpr std::uint32_t kMarkHeaderRead = 0x800;
constexpr std::uint64_t kClassPrepared = 0x800000;

// natc's --messages (NATCOMP_MESSAGES, read by Initialize): every error,
// fault, warning and note is also printed on standard error.
bool printMessages = false;

// natc's own way to learn why each class it hands over is refused
// (NATCOMP_MESSAGE_PER_CLASS, read by Initialize): each PrepareToCompile
// starts afresh, so that the first message it records replaces the one
// recorded before and GetErrorMessage answers the reason of the latest
// refusal.  Without it the first message since load stays, whatever
// follows.  messageOpen: the next message recorded replaces the one there.
bool messagePerClass = false;
bool messageOpen = false;

// Sets the options of NATCOMP_OPTIONS, a list such as "NOOPTIMIZE+SPACE+":
// each name followed by "+" (TRUE) or "-" (FALSE); a name no module
// declares is declared by setting it.  FALSE, with the item named in the
// recorded message, when an item is empty, has no sign or a name too long
// for the configuration.
bool ApplyOptionsFromEnvironment() {
  const char* list = std::getenv("NATCOMP_OPTIONS");
  if (list == nullptr) return true;
  constexpr std::size_t kNamePlaces = 63;
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  std::string text = list;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t sign = text.find_first_of("+-", start);
    std::string name = text.substr(start, sign == std::string::npos ? std::string::npos : sign - start);
    if (sign == std::string::npos || name.empty() || name.size() > kNamePlaces) {
      SetErrorMessage(nc::StrOf("NATCOMP_OPTIONS: the option " + (name.empty() ? text.substr(start) : name) +
                                " is refused"));
      return false;
    }
    config->SetOption(nc::Chars(name.c_str()), text[sign] == '+');
    start = sign + 1;
  }
  return true;
}

// The non-empty items of the environment variable's list, separated by
// ';'; none when the variable is not set.
std::vector<std::string> ListItems(const char* variable) {
  std::vector<std::string> items;
  const char* list = std::getenv(variable);
  std::string text = list != nullptr ? list : "";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

// Applies the equations of NATCOMP_EQUATIONS ("NAME=value;" items); FALSE,
// with the item named in the recorded message, when one is refused.
bool ApplyEquationsFromEnvironment() {
  for (const std::string& item : ListItems("NATCOMP_EQUATIONS")) {
    xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
    std::size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    if (eq != std::string::npos && !name.empty()) {
      config->SetEquation(nc::Chars(name.c_str()), nc::Chars(item.c_str() + eq + 1));
      if (config->res == xiEnv::kCfgDone) continue;
    }
    SetErrorMessage(nc::StrOf("NATCOMP_EQUATIONS: the equation " + (name.empty() ? item : name) + " is refused"));
    return false;
  }
  return true;
}

// Reads the module commands of NATCOMP_COMMANDS, names separated by ';'
// (natc joins its --command switches so); FALSE, with the name in the
// recorded message, when no module registered one of them.
bool ReadCommandsFromEnvironment() {
  commands = ListItems("NATCOMP_COMMANDS");
  for (const std::string& name : commands) {
    if (Commands::Find(name) == nullptr) {
      SetErrorMessage(nc::StrOf("NATCOMP_COMMANDS: no module has the command " + name));
      commands.clear();
      return false;
    }
  }
  return true;
}

// The text of the failure being handled by a capture.
std::string FailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

// The class of the queue entry Compile is working on, NIL between classes.
nc::String compilingClass;

// Runs work under a capture of internal failures: any failure is recorded
// as "<crashText>: <failure>" (a translation failure, which names its
// class and method, as its own text) and makes the result onFailure.  A host's
// description the library cannot use is no crash of the library: its text
// is recorded as it stands.
template <class R, class F>
R Captured(const char* crashText, R onFailure, F&& work) {
  try {
    return work();
  } catch (const TDObjectsLoader::HostFault& fault) {
    try {
      SetErrorMessage(nc::StrOf(WhileCompiling(fault.what())));
    } catch (...) {
    }
    return onFailure;
  } catch (const nc::FormatLimit& limit) {
    // The object-file writers name the class and what its format cannot hold.
    try {
      SetErrorMessage(nc::StrOf(limit.what()));
    } catch (...) {
    }
    return onFailure;
  } catch (const ControlFlow::TranslationFailure& failure) {
    // The translation names the class, method and pc itself.
    try {
      SetErrorMessage(nc::StrOf(failure.what()));
    } catch (...) {
    }
    return onFailure;
  } catch (...) {
    // Recording must not throw out of the capture either.  A crash while
    // Compile works on a class names that class, so that the host can tell
    // which of its classes failed.
    try {
      std::string failure = FailureText(std::current_exception());
      if (compilingClass != nullptr && std::string_view(crashText) == kCompileCrash) {
        std::string suffix = " (while compiling " + std::string(compilingClass->Text()) + ")";
        std::size_t room = kCrashPlaces - std::min<std::size_t>(kCrashPlaces, std::strlen(crashText) + 2 + suffix.size());
        if (failure.size() > room) failure.resize(room);
        failure += suffix;
      }
      ReportCrash(crashText, failure);
    } catch (...) {
    }
    return onFailure;
  }
}

std::int32_t CurrentTime() { return static_cast<std::int32_t>(std::time(nullptr)); }

// The library keeps every class's bytes for the whole compilation, and
// reads a class again from them each time a class's compilation loads it:
// they are kept packed with raw deflate at the fastest level.  A class file
// alone packs poorly (most of it is names and descriptors that the other
// classes of the library share), so each is packed against a dictionary:
// the first kPackDictionaryBytes bytes of the classes handed over, in the
// order they came.  The dictionary only grows, and each class records how
// much of it was there when it was packed, so that the same prefix unpacks
// it.
constexpr int kPackLevel = 1;
// The dictionary is small: each time a class is unpacked, it is copied into
// the unpacker's window, and a class's compilation unpacks many (8 KB keeps
// most of what 32 KB gains: 1.11 MB against 1.09 MB, 1.25 MB without, for
// the 1,394 classes of the whole-compile benchmark's first copy).
constexpr int kPackWindowBits = -13;  // raw deflate, 2^13 bytes: the whole dictionary
constexpr int kPackMemLevel = 5;
constexpr std::size_t kPackDictionaryBytes = std::size_t{1} << 13;

// The dictionary: never destroyed, like the bytes it serves.
std::vector<std::uint8_t>& PackDictionary() {
  static auto* dictionary = new std::vector<std::uint8_t>;
  return *dictionary;
}

// A packer that has taken in the dictionary as it is: each class is packed
// by a copy of it, rather than by a packer that takes in the whole
// dictionary again.  Made again when the dictionary has grown.
struct PrimedPacker {
  z_stream z{};
  bool ready = false;
  std::size_t dictionary = 0;  // bytes of the dictionary it has taken in
};
PrimedPacker& Packer() {
  static auto* packer = new PrimedPacker;
  return *packer;
}

void DropPacker() {
  PrimedPacker& p = Packer();
  if (p.ready) deflateEnd(&p.z);
  p = PrimedPacker{};
}

// The packer primed with the whole dictionary; NIL when zlib refuses.
z_stream* PrimedWithDictionary() {
  PrimedPacker& p = Packer();
  const std::vector<std::uint8_t>& d = PackDictionary();
  if (p.ready && p.dictionary == d.size()) return &p.z;
  DropPacker();
  if (deflateInit2(&p.z, kPackLevel, Z_DEFLATED, kPackWindowBits, kPackMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return nullptr;
  p.ready = true;
  if (!d.empty() && deflateSetDictionary(&p.z, d.data(), static_cast<uInt>(d.size())) != Z_OK) {
    DropPacker();
    return nullptr;
  }
  p.dictionary = d.size();
  return &p.z;
}

// Adds the start of a class's bytes to the dictionary while it has room.
void GrowPackDictionary(const void* data, std::int32_t size) {
  std::vector<std::uint8_t>& d = PackDictionary();
  if (d.capacity() < kPackDictionaryBytes) d.reserve(kPackDictionaryBytes);
  std::size_t n = std::min(kPackDictionaryBytes - d.size(), static_cast<std::size_t>(std::max<std::int32_t>(size, 0)));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  d.insert(d.end(), bytes, bytes + n);
}

// A copy of `size` bytes at `data` for the library to keep, and the size of
// the copy: packed when that is smaller, else the bytes as they are; the
// dictionary's bytes it was packed against go to `dictionary`.
std::unique_ptr<std::uint8_t[]> PackedCopy(const void* data, std::int32_t size, std::int32_t& kept,
                                           std::int32_t& dictionary) {
  kept = size;
  dictionary = 0;
  z_stream* primed = size > 0 ? PrimedWithDictionary() : nullptr;
  z_stream z{};
  if (primed != nullptr && deflateCopy(&z, primed) == Z_OK) {
    uLong bound = deflateBound(&z, static_cast<uLong>(size));
    auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
    z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    z.avail_in = static_cast<uInt>(size);
    z.next_out = packed.get();
    z.avail_out = static_cast<uInt>(bound);
    bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    uLong n = z.total_out;
    deflateEnd(&z);
    if (done && n < static_cast<uLong>(size)) {
      kept = static_cast<std::int32_t>(n);
      dictionary = static_cast<std::int32_t>(Packer().dictionary);
      auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(n);
      std::memcpy(copy.get(), packed.get(), n);
      GrowPackDictionary(data, size);
      return copy;
    }
  }
  std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(size, 0));
  auto copy = std::make_unique<std::uint8_t[]>(n);
  if (n > 0) std::memcpy(copy.get(), data, n);
  GrowPackDictionary(data, size);
  return copy;
}

// The class file of a queued class: its bytes as kept, or unpacked into
// `buffer`.
const std::uint8_t* ClassFileOf(const fext_rec* ext, std::vector<std::uint8_t>& buffer) {
  if (ext->packedSize == ext->size) return ext->bytes;
  buffer.resize(static_cast<std::size_t>(ext->size));
  z_stream z{};
  NC_ASSERT(inflateInit2(&z, kPackWindowBits) == Z_OK);
  const std::vector<std::uint8_t>& d = PackDictionary();
  NC_ASSERT(static_cast<std::size_t>(ext->dictionary) <= d.size());
  bool ready = ext->dictionary == 0 || inflateSetDictionary(&z, d.data(), static_cast<uInt>(ext->dictionary)) == Z_OK;
  z.next_in = const_cast<Bytef*>(ext->bytes);
  z.avail_in = static_cast<uInt>(ext->packedSize);
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(buffer.size());
  bool done = ready && inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == static_cast<uLong>(ext->size);
  inflateEnd(&z);
  NC_ASSERT(done);  // the library packed them itself
  return buffer.data();
}

// Whether a class of this name is queued already.  The store's index of
// module objects answers: a queued class's module object carries the
// library's copy of its bytes, which no other module object does.
bool IsQueued(const nc::String& name) {
  object_rec* obj = pcO::FindGlobal(name->span());
  if (obj == nullptr) return false;
  auto* eobj = dynamic_cast<pcO::eobject_rec*>(obj);
  return eobj != nullptr && dynamic_cast<fext_rec*>(eobj->ext) != nullptr;
}

object_rec* ModuleOf(std::int32_t m) {
  return nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(m, pcK::mods.size()))]);
}

// Loads, prepares and translates the class of one queue entry; its module
// number, -1 when an error stops the compilation.
std::int32_t TranslateEntry(ModuleDesc* entry) {
  object_rec* obj = nc::Nil(entry->object);
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  info->objectName = obj->name;
  pcO::ReadOptions(jbcFront::CurrentPos);
  std::int32_t m = ImportClass(TDObjectsLoader::NilStr(obj->name)->span(), 0);
  NC_ASSERT(m >= 0);
  pcK::cur_mod = m;
  ExtraPass::PrepareClass(nc::Nil(nc::Nil(nc::Nil(obj->type)->inx)->base));
  // The translator finds the class it translates at the head of the class
  // list and takes it off when it is done.
  auto* ext = nc::Guard<fext_rec>(nc::Guard<pcO::eobject_rec>(obj)->ext);
  JavaClassParser::ClassInfo* cls = ParsedClass(ext, obj->name);
  cls->next = JavaClassParser::classList;
  JavaClassParser::classList = cls;
  passes.TranslateClass(m);
  if (errors->errCount > 0) return -1;
  return m;
}

// The code generator's class hook for module m.
void HookClass(std::int32_t m) {
  pcK::code_rec* code = nc::Nil(pcK::code);
  code->Ini();
  code->ClassHook(m, 0, CurrentTime());
  code->Exit();
}

// Optimises the translated class of module m and generates its code;
// FALSE when an error stops the compilation.
bool GenerateClass(std::int32_t m) {
  pcK::code_rec* code = nc::Nil(pcK::code);
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  info->objectName = ModuleOf(m)->name;
  pcK::cur_mod = m;
  nc::String source;
  nc::Nil(xiFiles::fs)->MakeName(nc::Chars(""), TDObjectsLoader::NilStr(ModuleOf(m)->name)->span(), nc::Chars(".java"), source);
  nc::String hostSource;
  xiFiles::fs->ToHostName(TDObjectsLoader::NilStr(source)->span(), hostSource);
  info->sourceName = hostSource;
  info->unit = m;
  nc::Nil(pcK::const_)->OptimiseUnit(ModuleOf(m));
  if (ControlFlow::DumpTrees) ControlFlow::DumpBodies("optimised", ModuleOf(m));
  code->Ini();
  code->GenModule(m, 0);
  code->Exit();
  if (nc::Nil(xiEnv::errors)->errCount > 0) return false;
  xcMain::Clean();
  return true;
}

// The segments a class's code generation made are records of the class
// region: however the class ends, their storage is given back and the list
// of them forgotten, so that nothing walks them once the region is freed.
class SegmentsOfClass {
public:
  SegmentsOfClass() = default;
  SegmentsOfClass(const SegmentsOfClass&) = delete;
  SegmentsOfClass& operator=(const SegmentsOfClass&) = delete;
  ~SegmentsOfClass() { CodeDef::ReleaseSegmentStorage(); }
};

// The settings a class's compilation makes (the class builder's MODULE and
// FILE of every class it loads, the object format of a class written as
// assembler text) are made in a configuration level of the class's own and
// dropped when the class is done, however it ends: they do not pile up for
// the rest of the compilation.
class SettingsOfClass {
public:
  SettingsOfClass() : level_(nc::Nil(xiEnv::config)->Level()) { xiEnv::config->PushLevel(); }
  SettingsOfClass(const SettingsOfClass&) = delete;
  SettingsOfClass& operator=(const SettingsOfClass&) = delete;
  ~SettingsOfClass() {
    try {
      while (xiEnv::config->Level() > level_) xiEnv::config->PopLevel();
    } catch (...) {
      // A failure while the level closes leaves the settings in place.
    }
  }

private:
  std::int16_t level_;
};

// The work of CompileEntry, with the class region taking the records.
bool CompileInRegion(ModuleDesc* entry) {
  SettingsOfClass settings;
  pcO::ClassRecords region;
  SegmentsOfClass segments;
  compilingClass = nc::Nil(entry->object)->name;
  std::int32_t m = TranslateEntry(entry);
  if (m < 0) return false;
  // A class handed over is compiled or fails: one that gets no code is
  // refused with the reason, never passed over in silence.
  std::string why = jbcFront::WhyNoCode(entry->object->name);
  if (!why.empty()) {
    SetErrorMessage(nc::StrOf("the class " + std::string(entry->object->name->Text()) + " is not compiled: " + why));
    return false;
  }
  HookClass(m);
  if (!GenerateClass(m)) return false;
  // The class's object file is written: the contents of the segments its
  // code generation made are read no more (every class it imported is
  // loaded again, with segments of its own, by the next class that needs
  // it); `segments` gives them back.
  DropClassBodies(m);
  ReleaseModules();
  DropParsedClasses();
  compilingClass = nullptr;
  return true;
}

// Compiles the class of one queue entry; FALSE when an error stops the loop.
// The records of the class's compilation go to the class region, freed
// once its object file is written and every class is cut back to a stub.
bool CompileEntry(ModuleDesc* entry) {
  if (!CompileInRegion(entry)) return false;
  pcO::ResetClassRegion();
  return true;
}

// Whether a command belongs to the whole-program stage, which runs between
// the translation of every class and the generation of any code.
bool IsStageCommand(const std::string& name) { return name == "Reviz.Do" || name == "Reviz.StartFactor"; }

// The module numbers of the classes handed over as bytecode; every other
// class is described by the host.
std::vector<bool> compiledModules;

bool DescribedByHost(std::int32_t m) {
  return m < 0 || static_cast<std::size_t>(m) >= compiledModules.size() || !compiledModules[static_cast<std::size_t>(m)];
}

// The whole-program path: every class translated with its bodies kept,
// the stage's commands, then every class the stage left to be generated.
bool CompileWholeProgram() {
  std::vector<std::int32_t> modules;
  for (ModuleDesc* entry = queueHead; entry != nullptr; entry = entry->next) {
    compilingClass = nc::Nil(entry->object)->name;
    std::int32_t m = TranslateEntry(entry);
    if (m < 0) return false;
    modules.push_back(m);
  }
  compilingClass = nullptr;
  compiledModules.assign(static_cast<std::size_t>(pcK::mod_cnt), false);
  for (std::int32_t m : modules) compiledModules[static_cast<std::size_t>(m)] = true;
  Reviz::DescribedByHost = DescribedByHost;
  nc::String usage;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars(kUsageListEquation), usage);
  if (usage != nullptr && usage->TextLength() > 0) {
    std::string error;
    if (!Reviz::ReadUsageFile(std::string(usage->Text()), error)) {
      SetErrorMessage(nc::StrOf(error));
      return false;
    }
  }
  for (const std::string& name : commands) {
    if (!IsStageCommand(name)) continue;
    Commands::Find(name)();
    if (nc::Nil(xiEnv::errors)->errCount > 0 || Reviz::Stopped()) return false;
  }
  // The program is generated whole (PERFECT): its classes export no member
  // tables, whose numbers the stage's pruning would leave with holes.
  xiEnv::config->SetOption(nc::Chars("PERFECT"), true);
  for (std::int32_t m : modules) {
    if ((ModuleOf(m)->xtags & Reviz::kNotGenerated) != 0) continue;
    compilingClass = ModuleOf(m)->name;
    // The class hook numbers the class's members: after the stage pruned them.
    HookClass(m);
    if (!GenerateClass(m)) return false;
  }
  compilingClass = nullptr;
  for (std::int32_t m : modules) DropClassBodies(m);
  ReleaseModules();
  DropParsedClasses();
  return true;
}

bool CompileQueue(const NatHostTable* table) {
  hostTable = table;
  pcO::MakePrimitiveClasses(HostStringHook);
  // The class builder's and the post-pass's copies of InitConst hold for
  // the whole loop.
  jbcFront::optInitConst = nc::Nil(xiEnv::config)->OptionValue(nc::Chars("InitConst"));
  ExtraPass::initConst = jbcFront::optInitConst;
  // An empty queue has no class to compile: an internal failure.
  NC_ASSERT(queueHead != nullptr);
  if (std::any_of(commands.begin(), commands.end(), IsStageCommand)) {
    if (!CompileWholeProgram()) return false;
  } else {
    for (ModuleDesc* entry = queueHead; entry != nullptr; entry = entry->next)
      if (!CompileEntry(entry)) return false;
  }
  for (const std::string& name : commands) {
    if (IsStageCommand(name)) continue;
    Commands::Proc proc = Commands::Find(name);
    NC_ASSERT(proc != nullptr);
    proc();
    if (nc::Nil(xiEnv::errors)->errCount > 0) return false;
  }
  pcO::exi();
  return true;
}

void DropBodies(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next) o->val = nullptr;
}

// Keeps only the objects of mode ob_type of a list, in their order.
object_rec* TypeObjectsOnly(object_rec* list) {
  object_rec* head = nullptr;
  object_rec* tail = nullptr;
  for (object_rec* o = list; o != nullptr;) {
    object_rec* next = o->next;
    if (o->mode == pcK::ob_type) {
      o->next = nullptr;
      if (head == nullptr) head = o;
      else tail->next = o;
      tail = o;
    }
    o = next;
  }
  return head;
}

void ReleaseModule(std::int32_t n) {
  object_rec* m = ModuleOf(n);
  struct_rec* mt = nc::Nil(m->type);
  mt->locals = nullptr;
  mt->members = TypeObjectsOnly(mt->members);
  mt->use = nullptr;
  struct_rec* rec = nc::Nil(nc::Nil(mt->inx)->base);
  rec->locals = nullptr;
  rec->members = nullptr;
  rec->base = nullptr;
  rec->use = nullptr;
  pcO::ClearTypeScope(mt);
  m->marks |= kMarkQueued | kMarkHeaderRead;
  rec->flags &= ~kClassPrepared;
}


// Why the object file of class `name` cannot be written under the output
// directory, or "" when it can.  The file is named after the class, one
// folder per package; Windows would take a '\' or ':' in a name as a
// folder or a drive and a device name as the device, and could so write
// outside the output directory or nowhere.
std::string ObjectNameFault(const nc::String& name) {
  std::string base(xiFiles::EncodeCapitals(name->span())->Text());
  std::size_t from = 0;
  for (;;) {
    std::size_t to = base.find('/', from);
    std::string part = base.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (to == std::string::npos) part += ".obj";
    for (char c : part) {
      if (c == '\\') return "Windows takes its '\\' as a folder separator";
      if (c == ':') return "Windows takes its ':' as a drive or stream separator";
      if (static_cast<unsigned char>(c) < 0x20) return "it holds a control character";
    }
    if (!win32::IsValidFileName(part))
      return "'" + part + "' can not be a file or folder name in Windows (a device name or a character it does not allow)";
    if (to == std::string::npos) return "";
    from = to + 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// RawFileDesc

void RawFileDesc::Close() {}
void RawFileDesc::SetPos(std::int32_t pos) { position = pos; }
std::int32_t RawFileDesc::GetPos() { return position; }
std::int32_t RawFileDesc::Length() { return size; }
void RawFileDesc::Write(xiFiles::Bytes, std::int32_t, std::int32_t) { NC_FAIL(nc::kAssertDefault); }

void RawFileDesc::Read(xiFiles::MutBytes bytes, std::int32_t offset, std::int32_t n) {
  NC_ASSERT(static_cast<std::int64_t>(bytes.size()) >= n);
  std::int32_t left = size - position;
  res = left > 0 ? xiFiles::kDone : xiFiles::kEndOfInput;
  count = left < n ? left : n;
  if (count < 0) count = 0;  // a position set beyond the end reads nothing
  if (count > 0) {
    // Every place written lies within the bytes given (checked once, for
    // the first and the last), then copied at once.
    nc::Idx(offset, bytes.size());
    nc::Idx(offset + count - 1, bytes.size());
    std::memcpy(bytes.data() + offset, base + position, static_cast<std::size_t>(count));
  }
  position += count;
}

// ---------------------------------------------------------------------------
// ErrorsDesc

namespace {

// The reports whose message shows their arguments, with the form it shows
// them in: a member that resolution did not find (owner, name,
// descriptor); a method that does not override its superclass's because
// the result types differ (class, name, descriptor, the superclass's
// class, name, descriptor); a class method that differs from an interface
// method only in its result type (class, interface, name, descriptor); a
// concrete class that lacks an interface method (class, name, descriptor,
// interface).
struct ShownReport {
  std::int32_t number;
  const char* format;
};
constexpr ShownReport kShownReports[] = {
    {20, "%s.%s %s not found"},
    {453, "%s.%s%s does not override %s.%s%s: the result types differ"},
    {454, "%s has no method of the interface %s: %s%s differs in its result type"},
    {463, "%s does not implement %s%s of the interface %s"},
};

const char* ShownArguments(std::int32_t number) {
  for (const ShownReport& r : kShownReports)
    if (r.number == number) return r.format;
  return nullptr;
}

}  // namespace

void ErrorsDesc::GetText(std::int32_t number, std::span<char> text) {
  std::snprintf(text.data(), text.size(), "%d", static_cast<int>(static_cast<std::int16_t>(number)));
}

void ErrorsDesc::Message(const xiEnv::TPOS& pos, char kind, std::span<const char> text,
                         const nc::Args& args) {
  nc::String file;
  std::int32_t line = 0;
  std::int32_t col = 0;
  pos.PosUnpack(file, line, col);
  const char* shown = ShownArguments(std::atoi(std::string(nc::TextOf(text)).c_str()));
  if (printMessages && (kind == 'e' || kind == 'f' || kind == 'w' || kind == 'n')) {
    const char* word = kind == 'e' ? "Error" : kind == 'f' ? "Fault" : kind == 'w' ? "Warning" : "Note";
    std::string where = file != nullptr ? std::string(nc::TextOf(file->span())) : std::string();
    std::string what;
    if (shown != nullptr) {
      nc::String t;
      xcStr::DynPrint(t, nc::Chars(shown), args);
      what = ": " + std::string(nc::TextOf(t->span()));
    }
    std::fprintf(stderr, "%s #%s at %s:%d%s\n", word, std::string(nc::TextOf(text)).c_str(), where.c_str(),
                 pos.PosLineIsNull() ? 0 : line + 1, what.c_str());
  }
  const char* kindName = nullptr;
  switch (kind) {
    case 'e': kindName = "Error"; break;
    case 'f': kindName = "Fault"; break;
    case 's': kindName = "Soft fault"; break;
    case 'w': ++warnCount; return;
    default: return;
  }
  ++errCount;
  // Positions count lines from 0; the message names the source line.
  const std::int32_t sourceLine = pos.PosLineIsNull() ? 0 : line + 1;
  nc::String message;
  if (file == nullptr || file->TextLength() == 0) {
    // A report without a position (a fault of the code generator as a
    // whole) names the class being compiled instead, if any: a report of
    // the whole-program stage belongs to no class.
    std::string what = std::string(kindName) + " #" + std::string(nc::TextOf(text));
    if (compilingClass != nullptr) what += " (while compiling " + std::string(compilingClass->Text()) + ")";
    message = nc::StrOf(what);
  } else {
    xcStr::DynPrint(message, nc::Chars("%s #%s in %s (line %d)"), nc::Args{kindName, text, std::span<const char>(file->span()), sourceLine});
  }
  if (shown != nullptr) {
    nc::String what;
    xcStr::DynPrint(what, nc::Chars(shown), args);
    message = nc::StrOf(std::string(nc::TextOf(message->span())) + ": " + std::string(nc::TextOf(what->span())));
  }
  SetErrorMessage(message);
}

void ErrorsDesc::Abstract1() {}

void ErrorsDesc::IterateMessages(void (*proc)(), void*) {
  if (proc != nullptr) proc();
}

// ---------------------------------------------------------------------------
// Operations

void SetErrorMessage(const nc::String& text) {
  if (text == nullptr || (firstMessage != nullptr && !messageOpen)) return;
  firstMessage = text;
  messageOpen = false;
}

void ReportCrash(std::string_view text, std::string_view failure) {
  std::string message(text);
  message += ": ";
  message += failure.substr(0, kFailurePlaces);
  if (message.size() > kCrashPlaces) message.resize(kCrashPlaces);
  SetErrorMessage(nc::StrOf(message));
}

std::string WhileCompiling(std::string text) {
  xiEnv::InfoDesc* info = xiEnv::info;
  if (info != nullptr && info->objectName != nullptr && info->objectName->TextLength() > 0)
    text += " (while compiling " + std::string(info->objectName->Text()) + ")";
  return text;
}

ClassBytesChannel::ClassBytesChannel(const void* address, std::int32_t size) : channel_(JavaClassParser::channel) {
  raw_.write = false;
  raw_.base = static_cast<const std::uint8_t*>(address);
  raw_.size = size;
  file_.raw = &raw_;
  file_.name = raw_.name;
  file_.write = false;
  // The end of the bytes is the reader's business: a class that ends too
  // early is a parse failure, not a fault of the compilation.
  file_.eofIsFault = false;
}

ClassBytesChannel::~ClassBytesChannel() { JavaClassParser::channel = channel_; }

JavaClassParser::ClassInfo* ParsedClass(fext_rec* ext, const nc::String& name) {
  nc::Nil(ext);
  KeptParses& kept = Parses();
  ++kept.clock;
  if (ext->cls != nullptr) {
    for (KeptParse& k : kept.parses)
      if (k.holder == ext) k.lastUse = kept.clock;
    return ext->cls;
  }
  std::vector<std::uint8_t> unpacked;
  ClassBytesChannel bytes(ClassFileOf(ext, unpacked), ext->size);
  // The bytes are the ones PrepareToCompile read and checked.
  std::unique_ptr<JavaClassParser::ClassInfo> cls = JavaClassParser::ReadAcceptedClass(bytes.File());
  NC_ASSERT(cls != nullptr);  // the same bytes were read when they were handed over
  jbcFront::FindInnerClass(cls.get(), name);
  ext->cls = cls.get();
  kept.parses.push_back(KeptParse{std::move(cls), ext, kept.clock});
  return ext->cls;
}

namespace {

// Takes every kept parse off the class list (a translation that stopped
// early leaves its class there; a parse used again is put at its head
// anew), then drops the parses after the first `keep` of the list.
void DropParsesFrom(std::size_t keep) {
  KeptParses& kept = Parses();
  auto isKept = [&](const JavaClassParser::ClassInfo* c) {
    return std::any_of(kept.parses.begin(), kept.parses.end(),
                       [&](const KeptParse& k) { return k.record.get() == c; });
  };
  JavaClassParser::ClassInfo** link = &JavaClassParser::classList;
  while (*link != nullptr) {
    if (isKept(*link)) *link = (*link)->next;
    else link = &(*link)->next;
  }
  if (kept.parses.size() <= keep) return;
  for (std::size_t i = keep; i < kept.parses.size(); ++i) kept.parses[i].holder->cls = nullptr;
  kept.parses.erase(kept.parses.begin() + static_cast<std::ptrdiff_t>(keep), kept.parses.end());
}

}  // namespace

void DropParsedClasses() {
  KeptParses& kept = Parses();
  if (kept.parses.size() > kKeptParses)
    std::sort(kept.parses.begin(), kept.parses.end(),
              [](const KeptParse& a, const KeptParse& b) { return a.lastUse > b.lastUse; });
  DropParsesFrom(kKeptParses);
}

void ForEachDescriptorClass(const NatNotifier* notifier, const nc::String& descriptor) {
  std::int32_t i = JStrings::IndexOfChar(descriptor, 'L');
  while (i >= 0) {
    std::int32_t e = JStrings::IndexOfCharFrom(descriptor, ';', i);
    NC_ASSERT(e > i);
    nc::String name = JStrings::Substring(descriptor, i + 1, e);
    nc::Nil(notifier->proc)(name->c_str());
    i = JStrings::IndexOfCharFrom(descriptor, 'L', e);
  }
}

void SetDefaultOptions() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  config->SetOption(nc::Chars("GENDLL"), true);
  config->SetOption(nc::Chars("DROP"), false);
  config->SetOption(nc::Chars("INLINE"), false);
  config->SetEquation(nc::Chars("DBGFMT"), nc::Chars("HLL"));
  config->SetOption(nc::Chars("GENDEBUG"), false);
  config->SetOption(nc::Chars("LINENO"), false);
  config->NewEquation(nc::Chars("alignment"));
  config->SetEquation(nc::Chars("alignment"), nc::Chars("1"));
  config->NewOption(nc::Chars("multithread"), true, -1);
  config->NewOption(nc::Chars("dllexport"), true, -1);
  config->NewOption(nc::Chars("intrinsic"), true, -1);
}

void DropClassBodies(std::int32_t m) {
  object_rec* obj = ModuleOf(m);
  obj->val = nullptr;
  struct_rec* mt = nc::Nil(obj->type);
  DropBodies(mt->members);
  DropBodies(mt->locals);
  if (mt->inx != nullptr && mt->inx->base != nullptr) DropBodies(mt->inx->base->locals);
}

void ReleaseModules() {
  // A module that has not changed since the last release is a stub still.
  for (std::int32_t n : pcO::ChangedModules()) ReleaseModule(n);
  pcO::ModulesReleased();
}

// ---------------------------------------------------------------------------
// The seven functions

bool Initialize(std::int32_t version, void* stackTopAddress, const char* outputDirectory,
                const char* dllName) {
  auto top = reinterpret_cast<std::uintptr_t>(stackTopAddress);
  if (top > stackTop) stackTop = top;
  if (version != NATCOMP_VERSION) {
    SetErrorMessage(nc::StrOf("Initialize: interface version " + std::to_string(version) + " is not the library's (" +
                              std::to_string(NATCOMP_VERSION) + ")"));
    return false;
  }
  // An output directory on a drive the system does not have could never be
  // written: refused now, not at the first object file.
  if (outputDirectory != nullptr && std::isalpha(static_cast<unsigned char>(outputDirectory[0])) != 0 &&
      outputDirectory[1] == ':') {
    int drive = std::toupper(static_cast<unsigned char>(outputDirectory[0])) - 'A';
    if ((win32::GetLogicalDrives() & (1u << drive)) == 0) {
      SetErrorMessage(nc::StrOf("Initialize: the output directory " + std::string(outputDirectory) + " is on drive " +
                                static_cast<char>('A' + drive) + ":, which does not exist"));
      return false;
    }
  }
  // The dump and verification of the triad graphs (natc's --dump-ir and
  // --verify-ir), read once here.
  if (std::string unknown; !irDump::ConfigureFromEnvironment(opCode::PassNames(), &unknown)) {
    SetErrorMessage(nc::StrOf(("NATCOMP_DUMP_IR names no dump point: '" + unknown +
                               "' is no entry of the pass list nor a run of dump point letters").c_str()));
    return false;
  }
  // The tree dump (natc --dump-trees), read once here.
  ControlFlow::ConfigureDumpFromEnvironment();
  // A line break in formatted output is a bare line feed on this host.
  JFormOut::SetLineEnd(nc::Chars("\n"));
  xmConfig::SetManagers();
  xmFS::SetManagers();
  xmISOFM::SetManagers();
  xiEnv::errors = nc::New<ErrorsDesc>();
  xiEnv::info = nc::New<xiEnv::InfoDesc>();
  xcMain::DeclareOptions();
  pcK::RegisterBackend(opCode::Set, nc::Chars("X86"));
  pcNum::Set();
  pcK::CreatePrimitiveTypes();
  passes.SetTreeOptimiser();
  jbcParser::Set();
  SetDefaultOptions();
  Reviz::Set();
  // The main class of a program the whole-program stage analyses (no value:
  // any class with a main method), and the stage's usage-list file.
  nc::Nil(xiEnv::config)->NewEquation(nc::Chars("MAIN"));
  xiEnv::config->NewEquation(nc::Chars(kUsageListEquation));
  printMessages = [] {
    const char* v = std::getenv("NATCOMP_MESSAGES");
    return v != nullptr && std::strcmp(v, "0") != 0;
  }();
  messagePerClass = [] {
    const char* v = std::getenv("NATCOMP_MESSAGE_PER_CLASS");
    return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
  }();
  if (!ApplyOptionsFromEnvironment() || !ApplyEquationsFromEnvironment() || !ReadCommandsFromEnvironment())
    return false;
  outputDir = nc::StrOf(outputDirectory != nullptr ? outputDirectory : "");
  nc::String rule = nc::StrOf("*.obj=" + std::string(outputDir->Text()));
  JUtil::ClassImportHook = ImportClass;
  jbcParser::translatorIni = DataFlow::ini;
  jbcParser::translateClass = ControlFlow::TranslateClass;
  pcO::nameLookupHook = ImportAndProcess;
  xiEnv::config->SetEquation(nc::Chars("DLLNAME"), nc::Chars(dllName != nullptr ? dllName : ""));
  xiEnv::config->SetEquation(nc::Chars("LOOKUP"), rule->span());
  std::int32_t errorPos = 0;
  nc::Nil(xiFiles::fs)->AddLookupRule(rule->span(), errorPos);
  return true;
}

bool PrepareToCompile(const NatNotifier* notifier, const void* classBytes, std::int32_t size) {
  messageOpen = messagePerClass;
  bool ok = Captured(kParseCrash, false, [&] {
    // The queue gets its entry whatever follows, so that a class that
    // failed here fails the compilation too.
    auto queue = [] {
      auto* entry = nc::New<ModuleDesc>();
      if (queueTail == nullptr) queueHead = entry;
      else queueTail->next = entry;
      queueTail = entry;
    };
    if (classBytes == nullptr && size != 0) {
      queue();
      ReportCrash(kParseMessage, "no class bytes (NULL with size " + std::to_string(size) + ")");
      return false;
    }
    if (notifier == nullptr || notifier->proc == nullptr) {
      queue();
      SetErrorMessage(nc::StrOf("PrepareToCompile: the notifier has no procedure"));
      return false;
    }
    ClassBytesChannel bytes(classBytes, size);
    queue();
    // The reader's reason follows the parse message.  The parse serves the
    // checks and the report of the classes named; the class is read again
    // from the library's copy of its bytes when it is compiled.
    std::unique_ptr<JavaClassParser::ClassInfo> parsed = JavaClassParser::ReadOwnedClass(bytes.File());
    if (parsed == nullptr) {
      nc::String reason = JavaClassParser::refusal;
      ReportCrash(kParseMessage, reason != nullptr ? reason->Text() : "");
      return false;
    }
    JavaClassParser::ClassInfo* cls = parsed.get();
    const JavaClassParser::ConstantInfo& self =
        cls->constantPool[static_cast<std::size_t>(nc::Idx(cls->thisClass, cls->constantPool.size()))];
    nc::String name = TDObjectsLoader::NilStr(jbcFront::CpString(cls, self.index2));
    std::string nameFault = ObjectNameFault(name);
    if (!nameFault.empty()) {
      SetErrorMessage(nc::StrOf("the class " + std::string(name->Text()) + " has no object file name: " + nameFault));
      return false;
    }
    // One class is one module and one object file: a second copy handed
    // over (the same bytes or others of the same name) is refused, not
    // kept beside the first.
    if (IsQueued(name)) {
      SetErrorMessage(nc::StrOf("PrepareToCompile: the class " + std::string(name->Text()) + " is handed over twice"));
      return false;
    }
    jbcFront::FindInnerClass(cls, name);
    object_rec* obj = jbcFront::NewUnitSlot(name, cls->accessFlags);
    auto* eobj = nc::Guard<pcO::eobject_rec>(obj);
    auto* ext = pcK::NewRecord<fext_rec>();
    std::unique_ptr<std::uint8_t[]> copy = PackedCopy(classBytes, size, ext->packedSize, ext->dictionary);
    ext->bytes = copy.get();
    ext->size = size;
    QueuedBytes().push_back(std::move(copy));
    eobj->ext = ext;
    obj->marks |= kMarkQueued;

    void (*report)(const char*) = notifier->proc;
    for (std::int32_t i = 0; i < cls->constantPoolCount; ++i) {
      const auto& entryInfo = cls->constantPool[static_cast<std::size_t>(nc::Idx(i, cls->constantPool.size()))];
      if (entryInfo.tag != JavaClassParser::kClass) continue;
      nc::String className = jbcFront::CpString(cls, entryInfo.index2);
      if (className == nullptr) className = nc::StrOf("");
      if (className->TextLength() > 0 && (*className)[0] == '[') continue;
      report(className->c_str());
    }
    for (const auto& field : cls->fields)
      ForEachDescriptorClass(notifier, jbcFront::CpString(cls, field.descriptorIndex));
    for (const auto& method : cls->methods)
      ForEachDescriptorClass(notifier, jbcFront::CpString(cls, method.descriptorIndex));
    queueTail->object = obj;
    return true;
  });
  messageOpen = false;
  return ok;
}

bool Compile(const NatHostTable* table) {
  compilingClass = nullptr;
  bool compiled = Captured(kCompileCrash, false, [&] { return CompileQueue(table); });
  // The parses kept across classes go with the compilation, however it ended.
  DropParsesFrom(0);
  return compiled;
}

const char* EnumerateOBJs(const char* separator) {
  std::string sep = separator != nullptr ? std::string(separator) : std::string();
  if (sep.size() > kSeparatorPlaces) sep.resize(kSeparatorPlaces);
  std::string list;
  bool first = true;
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  for (ModuleDesc* entry = queueHead; entry != nullptr; entry = entry->next) {
    // An entry whose class could not be parsed has no object file.
    if (entry->object == nullptr || entry->object->name == nullptr) continue;
    nc::String base = xiFiles::EncodeCapitals(entry->object->name->span());
    nc::String portable;
    fs->MakeName(TDObjectsLoader::NilStr(outputDir)->span(), base->span(), nc::Chars(".obj"), portable);
    nc::String host;
    fs->ToHostName(TDObjectsLoader::NilStr(portable)->span(), host);
    if (!first) list += sep;
    first = false;
    list += TDObjectsLoader::NilStr(host)->Text();
  }
  static nc::String result;
  result = nc::StrOf(list);
  return result->c_str();
}

const char* GetClassName(const void* classBytes, std::int32_t size) {
  xiEnv::ErrorsDesc* errors = xiEnv::errors;
  // Reading a class's name is a query: it leaves the error counts of the
  // compilation as they were.
  std::int16_t errCount = errors != nullptr ? errors->errCount : 0;
  std::int16_t warnCount = errors != nullptr ? errors->warnCount : 0;
  const char* name = Captured(kParseCrash, static_cast<const char*>(nullptr), [&]() -> const char* {
    if (classBytes == nullptr && size != 0) {
      SetErrorMessage(nc::StrOf(kParseMessage));
      return nullptr;
    }
    ClassBytesChannel bytes(classBytes, size);
    // The header's parse goes once the name is taken from it: a host asks
    // the name of every class it hands over.
    std::unique_ptr<JavaClassParser::ClassInfo> cls = JavaClassParser::ReadOwnedClassHeader(bytes.File());
    if (cls == nullptr) {
      SetErrorMessage(nc::StrOf(kParseMessage));
      return nullptr;
    }
    const auto& self =
        cls->constantPool[static_cast<std::size_t>(nc::Idx(cls->thisClass, cls->constantPool.size()))];
    // The text answered lives until the next call.
    static nc::String answered;
    answered = jbcFront::CpString(cls.get(), self.index2);
    return answered != nullptr ? answered->c_str() : nullptr;
  });
  if (errors != nullptr) {
    errors->errCount = errCount;
    errors->warnCount = warnCount;
  }
  return name;
}

const char* GetErrorMessage() { return firstMessage != nullptr ? firstMessage->c_str() : nullptr; }

void FinishCompilation() {}

// ---------------------------------------------------------------------------

void Init() {
  NC_INIT_ONCE();
  xcStr::Init();
  ExtraPass::Init();
  JUtil::Init();
  jbcParser::Init();
  pcNum::Init();
  pcK::Init();
  ControlFlow::Init();
  opCode::Init();
  pcConst::Init();
  pcLoopVers::Init();  // installs loop versioning in the tree optimiser
  Reviz::Init();       // the whole-program stage and its commands
  xmISOFM::Init();
  xmFS::Init();
  xmConfig::Init();
  xcMain::Init();
  xiFiles::Init();
  JStrings::Init();
  TDObjectsLoader::Init();
  JavaClassParser::Init();
  pcO::Init();
  xiEnv::Init();
  pcK::Init();
  pcVisIR::Init();  // the mode names and their command
  jbcFront::Init();
  irDump::Init();
  x86Passes::Init();  // the passes and emission services above the code generator
  // The class descriptor, the debug-information writers and the object
  // formats "OMF" and "ASM" that write each generated class.
  JavaDesc::Init();
  dbgCV::Init();
  dbgHLL::Init();
  dbgEDIF::Init();
  formOMF::Init();
  form_asm::Init();
}

void Unload() {
  queueHead = nullptr;
  queueTail = nullptr;
  hostTable = nullptr;
}

void Finalize() {
  queueHead = nullptr;
  queueTail = nullptr;
  DropParsesFrom(0);
  QueuedBytes().clear();
  DropPacker();
  PackDictionary().clear();
  hostTable = nullptr;
  outputDir = nullptr;
  firstMessage = nullptr;
  messagePerClass = false;
  messageOpen = false;
  compilingClass = nullptr;
  commands.clear();
  compiledModules.clear();
  Reviz::Reset();
  pcO::Reset();
  pcK::code = nullptr;
  pcK::pars = nullptr;
  pcK::const_ = nullptr;
  xiEnv::errors = nullptr;
  xiEnv::info = nullptr;
}

}  // namespace xcJIT
