// Classes at run time: registration of the descriptors natcomp wrote, their
// names, levels and displays, the reflection block's method and interface
// lists, type tests and casts, class initialisation.
#include <stdio.h>
#include <string.h>

#include "tests/native/runtime/natrt.h"

Desc nat_root, nat_prim_array, nat_ref_array, nat_string_class;
Desc nat_prim[9];

static const char* const kPrimNames[9] = {
    "com.quorvanta.internal.byteTD",  "com.quorvanta.internal.shortTD",   "com.quorvanta.internal.intTD",
    "com.quorvanta.internal.longTD",  "com.quorvanta.internal.floatTD",   "com.quorvanta.internal.doubleTD",
    "com.quorvanta.internal.booleanTD", "com.quorvanta.internal.charTD", "com.quorvanta.internal.voidTD"};
static const uint32_t kPrimSizes[9] = {1, 2, 4, 8, 4, 8, 1, 2, 0};

const char* nat_class_name(Desc d) {
  if (d == NULL) return "(none)";
  if (D_U16(d, DESC_KIND) == KIND_ARRAY) return "(array)";
  return (const char*)D_SUB(d, DESC_NAME);
}

Desc nat_td_desc(uint32_t number) {
  if (number == 0) return NULL;
  if (number >= nat_td_count) nat_fatal("type-descriptor number %u out of range (%u)", number, nat_td_count);
  return nat_td_table[number];
}

uint32_t nat_level(Desc d) { return D_U16(d, DESC_KIND) == KIND_CLASS ? D_U32(d, DESC_LEVEL) : 0; }

// The ancestor of a class at a level (1 ..), after registration.
Desc nat_display(Desc d, uint32_t level) {
  if (level == 0) return nat_root;
  if (level <= 6) return D_PTR(d, DESC_DISPLAY + 4 * level);
  return ((Desc*)D_PTR(d, DESC_BASE0))[level - 7];
}

// The class's native methods: the code calls native number k through the
// word after the virtual method table, ref + 0x9C + 4 * (slots + k), which
// the run time fills with the routine of that name (nat_native); a method
// the run time does not provide throws UnsatisfiedLinkError.
static void BindNatives(Desc d) {
  uint16_t count = D_U16(d, DESC_NATIVES);
  if (count == 0) return;
  const int16_t* names = (const int16_t*)D_SUB(d, DESC_NATIVENAME);
  uint32_t* words = (uint32_t*)(d + DESC_VTABLE) + D_U32(d, DESC_NSLOTS);
  for (uint16_t k = 0; k < count; ++k) {
    void* code = nat_native(nat_class_name(d), (const char*)(d + names[k]));
    words[k] = (uint32_t)(uintptr_t)(code != NULL ? code : (void*)R2A_UnsatisfiedLink);
  }
}

