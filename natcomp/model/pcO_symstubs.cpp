// The symbol-file reader's side of the module operations, until the reader
// exists.  No reader is ever made, so the module operations find no reader
// entry and do nothing; the reading operations themselves are unreachable
// and stop as abstract ones.
#include "natcomp/model/pcO.h"

namespace pcO {

void SymReader_desc::ReadImports(bool) { nc::Abstract(); }
void SymReader_desc::OpenSymReader() { nc::Abstract(); }
void SymReader_desc::ReadModuleHeader() { nc::Abstract(); }
void SymReader_desc::CloseSymReader() { nc::Abstract(); }
void SymReader_desc::ReadProcTable(bool) { nc::Abstract(); }
bool SymReader_desc::HasProcTable() { nc::Abstract(); }
void SymReader_desc::ReadModuleBody() { nc::Abstract(); }
void SymReader_desc::OpenBodyFile() { nc::Abstract(); }
void SymReader_desc::CloseBodyFile() { nc::Abstract(); }
void SymReader_desc::ReadProcBody(object_rec*, std::int32_t) { nc::Abstract(); }
void SymReader_desc::SaveBodiesToRam() { nc::Abstract(); }
void SymReader_desc::SaveModuleBodyToRam() { nc::Abstract(); }
void SymReader_desc::SaveMembersToRam() { nc::Abstract(); }

// Without symbol files there is no module to find on disk.
object_rec* FindOrLoadModule(std::span<const char>) { return nullptr; }

// Only readers have members to bring in.
void TouchModule(std::int32_t) {}

void WriterToReader(std::int32_t) { nc::Abstract(); }
void ReaderFinish(std::int32_t) { nc::Abstract(); }
void DropProcBody(SymReader_desc*, object_rec*, std::int32_t) { nc::Abstract(); }
void LockImports(SymReader_desc*, std::int32_t) { nc::Abstract(); }

std::int32_t FindProcEntry(SymReader_desc* r, object_rec* proc) {
  nc::Nil(r);
  nc::Nil(proc);
  for (std::size_t i = 1; i < r->procTable.size(); ++i)
    if (r->procTable[i] != nullptr && r->procTable[i]->objNo == proc->number) return static_cast<std::int32_t>(i);
  return 0;
}

RamFileDesc* NewRamSymFile() { return NewRamFile(); }

xiFiles::SymFileDesc* OpenRamForWrite(RamFileDesc*) { nc::Abstract(); }

}  // namespace pcO
