// Class-file reader.
//
// JavaClassParser reads one JVM class file, in the standard class-file
// format, from an input channel into a tree of plain records: a ClassInfo
// with its constant pool, fields, methods and attributes.  It owns the
// class-file format for the whole compiler: every other module that looks
// at a class's constants, members, bytecode, exception tables, line
// numbers, local-variable names, source-file name or inner-class table
// reads the records declared here.
//
// Besides the magic number and the constant tags, the reader refuses what a
// JVM's class-format check refuses, and nothing more: texts that are not
// valid modified UTF-8, constants that refer to entries of the wrong kind,
// this_class, super_class (unless 0) and interfaces that are no Class
// constants, member and attribute names that are no texts, field and method
// descriptors that do not parse, attributes whose length runs past the end
// of the class or of the attribute that holds them, and Code attributes
// whose contents run past their length.  Each refusal leaves its
// reason in `refusal`.  With its dump flag set the reader also prints every
// field it reads through the information channel.  The module also holds
// the opcode table of the bytecode scanners.
//
// All multi-byte quantities of the file are big-endian.  An array below is
// exactly sized and empty (absent) when its count is 0.  A "set" is a
// 32-bit bit set in which bit n stands for the value 2^n of the u2 read
// from the file (flag 0x0008 is bit 3), so it holds the u2 as it stands.
//
// Ownership: a ClassInfo owns every record and array below it; texts are
// owned by their pool entry and handed out by reference, never copied.
// A ClassInfo that ReadClass read completely lives in the reader's arena
// until the library is unloaded (or FreeClasses); one of ReadOwnedClass
// belongs to its caller; one whose read failed is discarded at once and
// never stays on the class list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace xiFiles {
class SymFileDesc;
}

