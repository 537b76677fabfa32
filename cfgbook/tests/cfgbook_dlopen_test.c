/* Loads libcfgbook.so with dlopen, resolves every exported name and goes
 * through the library's interface as a C program would.
 *
 *   cfgbook_dlopen_test <path of libcfgbook.so>
 *
 * Configuration files are searched along PATH, which this program sets to
 * three directories of its own before the library first reads it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cfgbook/cfgbook.h"

static int failures;

#define CHECK(cond)                                                          \
  do {                                                                       \
    if (!(cond)) {                                                           \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      failures++;                                                            \
    }                                                                        \
  } while (0)

#define CHECK_STR(actual, expected)                                                        \
  do {                                                                                     \
    const char* a_ = (actual);                                                             \
    const char* e_ = (expected);                                                           \
    if (strcmp(a_, e_) != 0) {                                                             \
      fprintf(stderr, "%s:%d: \"%s\" is not \"%s\" (%s)\n", __FILE__, __LINE__, a_, e_, #actual); \
      failures++;                                                                          \
    }                                                                                      \
  } while (0)

/* ---- the library's functions, resolved by name ---------------------------- */

static struct {
  __typeof__(&OpenIniFile) OpenIniFile;
  __typeof__(&CreateIniFile) CreateIniFile;
  __typeof__(&CloseIniFile) CloseIniFile;
  __typeof__(&GetKeyValue) GetKeyValue;
  __typeof__(&SetKeyValue) SetKeyValue;
  __typeof__(&DeleteKey) DeleteKey;
  __typeof__(&GetNumberOfKeys) GetNumberOfKeys;
  __typeof__(&GetKeyByIndex) GetKeyByIndex;
  __typeof__(&QueryIniFileName) QueryIniFileName;
  __typeof__(&_queryROIniFileName) _queryROIniFileName;
  __typeof__(&ioIniFile_init) ioIniFile_init;
  __typeof__(&ioIniFile_BEGIN) ioIniFile_BEGIN;
  __typeof__(&ioIniLib_BEGIN) ioIniLib_BEGIN;
  __typeof__(&ioIniLib_AllocItem) ioIniLib_AllocItem;
  __typeof__(&ioIniLib_DisposeItemList) ioIniLib_DisposeItemList;
  __typeof__(&AllocString) AllocString;
  __typeof__(&ioIniLib_DisposeString) ioIniLib_DisposeString;
  __typeof__(&ioIniLib_EnvString) ioIniLib_EnvString;
  __typeof__(&ioIniLib_FOpen) ioIniLib_FOpen;
  __typeof__(&ioIniLib_FClose) ioIniLib_FClose;
  __typeof__(&ioIniLib_FReadChar) ioIniLib_FReadChar;
  __typeof__(&ioIniLib_FWriteStr) ioIniLib_FWriteStr;
  __typeof__(&ioIniLib_FWriteString) ioIniLib_FWriteString;
  __typeof__(&ioIniLib_FSeek) ioIniLib_FSeek;
  __typeof__(&ioIniLib_FTruncate) ioIniLib_FTruncate;
  __typeof__(&cStrCmp) cStrCmp;
  __typeof__(&cStrAssign) cStrAssign;
  __typeof__(&cStrAssignN) cStrAssignN;
  __typeof__(&cStringAssign) cStringAssign;
  __typeof__(&cStringAssignN) cStringAssignN;
  __typeof__(&cStrAppend) cStrAppend;
} lib;

