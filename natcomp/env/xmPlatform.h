// The host (the machine the compiler runs on) and the target (the machine
// the generated code runs on) as configuration equations and options:
// operating system, processor, file-system kind, family and byte order.
//
// Declare() declares and sets them; their change handlers keep the
// upper-cased values in `values` below.  The file system reads
// TARGET_FS to choose its name conversion; the object-code definitions read
// HOST_BIGENDIAN and TARGET_BIGENDIAN.
#pragma once

#include <cstdint>

namespace xmPlatform {

// Upper-cased values of the equations, cut to 32 characters (NUL-terminated
// when shorter); empty until the equation gets a value.
inline constexpr int kValuePlaces = 32;
struct Values {
  char hostOS[kValuePlaces] = {};
  char targetOS[kValuePlaces] = {};
  char hostCPU[kValuePlaces] = {};
  char targetCPU[kValuePlaces] = {};
  char hostFS[kValuePlaces] = {};
  char targetFS[kValuePlaces] = {};
  char hostFamily[kValuePlaces] = {};
  char targetFamily[kValuePlaces] = {};
  bool hostBigEndian = false;
  bool targetBigEndian = false;
};
extern Values values;

// The file-system kinds a *_FS equation may name; any other value is
// reported as fault 176 and kept all the same.
inline constexpr char kFileSystems[] = "FATFS;UNC;UNIX;MACOS;VMS";
inline constexpr int kUnknownFileSystemFault = 176;

// Declares HOST_OS, TARGET_OS, HOST_CPU, TARGET_CPU (WINNT, X86), and the
// values derived from them once: HOST_FS, TARGET_FS, HOST_FAMILY,
// TARGET_FAMILY, HOST_BIGENDIAN, TARGET_BIGENDIAN.
void Declare();

void Init();

}  // namespace xmPlatform
