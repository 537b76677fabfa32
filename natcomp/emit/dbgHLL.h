// The HLL and XHLL debug writer ("HLL" and "XHLL" in the registry kind
// "dbgFormat").
//
// Writes a class's symbols and types in the HLL format: one-byte record
// codes, field markers inside type records, 16-bit type indices from 0x200.
// A symbol record's length is stored high byte first with 8000h added; a
// type record's length in target order; no padding.  XHLL differs in one
// point: every name has a 16-bit length instead of a one-byte one.  The
// EDIF writer writes the same records with its own names and addresses.
#pragma once

#include <cstdint>
#include <string_view>

#include "natcomp/emit/DbgFace.h"

namespace dbgHLL {

class hll_rec : public DbgFace::emit_rec {
public:
  void EmitSymbol(std::uint8_t kind, pcK::object_rec* obj, std::int32_t typeIndex) override;
  void EmitTypeRecord(std::uint8_t kind, std::uint8_t pass, pcK::struct_rec* type) override;
  std::int32_t PrimitiveIndex(pcK::struct_rec* type) override;

protected:
  // Whether names carry a 16-bit length (XHLL, EDIF).
  virtual bool LongNames();
  // The address of a static variable or a procedure, into seg.
  virtual void Address(CodeDef::segm_desc& seg, pcK::object_rec* obj);
  // Starts the types: the first index, 200h.
  virtual void StartTypes();

  bool xhll = false;

private:
  // Names with a length byte, or a 16-bit length where LongNames says so,
  // into seg.
  void PutName(CodeDef::segm_desc& seg, std::string_view name);
  void NameField(CodeDef::segm_desc& seg, std::string_view name);
  // A symbol or type record: its length, patched when it ends.
  void BeginSymbol(std::uint8_t code);
  void EndSymbol();
  void BeginType(std::uint8_t code);
  void EndType();
  void ProcedureRecords(pcK::struct_rec* t);
  void WriteRecord(const pcK::object_rec* module, pcK::struct_rec* t);

  // Where the symbol and the type record being written start in their
  // segment (-1: none).
  std::int32_t symStart = -1;
  std::int32_t typeStart = -1;
};

// HLL's register number of a register code (0-15) for a value of the given
// size; 0 for other codes.
std::int32_t RegisterNumber(std::int32_t code, std::int32_t size);

void Init();

}  // namespace dbgHLL
