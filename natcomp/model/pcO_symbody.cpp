// Procedure bodies on demand: the reader's body side.  The body file is
// opened and checked against its symbol file, its procedure table read,
// and the module body and single procedure bodies read when asked for;
// bodies can be copied into in-memory files, are locked when read often,
// and the unlocked ones are dropped when their module is finished.
#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcO_sym.h"

namespace pcO {

using namespace pcK;
using namespace pcO::sym;

namespace sym {

void GiveEmptyModuleBody(object_rec* m) {
  node_rec* body = nullptr;
  NewNodeNoPos(body, nd_module);
  body->obj = m;
  body->type = m->type;
  body->pos = m->pos;
  m->val = body;
}

}  // namespace sym

namespace {

void GiveEmptyProcBody(object_rec* p) {
  node_rec* body = nullptr;
  NewNodeNoPos(body, nd_proc);
  body->obj = p;
  body->type = p->type;
  body->pos = p->pos;
  p->val = body;
}

nc::String NameOf(FileDescRec* f) { return f == nullptr || !f->name ? java.emptyName : f->name; }

// The node count check after a body: every node of the table was read;
// the nodes lose their numbers.
void FinishNodes(SymReader_desc* r) {
  NC_ASSERT(static_cast<std::size_t>(r->nodeCounter) == r->nodes.size());
  for (node_rec* n : r->nodes)
    if (n != nullptr) n->number = 0;
  r->nodes.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// The body file and its procedure table

void SymReader_desc::CloseBodyFile() {
  if (!bodyOpen) return;
  nc::Nil(bodyStream)->Close();
  bodyOpen = false;
  bodyStream = nullptr;
}

void SymReader_desc::OpenBodyFile() {
  if (inMemory || bodyOpen || Failed()) return;
  noBodies = true;
  const bool keptActive = bodiesActive;
  bodiesActive = false;
  if (bodyFile == nullptr) bodyFile = NewFileDescRec(Text(ModuleFileName(ModuleObject(mno), "BODY", "bod")));
  bodyStream = bodyFile->Open(false);
  if (bodyStream == nullptr) return;
  bodyStream->SetPosFileName(positionFile);
  if (symFile != nullptr && symFile->Exists()) {
    bodyOpen = true;
    noBodies = false;
    bodiesActive = keptActive;
  } else {
    nc::Nil(xiEnv::errors)->WarningMsg(importPosition, kFaultCannotRead, nc::Args{NameOf(symFile)});
    bodyStream->Close();
    bodyStream = nullptr;
  }
}

void SymReader_desc::ReadProcTable(bool close) {
  if (inMemory) return;
  OpenBodyFile();
  if (bodiesActive) {
    if (close) CloseBodyFile();
    return;
  }
  if (Failed() || !bodyOpen) return;
  bodiesActive = true;
  xiFiles::SymFileDesc* s = nc::Nil(bodyStream);
  object_rec* m = ModuleObject(mno);
  if (tableRead) {
    s->SetPos(bodyDataStart);
  } else {
    std::int32_t k = 0;
    s->ReadBytes4(&k);
    if (k != key) {
      nc::Nil(xiEnv::errors)->WarningMsg(importPosition, kWarnBodyKey, nc::Args{NameOf(symFile), NameOf(bodyFile)});
      noBodies = true;
      bodiesActive = false;
      return;
    }
    std::int32_t n = 0;
    s->ReadInt32(n);
    if (n == 0) {
      GiveEmptyModuleBody(m);
      noBodies = true;
      bodiesActive = false;
      return;
    }
    // Each entry takes 8 bytes of the table.
    NC_ASSERT(n > 0 && n <= s->Length() / 8 + 1);
    procTable.assign(static_cast<std::size_t>(n), nullptr);
    for (std::int32_t i = 0; i < n; ++i) {
      auto* e = NewRecord<ProcReader>();
      e->imports.Init();
      if (i > 0) {
        s->ReadInt32(e->objNo);
        NC_ASSERT(IsProcPartMode(EntryOf(objects, e->objNo)->mode));
      }
      s->ReadInt32(e->offset);
      procTable[static_cast<std::size_t>(i)] = e;
    }
    bodyDataStart = s->GetPos();
    tableRead = true;
  }
  std::int32_t k = Nat(s);
  if (k > 0) {
    bodyObjects.assign(CheckedCount(k, s), nullptr);
    bodyObjectTotal = k;
    struct_rec* mt = nc::Nil(m->type);
    object_rec* list = nullptr;
    object_rec** tail = &list;
    for (object_rec* o = ReadObject(); o != nullptr; o = ReadObject()) {
      o->host = mt;
      o->lev = 0;
      EnterAt(bodyObjects, static_cast<std::int64_t>(o->number) - objectBase, o, bodyObjects.size());
      *tail = o;
      tail = &o->next;
    }
    mt->locals = list;
  }
  if (close) CloseBodyFile();
}

bool SymReader_desc::HasProcTable() { return !Failed() && !procTable.empty(); }

std::int32_t SymReader_desc::FindProcEntry(std::int32_t objNo) {
  if (Failed()) return -1;
  for (std::size_t i = 1; i < procTable.size(); ++i)
    if (procTable[i] != nullptr && procTable[i]->objNo == objNo) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t FindProcEntry(SymReader_desc* r, object_rec* proc) {
  return nc::Nil(r)->FindProcEntry(nc::Nil(proc)->number);
}

// ---------------------------------------------------------------------------
// Reading bodies

void SymReader_desc::ReadProcBody(object_rec* p, std::int32_t entry) {
  nc::Nil(p);
  if (p->val != nullptr) return;
  ProcReader* e = EntryOf(procTable, entry);
  if ((p->xtags & xtagNoBody) != 0 || (inMemory && e->ramCopy == nullptr)) {
    GiveEmptyProcBody(p);
    return;
  }
  currentReader = this;
  std::int32_t nodeCount = 0;
  std::int32_t localCount = 0;
  if (!inMemory) {
    NC_ASSERT(bodyOpen);
    xiFiles::SymFileDesc* s = bodyStream;
    s->SetPos(e->offset);
    ++e->reads;
    e->importModules.clear();
    for (std::int32_t k = Nat(s); k != 0; k = Nat(s)) {
      std::int32_t n = ImportedModule(k);
      CallLookupHook(n);
      e->importModules.push_back(n);
    }
    stream = s;
    nodeCount = Nat(s);
    localCount = Nat(s);
  } else {
    e->imports.ForEach([](std::int32_t n) { CallLookupHook(n); });
    stream = OpenRamForRead(e->ramCopy);
    stream->SetPosFileName(positionFile);
    nodeCount = e->nodeCount;
    localCount = e->localCount;
  }
  nodes.assign(CheckedCount(nodeCount, stream), nullptr);
  localObjects.assign(CheckedCount(localCount, stream), nullptr);
  struct_rec* pt = nc::Nil(p->type);
  std::int32_t next = 1;
  for (object_rec* o = pt->members; o != nullptr; o = o->next) {
    o->number = next;
    EnterAt(localObjects, next, o, localObjects.size());
    ++next;
  }
  object_rec* locals = nullptr;
  object_rec** tail = &locals;
  for (object_rec* o = ReadObject(); o != nullptr; o = ReadObject()) {
    o->host = pt;
    o->lev = static_cast<std::uint8_t>(nc::Nil(pt->obj)->lev + 1);
    EnterAt(localObjects, o->number, o, localObjects.size());
    *tail = o;
    tail = &o->next;
  }
  if (locals != nullptr) pt->locals = locals;
  GiveEmptyProcBody(p);
  nodeCounter = 1;
  bodyProc = p;
  node_rec* body = ReadNode();
  bodyProc = nullptr;
  p->val->r = body;
  FinishNodes(this);
  if (body != nullptr) {
    NC_ASSERT(body->mode == nd_block);
    body->obj = p;
  }
  // Local objects the body never named are not kept.
  object_rec** link = &pt->locals;
  while (*link != nullptr) {
    object_rec* o = *link;
    if (o->memberNo < 0) {
      *link = o->next;
      o->next = nullptr;
    } else {
      o->memberNo = -1;
      link = &o->next;
    }
  }
  localObjects.clear();
  if (!inMemory) {
    stream = nullptr;
    if (e->reads >= storeOpts.optLockBod) LockBody(entry);
  } else {
    stream->Close();
    stream = nullptr;
  }
}

void SymReader_desc::ReadModuleBody() {
  object_rec* m = ModuleObject(mno);
  if ((m->xtags & xtagNoBody) != 0 && (m->xtags & xtagModuleBody) == 0) {
    if (m->val == nullptr) GiveEmptyModuleBody(m);
    return;
  }
  if (!HasProcTable()) return;
  currentReader = this;
  ProcReader* e = EntryOf(procTable, 0);
  std::int32_t nodeCount = 0;
  if (!inMemory) {
    // A module without a body has offset 0: there is nothing to read.
    if (e->offset == 0 || !bodyOpen) {
      if (m->val == nullptr) GiveEmptyModuleBody(m);
      return;
    }
    xiFiles::SymFileDesc* s = bodyStream;
    s->SetPos(e->offset);
    for (std::int32_t k = Nat(s); k != 0; k = Nat(s)) CallLookupHook(ImportedModule(k));
    stream = s;
    std::int32_t c = Nat(s);
    if (c > 0 && bodyObjects.size() < static_cast<std::size_t>(c)) bodyObjects.resize(CheckedCount(c, s), nullptr);
    nodeCount = Nat(s);
    struct_rec* mt = nc::Nil(m->type);
    object_rec** tail = &mt->locals;
    while (*tail != nullptr) tail = &(*tail)->next;
    for (object_rec* o = ReadObject(); o != nullptr; o = ReadObject()) {
      o->host = mt;
      o->lev = 0;
      EnterAt(bodyObjects, static_cast<std::int64_t>(o->number) - objectBase, o, bodyObjects.size());
      *tail = o;
      tail = &o->next;
    }
  } else {
    if (e->ramCopy == nullptr) {
      if (m->val == nullptr) GiveEmptyModuleBody(m);
      return;
    }
    e->imports.ForEach([](std::int32_t n) { CallLookupHook(n); });
    stream = OpenRamForRead(e->ramCopy);
    stream->SetPosFileName(positionFile);
    nodeCount = e->nodeCount;
  }
  nodes.assign(CheckedCount(nodeCount, stream), nullptr);
  if (m->val == nullptr) GiveEmptyModuleBody(m);
  nodeCounter = 1;
  node_rec* init = ReadNode();
  if (object_rec* o = FirstInitObject(m)) o->val = nc::Nil(init);
  m->val->r = ReadNode();
  FinishNodes(this);
  if (inMemory) stream->Close();
  stream = nullptr;
}

// ---------------------------------------------------------------------------
// Locking and finishing

void LockImports(SymReader_desc* r, std::int32_t entry) {
  for (std::int32_t n : EntryOf(nc::Nil(r)->procTable, entry)->importModules) LockModule(n);
}

void SymReader_desc::LockBody(std::int32_t entry) {
  ProcReader* e = EntryOf(procTable, entry);
  if (e->locked || inMemory) return;
  LockModule(mno);
  e->locked = true;
  LockImports(this, entry);
}

void DropProcBody(SymReader_desc* r, object_rec* proc, std::int32_t entry) {
  nc::Nil(proc);
  if (EntryOf(nc::Nil(r)->procTable, entry)->locked) return;
  proc->val = nullptr;
  struct_rec* pt = nc::Nil(proc->type);
  pt->locals = nullptr;
  ClearTypeScope(pt);
}

void ReaderFinish(std::int32_t mno) {
  WriterToReader(mno);
  SymIO_desc* e = nc::Nil(IOEntry(mno));
  auto* r = nc::Guard<SymReader_desc>(e);
  if (r->Failed()) return;
  for (std::size_t i = 1; i < r->procTable.size(); ++i) {
    ProcReader* p = nc::Nil(r->procTable[i]);
    if (r->inMemory) p->locked = false;
    DropProcBody(r, EntryOf(r->objects, p->objNo), static_cast<std::int32_t>(i));
  }
  object_rec* m = ModuleObject(mno);
  m->val = nullptr;
  struct_rec* mt = nc::Nil(m->type);
  if (!r->inMemory) {
    bool anyLocked = false;
    for (ProcReader* p : r->procTable) anyLocked = anyLocked || (p != nullptr && p->locked);
    if (r->bodyObjects.empty()) {
      mt->locals = nullptr;
    } else if (!anyLocked) {
      std::fill(r->bodyObjects.begin(), r->bodyObjects.end(), nullptr);
      mt->locals = nullptr;
      r->bodiesActive = false;
    } else {
      for (std::size_t i = static_cast<std::size_t>(r->bodyObjectTotal > 0 ? r->bodyObjectTotal : 0);
           i < r->bodyObjects.size(); ++i)
        r->bodyObjects[i] = nullptr;
      object_rec** link = &mt->locals;
      while (*link != nullptr) {
        object_rec* o = *link;
        if (static_cast<std::int64_t>(o->number) - r->objectBase < r->bodyObjectTotal) {
          link = &o->next;
        } else {
          *link = o->next;
          o->next = nullptr;
        }
      }
    }
  }
  r->state = 4;
}

// ---------------------------------------------------------------------------
// In-memory copies of bodies

namespace {

// A new in-memory copy opened for writing with the position file.
xiFiles::SymFileDesc* OpenCopy(SymReader_desc* r, RamFileDesc*& copy) {
  copy = NewRamSymFile();
  xiFiles::SymFileDesc* s = OpenRamForWrite(copy);
  s->SetPosFileName(r->positionFile);
  return s;
}

void CloseCopy(xiFiles::SymFileDesc* s) {
  bool keep = true;
  nc::String message;
  s->CloseNew(keep, message);
}

// Ends the copy of entry e begun with OpenCopy: the written nodes forgotten,
// their count noted and the copy closed.
void FinishCopy(SymReader_desc* r, ProcReader* e) {
  ClearWrittenNodes();
  e->nodeCount = r->nodeCounter;
  r->currentEntry = -1;
  CloseCopy(r->stream);
  r->stream = nullptr;
}

}  // namespace

void SymReader_desc::SaveProcBodyToRam(object_rec* p, std::int32_t index) {
  ProcReader* e = EntryOf(procTable, index);
  e->ramCopy = nullptr;
  if (p == nullptr || (p->xtags & xtagNoBody) != 0) return;
  currentEntry = index;
  struct_rec* pt = nc::Nil(p->type);
  std::int32_t next = 1;
  for (object_rec* list : {pt->members, pt->locals})
    for (object_rec* o = list; o != nullptr; o = o->next) o->number = next++;
  e->localCount = next;
  e->imports.Init();
  stream = OpenCopy(this, e->ramCopy);
  for (object_rec* o = pt->locals; o != nullptr; o = o->next) WriteObject(o);
  stream->WriteByte(0);
  nodeCounter = 1;
  bodyProc = p;
  WriteNode(p->val == nullptr ? nullptr : p->val->r);
  bodyProc = nullptr;
  FinishCopy(this, e);
}

void SymReader_desc::SaveModuleBodyToRam() {
  if (procTable.empty()) return;
  ProcReader* e = EntryOf(procTable, 0);
  e->ramCopy = nullptr;
  object_rec* m = ModuleObject(mno);
  if ((m->xtags & xtagNoBody) != 0 && (m->xtags & xtagModuleBody) == 0) return;
  if (HasNoModuleBody(m)) return;
  currentEntry = 0;
  e->localCount = 0;
  e->imports.Init();
  stream = OpenCopy(this, e->ramCopy);
  nodeCounter = 1;
  object_rec* init = FirstInitObject(m);
  WriteNode(init == nullptr ? nullptr : init->val);
  WriteNode(m->val == nullptr ? nullptr : m->val->r);
  FinishCopy(this, e);
}

void SymReader_desc::SaveBodiesToRam() {
  if (Failed()) return;
  if (procTable.empty()) return;
  SaveModuleBodyToRam();
  for (std::size_t i = 1; i < procTable.size(); ++i)
    SaveProcBodyToRam(EntryOf(objects, nc::Nil(procTable[i])->objNo), static_cast<std::int32_t>(i));
}

}  // namespace pcO
