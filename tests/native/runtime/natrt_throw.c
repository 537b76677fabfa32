// Exceptions and monitors: throwing through the chain of trap frames and
// lock records, the throwables the run time makes, the trap routines, the
// processor's faults turned into Java exceptions, thin locks of one thread.
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ucontext.h>

#include "tests/native/runtime/natrt.h"

static Obj thrown;  // the object of the last throw (R2A_GetObjThrown)

// ---------------------------------------------------------------------------
// Throwables the run time makes: the class by name, falling back on the
// nearest general class the program has (a library of the tests need not
// have every error class).

static Desc ThrowableClass(const char* dotted) {
  Desc d = nat_desc_of(dotted);
  if (d != NULL) return d;
  size_t n = strlen(dotted);
  if (n > 5 && strcmp(dotted + n - 5, "Error") == 0) d = nat_desc_of("java.lang.Error");
  else if (n > 9 && strcmp(dotted + n - 9, "Exception") == 0) d = nat_desc_of("java.lang.RuntimeException");
  if (d == NULL) d = nat_desc_of("java.lang.Throwable");
  if (d == NULL) nat_fatal("%s thrown, and the program has no java.lang.Throwable", dotted);
  return d;
}

// The instance constructor of the class that takes one parameter of the
// given type, through the reflection block: "<init>" among the instance
// methods with one declared parameter of that type.
static void* Constructor1(Desc d, Desc parameter) {
  uint8_t* r = D_PTR(d, DESC_REFLECTION);
  uint16_t count = *(uint16_t*)(r + R_CLASS_NIMETHODS);
  if (count == 0 || parameter == NULL) return NULL;
  uint8_t *names = D_SUB(r, R_CLASS_METHODNAME), *keys = D_SUB(r, R_CLASS_NAMEKEYS);
  uint8_t *npars = D_SUB(r, R_CLASS_NIMPARS), *partds = D_SUB(r, R_CLASS_IMPARTDS);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* name = *(uint8_t* const*)(names + 4 * i);
    if (name == NULL || *(const uint32_t*)name != 6 || memcmp(name + 4, "<init>", 6) != 0) continue;
    if (*(uint16_t*)(npars + 2 * i) != 1) continue;
    // The entry is the short relative offset (from the reflection block)
    // of the method's list of parameter types.
    uint16_t td = *(uint16_t*)(r + *(int16_t*)(partds + 2 * i));
    if (td < nat_td_count && nat_td_table[td] == parameter) return nat_sproc(d, *(int16_t*)(keys + 2 * i));
  }
  return NULL;
}

// A throwable of the class made by its constructor of one argument of the
// parameter type; by its constructor without arguments when it has no such
// constructor or the argument is null.
static Obj NewThrowable(const char* dotted, Desc parameter, Obj argument) {
  Desc d = ThrowableClass(dotted);
  Obj o = nat_alloc_object(d);
  uint32_t env = (uint32_t)(uintptr_t)&nat_env;
  void* withArgument = argument != NULL ? Constructor1(d, parameter) : NULL;
  if (withArgument != NULL) {
    uint32_t args[3] = {env, (uint32_t)(uintptr_t)o, (uint32_t)(uintptr_t)argument};
    nat_call(withArgument, 3, args);
  } else {
    void* ctor = nat_sproc(d, (int16_t)D_U16(d, DESC_CTOR));
    if (ctor == NULL) nat_fatal("%s has no constructor without arguments", nat_class_name(d));
    uint32_t args[2] = {env, (uint32_t)(uintptr_t)o};
    nat_call(ctor, 2, args);
  }
  return o;
}

Obj nat_new_throwable(const char* dotted, const char* message) {
  return NewThrowable(dotted, nat_string_class, message != NULL ? nat_string_from_ascii(message) : NULL);
}

Obj nat_new_throwable_caused(const char* dotted, Obj cause) {
  return NewThrowable(dotted, nat_desc_of("java.lang.Throwable"), cause);
}

void nat_throw_new(const char* dotted, const char* message) { nat_throw(nat_new_throwable(dotted, message)); }

// ---------------------------------------------------------------------------
// Throwing

static void Uncaught(Obj exc) NORETURN;
static void Uncaught(Obj exc) {
  static int reporting;
  if (!reporting) {
    reporting = 1;
    fflush(stdout);
    fprintf(stderr, "Exception in thread \"main\" ");
    nat_write_string(2, nat_string_of(exc));
    fprintf(stderr, "\n");
  }
  fflush(NULL);
  exit(1);
}

