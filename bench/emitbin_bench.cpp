// Throughput of the binary x86 encoder, in instructions per second.
//
// Encodes a fixed mix of instructions (moves, loads and stores through
// every address-mode shape, ALU operations with immediates and registers,
// shifts, pushes, x87 operations and jumps) into fresh segments, and
// prints how many instructions per second the encoder produced.
#include <chrono>
#include <cstdio>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/ir/ir.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/tests/AddressModes.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"

using namespace Emit;

namespace {

using emit_test::MemAddr;

// One round of the mix; returns the number of instructions emitted.
int Mix(SelfRec* current) {
  static const AddrMode modes[] = {
      MemAddr(EBX, kNoReg, 0, 0),   MemAddr(EBP, kNoReg, 0, -8),   MemAddr(ESP, kNoReg, 0, 12),
      MemAddr(ESI, EDI, scale4, 0), MemAddr(EAX, ECX, scale8, 400), MemAddr(kNoReg, EDX, scale2, 16),
      MemAddr(kNoReg, kNoReg, 0, 0x1000),
  };
  int n = 0;
  for (const AddrMode& m : modes) {
    current->LoadMem(ECX, m, 4);
    current->StoreReg(m, EDX, 2);
    current->BinOpMem(op_add, EAX, m, 4);
    current->StoreImm(m, 1000, 4);
    current->Lea(ESI, m);
    n += 5;
  }
  for (std::uint8_t op = 0; op <= op_cmp; ++op) {
    current->BinOpImm(op, ECX, 5, 4);
    current->BinOpImm(op, EAX, 100000, 4);
    current->BinOpReg(op, EDX, EBX, 4);
    current->TestReg(EDX, EDX, 4);
    n += 4;
  }
  current->ShiftImm(sh_shl, EAX, 3, 4);
  current->UnaryReg(un_inc, ECX, 4);
  current->PushReg(EBP);
  current->PushImm(200, 4);
  current->PopReg(EBP);
  current->MoveReg(EAX, ECX, 4);
  current->FLdSt(1);
  current->FArithSt(f_mul, 1);
  current->FStpSt(1);
  current->JccRel(cc_ne, -20, false);
  current->Ret(0);
  return n + 11;
}

}  // namespace

int main() {
  xiEnv::Init();
  pcK::Init();
  xmConfig::SetManagers();
  EmitBin::Init();
  CodeDef::Init();
  // One procedure without locals, framed by EBP, to which the encoder is
  // bound; every segment is the code of its one node.
  ir::Proc proc;
  ProcCode code;
  code.proc = &proc;
  code.frameReg = EBP;
  SelfRec* current = EmitBin::InitOutput(&opAttrs::unit);
  BindProc(code, nullptr, current);
  current->Init();
  code.layout.Reset(1);

  const int segments = 2000, roundsPerSegment = 20;
  long long instructions = 0;
  auto start = std::chrono::steady_clock::now();
  for (int s = 0; s < segments; ++s) {
    CodeDef::segm_desc* seg = nullptr;
    CodeDef::NewSegment(seg);
    code.layout.nodes[0].code = seg;
    current->BeginNode(0, seg);
    for (int r = 0; r < roundsPerSegment; ++r) instructions += Mix(current);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("binary encoder: %lld instructions in %.3f s: %.0f instructions per second\n", instructions, seconds,
              static_cast<double>(instructions) / seconds);
  UnbindProc(code, nullptr, current);
  return 0;
}
