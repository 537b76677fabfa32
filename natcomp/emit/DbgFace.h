// The debug-information interface.
//
// Describes the class just compiled in a debugger's terms: its types, its
// static variables, its procedures with their parameters and locals, and
// each procedure's code range and frame.  This module owns the walk over
// the compiler's objects and types, the numbering of debug type indices
// and the two segments that receive the records; a debug-format writer
// (an emit_rec registered in the kind "dbgFormat", which this module
// creates) supplies the bytes through four operations.
//
// Type indices come in two passes: pass 0 numbers a type (and what it
// refers to), pass 1 writes the records in exactly the order of their
// indices; between two TypeIndexOf calls every numbered type is written.
// A type's index is its attribute 0x50; 0x51 is a second index a writer
// may reserve (the CodeView pointer record), 0x52 the index of a
// by-reference record to the type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Registry.h"
#include "natcomp/model/pcK.h"

namespace DbgFace {

// Symbol kinds of EmitSymbol.
enum : std::uint8_t {
  sym_start = 0,      // start of the symbols
  sym_end = 1,        // end of the symbols
  sym_static = 2,     // a static variable
  sym_proc = 3,       // a procedure (or the class body)
  sym_body = 4,       // a procedure's body starts
  sym_procEnd = 5,    // a procedure ends
  sym_local = 6,      // a local variable
  sym_param = 7,      // a parameter
};

// Type kinds of EmitTypeRecord.
enum : std::uint8_t {
  tk_start = 0,
  tk_end = 1,
  tk_range = 2,
  tk_enum = 3,
  tk_pointer = 4,
  tk_reference = 5,   // to the type of the pending target index
  tk_opaque = 6,
  tk_set = 7,
  tk_proc = 8,
  tk_array = 9,
  tk_openArray = 10,
  tk_openArrayDesc = 11,  // element: the pending target index
  tk_string = 12,
  tk_record = 13,
  tk_module = 14,     // the static part of a class
};

// A debug-format writer.
class emit_rec : public Registry::item_rec {
public:
  bool separate = false;      // types and symbols each in a segment of their own
  bool onlyAddressed = true;  // a global object only when it has an address
  bool withEproc = false;     // describe ob_eproc procedures too
  bool nested = false;        // nested procedures inside their parent's scope
  // The class module being described while Generate runs (NIL otherwise):
  // the records name its objects and other classes' types relative to it.
  pcK::object_rec* described = nullptr;
  // The unit whose class is described while GenerateDebugInfo runs (NIL
  // otherwise): the generated objects of its class and whether it is the
  // program's main class.
  const opAttrs::UnitState* unit = nullptr;

  // The debug information of the class being described, from
  // GenerateDebugInfo until the object writer has taken the segments
  // (ClearSegments): the segments of its types and symbols, the next type
  // index to give and the next to write, the index a reference or open
  // array descriptor record refers to, and the object file's name and
  // extension joined.
  CodeDef::segm_desc* types_segment = nullptr;
  CodeDef::segm_desc* symbols_segment = nullptr;
  std::int32_t next_index = 0;
  std::int32_t written_index = 0;
  std::int32_t pending_index = 0;
  std::string object_file_name;
  // The segments the type and symbol records are written into.
  CodeDef::segm_desc& Types() const { return *nc::Nil(types_segment); }
  CodeDef::segm_desc& Symbols() const { return *nc::Nil(symbols_segment); }

  // Produces the debug information of the class module `module`.
  virtual bool Generate(pcK::object_rec* module);
  // Writes one symbol record into the symbols segment.
  virtual void EmitSymbol(std::uint8_t kind, pcK::object_rec* obj, std::int32_t typeIndex);
  // Numbers (pass 0) or writes (pass 1) the records of one type.
  virtual void EmitTypeRecord(std::uint8_t kind, std::uint8_t pass, pcK::struct_rec* type);
  // The format's predefined index of a type, -1 when it needs records.
  virtual std::int32_t PrimitiveIndex(pcK::struct_rec* type);

  // The numbering of the class's types.
  void EmitType(std::uint8_t pass, pcK::struct_rec* type);
  std::int32_t GetTypeIndex(pcK::struct_rec* type);
  void NewTypeIndex(pcK::struct_rec* type);
  void SetTypeIndex(pcK::struct_rec* type, std::int32_t index);
  void SetSecondIndex(pcK::struct_rec* type, std::int32_t index);
  std::int32_t TypeIndexOf(pcK::struct_rec* type);
  std::int32_t RefTypeIndex(pcK::struct_rec* type);
  // Ends a type record: the written index advances.
  void TypeRecordDone();
  // An internal error unless the type is the next one to be written.
  void AssertWritten(pcK::struct_rec* type);
  // The index of a procedure type's result, `voidIndex` when it has none.
  std::int32_t ResultIndex(pcK::struct_rec* procType, std::int32_t voidIndex);
  // Pass 0 of an enumeration: its base, then its index and the next one
  // (its list of constants).
  void NumberEnum(pcK::struct_rec* t);
  // Pass 0 of an opaque type with a base: the base, whose index the opaque
  // type takes unless it has one of its own.
  void NumberOpaque(pcK::struct_rec* t);
  // Pass 0 of a procedure type: its result, then two indices (a
  // procedure's own type takes them without an index attribute of its own).
  void NumberProcedureType(pcK::struct_rec* t);

