// The class builder: turns a parsed class (a ClassInfo) into objects of the
// object model.  The class's static part is a module object with a module
// type (static fields, named constants, static methods), its instances a
// record type (fields, instance methods) reached through a reference type;
// superclass, interfaces, thrown, inner and outer classes become links and
// imports, every class referred to obtained through an import procedure.
//
// The entry side: the module skeleton of a class (NewUnitSlot), the two
// loaders that build a class while keeping the builder's state intact
// across nested loads (LoadClassFile for the library's import routine,
// LoadClassObjects for the front-end object), the front end's own import
// for classes that cannot be found (IgnoreClassAbsence), the source name
// and the position hook of new tree nodes (CurrentPos).
//
// Loads nest: importing a class in the middle of building another builds
// the imported class completely first.  When the outermost build of a load
// ends, every class module made during the load is prepared.
#pragma once

#include <cstdint>
#include <string>
#include <span>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcK.h"

namespace jbcFront {

using JavaClassParser::ClassInfo;
using pcK::node_rec;
using pcK::object_rec;

// --- Module state ---------------------------------------------------------------

extern nc::String sourceName;     // source-file name of the class being built
extern std::int32_t currentLine;  // line of new positions; 0x7FFFFFFF: none
extern std::int32_t firstModule;  // first module of the current load; -1: none
// The module count when the current load began: the modules made since are
// the classes it brought in.
extern std::int32_t firstNewModule;

// Per-unit options read by ini.
extern bool optInitConst;
extern bool optSlimBin;

// --- Set-up ------------------------------------------------------------------

// Library start-up: a new module table, the import hook, the run-time
// check options.
void Set();
// Reads "InitConst", "SHOWNATIVES" and "gen_slimbin".
void ini();
// Writes the symbol file of every module.
void WriteSyms();

// --- Building ----------------------------------------------------------------

// Builds the class's objects into `module` (made here when NIL), importing
// referred classes through `hook`; `level` is the class's import level.
void ConvertClass(ClassInfo* cls, object_rec* module, JUtil::ImportProc hook, std::uint8_t level);
// Why the class of that name, as last built, gets no code (its superclasses
// or interfaces are circular, absent or of the wrong kind); "" when it does.
std::string WhyNoCode(const nc::String& className);

// The module skeleton of class `name` with access flags `flags`.
object_rec* NewUnitSlot(const nc::String& name, std::uint32_t flags);
// Builds a class whose module exists; answers its module number.
std::int32_t LoadClassFile(object_rec* module, ClassInfo* cls, JUtil::ImportProc hook, std::uint8_t level);
// Reads a class from the channel and builds it with a new module.
std::int32_t LoadClassObjects(xiFiles::SymFileDesc* channel);
// The front end's own class import: the objects loader, else (under option
// "IgnoreClassAbsence") an empty module marked absent, else fault 402 and -1.
std::int32_t IgnoreClassAbsence(std::span<const char> name, std::uint8_t level);
// Replaces the access flags of a member class by those of its own
// InnerClasses entry.
void FindInnerClass(ClassInfo* cls, const nc::String& name);
// The text of pool entry `index` of the class (NIL when it has none).
nc::String CpString(ClassInfo* cls, std::uint16_t index);
// The position hook of the object store: source name, current line, column 0.
void CurrentPos(xiEnv::TPOS& pos);
// The source-file name of class `name`: its package and SourceFile, or the
// class name, ending in ".java".
void SetSourceName(ClassInfo* cls, const nc::String& name);

void Init();

}  // namespace jbcFront
