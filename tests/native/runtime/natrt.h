// The stand-in run time of compiled programs (test infrastructure only).
//
// Code that natcomp generates calls a Java run-time library by routine
// name and reads the class descriptors natcomp writes.  This library plays
// that part for the end-to-end tests: built with `gcc -m32`, linked with
// the assembled output of natcomp (`as --32`) and the file the link step
// generates (tools/native-link.py), run under qemu-i386.
//
// Conventions of the routines (from the routine table the code generator
// uses, natcomp/codegen/opStd_routines.def): convention byte 8 is stdcall
// (arguments pushed so that the first lies lowest, the callee pops them,
// floating results in ST(0), 8-byte integers in EDX:EAX); convention byte
// 2 is cdecl (the caller pops; the three routines with extra arguments take
// them after their listed parameters).  Compiled Java methods follow byte 8
// and take the environment block as their first, hidden parameter.
#ifndef NATRT_H
#define NATRT_H

#include <stddef.h>
#include <stdint.h>

#define STDCALL __attribute__((stdcall))
#define NORETURN __attribute__((noreturn))

typedef uint8_t* Obj;   // an object or array: its address (the header lies below)
typedef uint8_t* Desc;  // a class descriptor: its reference point

// ---------------------------------------------------------------------------
// The environment block (one thread).  Generated code reaches it through
// its hidden first parameter and uses the words at these offsets.
typedef struct NatEnv {
  uint32_t w0;
  uint32_t pending;      // 4: an exception left by native code (V2U_NativeExit throws it)
  uint32_t lockToken;    // 8: the thread's lock token
  uint32_t w12, w16;
  uint32_t nativeFrame;  // 20: saved and restored around native calls
  uint32_t w24, w28, w32, w36;
  uint32_t chain;        // 0x28: trap frames and lock records, innermost first
  uint32_t w44;
  uint32_t frameChain;   // 0x30: frame records of procedures that allocate on the stack
  uint32_t w52, w56, w60;
} NatEnv;

_Static_assert(offsetof(NatEnv, pending) == 4, "environment word 4");
_Static_assert(offsetof(NatEnv, lockToken) == 8, "environment word 8");
_Static_assert(offsetof(NatEnv, nativeFrame) == 20, "environment word 20");
_Static_assert(offsetof(NatEnv, chain) == 0x28, "environment word 0x28");
_Static_assert(offsetof(NatEnv, frameChain) == 0x30, "environment word 0x30");

extern NatEnv nat_env;

// A trap frame (32 bytes, a local of the procedure with the try block): the
// link, a zero word, and the jump buffer of V2U_setjmp.  A lock record
// (8 bytes): the link and the locked object (never 0, which tells the two
// apart in the chain).
typedef struct TrapFrame {
  struct TrapFrame* next;
  uint32_t zero;
  uint32_t jmpbuf[6];  // EBX, ESI, EDI, EBP, ESP after the return, return address
} TrapFrame;
_Static_assert(sizeof(TrapFrame) == 32, "trap frame");

// ---------------------------------------------------------------------------
// Objects and arrays.  Header below the address: -8 a word (bit 0: a
// nested lock is held, unlock through JR_FreeObj), -4 the class
// descriptor.  An object's fields start at 0, where java/lang/Object keeps
// its lock word.  An array: 0 the lock word, 4 (levels << 16) + 6, 8 the
// length, 12 the descriptor of the innermost element type, 16 the
// elements; its class is the class of arrays of primitives (one level of
// a primitive type) or of arrays of references.
#define OBJ_DESC(o) (*(Desc*)((o) - 4))
#define OBJ_FLAGS(o) (*(uint32_t*)((o) - 8))
#define OBJ_LOCK(o) (*(uint32_t*)(o))
#define ARR_LEVELS_WORD(a) (*(uint32_t*)((a) + 4))
#define ARR_LENGTH(a) (*(int32_t*)((a) + 8))
#define ARR_ELEMDESC(a) (*(Desc*)((a) + 12))
#define ARR_DATA(a) ((a) + 16)
#define ARR_LEVELS(a) (ARR_LEVELS_WORD(a) >> 16)

