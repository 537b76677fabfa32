// Unit tests of the stand-in run time, run under qemu-i386.
//
// The program plays both sides the run time meets: the link step's tables
// (type-descriptor numbers, classes, the main method) and class descriptors
// built here by hand in the layout natcomp writes, with constructors,
// toString() and the rest as C functions of the compiled code's
// convention (stdcall, the environment first).  Its "main method" runs the
// checks, so start-up runs as for a compiled program.  Each failed check
// prints a line; the last line counts them.  With the arguments "formats
// FILE" it prints the text forms of the doubles and floats of the file
// and the results of its Math functions, as bit patterns, instead
// (compared with java's by the test).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/native/runtime/natrt.h"

static int checks, failures;
#define CHECK(cond, ...)                     \
  do {                                       \
    ++checks;                                \
    if (!(cond)) {                           \
      ++failures;                            \
      printf("FAIL %s:%d: ", __FILE__, __LINE__); \
      printf(__VA_ARGS__);                   \
      printf("\n");                          \
    }                                        \
  } while (0)

// ---------------------------------------------------------------------------
// Descriptors built by hand

enum { kMaxTd = 64 };
Desc nat_td_table[kMaxTd];
uint32_t nat_td_count;
Desc nat_classes[kMaxTd];
uint32_t nat_class_count;
void* nat_inits[1];
uint32_t nat_init_count;
void* nat_main_method;
Desc nat_main_class;

typedef struct Method {
  const char* name;
  int16_t number;   // slot (>= 0) or non-virtual number (< 0)
  void* code;
  uint16_t npars;
  uint16_t partd;   // type-descriptor number of the one parameter
} Method;

typedef struct Spec {
  const char* name;  // dotted
  int kind;          // 3 class, 4 interface
  int super;         // type-descriptor number of the superclass, 0 for none
  uint32_t fieldSize;
  int oneRef;        // offset of the only reference field, -1 for none
  int intfs[4];      // type-descriptor numbers of all interfaces, 0 ends
  Method methods[4];
  void* clinit;
} Spec;

static uint8_t* Zeroed(size_t n) {
  uint8_t* p = calloc(1, n + 16);
  return (uint8_t*)(((uintptr_t)p + 15) & ~(uintptr_t)15);
}

static uint8_t* ByteString(const char* s) {
  uint8_t* b = Zeroed(4 + strlen(s));
  *(uint32_t*)b = (uint32_t)strlen(s);
  memcpy(b + 4, s, strlen(s));
  return b;
}

static Desc specs[kMaxTd];
static const Spec* specOf[kMaxTd];

static uint32_t LevelOf(int td) {
  uint32_t l = 0;
  for (int s = specOf[td]->super; s != 0; s = specOf[s]->super) ++l;
  return l;
}

// One class's descriptor block and reflection block, every field the run
// time reads at its offset; display entries and relative offsets as the
// writer leaves them (numbers and offsets; registration rewrites them).
static void Build(int td, const Spec* s) {
  specOf[td] = s;
  uint8_t* block = Zeroed(0x400);
  Desc d = block + 8;
  D_U32(d, -8) = 0x02014000;
  D_U16(d, DESC_KIND) = (uint16_t)s->kind;
  D_U32(d, DESC_INITFLAG) = s->clinit != NULL ? 0 : 1;
  D_U32(d, DESC_CLINIT) = s->clinit != NULL ? (uint32_t)(uintptr_t)s->clinit : 0xFFFFFFFFu;
  D_U32(d, DESC_CODESEG) = 0;  // code offsets are addresses here
  strcpy((char*)d + 0x200, s->name);
  D_U16(d, DESC_NAME) = 0x200;
  uint8_t* r = Zeroed(0x400);
  D_PTR(d, DESC_REFLECTION) = r;
  int nintf = 0;
  while (nintf < 4 && s->intfs[nintf] != 0) ++nintf;
  if (s->kind == KIND_CLASS) {
    uint32_t level = LevelOf(td);
    D_U32(d, DESC_LEVEL) = level;
    int chain[16], n = 0;
    for (int t = td; t != 0; t = specOf[t]->super) chain[n++] = t;
    // chain[0] is the class, chain[n-1] the root at level 0.
    uint16_t* base0 = (uint16_t*)(d + 0x280);
    for (uint32_t l = 1; l <= level; ++l) {
      int at = chain[level - l];
      if (l <= 6) D_U32(d, DESC_DISPLAY + 4 * l) = (uint32_t)at;
      else base0[2 * (l - 7)] = (uint16_t)at;
    }
    if (level > 6) D_U32(d, DESC_BASE0) = 0x280;
    D_U32(d, DESC_FIELDSIZE) = s->fieldSize;
    uint32_t size = (s->fieldSize + 8 + 7) & ~7u;
    D_U32(d, DESC_SIZEWORD) = size | (s->oneRef >= 0 ? 0x80000000u : 0x400000u);
    D_U32(d, DESC_ONEREF) = s->oneRef >= 0 ? (uint32_t)s->oneRef + 8 : 0;
    D_U32(d, DESC_MAGIC) = 0x66677788;
    // Virtual slots: the class's own methods over its ancestors'.
    uint32_t slots = 0;
    for (int k = n - 1; k >= 0; --k)
      for (int m = 0; m < 4 && specOf[chain[k]]->methods[m].name != NULL; ++m) {
        const Method* me = &specOf[chain[k]]->methods[m];
        if (me->number < 0) continue;
        D_U32(d, DESC_VTABLE + 4 * me->number) = (uint32_t)(uintptr_t)me->code;
        if ((uint32_t)me->number + 1 > slots) slots = (uint32_t)me->number + 1;
      }
    D_U32(d, DESC_NSLOTS) = slots;
    // Interface tables: one per interface, its methods in slot order.
    if (nintf > 0) {
      uint32_t* itables = (uint32_t*)(d + 0x2C0);
      for (int i = 0; i < nintf; ++i) {
        const Spec* is = specOf[s->intfs[i]];
        uint32_t* table = (uint32_t*)Zeroed(16);
        for (int m = 0; m < 4 && is->methods[m].name != NULL; ++m)
          for (int k = 0; k < n; ++k)
            for (int c = 0; c < 4 && specOf[chain[k]]->methods[c].name != NULL; ++c)
              if (strcmp(specOf[chain[k]]->methods[c].name, is->methods[m].name) == 0 && table[is->methods[m].number] == 0)
                table[is->methods[m].number] = (uint32_t)(uintptr_t)specOf[chain[k]]->methods[c].code;
        itables[i] = (uint32_t)(uintptr_t)table;
      }
      D_U32(d, DESC_ITABLES) = 0x2C0;
    }
    // Instance methods with names, numbers, parameters; "sproc" for the
    // non-virtual ones (entry k for number -k, no static methods: the
    // offset biased by -4).
    int nm = 0;
    while (nm < 4 && s->methods[nm].name != NULL) ++nm;
    *(uint16_t*)(r + R_CLASS_NIMETHODS) = (uint16_t)nm;
    *(uint16_t*)(r + R_CLASS_METHODNAME) = 0x100;
    *(uint16_t*)(r + R_CLASS_NAMEKEYS) = 0x140;
    *(uint16_t*)(r + R_CLASS_NIMPARS) = 0x150;
    *(uint16_t*)(r + R_CLASS_IMPARTDS) = 0x160;
    *(uint16_t*)(r + R_CLASS_SPROC) = 0x200 - 4;
    for (int m = 0; m < nm; ++m) {
      const Method* me = &s->methods[m];
      *(uint8_t**)(r + 0x100 + 4 * m) = ByteString(me->name);
      *(int16_t*)(r + 0x140 + 2 * m) = me->number;
      *(uint16_t*)(r + 0x150 + 2 * m) = me->npars;
      if (me->npars == 1) {
        *(uint16_t*)(r + 0x160 + 2 * m) = (uint16_t)(0x180 + 2 * m);
        *(uint16_t*)(r + 0x180 + 2 * m) = me->partd;
      }
      if (me->number < 0) {
        *(uint32_t*)(r + 0x200 + 4 * (-me->number - 1)) = (uint32_t)(uintptr_t)me->code;
        if (strcmp(me->name, "<init>") == 0 && me->npars == 0) D_U16(d, DESC_CTOR) = (uint16_t)me->number;
      }
    }
    *(uint16_t*)(r + R_CLASS_NALLINTFS) = (uint16_t)nintf;
    *(uint16_t*)(r + R_CLASS_ALLINTFS) = 0x300;
  } else {
    *(uint16_t*)(r + R_INTF_NALLINTFS) = (uint16_t)nintf;
    *(uint16_t*)(r + R_INTF_ALLINTFS) = 0x300;
  }
  for (int i = 0; i < nintf; ++i) *(uint16_t*)(r + 0x300 + 2 * i) = (uint16_t)s->intfs[i];
  specs[td] = d;
  nat_td_table[td] = d;
  nat_classes[nat_class_count++] = d;
}

