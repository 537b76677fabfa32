/* A stand-in for the shortcut helper that packages carry, for the tests:
   it appends its argument text (the command line after its own name) as
   one line to the file that the environment variable INSTWIN_LNKLOG
   names, and exits with 0.  A windowed program, so that starting it opens
   no console. */
#include <windows.h>

int main(void) {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    ++line;
    while (*line != '\0' && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;

  char log[1024];
  DWORD n = GetEnvironmentVariableA("INSTWIN_LNKLOG", log, sizeof log);
  if (n == 0 || n >= sizeof log) return 0;
  HANDLE h = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  WriteFile(h, line, (DWORD)lstrlenA(line), &written, NULL);
  WriteFile(h, "\r\n", 2, &written, NULL);
  CloseHandle(h);
  return 0;
}
