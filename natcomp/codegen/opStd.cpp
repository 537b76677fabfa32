#include "natcomp/codegen/opStd.h"

#include <array>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opStd {

namespace {

constexpr std::int32_t kNoModule = 0x7FFFFFFF;
constexpr std::uint8_t kCNamed = 2;  // language byte of the run-time routines

struct Routine {
  std::int32_t no;
  const char* name;
};

constexpr Routine kTable[] = {
    {1, "JR_ladd"}, {2, "JR_lsub"}, {3, "JR_lmul"}, {4, "JR_ldiv"}, {5, "JR_lrem"},
    {6, "JR_lshl"}, {7, "JR_lshr"}, {8, "JR_lushr"}, {9, "JR_lneg"}, {10, "JR_labs"},
    {11, "JR_pow"}, {12, "JR_exp"}, {13, "JR_asin"}, {14, "JR_acos"}, {15, "JR_ceil"},
    {16, "JR_floor"}, {21, "R2A_dtoi32trunc"}, {22, "R2A_dtoi64trunc"}, {31, "V2U_setjmp"},
    {32, "V2U_HALT"}, {33, "V2U_STRCMP_PROC"}, {36, "V2U_MEMSET"}, {37, "V2U_TRAP_F"},
    {38, "V2U_ASSERT_F"}, {41, "JR_InitType"}, {42, "R2A_INIT_CLASS"}, {43, "R2A_INIT_STRING"},
    {44, "JR_InitJavaStrings"}, {45, "R2A_GETCLASS"}, {46, "R2A_XInitHandler"},
    {47, "R2A_XRemoveHandler"}, {48, "JR_LockObj"}, {49, "JR_FreeObj"}, {50, "JR_Clinit"},
    {51, "R2A_TRAP_DIV"}, {52, "R2A_TRAP_NIL"}, {53, "R2A_TRAP_INDEX"}, {54, "R2A_THROW"},
    {55, "V2U_NativeExit"}, {56, "R2A_GetObjThrown"}, {57, "R2A_2InterfCast"},
    {58, "R2A_InterfIS"}, {59, "R2A_2ArrayCast"}, {60, "R2A_ArrayIS"}, {61, "R2A_IllegalCast"},
    {62, "R2A_RedundantMethod"}, {63, "R2A_UnsatisfiedLink"}, {64, "R2A_NoClassDefFoundError"},
    {65, "R2A_NoSuchFieldError"}, {66, "R2A_NoSuchMethodError"},
    {67, "JR_ThrowIncompatibleClassChangeError"}, {68, "JR_ThrowInstantiationError"},
    {69, "JR_ThrowVerifyError"}, {70, "JR_ThrowClassCastException"}, {71, "JR_NEW"},
    {72, "JR_NEW16"}, {73, "JR_NEW24"}, {74, "JR_NEW32"}, {75, "JR_NEW40"}, {76, "JR_NEW48"},
    {77, "JR_NEW_ARRAY"}, {78, "JR_NEW_OPEN24"}, {79, "JR_NEW_OPEN32"}, {80, "JR_NEW_OPEN40"},
    {81, "JR_NEW_OPEN48"}, {82, "JR_NEW_OPEN56"}, {83, "JR_NEW_OPEN64"}, {84, "JR_NEW_OPEN72"},
    {85, "JR_NEW_OPEN80"}, {86, "R2A_NEW_OPEN"}, {87, "JR_MULTINEW"},
    {91, "V2U_PROFILE_PROC_START"}, {92, "V2U_PROFILE_PROC_START_C"},
    {93, "V2U_PROFILE_PROC_START_ADV"}, {94, "V2U_PROFILE_PROC_END"},
    {95, "V2U_PROFILE_NEST_START"}, {96, "V2U_PROFILE_NEST_END"},
    {97, "V2U_PROFILE_BEGIN_MODULE"}, {102, "JR_FatalError"}, {103, "V2U_StdOut"},
    {104, "JR_ThrowNewThrowable"}, {105, "JR_ThrowNewThrowable_String"},
    {106, "JR_ThrowNewThrowable_I"}, {107, "JR_StrConcat"}, {108, "JR_String_valueOf"},
    {109, "JR_ThrowAbstractMethodError"},
};

std::array<pcK::object_rec*, kRoutines + 1> std_procs{};

// Builds the object of routine n: a C-named procedure of no module.
pcK::object_rec* make_std_proc(std::int32_t n) {
  std::string_view name = std_name(n);
  if (name.empty()) NC_FAIL(nc::kNoBranch);
  pcK::object_rec* obj = nc::New<pcK::object_rec>();
  pcK::InitObject(obj, pcK::ob_xproc);
  obj->name = nc::StrOf(name);
  obj->mno = kNoModule;
  obj->lang = kCNamed;
  obj->tags |= pcK::tag_exported;
  return obj;
}

}  // namespace

std::string_view std_name(std::int32_t n) {
  for (const Routine& r : kTable)
    if (r.no == n) return r.name;
  return {};
}

pcK::object_rec* get_std_proc(std::int32_t n) {
  std::int32_t i = nc::Idx(n, kRoutines + 1);
  if (i == 0) NC_FAIL(nc::kNoBranch);
  if (std_procs[i] == nullptr) std_procs[i] = make_std_proc(i);
  return std_procs[i];
}

void Ini() { std_procs.fill(nullptr); }

void Exi() { std_procs.fill(nullptr); }

void Init() {
  NC_INIT_ONCE();
  opAttrs::Init();
}

}  // namespace opStd