// ---------------------------------------------------------------------------
// "Compiled" methods

static uint32_t ThrowableMessage = 4;  // field offset of the message in a Throwable

static STDCALL Obj ObjectToString(NatEnv* env, Obj self) {
  (void)env;
  (void)self;
  return nat_string_from_ascii("an object");
}
static STDCALL void ObjectInit(NatEnv* env, Obj self) {
  (void)env;
  (void)self;
}
static STDCALL void ThrowableInit(NatEnv* env, Obj self) {
  (void)env;
  *(Obj*)(self + ThrowableMessage) = NULL;
}
static STDCALL void ThrowableInitString(NatEnv* env, Obj self, Obj message) {
  (void)env;
  *(Obj*)(self + ThrowableMessage) = message;
}
static STDCALL Obj ThrowableToString(NatEnv* env, Obj self) {
  (void)env;
  Obj m = *(Obj*)(self + ThrowableMessage);
  return m != NULL ? m : nat_string_from_ascii(nat_class_name(OBJ_DESC(self)));
}
static STDCALL Obj StringToString(NatEnv* env, Obj self) {
  (void)env;
  return self;
}
static STDCALL int32_t AValue(NatEnv* env, Obj self) {
  (void)env;
  (void)self;
  return 1;
}
static STDCALL int32_t BValue(NatEnv* env, Obj self) {
  (void)env;
  (void)self;
  return 2;
}
static int clinitRuns[7];
static int clinitOrder;
static STDCALL void ClinitP(NatEnv* env) {
  (void)env;
  clinitRuns[0] = ++clinitOrder;
}
static STDCALL void ClinitQ(NatEnv* env) {
  (void)env;
  clinitRuns[1] = ++clinitOrder;
}
static STDCALL void ClinitK(NatEnv* env) {
  (void)env;
  clinitRuns[2] = ++clinitOrder;
}
static STDCALL void ClinitR(NatEnv* env) {
  (void)env;
  clinitRuns[3] = ++clinitOrder;
}
static STDCALL void ClinitS(NatEnv* env) {
  (void)env;
  clinitRuns[4] = ++clinitOrder;
}
static STDCALL void ClinitU(NatEnv* env) {  // throws an exception
  (void)env;
  clinitRuns[5] = ++clinitOrder;
  nat_throw_new("java.lang.ArithmeticException", "/ by zero");
}
static STDCALL void ClinitNothing(NatEnv* env) { (void)env; }
static Obj clinitError;
static STDCALL void ClinitW(NatEnv* env) {  // throws an error
  (void)env;
  clinitRuns[6] = ++clinitOrder;
  clinitError = nat_new_throwable("java.lang.Error", "in W");
  nat_throw(clinitError);
}

enum {
  TD_OBJECT = 1, TD_STRING, TD_BYTE, TD_SHORT, TD_INT, TD_LONG, TD_FLOAT, TD_DOUBLE, TD_BOOLEAN, TD_CHAR, TD_VOID,
  TD_PRIMARRAY, TD_REFARRAY, TD_THROWABLE, TD_EXCEPTION, TD_RUNTIME, TD_ARITH, TD_NPE, TD_AIOOBE, TD_CCE, TD_NASE,
  TD_ERROR, TD_I, TD_J, TD_A, TD_B, TD_L3, TD_L4, TD_L5, TD_L6, TD_L7, TD_L8, TD_P, TD_Q, TD_CLONEABLE, TD_K, TD_R, TD_S, TD_EIIE,
  TD_NCDFE, TD_U, TD_V, TD_W, TD_COUNT
};

#define NOREF -1
#define OBJ_METHODS {{"toString", 0, (void*)ObjectToString, 0, 0}, {"<init>", -1, (void*)ObjectInit, 0, 0}}
#define THROWABLE(n, sup) \
  {n, 3, sup, 8, 4, {0}, {{"<init>", -1, (void*)ThrowableInit, 0, 0}, {"<init>", -2, (void*)ThrowableInitString, 1, TD_STRING}}, NULL}

