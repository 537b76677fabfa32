// The back-end context and the back-end attributes of objects and types.
//
// The bottom of the back end.  It keeps:
//   - the context: the target settings that say how the back end is
//     configured (option word, default alignment, DLL name, processor and
//     system), read by every module of the back end; and the type of the
//     unit being generated (UnitState), which the code generator owns and
//     passes by reference to whoever reads or adds to it;
//   - attributes: typed records hung on objects and types, one singly
//     linked list per object or type (its `attr` field), newest first, at
//     most one entry of each one-byte kind.  The external name and the
//     exported mark survive into symbol files as a chain of numbered items;
//   - the export decisions (which objects of the current class are
//     exported, which DLL holds a module's code);
//   - small services shared with the emission side (opAttrs_layout.cpp):
//     field layout with hole filling, generated objects, constants placed in
//     data, the standard integer and float types, the run-time set tables
//     and a few queries on objects and types.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Args.h"
#include "natcomp/util/Str.h"

namespace xiFiles {
class SymFileDesc;
}

namespace opAttrs {

// ---------------------------------------------------------------------------
// Back-end context

struct float_cnst_rec;

// Target settings, written by the back end's option reading.
struct TargetSettings {
  std::uint32_t option_word = 0;       // the back-end option word (0 until first computed)
  std::uint8_t base_align = 0;         // default alignment: the equation ALIGNMENT
  nc::String dll_name;                 // name of the DLL being built (equation "dllname"), NIL none
  std::uint8_t target_cpu = 3;         // 3 (GENERIC) at load
  std::uint8_t min_cpu = 1;            // 1 (386) at load
  std::uint8_t target_os = 0;          // 0 Windows NT family, 1 OS/2, 2 other
  std::uint8_t cc_kind = 0;            // C calling convention
  std::uint8_t mc_kind = 0;            // convention of compiled methods
  std::uint8_t profile_level = 0;      // 0 NONE .. 4 ADV
  std::int16_t single_processor = 0;   // 0 off, 1 on, 2 option not declared
  std::array<char, 24> default_obj_format{};  // "OMF" or "ASM"
};
extern TargetSettings target;

// The unit being generated: the class module that the code generator
// generates (or that an import or class announcement began), and what its
// generation collects for the object file (the generated objects, the
// constants placed in data, whether floating-point code was emitted).  The
// code generator runs with one for as long as it runs (from Ini to Exit,
// which reset it); it hands it by reference to the generation of each
// class, to the output emitter, to the class-descriptor generator and to
// the object-file writer.
struct UnitState {
  std::int32_t module_no = -1;         // module being generated, -1 none
  pcK::object_rec* module_obj = nullptr;  // its module object
  std::uint8_t module_mode = 0;        // class flag of the module being generated
  std::uint8_t main_module = 0;        // the module being generated is the program's main class
  // Objects of the run-time mask tables V2U_INCLs, V2U_EXCLs, V2U_LOSETs, V2U_HISETs.
  pcK::object_rec* incl_table = nullptr;
  pcK::object_rec* excl_table = nullptr;
  pcK::object_rec* loset_table = nullptr;
  pcK::object_rec* hiset_table = nullptr;
  pcK::object_rec* gen_objects = nullptr;  // objects generated for the module, newest first (next links)
  std::uint8_t float_used = 0;         // floating-point code was emitted
  // The cache of constants placed in data (see get_float_const), the
  // module whose constants it holds, and the number of the next constant
  // (counted on from Ini, so that names stay unique).
  float_cnst_rec* float_consts = nullptr;
  std::int32_t float_consts_module = -1;
  std::int32_t float_count = 0;
};
// The unit the code generator runs with.  Module generation, the output
// emitters and the object-file writer are handed it by reference; what
// still takes it from here: the class-descriptor writer (JavaDesc, whose
// slot and type-descriptor services the translator and the emitters reach
// through hooks that do not carry it), def_obj without a procedure and the
// tests.
extern UnitState unit;

// Extended tags of objects that the back end tests.
enum : std::uint32_t {
  xtag_frontEndVar = 0x2000,       // a variable the front end made, or one holding a constant value
  xtag_classMember = 0x40000,      // a member of a Java class (a static field lies in the class's static bundle)
  xtag_stringTable = 0x20000000,   // the module's table of string literals
};

// Option-word bits read here.
enum : std::uint32_t { ow_gendll = 0x100000, ow_usedll = 0x200000 };

// The generator kind of this code generator in symbol files.
inline constexpr std::int32_t kGeneratorKind = 0x150;

// ---------------------------------------------------------------------------
// Attribute records

// The code generator's attribute: a back-end attachment with a kind.  Its
// one operation writes the symbol-file chain from this attribute on.
class attr_ext_rec : public pcK::bext_rec {
public:
  std::uint8_t kind = 0;