// Back to the innermost trap frame, which V2U_setjmp left: it answers 2.
// Lock records passed on the way give up their locks.
void nat_throw(Obj exc) {
  if (exc == NULL) exc = nat_new_throwable("java.lang.NullPointerException", NULL);
  thrown = exc;
  if (nat_trace) fprintf(stderr, "natrt: throw %s\n", nat_class_name(OBJ_DESC(exc)));
  while (nat_env.chain != 0) {
    TrapFrame* f = (TrapFrame*)(uintptr_t)nat_env.chain;
    nat_env.chain = (uint32_t)(uintptr_t)f->next;
    if (f->zero == 0) nat_longjmp(f->jmpbuf, 2);
    nat_unlock((Obj)(uintptr_t)f->zero);
  }
  Uncaught(exc);
}

STDCALL void R2A_THROW(Obj exc) { nat_throw(exc); }
STDCALL Obj R2A_GetObjThrown(void) { return thrown; }

STDCALL void V2U_NativeExit(NatEnv* env) {
  Obj exc = (Obj)(uintptr_t)env->pending;
  env->pending = 0;
  nat_throw(exc);
}

// A handler linked and unlinked by a routine call instead of inline code.
STDCALL void R2A_XInitHandler(TrapFrame* f) {
  f->zero = 0;
  f->next = (TrapFrame*)(uintptr_t)nat_env.chain;
  nat_env.chain = (uint32_t)(uintptr_t)f;
}
STDCALL void R2A_XRemoveHandler(TrapFrame* f) {
  if (nat_env.chain == (uint32_t)(uintptr_t)f) nat_env.chain = (uint32_t)(uintptr_t)f->next;
}

// ---------------------------------------------------------------------------
// Traps and error throws

STDCALL NORETURN void R2A_TRAP_NIL(void) { nat_throw_new("java.lang.NullPointerException", NULL); }
STDCALL NORETURN void R2A_TRAP_DIV(void) { nat_throw_new("java.lang.ArithmeticException", "/ by zero"); }
STDCALL NORETURN void R2A_TRAP_INDEX(void) { nat_throw_new("java.lang.ArrayIndexOutOfBoundsException", NULL); }
STDCALL NORETURN void V2U_TRAP_F(int32_t code) { nat_fatal("trap %d", code); }
STDCALL NORETURN void V2U_ASSERT_F(int32_t code) { nat_fatal("assertion failed (%d)", code); }
STDCALL NORETURN void V2U_HALT(int32_t code) {
  fflush(NULL);
  exit(code);
}
STDCALL NORETURN void JR_FatalError(uint32_t unused, const char* what) {
  (void)unused;
  (void)what;
  nat_fatal("fatal error: control reached a point it must not reach");
}
STDCALL NORETURN void R2A_RedundantMethod(void) { nat_fatal("a method the whole-program stage removed was called"); }
STDCALL NORETURN void R2A_UnsatisfiedLink(void) { nat_throw_new("java.lang.UnsatisfiedLinkError", NULL); }
STDCALL NORETURN void R2A_NoClassDefFoundError(const char* name) {
  (void)name;
  nat_throw_new("java.lang.NoClassDefFoundError", NULL);
}
STDCALL NORETURN void R2A_NoSuchFieldError(void) { nat_throw_new("java.lang.NoSuchFieldError", NULL); }
STDCALL NORETURN void R2A_NoSuchMethodError(void) { nat_throw_new("java.lang.NoSuchMethodError", NULL); }
STDCALL NORETURN void JR_ThrowIncompatibleClassChangeError(Desc d) {
  (void)d;
  nat_throw_new("java.lang.IncompatibleClassChangeError", NULL);
}
STDCALL NORETURN void JR_ThrowInstantiationError(uint32_t unused, Desc d) {
  (void)unused;
  (void)d;
  nat_throw_new("java.lang.InstantiationError", NULL);
}
STDCALL NORETURN void JR_ThrowVerifyError(uint32_t unused, const char* what) {
  (void)unused;
  (void)what;
  nat_throw_new("java.lang.VerifyError", NULL);
}
STDCALL NORETURN void JR_ThrowAbstractMethodError(void) { nat_throw_new("java.lang.AbstractMethodError", NULL); }

// throw new T(), throw new T(s), throw new T(i): the class's
// type-descriptor number, the constructor's code and its argument.
STDCALL NORETURN void JR_ThrowNewThrowable(uint32_t td) {
  Desc d = nat_td_desc(td);
  Obj o = nat_alloc_object(d);
  void* ctor = nat_sproc(d, (int16_t)D_U16(d, DESC_CTOR));
  if (ctor == NULL) nat_fatal("%s has no constructor without arguments", nat_class_name(d));
  uint32_t args[2] = {(uint32_t)(uintptr_t)&nat_env, (uint32_t)(uintptr_t)o};
  nat_call(ctor, 2, args);
  nat_throw(o);
}

