// Shared inside DataFlow: checked reading of a method's code.
#pragma once

#include <cstdint>

#include "natcomp/translate/DataFlow.h"

namespace DataFlow {

// The operands of a tableswitch or lookupswitch, their count checked
// against the code.
struct SwitchOperands {
  bool table = false;
  std::int32_t defaultOffset = 0;
  std::int32_t low = 0;   // tableswitch
  std::int32_t high = 0;  // tableswitch
  std::int64_t count = 0;  // case entries (high - low + 1, or npairs)
  std::int64_t first = 0;  // offset of the first entry
  std::int64_t stride = 0;
  std::int64_t end = 0;    // offset after the instruction
};

// Reads operands of a method's code.  Every read outside the code, every
// branch target outside it and every instruction that does not end inside
// it is an internal failure.  Operands are big-endian; a 16-bit branch
// offset is sign-extended, a 32-bit one signed.
struct CodeReader {
  const MethodState& st;
  std::int32_t length;

  std::int32_t U1(std::int64_t at) const;
  std::int32_t S2(std::int64_t at) const;
  std::int32_t S4(std::int64_t at) const;
  // start + offset, which must lie inside the code.
  std::int32_t Target(std::int32_t start, std::int32_t offset) const;
  // The offset after an instruction, which must not lie beyond the code.
  std::int32_t Next(std::int64_t pos) const;
  // The operands of the switch at `start`.
  SwitchOperands Switch(std::int32_t start) const;
  // The branch offset and the key of case entry i.
  std::int32_t CaseOffset(const SwitchOperands& s, std::int64_t i) const;
  std::int32_t CaseKey(const SwitchOperands& s, std::int64_t i) const;
  // Length of an instruction that is neither a branch, a switch nor wide
  // itself: the opcode and its operand bytes, doubled after wide.
  static std::int32_t PlainLength(std::int32_t opcode, bool wide);
};

// Checks an exception-table entry against the code: start and end at most
// the code length, the handler inside the code.
void CheckExceptionEntry(const MethodState& st, const ExcepInfo& e);

// Descriptor strings made at initialisation.
void InitDescriptors();

}  // namespace DataFlow
