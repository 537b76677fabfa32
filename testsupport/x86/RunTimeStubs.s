# Stand-ins of run-time routines and data of the Java run-time library that
# generated x86 code reaches, for the tests that execute generated code.
#
# One GNU assembler source (32-bit, Intel syntax) with one .text section
# and no relocations: every reference is a local jump, so the assembled
# section can be copied anywhere as it is (the code generation tests load
# it into libunicorn from objcopy's flat image and nm's symbol offsets),
# and it links into whole programs unchanged (as --32, then ld or gcc -m32).
#
# The routines keep the run-time library's conventions:
#   - a routine of convention 8 removes its own stack arguments (RET n);
#   - results come back in EAX, EDX:EAX or ST(0);
#   - R2A_dtoi32trunc and R2A_dtoi64trunc take ST(0), pop it, and keep
#     every register but EAX (and EDX for the 8-byte result); they give
#     Java's results: NaN gives 0, values out of range saturate to the
#     type's least or greatest value, others are truncated towards zero;
#   - the profiling routines keep every register and do nothing else.
# The data: R2A_multiCPUenv (0: one processor, so generic lock prefixes
# are skipped) and the mask tables of small-set operations, 32 words each:
# V2U_INCLs[i] = 1 << i, V2U_EXCLs[i] = ~(1 << i), V2U_LOSETs[i] = bits
# 0..i, V2U_HISETs[i] = bits i..31.

        .intel_syntax noprefix
        .text

# Routine 21: the 32-bit truncating conversion of ST(0) into EAX.
        .globl  R2A_dtoi32trunc
R2A_dtoi32trunc:
        push    edx
        call    .Ltrunc64               # EDX:EAX := trunc(ST(0)), saturated to 64 bits
        test    edx, edx
        js      .Lneg32
        jnz     .Lmax32                 # above 2^32
        test    eax, eax
        js      .Lmax32                 # 2^31 .. 2^32 - 1
        pop     edx
        ret
.Lneg32:
        cmp     edx, -1
        jne     .Lmin32                 # below -2^32
        test    eax, eax
        jns     .Lmin32                 # -2^32 .. -2^31 - 1
        pop     edx
        ret
.Lmax32:
        mov     eax, 0x7FFFFFFF
        pop     edx
        ret
.Lmin32:
        mov     eax, 0x80000000
        pop     edx
        ret

# Routine 22: the 64-bit truncating conversion of ST(0) into EDX:EAX.
        .globl  R2A_dtoi64trunc
R2A_dtoi64trunc:
        call    .Ltrunc64
        ret

# ST(0) popped and truncated towards zero into EDX:EAX with Java's rules
# (NaN 0, saturation at the 64-bit limits); keeps every other register.
.Ltrunc64:
        sub     esp, 16                 # [esp] the integer, [esp+8] control words, [esp+12] status
        fucom   st(0)
        fnstsw  ax
        test    ah, 0x04                # C2: unordered, a NaN
        jnz     .Lnan
        ftst
        fnstsw  ax
        mov     [esp+12], ax            # C0 (bit 8): below zero
        fnstcw  [esp+8]
        mov     ax, [esp+8]
        or      ax, 0x0C00              # rounding towards zero
        mov     [esp+10], ax
        fldcw   [esp+10]
        fistp   qword ptr [esp]
        fldcw   [esp+8]
        mov     eax, [esp]
        mov     edx, [esp+4]
        cmp     edx, 0x80000000         # the integer indefinite: out of range
        jne     .Ltruncated
        test    eax, eax
        jne     .Ltruncated
        test    byte ptr [esp+13], 0x01
        jnz     .Ltruncated             # negative: the least value stands
        mov     eax, 0xFFFFFFFF
        mov     edx, 0x7FFFFFFF
        jmp     .Ltruncated
.Lnan:
        fstp    st(0)
        xor     eax, eax
        xor     edx, edx
.Ltruncated:
        add     esp, 16
        ret

# Routines 91-96: profiling entry points; one argument, removed on return.
        .globl  V2U_PROFILE_PROC_START
        .globl  V2U_PROFILE_PROC_START_C
        .globl  V2U_PROFILE_PROC_START_ADV
        .globl  V2U_PROFILE_PROC_END
        .globl  V2U_PROFILE_NEST_START
        .globl  V2U_PROFILE_NEST_END
V2U_PROFILE_PROC_START:
V2U_PROFILE_PROC_START_C:
V2U_PROFILE_PROC_START_ADV:
V2U_PROFILE_PROC_END:
V2U_PROFILE_NEST_START:
V2U_PROFILE_NEST_END:
        ret     4

        .balign 4
        .globl  R2A_multiCPUenv
R2A_multiCPUenv:
        .long   0

        .globl  V2U_INCLs
V2U_INCLs:
        .set    .Lbit, 0
        .rept   32
        .long   1 << .Lbit
        .set    .Lbit, .Lbit + 1
        .endr

        .globl  V2U_EXCLs
V2U_EXCLs:
        .set    .Lbit, 0
        .rept   32
        .long   (~(1 << .Lbit)) & 0xFFFFFFFF
        .set    .Lbit, .Lbit + 1
        .endr

        .globl  V2U_LOSETs
V2U_LOSETs:
        .set    .Lbit, 0
        .rept   32
        .long   0xFFFFFFFF >> (31 - .Lbit)
        .set    .Lbit, .Lbit + 1
        .endr

        .globl  V2U_HISETs
V2U_HISETs:
        .set    .Lbit, 0
        .rept   32
        .long   (0xFFFFFFFF << .Lbit) & 0xFFFFFFFF
        .set    .Lbit, .Lbit + 1
        .endr
