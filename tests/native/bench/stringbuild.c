/* Kernel: string building (the C twin of StringBuild.java): decimal
   digits and commas appended to a growing buffer of 16-bit characters. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  unsigned short* chars;
  int count, capacity;
} Buffer;

static void put(Buffer* b, unsigned short c) {
  if (b->count == b->capacity) {
    b->capacity = b->capacity * 2 + 2;
    b->chars = realloc(b->chars, 2 * (size_t)b->capacity);
  }
  b->chars[b->count++] = c;
}

static int build(int count) {
  Buffer b = {malloc(32), 0, 16};
  char digits[16];
  for (int i = 0; i < count; i++) {
    int n = snprintf(digits, sizeof digits, "%d", i);
    for (int k = 0; k < n; k++) put(&b, (unsigned char)digits[k]);
    put(&b, ',');
  }
  unsigned short* s = malloc(2 * (size_t)b.count + 2);
  memcpy(s, b.chars, 2 * (size_t)b.count);
  int r = b.count + s[b.count / 2];
  free(s);
  free(b.chars);
  return r;
}

int main(void) {
  int total = 0;
  for (int round = 0; round < 20; round++) total += build(20000 + round);
  printf("%d\n", total);
  return 0;
}