  // Forgets the two segments after the object writer has taken them.
  void ClearSegments();
  // Takes the debug attributes of the generation off its types.
  void ForgetIndices();

private:
  // The walk over the class's objects.
  bool IsProcMode(std::uint8_t mode) const;
  std::int32_t OpenArrayParamIndex(pcK::struct_rec* type);
  std::int32_t OpenArrayDescriptorChain(pcK::struct_rec* type);
  void EmitObject(std::uint8_t kind, pcK::object_rec* obj);
  void WalkScope(const pcK::object_rec* module, pcK::object_rec* list, bool params, bool noProcs, bool noVars);
  void EmitModuleSymbols(pcK::object_rec* module);
  void PutIntAttr(pcK::struct_rec* t, std::uint8_t kind, std::int32_t value);

  // Types given debug attributes by the generation in progress: they are
  // taken off when it ends, on a failure too, so that the next generation
  // numbers afresh (a type two classes share is numbered and written in
  // each class's segments) and no type keeps an attribute record of a
  // class whose records are freed once its object file is written.
  std::vector<pcK::struct_rec*> indexed;
  // The nesting of procedures in the walk.
  std::int16_t depth = 0;
};

// Produces the debug information of the class module `module` of the unit
// through the current item of "dbgFormat" and answers that writer, which
// holds it (warning 500 and NIL when there is none).  ext is the extension
// with its dot.
emit_rec* GenerateDebugInfo(const opAttrs::UnitState& unit, pcK::object_rec* module, std::string_view name,
                            std::string_view ext, bool separate, bool nested);

// Whether the type has a debug index of its own (attribute 0x50).
bool HasTypeIndex(pcK::struct_rec* type);
std::int32_t GetSecondIndex(pcK::struct_rec* type);

// Record members.
using FieldPredicate = bool (*)(pcK::object_rec* field);
using FieldAction = void (*)(pcK::object_rec* field, void* data);
std::int32_t CountFields(pcK::struct_rec* record, FieldPredicate predicate);
void WalkObjects(pcK::object_rec* list, FieldPredicate predicate, FieldAction action, void* data);
// The field predicate of the writers: plain fields yes, bit fields no,
// anything else an internal error.
bool PlainField(pcK::object_rec* field);

// The debug names of an object and of a type in the information of the
// class module `module` (ObjNames::MakeDebugName).
void GetObjectName(const pcK::object_rec* module, pcK::object_rec* obj, std::span<char> buffer);
void GetTypeName(const pcK::object_rec* module, pcK::struct_rec* type, std::span<char> buffer);
// The same as texts.
std::string ObjectName(const pcK::object_rec* module, pcK::object_rec* obj);
std::string TypeName(const pcK::object_rec* module, pcK::struct_rec* type);
// The record's plain fields in member order (WalkObjects with PlainField).
std::vector<pcK::object_rec*> PlainFields(pcK::struct_rec* record);
// Whether a procedure type is a procedure's own (its type object is the
// procedure or module, not a type object): it takes two indices, not three.
bool IsOwnProcType(pcK::struct_rec* type);

// Procedure queries, from the layout words of the procedure's segment.
std::int32_t ProcCodeLength(pcK::object_rec* proc);
std::int32_t ProcDebugStart(pcK::object_rec* proc);
std::int32_t ProcDebugEnd(pcK::object_rec* proc);
std::int32_t ProcFrameOffset(pcK::object_rec* proc);
bool ProcEbpFrame(pcK::object_rec* proc);

// A bit field's offset: never answers TRUE (only plain fields are described).
bool BitFieldOffset(pcK::object_rec* field, std::int32_t& offset);

// Whether a variable is passed by reference (and its type is no open array).
bool ByReference(pcK::object_rec* obj);
// The type a debug writer describes for a type: a fake-object type stands
// for the class pointer type of its class.
pcK::struct_rec* DebugTypeOf(pcK::struct_rec* type);

// A parameter's or local's first debug location (attribute 0x53; an
// internal error when it has none): in a register (code 0-15) or at a
// frame offset.
void VariableLocation(pcK::object_rec* obj, bool& inRegister, std::int32_t& value);
// The size a variable's register number is chosen by: 4 for an open array
// or a variable passed by reference, else its type's size.
std::int32_t VariableSize(pcK::object_rec* obj);
// Whether the procedure hosting a parameter or local keeps an EBP frame.
bool HostEbpFrame(pcK::object_rec* obj);
// The integer value of an enumeration constant.
std::int32_t ConstantValue(pcK::object_rec* constant);
// Patches a 16-bit word of the segment in target byte order.
void PatchWord(CodeDef::segm_desc& seg, std::int32_t offset, std::uint32_t value);
// The code generator's banner (at most 16 characters).
std::string Banner();

void Init();

}  // namespace DbgFace
