// The triad fields that the emitters and the checked instruction
// procedures read.
//
// A triad is one operation of the code generator's intermediate form.  The
// code generator owns the full record; this holds the fields the machine
// end reads: the opcode, the result's type class and size, the flag set,
// the source position, the class-context reference of a call and the
// operands (for their constants' source positions and immediates).
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Heap.h"

namespace ir {

// Operand kinds.
enum : std::uint8_t {
  pk_none = 1,
  pk_intconst = 2,
  pk_addr = 3,      // address of a local plus offset
  pk_realconst = 4,
  pk_const = 5,
  pk_proc = 6,
  pk_var = 8,
  pk_special = 9,
};

// Type classes of triad operands and results.
enum : std::uint8_t { tc_void = 1, tc_int = 2, tc_unsigned = 3, tc_float = 4, tc_ref = 6, tc_zz = 10 };

// Triad opcodes that the machine end tests.
enum : std::uint8_t {
  o_fi = 0x01,
  o_cap = 0x06,
  o_abs = 0x07,
  o_add = 0x0B,
  o_mul = 0x0C,
  o_div = 0x0E,
  o_slash = 0x0F,
  o_mod = 0x10,
  o_rem = 0x11,
  o_and = 0x13,
  o_or = 0x14,
  o_xor = 0x16,
  o_not = 0x17,
  o_incl = 0x18,
  o_excl = 0x19,
  o_loset = 0x1A,
  o_hiset = 0x1B,
  o_shl = 0x1C,
  o_shr = 0x1D,
  o_sar = 0x1E,
  o_rol = 0x1F,
  o_ror = 0x20,
  o_sgnext = 0x21,
  o_neg = 0x3C,
  o_sub = 0x3D,
};

// Flag bits of a triad.
enum : std::uint64_t { tf_checkOverflow = 1ull << 1 };

// One operand of a triad.
struct Param : nc::Managed {
  std::uint8_t kind = pk_none;
  std::int32_t index = -1;          // local, procedure or variable number
  std::int32_t offset = 0;          // of an address
  pcK::value_rec* value = nullptr;  // the constant of kinds 2, 4 and 5
  std::uint8_t typeClass = 0;       // the constant's type class (Calc's answer)
};

struct Triade : nc::Managed {
  std::uint8_t op = 0;
  std::uint8_t opClass = 0;   // operand type class and size
  std::uint8_t opSize = 0;
  std::uint8_t resClass = 0;  // result type class and size
  std::uint8_t resSize = 0;
  std::uint64_t flags = 0;
  xiEnv::TPOS pos;
  nc::Managed* context = nullptr;  // the class context a call carries
  std::vector<Param*> params;      // empty: no operand array
};

}  // namespace ir