static NORETURN void ThrowWith(Desc d, void* ctor, uint32_t arg) {
  Obj o = nat_alloc_object(d);
  uint32_t args[3] = {(uint32_t)(uintptr_t)&nat_env, (uint32_t)(uintptr_t)o, arg};
  nat_call(ctor, 3, args);
  nat_throw(o);
}
STDCALL NORETURN void JR_ThrowNewThrowable_String(uint32_t td, void* ctor, Obj s) {
  ThrowWith(nat_td_desc(td), ctor, (uint32_t)(uintptr_t)s);
}
STDCALL NORETURN void JR_ThrowNewThrowable_I(uint32_t td, void* ctor, int32_t i) {
  ThrowWith(nat_td_desc(td), ctor, (uint32_t)i);
}

// ---------------------------------------------------------------------------
// Monitors of one thread.  The code locks and unlocks an object with a
// compare-and-exchange of its lock word against the thread's token; it
// comes here when that fails (the object is locked already: a nested lock)
// or when bit 0 of the header word says nested locks are held.

typedef struct Nested {
  Obj o;
  uint32_t count;
} Nested;
static Nested nested[1024];
static uint32_t nestedCount;

static Nested* NestedOf(Obj o, int make) {
  for (uint32_t i = 0; i < nestedCount; ++i)
    if (nested[i].o == o) return &nested[i];
  if (!make) return NULL;
  if (nestedCount == sizeof nested / sizeof nested[0]) nat_fatal("too many objects locked more than once");
  nested[nestedCount] = (Nested){o, 0};
  return &nested[nestedCount++];
}

STDCALL void JR_LockObj(NatEnv* env, Obj o) {
  if (o == NULL) nat_throw_new("java.lang.NullPointerException", NULL);
  if (OBJ_LOCK(o) == 0) {
    OBJ_LOCK(o) = env->lockToken;
    return;
  }
  if (OBJ_LOCK(o) != env->lockToken) nat_fatal("monitor of %p held by another owner", (void*)o);
  NestedOf(o, 1)->count++;
  OBJ_FLAGS(o) |= 1;
}

void nat_unlock(Obj o) {
  if (OBJ_FLAGS(o) & 1) {
    Nested* n = NestedOf(o, 0);
    if (n == NULL || n->count == 0) nat_fatal("nested lock of %p without a count", (void*)o);
    if (--n->count == 0) {
      OBJ_FLAGS(o) &= ~1u;
      *n = nested[--nestedCount];
    }
    return;
  }
  if (OBJ_LOCK(o) != nat_env.lockToken) nat_throw_new("java.lang.IllegalMonitorStateException", NULL);
  OBJ_LOCK(o) = 0;
}

STDCALL void JR_FreeObj(NatEnv* env, Obj o) {
  (void)env;
  nat_unlock(o);
}

// ---------------------------------------------------------------------------
// Faults.  A read through a null reference (an address in the lowest 64
// KB) becomes a NullPointerException; an integer division the processor
// refuses becomes an ArithmeticException when the divisor is 0, and gives
// Java's result (the negated dividend, remainder 0) when it is -1.  The
// handler moves the faulting context to a place that throws (the throw
// then runs as ordinary code) or past the division.

void nat_npe_entry(void);   // assembly: calls nat_throw_npe
void nat_div0_entry(void);  // assembly: calls nat_throw_div0
void nat_resume_entry(void);  // assembly: the control word, then on after a division
NORETURN void nat_throw_npe(void) { nat_throw_new("java.lang.NullPointerException", NULL); }
NORETURN void nat_throw_div0(void) { nat_throw_new("java.lang.ArithmeticException", "/ by zero"); }

static const int kRegs[8] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_ESP, REG_EBP, REG_ESI, REG_EDI};

static uint32_t Reg(const ucontext_t* uc, int r) { return (uint32_t)uc->uc_mcontext.gregs[kRegs[r]]; }