static const Spec kSpecs[TD_COUNT] = {
    [TD_OBJECT] = {"java.lang.Object", 3, 0, 4, NOREF, {0}, OBJ_METHODS, NULL},
    [TD_STRING] = {"java.lang.String", 3, TD_OBJECT, 8, 4, {0}, {{"toString", 0, (void*)StringToString, 0, 0}}, NULL},
    [TD_BYTE] = {"com.quorvanta.internal.byteTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_SHORT] = {"com.quorvanta.internal.shortTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_INT] = {"com.quorvanta.internal.intTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_LONG] = {"com.quorvanta.internal.longTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_FLOAT] = {"com.quorvanta.internal.floatTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_DOUBLE] = {"com.quorvanta.internal.doubleTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_BOOLEAN] = {"com.quorvanta.internal.booleanTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_CHAR] = {"com.quorvanta.internal.charTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_VOID] = {"com.quorvanta.internal.voidTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_PRIMARRAY] = {"com.quorvanta.internal.primArrayTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_REFARRAY] = {"com.quorvanta.internal.objArrayTD", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, NULL},
    [TD_THROWABLE] = {"java.lang.Throwable", 3, TD_OBJECT, 8, 4, {0},
                      {{"toString", 0, (void*)ThrowableToString, 0, 0}, {"<init>", -1, (void*)ThrowableInit, 0, 0},
                       {"<init>", -2, (void*)ThrowableInitString, 1, TD_STRING}},
                      NULL},
    [TD_EXCEPTION] = THROWABLE("java.lang.Exception", TD_THROWABLE),
    [TD_RUNTIME] = THROWABLE("java.lang.RuntimeException", TD_EXCEPTION),
    [TD_ARITH] = THROWABLE("java.lang.ArithmeticException", TD_RUNTIME),
    [TD_NPE] = THROWABLE("java.lang.NullPointerException", TD_RUNTIME),
    [TD_AIOOBE] = THROWABLE("java.lang.ArrayIndexOutOfBoundsException", TD_RUNTIME),
    [TD_CCE] = THROWABLE("java.lang.ClassCastException", TD_RUNTIME),
    [TD_NASE] = THROWABLE("java.lang.NegativeArraySizeException", TD_RUNTIME),
    [TD_ERROR] = THROWABLE("java.lang.Error", TD_THROWABLE),
    [TD_I] = {"I", 4, 0, 0, NOREF, {0}, {{"value", 0, NULL, 0, 0}}, NULL},
    [TD_J] = {"J", 4, 0, 0, NOREF, {TD_I}, {{"value", 0, NULL, 0, 0}}, NULL},
    [TD_A] = {"A", 3, TD_OBJECT, 4, NOREF, {TD_I}, {{"value", 1, (void*)AValue, 0, 0}}, NULL},
    [TD_B] = {"B", 3, TD_A, 4, NOREF, {TD_I, TD_J}, {{"value", 1, (void*)BValue, 0, 0}}, NULL},
    [TD_L3] = {"L3", 3, TD_B, 4, NOREF, {TD_I, TD_J}, {{0}}, NULL},
    [TD_L4] = {"L4", 3, TD_L3, 4, NOREF, {TD_I, TD_J}, {{0}}, NULL},
    [TD_L5] = {"L5", 3, TD_L4, 4, NOREF, {TD_I, TD_J}, {{0}}, NULL},
    [TD_L6] = {"L6", 3, TD_L5, 4, NOREF, {TD_I, TD_J}, {{0}}, NULL},
    [TD_L7] = {"L7", 3, TD_L6, 4, NOREF, {TD_I, TD_J}, {{0}}, NULL},
    [TD_L8] = {"L8", 3, TD_L7, 4, NOREF, {TD_I, TD_J}, {{0}}, NULL},
    [TD_P] = {"P", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, (void*)ClinitP},
    [TD_Q] = {"Q", 3, TD_P, 4, NOREF, {0}, {{0}}, (void*)ClinitQ},
    [TD_CLONEABLE] = {"java.lang.Cloneable", 4, 0, 0, NOREF, {0}, {{0}}, NULL},
    [TD_K] = {"K", 4, 0, 0, NOREF, {0}, {{0}}, (void*)ClinitK},
    [TD_R] = {"R", 3, TD_Q, 4, NOREF, {TD_K}, {{0}}, (void*)ClinitR},
    [TD_S] = {"S", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, (void*)ClinitS},
    [TD_EIIE] = THROWABLE("java.lang.ExceptionInInitializerError", TD_ERROR),
    [TD_NCDFE] = THROWABLE("java.lang.NoClassDefFoundError", TD_ERROR),
    [TD_U] = {"U", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, (void*)ClinitU},
    [TD_V] = {"V", 3, TD_U, 4, NOREF, {0}, {{0}}, (void*)ClinitNothing},
    [TD_W] = {"W", 3, TD_OBJECT, 4, NOREF, {0}, {{0}}, (void*)ClinitW},
};

// ---------------------------------------------------------------------------
// Catching from C as compiled code does: a trap frame linked into the
// chain, V2U_setjmp answering 2 or more when a throw arrives.

typedef void (*Body)(void* data);

// The class name of what the body threw, or "" when it returned.
static const char* Catch(Body body, void* data) {
  volatile TrapFrame frame;
  frame.zero = 0;
  frame.next = (TrapFrame*)(uintptr_t)nat_env.chain;
  nat_env.chain = (uint32_t)(uintptr_t)&frame;
  if (V2U_setjmp((uint32_t*)frame.jmpbuf) < 2) {
    body(data);
    nat_env.chain = (uint32_t)(uintptr_t)frame.next;
    return "";
  }
  CHECK(nat_env.chain == (uint32_t)(uintptr_t)frame.next, "the throw unlinked the frame");
  return nat_class_name(OBJ_DESC(R2A_GetObjThrown()));
}

static char messageBuffer[256];
static const char* MessageOf(Obj exc) {
  Obj m = *(Obj*)(exc + ThrowableMessage);
  if (m == NULL) return "(null)";
  int32_t n = nat_string_length(m);
  const uint16_t* c = nat_string_chars(m);
  for (int32_t i = 0; i < n && i < 255; ++i) messageBuffer[i] = (char)c[i];
  messageBuffer[n < 255 ? n : 255] = '\0';
  return messageBuffer;
}

static const char* Text(Obj s) {
  static char buffer[4][256];
  static int next;
  char* b = buffer[next++ & 3];
  int32_t n = nat_string_length(s);
  const uint16_t* c = nat_string_chars(s);
  for (int32_t i = 0; i < n && i < 255; ++i) b[i] = (char)c[i];
  b[n < 255 ? n : 255] = '\0';
  return b;
}

// ---------------------------------------------------------------------------
// The checks

