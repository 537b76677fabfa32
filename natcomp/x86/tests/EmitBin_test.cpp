// The binary encoder, checked against libcapstone's decoding: every
// address-mode shape and every instruction procedure, and the byte
// examples of its instruction forms.
#include "natcomp/x86/tests/EmitBin_harness.h"

#include "natcomp/util/Fail.h"

namespace x86_test {
namespace {

class EmitBinTest : public Bench {};

// Capstone's register id of an encoder register code at size 4.
x86_reg CsReg32(std::uint8_t r) {
  static const x86_reg regs[8] = {X86_REG_EAX, X86_REG_ECX, X86_REG_EDX, X86_REG_EBX,
                                  X86_REG_ESP, X86_REG_EBP, X86_REG_ESI, X86_REG_EDI};
  return r == kNoReg ? X86_REG_INVALID : regs[r];
}

// An address as a sorted list of (register, factor) terms and a displacement.
struct Address {
  std::vector<std::pair<int, int>> terms;
  std::int64_t disp = 0;
  bool operator==(const Address&) const = default;
};

Address Normal(x86_reg base, x86_reg index, int scale, std::int64_t disp) {
  Address a;
  if (base != X86_REG_INVALID) a.terms.push_back({base, 1});
  if (index != X86_REG_INVALID) a.terms.push_back({index, scale});
  std::sort(a.terms.begin(), a.terms.end());
  a.disp = static_cast<std::int32_t>(disp);
  return a;
}

TEST_F(EmitBinTest, EveryAddressModeShapeDecodesToTheAddressAsked) {
  const std::uint8_t regs[9] = {kNoReg, 0, 1, 2, 3, 4, 5, 6, 7};
  const std::uint16_t scales[4] = {scale1, scale2, scale4, scale8};
  const std::int32_t disps[8] = {0, 1, -1, 127, -128, 128, -129, 0x12345678};
  int checked = 0;
  for (std::uint8_t b : regs)
    for (std::uint8_t x : regs)
      for (std::uint16_t s : scales) {
        if (x == kNoReg && s != 0) continue;
        for (std::int32_t d : disps) {
          NewSeg();
          AddrMode am = MemAddr(b, x, s, d);
          if (x == ESP && (b == ESP || s != 0)) {
            EXPECT_THROW(current->LoadMem(ECX, am, 4), nc::InternalFailure);
            continue;
          }
          current->LoadMem(ECX, am, 4);
          auto insns = Disassemble(Code());
          ASSERT_EQ(insns.size(), 1u);
          const cs_x86_op& op = insns[0].x86.operands[1];
          ASSERT_EQ(op.type, X86_OP_MEM) << insns[0].text;
          EXPECT_EQ(Normal(op.mem.base, op.mem.index, op.mem.scale, op.mem.disp),
                    Normal(CsReg32(b), CsReg32(x), 1 << (s >> 6), d))
              << "base " << int(b) << " index " << int(x) << " scale " << s << " disp " << d << ": "
              << insns[0].text;
          // Shortest displacement: none when 0 (but EBP as base), a byte when it fits.
          std::uint8_t nb = b, nx = x;
          if (nx == ESP) std::swap(nb, nx);  // ESP is never an index
          bool hasBase = nb != kNoReg, hasIndex = nx != kNoReg;
          bool ebpBase = (nb == EBP && !(hasIndex && s == 0 && nx != EBP)) || (nx == EBP && nb == EBP);
          int dispBytes = !hasBase ? 4 : (d == 0 && !ebpBase) ? 0 : (d >= -128 && d <= 127) ? 1 : 4;
          bool sib = hasIndex || nb == ESP;
          EXPECT_EQ(insns[0].size, 2 + (sib ? 1 : 0) + dispBytes)
              << insns[0].text << " (" << Hex(Code()) << ")";
          ++checked;
        }
      }
  EXPECT_GT(checked, 1500);
}

TEST_F(EmitBinTest, AddressModeByteExamples) {
  struct Case {
    AddrMode am;
    const char* bytes;  // of mov ecx, [am]
  } cases[] = {
      {MemAddr(EBP), "8B 4D 00"},                // [EBP]: a zero displacement byte
      {MemAddr(EBP, ECX), "8B 0C 29"},           // ECX base, EBP index, no displacement
      {MemAddr(ESP), "8B 0C 24"},                // [ESP]: SIB 0x24
      {MemAddr(kNoReg, EAX, scale4, 8), "8B 0C 85 08 00 00 00"},  // index only: 32-bit displacement
      {MemAddr(EAX, ESP), "8B 0C 04"},           // ESP as index is swapped into the base
  };
  for (const Case& c : cases) {
    NewSeg();
    current->LoadMem(ECX, c.am, 4);
    EXPECT_EQ(Hex(Code()), c.bytes);
  }
}

TEST_F(EmitBinTest, FrameAndStaticLocalsInAddressModes) {
  std::int32_t frameLocal = AddLocal(-8);
  std::int32_t staticLocal = AddLocal(0, true);
  // A frame local on EBP: frame offset plus the frame displacement.
  BenchCode().frameDisp = 4;
  AddrMode a = MemAddr(EBP);
  a.local = frameLocal;
  current->LoadMem(ECX, a, 4);
  EXPECT_EQ(Hex(Code()), "8B 4D FC");
  // On ESP the bytes pushed since the node began count too.
  NewSeg();
  BenchCode().frameReg = ESP;
  BenchCode().frameDisp = 16;
  current->PushReg(EAX);
  BenchCode().pendingPush = 4;
  AddrMode b = MemAddr(ESP);
  b.local = frameLocal;
  current->LoadMem(ECX, b, 4);
  EXPECT_EQ(Hex(Code()), "50 8B 4C 24 0C");
  // A static plus 4: a 32-bit field holding 4 with one kind-0 fixup.
  NewSeg();
  AddrMode c = Abs(4);
  c.local = staticLocal;
  current->LoadMem(ECX, c, 4);
  EXPECT_EQ(Hex(Code()), "8B 0D 04 00 00 00");
  ASSERT_EQ(seg->fixup_count, 1);
  EXPECT_EQ((*seg->fixups)[0].offset, 2);
  EXPECT_EQ((*seg->fixups)[0].kind, CodeDef::fx_addr);
  EXPECT_EQ((*seg->fixups)[0].object, BenchProc().locals[static_cast<std::size_t>(staticLocal)].obj);
}

// The encoder writes into the segment of the node it began, with its
// fixups and positions, whatever other segments are made and written
// meanwhile (a constant's data, a table), and leaves those alone.
TEST_F(EmitBinTest, WritesItsNodeWhicheverSegmentIsMadeMeanwhile) {
  std::int32_t staticLocal = AddLocal(0, true);
  CodeDef::segm_desc* other = nullptr;
  CodeDef::NewSegment(other);
  current->MoveReg(EAX, ECX, 4);
  AddrMode c = Abs(4);
  c.local = staticLocal;
  current->LoadMem(ECX, c, 4);
  std::int32_t jump = current->JccForward(cc_e);
  current->PushReg(EAX);
  current->PlaceForward(jump);
  EXPECT_EQ(Hex(Code()), "8B C1 8B 0D 04 00 00 00 74 01 50");
  ASSERT_EQ(seg->fixup_count, 1);
  EXPECT_EQ((*seg->fixups)[0].offset, 4);
  EXPECT_EQ(other->length, 0);
  EXPECT_EQ(other->fixup_count, 0);
}

// Every instruction procedure, decoded.
TEST_F(EmitBinTest, EveryInstructionProcedureDecodesAsAsked) {
  AddrMode m = MemAddr(EBX, ESI, scale4, 0x10);
  AddrMode abs = Abs(0x1234);
  pcK::object_rec* table = nc::New<pcK::object_rec>();
  pcK::InitObject(table, pcK::ob_var);
  struct Case {
    std::function<void()> emit;
    const char* text;
  } cases[] = {
      {[&] { current->MoveReg(EAX, ECX, 4); }, "mov eax, ecx"},
      {[&] { current->MoveReg(EAX, ECX, 2); }, "mov eax, ecx"},
      {[&] { current->MoveReg(AH, CL, 1); }, "mov ah, cl"},
      {[&] { current->LoadImm(EDX, 0x12345678, 4); }, "mov edx, 0x12345678"},
      {[&] { current->LoadImm(EDX, 5, 2); }, "mov dx, 5"},
      {[&] { current->LoadImm(BH, 7, 1); }, "mov bh, 7"},
      {[&] { current->LoadMem(EAX, abs, 4); }, "mov eax, dword ptr [0x1234]"},
      {[&] { current->LoadMem(EAX, abs, 1); }, "mov al, byte ptr [0x1234]"},
      {[&] { current->LoadMem(EDI, m, 4); }, "mov edi, dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->LoadMem(ECX, m, 2); }, "mov cx, word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->LoadAddr(ESI, abs, 4); }, "mov esi, 0x1234"},
      {[&] { current->LoadTable(ECX, EDX, table, 4); }, "mov ecx, dword ptr [edx*4]"},
      {[&] { current->StoreReg(abs, EAX, 4); }, "mov dword ptr [0x1234], eax"},
      {[&] { current->StoreReg(m, DL, 1); }, "mov byte ptr [ebx + esi*4 + 0x10], dl"},
      {[&] { current->StoreImm(m, 300, 2); }, "mov word ptr [ebx + esi*4 + 0x10], 0x12c"},
      {[&] { current->StoreImm(m, 9, 4); }, "mov dword ptr [ebx + esi*4 + 0x10], 9"},
      {[&] { current->StoreAddr(m, abs, 4); }, "mov dword ptr [ebx + esi*4 + 0x10], 0x1234"},
      {[&] { current->MovzxReg(EAX, CL, 4, 1); }, "movzx eax, cl"},
      {[&] { current->MovzxReg(EAX, ECX, 4, 2); }, "movzx eax, cx"},
      {[&] { current->MovzxMem(EAX, m, 4, 2); }, "movzx eax, word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->MovsxReg(EAX, EAX, 4, 2); }, "cwde"},
      {[&] { current->MovsxReg(EAX, EAX, 2, 1); }, "cbw"},
      {[&] { current->MovsxReg(EDX, BL, 4, 1); }, "movsx edx, bl"},
      {[&] { current->MovsxMem(EDX, m, 4, 1); }, "movsx edx, byte ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->Lea(EAX, m); }, "lea eax, [ebx + esi*4 + 0x10]"},
      {[&] { current->XchgReg(EAX, EAX, 4); }, "nop"},
      {[&] { current->XchgReg(EAX, EBX, 4); }, "xchg eax, ebx"},
      {[&] { current->XchgReg(ECX, EDX, 4); }, "xchg ecx, edx"},
      {[&] { current->XchgReg(CL, DL, 1); }, "xchg cl, dl"},
      {[&] { current->XchgMem(ECX, m, 4); }, "xchg dword ptr [ebx + esi*4 + 0x10], ecx"},
      {[&] { current->Cwd(2); }, "cwd"},
      {[&] { current->Cwd(4); }, "cdq"},
      {[&] { current->Cbw(); }, "cbw"},
      {[&] { current->PushReg(EBP); }, "push ebp"},
      {[&] { current->PopReg(EDI); }, "pop edi"},
      {[&] { current->PushImm(200, 4); }, "push 0xc8"},
      {[&] { current->PushImm(-128, 4); }, "push -0x80"},
      {[&] { current->PushMem(m); }, "push dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->PushAddr(abs); }, "push 0x1234"},
      {[&] { current->BinOpReg(op_sub, EAX, ECX, 4); }, "sub eax, ecx"},
      {[&] { current->BinOpReg(op_cmp, DL, BL, 1); }, "cmp dl, bl"},
      {[&] { current->BinOpReg(op_imul, EDX, ESI, 4); }, "imul edx, esi"},
      {[&] { current->BinOpReg(op_bt, EAX, ECX, 4); }, "bt eax, ecx"},
      {[&] { current->BinOpReg(op_bts, EAX, ECX, 4); }, "bts eax, ecx"},
      {[&] { current->BinOpReg(op_btr, EAX, ECX, 4); }, "btr eax, ecx"},
      {[&] { current->BinOpImm(op_add, EAX, 1, 4); }, "add eax, 1"},
      {[&] { current->BinOpImm(op_add, EAX, 1000, 4); }, "add eax, 0x3e8"},
      {[&] { current->BinOpImm(op_add, EAX, 1, 2); }, "add ax, 1"},
      {[&] { current->BinOpImm(op_xor, ECX, 1000, 4); }, "xor ecx, 0x3e8"},
      {[&] { current->BinOpImm(op_and, ECX, -2, 4); }, "and ecx, 0xfffffffe"},
      {[&] { current->BinOpImm(op_or, AL, 3, 1); }, "or al, 3"},
      {[&] { current->BinOpImm(op_sbb, BL, 3, 1); }, "sbb bl, 3"},
      {[&] { current->BinOpImm(op_imul, ECX, 10, 4); }, "imul ecx, ecx, 0xa"},
      {[&] { current->BinOpImm(op_imul, ECX, 1000, 4); }, "imul ecx, ecx, 0x3e8"},
      {[&] { current->BinOpImm(op_bt, EDX, 5, 4); }, "bt edx, 5"},
      {[&] { current->BinOpMem(op_adc, EAX, m, 4); }, "adc eax, dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->BinOpMem(op_imul, EAX, m, 4); }, "imul eax, dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->BinOpMemReg(op_or, m, ECX, 4); }, "or dword ptr [ebx + esi*4 + 0x10], ecx"},
      {[&] { current->BinOpMemReg(op_bt, m, ECX, 4); }, "bt dword ptr [ebx + esi*4 + 0x10], ecx"},
      {[&] { current->BinOpMemImm(op_cmp, m, 5, 4); }, "cmp dword ptr [ebx + esi*4 + 0x10], 5"},
      {[&] { current->BinOpMemImm(op_cmp, m, 500, 2); }, "cmp word ptr [ebx + esi*4 + 0x10], 0x1f4"},
      {[&] { current->BinOpMemImm(op_cmp, m, 5, 1); }, "cmp byte ptr [ebx + esi*4 + 0x10], 5"},
      {[&] { current->BinOpAddr(op_cmp, ECX, abs, 4); }, "cmp ecx, 0x1234"},
      {[&] { current->BinOpAddr(op_add, EAX, abs, 4); }, "add eax, 0x1234"},
      {[&] { current->BinOpAddr(op_imul, EDX, abs, 4); }, "imul edx, edx, 0x1234"},
      {[&] { current->BinOpMemAddr(op_cmp, m, abs, 4); }, "cmp dword ptr [ebx + esi*4 + 0x10], 0x1234"},
      {[&] { current->BinOpTable(op_and, EAX, ECX, table, 4); }, "and eax, dword ptr [ecx*4]"},
      {[&] { current->TestTable(EAX, ECX, table, 4); }, "test dword ptr [ecx*4], eax"},
      {[&] { current->TestReg(EAX, EDX, 4); }, "test edx, eax"},
      {[&] { current->TestImm(EAX, 0x100, 4); }, "test eax, 0x100"},
      {[&] { current->TestImm(AH, 0x40, 1); }, "test ah, 0x40"},
      {[&] { current->TestMemImm(m, 1, 1); }, "test byte ptr [ebx + esi*4 + 0x10], 1"},
      {[&] { current->UnaryReg(un_inc, ECX, 4); }, "inc ecx"},
      {[&] { current->UnaryReg(un_dec, CH, 1); }, "dec ch"},
      {[&] { current->UnaryReg(un_not, EDX, 2); }, "not dx"},
      {[&] { current->UnaryReg(un_neg, EAX, 4); }, "neg eax"},
      {[&] { current->UnaryMem(un_inc, m, 2); }, "inc word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->UnaryMem(un_neg, m, 4); }, "neg dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->ShiftImm(sh_shl, EAX, 1, 4); }, "shl eax, 1"},
      {[&] { current->ShiftImm(sh_sar, EDX, 31, 4); }, "sar edx, 0x1f"},
      {[&] { current->ShiftImm(sh_ror, EDX, 15, 2); }, "ror dx, 0xf"},
      {[&] { current->ShiftCL(sh_shr, EBX, 4); }, "shr ebx, cl"},
      {[&] { current->ShiftMemImm(sh_rol, m, 3, 1); }, "rol byte ptr [ebx + esi*4 + 0x10], 3"},
      {[&] { current->SetccReg(AL, cc_l); }, "setl al"},
      {[&] { current->SetccMem(m, cc_a); }, "seta byte ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->MulReg(ECX, 4, false); }, "mul ecx"},
      {[&] { current->MulReg(CL, 1, true); }, "imul cl"},
      {[&] { current->MulMem(m, 2, true); }, "imul word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->MulConst(10, 4, true); }, "imul dword ptr [0]"},
      {[&] { current->DivReg(ECX, 4, true); }, "idiv ecx"},
      {[&] { current->DivMem(m, 4, false); }, "div dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->DivConst(7, 2, true); }, "idiv word ptr [0]"},
      {[&] { current->ImulRegImm(EAX, ECX, 3, 4); }, "imul eax, ecx, 3"},
      {[&] { current->ImulMemImm(EAX, m, 300, 4); }, "imul eax, dword ptr [ebx + esi*4 + 0x10], 0x12c"},
      {[&] { current->Sahf(); }, "sahf"},
      {[&] { current->Movsb(); }, "movsb byte ptr es:[edi], byte ptr [esi]"},
      {[&] { current->RepMovsb(); }, "rep movsb byte ptr es:[edi], byte ptr [esi]"},
      {[&] { current->Movsw(); }, "movsw word ptr es:[edi], word ptr [esi]"},
      {[&] { current->Movsd(); }, "movsd dword ptr es:[edi], dword ptr [esi]"},
      {[&] { current->RepMovsd(); }, "rep movsd dword ptr es:[edi], dword ptr [esi]"},
      {[&] { current->RepStosd(); }, "rep stosd dword ptr es:[edi], eax"},
      {[&] { current->RepStosb(); }, "rep stosb byte ptr es:[edi], al"},
      {[&] { current->CallReg(EDX); }, "call edx"},
      {[&] { current->CallMem(m); }, "call dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->CallStd(opStd::std_halt); }, "call 5"},
      {[&] { current->Ret(0); }, "ret"},
      {[&] { current->Ret(8); }, "ret 8"},
      {[&] { current->JccRel(cc_jmp, 5, false); }, "jmp 7"},
      {[&] { current->JccRel(cc_jmp, 0x100, true); }, "jmp 0x105"},
      {[&] { current->JccRel(cc_le, -2, false); }, "jle 0"},
      {[&] { current->JccNode(cc_ae, 0x200, true); }, "jae 0x206"},
      {[&] { current->JmpTable(ECX, 3, 0); }, "jmp dword ptr [ecx*4 + 0xc]"},
      {[&] { current->LockCmpxchg(m, ECX, 4, false, false); }, "cmpxchg dword ptr [ebx + esi*4 + 0x10], ecx"},
      {[&] { current->LockCmpxchg(m, ECX, 4, true, false); }, "lock cmpxchg dword ptr [ebx + esi*4 + 0x10], ecx"},
      {[&] { current->FloatToIntTrunc(4); }, "call 5"},
      {[&] { current->FStswAX(); }, "fnstsw ax"},
      {[&] { current->FIcompMem(m, 2); }, "ficomp word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FIcompMem(m, 4); }, "ficomp dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FCompSt(2); }, "fcomp st(2)"},
      {[&] { current->FCompMem(m, 8); }, "fcomp qword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FCompConst(Real(2.5), 4); }, "fcomp dword ptr [0]"},
      {[&] { current->FCompp(); }, "fcompp"},
      {[&] { current->FOp(fx_fsqrt); }, "fsqrt"},
      {[&] { current->FOp(fx_fxch1); }, "fxch st(1)"},
      {[&] { current->FArithConst(f_div, Real(3.0), 8); }, "fdiv qword ptr [0]"},
      {[&] { current->FIArithMem(f_sub, m, 4); }, "fisub dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FIArithMem(f_mul, m, 2); }, "fimul word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FArithMem(f_subr, m, 4); }, "fsubr dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FArithSt(f_sub, 3); }, "fsub st(3)"},
      {[&] { current->FArithSt(f_divr, 1); }, "fdivr st(1)"},
      {[&] { current->FArithToSt(f_sub, 2); }, "fsub st(2), st(0)"},
      {[&] { current->FArithToSt(f_div, 2); }, "fdiv st(2), st(0)"},
      {[&] { current->FArithPop(f_subr, 1); }, "fsubrp st(1)"},
      {[&] { current->FArithPop(f_add, 1); }, "faddp st(1)"},
      {[&] { current->FStSt(1); }, "fst st(1)"},
      {[&] { current->FLdSt(0); }, "fld st(0)"},
      {[&] { current->FStpSt(1); }, "fstp st(1)"},
      {[&] { current->FStMem(m, 4); }, "fst dword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FStpMem(m, 10); }, "fstp xword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FIldMem(m, 8); }, "fild qword ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FIldMem(m, 2); }, "fild word ptr [ebx + esi*4 + 0x10]"},
      {[&] { current->FLdConst(Real(0.1), 8); }, "fld qword ptr [0]"},
      {[&] { current->FLdConst(Real(0.1), 12); }, "fld xword ptr [0]"},
      {[&] { current->FLdMem(m, 8, true); }, "fld qword ptr [ebx + esi*4 + 0x10]"},
  };
  for (const Case& c : cases) {
    NewSeg();
    c.emit();
    auto insns = Disassemble(Code());
    EXPECT_EQ(Texts(insns), c.text) << Hex(Code());
  }
}

TEST_F(EmitBinTest, ByteExamplesOfTheInstructionForms) {
  struct Case {
    std::function<void()> emit;
    const char* bytes;
  } cases[] = {
      {[&] { current->BinOpImm(op_add, EAX, 1, 4); }, "83 C0 01"},
      {[&] { current->BinOpImm(op_add, EAX, 1000, 4); }, "05 E8 03 00 00"},
      {[&] { current->BinOpImm(op_add, EAX, 1, 2); }, "66 05 01 00"},
      {[&] { current->LoadImm(EAX, 0, 4); }, "B8 00 00 00 00"},
      {[&] { current->XchgReg(EAX, EAX, 4); }, "90"},
      {[&] { current->PushImm(200, 4); }, "68 C8 00 00 00"},
      {[&] { current->PushImm(-128, 4); }, "6A 80"},
      {[&] { current->Ret(0); }, "C3"},
      {[&] { current->Ret(8); }, "C2 08 00"},
      {[&] { current->LoadAddr(EAX, Abs(0x10), 4); }, "C7 C0 10 00 00 00"},
      {[&] { current->LockCmpxchg(MemAddr(EBX), ECX, 4, true, true); },
       "83 3D 00 00 00 00 00 74 01 F0 0F B1 0B"},
      {[&] { current->FStpMem(MemAddr(EBP, kNoReg, 0, -8), 8); current->FLdMem(MemAddr(EBP, kNoReg, 0, -8), 8, false); },
       "DD 55 F8"},
      {[&] { current->FStpMem(MemAddr(EBP, kNoReg, 0, -8), 8); current->Sahf(); current->FLdMem(MemAddr(EBP, kNoReg, 0, -8), 8, false); },
       "DD 5D F8 9E DD 45 F8"},
      {[&] { current->FStpMem(MemAddr(EBP, kNoReg, 0, -8), 8); current->FLdMem(MemAddr(EBP, kNoReg, 0, -8), 8, true); },
       "DD 5D F8 DD 45 F8"},
      {[&] { current->PushTypeDescIndex([] { auto* t = nc::New<pcK::struct_rec>(); t->mode = pcK::ty_record; t->obj = nc::New<pcK::object_rec>(); return t; }()); },
       "68 00 00 00 00"},
  };
  for (const Case& c : cases) {
    NewSeg();
    c.emit();
    EXPECT_EQ(Hex(Code()), c.bytes);
  }
  auto* plain = nc::New<pcK::struct_rec>();
  plain->mode = pcK::ty_integer;
  EXPECT_THROW(current->PushTypeDescIndex(plain), nc::InternalFailure);
  EXPECT_THROW(current->Ret(65535), nc::InternalFailure);
  EXPECT_THROW(current->CallImm(), nc::InternalFailure);
  EXPECT_THROW(current->StoreAddr(MemAddr(EAX), Abs(0), 2), nc::InternalFailure);
}

TEST_F(EmitBinTest, FlagsCacheLeavesOutOnlyATestThatChangesNothing) {
  struct Case {
    std::function<void()> before;
    bool testWritten;
  } cases[] = {
      {[] { current->BinOpReg(op_and, EAX, ECX, 4); }, false},
      {[] { current->BinOpReg(op_or, EAX, ECX, 4); }, false},
      {[] { current->BinOpImm(op_xor, EAX, 3, 4); }, false},
      {[] { current->BinOpReg(op_and, EAX, ECX, 4); current->MoveReg(ECX, EDX, 4); }, false},
      {[] { current->BinOpReg(op_and, EAX, ECX, 4); current->PushReg(EAX); }, false},
      {[] { current->BinOpReg(op_and, EAX, ECX, 4); current->MoveReg(EAX, EDX, 4); }, true},
      {[] { current->BinOpReg(op_and, EAX, ECX, 2); }, true},  // another size
      {[] { current->BinOpReg(op_and, ECX, EAX, 4); }, true},  // another register
      {[] { current->BinOpReg(op_and, EAX, ECX, 4); current->ForgetFlags(); }, true},
      // After these CF and OF may differ from a test's: the test stays.
      {[] { current->BinOpReg(op_sub, EAX, ECX, 4); }, true},
      {[] { current->BinOpReg(op_add, EAX, ECX, 4); }, true},
      {[] { current->BinOpReg(op_sbb, EAX, ECX, 4); }, true},
      {[] { current->BinOpReg(op_adc, EAX, ECX, 4); }, true},
      {[] { current->UnaryReg(un_neg, EAX, 4); }, true},
      {[] { current->UnaryReg(un_dec, EAX, 4); }, true},
      {[] { current->UnaryReg(un_inc, EAX, 4); }, true},
  };
  for (const Case& c : cases) {
    NewSeg();
    c.before();
    std::int32_t len = seg->length;
    current->TestReg(EAX, EAX, 4);
    EXPECT_EQ(seg->length > len, c.testWritten) << Hex(Code());
  }
}

// Before a branch on ZF alone, the flags of any operation that wrote the
// register serve: only the operations that wrote no register, or another
// register or size, or whose flags are gone, leave the test.
TEST_F(EmitBinTest, FlagsCacheServesAZeroTestAfterArithmetic) {
  struct Case {
    std::function<void()> before;
    bool testWritten;
  } cases[] = {
      {[] { current->BinOpReg(op_and, EAX, ECX, 4); }, false},
      {[] { current->BinOpReg(op_sub, EAX, ECX, 4); }, false},
      {[] { current->BinOpImm(op_add, EAX, 3, 4); }, false},
      {[] { current->BinOpReg(op_sbb, EAX, ECX, 4); }, false},
      {[] { current->UnaryReg(un_dec, EAX, 4); }, false},
      {[] { current->UnaryReg(un_inc, EAX, 4); }, false},
      {[] { current->UnaryReg(un_neg, EAX, 4); }, false},
      {[] { current->UnaryReg(un_dec, EAX, 4); current->MoveReg(ECX, EDX, 4); }, false},
      {[] { current->UnaryReg(un_not, EAX, 4); }, true},  // not leaves the flags
      {[] { current->BinOpImm(op_cmp, EAX, 1, 4); }, true},
      {[] { current->UnaryReg(un_dec, EAX, 2); }, true},  // another size
      {[] { current->UnaryReg(un_dec, ECX, 4); }, true},  // another register
      {[] { current->UnaryReg(un_dec, EAX, 4); current->MoveReg(EAX, EDX, 4); }, true},
      {[] { current->UnaryReg(un_dec, EAX, 4); current->ForgetFlags(); }, true},
  };
  for (const Case& c : cases) {
    NewSeg();
    c.before();
    std::int32_t len = seg->length;
    current->TestZero(EAX, 4);
    EXPECT_EQ(seg->length > len, c.testWritten) << Hex(Code());
  }
}

// Before a branch on ZF alone, a compare of memory with zero is left out
// right after arithmetic that wrote the same operand at the same size.
TEST_F(EmitBinTest, FlagsCacheServesAZeroCompareOfMemory) {
  const AddrMode m = MemAddr(ESP, kNoReg, 0, 0x28);
  struct Case {
    std::function<void()> before;
    bool cmpWritten;
  } cases[] = {
      {[&m] { current->UnaryMem(un_dec, m, 4); }, false},
      {[&m] { current->UnaryMem(un_inc, m, 4); }, false},
      {[&m] { current->UnaryMem(un_neg, m, 4); }, false},
      {[&m] { current->BinOpMemImm(op_sub, m, 2, 4); }, false},
      {[&m] { current->BinOpMemReg(op_add, m, ECX, 4); }, false},
      {[&m] { current->UnaryMem(un_not, m, 4); }, true},  // not leaves the flags
      {[&m] { current->BinOpMemImm(op_cmp, m, 1, 4); }, true},
      {[&m] { current->BinOpMemReg(op_bt, m, ECX, 4); }, true},
      {[&m] { current->UnaryMem(un_dec, m, 2); }, true},  // another size
      {[] { current->UnaryMem(un_dec, MemAddr(ESP, kNoReg, 0, 0x2C), 4); }, true},  // another slot
      {[] { current->UnaryReg(un_dec, ESP, 4); }, true},
      {[&m] { current->UnaryMem(un_dec, m, 4); current->LoadImm(EAX, 1, 4); }, true},
      {[&m] { current->UnaryMem(un_dec, m, 4); current->ForgetFlags(); }, true},
  };
  for (const Case& c : cases) {
    NewSeg();
    c.before();
    std::int32_t len = seg->length;
    current->TestZeroMem(m, 4);
    EXPECT_EQ(seg->length > len, c.cmpWritten) << Hex(Code());
    if (seg->length > len) {
      auto code = Code();
      EXPECT_EQ(Hex({code.end() - 5, code.end()}), "83 7C 24 28 00");
    }
  }
}

TEST_F(EmitBinTest, TrapIfInlineAndThroughStubs) {
  opAttrs::target.option_word = 0;  // inline traps
  current->TrapIf(cc_ae, trap_index, xiEnv::TPOS());
  auto code = Code();
  ASSERT_EQ(code.size(), 7u);
  EXPECT_EQ(Hex({code.begin(), code.begin() + 3}), "73 05 E8");
  ASSERT_EQ(seg->fixup_count, 1);
  EXPECT_EQ((*seg->fixups)[0].kind, CodeDef::fx_rel);
  EXPECT_EQ((*seg->fixups)[0].object, opStd::get_std_proc(opStd::std_trap_index));

  opAttrs::target.option_word = Options::kTrapStubs;
  NewSeg();
  current->TrapIf(cc_ae, trap_index, xiEnv::TPOS());
  EXPECT_EQ(Hex(Code()), "90 90 90 90 90 90");
  ASSERT_NE(BenchCode().trapJumps, nullptr);
  EXPECT_EQ(BenchCode().trapJumps->cond, cc_b);
  EXPECT_TRUE(BenchCode().trapJumps->isLong);
  EXPECT_TRUE(BenchCode().trapUse[trap_index].used);

  NewSeg();
  current->TrapIf(cc_no, trap_overflow, xiEnv::TPOS());
  EXPECT_EQ(Hex(Code()), "CE");
  EXPECT_THROW(current->TrapIf(cc_e, 1, xiEnv::TPOS()), nc::InternalFailure);
  EXPECT_THROW(current->TrapIf(cc_e, 3, xiEnv::TPOS()), nc::InternalFailure);
}

TEST_F(EmitBinTest, TrapStubsAreOneCallPerUsedKind) {
  BenchCode().layout.Reset(2);
  BenchCode().layout.nodes[0].code = seg;
  current->BeginNode(0, seg);
  current->TrapIf(cc_e, trap_nil, xiEnv::TPOS());
  current->TrapIf(cc_e, trap_div, xiEnv::TPOS());
  current->GenTrapStubs();
  CodeDef::segm_desc* stub = BenchCode().layout.nodes[1].code;
  ASSERT_NE(stub, nullptr);
  EXPECT_EQ(BenchCode().layout.nodes[1].cond, cc_none);
  EXPECT_EQ(stub->length, 10);
  EXPECT_EQ(BenchCode().trapUse[trap_nil].stubOffset, 0);
  EXPECT_EQ(BenchCode().trapUse[trap_div].stubOffset, 5);
  EXPECT_THROW(current->GenTrapStubs(), nc::InternalFailure);
}

TEST_F(EmitBinTest, SetPosRecordsOnlyPositionsOfTheModulesSourceFile) {
  auto* module = nc::New<pcK::object_rec>();
  pcK::InitObject(module, pcK::ob_module);
  module->pos.PosPack(nc::Chars("Main.java"), 1, 0);
  opAttrs::unit.module_obj = module;
  current = EmitBin::InitOutput(&opAttrs::unit);
  BindProc(BenchCode(), nullptr, current);
  NewSeg();
  xiEnv::TPOS here, other;
  here.PosPack(nc::Chars("Main.java"), 10, 2);
  other.PosPack(nc::Chars("Other.java"), 10, 2);
  current->SetPos(here);
  current->SetPos(other);
  current->SetPos(here);
  current->SetPos(xiEnv::TPOS());
  EXPECT_EQ(seg->xref_count, 2);
  opAttrs::unit.module_obj = nullptr;
}

TEST_F(EmitBinTest, CallDirectCopiesInlineCodeAndCallsTheRest) {
  auto* inlined = nc::New<pcK::object_rec>();
  pcK::InitObject(inlined, pcK::ob_aux8);
  CodeDef::segm_desc* body = nullptr;
  CodeDef::NewSegment(body);
  const std::uint8_t bytes[3] = {0x0F, 0x31, 0x90};  // rdtsc; nop
  CodeDef::PutBytes(*body, bytes);
  CodeDef::SetObjectSegment(inlined, body);
  auto* called = nc::New<pcK::object_rec>();
  pcK::InitObject(called, pcK::ob_proc);
  AddrMode a, b;
  a.proc = opProcs::new_proc(inlined);
  b.proc = opProcs::new_proc(called);
  current->CallDirect(a);
  current->CallDirect(b);
  current->JmpDirect(b);
  EXPECT_EQ(Texts(Disassemble(Code())), "rdtsc; nop; call 8; jmp 0xd");
  ASSERT_EQ(seg->fixup_count, 2);
  EXPECT_EQ((*seg->fixups)[0].object, called);
  EXPECT_EQ((*seg->fixups)[0].kind, CodeDef::fx_rel);
}

TEST_F(EmitBinTest, ClassContextsRecordTheReturnAddress) {
  ir::Triade t;
  nc::Managed context;
  t.context = &context;
  current->CallReg(EAX);
  current->RecordClassContext(12, &t);
  ASSERT_NE(BenchCode().layout.nodes[0].contexts, nullptr);
  EXPECT_EQ(BenchCode().layout.nodes[0].contexts->offset, 2);
  EXPECT_EQ(BenchCode().layout.nodes[0].contexts->depth, 12);
  EXPECT_EQ(BenchCode().layout.nodes[0].contexts->context, &context);
  EXPECT_EQ(t.context, nullptr);
}

}  // namespace
}  // namespace x86_test
