// A small bench for the encoder tests: one procedure's worth of emitter
// state, disassembly through libcapstone and execution under libunicorn.
#pragma once

#include <capstone/capstone.h>
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/tests/AddressModes.h"
#include "natcomp/emit/tests/EmitTestEnv.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/emit/tests/TestEmitter.h"

namespace x86_test {

using namespace Emit;

// The procedure the bench emits: its locals, and its emission state, to
// which the emitters are bound.
inline ir::Proc& BenchProc() {
  static ir::Proc p;
  return p;
}
inline ProcCode& BenchCode() {
  static ProcCode code;
  return code;
}

// Fresh emitter state with the binary encoder current and one node whose
// segment receives the code.
class Bench : public ::testing::Test {
protected:
  CodeDef::segm_desc* seg = nullptr;

  void SetUp() override {
    emit_test::FreshEnvironment();
    EmitBin::Init();
    CodeDef::Init();
    emit_test::StartRoutineTables();
    opAttrs::target.option_word = Options::kTrapStubs;
    opAttrs::target.target_cpu = Options::cpu_GENERIC;
    BenchProc().locals.clear();
    BenchProc().nLocals = 0;
    current = EmitBin::InitOutput(&opAttrs::unit);
    BenchCode() = ProcCode{};
    BenchCode().proc = &BenchProc();
    BenchCode().frameReg = EBP;
    BindProc(BenchCode(), nullptr, current);
    current->Init();
    current->ClearTrapUsage();
    BenchCode().layout.Reset(1);
    NewSeg();
  }

  void TearDown() override {
    UnbindProc(BenchCode(), nullptr, current);
    current = &testTrial;
  }

  void NewSeg() {
    seg = nullptr;
    CodeDef::NewSegment(seg);
    BenchCode().layout.nodes[0].code = seg;
    current->BeginNode(0, seg);
  }

