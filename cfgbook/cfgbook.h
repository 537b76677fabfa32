/* cfgbook: reading and writing configuration files of the kovini.ini kind.
 *
 * The library keeps one open configuration file and its item list per
 * process and uses no locks: callers must not call it from two threads at
 * once.  It initialises itself when it is loaded.  Strings are
 * NUL-terminated; a string returned into a caller's buffer is always
 * NUL-terminated within the size given (nothing is written for a size of
 * 0 or less).  Where an argument is a character array with its length,
 * the array's address comes first, then its size in characters. */
#ifndef CFGBOOK_CFGBOOK_H
#define CFGBOOK_CFGBOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One entry of the item list: a section (value NULL) or a key. */
typedef struct cfgbook_item {
  char* name;
  char* value;
  struct cfgbook_item* next;
} cfgbook_item;

/* A file of the library's byte-level channel; NULL is none. */
typedef struct cfgbook_file_rec* cfgbook_file;

/* Configuration file. */
int32_t OpenIniFile(const char* name, int32_t write); /* 0 opened, 1 not found, 2 not writable */
int32_t CreateIniFile(const char* name);              /* 1 created, 0 failed */
void CloseIniFile(void);
int32_t GetKeyValue(const char* section, const char* key, char* buffer, int32_t size); /* 1 found */
/* 1 set; 0 refused (nothing changed) when the section, key or value
 * cannot be written so that it reads back: names must be non-empty runs of
 * characters from 0x20 up other than blank, '=' and ']' (a key not
 * beginning with '#', '.' or '['), values hold no '"', CR, LF or 0x1A, and
 * a key line stays within 2047 characters. */
int32_t SetKeyValue(const char* section, const char* key, const char* value);
int32_t DeleteKey(const char* section, const char* key);     /* 1 deleted, 0 not found */
int32_t GetNumberOfKeys(const char* section);                /* count, -1 no section */
int32_t GetKeyByIndex(const char* section, int32_t index, char* name, int32_t nameSize, char* value,
                      int32_t valueSize);                    /* 1 found */
int32_t QueryIniFileName(char* buffer, int32_t size);        /* 1 when a file is open */
void _queryROIniFileName(char* buffer);                      /* buffer of 513 characters */
void ioIniFile_init(void);
void ioIniFile_BEGIN(void);

/* Support library. */
void ioIniLib_BEGIN(void);
cfgbook_item* ioIniLib_AllocItem(void);
void ioIniLib_DisposeItemList(cfgbook_item* first);
char* AllocString(const char* s);
void ioIniLib_DisposeString(char* s);
void ioIniLib_EnvString(const char* name, int32_t nameLength, char* buffer, int32_t size);
cfgbook_file ioIniLib_FOpen(const char* name, int32_t nameLength, char mode); /* 'r', 'w', 'c' */
void ioIniLib_FClose(cfgbook_file file);
int32_t ioIniLib_FReadChar(cfgbook_file file); /* next byte; 26 at the end */
void ioIniLib_FWriteStr(cfgbook_file file, const char* chars, int32_t length);
void ioIniLib_FWriteString(cfgbook_file file, const char* s);
void ioIniLib_FSeek(cfgbook_file file, int32_t position);
void ioIniLib_FTruncate(cfgbook_file file);
int32_t cStrCmp(const char* a, const char* b); /* -1, 0, 1 */
void cStrAssign(const char* source, char* destination);
void cStrAssignN(const char* source, char* destination, int32_t size);
void cStringAssign(const char* source, char* destination);
void cStringAssignN(const char* source, char* destination, int32_t size);
void cStrAppend(const char* source, char* destination);

#ifdef __cplusplus
}
#endif

#endif
