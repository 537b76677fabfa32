// The CodeView 4 debug writer ("CODEVIEW" in the registry kind "dbgFormat").
//
// Writes a class's symbols and types in the CodeView 4 formats with 16-bit
// type indices from 0x1000 into the two segments of the debug interface;
// the OMF writer places them as $$SYMBOLS and $$TYPES.  Both segments begin
// with the signature 1; symbol records are padded with zeros and type
// records with LF_PADn bytes to a multiple of 4; every procedure type is
// described without parameters.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "natcomp/emit/DbgFace.h"

namespace dbgCV {

class cv_rec : public DbgFace::emit_rec {
public:
  void EmitSymbol(std::uint8_t kind, pcK::object_rec* obj, std::int32_t typeIndex) override;
  void EmitTypeRecord(std::uint8_t kind, std::uint8_t pass, pcK::struct_rec* type) override;
  std::int32_t PrimitiveIndex(pcK::struct_rec* type) override;

private:
  // A symbol or type record: its length word, patched when it ends.
  void BeginSymbol(std::uint16_t type);
  void EndSymbol();
  void BeginType(std::uint16_t leaf);
  void EndType();
  void WriteRecord(const pcK::object_rec* module, pcK::struct_rec* t);
  void WriteProcedureType(pcK::struct_rec* t, bool withPointer);
  void Array(pcK::struct_rec* t, std::int32_t element, std::int32_t length, const std::string& name);

  // Where the symbol and the type record being written start in their
  // segment (INT_MAX: none).
  std::int32_t symStart = INT_MAX;
  std::int32_t typeStart = INT_MAX;
};

// CodeView's register number of a register code (0-15) for a value of the
// given size; 0 for other codes.
std::int32_t RegisterNumber(std::int32_t code, std::int32_t size);

void Init();

}  // namespace dbgCV
