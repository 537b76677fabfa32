// The native methods of java.lang in the library of the tests: the class
// of an object, the identity hash, clone, System.arraycopy, the bits and
// text forms of floats and doubles and their reading, the square root,
// the clock.  Each behaves as
// java's, messages of the exceptions included.
//
// A native method takes the environment, then the object (an instance
// method) or its class's descriptor (a static one), then its declared
// parameters (stdcall; floating results in ST(0), longs in EDX:EAX).
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
#include <time.h>

#include "tests/native/runtime/natrt.h"

// ---------------------------------------------------------------------------
// Class objects: one per class or array type, made on first request.  The
// library's java.lang.Class has one instance field, the name.

typedef struct ClassEntry {
  Desc elem;        // the class, or an array type's innermost element type
  uint32_t levels;  // 0 for a class
  Obj object;
} ClassEntry;

static ClassEntry* classes;
static uint32_t classCount, classCap;

// The descriptor letter of a primitive type (nat_prim's order).
static const char kPrimLetters[9] = {'B', 'S', 'I', 'J', 'F', 'D', 'Z', 'C', 'V'};
// Java's names of the primitive types, as its messages spell them.
static const char* const kPrimNames[9] = {"byte", "short", "int", "long", "float", "double", "boolean", "char", "void"};

static int PrimIndex(Desc d) {
  for (int i = 0; i < 9; ++i)
    if (nat_prim[i] != NULL && d == nat_prim[i]) return i;
  return -1;
}

// Java's binary name of a type of `levels` array levels over elem ("[I",
// "[[Ljava.lang.String;", "java.lang.String"); NUL-terminated in out.
static void TypeName(Desc elem, uint32_t levels, char* out, size_t size) {
  size_t n = 0;
  for (uint32_t i = 0; i < levels && n + 1 < size; ++i) out[n++] = '[';
  int prim = PrimIndex(elem);
  if (levels == 0) snprintf(out + n, size - n, "%s", nat_class_name(elem));
  else if (prim >= 0) snprintf(out + n, size - n, "%c", kPrimLetters[prim]);
  else snprintf(out + n, size - n, "L%s;", nat_class_name(elem));
}

static int IsArray(Obj o) { return OBJ_DESC(o) == nat_prim_array || OBJ_DESC(o) == nat_ref_array; }

Obj nat_class_object(Desc elem, uint32_t levels) {
  for (uint32_t i = 0; i < classCount; ++i)
    if (classes[i].elem == elem && classes[i].levels == levels) return classes[i].object;
  Desc cls = nat_desc_of("java.lang.Class");
  if (cls == NULL) nat_fatal("the program has no java.lang.Class");
  // The size word's top bit: exactly one reference field, whose offset
  // (from 8 bytes below the object) the descriptor gives.
  uint32_t one = D_U32(cls, DESC_ONEREF), word = D_U32(cls, DESC_SIZEWORD);
  if (one < 12 || (word & 0x80000000u) == 0 || SIZEWORD_SIZE(word) < 16)
    nat_fatal("java.lang.Class must have one field, its name (reference field at %u, size word %#x)", one - 8, word);
  char name[1024];
  TypeName(elem, levels, name, sizeof name);
  Obj o = nat_alloc_object(cls);
  *(Obj*)(o + one - 8) = nat_string_from_ascii(name);
  if (classCount == classCap) {
    classCap = classCap == 0 ? 64 : 2 * classCap;
    classes = realloc(classes, classCap * sizeof(ClassEntry));
    if (classes == NULL) nat_fatal("out of memory (the table of class objects)");
  }
  classes[classCount++] = (ClassEntry){elem, levels, o};
  return o;
}

Obj nat_class_of(Obj o) {
  if (IsArray(o)) return nat_class_object(ARR_ELEMDESC(o), ARR_LEVELS(o));
  return nat_class_object(OBJ_DESC(o), 0);
}

STDCALL Obj nat_Object_getClass(NatEnv* env, Obj self) {
  (void)env;
  return nat_class_of(self);
}

STDCALL int32_t nat_Object_hashCode(NatEnv* env, Obj self) {
  (void)env;
  return (int32_t)((uint32_t)(uintptr_t)self >> 3);
}

