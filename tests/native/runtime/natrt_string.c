// Strings: java.lang.String objects made by the run time (literals,
// concatenations, messages), concatenation, output (natrt_format.c writes
// the text forms of numbers).
//
// The library of the tests gives String one instance field, its char[]
// value; the run time takes the field's offset from String's descriptor
// (its only reference field) and checks that there is no other field.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/native/runtime/natrt.h"

static uint32_t valueOffset;  // of the char[] in a String
static int32_t toStringSlot = -1;

void nat_strings_init(void) {
  if (nat_string_class == NULL) return;
  Desc s = nat_string_class;
  uint32_t one = D_U32(s, DESC_ONEREF), size = SIZEWORD_SIZE(D_U32(s, DESC_SIZEWORD));
  if (one < 12 || size != 16)
    nat_fatal("java.lang.String must have exactly one field, its char[] (reference field at %u, size %u)", one - 8,
              size);
  valueOffset = one - 8;
  if (nat_root != NULL) {
    int32_t n = nat_method_number(nat_root, "toString", 1);
    if (n != INT32_MIN && n >= 0) toStringSlot = n;
  }
}

static Obj* ValueField(Obj s) { return (Obj*)(s + valueOffset); }

int32_t nat_string_length(Obj s) {
  Obj v = *ValueField(s);
  return v == NULL ? 0 : ARR_LENGTH(v);
}

const uint16_t* nat_string_chars(Obj s) {
  Obj v = *ValueField(s);
  return v == NULL ? NULL : (const uint16_t*)ARR_DATA(v);
}

Obj nat_string_from_utf16(const uint16_t* chars, int32_t n) {
  if (nat_string_class == NULL || nat_prim[7] == NULL) nat_fatal("the program has no java.lang.String or no char class");
  Obj v = nat_new_array(nat_prim[7], 1, n);
  if (n > 0) memcpy(ARR_DATA(v), chars, 2 * (size_t)n);
  Obj s = nat_alloc_object(nat_string_class);
  *ValueField(s) = v;
  return s;
}

Obj nat_string_from_ascii(const char* text) {
  size_t n = strlen(text);
  uint16_t* chars = malloc(2 * n + 2);
  for (size_t i = 0; i < n; ++i) chars[i] = (uint8_t)text[i];
  Obj s = nat_string_from_utf16(chars, (int32_t)n);
  free(chars);
  return s;
}

// ---------------------------------------------------------------------------
// Interned strings: literals are one object per text across all classes.

static Obj* interned;
static uint32_t internedCap, internedCount;

static uint32_t Hash(Obj s) {
  uint32_t h = 0;
  const uint16_t* c = nat_string_chars(s);
  for (int32_t i = 0, n = nat_string_length(s); i < n; ++i) h = 31 * h + c[i];
  return h;
}

static int Same(Obj a, Obj b) {
  int32_t n = nat_string_length(a);
  return n == nat_string_length(b) && memcmp(nat_string_chars(a), nat_string_chars(b), 2 * (size_t)n) == 0;
}

Obj nat_intern(Obj s) {
  if (internedCount * 2 >= internedCap) {
    uint32_t cap = internedCap == 0 ? 256 : 2 * internedCap;
    Obj* table = calloc(cap, sizeof(Obj));
    for (uint32_t i = 0; i < internedCap; ++i)
      if (interned[i] != NULL) {
        uint32_t j = Hash(interned[i]) & (cap - 1);
        while (table[j] != NULL) j = (j + 1) & (cap - 1);
        table[j] = interned[i];
      }
    free(interned);
    interned = table;
    internedCap = cap;
  }
  uint32_t j = Hash(s) & (internedCap - 1);
  for (; interned[j] != NULL; j = (j + 1) & (internedCap - 1))
    if (Same(interned[j], s)) return interned[j];
  interned[j] = s;
  ++internedCount;
  return s;
}

// A literal of the class's string pool: a count word, then the 16-bit
// characters.
static Obj Literal(const uint32_t* literal) {
  return nat_intern(nat_string_from_utf16((const uint16_t*)(literal + 1), (int32_t)literal[0]));
}

// The table of a class's string literals: each word, an address of a
// literal, becomes the String.
STDCALL void JR_InitJavaStrings(uint32_t* table, int32_t n) {
  for (int32_t i = 0; i < n; ++i) table[i] = (uint32_t)(uintptr_t)Literal((const uint32_t*)(uintptr_t)table[i]);
}

// One literal: its String, also stored where the first argument points.
STDCALL Obj R2A_INIT_STRING(Obj* slot, const uint32_t* literal) {
  Obj s = Literal(literal);
  if (slot != NULL) *slot = s;
  return s;
}

// ---------------------------------------------------------------------------
// Text forms

// String.valueOf(Object): "null", the String itself, or its toString().
Obj nat_string_of(Obj o) {
  if (o == NULL) return nat_string_from_ascii("null");
  if (OBJ_DESC(o) == nat_string_class) return o;
  if (toStringSlot < 0) nat_fatal("java.lang.Object has no toString()");
  uint32_t args[2] = {(uint32_t)(uintptr_t)&nat_env, (uint32_t)(uintptr_t)o};
  Obj s = (Obj)(uintptr_t)(uint32_t)nat_call(nat_virtual(o, toStringSlot), 2, args);
  return s == NULL ? nat_string_from_ascii("null") : s;
}

STDCALL Obj JR_String_valueOf(NatEnv* env, Obj o) {
  (void)env;
  return nat_string_of(o);
}

// ---------------------------------------------------------------------------
// Concatenation: a growing buffer of 16-bit characters.

typedef struct Text {
  uint16_t* chars;
  int32_t n, cap;
} Text;

