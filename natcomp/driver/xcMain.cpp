// Compiler-wide options and equations, and the clean-up between classes.
#include "natcomp/driver/xcMain.h"

#include "natcomp/env/PFNConv.h"
#include "natcomp/env/xcStr.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"

namespace xcMain {

std::uint16_t cleanGeneration = 0;

namespace {

constexpr char kOptionList[] =
    "_TAV_SHELL__-MAKEFILE-GCAUTO+XDEBUG-GLOBAL+XTEST-NOF-DROP+FROM_BODY+GEN_FROM_BODY-"
    "include_perfect_logging-";

constexpr char kEquationList[] =
    "JAVABC=class;SYM=sym;HEADER=h;BODY=bod;BSDEF=odf;BSTYLE=DEF;BATEXT=bat;BATWIDTH=128;"
    "DECOR;ATTENTION;MKFEXT=mkf;PRJEXT=prj;OBJEXT=obj;ASMEXT=asm;EMFEXT=emf;TEMPLATE;LOOKUP;"
    "ERRFMT;ERRLIM=16;PROJECT;STACKLIMIT;HEAPLIMIT;GCTHRESHOLD;COMPILERHEAP;COMPILERTHRES;"
    "COMPILE;LINK;ERRORLEVEL;TABSTOP;BACKEND=X86;FILE;MODULE;LOCK_CLASS=16;LOCK_BOD=8;VCODE=0;"
    "ENV_HOST=x86nt;ENV_TARGET=x86nt;";

constexpr std::uint32_t kPerfectFlag = 1u << 29;

// PERFECT on forces GLOBAL on; bit 29 of the flags follows PERFECT.
void OnPerfect(bool value) {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  if (value) {
    config->SetOption(nc::Chars("GLOBAL"), true);
    config->flags |= kPerfectFlag;
  } else {
    config->flags &= ~kPerfectFlag;
  }
}

void IgnoreOption(bool) {}

// Keeps BATNAME, MKFNAME and PRJ in the portable form.
void HostNameHandler(nc::String& value) {
  if (value == nullptr) return;
  nc::String portable;
  nc::Nil(xiFiles::fs)->FromHostName(value->span(), portable);
  value = portable;
}

}  // namespace

void DeclareOptions() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  xiEnv::DeclareOptionList(kOptionList);
  xiEnv::DeclareEquationList(kEquationList);
  config->NewActiveOption(nc::Chars("PERFECT"), false, OnPerfect);
  config->NewActiveOption(nc::Chars("gen_from_slimbin"), false, IgnoreOption);
  config->NewActiveEquation(nc::Chars("BATNAME"), HostNameHandler);
  config->NewActiveEquation(nc::Chars("MKFNAME"), HostNameHandler);
  config->NewActiveEquation(nc::Chars("PRJ"), HostNameHandler);
}

void Clean() {
  if (pcK::mod_cnt == 0) return;
  if (pcO::storeOpts.optDrop) pcO::DropAllSyms();
  ++cleanGeneration;
  pcO::CleanArrs();
  // A module that has not changed since the release after the last class
  // was cleaned then.
  for (std::int32_t n : pcO::ChangedModules()) {
    pcK::object_rec* m = nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(n, pcK::mods.size()))]);
    bool b5 = (m->marks & 0x20u) != 0;
    bool b7 = (m->marks & 0x80u) != 0;
    if (b5 == b7) pcO::CleanModuleTypes(n, nc::Nil(m->type), cleanGeneration);
  }
}

void Init() {
  NC_INIT_ONCE();
  PFNConv::Init();
  JStrings::Init();
  xiEnv::Init();
  xiFiles::Init();
  xcStr::Init();
  pcO::Init();
  pcK::Init();
  cleanGeneration = 0;
}

}  // namespace xcMain