STDCALL Obj JR_NEW(Desc d);
STDCALL Obj JR_NEW_ARRAY(Desc elem, int32_t n);
Obj R2A_NEW_OPEN(Desc elem, int32_t levels, int32_t count, ...);
void JR_MULTINEW(Obj* buffer, int32_t m, ...);
STDCALL uint64_t R2A_2InterfCast(Obj o, Desc intf);
STDCALL uint8_t R2A_InterfIS(Obj o, Desc intf);
STDCALL Obj R2A_2ArrayCast(Obj o, int32_t levels, Desc elem);
STDCALL uint8_t R2A_ArrayIS(Obj o, int32_t levels, Desc elem);
STDCALL void R2A_ArrayStoreCheck(Obj array, Obj value);
STDCALL void R2A_THROW(Obj exc);
STDCALL void JR_ThrowNewThrowable(uint32_t td);
STDCALL void JR_ThrowNewThrowable_String(uint32_t td, void* ctor, Obj s);
STDCALL void JR_Clinit(uint32_t td);
STDCALL void JR_InitJavaStrings(uint32_t* table, int32_t n);
Obj JR_StrConcat(NatEnv* env, const char* format, ...);
STDCALL Obj JR_String_valueOf(NatEnv* env, Obj o);
STDCALL void JR_LockObj(NatEnv* env, Obj o);
STDCALL void JR_FreeObj(NatEnv* env, Obj o);
STDCALL int64_t JR_ldiv(int64_t a, int64_t b);
STDCALL int64_t JR_lrem(int64_t a, int64_t b);
STDCALL int64_t JR_lshl(int64_t a, int32_t n);
STDCALL int64_t JR_lshr(int64_t a, int32_t n);
STDCALL int64_t JR_lushr(int64_t a, int32_t n);
STDCALL int64_t JR_labs(int64_t a);
STDCALL int64_t JR_lmul(int64_t a, int64_t b);
STDCALL int64_t JR_lneg(int64_t a);
void V2U_MEMSET(uint8_t* p, uint8_t value, int32_t n);
int32_t V2U_STRCMP_PROC(const uint8_t* a, int32_t an, const uint8_t* b, int32_t bn);
extern uint32_t V2U_INCLs[32], V2U_EXCLs[32], V2U_LOSETs[32], V2U_HISETs[32];

static void CheckRegistration(void) {
  Desc b = specs[TD_B], l8 = specs[TD_L8];
  CHECK(nat_root == specs[TD_OBJECT], "the root class is found");
  CHECK(nat_display(b, 1) == specs[TD_A] && nat_display(b, 2) == b, "display entries become addresses");
  CHECK(nat_display(l8, 7) == specs[TD_L7] && nat_display(l8, 8) == l8, "levels beyond 6 through base0");
  CHECK(D_PTR(b, DESC_ITABLES) == b + 0x2C0, "the interface tables' offset becomes their address");
  CHECK(nat_is_subclass(l8, specs[TD_A]) && !nat_is_subclass(specs[TD_A], b), "subclass tests");
  nat_register(b);
  CHECK(nat_display(b, 2) == b, "registering twice changes nothing");
}

static void CheckAllocation(void) {
  Obj o = JR_NEW(specs[TD_A]);
  CHECK(OBJ_DESC(o) == specs[TD_A] && OBJ_FLAGS(o) == 0 && OBJ_LOCK(o) == 0, "object header");
  Obj ints = JR_NEW_ARRAY(nat_prim[2], 5);
  CHECK(OBJ_DESC(ints) == specs[TD_PRIMARRAY] && ARR_LEVELS_WORD(ints) == (1u << 16) + 6 && ARR_LENGTH(ints) == 5 &&
            ARR_ELEMDESC(ints) == nat_prim[2] && OBJ_LOCK(ints) == 0,
        "int[5] header");
  Obj refs = JR_NEW_ARRAY(specs[TD_A], 3);
  CHECK(OBJ_DESC(refs) == specs[TD_REFARRAY] && ARR_ELEMDESC(refs) == specs[TD_A], "A[3] header");
  Obj m = R2A_NEW_OPEN(nat_prim[7], 2, 2, 3, 4);
  CHECK(OBJ_DESC(m) == specs[TD_REFARRAY] && ARR_LEVELS_WORD(m) == (2u << 16) + 6 && ARR_LENGTH(m) == 3,
        "char[3][4]: outer level");
  Obj inner = ((Obj*)ARR_DATA(m))[2];
  CHECK(inner != NULL && OBJ_DESC(inner) == specs[TD_PRIMARRAY] && ARR_LENGTH(inner) == 4 &&
            ARR_LEVELS_WORD(inner) == (1u << 16) + 6 && ARR_ELEMDESC(inner) == nat_prim[7],
        "char[3][4]: inner level");
  Obj partial = R2A_NEW_OPEN(nat_prim[2], 3, 1, 2);
  CHECK(ARR_LENGTH(partial) == 2 && ((Obj*)ARR_DATA(partial))[0] == NULL, "int[2][][]: deeper levels null");
  Obj buffer[2];
  JR_MULTINEW(buffer, 2, specs[TD_B], 1, nat_prim[5], 1, 7);
  CHECK(OBJ_DESC(buffer[0]) == specs[TD_B] && ARR_LENGTH(buffer[1]) == 7 && ARR_ELEMDESC(buffer[1]) == nat_prim[5],
        "several allocations at once");
}

static void NegativeLength(void* data) { (void)data; JR_NEW_ARRAY(nat_prim[2], -1); }
static void NegativeInner(void* data) { (void)data; R2A_NEW_OPEN(nat_prim[2], 2, 2, 2, -3); }
static void NullThrow(void* data) { (void)data; R2A_THROW(NULL); }
static void ThrowArith(void* data) { (void)data; JR_ThrowNewThrowable(TD_ARITH); }
static void ThrowWithMessage(void* data) {
  JR_ThrowNewThrowable_String(TD_CCE, (void*)ThrowableInitString, (Obj)data);
}
static void LongDivZero(void* data) { (void)data; JR_ldiv(5, 0); }
static void LongRemZero(void* data) { (void)data; JR_lrem(5, 0); }
static void Rethrow(void* data) {
  // A throw inside a catch that itself catches and throws again.
  const char* inner = Catch(ThrowArith, NULL);
  CHECK(strcmp(inner, "java.lang.ArithmeticException") == 0, "inner catch");
  R2A_THROW((Obj)data);
}

static void CheckExceptions(void) {
  CHECK(strcmp(Catch(NegativeLength, NULL), "java.lang.NegativeArraySizeException") == 0, "new int[-1]");
  CHECK(strcmp(Catch(NegativeInner, NULL), "java.lang.NegativeArraySizeException") == 0, "new int[2][-3]");
  CHECK(strcmp(Catch(NullThrow, NULL), "java.lang.NullPointerException") == 0, "throw null");
  CHECK(strcmp(Catch(ThrowArith, NULL), "java.lang.ArithmeticException") == 0, "throw new T()");
  CHECK(strcmp(Catch(ThrowWithMessage, nat_string_from_ascii("why")), "java.lang.ClassCastException") == 0 &&
            strcmp(MessageOf(R2A_GetObjThrown()), "why") == 0,
        "throw new T(s)");
  CHECK(strcmp(Catch(LongDivZero, NULL), "java.lang.ArithmeticException") == 0 &&
            strcmp(MessageOf(R2A_GetObjThrown()), "/ by zero") == 0,
        "long division by zero");
  CHECK(strcmp(Catch(LongRemZero, NULL), "java.lang.ArithmeticException") == 0, "long remainder by zero");
  Obj outer = nat_new_throwable("java.lang.Error", NULL);
  CHECK(strcmp(Catch(Rethrow, outer), "java.lang.Error") == 0 && R2A_GetObjThrown() == outer, "nested catch, rethrow");
  Obj fallback = nat_new_throwable("java.lang.VerifyError", "x");
  CHECK(OBJ_DESC(fallback) == specs[TD_ERROR], "an error class the program lacks falls back on Error");
}

