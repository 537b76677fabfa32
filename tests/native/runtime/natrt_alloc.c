// Objects and arrays: a heap that is never collected (programs of the tests
// are short), the allocation routines generated code calls.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include "tests/native/runtime/natrt.h"

// Zeroed memory from large mapped chunks, 8-byte aligned.
static uint8_t *chunk, *chunkEnd;

static uint8_t* Raw(uint32_t bytes) {
  bytes = (bytes + 7u) & ~7u;
  if (chunk == NULL || (uint32_t)(chunkEnd - chunk) < bytes) {
    uint32_t size = bytes > (16u << 20) ? bytes : (16u << 20);
    void* p = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) nat_fatal("out of memory (%u bytes asked)", bytes);
    chunk = p;
    chunkEnd = chunk + size;
  }
  uint8_t* p = chunk;
  chunk += bytes;
  return p;
}

// An instance of the class: its size from the descriptor's instance-size
// word (header included), the header words below the address.
Obj nat_alloc_object(Desc d) {
  if (d == NULL) nat_fatal("allocation without a class descriptor");
  nat_register(d);
  uint32_t size = SIZEWORD_SIZE(D_U32(d, DESC_SIZEWORD));
  if (D_U16(d, DESC_KIND) != KIND_CLASS || size < 8) nat_throw_new("java.lang.InstantiationError", nat_class_name(d));
  Obj o = Raw(size) + 8;
  OBJ_DESC(o) = d;
  return o;
}

// java's NegativeArraySizeException: the length is its message.
static NORETURN void NegativeSize(int32_t length) {
  char message[16];
  snprintf(message, sizeof message, "%d", length);
  nat_throw_new("java.lang.NegativeArraySizeException", message);
}

Obj nat_alloc_array(Desc arrayClass, uint32_t levels, Desc elem, int32_t length, uint32_t elemSize) {
  if (length < 0) NegativeSize(length);
  uint64_t bytes = 24 + (uint64_t)(uint32_t)length * elemSize;
  if (bytes > 0x40000000u) nat_fatal("out of memory (an array of %d elements)", length);
  Obj a = Raw((uint32_t)bytes) + 8;
  OBJ_DESC(a) = arrayClass;
  ARR_LEVELS_WORD(a) = (levels << 16) + 6;
  ARR_LENGTH(a) = length;
  ARR_ELEMDESC(a) = elem;
  return a;
}

// One level of an array of `levels` levels over the element type.
Obj nat_new_array(Desc elem, uint32_t levels, int32_t length) {
  if (elem == NULL) nat_fatal("array allocation without an element descriptor");
  int primitive = levels == 1 && nat_is_primitive(elem);
  Desc cls = primitive ? nat_prim_array : nat_ref_array;
  if (cls == NULL) nat_fatal("the program has no class of arrays (com.quorvanta.internal.%s)", primitive ? "primArrayTD" : "objArrayTD");
  return nat_alloc_array(cls, levels, elem, length, nat_elem_size(elem, levels));
}

// The outer `count` levels allocated, the deeper ones left null.
Obj nat_new_multi(Desc elem, uint32_t levels, uint32_t count, const int32_t* lengths) {
  for (uint32_t i = 0; i < count; ++i)
    if (lengths[i] < 0) NegativeSize(lengths[i]);
  Obj a = nat_new_array(elem, levels, lengths[0]);
  if (count > 1)
    for (int32_t i = 0; i < lengths[0]; ++i)
      ((Obj*)ARR_DATA(a))[i] = nat_new_multi(elem, levels - 1, count - 1, lengths + 1);
  return a;
}

// The object routines make an instance, which first initialises its class
// (a no-op once it is); JR_MULTINEW only allocates, the code checks each
// class where its object was made.
static Obj NewInstance(Desc d) {
  nat_clinit(d);
  return nat_alloc_object(d);
}
STDCALL Obj JR_NEW(Desc d) { return NewInstance(d); }
STDCALL Obj JR_NEW16(Desc d) { return NewInstance(d); }
STDCALL Obj JR_NEW24(Desc d) { return NewInstance(d); }
STDCALL Obj JR_NEW32(Desc d) { return NewInstance(d); }
STDCALL Obj JR_NEW40(Desc d) { return NewInstance(d); }
STDCALL Obj JR_NEW48(Desc d) { return NewInstance(d); }

STDCALL Obj JR_NEW_ARRAY(Desc elem, int32_t length) { return nat_new_array(elem, 1, length); }
STDCALL Obj JR_NEW_OPEN24(Desc elem) { return nat_new_array(elem, 1, 0); }
// The constant-length forms: the length, then the size word (not needed here).
#define NEW_OPEN(n)                                                           \
  STDCALL Obj JR_NEW_OPEN##n(Desc elem, int32_t length, uint32_t sizeWord) { \
    (void)sizeWord;                                                           \
    return nat_new_array(elem, 1, length);                                    \
  }
NEW_OPEN(32)
NEW_OPEN(40)
NEW_OPEN(48)
NEW_OPEN(56)
NEW_OPEN(64)
NEW_OPEN(72)
NEW_OPEN(80)

// The general array allocation (cdecl): the innermost element type, the
// number of levels, the number of lengths given, the lengths.
Obj R2A_NEW_OPEN(Desc elem, int32_t levels, int32_t count, ...) {
  if (count < 1 || count > levels || levels > 255) nat_fatal("R2A_NEW_OPEN: %d lengths for %d levels", count, levels);
  int32_t lengths[255];
  va_list ap;
  va_start(ap, count);
  for (int32_t i = 0; i < count; ++i) lengths[i] = va_arg(ap, int32_t);
  va_end(ap);
  return nat_new_multi(elem, (uint32_t)levels, (uint32_t)count, lengths);
}

// Several allocations at once (cdecl): the buffer that receives the
// references, their number, then per object either its descriptor, or for
// an array its number of levels, its element descriptor, the number of
// lengths and the lengths (a number of levels is below 256, a descriptor
// an address far above).
void JR_MULTINEW(Obj* buffer, int32_t m, ...) {
  va_list ap;
  va_start(ap, m);
  for (int32_t k = 0; k < m; ++k) {
    uint32_t first = va_arg(ap, uint32_t);
    if (first < 256) {
      Desc elem = va_arg(ap, Desc);
      int32_t count = va_arg(ap, int32_t);
      int32_t lengths[255];
      if (count < 1 || (uint32_t)count > first) nat_fatal("JR_MULTINEW: %d lengths for %u levels", count, first);
      for (int32_t i = 0; i < count; ++i) lengths[i] = va_arg(ap, int32_t);
      buffer[k] = nat_new_multi(elem, first, (uint32_t)count, lengths);
    } else {
      buffer[k] = nat_alloc_object((Desc)(uintptr_t)first);
    }
  }
  va_end(ap);
}

void V2U_MEMSET(uint8_t* p, uint8_t value, int32_t n) {
  if (n > 0) memset(p, value, (size_t)n);
}
