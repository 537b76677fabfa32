/* The bytes a C compiler makes of string literals with escapes: one line
   of hex bytes per literal of escape_cases.inc (generated from
   gcc_cases.txt, each line wrapped in quotes). */
#include <stdio.h>

static const struct {
  const char *s;
  unsigned long n;
} cases[] = {
#include <escape_cases.inc> /* generated in the build tree */
};

int main(void) {
  for (unsigned long i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    printf("x");
    for (unsigned long k = 0; k < cases[i].n; ++k) printf("%02x", (unsigned char)cases[i].s[k]);
    printf("\n");
  }
  return 0;
}