#define ENTRY(name) {#name, (void**)&lib.name}
static const struct {
  const char* name;
  void** slot;
} entries[] = {
    ENTRY(OpenIniFile),        ENTRY(CreateIniFile),       ENTRY(CloseIniFile),
    ENTRY(GetKeyValue),        ENTRY(SetKeyValue),         ENTRY(DeleteKey),
    ENTRY(GetNumberOfKeys),    ENTRY(GetKeyByIndex),       ENTRY(QueryIniFileName),
    ENTRY(_queryROIniFileName), ENTRY(ioIniFile_init),     ENTRY(ioIniFile_BEGIN),
    ENTRY(ioIniLib_BEGIN),     ENTRY(ioIniLib_AllocItem),  ENTRY(ioIniLib_DisposeItemList),
    ENTRY(AllocString),        ENTRY(ioIniLib_DisposeString), ENTRY(ioIniLib_EnvString),
    ENTRY(ioIniLib_FOpen),     ENTRY(ioIniLib_FClose),     ENTRY(ioIniLib_FReadChar),
    ENTRY(ioIniLib_FWriteStr), ENTRY(ioIniLib_FWriteString), ENTRY(ioIniLib_FSeek),
    ENTRY(ioIniLib_FTruncate), ENTRY(cStrCmp),             ENTRY(cStrAssign),
    ENTRY(cStrAssignN),        ENTRY(cStringAssign),       ENTRY(cStringAssignN),
    ENTRY(cStrAppend),
};

/* ---- files ----------------------------------------------------------------- */

static char root[256];     /* Linux directory of this run */
static char winRoot[300];  /* the same as a Windows path */

/* Linux path of a file below the root. */
static const char* L(const char* rel) {
  static char buf[4][600];
  static int next;
  char* b = buf[next++ % 4];
  snprintf(b, 600, "%s/%s", root, rel);
  return b;
}

/* Windows path of a file below the root. */
static const char* W(const char* rel) {
  static char buf[4][600];
  static int next;
  char* b = buf[next++ % 4];
  snprintf(b, 600, "%s\\%s", winRoot, rel);
  for (char* p = b; *p; ++p)
    if (*p == '/') *p = '\\';
  return b;
}

static void Put(const char* rel, const char* bytes, size_t n) {
  FILE* f = fopen(L(rel), "wb");
  if (f == NULL) {
    perror(L(rel));
    exit(2);
  }
  fwrite(bytes, 1, n, f);
  fclose(f);
}

static void PutText(const char* rel, const char* text) { Put(rel, text, strlen(text)); }

/* The file's bytes (NUL-terminated copy; caller frees); length in *n. */
static char* Get(const char* rel, size_t* n) {
  FILE* f = fopen(L(rel), "rb");
  if (f == NULL) return NULL;
  size_t cap = 1 << 16, len = 0;
  char* b = malloc(cap + 1);
  size_t got;
  while ((got = fread(b + len, 1, cap - len, f)) > 0) {
    len += got;
    if (len == cap) b = realloc(b, (cap *= 2) + 1);
  }
  fclose(f);
  b[len] = '\0';
  if (n) *n = len;
  return b;
}

static void CheckBytes(const char* rel, const char* expected, int line) {
  size_t n = 0;
  char* got = Get(rel, &n);
  if (got == NULL || n != strlen(expected) || memcmp(got, expected, n) != 0) {
    fprintf(stderr, "%s:%d: %s holds\n[%s]\nnot\n[%s]\n", __FILE__, line, rel, got ? got : "(none)", expected);
    failures++;
  }
  free(got);
}
#define CHECK_BYTES(rel, expected) CheckBytes(rel, expected, __LINE__)

#define HEADER "# KOV Configuration File, ver.1.0\r\n"

/* ---- the configuration file --------------------------------------------- */

