// The routines of the stand-in run time that C cannot write: the trap
// frames' setjmp and the jump back, the truncating conversions that take
// their value from the x87 stack and keep every other register, the call
// of compiled code with the stack pointer restored after it, and the
// places a fault handler sends a faulting context to.
        .text

// V2U_setjmp(buffer) (stdcall): saves EBX, ESI, EDI, EBP, the stack
// pointer as it is after the return and the return address; answers 0.
        .globl  V2U_setjmp
        .type   V2U_setjmp, @function
V2U_setjmp:
        movl    4(%esp), %edx
        movl    %ebx, 0(%edx)
        movl    %esi, 4(%edx)
        movl    %edi, 8(%edx)
        movl    %ebp, 12(%edx)
        leal    8(%esp), %ecx
        movl    %ecx, 16(%edx)
        movl    (%esp), %ecx
        movl    %ecx, 20(%edx)
        xorl    %eax, %eax
        ret     $4
        .size   V2U_setjmp, .-V2U_setjmp

// nat_longjmp(buffer, value) (cdecl, does not return): V2U_setjmp answers
// value a second time.  The x87 unit starts afresh (values a throw left on
// its stack are dropped) with the precision of doubles.
        .globl  nat_longjmp
        .type   nat_longjmp, @function
nat_longjmp:
        movl    4(%esp), %edx
        movl    8(%esp), %eax
        fninit
        fldcw   nat_fpu_control
        movl    0(%edx), %ebx
        movl    4(%edx), %esi
        movl    8(%edx), %edi
        movl    12(%edx), %ebp
        movl    16(%edx), %esp
        jmp     *20(%edx)
        .size   nat_longjmp, .-nat_longjmp

// R2A_dtoi32trunc: ST(0) (popped) to a 32-bit integer in EAX, Java's way.
        .globl  R2A_dtoi32trunc
        .type   R2A_dtoi32trunc, @function
R2A_dtoi32trunc:
        pushl   %ecx
        pushl   %edx
        subl    $8, %esp
        fstpl   (%esp)
        call    nat_d2i
        addl    $8, %esp
        popl    %edx
        popl    %ecx
        ret
        .size   R2A_dtoi32trunc, .-R2A_dtoi32trunc

// R2A_dtoi64trunc: ST(0) (popped) to a 64-bit integer in EDX:EAX.
        .globl  R2A_dtoi64trunc
        .type   R2A_dtoi64trunc, @function
R2A_dtoi64trunc:
        pushl   %ecx
        subl    $8, %esp
        fstpl   (%esp)
        call    nat_d2l
        addl    $8, %esp
        popl    %ecx
        ret
        .size   R2A_dtoi64trunc, .-R2A_dtoi64trunc

// JR_ldiv(a, b) and JR_lrem(a, b) (stdcall, each 64-bit operand low word
// first): Java's a / b and a % b in EDX:EAX; a divisor of 0 throws
// ArithmeticException.  Both divide the magnitudes: where the divisor's
// magnitude fits in 32 bits (0 .. 2^32 - 1), by two 32-bit divisions (the
// high word, then the remainder and the low word), after which the
// quotient takes the sign of a ^ b and the remainder that of a.  MIN_VALUE
// / -1 comes out as MIN_VALUE, as Java wraps it.  Larger divisors go to
// nat_ldiv_wide and nat_lrem_wide (C), with the arguments as they came.

// EDX:EAX negated where SIGN is -1 (left as it is where SIGN is 0).
.macro  LONG_SIGNED sign
        xorl    \sign, %eax
        xorl    \sign, %edx
        subl    \sign, %eax
        sbbl    \sign, %edx
.endm

// Saves EBX, ESI and EDI (the arguments then from 16(%esp)); leaves |b| in
// EDI:EBX, |a| in EDX:EAX, the sign of a (0 or -1) in ESI and the sign of
// b in ECX; jumps to label 1 when |b| needs more than 32 bits, to label 9
// when b is 0.
.macro  LONG_MAGNITUDES
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    24(%esp), %ebx
        movl    28(%esp), %edi
        movl    %edi, %ecx
        sarl    $31, %ecx
        xorl    %ecx, %ebx
        xorl    %ecx, %edi
        subl    %ecx, %ebx
        sbbl    %ecx, %edi
        jnz     1f
        testl   %ebx, %ebx
        jz      9f
        movl    16(%esp), %eax
        movl    20(%esp), %edx
        movl    %edx, %esi
        sarl    $31, %esi
        LONG_SIGNED %esi
.endm