// Registration: the display's type-descriptor numbers become descriptor
// addresses, the two relative offsets the code reads as pointers (the
// levels beyond 6 and the interface tables) become addresses.  Interfaces
// have neither.
void nat_register(Desc d) {
  if (D_U32(d, DESC_REGISTERED) != 0) return;
  D_U32(d, DESC_REGISTERED) = 1;
  uint16_t kind = D_U16(d, DESC_KIND);
  if (kind != KIND_CLASS && kind != KIND_INTERFACE)
    nat_fatal("descriptor %p has kind %u (neither class nor interface)", (void*)d, kind);
  if (kind == KIND_INTERFACE) return;
  if (D_U32(d, DESC_MAGIC) != 0x66677788u) nat_fatal("descriptor of %s: no 0x66677788 at 0x94", nat_class_name(d));
  uint32_t level = D_U32(d, DESC_LEVEL);
  for (uint32_t l = 1; l <= 6; ++l) {
    uint32_t* entry = (uint32_t*)(d + DESC_DISPLAY + 4 * l);
    uint32_t td = *entry & 0xFFFF;
    if ((*entry >> 16) != 0) nat_fatal("descriptor of %s: display entry %u is %#x", nat_class_name(d), l, *entry);
    if (l > level && td != 0) nat_fatal("descriptor of %s: display entry %u beyond its level %u", nat_class_name(d), l, level);
    *entry = (uint32_t)(uintptr_t)nat_td_desc(td);
    if (l <= level && *entry == 0) nat_fatal("descriptor of %s: no ancestor at level %u", nat_class_name(d), l);
  }
  if (level > 6) {
    int32_t rel = (int32_t)D_U32(d, DESC_BASE0);
    if (rel == 0) nat_fatal("descriptor of %s: level %u without base0", nat_class_name(d), level);
    uint32_t* base0 = (uint32_t*)(d + rel);
    for (uint32_t l = 7; l <= level; ++l) base0[l - 7] = (uint32_t)(uintptr_t)nat_td_desc(base0[l - 7] & 0xFFFF);
    D_PTR(d, DESC_BASE0) = (uint8_t*)base0;
  }
  if (nat_display(d, level) != d && level > 0)
    nat_fatal("descriptor of %s: the display does not hold the class at its own level", nat_class_name(d));
  int32_t itables = (int32_t)D_U32(d, DESC_ITABLES);
  if (itables != 0) D_PTR(d, DESC_ITABLES) = d + itables;
  BindNatives(d);
}

static Desc Lookup(const char* dotted) {
  for (uint32_t i = 0; i < nat_class_count; ++i)
    if (strcmp(nat_class_name(nat_classes[i]), dotted) == 0) return nat_classes[i];
  return NULL;
}

Desc nat_desc_of(const char* dotted) { return Lookup(dotted); }

void nat_register_all(void) {
  for (uint32_t i = 1; i < nat_td_count; ++i) {
    Desc d = nat_td_table[i];
    if (d != NULL && D_U16(d, DESC_KIND) != KIND_ARRAY) nat_register(d);
  }
  for (uint32_t i = 0; i < nat_class_count; ++i) nat_register(nat_classes[i]);
  for (uint32_t i = 0; i < nat_class_count; ++i) {
    Desc d = nat_classes[i];
    if (D_U16(d, DESC_KIND) == KIND_CLASS && D_U32(d, DESC_LEVEL) == 0) {
      if (nat_root != NULL) nat_fatal("two root classes: %s and %s", nat_class_name(nat_root), nat_class_name(d));
      nat_root = d;
    }
  }
  for (int i = 0; i < 9; ++i) nat_prim[i] = Lookup(kPrimNames[i]);
  nat_prim_array = Lookup("com.quorvanta.internal.primArrayTD");
  nat_ref_array = Lookup("com.quorvanta.internal.objArrayTD");
  nat_string_class = Lookup("java.lang.String");
}

// ---------------------------------------------------------------------------
// Code of a class

void* nat_code_address(Desc d, uint32_t offset) {
  if (offset == 0xFFFFFFFFu) return NULL;
  return (void*)(uintptr_t)(D_U32(d, DESC_CODESEG) + offset);
}

static uint8_t* Reflection(Desc d) { return D_PTR(d, DESC_REFLECTION); }

// The code of the non-virtual method numbered n (negative) through "sproc".
void* nat_sproc(Desc d, int32_t n) {
  uint8_t* r = Reflection(d);
  if (*(int16_t*)(r + R_CLASS_SPROC) == 0 || n >= 0) return NULL;
  return nat_code_address(d, *(uint32_t*)(D_SUB(r, R_CLASS_SPROC) + 4 * (uint32_t)(-n)));
}

// A byte string of the reflection block: its length word, then its bytes.
static int ByteStringIs(const uint8_t* bstr, const char* name) {
  if (bstr == NULL) return 0;
  uint32_t n = *(const uint32_t*)bstr;
  return strlen(name) == n && memcmp(bstr + 4, name, n) == 0;
}