namespace JavaClassParser {

// Constant-pool tags the reader accepts.
enum ConstantTag : std::uint16_t {
  kUtf8 = 1,
  kUnicode = 2,
  kInteger = 3,
  kFloat = 4,
  kLong = 5,
  kDouble = 6,
  kClass = 7,
  kString = 8,
  kFieldref = 9,
  kMethodref = 10,
  kInterfaceMethodref = 11,
  kNameAndType = 12,
};

// One constant-pool slot; every field its tag does not set stays zero or
// absent.  See the table in JavaClassParser.cpp for which tag sets what.
struct ConstantInfo {
  std::uint16_t tag = 0;
  std::uint16_t index1 = 0;  // member refs: class; NameAndType: descriptor; String: string
  std::uint16_t index2 = 0;  // Class: name; NameAndType: name; member refs: name-and-type
  float floatValue = 0;
  double doubleValue = 0;
  std::int32_t low = 0;      // Integer: the value; Long: the low word
  std::int32_t high = 0;     // Long: the high word; Integer: 0
  nc::String text;           // Utf8 and tag 2: the bytes as stored, then NUL
};

struct LocalVariable {
  std::uint16_t startPc = 0;
  std::uint16_t length = 0;
  std::uint16_t nameIndex = 0;
  std::uint16_t descriptorIndex = 0;
  std::uint16_t index = 0;  // the local-variable slot
};

struct LineNumber {
  std::uint16_t startPc = 0;
  std::uint16_t lineNumber = 0;
};

struct InnerClass {
  std::uint16_t innerClassInfoIndex = 0;
  std::uint16_t outerClassInfoIndex = 0;
  std::uint16_t innerNameIndex = 0;  // 0 for an anonymous class
  std::uint32_t accessFlags = 0;     // set
};

struct ExcepInfo {
  std::uint16_t startPc = 0;
  std::uint16_t endPc = 0;
  std::uint16_t handlerPc = 0;
  std::uint16_t catchType = 0;  // 0: any exception
};

struct AttributeInfo;

// The Code attribute.
struct CodeInfo {
  std::uint16_t maxStack = 0;
  std::uint16_t maxLocals = 0;
  std::uint32_t codeLength = 0;
  std::vector<std::uint8_t> code;  // the bytecode
  std::uint16_t exceptionTableLength = 0;
  std::vector<ExcepInfo> exceptionTable;
  std::uint16_t attributesCount = 0;
  std::vector<AttributeInfo> attributes;  // LineNumberTable, LocalVariableTable ...
};

// One attribute; only the part for its kind (known from its name) is filled.
struct AttributeInfo {
  std::uint16_t nameIndex = 0;
  std::uint32_t length = 0;                    // attribute_length as stored
  std::unique_ptr<CodeInfo> code;              // "Code"
  std::vector<LocalVariable> localVariables;   // "LocalVariableTable"
  std::vector<LineNumber> lineNumbers;         // "LineNumberTable"
  std::vector<std::uint16_t> exceptions;       // "Exceptions"
  std::vector<InnerClass> innerClasses;        // "InnerClasses"
  std::uint16_t valueIndex = 0;                // "ConstantValue", "SourceFile"
  std::vector<std::uint8_t> raw;               // any other name
};

// A field or a method.
struct MemberInfo {
  std::uint32_t accessFlags = 0;  // set
  std::uint16_t nameIndex = 0;
  std::uint16_t descriptorIndex = 0;
  std::uint16_t attributesCount = 0;
  std::vector<AttributeInfo> attributes;
};
using FieldInfo = MemberInfo;
using MethodInfo = MemberInfo;

// One class file.
struct ClassInfo : nc::Managed {
  std::uint32_t magic = 0;
  std::uint16_t minorVersion = 0;
  std::uint16_t majorVersion = 0;
  std::uint16_t constantPoolCount = 0;  // as stored: one more than the usable entries
  std::vector<ConstantInfo> constantPool;
  std::uint32_t accessFlags = 0;  // set
  std::uint16_t thisClass = 0;
  std::uint16_t superClass = 0;   // 0 for the root class
  std::uint16_t interfacesCount = 0;
  std::vector<std::uint16_t> interfaces;
  std::uint16_t fieldsCount = 0;
  std::vector<FieldInfo> fields;
  std::uint16_t methodsCount = 0;
  std::vector<MethodInfo> methods;
  std::uint16_t attributesCount = 0;
  std::vector<AttributeInfo> attributes;
  ClassInfo* next = nullptr;  // the next (older) class of the class list
};

// One entry of the opcode table.
struct InstructionInfo {
  std::int16_t operandBytes = 0;  // bytes after the opcode; -1 for the switches
  std::array<char, 16> mnemonic{};
};

// --- Module state ------------------------------------------------------------

// The class list, newest first.  Its head is the current class, whose
// constant pool every name lookup of this module uses.  Other modules take
// the record of the class just read from the head and unlink records from
// it (head := next).
extern ClassInfo* classList;

// The channel handed to the last ReadClass or ReadClassHeader.
extern xiFiles::SymFileDesc* channel;

// The opcode table: one entry per opcode value.
extern std::array<InstructionInfo, 256> opcodeTable;

// Why the last ReadClass or ReadClassHeader answered FALSE, in words
// ("Illegal constant type : 18", "truncated class file", ...); NIL after a
// read that succeeded.
extern nc::String refusal;

// --- Reading -----------------------------------------------------------------

// Reads one whole class file from `ch` into a new ClassInfo at the head of
// the class list.  TRUE when the whole file was read; on FALSE the class
// list is as it was before the call.
bool ReadClass(xiFiles::SymFileDesc* ch, bool dump);

// The same without dump into a ClassInfo the caller owns, never put on the
// class list (which is as it was after the call); NIL when the file is
// refused, with the reason in `refusal`.  Its texts are the caller's too:
// they live as long as the record or a holder of them.
std::unique_ptr<ClassInfo> ReadOwnedClass(xiFiles::SymFileDesc* ch);

// The same for bytes that ReadOwnedClass accepted before: the checks of
// the class's structure (its members, their code and its inner classes),
// which depend on the bytes alone, are not made again.
std::unique_ptr<ClassInfo> ReadAcceptedClass(xiFiles::SymFileDesc* ch);

// The same without dump, reading only magic through superClass (the
// constant pool included).  FALSE, silently, on a wrong magic number, when
// the constant pool fails or when this_class or super_class is refused;
// the class list is then as before.
bool ReadClassHeader(xiFiles::SymFileDesc* ch);

// The same into a ClassInfo the caller owns, as ReadOwnedClass does.
std::unique_ptr<ClassInfo> ReadOwnedClassHeader(xiFiles::SymFileDesc* ch);

// The parts of the current class (the head of the class list), read from
// the current channel.
bool ReadConstantPool(bool dump);
bool ReadFields(bool dump);
bool ReadMethods(bool dump);

// Reads `count` attributes into a new array.
bool ReadAttributes(std::uint16_t count, std::vector<AttributeInfo>& attributes, bool dump);

// Fills a CodeInfo (its own attributes are read without dump).
bool ReadCode(CodeInfo& code);

// The dump variant of ReadCode: reads the same fields, printing a
// disassembly as it goes.  FALSE when switch padding is not zero or the
// Code attribute's own attributes fail.
bool DumpCode(CodeInfo& code);

void ReadLocalVariables(std::vector<LocalVariable>& table, bool dump);
void ReadInnerClasses(std::vector<InnerClass>& table, bool dump);

// When the current class's pool entry `index` is Utf8: text := its text,
// TRUE.  Otherwise text := the empty text, FALSE.  An index at or beyond
// constantPoolCount is an internal failure.
bool GetNameAndSignature(nc::String& text, std::uint16_t index, bool isName, bool dump);

// Fills the opcode table; called once from Init.
void InitOpcodeTable();

// Whether a text is a field descriptor (I, [J, Ljava/lang/String;) or a
// method descriptor ((ILjava/lang/Object;)V) of the class-file format: at
// most 255 array dimensions, a non-empty class name in every L...;, V only
// as a method's result.
bool IsFieldDescriptor(std::string_view text);
bool IsMethodDescriptor(std::string_view text);

// Whether bytes are valid modified UTF-8, as class files store texts: no
// zero byte and no byte from 0xF0 on, every sequence complete.
bool IsModifiedUtf8(std::string_view bytes);

// Empties the class list and frees every record the reader kept.  Only for
// a process in which nothing refers to a record any more (test and fuzz
// harnesses that read class after class).
void FreeClasses();

void Init();

}  // namespace JavaClassParser