static void TestReading(void) {
  char buf[64];
  /* A header with a trailing blank (p1) or in lower case (p2): unloadable,
     the search goes on to the next PATH directory. */
  PutText("p1/h.ini", "# KOV Configuration File, ver.1.0 \r\n[S]\r\nk = \"p1\"\r\n");
  PutText("p2/h.ini", "# kov configuration file, ver.1.0\r\n[S]\r\nk = \"p2\"\r\n");
  PutText("p3/h.ini", HEADER "[S]\r\nk = \"p3\"\r\n");
  CHECK(lib.OpenIniFile("h.ini", 0) == 0);
  CHECK(lib.GetKeyValue("S", "k", buf, sizeof buf) == 1);
  CHECK_STR(buf, "p3");
  char name[600];
  CHECK(lib.QueryIniFileName(name, sizeof name) == 1);
  CHECK_STR(name, W("p3/h.ini"));
  lib.CloseIniFile();
  CHECK(lib.QueryIniFileName(name, sizeof name) == 0);
  CHECK_STR(name, "");

  /* The line forms. */
  const char* text = HEADER
      "# comment line\r\n"
      "   \t \r\n"
      "\t# indented comment\n"
      "[Sec]\r\n"
      "empty = \"\"\r\n"
      "nospace=\"x y\"\r"
      "X  spaced \t=  \t\"a  b \" trailing text\r\n"
      "[ Other ]  anything\r\n"
      "k = \"v\"\r\n"
      "[Empty]\r\n"
      "[Sec]\r\n"
      "k2 = \"second Sec section\"\r\n"
      " . end line\r\n"
      "[After]\r\n"
      "x = \"y\"\r\n";
  PutText("p1/forms.ini", text);
  CHECK(lib.OpenIniFile("forms.ini", 0) == 0);
  static const struct {
    const char* section;
    const char* key;
    int32_t found;
    const char* value;
  } lookups[] = {
      {"Sec", "empty", 1, ""},
      {"Sec", "nospace", 1, "x y"},
      {"Sec", "spaced", 1, "a  b "},  /* the CR's partner 'X' was dropped */
      {"Other", "k", 1, "v"},
      {"Sec", "k", 0, ""},
      {"Sec", "k2", 0, ""},           /* only the first section of a name counts */
      {"sec", "empty", 0, ""},        /* names are case sensitive */
      {"After", "x", 0, ""},          /* after the end line: not read */
      {NULL, "k", 0, ""},
      {"Sec", NULL, 0, ""},
  };
  for (size_t i = 0; i < sizeof lookups / sizeof lookups[0]; ++i) {
    strcpy(buf, "junk");
    CHECK(lib.GetKeyValue(lookups[i].section, lookups[i].key, buf, sizeof buf) == lookups[i].found);
    CHECK_STR(buf, lookups[i].value);
  }
  CHECK(lib.GetNumberOfKeys("Sec") == 3);
  CHECK(lib.GetNumberOfKeys("Empty") == 0);
  CHECK(lib.GetNumberOfKeys("After") == -1);
  CHECK(lib.GetNumberOfKeys(NULL) == -1);
  char k[16], v[16];
  CHECK(lib.GetKeyByIndex("Sec", 2, k, sizeof k, v, sizeof v) == 1);
  CHECK_STR(k, "spaced");
  CHECK_STR(v, "a  b ");
  CHECK(lib.GetKeyByIndex("Sec", 3, k, sizeof k, v, sizeof v) == 0);
  CHECK(lib.GetKeyByIndex("Sec", -1, k, sizeof k, v, sizeof v) == 0);
  CHECK_STR(k, "");
  /* Buffers too small: cut and NUL-terminated inside the size. */
  char small[4] = {'#', '#', '#', '#'};
  CHECK(lib.GetKeyValue("Sec", "nospace", small, 2) == 1);
  CHECK(small[0] == 'x' && small[1] == '\0' && small[2] == '#');
  CHECK(lib.GetKeyValue("Sec", "nospace", small, 1) == 1);
  CHECK(small[0] == '\0' && small[1] == '\0' && small[2] == '#');
  small[0] = '#';
  CHECK(lib.GetKeyValue("Sec", "nospace", small, 0) == 1);
  CHECK(small[0] == '#');
  CHECK(lib.GetKeyByIndex("Sec", 1, small, 3, v, 2) == 1);
  CHECK_STR(small, "no");
  CHECK_STR(v, "x");
  CHECK(lib.QueryIniFileName(small, 3) == 1);
  CHECK(strlen(small) == 2);
  lib.CloseIniFile();
  /* Closing after lookups only leaves the file as it was, comments included. */
  CHECK_BYTES("p1/forms.ini", text);

  /* Files that do not load. */
  static const struct {
    const char* bytes;
    size_t length;
  } unloadable[] = {
      {HEADER "[S]\r\nk = \"open\r\n", 0},  /* opening quote without a closing one */
      {HEADER "k = \"v\"\r\n[S]\r\n", 0},     /* a key before the first section */
      {HEADER "[S]\r\ngarbage\r\n", 0},
      {HEADER "[a b]\r\n", 0},
      {HEADER "[]\r\n", 0},
      {HEADER "[S\r\n", 0},
      {HEADER "[S]\r\nk \"v\"\r\n", 0},
      {HEADER "[S]\r\nk = v\r\n", 0},
      {HEADER "[S]\r\n= \"v\"\r\n", 0},
      {HEADER "[S]\r\nk = \"a\0b\"\r\n", sizeof(HEADER "[S]\r\nk = \"a\0b\"\r\n") - 1},
      {"# KOV Conf", 0},  /* truncated header */
      {"", 0},
      {"\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20},
  };
  for (size_t i = 0; i < sizeof unloadable / sizeof unloadable[0]; ++i) {
    size_t n = unloadable[i].length ? unloadable[i].length : strlen(unloadable[i].bytes);
    Put("p1/bad.ini", unloadable[i].bytes, n);
    if (lib.OpenIniFile("bad.ini", 0) != 1) {
      fprintf(stderr, "unloadable case %zu loaded\n", i);
      failures++;
    }
    CHECK(lib.QueryIniFileName(name, sizeof name) == 0);
  }
  /* A line of 2047 characters is read; one of 2048 makes the file unloadable. */
  for (int extra = 0; extra <= 1; ++extra) {
    static char big[4200];
    int valueLength = 2047 - 6 + extra; /* k = "...": 6 characters besides the value */
    int n = sprintf(big, HEADER "[S]\r\nk = \"");
    memset(big + n, 'v', valueLength);
    n += valueLength;
    n += sprintf(big + n, "\"\r\n");
    Put("p1/long.ini", big, n);
    CHECK(lib.OpenIniFile("long.ini", 0) == (extra ? 1 : 0));
    lib.CloseIniFile();
  }
  /* 0x1A ends the file; so does its physical end without a line end. */
  PutText("p1/eof.ini", HEADER "[S]\r\na = \"1\"\r\n\x1a" "garbage\r\n");
  CHECK(lib.OpenIniFile("eof.ini", 0) == 0);
  CHECK(lib.GetNumberOfKeys("S") == 1);
  lib.CloseIniFile();
  PutText("p1/eof.ini", HEADER "[S]\r\na = \"1\"");
  CHECK(lib.OpenIniFile("eof.ini", 0) == 0);
  CHECK(lib.GetKeyValue("S", "a", buf, sizeof buf) == 1);
  lib.CloseIniFile();
  CHECK(lib.OpenIniFile("missing.ini", 1) == 1);
  CHECK(lib.OpenIniFile(NULL, 0) == 1);
  CHECK(lib.OpenIniFile("", 0) == 1);
}

static void TestWriting(void) {
  /* New keys go first in their section, the most recent first; a new
     section goes to the end; lines after the end line are gone. */
  PutText("p2/w.ini", HEADER "# note\r\n[A]\r\nold = \"1\"\r\n[B]\r\nb = \"2\"\r\n.\r\n[Lost]\r\n");
  CHECK(lib.OpenIniFile("w.ini", 1) == 0);
  CHECK(lib.SetKeyValue("A", "KA", "first") == 1);
  CHECK(lib.SetKeyValue("A", "KB", "second") == 1);
  CHECK(lib.SetKeyValue("New", "n", "x\ty  ") == 1);
  CHECK(lib.SetKeyValue("B", "b", "changed") == 1);
  lib.CloseIniFile();
  CHECK_BYTES("p2/w.ini", HEADER
              "[A]\r\n"
              "KB = \"second\"\r\n"
              "KA = \"first\"\r\n"
              "old = \"1\"\r\n"
              "[B]\r\n"
              "b = \"changed\"\r\n"
              "[New]\r\n"
              "n = \"x\ty  \"\r\n"
              ".\r\n");
  /* Deleting makes the file shorter: it is cut after the last line. */
  CHECK(lib.OpenIniFile("w.ini", 1) == 0);
  CHECK(lib.DeleteKey("A", "KA") == 1);
  CHECK(lib.DeleteKey("A", "KA") == 0);
  CHECK(lib.DeleteKey("A", "b") == 0);
  CHECK(lib.DeleteKey("Nope", "b") == 0);
  CHECK(lib.GetNumberOfKeys("A") == 2);
  lib.CloseIniFile();
  CHECK_BYTES("p2/w.ini", HEADER "[A]\r\nKB = \"second\"\r\nold = \"1\"\r\n[B]\r\nb = \"changed\"\r\n[New]\r\n"
                                 "n = \"x\ty  \"\r\n.\r\n");

  /* Values and names the reader would not take back are refused. */
  CHECK(lib.OpenIniFile("w.ini", 1) == 0);
  static char longValue[2100];
  memset(longValue, 'v', 2047 - 2 - 5);
  static char tooLong[2100];
  memset(tooLong, 'v', 2047 - 2 - 5 + 1);
  static const struct {
    const char* section;
    const char* key;
    const char* value;
    int32_t result;
  } sets[] = {
      {"A", "q", "say \"hi\"", 0},
      {"A", "q", "two\r\nlines", 0},
      {"A", "q", "cr\r", 0},
      {"A", "q", "lf\n", 0},
      {"A", "q", "eof\x1a", 0},
      {"A", "two words", "v", 0},
      {"A", "k=v", "v", 0},
      {"A", "k]", "v", 0},
      {"A", "#k", "v", 0},
      {"A", ".k", "v", 0},
      {"A", "[k", "v", 0},
      {"A", "", "v", 0},
      {"A", "tab\tkey", "v", 0},
      {"", "k", "v", 0},
      {"S ]", "k", "v", 0},
      {"a=b", "k", "v", 0},
      {NULL, "k", "v", 0},
      {"A", NULL, "v", 0},
      {"A", "q", NULL, 0},
      {"A", "ok", tooLong, 0},
      {"A", "ok", longValue, 1},  /* a line of exactly 2047 characters */
      {"A", "k#", "\x01\x7f\x80\xff tab\t", 1},
      {"[x", "\"k\"", "", 1},
  };
  for (size_t i = 0; i < sizeof sets / sizeof sets[0]; ++i)
    if (lib.SetKeyValue(sets[i].section, sets[i].key, sets[i].value) != sets[i].result) {
      fprintf(stderr, "SetKeyValue case %zu: not %d\n", i, sets[i].result);
      failures++;
    }
  CHECK(lib.GetNumberOfKeys("A") == 4);
  lib.CloseIniFile();
  CHECK(lib.OpenIniFile("w.ini", 0) == 0);  /* what was written reads back */
  char v[2100];
  CHECK(lib.GetKeyValue("A", "ok", v, sizeof v) == 1);
  CHECK_STR(v, longValue);
  CHECK(lib.GetKeyValue("A", "k#", v, sizeof v) == 1);
  CHECK_STR(v, "\x01\x7f\x80\xff tab\t");
  CHECK(lib.GetKeyValue("[x", "\"k\"", v, sizeof v) == 1);
  lib.CloseIniFile();

  /* A created file that never changes stays empty; a read-only one is replaced. */
  PutText("p3/c.ini", "old contents");
  chmod(L("p3/c.ini"), 0444);
  CHECK(lib.CreateIniFile(W("p3/c.ini")) == 1);
  char name[600];
  CHECK(lib.QueryIniFileName(name, sizeof name) == 1);
  CHECK_STR(name, W("p3/c.ini"));
  lib.CloseIniFile();
  CHECK_BYTES("p3/c.ini", "");
  CHECK(lib.CreateIniFile(W("p3/c.ini")) == 1);
  CHECK(lib.SetKeyValue("S", "k", "v") == 1);
  lib.CloseIniFile();
  CHECK_BYTES("p3/c.ini", HEADER "[S]\r\nk = \"v\"\r\n.\r\n");
  CHECK(lib.CreateIniFile(W("nodir/c.ini")) == 0);
  CHECK(lib.CreateIniFile(NULL) == 0);

  /* A file opened for writing loses its read-only attribute. */
  chmod(L("p3/c.ini"), 0444);
  CHECK(lib.OpenIniFile("c.ini", 1) == 0);
  lib.CloseIniFile();
  struct stat st;
  CHECK(stat(L("p3/c.ini"), &st) == 0 && (st.st_mode & S_IWUSR));
  char ro[513];
  lib._queryROIniFileName(ro);
  CHECK_STR(ro, "");
}

/* ---- random item lists survive writing and reading ------------------------ */

static uint32_t seed = 12345;
static uint32_t Random(uint32_t n) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 8) % n;
}