// ---------------------------------------------------------------------------
// Class descriptors, by offset from the reference point (8 bytes into the
// descriptor block).
#define D_U16(d, off) (*(uint16_t*)((d) + (off)))
#define D_U32(d, off) (*(uint32_t*)((d) + (off)))
#define D_PTR(d, off) (*(uint8_t**)((d) + (off)))
// The sub-array a short relative offset of a block names (from the
// descriptor's reference point or the reflection block's start).  In
// assembler text the sub-arrays are data objects of their own, which may
// lie before the block: the offsets count as signed.
#define D_SUB(block, off) ((block) + *(int16_t*)((block) + (off)))

enum {
  DESC_REGISTERED = -4,  // a word the writer leaves 0; registration marks it
  DESC_KIND = 0x04,      // 3 class, 4 interface (16 bits); 5 for the link step's array descriptors
  DESC_HASH = 0x08,
  DESC_INITFLAG = 0x14,  // 0 until the class is initialised
  DESC_CLINIT = 0x18,    // code offset of <clinit>, 0xFFFFFFFF for none
  DESC_REFLECTION = 0x20,
  DESC_FLAGS = 0x24,
  DESC_CODESEG = 0x34,
  DESC_CODESIZE = 0x38,
  DESC_STATICS = 0x3C,
  DESC_NAME = 0x48,        // short relative offset of the dotted name
  DESC_NATIVES = 0x4A,     // classes from here on: the number of native methods
  DESC_NATIVENAME = 0x4C,  // short relative offset of the natives' name offsets
  DESC_LEVEL = 0x50,
  DESC_DISPLAY = 0x50,     // level L (1 .. 6) at DESC_DISPLAY + 4L
  DESC_BASE0 = 0x6C,       // levels 7 and up; an address after registration
  DESC_FIELDSIZE = 0x70,
  DESC_ITABLES = 0x74,     // an address after registration
  DESC_REFOFFS = 0x78,
  DESC_REFOFFS2 = 0x7C,
  DESC_ONEREF = 0x80,
  DESC_SIZEWORD = 0x84,
  DESC_NSLOTS = 0x90,
  DESC_MAGIC = 0x94,       // 0x66677788
  DESC_CTOR = 0x98,        // method number of the no-argument constructor (16 bits)
  DESC_FINALIZE = 0x9A,
  DESC_VTABLE = 0x9C,
};
#define KIND_CLASS 3
#define KIND_INTERFACE 4
#define KIND_ARRAY 5
#define SIZEWORD_SIZE(w) ((w) & 0x3FF8u)

// The reflection block (from its start).
enum {
  R_CLASS_NIFIELDS = 0x20, R_CLASS_FIELDOFS = 0x22, R_CLASS_NIMETHODS = 0x2A, R_CLASS_METHODNAME = 0x2C,
  R_CLASS_NAMEKEYS = 0x2E, R_CLASS_NIMPARS = 0x34, R_CLASS_IMPARTDS = 0x36, R_CLASS_NSMETHODS = 0x3E,
  R_CLASS_SMETHODNAME = 0x40, R_CLASS_NSMPARS = 0x46, R_CLASS_SMPARTDS = 0x48, R_CLASS_SPROC = 0x50,
  R_CLASS_NALLINTFS = 0x56, R_CLASS_ALLINTFS = 0x58,
  R_INTF_NALLINTFS = 0x38, R_INTF_ALLINTFS = 0x3A,
};

// ---------------------------------------------------------------------------
// What the link step generates for a program (tools/native-link.py).
extern uint32_t nat_td_count;    // entries of nat_td_table
extern Desc nat_td_table[];      // descriptor of each type-descriptor number (0: none)
Desc nat_td_desc(uint32_t number);  // nat_td_table[number]; fatal beyond the table
extern uint32_t nat_class_count;
extern Desc nat_classes[];       // the class descriptors of the program
extern uint32_t nat_init_count;
extern void* nat_inits[];        // module initialisers (no parameters)
extern void* nat_main_method;    // main(String[]) of the main class
extern Desc nat_main_class;

// The run time's own references into the compiled library classes.
Desc nat_desc_of(const char* dotted);      // NULL when the program has no such class

