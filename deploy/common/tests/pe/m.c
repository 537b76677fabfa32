#include <stdio.h>
__declspec(dllimport) int twice(int);
int main(void) { printf("%d\n", twice(2)); return 0; }