// Faults of the processor: reads through null, divisions.
static void ReadNull(void* data) {
  volatile int32_t* p = data;
  (void)*(p + 2);
}
// The descriptor and flag words below a null reference.
static void ReadNullDescriptor(void* data) { (void)*(volatile int32_t*)((uintptr_t)data - 4); }
static void ReadNullFlags(void* data) { (void)*(volatile int32_t*)((uintptr_t)data - 8); }
static void ReadNullField(void* data) {
  (void)data;
  int32_t r;
  __asm__ volatile("xorl %%eax, %%eax\n\tcmpl %%eax, 8(%%eax)\n\tmovl $1, %0" : "=r"(r) : : "eax", "cc", "memory");
}
static int32_t divResult[2];
static void DivideBy(void* data) {
  int32_t divisor = (int32_t)(intptr_t)data, q, r;
  __asm__ volatile("movl $100, %%eax\n\tcltd\n\tidivl %2" : "=&a"(q), "=&d"(r) : "r"(divisor) : "cc");
  divResult[0] = q;
  divResult[1] = r;
}
static void DivideMinByMinusOne(void* data) {
  (void)data;
  static volatile int32_t minusOne = -1;
  int32_t q, r;
  __asm__ volatile("movl $0x80000000, %%eax\n\tcltd\n\tidivl %2" : "=&a"(q), "=&d"(r) : "m"(minusOne) : "cc");
  divResult[0] = q;
  divResult[1] = r;
}
static void DivideMinByMinusOneIndexed(void* data) {
  (void)data;
  static volatile int32_t table[4] = {7, 7, -1, 7};
  int32_t q, r;
  __asm__ volatile("movl $2, %%ecx\n\tmovl $0x80000000, %%eax\n\tcltd\n\tidivl 0(%2,%%ecx,4)"
                   : "=&a"(q), "=&d"(r)
                   : "r"(table)
                   : "ecx", "cc");
  divResult[0] = q;
  divResult[1] = r;
}
static void DivideByZeroInMemory(void* data) {
  (void)data;
  static volatile int32_t zero = 0;
  int32_t q, r;
  __asm__ volatile("movl $5, %%eax\n\tcltd\n\tidivl %2" : "=&a"(q), "=&d"(r) : "m"(zero) : "cc");
  divResult[0] = q;
}
static void DivideShortMinByMinusOne(void* data) {
  (void)data;
  int32_t q, r;
  __asm__ volatile("movl $0x12348000, %%eax\n\tmovl $0x5678ffff, %%edx\n\tmovw $-1, %%cx\n\tidivw %%cx"
                   : "=&a"(q), "=&d"(r)
                   :
                   : "ecx", "cc");
  divResult[0] = q;
  divResult[1] = r;
}

static void CheckFaults(void) {
  CHECK(strcmp(Catch(ReadNull, NULL), "java.lang.NullPointerException") == 0, "a read through null");
  CHECK(strcmp(Catch(ReadNullField, NULL), "java.lang.NullPointerException") == 0, "the null check's compare");
  CHECK(strcmp(Catch(ReadNullDescriptor, NULL), "java.lang.NullPointerException") == 0,
        "the descriptor word below null");
  CHECK(strcmp(Catch(ReadNullFlags, NULL), "java.lang.NullPointerException") == 0, "the flag word below null");
  CHECK(strcmp(Catch(DivideBy, (void*)0), "java.lang.ArithmeticException") == 0 &&
            strcmp(MessageOf(R2A_GetObjThrown()), "/ by zero") == 0,
        "idiv by a zero register");
  CHECK(strcmp(Catch(DivideBy, (void*)(intptr_t)7), "") == 0 && divResult[0] == 14 && divResult[1] == 2,
        "an ordinary division is left alone");
  CHECK(strcmp(Catch(DivideByZeroInMemory, NULL), "java.lang.ArithmeticException") == 0, "idiv by zero in memory");
  CHECK(strcmp(Catch(DivideMinByMinusOne, NULL), "") == 0 && divResult[0] == INT32_MIN && divResult[1] == 0,
        "MIN_VALUE / -1 in memory: %d rem %d", divResult[0], divResult[1]);
  CHECK(strcmp(Catch(DivideMinByMinusOneIndexed, NULL), "") == 0 && divResult[0] == INT32_MIN && divResult[1] == 0,
        "MIN_VALUE / -1 through an indexed operand: %d rem %d", divResult[0], divResult[1]);
  CHECK(strcmp(Catch(DivideShortMinByMinusOne, NULL), "") == 0 && (uint32_t)divResult[0] == 0x12348000u &&
            (uint32_t)divResult[1] == 0x56780000u,
        "16-bit -32768 / -1: %#x rem %#x", divResult[0], divResult[1]);
}

// Truncating conversions: ST(0) popped, the result in EAX (EDX:EAX), ECX
// and EDX (ECX) kept.
// Globals the assembly names.
volatile double d2iValue;
volatile uint32_t d2iEcx, d2iEdx;
volatile uint16_t d2iStatus;
static int32_t D2I(double d, uint32_t* ecx, uint32_t* edx, int* depth) {
  int32_t r;
  d2iValue = d;
  __asm__ volatile(
      "fldl d2iValue\n\t"
      "movl $0x11111111, %%ecx\n\tmovl $0x22222222, %%edx\n\tcall R2A_dtoi32trunc\n\t"
      "movl %%ecx, d2iEcx\n\tmovl %%edx, d2iEdx\n\tmovl %%eax, %%ecx\n\tfnstsw %%ax\n\t"
      "movw %%ax, d2iStatus\n\tmovl %%ecx, %%eax"
      : "=a"(r)
      :
      : "ecx", "edx", "cc", "memory");
  *ecx = d2iEcx;
  *edx = d2iEdx;
  *depth = (d2iStatus >> 11) & 7;
  return r;
}
static int32_t D2Ivalue(double d) {
  int32_t r;
  __asm__ volatile("fldl %1\n\tcall R2A_dtoi32trunc" : "=a"(r) : "m"(d) : "ecx", "edx", "cc");
  return r;
}
static int64_t D2L(double d, uint32_t* ecx) {
  uint32_t lo, hi, c;
  __asm__ volatile("fldl %3\n\tmovl $0x33333333, %%ecx\n\tcall R2A_dtoi64trunc\n\tmovl %%ecx, %2"
                   : "=a"(lo), "=d"(hi), "=m"(c)
                   : "m"(d)
                   : "ecx", "cc", "memory");
  *ecx = c;
  return (int64_t)(((uint64_t)hi << 32) | lo);
}