// Divides the magnitude EDX:EAX by EBX: the quotient in EDI:EAX, the
// remainder in EDX.
.macro  LONG_DIVIDE
        movl    %eax, %edi
        movl    %edx, %eax
        xorl    %edx, %edx
        divl    %ebx
        xchgl   %eax, %edi
        divl    %ebx
.endm

// Restores the saved registers and returns; the divisor 0 throws (label
// 9), a wide divisor (label 1) goes to WIDE.
.macro  LONG_RETURN wide
        popl    %edi
        popl    %esi
        popl    %ebx
        ret     $16
1:      popl    %edi
        popl    %esi
        popl    %ebx
        jmp     \wide
9:      popl    %edi
        popl    %esi
        popl    %ebx
        jmp     R2A_TRAP_DIV
.endm

        .globl  JR_ldiv
        .type   JR_ldiv, @function
JR_ldiv:
        LONG_MAGNITUDES
        xorl    %esi, %ecx
        LONG_DIVIDE
        movl    %edi, %edx
        LONG_SIGNED %ecx
        LONG_RETURN nat_ldiv_wide
        .size   JR_ldiv, .-JR_ldiv

        .globl  JR_lrem
        .type   JR_lrem, @function
JR_lrem:
        LONG_MAGNITUDES
        LONG_DIVIDE
        movl    %edx, %eax
        xorl    %edx, %edx
        LONG_SIGNED %esi
        LONG_RETURN nat_lrem_wide
        .size   JR_lrem, .-JR_lrem

// nat_call(code, count, words) (cdecl): calls compiled code with the words
// as its stack arguments (the first lowest), on a stack aligned to 16
// bytes, and answers EDX:EAX; the stack pointer and the callee-saved
// registers are restored whatever the callee popped.
        .globl  nat_call
        .type   nat_call, @function
nat_call:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    12(%ebp), %ecx
        movl    16(%ebp), %edx
        andl    $-16, %esp
        leal    (,%ecx,4), %eax
        andl    $15, %eax
        jz      1f
        negl    %eax
        addl    $16, %eax
        subl    %eax, %esp
1:      testl   %ecx, %ecx
        jz      3f
2:      pushl   -4(%edx,%ecx,4)
        decl    %ecx
        jnz     2b
3:      call    *8(%ebp)
        leal    -12(%ebp), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        .size   nat_call, .-nat_call

// Where the fault handler sends a context that faulted: the stack is the
// faulting code's; the throw unwinds it.
        .globl  nat_npe_entry
        .type   nat_npe_entry, @function
nat_npe_entry:
        andl    $-16, %esp
        call    nat_throw_npe
        hlt
        .size   nat_npe_entry, .-nat_npe_entry

// Where the fault handler sends code that goes on after a division it
// finished itself: the program's x87 control word again (the flags and
// every register stay), then on at the address the handler pushed.
        .globl  nat_resume_entry
        .type   nat_resume_entry, @function
nat_resume_entry:
        fldcw   nat_fpu_control
        ret
        .size   nat_resume_entry, .-nat_resume_entry

        .globl  nat_div0_entry
        .type   nat_div0_entry, @function
nat_div0_entry:
        andl    $-16, %esp
        call    nat_throw_div0
        hlt
        .size   nat_div0_entry, .-nat_div0_entry

// The profiling counters (GENPROF): each routine (stdcall) takes the address
// of the calling procedure's 40-byte record and adds one to its own word of
// it (natrt_prof.c reads them).  Generated code calls them in the prologue
// before anything is saved, in the epilogue with the result in EAX, EDX or
// ST(0), and around calls with the callee's address and arguments loaded:
// they keep every register and the flags.
.macro  PROFILE_COUNTER name, offset
        .globl  \name
        .type   \name, @function
\name:
        pushfl
        pushl   %eax
        movl    12(%esp), %eax
        incl    \offset(%eax)
        popl    %eax
        popfl
        ret     $4
        .size   \name, .-\name
.endm

        PROFILE_COUNTER V2U_PROFILE_PROC_START, 0
        PROFILE_COUNTER V2U_PROFILE_PROC_START_C, 4
        PROFILE_COUNTER V2U_PROFILE_PROC_START_ADV, 8
        PROFILE_COUNTER V2U_PROFILE_PROC_END, 12
        PROFILE_COUNTER V2U_PROFILE_NEST_START, 16
        PROFILE_COUNTER V2U_PROFILE_NEST_END, 20

        .data
        .globl  nat_fpu_control
// Round to nearest, 53-bit precision, every exception masked.
nat_fpu_control:
        .word   0x027F

        .section .note.GNU-stack,"",@progbits
