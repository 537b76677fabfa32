// The exported C interface of libcfgbook.so over the configuration-file
// modules.
#include "cfgbook/cfgbook.h"

#include "cfgbook/ioIniFile.h"
#include "cfgbook/ioIniLib.h"

static_assert(sizeof(cfgbook_item) == sizeof(ioIniLib::Item));

namespace {

ioIniLib::File Channel(cfgbook_file f) { return reinterpret_cast<ioIniLib::File>(f); }

// Library start: the modules initialise themselves once when the library
// is loaded.
__attribute__((constructor)) void Load() { ioIniFile::Init(); }

}  // namespace

extern "C" {

int32_t OpenIniFile(const char* name, int32_t write) { return ioIniFile::OpenIniFile(name, write); }
int32_t CreateIniFile(const char* name) { return ioIniFile::CreateIniFile(name); }
void CloseIniFile(void) { ioIniFile::CloseIniFile(); }
int32_t GetKeyValue(const char* section, const char* key, char* buffer, int32_t size) {
  return ioIniFile::GetKeyValue(section, key, buffer, size);
}
int32_t SetKeyValue(const char* section, const char* key, const char* value) {
  return ioIniFile::SetKeyValue(section, key, value);
}
int32_t DeleteKey(const char* section, const char* key) { return ioIniFile::DeleteKey(section, key); }
int32_t GetNumberOfKeys(const char* section) { return ioIniFile::GetNumberOfKeys(section); }
int32_t GetKeyByIndex(const char* section, int32_t index, char* name, int32_t nameSize, char* value,
                      int32_t valueSize) {
  return ioIniFile::GetKeyByIndex(section, index, name, nameSize, value, valueSize);
}
int32_t QueryIniFileName(char* buffer, int32_t size) { return ioIniFile::QueryIniFileName(buffer, size); }
void _queryROIniFileName(char* buffer) { ioIniFile::_queryROIniFileName(buffer); }
void ioIniFile_init(void) { ioIniFile::init(); }
void ioIniFile_BEGIN(void) { ioIniFile::Init(); }

void ioIniLib_BEGIN(void) { ioIniLib::Init(); }
cfgbook_item* ioIniLib_AllocItem(void) { return reinterpret_cast<cfgbook_item*>(ioIniLib::AllocItem()); }
void ioIniLib_DisposeItemList(cfgbook_item* first) {
  ioIniLib::DisposeItemList(reinterpret_cast<ioIniLib::Item*>(first));
}
char* AllocString(const char* s) { return ioIniLib::AllocString(s); }
void ioIniLib_DisposeString(char* s) { ioIniLib::DisposeString(s); }
void ioIniLib_EnvString(const char* name, int32_t nameLength, char* buffer, int32_t size) {
  ioIniLib::EnvString(name, nameLength, buffer, size);
}
cfgbook_file ioIniLib_FOpen(const char* name, int32_t nameLength, char mode) {
  return reinterpret_cast<cfgbook_file>(ioIniLib::FOpen(name, nameLength, mode));
}
void ioIniLib_FClose(cfgbook_file file) { ioIniLib::FClose(Channel(file)); }
int32_t ioIniLib_FReadChar(cfgbook_file file) { return ioIniLib::FReadChar(Channel(file)); }
void ioIniLib_FWriteStr(cfgbook_file file, const char* chars, int32_t length) {
  ioIniLib::FWriteStr(Channel(file), chars, length);
}
void ioIniLib_FWriteString(cfgbook_file file, const char* s) { ioIniLib::FWriteString(Channel(file), s); }
void ioIniLib_FSeek(cfgbook_file file, int32_t position) { ioIniLib::FSeek(Channel(file), position); }
void ioIniLib_FTruncate(cfgbook_file file) { ioIniLib::FTruncate(Channel(file)); }
int32_t cStrCmp(const char* a, const char* b) { return ioIniLib::cStrCmp(a, b); }
void cStrAssign(const char* source, char* destination) { ioIniLib::cStrAssign(source, destination); }
void cStrAssignN(const char* source, char* destination, int32_t size) {
  ioIniLib::cStrAssignN(source, destination, size);
}
void cStringAssign(const char* source, char* destination) { ioIniLib::cStringAssign(source, destination); }
void cStringAssignN(const char* source, char* destination, int32_t size) {
  ioIniLib::cStringAssignN(source, destination, size);
}
void cStrAppend(const char* source, char* destination) { ioIniLib::cStrAppend(source, destination); }

}  // extern "C"