static void CheckConversions(void) {
  uint32_t ecx, edx;
  int depth;
  int32_t r = D2I(-7.9, &ecx, &edx, &depth);
  CHECK(r == -7 && ecx == 0x11111111 && edx == 0x22222222, "(int)-7.9 = %d, ECX %#x, EDX %#x", r, ecx, edx);
  CHECK(depth == 0, "the value is popped (top %d)", depth);
  const struct {
    double d;
    int32_t i;
    int64_t l;
  } rows[] = {{NAN, 0, 0},
              {INFINITY, INT32_MAX, INT64_MAX},
              {-INFINITY, INT32_MIN, INT64_MIN},
              {3e9, INT32_MAX, 3000000000LL},
              {-3e9, INT32_MIN, -3000000000LL},
              {1e19, INT32_MAX, INT64_MAX},
              {-1e19, INT32_MIN, INT64_MIN},
              {2147483647.9, INT32_MAX, 2147483647},
              {-2147483648.9, INT32_MIN, -2147483648LL},
              {-0.0, 0, 0},
              {0.99, 0, 0}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    int32_t i32 = D2Ivalue(rows[i].d);
    int64_t i64 = D2L(rows[i].d, &ecx);
    CHECK(i32 == rows[i].i, "(int)%g = %d", rows[i].d, i32);
    CHECK(i64 == rows[i].l && ecx == 0x33333333, "(long)%g = %lld", rows[i].d, (long long)i64);
  }
}

// Every pair of the values as dividend and divisor (but 0) against C's
// division: magnitudes of the divisor on either side of 2^32, dividends
// whose high word is below, equal to and above the divisor.
static void CheckLongDivision(void) {
  static const int64_t values[] = {0, 1, -1, 2, -2, 7, -7, 10, -10, 1000003, -1000003, INT32_MAX, INT32_MIN,
                                   0xffffffffLL, -0xffffffffLL, 0x100000000LL, -0x100000000LL, 0x123456789LL,
                                   (1LL << 47) + 5, -(1LL << 47) - 5, 0x7fffffff00000000LL, INT64_MAX,
                                   INT64_MIN, INT64_MIN + 1, 6364136223846793005LL, -1442695040888963407LL};
  const size_t n = sizeof values / sizeof values[0];
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      int64_t a = values[i], b = values[j];
      if (b == 0) continue;
      int64_t q = b == -1 ? (int64_t)(0 - (uint64_t)a) : a / b, r = b == -1 ? 0 : a % b;
      CHECK(JR_ldiv(a, b) == q && JR_lrem(a, b) == r, "%lld / %lld and %%: %lld, %lld (expected %lld, %lld)",
            (long long)a, (long long)b, (long long)JR_ldiv(a, b), (long long)JR_lrem(a, b), (long long)q,
            (long long)r);
    }
}

static void CheckLongs(void) {
  CheckLongDivision();
  CHECK(JR_ldiv(INT64_MIN, -1) == INT64_MIN && JR_lrem(INT64_MIN, -1) == 0, "Long.MIN_VALUE / -1");
  CHECK(JR_ldiv(-7, 2) == -3 && JR_lrem(-7, 2) == -1 && JR_lrem(7, -2) == 1, "truncating division");
  CHECK(JR_lshl(1, 63) == INT64_MIN && JR_lshl(1, 64) == 1 && JR_lshl(1, -1) == INT64_MIN, "shl counts mod 64");
  CHECK(JR_lshr(INT64_MIN, 63) == -1 && JR_lushr(INT64_MIN, 63) == 1 && JR_lushr(-1, 64) == -1, "shr counts mod 64");
  CHECK(JR_labs(INT64_MIN) == INT64_MIN && JR_labs(-5) == 5, "abs");
  CHECK(JR_lmul(INT64_MAX, 2) == -2 && JR_lneg(INT64_MIN) == INT64_MIN, "wrapping multiply and negate");
}

static void CheckTypeTests(void) {
  Obj b = JR_NEW(specs[TD_B]), a = JR_NEW(specs[TD_A]);
  uint64_t ref = R2A_2InterfCast(b, specs[TD_J]);
  uint32_t* table = (uint32_t*)(uintptr_t)(uint32_t)(ref >> 32);
  CHECK((Obj)(uintptr_t)(uint32_t)ref == b && table != NULL, "interface reference of a B as a J");
  if (table != NULL) {
    uint32_t env = (uint32_t)(uintptr_t)&nat_env, args[2] = {env, (uint32_t)(uintptr_t)b};
    CHECK((int32_t)nat_call((void*)(uintptr_t)table[0], 2, args) == 2, "J.value() of a B through its table");
  }
  CHECK(R2A_2InterfCast(NULL, specs[TD_J]) == 0, "a null interface reference");
  CHECK(R2A_InterfIS(b, specs[TD_I]) && !R2A_InterfIS(a, specs[TD_J]) && !R2A_InterfIS(NULL, specs[TD_I]),
        "instanceof an interface");
  Obj as = JR_NEW_ARRAY(specs[TD_A], 2), bs = JR_NEW_ARRAY(specs[TD_B], 2), ints = JR_NEW_ARRAY(nat_prim[2], 2);
  Obj ints2 = R2A_NEW_OPEN(nat_prim[2], 2, 1, 2);
  CHECK(R2A_ArrayIS(bs, 1, specs[TD_A]) && !R2A_ArrayIS(as, 1, specs[TD_B]), "B[] is an A[]; A[] is no B[]");
  CHECK(R2A_ArrayIS(bs, 1, specs[TD_I]) && R2A_ArrayIS(ints2, 1, specs[TD_OBJECT]) && !R2A_ArrayIS(ints, 1, specs[TD_OBJECT]),
        "B[] is an I[]; int[][] an Object[]; int[] no Object[]");
  CHECK(R2A_InterfIS(ints, specs[TD_CLONEABLE]), "arrays are Cloneable");
  CHECK(R2A_2ArrayCast(NULL, 1, specs[TD_B]) == NULL && R2A_2ArrayCast(bs, 1, specs[TD_OBJECT]) == bs, "array casts");
}

