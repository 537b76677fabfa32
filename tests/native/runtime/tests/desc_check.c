// What the run time reads of real class descriptors: linked with the
// assembler files natcomp writes for the descriptors and data of a set of
// classes (tests/native/native_desc_test.cpp makes them), the link step's
// file without an entry, and stubs for the code those name.  Registers
// every class and prints, per class, what registration and the reflection
// block give the run time, then every pair of classes in Java's assignment
// relation, then the interfaces whose tables the run time finds:
//   class <dotted> kind <3|4> level <n> super <dotted|-> size <bytes> intfs <a,b,...>
//   assignable <from> <to>
//   itable <class> <interface>
//   string layout ok
#include <stdio.h>
#include <string.h>

#include "tests/native/runtime/natrt.h"

void* nat_main_method;
Desc nat_main_class;

int main(void) {
  nat_install_traps();
  nat_register_all();
  for (uint32_t i = 0; i < nat_class_count; ++i) {
    Desc d = nat_classes[i];
    uint16_t kind = D_U16(d, DESC_KIND);
    uint32_t level = nat_level(d);
    const char* super = kind == KIND_CLASS && level > 0 ? nat_class_name(nat_display(d, level - 1)) : "-";
    uint32_t size = kind == KIND_CLASS ? SIZEWORD_SIZE(D_U32(d, DESC_SIZEWORD)) : 0;
    printf("class %s kind %u level %u super %s size %u intfs ", nat_class_name(d), kind, level, super, size);
    uint8_t* r = D_PTR(d, DESC_REFLECTION);
    int intf = kind == KIND_INTERFACE;
    uint16_t n = *(uint16_t*)(r + (intf ? R_INTF_NALLINTFS : R_CLASS_NALLINTFS));
    const uint16_t* tds = (const uint16_t*)D_SUB(r, intf ? R_INTF_ALLINTFS : R_CLASS_ALLINTFS);
    for (uint16_t k = 0; k < n; ++k)
      printf("%s%s", k > 0 ? "," : "", tds[k] < nat_td_count ? nat_class_name(nat_td_table[tds[k]]) : "?");
    printf("\n");
  }
  for (uint32_t i = 0; i < nat_class_count; ++i)
    for (uint32_t j = 0; j < nat_class_count; ++j)
      if (nat_assignable(nat_classes[i], 0, nat_classes[j], 0))
        printf("assignable %s %s\n", nat_class_name(nat_classes[i]), nat_class_name(nat_classes[j]));
  for (uint32_t i = 0; i < nat_class_count; ++i) {
    Desc d = nat_classes[i];
    if (D_U16(d, DESC_KIND) != KIND_CLASS || D_U32(d, DESC_SIZEWORD) == 0) continue;  // interfaces, abstract classes
    for (uint32_t j = 0; j < nat_class_count; ++j)
      if (D_U16(nat_classes[j], DESC_KIND) == KIND_INTERFACE && nat_itable(d, nat_classes[j]) != NULL)
        printf("itable %s %s\n", nat_class_name(d), nat_class_name(nat_classes[j]));
  }
  nat_strings_init();
  printf("string layout ok\n");
  return 0;
}