static void RandomName(char* out, int max) {
  int n = 1 + (int)Random((uint32_t)max);
  for (int i = 0; i < n; ++i) {
    char c;
    do c = (char)(0x20 + Random(0xE0));
    while (c == ' ' || c == '=' || c == ']' || (i == 0 && (c == '#' || c == '.' || c == '[')));
    out[i] = c;
  }
  out[n] = '\0';
}

static void RandomValue(char* out, int max) {
  int n = (int)Random((uint32_t)max + 1);
  for (int i = 0; i < n; ++i) {
    char c;
    do c = (char)(1 + Random(255));
    while (c == '"' || c == '\r' || c == '\n' || c == 0x1a);
    out[i] = c;
  }
  out[n] = '\0';
}

enum { kSections = 12, kKeys = 15 };
static struct {
  char name[24];
  int keys;
  char key[kKeys][24];
  char value[kKeys][80];
} model[kSections];

static void TestRoundTrips(void) {
  for (int round = 0; round < 30; ++round) {
    int sections = 1 + (int)Random(kSections);
    for (int s = 0; s < sections; ++s) {
      int unique;
      do {
        RandomName(model[s].name, 20);
        unique = 1;
        for (int t = 0; t < s; ++t)
          if (strcmp(model[t].name, model[s].name) == 0) unique = 0;
      } while (!unique);
      model[s].keys = (int)Random(kKeys + 1);
      for (int k = 0; k < model[s].keys; ++k) {
        do {
          RandomName(model[s].key[k], 20);
          unique = 1;
          for (int t = 0; t < k; ++t)
            if (strcmp(model[s].key[t], model[s].key[k]) == 0) unique = 0;
        } while (!unique);
        RandomValue(model[s].value[k], 70);
      }
    }
    CHECK(lib.CreateIniFile(W("p3/r.ini")) == 1);
    /* Keys are set in reverse so that the file lists them in model order;
       some are set twice, which keeps their place. */
    for (int s = 0; s < sections; ++s) {
      if (model[s].keys == 0) CHECK(lib.SetKeyValue(model[s].name, "tmp", "x") == 1);
      for (int k = model[s].keys - 1; k >= 0; --k) {
        if (Random(4) == 0) CHECK(lib.SetKeyValue(model[s].name, model[s].key[k], "earlier") == 1);
        CHECK(lib.SetKeyValue(model[s].name, model[s].key[k], model[s].value[k]) == 1);
      }
      if (model[s].keys == 0) CHECK(lib.DeleteKey(model[s].name, "tmp") == 1);
    }
    for (int s = 0; s < sections; ++s)
      for (int k = 0; k < model[s].keys; ++k)
        if (Random(3) == 0) CHECK(lib.SetKeyValue(model[s].name, model[s].key[k], model[s].value[k]) == 1);
    lib.CloseIniFile();

    /* The bytes are the written form of the model. */
    static char expected[1 << 16];
    size_t n = (size_t)sprintf(expected, HEADER);
    for (int s = 0; s < sections; ++s) {
      n += (size_t)sprintf(expected + n, "[%s]\r\n", model[s].name);
      for (int k = 0; k < model[s].keys; ++k)
        n += (size_t)sprintf(expected + n, "%s = \"%s\"\r\n", model[s].key[k], model[s].value[k]);
    }
    sprintf(expected + n, ".\r\n");
    CHECK_BYTES("p3/r.ini", expected);

    /* Read back in the same order. */
    CHECK(lib.OpenIniFile("r.ini", 1) == 0);
    for (int s = 0; s < sections; ++s) {
      CHECK(lib.GetNumberOfKeys(model[s].name) == model[s].keys);
      for (int k = 0; k < model[s].keys; ++k) {
        char key[24], value[80];
        CHECK(lib.GetKeyByIndex(model[s].name, k, key, sizeof key, value, sizeof value) == 1);
        CHECK_STR(key, model[s].key[k]);
        CHECK_STR(value, model[s].value[k]);
      }
    }
    lib.CloseIniFile();
    CHECK_BYTES("p3/r.ini", expected);
  }
}