// The divisor of the division instruction at ip: its value, its size and
// signedness and the instruction's length; 0 when it is no division.
static int DecodeDivision(const ucontext_t* uc, const uint8_t* ip, int32_t* divisor, int* size, int* isSigned,
                          uint32_t* length) {
  const uint8_t* p = ip;
  int opsize = 4;
  for (;; ++p) {
    if (*p == 0x66) opsize = 2;
    else if (*p != 0x26 && *p != 0x2E && *p != 0x36 && *p != 0x3E && *p != 0x64 && *p != 0x65 && *p != 0xF0) break;
  }
  uint8_t op = *p++;
  if (op == 0xF6) opsize = 1;
  else if (op != 0xF7) return 0;
  uint8_t modrm = *p++;
  int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (reg != 6 && reg != 7) return 0;
  uint32_t value;
  if (mod == 3) {
    if (opsize == 1) value = (Reg(uc, rm & 3) >> (rm >= 4 ? 8 : 0)) & 0xFF;
    else value = Reg(uc, rm);
  } else {
    uint32_t ea;
    if (rm == 4) {
      uint8_t sib = *p++;
      int scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
      ea = index == 4 ? 0 : Reg(uc, index) << scale;
      if (base == 5 && mod == 0) {
        ea += *(const uint32_t*)p;
        p += 4;
      } else {
        ea += Reg(uc, base);
      }
    } else if (rm == 5 && mod == 0) {
      ea = *(const uint32_t*)p;
      p += 4;
    } else {
      ea = Reg(uc, rm);
    }
    if (mod == 1) ea += (uint32_t)(int32_t)*(const int8_t*)p++;
    else if (mod == 2) {
      ea += *(const uint32_t*)p;
      p += 4;
    }
    const uint8_t* at = (const uint8_t*)(uintptr_t)ea;
    value = opsize == 1 ? *at : opsize == 2 ? *(const uint16_t*)at : *(const uint32_t*)at;
  }
  *divisor = opsize == 1 ? (int8_t)value : opsize == 2 ? (int16_t)value : (int32_t)value;
  *size = opsize;
  *isSigned = reg == 7;
  *length = (uint32_t)(p - ip);
  return 1;
}

static void Redirect(ucontext_t* uc, void (*to)(void)) { uc->uc_mcontext.gregs[REG_EIP] = (greg_t)(uintptr_t)to; }

// Generated code lets an access through a reference stand for its null
// check when the access lies in the first 64 KiB above the reference or in
// the two header words below it (the descriptor at -4, the flags at -8), so
// a fault there is the access through null: a NullPointerException.
static int NullAccess(uintptr_t addr) { return addr < 0x10000 || addr >= (uintptr_t)0 - 8; }

static void OnFault(int sig, siginfo_t* si, void* context) {
  ucontext_t* uc = context;
  const uint8_t* ip = (const uint8_t*)(uintptr_t)uc->uc_mcontext.gregs[REG_EIP];
  if (sig == SIGFPE) {
    int32_t divisor;
    int size, isSigned;
    uint32_t length;
    if (DecodeDivision(uc, ip, &divisor, &size, &isSigned, &length)) {
      if (divisor == 0) {
        Redirect(uc, nat_div0_entry);
        return;
      }
      if (isSigned && divisor == -1) {
        greg_t* g = uc->uc_mcontext.gregs;
        uint32_t eax = (uint32_t)g[REG_EAX], edx = (uint32_t)g[REG_EDX];
        if (size == 4) {
          g[REG_EAX] = (greg_t)(0u - eax);
          g[REG_EDX] = 0;
        } else if (size == 2) {
          g[REG_EAX] = (greg_t)((eax & 0xFFFF0000u) | ((0u - eax) & 0xFFFF));
          g[REG_EDX] = (greg_t)(edx & 0xFFFF0000u);
        } else {
          g[REG_EAX] = (greg_t)((eax & 0xFFFF0000u) | ((0u - eax) & 0xFF));
        }
        // The code goes on after the division through nat_resume_entry,
        // which loads the program's x87 control word again first: qemu's
        // user mode leaves the x87 unit at its default control word (64-bit
        // precision) when a signal handler returns, where the kernel
        // restores the interrupted code's.  The address to go on at is
        // pushed on the interrupted code's stack (the handler runs on its
        // own), and nat_resume_entry returns to it.
        uint32_t* sp = (uint32_t*)(uintptr_t)g[REG_ESP] - 1;
        *sp = (uint32_t)g[REG_EIP] + length;
        g[REG_ESP] = (greg_t)(uintptr_t)sp;
        Redirect(uc, nat_resume_entry);
        return;
      }
    }
    nat_fatal("arithmetic fault at %p", (const void*)ip);
  }
  uintptr_t addr = (uintptr_t)si->si_addr;
  if (nat_trace) fprintf(stderr, "natrt: fault at %p reading %p\n", (const void*)ip, (void*)addr);
  if (NullAccess(addr)) {
    // A handler that faults again at once, forever, ends the program.
    static const uint8_t* lastIp;
    static uint32_t repeats;
    repeats = ip == lastIp ? repeats + 1 : 0;
    lastIp = ip;
    if (repeats == 1000) nat_fatal("the same null read at %p faults again and again", (const void*)ip);
    Redirect(uc, nat_npe_entry);
    return;
  }
  nat_fatal("%s at %p reading %p", sig == SIGSEGV ? "segmentation fault" : "bus error", (const void*)ip, (void*)addr);
}

void nat_install_traps(void) {
  static uint8_t altStack[64 * 1024];
  stack_t ss = {.ss_sp = altStack, .ss_size = sizeof altStack, .ss_flags = 0};
  sigaltstack(&ss, NULL);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGSEGV, &sa, NULL);
  sigaction(SIGBUS, &sa, NULL);
  sigaction(SIGFPE, &sa, NULL);
}
