// The back-end context and the back-end attributes of objects and types.
//
// The context variables say which module and procedure are being generated
// and how the back end is configured (the option word and the target
// settings); every module of the back end reads them directly.  Attributes
// are typed records hung on objects and types, one list per object or type,
// each entry identified by a one-byte kind.
//
// This holds what the object module, the options and the external naming
// use so far; the code generator adds the rest.
#pragma once

#include <array>
#include <cstdint>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace opAttrs {

// ---------------------------------------------------------------------------
// Back-end context

extern std::uint32_t option_word;     // the back-end option word (0 until first computed)
extern std::int32_t module_no;        // module being generated, -1 none
extern pcK::object_rec* module_obj;   // its module object
extern pcK::object_rec* cur_proc_obj; // procedure being translated
extern std::int16_t proc_no;          // its procedure number, -1 none
extern pcK::object_rec* gen_objects;  // objects generated for the module, newest first
extern nc::String dll_name;           // name of the DLL being built

// Target settings, written by the back end's option reading.
extern std::uint8_t target_cpu;       // 3 (GENERIC) at load
extern std::uint8_t min_cpu;          // 1 (386) at load
extern std::uint8_t target_os;        // 0 Windows NT family, 1 OS/2, 2 other
extern std::uint8_t cc_kind;          // C calling convention
extern std::uint8_t mc_kind;          // convention of compiled methods
extern std::uint8_t profile_level;    // 0 NONE .. 4 ADV
extern std::int16_t single_processor; // 0 off, 1 on, 2 option not declared
extern std::array<char, 24> default_obj_format;  // "OMF" or "ASM"
extern std::uint8_t float_used;       // floating-point code was emitted

// ---------------------------------------------------------------------------
// Attributes

// The code generator's attribute record: a back-end attachment with a kind.
class attr_ext_rec : public pcK::bext_rec {
public:
  std::uint8_t kind = 0;
};

// Back-end information of an object (kind 1: procedure number and the like).
class inf_ext_rec : public attr_ext_rec {
public:
  std::int16_t proc = 0;   // proc_no when made
  std::uint8_t info = 0;   // what the words mean (6: procedure number in w1)
  std::int32_t w1 = 0;
  std::int32_t w2 = 0;
  std::int32_t w3 = 0;
};

enum : std::uint8_t { kInfoAttr = 0x01 };

// Puts attr at the head of the list under `kind`; a second attribute of
// the same kind is an internal error.
void put_attr(pcK::bext_rec*& list, attr_ext_rec* attr, std::uint8_t kind);
void put_obj_attr(pcK::object_rec* obj, attr_ext_rec* attr, std::uint8_t kind);
void put_struct_attr(pcK::struct_rec* type, attr_ext_rec* attr, std::uint8_t kind);
// The first attribute of that kind, or none.
attr_ext_rec* find_attr(pcK::bext_rec* list, std::uint8_t kind);
// Unlinks the first attribute of that kind; nothing when there is none.
void del_attr(pcK::bext_rec*& list, std::uint8_t kind);
// Attaches an information attribute made from the current proc_no.
void new_inf_attr(pcK::object_rec* obj, std::uint8_t kind, std::uint8_t info, std::int32_t w1,
                  std::int32_t w2, std::int32_t w3);

void Init();

}  // namespace opAttrs