// The number of the first instance (or static) method of the class named
// so; INT32_MIN when there is none.
int32_t nat_method_number(Desc d, const char* name, int instance) {
  uint8_t* r = Reflection(d);
  if (!instance) return INT32_MIN;  // static methods have no numbers of their own
  uint16_t count = *(uint16_t*)(r + R_CLASS_NIMETHODS);
  if (count == 0) return INT32_MIN;
  uint8_t* names = D_SUB(r, R_CLASS_METHODNAME);
  uint8_t* keys = D_SUB(r, R_CLASS_NAMEKEYS);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* bstr = *(uint8_t* const*)(names + 4 * i);
    if (ByteStringIs(bstr, name)) return *(int16_t*)(keys + 2 * i);
  }
  return INT32_MIN;
}

void* nat_virtual(Obj o, int32_t slot) {
  Desc d = OBJ_DESC(o);
  if (slot < 0 || (uint32_t)slot >= D_U32(d, DESC_NSLOTS)) nat_fatal("virtual slot %d of %s", slot, nat_class_name(d));
  return (void*)(uintptr_t)D_U32(d, DESC_VTABLE + 4 * slot);
}

// ---------------------------------------------------------------------------
// Type relations

int nat_is_subclass(Desc sub, Desc super) {
  if (sub == super || super == nat_root) return 1;
  if (D_U16(sub, DESC_KIND) != KIND_CLASS || D_U16(super, DESC_KIND) != KIND_CLASS) return 0;
  uint32_t level = nat_level(super);
  return level <= nat_level(sub) && nat_display(sub, level) == super;
}

// The interfaces a class or interface implements, in the order of its
// interface tables: the reflection block's "all_intfs".
static uint32_t AllInterfaces(Desc d, const uint16_t** tds) {
  uint8_t* r = Reflection(d);
  int intf = D_U16(d, DESC_KIND) == KIND_INTERFACE;
  uint16_t n = *(uint16_t*)(r + (intf ? R_INTF_NALLINTFS : R_CLASS_NALLINTFS));
  *tds = (const uint16_t*)D_SUB(r, intf ? R_INTF_ALLINTFS : R_CLASS_ALLINTFS);
  return n;
}

int nat_implements(Desc cls, Desc intf) {
  if (cls == intf) return 1;
  const uint16_t* tds;
  uint32_t n = AllInterfaces(cls, &tds);
  for (uint32_t i = 0; i < n; ++i)
    if (nat_td_desc(tds[i]) == intf) return 1;
  return 0;
}

uint32_t* nat_itable(Desc cls, Desc intf) {
  const uint16_t* tds;
  uint32_t n = AllInterfaces(cls, &tds);
  uint32_t** tables = (uint32_t**)D_PTR(cls, DESC_ITABLES);
  for (uint32_t i = 0; i < n; ++i)
    if (nat_td_desc(tds[i]) == intf) {
      if (tables == NULL) nat_fatal("%s implements %s but has no interface tables", nat_class_name(cls), nat_class_name(intf));
      return tables[i];
    }
  return NULL;
}

int nat_is_primitive(Desc d) {
  for (int i = 0; i < 9; ++i)
    if (d == nat_prim[i]) return 1;
  return 0;
}

uint32_t nat_elem_size(Desc elem, uint32_t levels) {
  if (levels > 1) return 4;
  for (int i = 0; i < 9; ++i)
    if (elem == nat_prim[i]) return kPrimSizes[i];
  return 4;
}

// Whether the types "from" (levels of arrays of element from) and "to" are
// in Java's assignment relation (levels 0: a class or interface).
int nat_assignable(Desc from, uint32_t fromLevels, Desc to, uint32_t toLevels) {
  if (toLevels == 0) {
    if (fromLevels > 0) {
      // Arrays are Objects, Cloneables and Serializables.
      const char* name = nat_class_name(to);
      return to == nat_root || strcmp(name, "java.lang.Cloneable") == 0 || strcmp(name, "java.io.Serializable") == 0;
    }
    if (D_U16(to, DESC_KIND) == KIND_INTERFACE) return nat_implements(from, to);
    return nat_is_subclass(from, to);
  }
  if (fromLevels < toLevels) return 0;
  if (fromLevels > toLevels) return !nat_is_primitive(to) && nat_assignable(from, fromLevels - toLevels, to, 0);
  if (nat_is_primitive(from) || nat_is_primitive(to)) return from == to;
  return nat_assignable(from, 0, to, 0);
}

