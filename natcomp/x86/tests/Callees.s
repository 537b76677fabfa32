# Procedures that the executed call tests call.  Each destroys what a
# callee may destroy before it computes its result: ECX and EDX get
# garbage, and all eight x87 registers are filled and emptied again (a
# caller that left values on the x87 stack loses them).  Names ending in
# "Pop" remove their stack arguments on return (RET n); the others leave
# them to the caller.  Assembled with the run-time stubs' rules: one .text
# section, no relocations.

        .intel_syntax noprefix
        .text

        .macro  CLOBBER
        mov     ecx, 0xC1C1C1C1
        mov     edx, 0xD1D1D1D1
        .rept   8
        fldpi
        .endr
        .rept   8
        fstp    st(0)
        .endr
        .endm

# int (int a, int b): a + 2 * b, so that the argument order shows.
        .globl  T_Sum2
T_Sum2:
        CLOBBER
        mov     eax, [esp+4]
        add     eax, [esp+8]
        add     eax, [esp+8]
        ret
        .globl  T_Sum2Pop
T_Sum2Pop:
        CLOBBER
        mov     eax, [esp+4]
        add     eax, [esp+8]
        add     eax, [esp+8]
        ret     8

# int (void): 0x1234 + 0x10000 * (ESP before the call modulo 8).
        .globl  T_Align
T_Align:
        CLOBBER
        lea     eax, [esp+4]
        and     eax, 7
        shl     eax, 16
        add     eax, 0x1234
        ret

# int (...): the byte the caller put into AL.
        .globl  T_Count
T_Count:
        movzx   eax, al
        CLOBBER
        ret
# The same, removing two argument words.
        .globl  T_CountPop8
T_CountPop8:
        movzx   eax, al
        CLOBBER
        ret     8

# int (int a): a itself (a reference the caller may find tagged).
        .globl  T_IdentPop
T_IdentPop:
        CLOBBER
        mov     eax, [esp+4]
        ret     4

# double (double a): 2a in ST(0).
        .globl  T_TwiceST0Pop
T_TwiceST0Pop:
        CLOBBER
        fld     qword ptr [esp+4]
        fadd    st, st(0)
        ret     8

# double (double a): 2a in EDX:EAX.
        .globl  T_TwiceRegs
T_TwiceRegs:
        CLOBBER
        fld     qword ptr [esp+4]
        fadd    st, st(0)
        sub     esp, 8
        fstp    qword ptr [esp]
        pop     eax
        pop     edx
        ret

# float (float a): 2a in EAX.
        .globl  T_TwiceFloatRegs
T_TwiceFloatRegs:
        CLOBBER
        fld     dword ptr [esp+4]
        fadd    st, st(0)
        push    eax
        fstp    dword ptr [esp]
        pop     eax
        ret

# float (float a): 2a in ST(0).
        .globl  T_TwiceFloatST0Pop
T_TwiceFloatST0Pop:
        CLOBBER
        fld     dword ptr [esp+4]
        fadd    st, st(0)
        ret     4

# long (long a): 2a in EDX:EAX.
        .globl  T_TwiceLongPop
T_TwiceLongPop:
        CLOBBER
        mov     eax, [esp+4]
        mov     edx, [esp+8]
        add     eax, eax
        adc     edx, edx
        ret     8
