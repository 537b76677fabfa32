// The triad representation of one procedure.
//
// The back end translates a procedure into triads: small three-address
// instructions held in the nodes of a flow graph (ControlGraph).  This
// header holds the records of that representation, shared by the code
// generator, the triad optimiser, the instruction selector and the
// emitters:
//   - the triad (Triade) and its operands (Param), stored inline in an
//     array that belongs to the triad;
//   - the opcode space 0x00-0x66 with each code's attribute byte and
//     operand rule, generated from ir_opcodes.def;
//   - the type classes of operands and results;
//   - the table of locals of the procedure being compiled.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

// The operand root record: one operation, slot 0, that does nothing.
namespace ir_D {

class Param : public nc::Managed {
public:
  virtual void InitParam() {}
};

}  // namespace ir_D

namespace ir {

// ---------------------------------------------------------------------------
// Opcodes, attribute bytes, type classes

enum : std::uint8_t {
#define OPCODE(code, id, name, attr, rule) id = code,
#include "natcomp/codegen/ir_opcodes.def"
#undef OPCODE
};
inline constexpr int kOpcodes = 0x67;

// Opcode attribute bits.
enum : std::uint8_t {
  a_assoc = 0x01,     // a chain of this opcode may be regrouped (with a_comm)
  a_value = 0x02,     // computes a value from its operands and nothing else
  a_readsMem = 0x04,  // reads memory
  a_comm = 0x08,      // operands 0 and 1 may be exchanged
  a_effect = 0x10,    // has a side effect: kept even when its result is unused
  a_endsNode = 0x20,  // must be the last triad of its node; the node's arcs are its own
  a_leaves = 0x40,    // leaves the procedure
};

// The attribute byte of each opcode.
inline constexpr std::uint8_t attrs[kOpcodes] = {
#define OPCODE(code, id, name, attr, rule) attr,
#include "natcomp/codegen/ir_opcodes.def"
#undef OPCODE
};

// The attribute byte of an opcode; a code outside the space is an internal failure.
std::uint8_t Attr(std::uint8_t op);

// The printed name of each opcode.
inline constexpr const char* opNames[kOpcodes] = {
#define OPCODE(code, id, name, attr, rule) name,
#include "natcomp/codegen/ir_opcodes.def"
#undef OPCODE
};

// Type classes of operands and results.
enum : std::uint8_t {
  tc_inv = 0,      // no class: untyped operands
  tc_void = 1,     // no value
  tc_int = 2,      // signed integers of 1, 2, 4 or 8 bytes
  tc_unsigned = 3, // unsigned integers, characters, small sets ("unsg")
  tc_float = 4,    // floating values
  tc_cplx = 5,     // complex values
  tc_ref = 6,      // addresses and references, 4 bytes
  tc_arr = 7,      // arrays and large sets as aggregates
  tc_rec = 8,      // records as aggregates
  tc_flarr = 9,    // given to no type of the back end
  tc_zz = 10,      // untyped integer constants ("t_ZZ")
  tc_rr = 11,      // untyped real constants ("t_RR")
};
inline constexpr int kTypeClasses = 12;
inline constexpr const char* typeClassNames[kTypeClasses] = {
    "inv", "void", "int", "unsg", "float", "cplx", "ref", "arr", "rec", "flarr", "t_ZZ", "t_RR"};

// ---------------------------------------------------------------------------
// Numbers that stand for "none"

inline constexpr std::int32_t kNoNode = 0x7FFFFFFF;   // a triad in no node; no node
inline constexpr std::int32_t kNoLocal = 0x7FFFFFFF;  // an address without a local
inline constexpr std::int16_t kNoProto = 0x7FFF;      // a triad that calls nothing
inline constexpr std::uint8_t kNoSize = 0xFF;         // an operand without a size

// Result tags of a triad.
enum : std::uint8_t { tag_none = 1, tag_local = 7, tag_var = 8 };

// Operand kinds (also the kinds of a value location, Arg).
enum : std::uint8_t {
  pk_none = 1,
  pk_intconst = 2,
  pk_addr = 3,       // address of a local (or of a kernel object) plus offset
  pk_realconst = 4,
  pk_cplxconst = 5,
  pk_proc = 6,
  pk_local = 7,
  pk_var = 8,        // a use of a variable
  pk_special = 9,    // a kernel object or type in `extra`
};

// Flag bits of a triad that several modules set or test.
enum : std::uint64_t {
  tf_mayTrap = 1ull << 0,
  tf_checkOverflow = 1ull << 1,
  tf_silent = 1ull << 8,       // no warning is issued at the triad
  tf_noReturn = 1ull << 16,    // a call that does not return: ends its node
  tf_nodeEnd = 1ull << 22,     // ends its node for StartNewNode
};

class Triade;

// ---------------------------------------------------------------------------
// Operands

// One operand of a triad.  InitParam (slot 0) gives it the defaults of a
// fresh operand: no flags, the null position, kind none, no class, no size.
class Param : public ir_D::Param {
public:
  std::uint8_t opFlags = 0;       // on an o_add operand, 1: subtracted
  Triade* triade = nullptr;       // the triad whose operand array holds it
  std::int16_t paramNo = 0;       // its position in that array
  Param* nextUse = nullptr;       // use list of the variable (kind 8 only)
  Param* prevUse = nullptr;
  xiEnv::TPOS pos;
  std::uint8_t typeClass = tc_inv;
  std::uint8_t size = kNoSize;
  std::uint8_t kind = pk_none;
  std::int32_t index = 0;         // local, variable or procedure number, by kind
  nc::Managed* val = nullptr;     // the value of a constant; the object of an address without a local
  std::int32_t offset = 0;        // added to an address
  nc::Managed* extra = nullptr;   // the kernel object or type of a special operand