static int InstanceOf(Obj o, Desc to, uint32_t toLevels) {
  Desc cls = OBJ_DESC(o);
  if (cls == nat_prim_array || cls == nat_ref_array) return nat_assignable(ARR_ELEMDESC(o), ARR_LEVELS(o), to, toLevels);
  return nat_assignable(cls, 0, to, toLevels);
}

// ---------------------------------------------------------------------------
// Routines of type tests and casts

STDCALL uint64_t R2A_2InterfCast(Obj o, Desc intf) {
  if (o == NULL) return 0;
  Desc cls = OBJ_DESC(o);
  uint32_t* table = NULL;
  if (intf != NULL && cls != nat_prim_array && cls != nat_ref_array) table = nat_itable(cls, intf);
  if (table == NULL && (intf == NULL || !InstanceOf(o, intf, 0))) nat_throw_new("java.lang.ClassCastException", NULL);
  return (uint64_t)(uintptr_t)o | ((uint64_t)(uintptr_t)table << 32);
}

STDCALL uint8_t R2A_InterfIS(Obj o, Desc intf) { return o != NULL && intf != NULL && InstanceOf(o, intf, 0); }

STDCALL Obj R2A_2ArrayCast(Obj o, int32_t levels, Desc elem) {
  if (o == NULL) return NULL;
  if (elem == NULL || !InstanceOf(o, elem, (uint32_t)levels)) nat_throw_new("java.lang.ClassCastException", NULL);
  return o;
}

STDCALL uint8_t R2A_ArrayIS(Obj o, int32_t levels, Desc elem) {
  return o != NULL && elem != NULL && InstanceOf(o, elem, (uint32_t)levels);
}

// The name Class.getName gives the class of o: a class's dotted name; for
// an array a "[" per level and the element's descriptor letter or
// "L<dotted name>;".
static void ClassNameOf(Obj o, char* out, size_t size) {
  Desc cls = OBJ_DESC(o);
  if (cls != nat_prim_array && cls != nat_ref_array) {
    snprintf(out, size, "%s", nat_class_name(cls));
    return;
  }
  static const char kLetters[9] = {'B', 'S', 'I', 'J', 'F', 'D', 'Z', 'C', 'V'};
  Desc elem = ARR_ELEMDESC(o);
  size_t n = 0;
  for (uint32_t l = ARR_LEVELS(o); l > 0 && n + 1 < size; --l) out[n++] = '[';
  for (int i = 0; i < 9; ++i)
    if (elem == nat_prim[i]) {
      snprintf(out + n, size - n, "%c", kLetters[i]);
      return;
    }
  snprintf(out + n, size - n, "L%s;", nat_class_name(elem));
}

// A reference stored into an array: null, or an instance of the array's
// element type (levels - 1 levels of arrays of the innermost element type).
STDCALL void R2A_ArrayStoreCheck(Obj array, Obj value) {
  if (value == NULL) return;
  Desc elem = ARR_ELEMDESC(array);
  uint32_t levels = ARR_LEVELS(array);
  if (levels == 1 && (elem == nat_root || elem == OBJ_DESC(value))) return;
  if (levels > 1 || !nat_is_primitive(elem))
    if (InstanceOf(value, elem, levels - 1)) return;
  char name[512];
  ClassNameOf(value, name, sizeof name);
  nat_throw_new("java.lang.ArrayStoreException", name);
}

STDCALL NORETURN void R2A_IllegalCast(Obj o) {
  (void)o;
  nat_throw_new("java.lang.ClassCastException", NULL);
}