// ---------------------------------------------------------------------------
// Inside the run time.
void nat_fatal(const char* format, ...) NORETURN __attribute__((format(printf, 1, 2)));

// Heap.
Obj nat_alloc_object(Desc d);
Obj nat_alloc_array(Desc arrayClass, uint32_t levels, Desc elem, int32_t length, uint32_t elemSize);
Obj nat_new_array(Desc elem, uint32_t levels, int32_t length);  // one level of `levels`
Obj nat_new_multi(Desc elem, uint32_t levels, uint32_t count, const int32_t* lengths);
uint32_t nat_elem_size(Desc elem, uint32_t levels);
int nat_is_primitive(Desc d);

// Classes.
void nat_register_all(void);
void nat_register(Desc d);
const char* nat_class_name(Desc d);
// The routine of a native method of the library of the tests, NULL for none.
void* nat_native(const char* dottedClass, const char* method);
void* nat_lang_native(const char* dottedClass, const char* method);  // those of java.lang
void* nat_math_native(const char* method);                          // those of java.lang.Math
// A native method under the name the compiler links it by when it links
// natives statically (dynlink_natives-): the method's name,
// stdcall-decorated with the bytes of its parameters (the environment, the
// receiver or the class, the declared ones), as natrt_start.c's write0.
#define NAT_STATIC_NAME(name, code) __asm__(".globl " name "\n.set " name ", " #code)
// The java.lang.Class object of a type (levels of arrays of elem; 0 for a
// class), one per type; of an object's type.
Obj nat_class_object(Desc elem, uint32_t levels);
Obj nat_class_of(Obj o);
STDCALL NORETURN void R2A_UnsatisfiedLink(void);
extern int nat_trace;  // NATRT_TRACE: throws and faults told on standard error
uint32_t nat_level(Desc d);
Desc nat_display(Desc d, uint32_t level);
int nat_is_subclass(Desc sub, Desc super);
int nat_implements(Desc cls, Desc intf);
uint32_t* nat_itable(Desc cls, Desc intf);  // NULL when cls does not implement intf
int nat_assignable(Desc from, uint32_t fromLevels, Desc to, uint32_t toLevels);
void* nat_code_address(Desc d, uint32_t offset);
void* nat_sproc(Desc d, int32_t methodNumber);
int32_t nat_method_number(Desc d, const char* name, int instance);
void* nat_virtual(Obj o, int32_t slot);
void nat_clinit(Desc d);
extern Desc nat_root, nat_prim_array, nat_ref_array, nat_string_class;
extern Desc nat_prim[9];  // byte, short, int, long, float, double, boolean, char, void

// Calling compiled code: the function with its stdcall arguments, ESP kept.
uint64_t nat_call(void* fn, uint32_t argc, const uint32_t* argv);

// Exceptions.
void nat_throw(Obj exc) NORETURN;
void nat_throw_new(const char* dotted, const char* message) NORETURN;
Obj nat_new_throwable(const char* dotted, const char* message);
Obj nat_new_throwable_caused(const char* dotted, Obj cause);  // its constructor of one Throwable
STDCALL Obj R2A_GetObjThrown(void);  // the object of the last throw
// V2U_setjmp(buffer): 0 at once, 2 again when a throw comes back to it.
STDCALL int32_t V2U_setjmp(uint32_t* jmpbuf) __attribute__((returns_twice));
void nat_unlock(Obj o);
void nat_longjmp(uint32_t* jmpbuf, uint32_t value) NORETURN;
void nat_install_traps(void);

// Strings.
Obj nat_string_from_utf16(const uint16_t* chars, int32_t n);
Obj nat_string_from_ascii(const char* text);
Obj nat_string_of(Obj o);  // String.valueOf(Object)
int32_t nat_string_length(Obj s);
const uint16_t* nat_string_chars(Obj s);
void nat_format_double(double d, char* out, size_t size);
void nat_format_float(float f, char* out, size_t size);
void nat_write_string(int fd, Obj s);
Obj nat_intern(Obj s);
void nat_strings_init(void);

// Start-up.
int nat_start(int argc, char** argv);

#endif
