// Helpers shared by the sources of the class-file reader (not for other
// modules): byte reading from the current channel and dump printing.
#pragma once

#include <cstdint>
#include <string>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/util/Args.h"

namespace JavaClassParser::detail {

// Thrown when the reader refuses the class: the input ends early, a count
// read from the file promises more bytes than are left, a part runs past
// the end of the attribute that holds it, or the format is broken.  The
// reader's entry points turn it into a FALSE result with `reason` as the
// refusal text.
struct Refused {
  std::string reason;
};

// Throws Refused with the reason.
[[noreturn]] void Refuse(std::string reason);
// Records the reason as the current read's refusal unless one is recorded
// already (the innermost refusal is the one that explains); answers FALSE.
bool Failed(const std::string& reason);

std::uint8_t ReadU1();
std::uint16_t ReadU2();  // big-endian
std::uint32_t ReadU4();  // big-endian

// Throws Refused unless the input (and the attribute being read) still
// holds count * bytesEach bytes.
void NeedBytes(std::uint64_t count, std::uint64_t bytesEach);

// The current class (the head of the class list) and its pool entry
// `index` (an index outside the pool is an internal failure).
ClassInfo& Current();
const ConstantInfo& Entry(std::uint16_t index);
// The text of entry `index` when it is Utf8, else the empty text.
nc::String TextOfEntry(std::uint16_t index);

// Throws Refused when a class read whole breaks a rule a JVM checks while
// it loads it: access flags, members declared twice, constructors,
// parameter slots, Code attributes, and the constants of the
// ConstantValue, Exceptions and InnerClasses attributes.
void CheckClassStructure(const ClassInfo& c);

// Throws Refused when the bytecode of a method's Code attribute is
// something the translation cannot give a meaning to: undefined opcodes,
// branches and handlers off instruction starts, stack underflow or growth
// past max_stack, operands of the wrong kind, stacks that differ where
// paths join, a ret without a return address, an object used before its
// constructor ran.  `what` names the method in the reason.
void CheckCode(const ClassInfo& c, const MemberInfo& m, const CodeInfo& code, const std::string& what);

// Printing through the information channel.
void Print(const char* format, const nc::Args& args);
void PrintText(const char* text);
// A decimal number right-aligned in `width` characters.
void PrintNum(std::int32_t value, int width);
// label, the number in `width` characters, a line end.
void PrintLabelNum(const char* label, std::int32_t value, int width);

}  // namespace JavaClassParser::detail