  std::vector<std::uint8_t> Code() const { auto b = seg->Bytes(); return {b.begin(), b.end()}; }
};

// A local of the current frame at the given frame offset, or a static.
inline std::int32_t AddLocal(std::int32_t frameOffset, bool isStatic = false) {
  ir::LocalType l;
  l.owner = isStatic ? 0 : -1;
  l.frameOffset = frameOffset;
  if (isStatic) {
    l.obj = nc::New<pcK::object_rec>();
    pcK::InitObject(l.obj, pcK::ob_var);
    l.obj->name = nc::StrOf("static_var");
  }
  BenchProc().locals.push_back(l);
  return BenchProc().nLocals++;
}

using emit_test::MemAddr;

inline AddrMode Abs(std::int32_t address) { return MemAddr(kNoReg, kNoReg, 0, address); }

inline pcK::value_rec* Real(double v) {
  auto* x = nc::New<pcNum::double_value>();
  x->val = v;
  return x;
}

inline ir::Triade* Triad(std::uint8_t op, std::int32_t size, std::uint8_t cls = ir::tc_int, bool check = false) {
  auto* t = nc::New<ir::Triade>();
  t->op = op;
  t->resSize = static_cast<std::uint8_t>(size);
  t->resClass = cls;
  if (check) t->flags |= ir::tf_checkOverflow;
  return t;
}

// One decoded instruction.
struct Insn {
  std::string text;  // "mnemonic operands"
  std::uint32_t address;
  std::uint16_t size;
  cs_x86 x86;
};

inline std::vector<Insn> Disassemble(const std::vector<std::uint8_t>& code, std::uint32_t at = 0) {
  csh h;
  EXPECT_EQ(cs_open(CS_ARCH_X86, CS_MODE_32, &h), CS_ERR_OK);
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  cs_insn* insn = nullptr;
  size_t n = cs_disasm(h, code.data(), code.size(), at, 0, &insn);
  std::vector<Insn> out;
  std::size_t used = 0;
  for (size_t i = 0; i < n; ++i) {
    std::string t = insn[i].mnemonic;
    if (insn[i].op_str[0] != 0) t += std::string(" ") + insn[i].op_str;
    out.push_back({t, static_cast<std::uint32_t>(insn[i].address), insn[i].size, insn[i].detail->x86});
    used += insn[i].size;
  }
  if (n > 0) cs_free(insn, n);
  cs_close(&h);
  EXPECT_EQ(used, code.size()) << "undecodable bytes";
  return out;
}

inline std::string Texts(const std::vector<Insn>& v) {
  std::string s;
  for (const Insn& i : v) s += (s.empty() ? "" : "; ") + i.text;
  return s;
}

inline std::string Hex(const std::vector<std::uint8_t>& b) {
  std::string s;
  char buf[4];
  for (std::uint8_t x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// Execution

constexpr std::uint32_t kCode = 0x10000;
constexpr std::uint32_t kData = 0x40000;     // test data (absolute operands)
constexpr std::uint32_t kConsts = 0x50000;   // data objects of constants
constexpr std::uint32_t kRoutines = 0x60000; // run-time routines: one byte each
constexpr std::uint32_t kStack = 0x80000;
constexpr std::uint32_t kStop = 0x70000;     // where the code returns to

// A machine with the code of one segment loaded and its fixups resolved:
// data objects are copied into the constant area, run-time routines are
// hlt instructions 16 bytes apart that stop the run and tell which
// routine was called.
class Machine {
public:
  uc_engine* uc = nullptr;
  std::map<const pcK::object_rec*, std::uint32_t> placed;
  std::uint32_t nextConst = kConsts;
  std::uint32_t nextRoutine = kRoutines;
  const pcK::object_rec* routineCalled = nullptr;
  std::map<std::uint32_t, const pcK::object_rec*> routineAt;
  // Objects placed by name at code or data loaded before (run-time routine
  // stubs, test callees): calls of them run that code.
  std::map<std::string, std::uint32_t> named;

  Machine() {
    EXPECT_EQ(uc_open(UC_ARCH_X86, UC_MODE_32, &uc), UC_ERR_OK);
    uc_mem_map(uc, 0, 0x100000, UC_PROT_ALL);
    std::vector<std::uint8_t> halt(0x1000, 0xF4);
    uc_mem_write(uc, kRoutines, halt.data(), halt.size());
    uc_mem_write(uc, kStop, halt.data(), 16);
  }
  ~Machine() { uc_close(uc); }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // An object's address: data objects with a segment are copied in,
  // others (routines) get a stopping address of their own.
  std::uint32_t Place(const pcK::object_rec* obj) {
    auto it = placed.find(obj);
    if (it != placed.end()) return it->second;
    std::uint32_t a;
    CodeDef::segm_desc* s = CodeDef::GetObjectSegment(const_cast<pcK::object_rec*>(obj));
    auto byName = obj->name != nullptr ? named.find(obj->name->c_str()) : named.end();
    if (s == nullptr && byName != named.end()) {
      a = byName->second;
    } else if (s != nullptr) {
      a = nextConst;
      uc_mem_write(uc, a, s->bytes.data(), static_cast<std::size_t>(s->length));
      nextConst += (static_cast<std::uint32_t>(s->length) + 15) & ~15u;
    } else {
      a = nextRoutine;
      nextRoutine += 16;
      routineAt[a] = obj;
    }
    placed[obj] = a;
    return a;
  }

  void Load(const CodeDef::segm_desc& s) {
    std::vector<std::uint8_t> code(s.bytes.begin(), s.bytes.begin() + s.length);
    for (std::int32_t i = 0; i < s.fixup_count; ++i) {
      const CodeDef::fixup_desc& f = (*s.fixups)[static_cast<std::size_t>(i)];
      std::uint32_t field;
      std::memcpy(&field, code.data() + f.offset, 4);
      std::uint32_t target = Place(f.object) + static_cast<std::uint32_t>(f.value);
      if (f.kind == CodeDef::fx_rel) field += target - (kCode + static_cast<std::uint32_t>(f.offset) + 4);
      else field += target;
      std::memcpy(code.data() + f.offset, &field, 4);
    }
    // The code returns to the stopping address.
    code.push_back(0xC3);
    uc_mem_write(uc, kCode, code.data(), code.size());
    codeEnd = kCode + static_cast<std::uint32_t>(code.size());
  }

  void Write(std::uint32_t a, const void* p, std::size_t n) { uc_mem_write(uc, a, p, n); }
  void Read(std::uint32_t a, void* p, std::size_t n) { uc_mem_read(uc, a, p, n); }

  void Set(int ucReg, std::uint32_t v) { uc_reg_write(uc, ucReg, &v); }
  std::uint32_t Get(int ucReg) {
    std::uint32_t v = 0;
    uc_reg_read(uc, ucReg, &v);
    return v;
  }

  // Runs from the start until the code returns or a routine is called.
  // sp: where the return address lies.
  uc_err Run(std::uint32_t sp = kStack - 16) {
    std::uint32_t ret = kStop;
    uc_mem_write(uc, sp, &ret, 4);
    Set(UC_X86_REG_ESP, sp);
    routineCalled = nullptr;
    uc_err e = uc_emu_start(uc, kCode, kStop, 0, 2000000);
    std::uint32_t eip = Get(UC_X86_REG_EIP);
    auto it = routineAt.find(eip & ~15u);  // at or after the hlt
    if (it != routineAt.end()) routineCalled = it->second;
    return e;
  }

private:
  std::uint32_t codeEnd = 0;
};

}  // namespace x86_test
