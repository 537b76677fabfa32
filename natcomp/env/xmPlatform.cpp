// Host and target description.
#include "natcomp/env/xmPlatform.h"

#include <cstring>
#include <string>
#include <string_view>

#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace xmPlatform {

constinit Values values;

namespace {

// Upper-cases a new value in place and keeps it in the module variable; a
// value that goes away (NIL) leaves the variable as it was.
void Keep(nc::String& value, char (&var)[kValuePlaces]) {
  if (!value) return;
  xiEnv::CapString(value);
  std::string_view text = value->Text();
  std::size_t n = text.size() < kValuePlaces ? text.size() : kValuePlaces;
  std::memcpy(var, text.data(), n);
  if (n < kValuePlaces) var[n] = '\0';
}

// Keeps a file-system value; one outside the known kinds is reported as
// fault 176 (the value, then the equation's name) and kept all the same.
void KeepFileSystem(nc::String& value, char (&var)[kValuePlaces], const char* equation) {
  if (!value) return;
  xiEnv::CapString(value);
  if (xiEnv::FindInList(value->span(), kFileSystems) == -1) {
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kUnknownFileSystemFault,
                                     nc::Args{value, equation});
  }
  Keep(value, var);
}

void HostOSHandler(nc::String& v) { Keep(v, values.hostOS); }
void TargetOSHandler(nc::String& v) { Keep(v, values.targetOS); }
void HostCPUHandler(nc::String& v) { Keep(v, values.hostCPU); }
void TargetCPUHandler(nc::String& v) { Keep(v, values.targetCPU); }
void HostFSHandler(nc::String& v) { KeepFileSystem(v, values.hostFS, "HOST_FS"); }
void TargetFSHandler(nc::String& v) { KeepFileSystem(v, values.targetFS, "TARGET_FS"); }
void HostFamilyHandler(nc::String& v) { Keep(v, values.hostFamily); }
void TargetFamilyHandler(nc::String& v) { Keep(v, values.targetFamily); }
void HostBigEndianHandler(bool v) { values.hostBigEndian = v; }
void TargetBigEndianHandler(bool v) { values.targetBigEndian = v; }

std::string_view TextOf(const nc::String& s) { return s ? s->Text() : std::string_view(); }

bool BigEndian(std::string_view os, std::string_view cpu) { return cpu == "PPC" && os != "CHORUS"; }

const char* FileSystemOf(std::string_view os) {
  if (os == "MACOS") return "MACOS";
  if (os == "VMS") return "VMS";
  if (os == "DOS") return "FATFS";
  if (os == "OS2" || os == "WINNT" || os == "WIN95") return "UNC";
  return "UNIX";
}

const char* FamilyOf(std::string_view os) {
  if (os == "WINNT" || os == "WIN95") return "WIN32";
  if (os == "OS2") return "OS2";
  if (os == "DOS") return "DOS";
  if (os == "VMS") return "VMS";
  if (os == "MACOS") return "MACOS";
  return "UNIX";
}

// Sets an equation to a derived text, handed over in a buffer of its own.
void SetDerived(xiEnv::ConfigDesc* cfg, const char* name, const char* text) {
  char buffer[kValuePlaces] = {};
  std::strncpy(buffer, text, kValuePlaces - 1);
  cfg->SetEquation(nc::Chars(name), buffer);
}

}  // namespace

void Declare() {
  xiEnv::ConfigDesc* cfg = nc::Nil(xiEnv::config);
  cfg->NewActiveEquation("HOST_OS", HostOSHandler);
  cfg->NewActiveEquation("HOST_CPU", HostCPUHandler);
  cfg->NewActiveEquation("TARGET_OS", TargetOSHandler);
  cfg->NewActiveEquation("TARGET_CPU", TargetCPUHandler);
  cfg->SetEquation("HOST_OS", "WINNT");
  cfg->SetEquation("TARGET_OS", "WINNT");
  cfg->SetEquation("HOST_CPU", "X86");
  cfg->SetEquation("TARGET_CPU", "X86");

  cfg->NewActiveEquation("TARGET_FS", TargetFSHandler);
  cfg->NewActiveEquation("HOST_FS", HostFSHandler);
  cfg->NewActiveEquation("HOST_FAMILY", HostFamilyHandler);
  cfg->NewActiveEquation("TARGET_FAMILY", TargetFamilyHandler);
  cfg->NewActiveOption("HOST_BIGENDIAN", false, HostBigEndianHandler);
  cfg->NewActiveOption("TARGET_BIGENDIAN", false, TargetBigEndianHandler);

  // The derived values are computed once, from the values in force now.
  nc::String os, cpu;
  cfg->EquationValue("HOST_OS", os);
  cfg->EquationValue("HOST_CPU", cpu);
  std::string hostOs(TextOf(os)), hostCpu(TextOf(cpu));
  cfg->EquationValue("TARGET_OS", os);
  cfg->EquationValue("TARGET_CPU", cpu);
  std::string targetOs(TextOf(os)), targetCpu(TextOf(cpu));

  cfg->SetOption("HOST_BIGENDIAN", BigEndian(hostOs, hostCpu));
  cfg->SetOption("TARGET_BIGENDIAN", BigEndian(targetOs, targetCpu));
  SetDerived(cfg, "HOST_FS", FileSystemOf(hostOs));
  SetDerived(cfg, "TARGET_FS", FileSystemOf(targetOs));
  SetDerived(cfg, "HOST_FAMILY", FamilyOf(hostOs));
  SetDerived(cfg, "TARGET_FAMILY", FamilyOf(targetOs));
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  Commands::Register("xmPlatform", "Declare", Declare);
}

}  // namespace xmPlatform