STDCALL int32_t nat_System_identityHash(NatEnv* env, Desc cls, Obj o) {
  (void)cls;
  return nat_Object_hashCode(env, o);
}

STDCALL Obj nat_String_internal(NatEnv* env, Desc cls, Obj s) {
  (void)env;
  (void)cls;
  return nat_intern(s);
}

// ---------------------------------------------------------------------------
// clone

STDCALL Obj nat_Object_clone(NatEnv* env, Obj self) {
  (void)env;
  Desc d = OBJ_DESC(self);
  if (IsArray(self)) {
    Desc elem = ARR_ELEMDESC(self);
    uint32_t levels = ARR_LEVELS(self), size = nat_elem_size(elem, levels);
    int32_t n = ARR_LENGTH(self);
    Obj a = nat_alloc_array(d, levels, elem, n, size);
    memcpy(ARR_DATA(a), ARR_DATA(self), (size_t)n * size);
    return a;
  }
  Desc cloneable = nat_desc_of("java.lang.Cloneable");
  if (cloneable == NULL || !nat_implements(d, cloneable)) nat_throw_new("java.lang.CloneNotSupportedException", nat_class_name(d));
  // The fields after the lock word (the copy is not locked).
  uint32_t size = SIZEWORD_SIZE(D_U32(d, DESC_SIZEWORD));
  Obj o = nat_alloc_object(d);
  if (size > 12) memcpy(o + 4, self + 4, size - 12);
  return o;
}

// ---------------------------------------------------------------------------
// System.arraycopy, with java's checks in java's order and its messages.

// An array's element type as java names it in messages: a primitive's
// name, "object array" for arrays of references.
static const char* ArrayKind(Obj a) {
  return OBJ_DESC(a) == nat_prim_array ? kPrimNames[PrimIndex(ARR_ELEMDESC(a))] : "object array";
}