/* ---- the support library ------------------------------------------------- */

static void TestSupport(void) {
  static const struct {
    const char *a, *b;
    int32_t result;
  } compares[] = {
      {"ab", "ac", -1}, {"ac", "ab", 1}, {"a", "ab", -1}, {"ab", "a", 1},
      {"", "", 0},      {"abc", "abc", 0}, {"\x80", "\x7f", 1}, {"A", "a", -1},
  };
  for (size_t i = 0; i < sizeof compares / sizeof compares[0]; ++i)
    CHECK(lib.cStrCmp(compares[i].a, compares[i].b) == compares[i].result);

  static const struct {
    const char* source;
    int32_t size;
    const char* result;
  } copies[] = {
      {"0123456789", 4, "012"}, {"0123456789", 11, "0123456789"}, {"0123456789", 1, ""},
      {"ab", 100, "ab"},        {"", 5, ""},
  };
  for (size_t i = 0; i < sizeof copies / sizeof copies[0]; ++i) {
    char buf[16];
    memset(buf, '#', sizeof buf);
    lib.cStrAssignN(copies[i].source, buf, copies[i].size);
    CHECK_STR(buf, copies[i].result);
    if (copies[i].size < (int32_t)sizeof buf && copies[i].size <= (int32_t)strlen(copies[i].source))
      CHECK(buf[copies[i].size] == '#');
    memset(buf, '#', sizeof buf);
    lib.cStringAssignN(copies[i].source, buf, copies[i].size);
    CHECK_STR(buf, copies[i].result);
  }
  char buf[32] = "#";
  lib.cStrAssignN("xyz", buf, 0);
  CHECK(buf[0] == '#');
  lib.cStrAssign("abc", buf);
  CHECK_STR(buf, "abc");
  lib.cStringAssign("de", buf);
  CHECK_STR(buf, "de");
  lib.cStrAppend("fg", buf);
  CHECK_STR(buf, "defg");

  char* s = lib.AllocString("hello");
  CHECK(s != NULL && strcmp(s, "hello") == 0);
  lib.ioIniLib_DisposeString(s);
  lib.ioIniLib_DisposeString(NULL);
  cfgbook_item* item = lib.ioIniLib_AllocItem();
  CHECK(item != NULL && item->name == NULL && item->value == NULL && item->next == NULL);
  item->name = lib.AllocString("n");
  item->next = lib.ioIniLib_AllocItem();
  item->next->name = lib.AllocString("k");
  item->next->value = lib.AllocString("v");
  lib.ioIniLib_DisposeItemList(item);
  lib.ioIniLib_DisposeItemList(NULL);

  lib.ioIniLib_EnvString("PATHxyz", 4, buf, sizeof buf);  /* only "PATH" counts */
  CHECK(strncmp(buf, winRoot, strlen(buf)) == 0 || buf[0] == ' ');
  CHECK(strlen(buf) == sizeof buf - 1);
  lib.ioIniLib_EnvString("CFGBOOK_NOT_SET", 15, buf, sizeof buf);
  CHECK_STR(buf, "");

  /* Byte-level files. */
  cfgbook_file f = lib.ioIniLib_FOpen(W("p3/bytes.bin"), 600, 'c');
  CHECK(f != NULL);
  lib.ioIniLib_FWriteString(f, "hello, world");
  lib.ioIniLib_FWriteStr(f, "!!\0ignored", 10);
  lib.ioIniLib_FWriteStr(f, "abcdef", 3);
  lib.ioIniLib_FSeek(f, 5);
  lib.ioIniLib_FTruncate(f);
  lib.ioIniLib_FSeek(f, 0);
  char got[8] = {0};
  for (int i = 0; i < 5; ++i) got[i] = (char)lib.ioIniLib_FReadChar(f);
  CHECK_STR(got, "hello");
  CHECK(lib.ioIniLib_FReadChar(f) == 26);
  CHECK(lib.ioIniLib_FReadChar(f) == 26);
  lib.ioIniLib_FClose(f);
  CHECK_BYTES("p3/bytes.bin", "hello");
  /* Reading, then writing where the reading stopped. */
  f = lib.ioIniLib_FOpen(W("p3/bytes.bin"), 600, 'w');
  CHECK(lib.ioIniLib_FReadChar(f) == 'h');
  lib.ioIniLib_FWriteString(f, "EL");
  lib.ioIniLib_FClose(f);
  CHECK_BYTES("p3/bytes.bin", "hELlo");
  CHECK(lib.ioIniLib_FOpen(W("p3/none.bin"), 600, 'r') == NULL);
  CHECK(lib.ioIniLib_FOpen(W("p3/none.bin"), 600, 'w') == NULL);
  CHECK(lib.ioIniLib_FOpen(W("p3/bytes.bin"), 600, 'x') == NULL);
  CHECK(lib.ioIniLib_FOpen(W("p3/bytes.bin"), 0, 'r') == NULL);
  /* 'c' on a read-only file: an empty writable file. */
  chmod(L("p3/bytes.bin"), 0444);
  f = lib.ioIniLib_FOpen(W("p3/bytes.bin"), 600, 'c');
  CHECK(f != NULL);
  lib.ioIniLib_FClose(f);
  struct stat st;
  CHECK(stat(L("p3/bytes.bin"), &st) == 0 && st.st_size == 0 && (st.st_mode & S_IWUSR));
  /* Calls with a file of none do nothing. */
  CHECK(lib.ioIniLib_FReadChar(NULL) == 26);
  lib.ioIniLib_FWriteString(NULL, "x");
  lib.ioIniLib_FSeek(NULL, 0);
  lib.ioIniLib_FTruncate(NULL);
  lib.ioIniLib_FClose(NULL);

  lib.ioIniLib_BEGIN();
  lib.ioIniFile_BEGIN();
  /* init resets the state; an open file is let go without being written. */
  PutText("p3/i.ini", HEADER "[S]\r\n");
  CHECK(lib.OpenIniFile("i.ini", 1) == 0);
  CHECK(lib.SetKeyValue("S", "k", "v") == 1);
  lib.ioIniFile_init();
  char name[64];
  CHECK(lib.QueryIniFileName(name, sizeof name) == 0);
  CHECK(lib.GetNumberOfKeys("S") == -1);
  lib.CloseIniFile();
  CHECK_BYTES("p3/i.ini", HEADER "[S]\r\n");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s libcfgbook.so\n", argv[0]);
    return 2;
  }
  strcpy(root, "/tmp/cfgbook_c_XXXXXX");
  if (mkdtemp(root) == NULL) return 2;
  snprintf(winRoot, sizeof winRoot, "Z:%s", root);
  for (char* p = winRoot; *p; ++p)
    if (*p == '/') *p = '\\';
  mkdir(L("p1"), 0777);
  mkdir(L("p2"), 0777);
  mkdir(L("p3"), 0777);
  /* Blanks and ';' before an entry are skipped; '/' becomes '\'. */
  char path[2000];
  snprintf(path, sizeof path, " ;%s\\p1;;%s/p2/;%s\\p3", winRoot, winRoot, winRoot);
  setenv("PATH", path, 1);

  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
    *entries[i].slot = dlsym(handle, entries[i].name);
    if (*entries[i].slot == NULL) {
      fprintf(stderr, "%s is not exported\n", entries[i].name);
      return 1;
    }
  }
  CHECK(sizeof entries / sizeof entries[0] == 31);

  TestReading();
  TestWriting();
  TestRoundTrips();
  TestSupport();

  lib.CloseIniFile();
  dlclose(handle);
  char command[400];
  snprintf(command, sizeof command, "/bin/rm -rf '%s'", root);
  if (system(command) != 0) failures++;
  if (failures) {
    fprintf(stderr, "%d failures\n", failures);
    return 1;
  }
  printf("all checks passed\n");
  return 0;
}