STDCALL NORETURN void JR_ThrowClassCastException(Obj unused, uint32_t td) {
  (void)unused;
  (void)td;
  nat_throw_new("java.lang.ClassCastException", NULL);
}

// The class object of an object (first argument) or of a type-descriptor
// number: java.lang.Class's (the descriptor for a program without one).
STDCALL Obj R2A_GETCLASS(Obj o, uint32_t td) {
  if (nat_desc_of("java.lang.Class") == NULL) return o != NULL ? OBJ_DESC(o) : nat_td_desc(td);
  if (o != NULL) return nat_class_of(o);
  Desc d = nat_td_desc(td);
  // The link step's record of an array type: its levels at 8, its element at 12.
  if (d != NULL && D_U16(d, DESC_KIND) == KIND_ARRAY) return nat_class_object(D_PTR(d, 12), D_U32(d, 8));
  return nat_class_object(d, 0);
}

// ---------------------------------------------------------------------------
// Class initialisation: a class's superclass first, then the class's own
// <clinit>; an interface runs its own only (initialising a class or an
// interface initialises no interface it extends or implements).  A class
// counts as initialised from the start of its
// initialisation (a recursive request on the one thread returns at once).
// An initialisation that ends by a throw leaves the class erroneous: what
// was thrown goes on, an exception (not an Error) wrapped in an
// ExceptionInInitializerError, and every later use of the class throws
// NoClassDefFoundError.

static Desc erroneous[256];
static uint32_t erroneousCount;

static int Erroneous(Desc d) {
  for (uint32_t i = 0; i < erroneousCount; ++i)
    if (erroneous[i] == d) return 1;
  return 0;
}

static NORETURN void InitialisationFailed(Desc d) {
  Obj exc = R2A_GetObjThrown();
  D_U32(d, DESC_INITFLAG) = 0;
  if (erroneousCount == sizeof erroneous / sizeof erroneous[0]) nat_fatal("too many classes failed to initialise");
  erroneous[erroneousCount++] = d;
  Desc error = nat_desc_of("java.lang.Error");
  if (error != NULL && !nat_is_subclass(OBJ_DESC(exc), error))
    exc = nat_new_throwable_caused("java.lang.ExceptionInInitializerError", exc);
  nat_throw(exc);
}

void nat_clinit(Desc d) {
  if (d == NULL || D_U32(d, DESC_INITFLAG) != 0) return;
  uint16_t kind = D_U16(d, DESC_KIND);
  if (kind != KIND_CLASS && kind != KIND_INTERFACE) return;
  if (Erroneous(d)) {
    char message[512];
    snprintf(message, sizeof message, "Could not initialize class %s", nat_class_name(d));
    nat_throw_new("java.lang.NoClassDefFoundError", message);
  }
  D_U32(d, DESC_INITFLAG) = 1;
  // A trap frame of its own catches what the initialisers throw.
  TrapFrame frame;
  frame.zero = 0;
  frame.next = (TrapFrame*)(uintptr_t)nat_env.chain;
  nat_env.chain = (uint32_t)(uintptr_t)&frame;
  if (V2U_setjmp(frame.jmpbuf) != 0) InitialisationFailed(d);  // the throw unlinked the frame
  uint32_t level = nat_level(d);
  if (level > 0) nat_clinit(nat_display(d, level - 1));
  void* code = nat_code_address(d, D_U32(d, DESC_CLINIT));
  if (code != NULL) {
    uint32_t env = (uint32_t)(uintptr_t)&nat_env;
    nat_call(code, 1, &env);
  }
  nat_env.chain = (uint32_t)(uintptr_t)frame.next;
}

// The code passes the class's type-descriptor number.
STDCALL void JR_Clinit(uint32_t td) { nat_clinit(nat_td_desc(td)); }
STDCALL void R2A_INIT_CLASS(Desc d) { nat_clinit(d); }
STDCALL void JR_InitType(Desc d) {
  if (d != NULL) nat_register(d);
}