static void CastAs(void* data) { R2A_2ArrayCast((Obj)data, 1, specs[TD_B]); }
static void CastIntf(void* data) { R2A_2InterfCast((Obj)data, specs[TD_J]); }

static void CheckStrings(void) {
  Obj s = JR_StrConcat(&nat_env, "sicblfdso", nat_string_from_ascii("a"), -12, (int32_t)'z', 1, INT64_MIN,
                       0x3FC00000u /* 1.5f */, 0.1, NULL, JR_NEW(specs[TD_A]));
  CHECK(strcmp(Text(s), "a-12ztrue-92233720368547758081.50.1nullan object") == 0, "concatenation: %s", Text(s));
  CHECK(strcmp(Text(JR_String_valueOf(&nat_env, NULL)), "null") == 0, "valueOf(null)");
  // Literals: count and characters, interned across tables.
  static uint32_t lit1[] = {2, 'h' | ('i' << 16)}, lit2[] = {2, 'h' | ('i' << 16)};
  uint32_t table1[1] = {(uint32_t)(uintptr_t)lit1}, table2[1] = {(uint32_t)(uintptr_t)lit2};
  JR_InitJavaStrings(table1, 1);
  JR_InitJavaStrings(table2, 1);
  CHECK(table1[0] == table2[0] && strcmp(Text((Obj)(uintptr_t)table1[0]), "hi") == 0, "literals interned");
  CHECK(strcmp(Catch(CastAs, JR_NEW_ARRAY(specs[TD_A], 1)), "java.lang.ClassCastException") == 0, "A[] as B[]");
  CHECK(strcmp(Catch(CastIntf, JR_NEW(specs[TD_A])), "java.lang.ClassCastException") == 0, "A as J");
  uint8_t bytes[8] = "abcdefg";
  V2U_MEMSET(bytes + 2, 'x', 3);
  CHECK(memcmp(bytes, "abxxxfg", 7) == 0, "V2U_MEMSET");
  CHECK(V2U_STRCMP_PROC((const uint8_t*)"abc", 3, (const uint8_t*)"abd", 3) < 0 &&
            V2U_STRCMP_PROC((const uint8_t*)"ab", 2, (const uint8_t*)"ab\0", 3) == 0,
        "V2U_STRCMP_PROC");
}

static void CheckMonitors(void) {
  Obj o = JR_NEW(specs[TD_A]);
  uint32_t token = nat_env.lockToken;
  OBJ_LOCK(o) = token;  // the inline compare-and-exchange took it
  JR_LockObj(&nat_env, o);  // nested: the exchange failed
  CHECK((OBJ_FLAGS(o) & 1) && OBJ_LOCK(o) == token, "a nested lock marks the header");
  JR_FreeObj(&nat_env, o);
  CHECK(!(OBJ_FLAGS(o) & 1) && OBJ_LOCK(o) == token, "the nested unlock keeps the outer lock");
  // A throw passing a lock record gives the lock up.
  volatile TrapFrame frame;
  uint32_t record[2];
  frame.zero = 0;
  frame.next = (TrapFrame*)(uintptr_t)nat_env.chain;
  nat_env.chain = (uint32_t)(uintptr_t)&frame;
  if (V2U_setjmp((uint32_t*)frame.jmpbuf) < 2) {
    record[0] = nat_env.chain;
    record[1] = (uint32_t)(uintptr_t)o;
    nat_env.chain = (uint32_t)(uintptr_t)record;
    R2A_THROW(nat_new_throwable("java.lang.Error", NULL));
  }
  CHECK(OBJ_LOCK(o) == 0, "the throw unlocked the object");
}

static void ClinitOf(void* td) { JR_Clinit((uint32_t)(uintptr_t)td); }

// A class's superclass first, once; a class initialises no interface it
// implements; an interface runs its own initialiser, once; an instance made
// by JR_NEW initialises its class.
static void CheckClassInit(void) {
  CHECK(D_U32(specs[TD_Q], DESC_INITFLAG) == 0, "Q is not initialised yet");
  JR_Clinit(TD_Q);
  CHECK(clinitRuns[0] == 1 && clinitRuns[1] == 2, "P before Q (%d, %d)", clinitRuns[0], clinitRuns[1]);
  JR_Clinit(TD_Q);
  CHECK(clinitOrder == 2 && D_U32(specs[TD_Q], DESC_INITFLAG) != 0, "once");
  JR_Clinit(TD_R);
  CHECK(clinitRuns[3] == 3 && D_U32(specs[TD_K], DESC_INITFLAG) == 0, "R implements K: K is not initialised");
  JR_Clinit(TD_K);
  JR_Clinit(TD_K);
  CHECK(clinitRuns[2] == 4 && clinitOrder == 4, "the interface K's initialiser, once");
  // Making an instance initialises its class; a buffer of allocations does
  // not (the code checks each class where its object was made).
  Obj made[1] = {NULL};
  JR_MULTINEW(made, 1, specs[TD_S]);
  CHECK(made[0] != NULL && clinitRuns[4] == 0, "JR_MULTINEW initialises no class");
  JR_NEW(specs[TD_S]);
  JR_NEW(specs[TD_S]);
  CHECK(clinitRuns[4] == 5 && clinitOrder == 5, "JR_NEW initialises S, once");
}

static Obj storeArray, storeValue;
static void Store(void* data) {
  (void)data;
  R2A_ArrayStoreCheck(storeArray, storeValue);
}
// The thrown class (the program has no ArrayStoreException: its nearest
// class) and message, or "" when the store passed.
static const char* StoreOutcome(Obj array, Obj value) {
  static char outcome[300];
  storeArray = array;
  storeValue = value;
  const char* thrown = Catch(Store, NULL);
  if (*thrown == '\0') return "";
  snprintf(outcome, sizeof outcome, "%s %s", thrown, MessageOf(R2A_GetObjThrown()));
  return outcome;
}