  void InitParam() override;

  // val as the compile-time value of a constant (kinds 2, 4, 5).
  pcK::value_rec* Value() const;
  // val as the kernel object of an address without a local (kind 3).
  pcK::object_rec* Object() const;
};

// The operand array of a triad: `count` operands stored one after the
// other.  Iterating yields the address of each operand; an array of no
// operands is empty (the triad has none).
class ParamArray {
public:
  class iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Param*;
    using difference_type = std::ptrdiff_t;
    using pointer = Param**;
    using reference = Param*;
    iterator() = default;
    explicit iterator(Param* p) : p_(p) {}
    Param* operator*() const { return p_; }
    iterator& operator++() { ++p_; return *this; }
    iterator operator++(int) { iterator old = *this; ++p_; return old; }
    bool operator==(const iterator&) const = default;

  private:
    Param* p_ = nullptr;
  };

  ParamArray() = default;
  ParamArray(Param* first, std::int32_t count) : first_(first), count_(count) {}

  bool empty() const { return count_ == 0; }
  std::int32_t size() const { return count_; }
  // Operand i; an index outside the array is an internal failure.
  Param* operator[](std::int32_t i) const;
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(first_ + count_); }

private:
  Param* first_ = nullptr;
  std::int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// Triads

class Triade : public nc::Managed {
public:
  Triade* next = nullptr;            // the node's list
  Triade* prev = nullptr;
  std::uint64_t flags = 0;
  std::int32_t node = kNoNode;       // the node whose list holds it
  std::uint8_t tag = 0;              // what the result is: tag_none, tag_local, tag_var
  std::uint8_t op = 0;
  std::uint8_t opClass = 0;          // type class and size of the operands
  std::uint8_t opSize = 0;
  std::uint8_t resClass = 0;         // type class and size of the result
  std::uint8_t resSize = 0;
  std::int32_t res = 0;              // local (tag 7) or variable (tag 8) of the result
  std::int16_t proto = kNoProto;     // prototype number of a call
  BitVect::BitVect readSet = nullptr;   // locals the triad may read; NIL: none recorded
  BitVect::BitVect writeSet = nullptr;  // locals the triad may write
  ParamArray params;
  xiEnv::TPOS pos;
  std::int32_t aux1 = 0;             // o_copy: alignment; o_push: argument position
  std::int32_t aux2 = 0;
  // The class-context list that a call carries (the auxiliary word that
  // holds a reference); the emitter that records it sets it to NIL.
  nc::Managed* context = nullptr;

  // Slot 0: whether the triad reads memory.
  virtual bool TriadeAttrBit2() const;
};

// ---------------------------------------------------------------------------
// Locals

// Where the debugger finds a local.
struct DebugInfo {
  std::uint8_t dkind = 0;                    // 0 none, 1 register, 2 stack frame
  std::int32_t location = static_cast<std::int32_t>(0x80000000);
};

// One local of the procedure being compiled.
struct LocalType {
  std::int16_t owner = -1;          // -1 a local of the procedure, >= 0 data outside the frame
  nc::String name;
  pcK::object_rec* obj = nullptr;   // the object the local stands for
  std::uint8_t align = 0;
  std::int32_t size = 0;
  std::uint8_t typeClass = 0;
  std::int32_t frameOffset = static_cast<std::int32_t>(0x80000000);  // not allocated
  std::uint64_t lflags = 0;
  bool referenced = false;
  DebugInfo debug;
};

// The table of locals: entries 0 .. nLocals-1 are in use.
extern std::vector<LocalType> locals;
extern std::int32_t nLocals;

void Init();

}  // namespace ir
