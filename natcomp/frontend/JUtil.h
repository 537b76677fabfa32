// The Java-side toolbox of the front end.
//
// Turns JVM field descriptors ("I", "[J", "Ljava/lang/Object;") into types
// of the object model, loading every class a descriptor names through the
// replaceable class-import hook and recording that class's module in the
// import list of the unit that uses it.  Around that it keeps the small
// operations shared by the class builder, class preparation, the tree
// post-pass and the lowering: the class object, reference type and record
// type of a class module; Java numeric promotion; dotted and slashed class
// names; import lists; compiler-made local variables and a few hand-built
// tree nodes; a clone of an object; the order of a class's method list.
//
// Every failure here is an internal failure (nc::InternalFailure); nothing
// is reported through the error reporter.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Args.h"
#include "natcomp/util/Str.h"

namespace JUtil {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using pcK::value_rec;
using xiEnv::TPOS;

// A class-import procedure: the module number of the class of that name
// (slash form), negative when the class cannot be provided.  The level says
// how deep in a chain of imports the request is made (0: the class being
// compiled); at level 2 or more a class may be answered unbuilt.
using ImportProc = std::int32_t (*)(std::span<const char> name, std::uint8_t level);

// The class-import hook.  The front end's set-up installs its own import
// (jbcFront::IgnoreClassAbsence); the library's initialisation replaces it
// by the driver's import routine.  Descriptor decoding calls the current one.
extern ImportProc ClassImportHook;

// --- Import lists (the usage_rec list `use` of a module's type) ---------------

// Appends `module` with flags 0 unless it is listed already or is `unit`.
void AddImport(object_rec* unit, object_rec* module);
// AddImport of two module-table entries; nothing when `module` is negative
// or equal to `unit`.
void AddImportByNumber(std::int32_t unit, std::int32_t module);
// Like AddImport; a listed module gets `flags` or-ed into its entry.
void AddModuleImport(object_rec* unit, object_rec* module, std::uint32_t flags);
// Adds the module that declares the innermost element type of `type`.
void ImportTypeModule(std::int32_t unit, struct_rec* type);

// --- Descriptors -------------------------------------------------------------

// Decodes the one field type that starts at `position`; on return
// `position` designates its last character (the letter of a primitive type
// or the ";" ending a class name).  Classes named are imported at level + 1
// and added to `unit`'s import list.
struct_rec* TypeFromDescriptor(object_rec* unit, const nc::String& descriptor, std::int32_t& position,
                               std::uint8_t level);
// TypeFromDescriptor from position 0.
struct_rec* DescriptorType(object_rec* unit, const nc::String& descriptor, std::uint8_t level);

// --- Classes -----------------------------------------------------------------

struct_rec* ModuleClassPtr(object_rec* module);     // the class pointer type
struct_rec* ModuleClassType(object_rec* module);    // the class record type
object_rec* ModuleClassObject(object_rec* module);  // the record type's type object
// Whether the type is the reference type (or module type) of java/lang/String.
bool IsStringType(struct_rec* t);
// Reorders the record type's method list: descending by name, then by
// descriptor (unsigned byte order).
void SortMethods(struct_rec* rec);

// --- Names -------------------------------------------------------------------

// Every "." before the NUL becomes "/", in place; NIL does nothing.
void DotsToSlashes(const nc::String& name);
// A new string of the text of `name` with "." replaced by "/".
nc::String SlashedClassName(std::span<const char> name);
// The part after the last "/" as a new string; the same reference when
// there is no "/" or it stands at index 0.
nc::String SimpleClassName(const nc::String& name);
// Formats the arguments into a 2048-place buffer (longer output is cut to
// 2047 characters) and answers a new string of the result.
nc::String FormatName(std::span<const char> format, const nc::Args& args);

// --- Types and values --------------------------------------------------------

struct_rec* UnaryPromotion(struct_rec* t);
struct_rec* BinaryPromotion(struct_rec* a, struct_rec* b);
// Whether a compile-time integer fits a type of the given mode.
bool ValueFitsType(value_rec* v, std::uint8_t mode);
// x op y in the object model's scratch value; TRUE when the result is not 0.
bool CompareValues(std::uint8_t op, value_rec* x, value_rec* y);

// --- Objects and nodes -------------------------------------------------------

// A compiler-made local variable of `proc` (skipped by member lookup).
object_rec* NewProcVar(object_rec* proc, struct_rec* type, const nc::String& name);
// A named local variable of `proc` at `position`.
object_rec* NewLocalVar(const TPOS& position, object_rec* proc, struct_rec* type, const nc::String& name);
// A new object of the current module with the source's contents.
void CloneObject(object_rec* source, object_rec*& copy);
// Sets the end position of an object, a type or a node to the null position.
void ClearEndPosition(pcK::irobject_rec* item);

node_rec* NewVarNode(const TPOS& position, object_rec* variable);
node_rec* NewDerefNode(const TPOS& position, node_rec* pointer);
node_rec* NewFieldNode(const TPOS& position, node_rec* designator, object_rec* field);
node_rec* NewIndexNode(const TPOS& position, node_rec* array, node_rec* index);
node_rec* NewTreeNode(const TPOS& position, object_rec* variable, node_rec* expression, bool typed);

void Init();

}  // namespace JUtil