// Stores into arrays of classes, interfaces and arrays.
static void CheckArrayStores(void) {
  Obj a = JR_NEW(specs[TD_A]), b = JR_NEW(specs[TD_B]), l8 = JR_NEW(specs[TD_L8]);
  Obj as = JR_NEW_ARRAY(specs[TD_A], 1), bs = JR_NEW_ARRAY(specs[TD_B], 1), l7s = JR_NEW_ARRAY(specs[TD_L7], 1);
  Obj is = JR_NEW_ARRAY(specs[TD_I], 1), js = JR_NEW_ARRAY(specs[TD_J], 1), objs = JR_NEW_ARRAY(specs[TD_OBJECT], 1);
  Obj ints = JR_NEW_ARRAY(nat_prim[2], 3), longs = JR_NEW_ARRAY(nat_prim[3], 3);
  Obj ints2 = R2A_NEW_OPEN(nat_prim[2], 2, 1, 2), as2 = R2A_NEW_OPEN(specs[TD_A], 2, 1, 2);
  const char* const refused = "java.lang.RuntimeException ";
  struct {
    const char* what;
    Obj array, value;
    const char* outcome;
  } rows[] = {
      {"A[] <- B", as, b, ""},
      {"B[] <- A", bs, a, "A"},
      {"B[] <- null", bs, NULL, ""},
      {"L7[] <- L8", l7s, l8, ""},
      {"L7[] <- B", l7s, b, "B"},
      {"I[] <- A", is, a, ""},
      {"J[] <- A", js, a, "A"},
      {"J[] <- B", js, b, ""},
      {"Object[] <- int[]", objs, ints, ""},
      {"int[][] <- int[]", ints2, ints, ""},
      {"int[][] <- long[]", ints2, longs, "[J"},
      {"int[][] <- A", ints2, a, "A"},
      {"A[][] <- B[]", as2, bs, ""},
      {"A[][] <- int[][]", as2, ints2, "[[I"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char expected[300] = "";
    if (*rows[i].outcome != '\0') snprintf(expected, sizeof expected, "%s%s", refused, rows[i].outcome);
    const char* got = StoreOutcome(rows[i].array, rows[i].value);
    CHECK(strcmp(got, expected) == 0, "%s: \"%s\"", rows[i].what, got);
  }
}

static void CheckFailingClassInit(void) {
  // An initialiser that throws: an exception comes wrapped, an error as it
  // is; the class stays uninitialised and every later use throws
  // NoClassDefFoundError, a subclass's too.
  CHECK(strcmp(Catch(ClinitOf, (void*)TD_U), "java.lang.ExceptionInInitializerError") == 0 && clinitRuns[5] == 6,
        "U's exception wrapped");
  CHECK(D_U32(specs[TD_U], DESC_INITFLAG) == 0, "U stays uninitialised");
  CHECK(strcmp(Catch(ClinitOf, (void*)TD_U), "java.lang.NoClassDefFoundError") == 0 &&
            strcmp(MessageOf(R2A_GetObjThrown()), "Could not initialize class U") == 0 && clinitOrder == 6,
        "U again: NoClassDefFoundError, the initialiser does not run again");
  const char* first = Catch(ClinitOf, (void*)TD_V);
  const char* second = Catch(ClinitOf, (void*)TD_V);
  CHECK(strcmp(first, "java.lang.NoClassDefFoundError") == 0 && strcmp(second, "java.lang.NoClassDefFoundError") == 0,
        "a subclass of U fails too, each time: %s, %s", first, second);
  CHECK(strcmp(Catch(ClinitOf, (void*)TD_W), "java.lang.Error") == 0 && R2A_GetObjThrown() == clinitError,
        "W's error passes unchanged");
  CHECK(strcmp(Catch(ClinitOf, (void*)TD_W), "java.lang.NoClassDefFoundError") == 0, "W again");
}

static void CheckMaskTables(void) {
  CHECK(V2U_INCLs[5] == 0x20 && V2U_EXCLs[0] == 0xFFFFFFFEu && V2U_LOSETs[3] == 0xF && V2U_LOSETs[31] == 0xFFFFFFFFu &&
            V2U_HISETs[30] == 0xC0000000u,
        "mask tables");
}

static int mainRan;
static STDCALL void TestMain(NatEnv* env, Obj args) {
  mainRan = 1;
  CHECK(env == &nat_env, "main gets the environment block");
  CHECK(OBJ_DESC(args) == specs[TD_REFARRAY] && ARR_ELEMDESC(args) == specs[TD_STRING] && ARR_LENGTH(args) == 2 &&
            strcmp(Text(((Obj*)ARR_DATA(args))[1]), "two") == 0,
        "main's arguments");
  CheckRegistration();
  CheckAllocation();
  CheckExceptions();
  CheckFaults();
  CheckConversions();
  CheckLongs();
  CheckTypeTests();
  CheckStrings();
  CheckMonitors();
  CheckClassInit();
  CheckArrayStores();
  CheckFailingClassInit();
  CheckMaskTables();
  CHECK(nat_env.chain == 0, "no trap frame left");
}

// The text forms of the values of a file (numbers.txt): "d <value>" a
// double, "f <value>" a float.
STDCALL double JR_pow(double a, double b);
STDCALL double JR_exp(double a);
STDCALL double JR_asin(double a);
STDCALL double JR_acos(double a);
STDCALL double JR_ceil(double a);
STDCALL double JR_floor(double a);

static void PrintFormats(const char* path) {
  FILE* in = fopen(path, "r");
  if (in == NULL) {
    printf("cannot read %s\n", path);
    return;
  }
  // The Math functions run as compiled code calls them: with the x87 at
  // the precision the run time sets.
  extern const uint16_t nat_fpu_control;
  __asm__ volatile("fldcw %0" : : "m"(nat_fpu_control));
  char line[128], buffer[64], name[16];
  while (fgets(line, sizeof line, in) != NULL) {
    double a = 0, b = 0;
    if (line[0] == 'm' && sscanf(line + 2, "%15s %lf %lf", name, &a, &b) >= 2) {
      double r = 0;
      if (strcmp(name, "pow") == 0) r = JR_pow(a, b);
      else if (strcmp(name, "exp") == 0) r = JR_exp(a);
      else if (strcmp(name, "asin") == 0) r = JR_asin(a);
      else if (strcmp(name, "acos") == 0) r = JR_acos(a);
      else if (strcmp(name, "ceil") == 0) r = JR_ceil(a);
      else if (strcmp(name, "floor") == 0) r = JR_floor(a);
      uint64_t bits;
      memcpy(&bits, &r, sizeof bits);
      printf("m %s %llx\n", name, (unsigned long long)bits);
      continue;
    }
    if (line[0] == 'd' && line[1] == ' ') {
      nat_format_double(strtod(line + 2, NULL), buffer, sizeof buffer);
      printf("d %s\n", buffer);
    } else if (line[0] == 'f' && line[1] == ' ') {
      nat_format_float(strtof(line + 2, NULL), buffer, sizeof buffer);
      printf("f %s\n", buffer);
    }
  }
  fclose(in);
}

int main(int argc, char** argv) {
  if (argc > 2 && strcmp(argv[1], "formats") == 0) {
    PrintFormats(argv[2]);
    return 0;
  }
  nat_td_count = TD_COUNT;
  for (int td = 1; td < TD_COUNT; ++td) Build(td, &kSpecs[td]);
  nat_main_method = (void*)TestMain;
  nat_main_class = specs[TD_A];
  char* args[] = {argv[0], "one", "two", NULL};
  nat_start(3, args);
  CHECK(mainRan, "main ran");
  printf("rt_unit: %d checks, %d failed\n", checks, failures);
  return failures == 0 ? 0 : 1;
}