  void WriteChain(xiFiles::SymFileDesc* file) override;  // attr_out
};

// The external name (kind 0x0B): a heap copy of the text.
class name_ext_rec : public attr_ext_rec {
public:
  nc::String name;

  void WriteChain(xiFiles::SymFileDesc* file) override;  // name_attr_out
};

// One integer kept per object or type (kinds 0x02, 0x0C, 0x0D, 0x50-0x52).
class size_ext_rec : public attr_ext_rec {
public:
  std::int32_t value = 0;
};

// Where the back end keeps an object (kind 1, 0x05, 0x30 + i): the info
// byte says what the three words mean.
class inf_ext_rec : public attr_ext_rec {
public:
  std::int16_t proc = 0;   // number of the procedure begun last when made, -1 outside a procedure
  std::uint8_t info = 0;
  std::int32_t w1 = 0;
  std::intptr_t w2 = 0;    // a word, or the value (value_rec) of a constant
  std::int32_t w3 = 0;
};

// The prototype number of a procedure type (kind 3).
class proto_ext_rec : public attr_ext_rec {
public:
  std::int16_t proto = 0;
};

// One debug location of a parameter or local variable.
struct DbgLocation {
  std::uint8_t tag = 0;
  ir::DebugInfo where;
};

// The debug locations of an object (kind 0x53).
class dbg_ext_rec : public attr_ext_rec {
public:
  std::vector<DbgLocation> locations;
};

// Records that nothing in this system creates.
class offs_ext_rec : public attr_ext_rec {
public:
  std::int32_t offset = 0;
};
class perfectflags_ext_rec : public attr_ext_rec {
public:
  std::uint32_t flags = 0;
};

// Attribute kinds.  The emission side uses 0x0C, 0x50-0x52, 0x56-0x58.
enum : std::uint8_t {
  kInfoAttr = 0x01,        // inf_ext_rec
  kTypeSizeAttr = 0x02,    // size_ext_rec on types: a laid-out record's size
  kProtoAttr = 0x03,       // proto_ext_rec on procedure types
  kResultAttr = 0x05,      // inf_ext_rec of a hidden result parameter
  kExtNameAttr = 0x0B,     // name_ext_rec
  kDescWriterAttr = 0x0C,  // size_ext_rec of the class-descriptor writer
  kSizeAttr = 0x0D,        // size_ext_rec: the size of the object's data
  kOpenDimAttr = 0x30,     // + i: inf_ext_rec of open-array dimension i
  kDebugTypeAttr = 0x50,   // .. 0x52: debug type indexes
  kDebugLocAttr = 0x53,    // dbg_ext_rec
  kExportedAttr = 0x54,    // plain attr_ext_rec: exported from the module
  kCctxAttr = 0x56,        // the object module's class-context table
  kSegmentAttr = 0x57,     // the object's own segment in the object module
  kPlaceAttr = 0x58,       // the OMF writer's place of the object
  kReservedAttr = 0x67,    // kept by strip_attrs, made by nothing
};

inline constexpr std::int32_t kNoSize = -0x7FFF;  // get_size_attr of an object without a size

// ---------------------------------------------------------------------------
// Attribute lists

// Puts attr at the head of the list under `kind`; a second attribute of
// the same kind, or a head that is not an attr_ext_rec, is an internal error.
void put_attr(pcK::bext_rec*& list, attr_ext_rec* attr, std::uint8_t kind);
// The count of attributes put so far (by put_attr): the release of the
// attributes at the end of a bracket learns from it where they can be.
std::uint64_t attrs_put();
void put_obj_attr(pcK::object_rec* obj, attr_ext_rec* attr, std::uint8_t kind);
void put_struct_attr(pcK::struct_rec* type, attr_ext_rec* attr, std::uint8_t kind);
// The first attribute of that kind, or none.
attr_ext_rec* find_attr(pcK::bext_rec* list, std::uint8_t kind);
// Unlinks the first attribute of that kind; nothing when there is none.
void del_attr(pcK::bext_rec*& list, std::uint8_t kind);
bool has_obj_attrs(pcK::object_rec* obj);
// Keeps only what a symbol file carries: external name, kind 0x67 and the
// exported mark, in that order.
void strip_attrs(pcK::object_rec* obj);
// Attaches an information attribute made while procedure number proc was
// the one begun last (-1: made outside a procedure's translation).
void new_inf_attr(pcK::object_rec* obj, std::int16_t proc, std::uint8_t kind, std::uint8_t info, std::int32_t w1,
                  std::intptr_t w2, std::int32_t w3);
// The size of the object's data (kind 0x0D); a second size is an internal error.
void set_size_attr(pcK::object_rec* obj, std::int32_t size);
// The size of the object's data, kNoSize when it has none.
std::int32_t get_size_attr(pcK::object_rec* obj);

// ---------------------------------------------------------------------------
// External names and export

void set_ext_name(pcK::object_rec* obj, std::string_view text);
// The external name of the object's module, NIL when there is none.
nc::String get_ext_name(pcK::object_rec* obj);
// Whether the object is reached directly in the DLL being built.
bool check_ext_name(pcK::object_rec* obj);
bool is_internal_obj(const UnitState& unit, pcK::object_rec* obj);
// Whether the object is to carry the exported mark (reads "NoExportFromExe").
bool is_export_candidate(const UnitState& unit, pcK::object_rec* obj);
bool is_exported(pcK::object_rec* obj);
void mark_exported(pcK::object_rec* obj);
// Marks an export candidate exported; gives a module object its external
// name: `name`, or dll_name while GENDLL is on.
void set_export_attrs(const UnitState& unit, pcK::object_rec* obj, const nc::String& name);

// ---------------------------------------------------------------------------
// The symbol-file attribute chain
//
// A chain is a sequence of items, each introduced by one integer (the
// stream's signed-integer form): 0x0B followed by a string (the external
// name), 0x54 (the exported mark), 0 (the end).  Items appear in list order.

void write_obj_attrs(xiFiles::SymFileDesc* writer, pcK::object_rec* obj);
// Reads a chain into the object; an item of an unknown number is reported
// as fault 198 with the module's name and reading goes on.
void read_obj_attrs(xiFiles::SymFileDesc* reader, pcK::object_rec* obj, std::int32_t gen);
void read_ext_name(xiFiles::SymFileDesc* reader, pcK::object_rec* obj);
// Reads and discards a chain; an unknown item is an internal error.
void skip_attrs(xiFiles::SymFileDesc* reader, std::int32_t gen);
void skip_name(xiFiles::SymFileDesc* reader);

// ---------------------------------------------------------------------------
// Field layout

// One element to be placed: a field, a static field, a stack slot.
// Extensions add their own fields after these three.
struct LayoutElemRec {
  std::int32_t align = 1;   // 1, 2, 4 or 8
  std::int32_t size = 0;
  std::int32_t offset = -1; // -1 while not placed
};

// compare (a, b): whether a, standing just before b, must move behind it.
using LayoutCompare = bool (*)(const LayoutElemRec& a, const LayoutElemRec& b);

// Places the elements from `offset` on, filling alignment holes with small
// elements, and advances offset past the last one; the array comes back
// sorted by offset.  An alignment above 8 is an internal error.
void layout_fields(std::int32_t& offset, std::span<LayoutElemRec*> elems);
// Stable insertion sort of the elements.
void sort_layout(std::span<LayoutElemRec*> elems, LayoutCompare compare);
// Larger alignments first, then larger sizes.
bool cmp_layout_size(const LayoutElemRec& a, const LayoutElemRec& b);
// Increasing offsets.
bool cmp_layout_offs(const LayoutElemRec& a, const LayoutElemRec& b);
// x rounded up to a multiple of a (a >= 1).
std::int32_t align_up(std::int32_t x, std::int32_t a);
// Bytes to add to x to reach a multiple of a: 0 .. a-1.
std::int32_t align_gap(std::int32_t x, std::int32_t a);
// The largest power of two up to 8 that divides x.
std::int32_t align_of_offset(std::int32_t x);

// ---------------------------------------------------------------------------
// Generated objects

// A new heap string: format formatted with the compiler's formatter (at
// most 255 characters).
nc::String make_name(std::span<const char> format, const nc::Args& args);
// A new object outside every scope; an empty name gives "$$%.8X" with a
// number unique until the next Ini.
pcK::object_rec* make_obj(const nc::String& name, pcK::struct_rec* type, pcK::struct_rec* host,
                          std::uint8_t mode, bool flag);
// make_obj, then pushed on gen_objects.
pcK::object_rec* new_gen_obj(UnitState& unit, const nc::String& name, pcK::struct_rec* type, pcK::struct_rec* host,
                             std::uint8_t mode, bool flag);
// A generated object of a plain byte array of `length` elements.
pcK::object_rec* new_array_obj(UnitState& unit, std::span<const char> name, std::uint8_t mode, std::int32_t length);

// ---------------------------------------------------------------------------
// Constants placed in data and standard types

// One entry of the cache of constants placed in data.
struct float_cnst_rec : nc::Managed {
  std::uint8_t cls = 0;
  std::uint8_t size = 0;
  pcK::value_rec* value = nullptr;  // none for a power of two (get_pow2_const)
  std::int32_t exponent = 0;         // of that power of two
  pcK::object_rec* obj = nullptr;
  float_cnst_rec* next = nullptr;
};

// The data object ("R'%d") of a constant of a class and size that must
// live in memory: one per distinct (class, size, value) of the class being
// generated, so that each class's object file defines every constant its
// code uses; numbered in order of first use until the next Ini.  The object
// module writes its data.
pcK::object_rec* get_float_const(UnitState& unit, pcK::value_rec* value, std::uint8_t cls, std::uint8_t size);
// The data object, in the same cache and numbering, of the 10-byte real
// 2^e, which the x87 loads but no double holds (e beyond the double range).
pcK::object_rec* get_pow2_const(UnitState& unit, std::int32_t e);

// The standard type of a triad class (int, unsg, float) and size; any other
// pair reports fault 960 and answers the 32-bit signed type.
pcK::struct_rec* int_type_of(const UnitState& unit, std::uint8_t cls, std::uint8_t size);
// The run-time mask table of a set triad (o_incl, o_excl, o_loset, o_hiset).
pcK::object_rec* get_set_table(const UnitState& unit, std::uint8_t opcode);

// ---------------------------------------------------------------------------
// Queries on objects and types

bool obj_in_memory(const UnitState& unit, pcK::object_rec* obj);
// Where a static array's or record's data starts within its storage: 8 or 0.
std::int32_t obj_extra_offset(pcK::object_rec* obj);
std::int32_t obj_extra_size(pcK::object_rec* obj);
// The header bytes of a static array (24) or record (8) of a type with a
// run-time header; 0 otherwise.
std::int32_t type_extra_size(pcK::struct_rec* type);
// The three values of a bit-field object.
void get_type_values(pcK::object_rec* obj, std::int32_t& w, std::uint8_t& b1, std::uint8_t& b2);
std::int32_t type_node_module(pcK::node_rec* node);
// Elements from .. from+count-1 of a constant array as 16-bit characters.
void copy_string_chars(std::span<std::uint16_t> dest, pcK::value_rec* value, pcK::struct_rec* type,
                       std::int32_t from, std::int32_t count);
// h := 31 * h + element over the elements: the Java hash of a string.
std::int32_t sum_const_elems(pcK::value_rec* value, pcK::struct_rec* type);

// ---------------------------------------------------------------------------
// Context

// Starts a compilation: resets the unit and reads ALIGNMENT.
void Ini(UnitState& unit);
// Ends one: the same resets.
void Exi(UnitState& unit);

void Init();

}  // namespace opAttrs
