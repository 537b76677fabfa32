// The procedure and prototype tables of one compilation.
//
// The back end refers to procedures and to procedure signatures by small
// numbers: a procedure operand holds a procedure number, a call triad a
// prototype number.  Both tables live from opStd::Ini to opStd::Exi (one
// code-generator bracket); entries are never removed in between.  The
// back-end definitions and the run-time routine table make the entries, the
// prototype builder fills prototypes of procedure types, and selection,
// register allocation, the emitters and the object writers query them.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace opProcs {

// One parameter of a prototype.
struct param {
  std::uint8_t pkind = 0;      // 2: a value parameter
  std::uint8_t pmode = 0;      // 0, or 2 for some parameters of run-time routines
  std::uint8_t typeClass = 0;
  std::uint8_t size = 0;       // read as a signed byte for the area size
  std::uint8_t ploc = 0;       // 0xFF: on the stack, else a register code
  std::int32_t poffset = 0;    // stack offset, including the first-parameter offset

  bool operator==(const param&) const = default;
};

// Register codes of the instruction selector used in prototypes.
enum : std::uint8_t {
  loc_intResult = 0x10,    // integer, 8-byte integer and reference results
  loc_floatResult = 0x18,  // floating results
  loc_memory = 0xFF,       // in memory (a result at resWord; a parameter on the stack)
};

inline constexpr std::uint8_t kValueParam = 2;

// The parameter and result layout of a procedure type.  A new record is all zero.
struct Proto_rec : nc::Managed {
  std::uint8_t resClass = 0;   // triad type class; void (1) for none
  std::uint8_t resSize = 0;
  std::uint8_t resLoc = 0;     // loc_memory: at resWord; otherwise a register code
  std::int32_t resWord = 0;
  std::uint8_t pushOrder = 0;  // 1 unless the class byte is 6
  std::uint8_t lang = 0;       // the procedure type's class byte
  std::uint8_t extraArgs = 0;  // 1: callers pass further arguments after the parameters
  std::int32_t nParams = 0;
  std::vector<param> protoParams;
  pcK::object_rec* typeObj = nullptr;  // the procedure type's object; NIL for run-time routines
};

// One procedure of the compilation.
struct proc_info {
  std::uint32_t pflags = 0;   // pf_* below
  std::uintptr_t addr = 0;    // the address word of set_proc_addr
  nc::String name;
  pcK::object_rec* obj = nullptr;
  std::int16_t proto = -1;    // kNoProto: none
};

enum : std::uint32_t {
  pf_external = 1u << 0,  // not defined in the module being generated
  pf_exported = 1u << 1,
  pf_hasAddr = 1u << 2,   // set_proc_addr has recorded an address word
};

inline constexpr std::int16_t kNoProto = static_cast<std::int16_t>(0xFFFF);
// Information byte of a procedure's information attribute.
inline constexpr std::uint8_t kProcInfo = 6;

// Offset of the first stack-passed parameter from the stack pointer at
// procedure entry (the return address lies below it); set by the emitter.
extern std::int32_t first_param_offset;

// The procedures and prototypes of the module being generated.
struct ProcTables {
  std::vector<proc_info> procs;
  std::int16_t nProcs = 0;
  std::vector<Proto_rec*> protos;
  std::int16_t nProtos = 0;
};
extern ProcTables procTables;

// Start and end of a compilation: empty tables with room for 30 entries
// that grow by 20; no tables.
void Ini();
void Exi();

// Appends an entry for obj (NIL allowed); the caller fills pflags and proto.
std::int16_t new_proc(pcK::object_rec* obj);
// Appends an all-zero prototype.
void new_proto(std::int16_t& number, Proto_rec*& p);
Proto_rec* proto(std::int32_t p);
pcK::object_rec* proc_obj(std::int32_t n);
std::int16_t proc_proto_no(std::int32_t n);
bool proc_has_addr(std::int32_t n);
void set_proc_addr(std::int32_t n, std::uintptr_t a);
// The recorded address word; none recorded is an internal error.
void get_proc_addr(std::int32_t n, std::uintptr_t& a);
// The code segment attached to the procedure's object (its attribute of
// kind 0x57, a CodeDef::segm_desc), NIL when none.
opAttrs::attr_ext_rec* proc_segment(std::int32_t n);
bool proc_is_proc(std::int32_t n);
bool proc_is_mode9(std::int32_t n);
// Whether the procedure is defined in the module of the unit being
// generated (NIL: none).
bool proc_is_local(const opAttrs::UnitState* unit, std::int32_t n);
// The calling convention: 2 for the module body of the unit being generated
// (NIL: none) when its module has a class flag, else the class byte of the
// procedure's type.
std::uint8_t proc_lang(const opAttrs::UnitState* unit, std::int32_t n);
std::uint8_t proto_lang(std::int32_t p);
std::uint8_t proto_flag(std::int32_t p);
std::uint8_t proc_proto_flag(std::int32_t n);
// Where a prototype's result comes back; a void prototype is an internal error.
void set_result_loc(std::int32_t p, std::uint8_t loc, std::int32_t w);
// The stack offset of parameter i of procedure procNo.
std::int32_t param_offset(std::int16_t procNo, std::int32_t i);
// Bytes of stack that the parameters of prototype p occupy beyond the
// first-parameter offset, rounded up to 4.
std::int32_t param_area_size(std::int32_t p);
// Whether a procedure object carries mark 0x1000 or 0x2000.
bool proc_flags(const pcK::object_rec* obj);
// The procedure number recorded in a procedure object's information attribute.
std::int16_t obj_proc_no(pcK::object_rec* obj);

// The tables as the triads' dump reads them (ir::Proc::callees).
const ir::Callees& Described();

void Init();

}  // namespace opProcs
