// Start-up of a compiled program, the run time's data that generated code
// addresses, the two native methods of the library of the tests (output,
// exit), fatal errors.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/native/runtime/natrt.h"

NatEnv nat_env;

void nat_flush(void);
void nat_write_chars(int fd, const uint16_t* c, int32_t n);

// ---------------------------------------------------------------------------
// Data generated code addresses

const int32_t R2A_multiCPUenv = 0;         // one processor: locked exchanges need no lock prefix
uint32_t R2A_criticalMethods[4];           // no method of the library is critical here
uint32_t V2U_INCLs[32], V2U_EXCLs[32];     // {i}, all but {i}
uint32_t V2U_LOSETs[32], V2U_HISETs[32];   // {0 .. i}, {i .. 31}

static void InitMaskTables(void) {
  for (uint32_t i = 0; i < 32; ++i) {
    V2U_INCLs[i] = 1u << i;
    V2U_EXCLs[i] = ~(1u << i);
    V2U_LOSETs[i] = i == 31 ? 0xFFFFFFFFu : (2u << i) - 1;
    V2U_HISETs[i] = 0xFFFFFFFFu << i;
  }
}

// ---------------------------------------------------------------------------
// Fatal errors: the message on standard error, exit status 70.

void nat_fatal(const char* format, ...) {
  nat_flush();
  fprintf(stderr, "natrt: ");
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fprintf(stderr, "\n");
  fflush(NULL);
  _Exit(70);
}

// ---------------------------------------------------------------------------
// The native methods of the library of the tests, under the names the
// compiler gives native methods: the method's name, stdcall-decorated with
// the bytes of its parameters (the environment, the class, the declared
// ones), "@" spelt "$" in assembler text.
//   java.io.PrintStream: static native void write0(int fd, char[] c, int off, int len)
//   java.lang.System:    static native void exit0(int status)
// The others of java.lang are natrt_lang.c's.

STDCALL void nat_write0(NatEnv* env, Desc cls, int32_t fd, Obj chars, int32_t off, int32_t len) __asm__("_write0$24");
STDCALL void nat_write0(NatEnv* env, Desc cls, int32_t fd, Obj chars, int32_t off, int32_t len) {
  (void)env;
  (void)cls;
  if (chars == NULL) nat_throw_new("java.lang.NullPointerException", NULL);
  if (off < 0 || len < 0 || off > ARR_LENGTH(chars) - len) nat_throw_new("java.lang.ArrayIndexOutOfBoundsException", NULL);
  nat_write_chars(fd == 2 ? 2 : 1, (const uint16_t*)ARR_DATA(chars) + off, len);
}

STDCALL void nat_exit0(NatEnv* env, Desc cls, int32_t status) __asm__("_exit0$12");
STDCALL void nat_exit0(NatEnv* env, Desc cls, int32_t status) {
  (void)env;
  (void)cls;
  nat_flush();
  fflush(NULL);
  exit(status);
}

void* nat_native(const char* dottedClass, const char* method) {
  static const struct {
    const char *cls, *method;
    void* code;
  } natives[] = {
      {"java.io.PrintStream", "write0", (void*)nat_write0},
      {"java.lang.System", "exit0", (void*)nat_exit0},
  };
  for (size_t i = 0; i < sizeof natives / sizeof natives[0]; ++i)
    if (strcmp(natives[i].cls, dottedClass) == 0 && strcmp(natives[i].method, method) == 0) return natives[i].code;
  return nat_lang_native(dottedClass, method);
}

// ---------------------------------------------------------------------------
// Start-up: the environment block, the x87 unit (53-bit precision), the
// fault handlers, every class registered, every module initialiser, the
// main class initialised, then main(String[]) with the command line's
// arguments.  Its return ends the program with status 0.

static void SetFpuControl(void) {
  extern const uint16_t nat_fpu_control;
  __asm__ volatile("fninit\n\tfldcw %0" : : "m"(nat_fpu_control));
}

static Obj Arguments(int argc, char** argv) {
  if (nat_ref_array == NULL || nat_string_class == NULL) nat_fatal("the program has no String or no class of arrays");
  Obj a = nat_new_array(nat_string_class, 1, argc - 1);
  for (int i = 1; i < argc; ++i) {
    // Arguments as Latin-1 characters.
    size_t n = strlen(argv[i]);
    uint16_t* c = malloc(2 * n + 2);
    for (size_t k = 0; k < n; ++k) c[k] = (uint8_t)argv[i][k];
    ((Obj*)ARR_DATA(a))[i - 1] = nat_string_from_utf16(c, (int32_t)n);
    free(c);
  }
  return a;
}

// NATRT_TRACE set: every throw and fault is told on standard error.
int nat_trace;

int nat_start(int argc, char** argv) {
  nat_trace = getenv("NATRT_TRACE") != NULL;
  nat_env.lockToken = 0x100;
  SetFpuControl();
  InitMaskTables();
  nat_install_traps();
  nat_register_all();
  nat_strings_init();
  for (uint32_t i = 0; i < nat_init_count; ++i) nat_call(nat_inits[i], 0, NULL);
  nat_clinit(nat_main_class);
  uint32_t args[2] = {(uint32_t)(uintptr_t)&nat_env, (uint32_t)(uintptr_t)Arguments(argc, argv)};
  nat_call(nat_main_method, 2, args);
  nat_flush();
  fflush(NULL);
  return 0;
}
