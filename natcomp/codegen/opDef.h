// The back end's definitions of kernel objects.
//
// Before a triad can refer to an object of the object model, the back end
// defines it: it decides where the object lives (a local of the procedure's
// locals table, a procedure number, a constant, a field offset) and records
// the decision in the object's information attribute (kind 1).  This module
// holds, by topic:
//   - opDef_types.cpp: the back-end view of types: triad class, size,
//     alignment and register fitness of every type mode, and record layout;
//   - opDef_objects.cpp: definition of objects on demand, the temporaries
//     of expression translation, and the per-compilation state;
//   - opDef_const.cpp: constants: immediate operands, data placed once per
//     class in segments of the object module, string escapes;
//   - opDef_operands.cpp: operands of objects, loads and address
//     arithmetic, run-time type descriptors, and the prototypes of
//     procedure types.
//
// Definitions made while a procedure is translated are made for that
// procedure (its ir::Proc): variables, constants placed in data and type
// descriptors get a local of each procedure that uses them; procedures,
// modules and fields keep their definition for the whole compilation.
// Definition functions take the procedure being translated as a pointer,
// NIL between procedures (module generation defines procedures and the
// module object then); a definition that needs a local without a procedure
// is an internal error.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/model/pcK.h"

namespace opDef {

// ---------------------------------------------------------------------------
// Types

// One record field to be placed by opAttrs::layout_fields.
struct field_rec : opAttrs::LayoutElemRec {
  pcK::object_rec* field = nullptr;
};

// The triad type class of a type.  Modes without one (ty_ZZ, ty_RR, ty_CC,
// ty_module, ty_free and the auxiliary modes) report fault 961 at the
// type's position and answer `int`.
std::uint8_t type_kind(pcK::struct_rec* t);
// The size in bytes: -1 for open arrays; a laid-out record's size.
std::int32_t type_size(pcK::struct_rec* t);
std::uint8_t type_align(pcK::struct_rec* t);
// type_kind and type_size truncated to a byte (the width of triad sizes).
void type_info(pcK::struct_rec* t, std::uint8_t& cls, std::uint8_t& size);
// Like type_info, but ty_ZZ (untyped integer constants) is int 4, silently.
void value_class_size(pcK::struct_rec* t, std::uint8_t& cls, std::uint8_t& size);
// Whether a value of the type can live in a triad variable.
bool is_register_type(pcK::struct_rec* t);
// Whether the type (after a range's base) is ty_char.
bool is_char_type(pcK::struct_rec* t);
// Steps t through pointers and array-like types; the number of array-like
// levels passed.
std::int32_t array_dims(pcK::struct_rec*& t);
// Whether the record's class or a base class (up to a fake-object class)
// has a static initialiser.
bool class_has_flag4000(pcK::struct_rec* t);
// The size of a record, laying it out on the first request.
std::int32_t record_size(pcK::struct_rec* t);
// Lays a record out once: fields from the base's size on, or the offsets
// and size the host recorded.  Every field gets an information attribute
// (info 0x65) holding its offset.
std::int32_t layout_record(pcK::struct_rec* t);
// Whether the record has been laid out (it carries its size, kind 2).
bool is_laid_out(pcK::struct_rec* t);

// Information bytes of the information attribute (what its three words mean).
enum : std::uint8_t {
  info_intConst = 2,   // -, value, -
  info_realConst = 4,  // -, value, -
  info_proc = 6,       // procedure number, -, -
  info_local = 7,      // local number, -, offset added to the local's address
  info_field = 0x65,   // -, -, field offset
  info_indirect = 0x6b,  // local holding the address, -, offset added to it
};

// ---------------------------------------------------------------------------
// Objects

// The procedure the class-descriptor writer installs to be told about every
// module whose objects are defined (its number); does nothing until then.
using ModuleHook = void (*)(std::int32_t mno);
extern ModuleHook module_hook;

// Defines o once (tag 0x200); a definition while the procedure is in SSA
// form, or one that reaches itself, is an internal error.  Within a
// procedure's translation, in the module the procedure is generated for;
// without a procedure (NIL), in the module of opAttrs::unit.
void def_obj(ir::Proc* proc, pcK::object_rec* o);
// The same outside a procedure, in the unit's module.
void def_obj(const opAttrs::UnitState& unit, pcK::object_rec* o);
// The information attribute (kind must be 1), defining o (or, for a member
// of a record, its record) when it has none.
opAttrs::inf_ext_rec* get_info_attr(ir::Proc* proc, pcK::object_rec* o, std::uint8_t kind);
// The third word of o's information attribute: a field's offset, the
// offset added to a variable's local.
std::int32_t get_obj_info(ir::Proc* proc, pcK::object_rec* o);
// The procedure number of a defined procedure or module (low 16 bits of
// the first word).
std::int16_t obj_info_word(pcK::object_rec* o);
// Defines the ob_type or ob_aux8 object that names a type on behalf of its
// members (a record is laid out and its fields defined).
void define_type_obj(ir::Proc* proc, pcK::object_rec* o);
void ensure_type_defined(ir::Proc* proc, pcK::struct_rec* t);
// The module's string table: the first object of module n's scope (its
// member list, then its method list) with extended tag 0x20000000; NIL
// when none.
pcK::object_rec* first_flagged_obj(std::int32_t n);
// The owner number of a local standing for an object declared in h's scope:
// 0 without module, -1 for the procedure being translated, module + 1.
std::int32_t owner_of(const ir::Proc& proc, pcK::object_rec* h);

// Temporaries of expression translation ("$_%d", numbered through the
// module): a statement takes them from the procedure's free list, or makes
// new ones, and gives them back at its end.
struct TMP_VAR_REC : nc::Managed {
  std::int32_t local = -1;
  TMP_VAR_REC* next = nullptr;
};
void get_temp(ir::Proc& proc, std::uint8_t cls, std::int32_t size, std::int32_t& l);
void save_temps(ir::Proc& proc, TMP_VAR_REC*& saved);
void release_temps(ir::Proc& proc, TMP_VAR_REC* saved);
// After a procedure: no temporary may be busy; the free ones are forgotten
// (local numbers belong to their procedure).
void end_proc_temps(ir::Proc& proc);

// ---------------------------------------------------------------------------
// Constants

// The object module as the constant writer sees it.  The object module
// lives in the emission layer, above the code generator; it installs its
// primitives here when it starts (CodeDef), so that constant data reaches
// its segment in the binary or the assembler-text form.  Segments are the
// attributes of kind 0x57 that the object module hangs on objects; every
// primitive writes into the segment it is given.
class DataSink : public nc::Managed {
public:
  using Segment = opAttrs::attr_ext_rec;
  virtual void Init();  // start of the object module's state
  virtual void Exit();
  virtual Segment* NewSegment();
  // Attaches seg to o as its own segment and sets seg to NIL.
  virtual void SetObjectSegment(pcK::object_rec* o, Segment*& seg);
  virtual bool SegmentsEqual(Segment* a, Segment* b);
  virtual void GenByte(Segment& seg, std::int32_t b);
  virtual void GenWord(Segment& seg, std::int32_t w);
  virtual void GenLong(Segment& seg, std::int32_t l);
  virtual void GenReal(Segment& seg, pcK::value_rec* v, std::int32_t size);
  virtual void GenConstValue(Segment& seg, pcK::value_rec* v, std::uint8_t cls, std::uint8_t size);
  virtual void PutNilValue(Segment& seg);
  virtual void GenFixup(Segment& seg, pcK::object_rec* o, std::int32_t value, std::uint8_t kind);
  // A string: its start, its characters, its end in the segment that holds it.
  virtual void GenStartString();
  virtual void GenStrChar(Segment& seg, std::int32_t c);
  virtual void GenEndString(Segment& seg);
};
// The installed object module; its base answers every operation with an
// internal failure.
extern DataSink* data_sink;

// One constant placed in data for the class.
struct DATUM_REC : nc::Managed {
  bool escapes = false;            // string escapes were resolved when written
  pcK::struct_rec* type = nullptr;
  pcK::object_rec* obj = nullptr;  // owner of the written segment
  std::int32_t local = -1;         // its local in procedure `proc`, -1 none
  std::int32_t offset = 0;         // of the value in the data: 8 behind a header
  std::int16_t proc = -1;
  DATUM_REC* next = nullptr;
};

// Writes v of type t into seg; size grows by the data written; answers the
// value's offset (the entry size, + 8 behind a header).
std::int32_t gen_const_data(opAttrs::attr_ext_rec& seg, pcK::value_rec* v, pcK::struct_rec* t, bool escapes,
                            std::int32_t& size);
// Places v once per class (shared by equal data of one type, among the
// constants of the generation of the procedure's class) and, with
// with_local, gives it a local of the procedure.
DATUM_REC* const_datum(ir::Proc* proc, pcK::object_rec* o, pcK::value_rec* v, pcK::struct_rec* t, bool escapes,
                       bool with_local);
// A string constant: the characters up to and including the first 0, in a
// segment of a new anonymous constant object.
pcK::object_rec* gen_string_const(opAttrs::UnitState& unit, std::span<const char> s);
// The data of a module's string table: a fixup to string number i per element.
void gen_string_table(pcK::object_rec* o);
// Whether constants of the type live in data rather than in operands.
bool needs_data(pcK::struct_rec* t);
// Request flags of the operand makers (shared with expression translation).
enum : std::uint32_t { rq_address = 1, rq_target = 2, rq_complement = 4, rq_escapes = 8 };
void const_value_arg(ir::Proc& proc, pcK::object_rec* o, pcK::value_rec* v, pcK::struct_rec* t, std::uint32_t flags,
                     ir::Arg& arg);
void imm_const_arg(ir::Proc& proc, pcK::value_rec* v, pcK::struct_rec* t, ir::Arg& arg);
// The integer constant n with the class and size of t.
void const_arg(std::int32_t n, pcK::struct_rec* t, ir::Arg& arg);
void size_const_arg(const xiEnv::TPOS& pos, pcK::struct_rec* t, ir::Arg& arg);
// The size through the code-generator object; not positive: error 1014 and 1.
std::int32_t checked_type_size(const xiEnv::TPOS& pos, pcK::struct_rec* t);

// ---------------------------------------------------------------------------
// Operands

// Arg flags set here (ir::Arg::argFlags).
enum : std::uint8_t {
  af_storeThrough = 0x01,  // a writable location reached through an address
  af_marked = 0x10,        // the object or its type is marked: loads carry triad flag bit 10
};

void obj_operand(ir::Proc& proc, const xiEnv::TPOS& pos, pcK::object_rec* o, std::uint8_t kind, std::uint32_t flags,
                 ir::Arg& arg);
void obj_arg(ir::Proc& proc, const xiEnv::TPOS& pos, pcK::object_rec* o, std::uint32_t flags, ir::Arg& arg);
// arg holds the address of a value of type t: the address (flag bits 0
// or 1), else the loaded value.
void load_through(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint32_t flags, pcK::struct_rec* t,
                  std::uint64_t extra, ir::Arg& arg);
void load_value(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint32_t flags, pcK::struct_rec* t, ir::Arg& arg);
// An o_loadmem of arg into a new variable, appended to the current node.
void gen_load(ir::Proc& proc, const xiEnv::TPOS& pos, std::uint8_t cls, std::uint8_t size, std::uint64_t extra,
              ir::Arg& arg);
// While in SSA form: an o_load of local l (+ offset) into a new variable.
void load_local_ssa(ir::Proc& proc, std::int32_t l, std::int32_t offset, const xiEnv::TPOS& pos, ir::Arg& arg);
void mark_flagged_arg(pcK::object_rec* o, ir::Arg& arg);
// arg + n: into an address operand's offset, else an o_add triad.
void add_offset(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t n, ir::Arg& arg);
void add_offset_ex(ir::Proc& proc, ir::Triade* after, const xiEnv::TPOS& pos, std::int32_t n, ir::Arg& arg);
void gen_addr_add(ir::Proc& proc, ir::Triade* after, const xiEnv::TPOS& pos, std::int32_t n, ir::Arg& arg);
ir::Triade* new_typed_triad(ir::Proc& proc, std::int32_t n, std::uint8_t opcode, pcK::struct_rec* t);

// The object of the run-time type descriptor of t (a class, or the
// predefined class of a primitive type) and the offset of references to
// it; FALSE for types without one.  With create the descriptor local of
// the procedure is made.
bool type_desc_obj(ir::Proc& proc, pcK::struct_rec* t, pcK::object_rec*& obj, std::int32_t& offset, bool create);
// The descriptor object of type t outside any procedure (NIL: none), as
// the class descriptor's tables name it.
pcK::object_rec* type_desc_obj(pcK::struct_rec* t);
// The descriptor local of record t for the procedure, made once per procedure.
void make_desc(ir::Proc& proc, pcK::struct_rec* t);
void type_desc_addr(ir::Proc& proc, pcK::struct_rec* t, ir::Arg& arg);
// p := a special operand holding t; the descriptor of t's innermost
// element type gets its local.
void type_desc_param(ir::Proc& proc, ir::Param* p, pcK::struct_rec* t);

// The prototype number of a procedure type (built on first use) or of a
// module type (the module-body prototype).
std::int16_t proto_no_of_type(pcK::struct_rec* t);

// ---------------------------------------------------------------------------
// State

extern pcK::struct_rec* int_type;       // the standard 32-bit integer type
extern pcK::struct_rec* index_type;     // the same
extern pcK::struct_rec* ptr_type;       // a pointer without base
extern pcK::struct_rec* byte_type;      // the standard unsigned byte type
extern pcK::struct_rec* array_type;
extern pcK::struct_rec* desc_rec_type;  // a run-time type descriptor: 0x9C bytes and the method table
extern pcK::struct_rec* refl_rec_type;  // the reflection record of a class descriptor

inline constexpr std::int32_t kDescSize = 0x400009C;
// The size of a class's reflection record (an interface's is shorter).
inline constexpr std::int32_t kReflSize = 0x5A;

// Start and end of a compilation (one code-generator bracket): the types
// above, empty datum and temporary lists, the object module's state and the
// run-time routine table.
void ini(opAttrs::UnitState& unit);
void exi(opAttrs::UnitState& unit);

void Init();

}  // namespace opDef