static NORETURN void ThrowFormatted(const char* cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
static NORETURN void ThrowFormatted(const char* cls, const char* format, ...) {
  char message[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  nat_throw_new(cls, message);
}

// Whether the object may be stored as an element of the array.
static int Storable(Obj value, Obj array) {
  if (value == NULL) return 1;
  Desc elem = ARR_ELEMDESC(array);
  uint32_t levels = ARR_LEVELS(array) - 1;
  if (IsArray(value)) return nat_assignable(ARR_ELEMDESC(value), ARR_LEVELS(value), elem, levels);
  return nat_assignable(OBJ_DESC(value), 0, elem, levels);
}

STDCALL void nat_System_arraycopy(NatEnv* env, Desc cls, Obj src, int32_t srcPos, Obj dst, int32_t dstPos,
                                  int32_t length) {
  (void)env;
  (void)cls;
  static const char* const ase = "java.lang.ArrayStoreException";
  static const char* const aioobe = "java.lang.ArrayIndexOutOfBoundsException";
  if (src == NULL || dst == NULL) nat_throw_new("java.lang.NullPointerException", NULL);
  if (!IsArray(src)) ThrowFormatted(ase, "arraycopy: source type %s is not an array", nat_class_name(OBJ_DESC(src)));
  int primitive = OBJ_DESC(src) == nat_prim_array;
  if (!IsArray(dst)) ThrowFormatted(ase, "arraycopy: destination type %s is not an array", nat_class_name(OBJ_DESC(dst)));
  if (primitive != (OBJ_DESC(dst) == nat_prim_array)) {
    if (primitive) ThrowFormatted(ase, "arraycopy: type mismatch: can not copy %s[] into object array[]", ArrayKind(src));
    ThrowFormatted(ase, "arraycopy: type mismatch: can not copy object array[] into %s[]", ArrayKind(dst));
  }
  if (primitive && ARR_ELEMDESC(src) != ARR_ELEMDESC(dst))
    ThrowFormatted(ase, "arraycopy: type mismatch: can not copy %s[] into %s[]", ArrayKind(src), ArrayKind(dst));
  int32_t srcLength = ARR_LENGTH(src), dstLength = ARR_LENGTH(dst);
  if (srcPos < 0)
    ThrowFormatted(aioobe, "arraycopy: source index %d out of bounds for %s[%d]", srcPos, ArrayKind(src), srcLength);
  if (dstPos < 0)
    ThrowFormatted(aioobe, "arraycopy: destination index %d out of bounds for %s[%d]", dstPos, ArrayKind(dst),
                   dstLength);
  if (length < 0) ThrowFormatted(aioobe, "arraycopy: length %d is negative", length);
  if ((uint32_t)length + (uint32_t)srcPos > (uint32_t)srcLength)
    ThrowFormatted(aioobe, "arraycopy: last source index %u out of bounds for %s[%d]",
                   (uint32_t)length + (uint32_t)srcPos, ArrayKind(src), srcLength);
  if ((uint32_t)length + (uint32_t)dstPos > (uint32_t)dstLength)
    ThrowFormatted(aioobe, "arraycopy: last destination index %u out of bounds for %s[%d]",
                   (uint32_t)length + (uint32_t)dstPos, ArrayKind(dst), dstLength);
  if (length == 0) return;
  uint32_t size = nat_elem_size(ARR_ELEMDESC(src), ARR_LEVELS(src));
  uint8_t* from = ARR_DATA(src) + (size_t)srcPos * size;
  uint8_t* to = ARR_DATA(dst) + (size_t)dstPos * size;
  // Overlapping ranges of one array copy as through a temporary.
  if (primitive || src == dst ||
      nat_assignable(ARR_ELEMDESC(src), ARR_LEVELS(src) - 1, ARR_ELEMDESC(dst), ARR_LEVELS(dst) - 1)) {
    memmove(to, from, (size_t)length * size);
    return;
  }
  // Element by element, each checked; those before a failing one stay
  // copied.
  for (int32_t i = 0; i < length; ++i) {
    Obj value = ((Obj*)from)[i];
    if (!Storable(value, dst)) {
      char stype[1024], bound[1024];
      TypeName(ARR_ELEMDESC(src), ARR_LEVELS(src) - 1, stype, sizeof stype);
      TypeName(ARR_ELEMDESC(dst), ARR_LEVELS(dst) - 1, bound, sizeof bound);
      if (!nat_assignable(ARR_ELEMDESC(dst), ARR_LEVELS(dst) - 1, ARR_ELEMDESC(src), ARR_LEVELS(src) - 1))
        ThrowFormatted(ase, "arraycopy: type mismatch: can not copy %s[] into %s[]", stype, bound);
      ThrowFormatted(ase,
                     "arraycopy: element type mismatch: can not cast one of the elements of %s[] to the type of the "
                     "destination array, %s",
                     stype, bound);
    }
    ((Obj*)to)[i] = value;
  }
}

// ---------------------------------------------------------------------------
// Floating point: raw bits, text forms, the square root.

STDCALL int64_t nat_Double_doubleToRawLongBits(NatEnv* env, Desc cls, double d) {
  (void)env;
  (void)cls;
  int64_t bits;
  memcpy(&bits, &d, 8);
  return bits;
}

STDCALL double nat_Double_longBitsToDouble(NatEnv* env, Desc cls, int64_t bits) {
  (void)env;
  (void)cls;
  double d;
  memcpy(&d, &bits, 8);
  return d;
}

// A float travels as its bits (one word): loaded into the x87 unit, a
// signalling NaN would change.
STDCALL int32_t nat_Float_floatToRawIntBits(NatEnv* env, Desc cls, uint32_t bits) {
  (void)env;
  (void)cls;
  return (int32_t)bits;
}

STDCALL float nat_Float_intBitsToFloat(NatEnv* env, Desc cls, int32_t bits) {
  (void)env;
  (void)cls;
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

STDCALL Obj nat_Double_toString(NatEnv* env, Desc cls, double d) {
  (void)env;
  (void)cls;
  char text[64];
  nat_format_double(d, text, sizeof text);
  return nat_string_from_ascii(text);
}

STDCALL Obj nat_Float_toString(NatEnv* env, Desc cls, uint32_t bits) {
  (void)env;
  (void)cls;
  float f;
  memcpy(&f, &bits, 4);
  char text[64];
  nat_format_float(f, text, sizeof text);
  return nat_string_from_ascii(text);
}

// The x87 unit's square root, rounded once to a double (the run time keeps
// the unit at the precision of doubles): the correctly rounded root java
// gives.
STDCALL double nat_Math_sqrt(NatEnv* env, Desc cls, double d) {
  (void)env;
  (void)cls;
  double r;
  __asm__("fsqrt" : "=t"(r) : "0"(d));
  return r;
}

// ---------------------------------------------------------------------------
// The clock: the processor time of the program (what a benchmark measures
// under an emulator as on the machine).

static int64_t CpuNanos(void) {
  struct timespec t;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

STDCALL int64_t nat_System_nanoTime(NatEnv* env, Desc cls) {
  (void)env;
  (void)cls;
  return CpuNanos();
}

STDCALL int64_t nat_System_currentTimeMillis(NatEnv* env, Desc cls) {
  (void)env;
  (void)cls;
  return CpuNanos() / 1000000;
}

// ---------------------------------------------------------------------------
// Reading a double or a float: java's syntax (Double.valueOf) of a trimmed
// text, checked here, then the C library's correctly rounded conversion
// of the text without its type suffix.  A text that is no number gives
// NaN (the library tells it from the texts of NaN itself).

static int IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }
static int IsHexDigit(uint16_t c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Copies the characters of s[from, to) into out while each satisfies
// accept; the count copied.
static int32_t Span(const uint16_t* s, int32_t from, int32_t to, int (*accept)(uint16_t), char* out, int32_t* n) {
  int32_t i = from;
  while (i < to && accept(s[i])) out[(*n)++] = (char)s[i++];
  return i - from;
}

static int Matches(const uint16_t* s, int32_t from, int32_t to, const char* word) {
  int32_t n = (int32_t)strlen(word);
  if (to - from != n) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (s[from + i] != (uint8_t)word[i]) return 0;
  return 1;
}

// The C form of a Java floating text into out (room for length + 8
// characters): 1 when the text has java's syntax, else 0.
static int JavaFloatingText(const uint16_t* s, int32_t length, char* out) {
  int32_t i = 0, n = 0;
  if (i < length && (s[i] == '+' || s[i] == '-')) out[n++] = (char)s[i++];
  if (Matches(s, i, length, "NaN")) return 0;
  if (Matches(s, i, length, "Infinity")) {
    memcpy(out + n, "inf", 4);
    return 1;
  }
  int32_t end = length;
  if (end > i && (s[end - 1] == 'f' || s[end - 1] == 'F' || s[end - 1] == 'd' || s[end - 1] == 'D')) --end;
  int hex = end - i >= 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
  int (*digit)(uint16_t) = hex ? IsHexDigit : IsDigit;
  if (hex) {
    out[n++] = '0';
    out[n++] = 'x';
    i += 2;
  }
  int32_t digits = Span(s, i, end, digit, out, &n);
  i += digits;
  if (i < end && s[i] == '.') {
    out[n++] = '.';
    int32_t fraction = Span(s, i + 1, end, digit, out, &n);
    i += 1 + fraction;
    digits += fraction;
  }
  if (digits == 0) return 0;
  // The exponent: decimal digits, required after a hexadecimal significand.
  if (i < end && (hex ? (s[i] | 0x20) == 'p' : (s[i] | 0x20) == 'e')) {
    out[n++] = (char)s[i++];
    if (i < end && (s[i] == '+' || s[i] == '-')) out[n++] = (char)s[i++];
    int32_t expDigits = Span(s, i, end, IsDigit, out, &n);
    if (expDigits == 0) return 0;
    i += expDigits;
  } else if (hex) {
    return 0;
  }
  out[n] = 0;
  return i == end;
}

// The text's characters in a C buffer (NULL when it cannot be had).
static char* FloatingText(Obj s) {
  int32_t length = nat_string_length(s);
  char* out = malloc((size_t)length + 8);
  if (out == NULL) return NULL;
  if (!JavaFloatingText(nat_string_chars(s), length, out)) {
    free(out);
    return NULL;
  }
  return out;
}

STDCALL double nat_Double_textToDouble(NatEnv* env, Desc cls, Obj s) {
  (void)env;
  (void)cls;
  char* text = FloatingText(s);
  if (text == NULL) return NAN;
  double d = strtod(text, NULL);
  free(text);
  return d;
}

STDCALL float nat_Float_textToFloat(NatEnv* env, Desc cls, Obj s) {
  (void)env;
  (void)cls;
  char* text = FloatingText(s);
  if (text == NULL) return NAN;
  float f = strtof(text, NULL);
  free(text);
  return f;
}

// ---------------------------------------------------------------------------

// The same methods under the names the compiler calls native methods by
// when it links them statically (NAT_STATIC_NAME).
NAT_STATIC_NAME("_getClass$8", nat_Object_getClass);
NAT_STATIC_NAME("_hashCode$8", nat_Object_hashCode);
NAT_STATIC_NAME("_clone$8", nat_Object_clone);
NAT_STATIC_NAME("_arraycopy$28", nat_System_arraycopy);
NAT_STATIC_NAME("_identityHash$12", nat_System_identityHash);
NAT_STATIC_NAME("_internal$12", nat_String_internal);
NAT_STATIC_NAME("_doubleToRawLongBits$16", nat_Double_doubleToRawLongBits);
NAT_STATIC_NAME("_longBitsToDouble$16", nat_Double_longBitsToDouble);
NAT_STATIC_NAME("_toString0$16", nat_Double_toString);
NAT_STATIC_NAME("_floatToRawIntBits$12", nat_Float_floatToRawIntBits);
NAT_STATIC_NAME("_intBitsToFloat$12", nat_Float_intBitsToFloat);
NAT_STATIC_NAME("_toString0$12", nat_Float_toString);
NAT_STATIC_NAME("_sqrt$16", nat_Math_sqrt);
NAT_STATIC_NAME("_nanoTime$8", nat_System_nanoTime);
NAT_STATIC_NAME("_currentTimeMillis$8", nat_System_currentTimeMillis);
NAT_STATIC_NAME("_textToDouble$12", nat_Double_textToDouble);
NAT_STATIC_NAME("_textToFloat$12", nat_Float_textToFloat);

void* nat_lang_native(const char* dottedClass, const char* method) {
  static const struct {
    const char *cls, *method;
    void* code;
  } natives[] = {
      {"java.lang.Object", "getClass", (void*)nat_Object_getClass},
      {"java.lang.Object", "hashCode", (void*)nat_Object_hashCode},
      {"java.lang.Object", "clone", (void*)nat_Object_clone},
      {"java.lang.System", "arraycopy", (void*)nat_System_arraycopy},
      {"java.lang.System", "identityHash", (void*)nat_System_identityHash},
      {"java.lang.String", "internal", (void*)nat_String_internal},
      {"java.lang.Double", "doubleToRawLongBits", (void*)nat_Double_doubleToRawLongBits},
      {"java.lang.Double", "longBitsToDouble", (void*)nat_Double_longBitsToDouble},
      {"java.lang.Double", "toString0", (void*)nat_Double_toString},
      {"java.lang.Float", "floatToRawIntBits", (void*)nat_Float_floatToRawIntBits},
      {"java.lang.Float", "intBitsToFloat", (void*)nat_Float_intBitsToFloat},
      {"java.lang.Float", "toString0", (void*)nat_Float_toString},
      {"java.lang.Math", "sqrt", (void*)nat_Math_sqrt},
      {"java.lang.System", "nanoTime", (void*)nat_System_nanoTime},
      {"java.lang.System", "currentTimeMillis", (void*)nat_System_currentTimeMillis},
      {"java.lang.Double", "textToDouble", (void*)nat_Double_textToDouble},
      {"java.lang.Float", "textToFloat", (void*)nat_Float_textToFloat},
  };
  for (size_t i = 0; i < sizeof natives / sizeof natives[0]; ++i)
    if (strcmp(natives[i].cls, dottedClass) == 0 && strcmp(natives[i].method, method) == 0) return natives[i].code;
  if (strcmp(dottedClass, "java.lang.Math") == 0) return nat_math_native(method);
  return NULL;
}
