// Profiling of compiled code (GENPROF).  A profiled class carries one
// 40-byte record per procedure, the addresses of the procedures' names and
// code, and a module record that its initialiser hands to
// V2U_PROFILE_BEGIN_MODULE.  The counting routines (natrt_asm.S) add one to
// a word of the calling procedure's record: word 0 V2U_PROFILE_PROC_START,
// 1 V2U_PROFILE_PROC_START_C, 2 V2U_PROFILE_PROC_START_ADV,
// 3 V2U_PROFILE_PROC_END, 4 V2U_PROFILE_NEST_START, 5 V2U_PROFILE_NEST_END.
//
// With NATRT_PROFILE naming a file, the counts of every registered module
// are written there when the program ends:
//   module <procedures> <name>
//   <word 0> <word 1> ... <word 5> <code> <procedure's name>
// (<code> "code" when the procedure's address is known, "-" otherwise), one
// line per procedure in the order of the module's tables.
#include <stdio.h>
#include <stdlib.h>

#include "tests/native/runtime/natrt.h"

typedef struct ProfModule {
  int32_t* records;          // 10 words per procedure
  const char* const* names;  // each procedure's name
  void* const* code;         // each procedure's code
  int32_t count;             // procedures, the initialiser included (last)
  const char* name;          // the module's name
  void* init;                // the module initialiser
  struct ProfModule* next;   // NIL from the compiler: the run time's link
} ProfModule;

enum { kRecordWords = 10, kCounters = 6 };

static ProfModule* first;
static ProfModule** last = &first;

static void WriteProfile(void) {
  const char* path = getenv("NATRT_PROFILE");
  if (path == NULL || *path == '\0') return;
  FILE* f = fopen(path, "w");
  if (f == NULL) {
    fprintf(stderr, "natrt: cannot write the profile to %s\n", path);
    return;
  }
  for (ProfModule* m = first; m != NULL; m = m->next) {
    fprintf(f, "module %d %s\n", m->count, m->name != NULL ? m->name : "?");
    for (int32_t i = 0; i < m->count; ++i) {
      const int32_t* r = m->records + kRecordWords * i;
      for (int k = 0; k < kCounters; ++k) fprintf(f, "%d ", r[k]);
      fprintf(f, "%s %s\n", m->code[i] != NULL ? "code" : "-", m->names[i] != NULL ? m->names[i] : "?");
    }
  }
  fclose(f);
}

void V2U_PROFILE_BEGIN_MODULE(void* table) {
  ProfModule* m = table;
  if (m == NULL || m->count < 0) nat_fatal("a profiled module without its record");
  if (first == NULL) atexit(WriteProfile);
  m->next = NULL;
  *last = m;
  last = &m->next;
}
