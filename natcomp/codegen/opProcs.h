// The procedure and prototype tables of one compilation.
//
// The back end refers to procedures and to procedure signatures by small
// numbers.  This holds what the external naming uses so far (the prototype
// of a procedure and the size of its stack-passed parameters); the code
// generator adds the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace opProcs {

// One parameter of a prototype.
struct param {
  std::uint8_t pkind = 0;      // 2: a value parameter
  std::uint8_t pmode = 0;
  std::uint8_t typeClass = 0;
  std::uint8_t size = 0;       // read as a signed byte for the area size
  std::uint8_t ploc = 0;       // 0xFF: on the stack, else a register code
  std::int32_t poffset = 0;    // stack offset, including the first-parameter offset
};

// The parameter and result layout of a procedure type.
struct Proto_rec : nc::Managed {
  std::uint8_t resClass = 0;
  std::uint8_t resSize = 0;
  std::uint8_t resLoc = 0;
  std::int32_t resWord = 0;
  std::uint8_t pushOrder = 0;
  std::uint8_t lang = 0;
  std::uint8_t extraArgs = 0;
  std::int32_t nParams = 0;
  std::vector<param> protoParams;
  pcK::object_rec* typeObj = nullptr;
};

// One procedure of the compilation.
struct proc_info {
  std::uint32_t pflags = 0;   // bit 0 external, bit 1 exported, bit 2 address recorded
  std::uint32_t addr = 0;
  nc::String name;
  pcK::object_rec* obj = nullptr;
  std::int16_t proto = -1;    // 0xFFFF: none
};

inline constexpr std::int16_t kNoProto = static_cast<std::int16_t>(0xFFFF);
// Information byte of a procedure's information attribute.
inline constexpr std::uint8_t kProcInfo = 6;

// Offset of the first stack-passed parameter from the stack pointer at
// procedure entry (the return address lies below it); set by the emitter.
extern std::int32_t first_param_offset;

extern std::vector<proc_info> procs;
extern std::int16_t nProcs;
extern std::vector<Proto_rec*> protos;
extern std::int16_t nProtos;

void Ini();
void Exi();
std::int16_t new_proc(pcK::object_rec* obj);
void new_proto(std::int16_t& number, Proto_rec*& p);
pcK::object_rec* proc_obj(std::int32_t n);
std::int16_t proc_proto_no(std::int32_t n);
// Bytes of stack that the parameters of prototype p occupy beyond the
// first-parameter offset, rounded up to 4.
std::int32_t param_area_size(std::int32_t p);
// The procedure number recorded in a procedure object's information attribute.
std::int16_t obj_proc_no(pcK::object_rec* obj);

void Init();

}  // namespace opProcs