static void Put(Text* t, const uint16_t* c, int32_t n) {
  if (t->n + n > t->cap) {
    int32_t cap = t->cap == 0 ? 64 : t->cap;
    while (cap < t->n + n) cap *= 2;
    t->chars = realloc(t->chars, 2 * (size_t)cap);
    t->cap = cap;
  }
  memcpy(t->chars + t->n, c, 2 * (size_t)n);
  t->n += n;
}

static void PutAscii(Text* t, const char* s) {
  for (; *s != '\0'; ++s) {
    uint16_t c = (uint8_t)*s;
    Put(t, &c, 1);
  }
}

static void PutString(Text* t, Obj s) { Put(t, nat_string_chars(s), nat_string_length(s)); }

// The operands after the format (cdecl): one letter per operand.  s a
// String (or null), o an object, l a long (two words), f a float's bits, d
// a double (two words), b a boolean, c a char, i an int.
Obj JR_StrConcat(NatEnv* env, const char* format, ...) {
  (void)env;
  Text t = {0, 0, 0};
  char number[64];
  va_list ap;
  va_start(ap, format);
  for (const char* f = format; *f != '\0'; ++f) {
    switch (*f) {
      case 's': {
        Obj s = va_arg(ap, Obj);
        if (s == NULL) PutAscii(&t, "null");
        else PutString(&t, s);
        break;
      }
      case 'o': PutString(&t, nat_string_of(va_arg(ap, Obj))); break;
      case 'l':
        snprintf(number, sizeof number, "%lld", va_arg(ap, long long));
        PutAscii(&t, number);
        break;
      case 'f': {
        uint32_t bits = va_arg(ap, uint32_t);
        float value;
        memcpy(&value, &bits, 4);
        nat_format_float(value, number, sizeof number);
        PutAscii(&t, number);
        break;
      }
      case 'd':
        nat_format_double(va_arg(ap, double), number, sizeof number);
        PutAscii(&t, number);
        break;
      case 'b': PutAscii(&t, (va_arg(ap, int32_t) & 0xFF) != 0 ? "true" : "false"); break;
      case 'c': {
        uint16_t c = (uint16_t)va_arg(ap, int32_t);
        Put(&t, &c, 1);
        break;
      }
      case 'i':
        snprintf(number, sizeof number, "%d", va_arg(ap, int32_t));
        PutAscii(&t, number);
        break;
      default: nat_fatal("JR_StrConcat: format letter '%c' in \"%s\"", *f, format);
    }
  }
  va_end(ap);
  Obj s = nat_string_from_utf16(t.chars, t.n);
  free(t.chars);
  return s;
}

// ---------------------------------------------------------------------------
// Output: standard output buffered (flushed at exit), standard error not.

static char outBuffer[1 << 16];
static size_t outUsed;

static void FlushOut(void) {
  size_t done = 0;
  while (done < outUsed) {
    ssize_t w = write(1, outBuffer + done, outUsed - done);
    if (w <= 0) break;
    done += (size_t)w;
  }
  outUsed = 0;
}

void nat_flush(void) { FlushOut(); }

static void Emit(int fd, const char* bytes, size_t n) {
  if (fd == 1) {
    if (outUsed + n > sizeof outBuffer) FlushOut();
    if (n > sizeof outBuffer) {
      if (write(1, bytes, n) < 0) return;
      return;
    }
    memcpy(outBuffer + outUsed, bytes, n);
    outUsed += n;
  } else {
    FlushOut();
    if (write(fd, bytes, n) < 0) return;
  }
}

// Characters as UTF-8 (a lone surrogate as itself, as three bytes).
void nat_write_chars(int fd, const uint16_t* c, int32_t n) {
  char buffer[256];
  size_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    uint32_t u = c[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && c[i + 1] >= 0xDC00 && c[i + 1] < 0xE000)
      u = 0x10000 + ((u - 0xD800) << 10) + (c[++i] - 0xDC00);
    if (used + 4 > sizeof buffer) {
      Emit(fd, buffer, used);
      used = 0;
    }
    if (u < 0x80) {
      buffer[used++] = (char)u;
    } else if (u < 0x800) {
      buffer[used++] = (char)(0xC0 | (u >> 6));
      buffer[used++] = (char)(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      buffer[used++] = (char)(0xE0 | (u >> 12));
      buffer[used++] = (char)(0x80 | ((u >> 6) & 0x3F));
      buffer[used++] = (char)(0x80 | (u & 0x3F));
    } else {
      buffer[used++] = (char)(0xF0 | (u >> 18));
      buffer[used++] = (char)(0x80 | ((u >> 12) & 0x3F));
      buffer[used++] = (char)(0x80 | ((u >> 6) & 0x3F));
      buffer[used++] = (char)(0x80 | (u & 0x3F));
    }
  }
  Emit(fd, buffer, used);
}

void nat_write_string(int fd, Obj s) { nat_write_chars(fd, nat_string_chars(s), nat_string_length(s)); }

// Bytes of a compiled program's own text (V2U_StdOut).
STDCALL void V2U_StdOut(const char* bytes, uint32_t n) { Emit(1, bytes, n); }

// Strings of bytes with their lengths (cdecl): <0, 0 or >0.
int32_t V2U_STRCMP_PROC(const uint8_t* a, int32_t an, const uint8_t* b, int32_t bn) {
  int32_t n = an < bn ? an : bn;
  for (int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return (int32_t)a[i] - (int32_t)b[i];
    if (a[i] == 0) return 0;
  }
  if (an == bn) return 0;
  return an < bn ? (b[n] == 0 ? 0 : -1) : (a[n] == 0 ? 0 : 1);
}
