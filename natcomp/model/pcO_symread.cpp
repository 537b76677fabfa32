// The symbol-file reader: bringing a module's interface back into the
// object store in stages (imports, then the header with the class types,
// then the members), the in-memory copy of the members, and the module
// procedures that make, lock and hand over readers.
//
// Every count a file states is checked against the file's length before
// anything is made for it, so that a corrupt or truncated file ends in the
// faults of the header checks, the stream's end-of-input fault or an
// internal failure, never in a huge allocation.
#include <climits>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcO_sym.h"

namespace pcO {

using namespace pcK;
using namespace pcO::sym;

namespace sym {

std::uint8_t Byte(xiFiles::SymFileDesc* s) {
  std::uint8_t b = 0;
  nc::Nil(s)->ReadByte(b);
  return b;
}

std::int32_t Nat(xiFiles::SymFileDesc* s) {
  std::int32_t x = 0;
  nc::Nil(s)->ReadNat(x);
  return x;
}

std::uint32_t Card(xiFiles::SymFileDesc* s) {
  std::uint32_t x = 0;
  nc::Nil(s)->ReadCard(x);
  return x;
}

// Every entry of a table stands for at least one byte of the stream (or a
// parameter, of which a procedure has at most a few hundred).
std::size_t CheckedCount(std::int32_t n, xiFiles::SymFileDesc* s) {
  NC_ASSERT(n >= 0);
  std::int64_t limit = static_cast<std::int64_t>(nc::Nil(s)->Length()) + 65536;
  NC_ASSERT(static_cast<std::int64_t>(n) <= limit);
  return static_cast<std::size_t>(n);
}

void EnterAt(std::vector<object_rec*>& table, std::int64_t index, object_rec* o, std::size_t limit) {
  NC_ASSERT(index >= 0 && static_cast<std::size_t>(index) < limit);
  if (table.size() <= static_cast<std::size_t>(index)) table.resize(static_cast<std::size_t>(index) + 1, nullptr);
  table[static_cast<std::size_t>(index)] = o;
}

void CallLookupHook(std::int32_t n) {
  if (nameLookupHook != nullptr) nameLookupHook(n);
}

void SetLow32(std::uint64_t& flags, std::uint32_t low) { flags = (flags & 0xFFFFFFFF00000000ull) | low; }

// The attributes flag byte of rows 10-12 and the attributes it announces.
void ReadHeaderAttrs(xiFiles::SymFileDesc* s, object_rec* o, std::int32_t genKind) {
  std::uint8_t flag = Byte(s);
  NC_ASSERT(flag <= 1);
  if (flag == 1) nc::Nil(code)->ReadObjAttrs(s, o, genKind);
}

}  // namespace sym

// ---------------------------------------------------------------------------
// Module procedures

SymReader_desc* NewSymReader() {
  auto* r = NewRecord<SymReader_desc>();
  r->currentEntry = -1;
  r->imports.Init();
  return r;
}

void AttachReader(object_rec* m) {
  nc::Nil(m);
  GrowSymTable();
  SymIO_desc*& e = symIO[static_cast<std::size_t>(nc::Idx(m->mno, symIO.size()))];
  NC_ASSERT(e == nullptr);
  SymReader_desc* r = NewSymReader();
  r->mno = m->mno;
  e = r;
}

object_rec* FindOrLoadModule(std::span<const char> name) {
  if (object_rec* m = FindGlobal(name)) return m;
  object_rec* m = NewModule(name);
  GrowSymTable();
  AttachReader(m);
  return m;
}

void TouchModule(std::int32_t mno) {
  SymIO_desc* e = IOEntry(mno);
  if (e == nullptr || nc::Is<SymWriter_desc>(e)) return;
  auto* r = nc::Guard<SymReader_desc>(e);
  if (r->state >= 4) return;
  r->ReadModule();
  struct_rec* rec = ClassRecordOf(mno);
  if (rec->base != nullptr) CallLookupHook(rec->base->mno);
  for (usage_rec* u = rec->use; u != nullptr; u = u->next)
    if (u->obj != nullptr) CallLookupHook(u->obj->mno);
  if (r->reads >= storeOpts.optLockClass && !r->inMemory) LockModule(mno);
}

void LockModule(std::int32_t mno) {
  SymReader_desc* r = ReaderOf(mno);
  if (r == nullptr || r->keep || r->inMemory) return;
  r->keep = true;
  struct_rec* rec = ClassRecordOf(mno);
  if (rec->base != nullptr) LockModule(rec->base->mno);
  for (usage_rec* u = rec->use; u != nullptr; u = u->next)
    if (u->obj != nullptr) LockModule(u->obj->mno);
}

namespace {

// The object table of a writer turned reader: every catalogued object with
// a number, at its number.
void FillObjectTable(SymReader_desc* r) {
  r->objects.assign(static_cast<std::size_t>(r->objectBase > 0 ? r->objectBase : 0), nullptr);
  struct_rec* rec = ClassRecordOf(r->mno);
  for (object_rec* list : {rec->locals, rec->members, nc::Nil(ModuleObject(r->mno)->type)->members})
    for (object_rec* o = list; o != nullptr; o = o->next)
      if (IsCatalogMode(o->mode) && o->number > 0 && o->number < r->objectBase)
        r->objects[static_cast<std::size_t>(o->number)] = o;
}

// The attribute table of the module, made with n + 4 entries when it has
// none, or grown to that many.
void MakeAttrTable(std::int32_t mno, std::int32_t n) {
  if (mno < 0) return;
  if (attrTables.size() <= static_cast<std::size_t>(mno)) attrTables.resize(static_cast<std::size_t>(mno) + 1);
  auto& t = attrTables[static_cast<std::size_t>(mno)];
  std::size_t want = static_cast<std::size_t>(n > 0 ? n : 0) + 4;
  if (t.size() < want) t.resize(want, 0);
}

}  // namespace

void WriterToReader(std::int32_t mno) {
  SymIO_desc* e = IOEntry(mno);
  if (e == nullptr) return;
  if (!nc::Is<SymWriter_desc>(e)) {
    nc::Guard<SymReader_desc>(e);
    return;
  }
  auto* w = nc::Guard<SymWriter_desc>(e);
  SymReader_desc* r = NewSymReader();
  r->key = w->key;
  r->mno = w->mno;
  r->imports = w->imports;
  r->symFile = w->symFile;
  r->bodyFile = w->bodyFile;
  r->objectBase = w->objectBase;
  r->positionFile = w->positionFile;
  r->bodyDataStart = w->bodyDataStart;
  r->bodyObjectTotal = w->bodyObjectTotal;
  r->headerEnd = w->headerEnd;
  r->noBodies = w->noBodies;
  if (!w->noBodies && !w->bodies.empty()) {
    for (BodyWriter* b : w->bodies) {
      auto* p = NewRecord<ProcReader>();
      p->offset = b->offset;
      p->objNo = b->proc == nullptr ? 0 : b->proc->number;
      p->imports.Init();
      r->procTable.push_back(p);
    }
    r->tableRead = true;
  }
  r->keep = false;
  FillObjectTable(r);
  MakeAttrTable(mno, r->objectBase);
  r->state = 4;
  symIO[static_cast<std::size_t>(mno)] = r;
}

RamFileDesc* NewRamSymFile() { return NewRamFile(); }

xiFiles::SymFileDesc* OpenRamForRead(RamFileDesc* file) {
  nc::Nil(file)->Reset();
  xiFiles::SymManagerDesc* manager = nc::Nil(xiFiles::symManager);
  manager->NewSymFile(file, false, false);
  return nc::Nil(manager->file);
}

xiFiles::SymFileDesc* OpenRamForWrite(RamFileDesc* file) {
  nc::Nil(file)->Reset();
  xiFiles::SymManagerDesc* manager = nc::Nil(xiFiles::symManager);
  manager->NewSymFile(file, true, false);
  return nc::Nil(manager->file);
}

// ---------------------------------------------------------------------------
// Opening and closing

std::int32_t SymReader_desc::ImportIndex(std::int32_t module) {
  if (!inMemory) return imports.IndexOf(mno, module);
  if (currentEntry > 0) EntryOf(procTable, currentEntry)->imports.Add(module);
  return module;
}

std::int32_t SymReader_desc::ImportedModule(std::int32_t index) {
  if (inMemory) return index;
  return imports.Get(index);
}

namespace {

void ReadSymHeader(SymReader_desc* r) {
  xiFiles::SymFileDesc* s = r->stream;
  nc::String name = r->symFile->name;
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  std::int32_t magic = 0;
  s->ReadInt(magic);
  if (magic != kSymMagic) errors->FaultMsg(importPosition, kFaultBadMagic, nc::Args{name});
  std::int32_t version = 0;
  s->ReadInt(version);
  if (version != kSymVersion) errors->FaultMsg(importPosition, kFaultBadVersion, nc::Args{name, version, 38});
  std::int32_t k = 0;
  s->ReadInt(k);
  k = static_cast<std::int32_t>(static_cast<std::uint32_t>(k) + 300u);
  r->genKind = k;
  const std::int64_t bit = static_cast<std::int64_t>(k) - 334;
  const bool accepted = bit >= 0 && bit < 32 && (nc::Nil(code)->acceptedKinds & (1u << bit)) != 0;
  if (!accepted) {
    if (k == 335) errors->FaultMsg(importPosition, kFaultOtherGenerator, nc::Args{name, "Native TAV"});
    else if (k == 334) errors->FaultMsg(importPosition, kFaultOtherGenerator, nc::Args{name, "TAV-C"});
    else errors->FaultMsg(importPosition, kFaultUnknownGenerator, nc::Args{k, name});
  }
  s->ReadBytes4(&r->key);
}

}  // namespace

void SymReader_desc::OpenSymReader() {
  if (open) {
    stream = file;
    return;
  }
  if (symFile == nullptr) symFile = NewFileDescRec(Text(ModuleFileName(ModuleObject(mno), "SYM", "sym")));
  xiFiles::SymFileDesc* f = symFile->Open(true);
  if (storeOpts.optShowFoundSym && symFile->name && f != nullptr) Info("Found sym: '%s'\n", nc::Args{symFile->name});
  stream = f;
  // A file that cannot be opened was reported; the reading stages then
  // leave the module as it is.
  if (f == nullptr) return;
  file = f;
  open = true;
  if (savedPosition != 0) f->SetPos(savedPosition);
  else ReadSymHeader(this);
}

void SymReader_desc::CloseSymReader() {
  if (!open) return;
  savedPosition = file->GetPos();
  file->Close();
  open = false;
  file = nullptr;
  stream = nullptr;
}

// ---------------------------------------------------------------------------
// Imports, header, members

void SymReader_desc::ReadImports(bool close) {
  if (state >= 2) return;
  OpenSymReader();
  if (stream == nullptr) {
    state = 2;
    return;
  }
  xiFiles::SymFileDesc* s = stream;
  std::int32_t c = Nat(s);
  if (c > 0) {
    imports.mods.assign(1, INT_MIN);
    imports.count = 0;
    for (std::int32_t i = 1; i < c && s->res == xiFiles::kDone; ++i) {
      nc::String name = ReadName();
      object_rec* x = FindOrLoadModule(Text(name));
      imports.mods.push_back(x->mno);
      imports.count = i;
      std::int32_t k = Nat(s);
      struct_rec* xt = nc::Nil(x->type);
      if (xt->len == 0) xt->len = k;
      else if (xt->len != k)
        nc::Nil(xiEnv::errors)->WarningMsg(xiEnv::nullPos, kWarnImportKey, nc::Args{x->name, symFile->name});
    }
  }
  object_rec* m = ModuleObject(mno);
  usage_rec** tail = &nc::Nil(m->type)->use;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (std::int32_t k = Nat(s); k != 0; k = Nat(s)) {
    auto* u = NewRecord<usage_rec>();
    u->obj = ModuleObject(ImportedModule(k));
    u->flags = Card(s);
    *tail = u;
    tail = &u->next;
  }
  std::uint8_t flags = Byte(s);
  if ((flags & 1) != 0) m->xtags |= 0x10000000u;
  if ((flags & 2) != 0) m->xtags |= 0x4000000u;
  if ((flags & 4) != 0) m->xtags |= 0x40000000u;
  if ((flags & 8) != 0) m->tags |= 0x1000000u;
  if ((flags & 16) != 0) m->tags |= 0x40000u;
  state = 2;
  if (close) CloseSymReader();
}

void SymReader_desc::ReadModuleHeader() {
  if (state >= 3) {
    if (stream != nullptr && !stream->posFileName) stream->SetPosFileName(positionFile);
    return;
  }
  state = 3;
  if (stream == nullptr) return;
  nc::String f = ReadName();
  stream->SetPosFileName(f);
  positionFile = f;
  ReadModuleObject(ModuleObject(mno));
  struct_rec* ptr = ClassPointerTypeOf(mno);
  ReadClassPtrObject(nc::Nil(ptr->obj));
  ReadClassObject(nc::Nil(nc::Nil(ptr->base)->obj));
  headerEnd = stream->GetPos();
}

void SymReader_desc::ReadModuleObject(object_rec* m) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  nc::String name = ReadName();
  NC_ASSERT(nc::TextOf(Text(name)) == nc::TextOf(Text(m->name)));
  auto* e = nc::Guard<eobject_rec>(m);
  e->descriptor = ReadName();
  m->lang = Byte(s);
  m->tags = Card(s);
  m->xtags = Card(s);
  struct_rec* ptr = ClassPointerTypeOf(mno);
  nc::Nil(ptr->obj)->xtags = m->xtags;
  if ((m->xtags & xtag_interface) != 0) FakeObjectTypeOf(mno);
  TPOS pos;
  s->ReadPos(pos);
  m->pos = pos;
  SetModulePositions(m, pos);
  ReadHeaderAttrs(s, m, genKind);
  struct_rec* mt = nc::Nil(m->type);
  mt->lang = Byte(s);
  mt->align = Byte(s);
  SetLow32(mt->flags, Card(s));
  std::int32_t key = 0;
  s->ReadInt(key);
  if (mt->len == 0) mt->len = key;
  else if (mt->len != key)
    nc::Nil(xiEnv::errors)->FaultMsg(importPosition, kFaultModuleKey, nc::Args{symFile == nullptr ? java.emptyName : symFile->name});
}

void SymReader_desc::ReadClassPtrObject(object_rec* o) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  ReadHeaderAttrs(s, o, genKind);
  SetLow32(nc::Nil(o->type)->flags, Card(s));
}

void SymReader_desc::ReadClassObject(object_rec* o) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  o->xtags = Card(s);
  o->tags = Card(s);
  ReadHeaderAttrs(s, o, genKind);
  struct_rec* rec = nc::Nil(o->type);
  SetLow32(rec->flags, Card(s));
  rec->lang = Byte(s);
  rec->align = Byte(s);
  rec->extent = Nat(s);
  rec->len = Nat(s);
  std::int32_t base = Nat(s);
  rec->base = base == 0 ? nullptr : ClassRecordOf(ImportedModule(base));
  usage_rec** tail = &rec->use;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (std::int32_t k = Nat(s); k != 0; k = Nat(s)) {
    auto* u = NewRecord<usage_rec>();
    u->obj = nc::Nil(ClassRecordOf(ImportedModule(k))->obj);
    u->flags = Card(s);
    *tail = u;
    tail = &u->next;
  }
}

namespace {

// Appends every object the reader gives to the list, entering each into
// the object table (and with declare into the host's scope).
void ReadObjectList(SymReader_desc* r, object_rec*& list, struct_rec* host, bool declare) {
  object_rec** tail = &list;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (object_rec* o = r->ReadObject(); o != nullptr; o = r->ReadObject()) {
    EnterAt(r->objects, o->number, o, static_cast<std::size_t>(r->objectBase > 0 ? r->objectBase : 0));
    o->lev = 0;
    o->host = host;
    *tail = o;
    tail = &o->next;
    if (declare) DeclareObject(host, o);
  }
}

}  // namespace

void SymReader_desc::ReadModule() {
  if (state > 3) return;
  SymReader_desc* saved = currentReader;
  currentReader = this;
  object_rec* m = ModuleObject(mno);
  struct_rec* mt = nc::Nil(m->type);
  struct_rec* rec = ClassRecordOf(mno);
  if (inMemory) {
    NC_ASSERT(!objects.empty());
    if (objects.size() < static_cast<std::size_t>(objectBase)) objects.resize(static_cast<std::size_t>(objectBase), nullptr);
    MakeAttrTable(mno, objectBase);
    stream = OpenRamForRead(membersCopy);
    stream->SetPosFileName(positionFile);
  } else {
    ++reads;
    ReadImports(false);
    OpenSymReader();
    ReadModuleHeader();
    if (stream == nullptr) {
      state = 4;
      currentReader = saved;
      return;
    }
    objectBase = Nat(stream);
    objects.assign(CheckedCount(objectBase, stream), nullptr);
    if (mno >= 0 && (attrTables.size() <= static_cast<std::size_t>(mno) || attrTables[static_cast<std::size_t>(mno)].empty()))
      MakeAttrTable(mno, objectBase);
  }
  state = 4;
  ReadObjectList(this, mt->members, mt, true);
  ReadObjectList(this, rec->locals, rec, true);
  ReadObjectList(this, rec->members, rec, true);
  if (!inMemory) {
    CloseSymReader();
  } else {
    ReadObjectList(this, mt->locals, mt, false);
    stream->Close();
    stream = nullptr;
  }
  if (attributesOn && mno >= 0 && static_cast<std::size_t>(mno) < attrTables.size()) {
    const auto& table = attrTables[static_cast<std::size_t>(mno)];
    for (object_rec* o : objects) {
      if (o == nullptr || o->number < 0 || static_cast<std::size_t>(o->number) + 4 >= table.size()) continue;
      std::uint32_t w = table[static_cast<std::size_t>(o->number) + 4];
      if ((w & 0x2000000u) != 0) o->xtags |= 0x4000000u;
      if ((w & 0x4000000u) != 0) o->xtags |= 0x10u;
      if ((w & 0x8000000u) != 0) o->tags |= 0x4000000u;
    }
  }
  currentReader = saved;
}

void SymReader_desc::NumberReaderObjects() {
  NC_ASSERT(state >= 3 && inMemory);
  struct_rec* mt = nc::Nil(ModuleObject(mno)->type);
  struct_rec* rec = ClassRecordOf(mno);
  for (object_rec* list : {rec->locals, rec->members, mt->members, mt->locals})
    for (object_rec* o = list; o != nullptr; o = o->next)
      if (IsCatalogMode(o->mode) && o->number == 0) o->number = objectBase++;
}

void SymReader_desc::SaveMembersToRam() {
  NC_ASSERT(inMemory);
  NumberReaderObjects();
  struct_rec* mt = nc::Nil(ModuleObject(mno)->type);
  struct_rec* rec = ClassRecordOf(mno);
  for (object_rec* list : {mt->members, rec->locals, rec->members, mt->locals}) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      if (o->number > 0) WriteObject(o);
      else NC_ASSERT(o->number < 0 && o->mode == ob_type);
    }
    nc::Nil(stream)->WriteByte(0);
  }
}

// ---------------------------------------------------------------------------
// Records

object_rec* SymReader_desc::ReadObject() {
  Nesting depth;
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  std::uint8_t tag = Byte(s);
  if (tag == 0) return nullptr;
  const std::uint8_t mode = tag & 0x3F;
  const bool hasValue = (tag & 0x40) != 0;
  NC_ASSERT(mode > ob_inv && mode < kObjectModes);
  object_rec* o = nullptr;
  NewObjectNoPos(o, mode);
  o->mno = mno;
  o->memberNo = -1;
  o->number = Nat(s);
  o->lang = Byte(s);
  o->tags = Card(s);
  o->xtags = Card(s);
  s->ReadPos(o->pos);
  o->name = ReadName();
  if ((tag & 0x80) != 0) nc::Nil(code)->ReadObjAttrs(s, o, genKind);
  if (IsProcPartMode(mode)) {
    NC_ASSERT(!hasValue);
    ReadProcPart(o);
  } else {
    if ((o->xtags & xtagDescriptor) != 0) nc::Guard<eobject_rec>(o)->descriptor = ReadName();
    o->type = ReadTypeRef();
    if (hasValue) {
      node_rec* v = nullptr;
      NewNodeNoPos(v, nd_value);
      v->type = ReadTypeRef();
      v->val = nc::Nil(pcK::value)->read_value(s, [this]() -> irobject_rec* { return ReadTypeRef(); });
      o->val = v;
    }
  }
  if ((o->xtags & xtagInitObject) != 0) {
    struct_rec* t = nc::Nil(o->type);
    t->min = java.zeroValue;
    t->max = nc::Nil(pcK::value)->new_value(xiEnv::nullPos, java.intType);
    nc::Nil(t->max)->set_integer(t->len - 1);
  }
  return o;
}

void SymReader_desc::ReadProcPart(object_rec* o) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  auto* e = nc::Guard<eobject_rec>(o);
  e->descriptor = ReadName();
  struct_rec* t = nullptr;
  NewStructNoPos(t, ty_proctype);
  t->pos = o->pos;
  t->lang = o->lang;
  t->obj = o;
  t->mno = o->mno;
  o->type = t;
  t->lang = Byte(s);
  t->align = Byte(s);
  SetLow32(t->flags, Card(s));
  s->ReadInt(t->len);
  t->extent = Nat(s);
  object_rec** tail = &t->members;
  for (;;) {
    std::uint8_t next = 0;
    s->PeekByte(next);
    object_rec* p = nullptr;
    if (next == kEnvParamByte || next == kThisParamByte) {
      Byte(s);
      p = next == kEnvParamByte ? NewEnvParam(o) : NewThisParam(o);
    } else {
      p = ReadObject();
      if (p == nullptr) break;
      p->host = t;
      p->lev = static_cast<std::uint8_t>(o->lev + 1);
      p->mno = mno;
    }
    *tail = p;
    tail = &p->next;
  }
  t->base = ReadTypeRef();
  usage_rec** use = &t->use;
  for (object_rec* x = ReadObjRef(); x != nullptr; x = ReadObjRef()) {
    auto* u = NewRecord<usage_rec>();
    u->obj = x;
    u->flags = Card(s);
    *use = u;
    use = &u->next;
  }
  std::uint8_t attachment = Byte(s);
  NC_ASSERT(attachment <= 1);
  if (attachment == 1) nc::Nil(code)->ReaderHook(s, t, genKind);
}

struct_rec* SymReader_desc::ReadTypeRef() {
  Nesting depth;
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  std::uint8_t b = Byte(s);
  if (b == 0) return nullptr;
  if (b == kProcTypeRef) return nc::Nil(nc::Nil(ReadObjRef())->type);
  std::int32_t d = 0;
  while (b == 0x80) {
    d += 2;
    NC_ASSERT(d <= 255);
    b = Byte(s);
  }
  if (b >= 0x40) {
    d += b >> 6;
    b &= 0x3F;
  }
  NC_ASSERT(b != 0 && b != kProcTypeRef && d <= 255);
  struct_rec* t = nullptr;
  auto standard = [](std::int32_t k) {
    NC_ASSERT(k >= 1 && k <= kStdTypes);
    return nc::Nil(systemTypes[static_cast<std::size_t>(k)]);
  };
  if (b >= kArrayRef) {
    std::int32_t len = Nat(s);
    struct_rec* elem = b == kArrayRef ? ReadTypeRef() : standard(b - kArrayRef);
    // The array's size in bytes is computed from these numbers later: it
    // must be one the 32-bit target can hold.
    std::int32_t elemSize = nc::Nil(pcK::code)->TypeSize(2, elem);
    NC_ASSERT(len >= 0 && (elemSize <= 0 || static_cast<std::int64_t>(elemSize) * len <= INT32_MAX));
    NewStructNoPos(t, ty_array);
    t->base = elem;
    t->len = len;
    t->inx = java.intType;
    t->mno = nc::Nil(java.systemModule)->mno;
  } else if (b >= kOwnClassPtr) {
    switch (b) {
      case kOwnClassPtr: t = ClassPointerTypeOf(mno); break;
      case kOwnClassPtr + 1: t = ClassRecordOf(mno); break;
      case kOwnClassPtr + 2: t = FakeObjectTypeOf(mno); break;
      case kOtherClassPtr: t = ClassPointerTypeOf(ImportedModule(Nat(s))); break;
      case kOtherClassPtr + 1: t = ClassRecordOf(ImportedModule(Nat(s))); break;
      case kOtherClassPtr + 2: t = FakeObjectTypeOf(ImportedModule(Nat(s))); break;
      case kPointerRef:
        NewStructNoPos(t, ty_pointer);
        t->base = ReadTypeRef();
        t->mno = nc::Nil(java.systemModule)->mno;
        break;
      default:  // kOpenArrayRef
        NewStructNoPos(t, ty_array_of);
        t->base = ReadTypeRef();
        t->inx = java.intType;
        t->len = 1;
        t->mno = nc::Nil(java.systemModule)->mno;
        break;
    }
  } else {
    t = standard(b);
  }
  if (d > 0) t = GetArrDesc(nc::Nil(t), d);
  return t;
}

object_rec* SymReader_desc::ReadObjRef() {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  std::uint8_t b = Byte(s);
  auto standardObject = [](std::int32_t n, std::int32_t which) -> object_rec* {
    switch (which) {
      case 0: return ModuleObject(n);
      case 1: return nc::Nil(ClassPointerTypeOf(n)->obj);
      case 2: return nc::Nil(ClassRecordOf(n)->obj);
      default: return nc::Nil(FakeObjectTypeOf(n)->obj);
    }
  };
  switch (b) {
    case 0:
      return nullptr;
    case kOwnStdObj: case kOwnStdObj + 1: case kOwnStdObj + 2: case kOwnStdObj + 3:
      return standardObject(mno, b - kOwnStdObj);
    case kOtherStdObj: case kOtherStdObj + 1: case kOtherStdObj + 2: case kOtherStdObj + 3:
      return standardObject(ImportedModule(Nat(s)), b - kOtherStdObj);
    case kOwnObj:
      return EntryOf(objects, Nat(s));
    case kOtherObj: {
      std::int32_t n = ImportedModule(Nat(s));
      SymReader_desc* other = nc::Nil(ReaderOf(n));
      return EntryOf(other->objects, Nat(s));
    }
    case kBodyObj:
      return EntryOf(bodyObjects, Nat(s));
    case kLocalObj: {
      object_rec* o = EntryOf(localObjects, Nat(s));
      o->memberNo = 1;
      return o;
    }
    default:
      NC_FAIL(100);
  }
}

node_rec* SymReader_desc::ReadNode() {
  Nesting depth;
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  node_rec* head = nullptr;
  node_rec* prev = nullptr;
  std::vector<node_rec*> withPos;
  std::uint8_t tag = Byte(s);
  // A statement list is read along next without recursion; the positions
  // follow the whole list, innermost first.
  for (;;) {
    node_rec* n = nullptr;
    if (tag == 1) {
      n = EntryOf(nodes, Nat(s));
    } else if (tag != 0) {
      const std::uint8_t mode = tag & 0x3F;
      NC_ASSERT(IsNodeMode(mode));
      NewNodeNoPos(n, mode);
      n->number = nodeCounter;
      NC_ASSERT(nodeCounter >= 1 && static_cast<std::size_t>(nodeCounter) < nodes.size());
      nodes[static_cast<std::size_t>(nodeCounter)] = n;
      ++nodeCounter;
      n->nflags = 0;
      n->type = java.voidType;
      if (HasNodeFlags(mode)) n->nflags = Card(s);
      auto typeOfObj = [n] {
        if (n->obj != nullptr && n->obj->type != nullptr) n->type = n->obj->type;
      };
      auto baseOfLeft = [n] {
        if (n->l != nullptr && n->l->type != nullptr && n->l->type->base != nullptr) n->type = n->l->type->base;
      };
      auto objOfType = [n] {
        if (n->type != nullptr && n->type->obj != nullptr) n->obj = n->type->obj;
      };
      auto val = [&] {
        std::uint8_t flag = Byte(s);
        NC_ASSERT(flag <= 1);
        if (flag == 1) n->val = nc::Nil(pcK::value)->read_value(s, [this]() -> irobject_rec* { return ReadTypeRef(); });
      };
      auto operatorType = [&] {
        if (InComparisonSet(n->sub)) n->type = java.booleanType;
        else if (n->sub == su_length) n->type = java.intType;
        else if (InOperandSet(n->sub)) n->type = n->l != nullptr ? n->l->type : java.voidType;
      };
      switch (mode) {
        case nd_var: n->obj = ReadObjRef(); typeOfObj(); break;
        case nd_sproc:
          n->sub = Byte(s);
          n->type = InComparisonSet(n->sub) ? java.booleanType : ReadTypeRef();
          n->r = ReadNode();
          break;
        case nd_method: case nd_field: n->obj = ReadObjRef(); typeOfObj(); n->l = ReadNode(); break;
        case nd_type: n->type = ReadTypeRef(); objOfType(); break;
        case nd_index: n->l = ReadNode(); n->r = ReadNode(); baseOfLeft(); break;
        case nd_deref: n->l = ReadNode(); baseOfLeft(); break;
        case nd_eval: case nd_goto: n->l = ReadNode(); break;
        case nd_guard: n->type = ReadTypeRef(); objOfType(); n->l = ReadNode(); break;
        case nd_aggregate: n->type = ReadTypeRef(); n->l = ReadNode(); break;
        case nd_binary:
          n->sub = Byte(s);
          if (!InComparisonSet(n->sub) && !InOperandSet(n->sub)) n->type = ReadTypeRef();
          n->l = ReadNode();
          n->r = ReadNode();
          operatorType();
          break;
        case nd_unary:
          n->sub = Byte(s);
          if (!InComparisonSet(n->sub) && !InOperandSet(n->sub)) n->type = ReadTypeRef();
          n->l = ReadNode();
          if (n->sub == su_is || n->sub == su_method_is) {
            n->obj = ReadObjRef();
            n->r = ReadNode();
          }
          operatorType();
          break;
        case nd_value:
          n->type = ReadTypeRef();
          n->val = nc::Nil(pcK::value)->read_value(s, [this]() -> irobject_rec* { return ReadTypeRef(); });
          break;
        case nd_pair: n->type = ReadTypeRef(); n->l = ReadNode(); n->r = ReadNode(); val(); break;
        case nd_node: n->l = ReadNode(); n->r = ReadNode(); val(); break;
        case nd_replace: case nd_if: n->type = ReadTypeRef(); n->l = ReadNode(); n->r = ReadNode(); break;
        case nd_call:
          n->type = ReadTypeRef();
          n->obj = ReadObjRef();
          CheckCallResult(n, n->obj, "reading", bodyProc);
          n->l = ReadNode();
          CheckMethodReceiver(n, false, bodyProc);
          n->r = ReadNode();
          CheckCallArguments(n, n->obj, "read");
          break;
        case nd_assign:
          n->type = ReadTypeRef();
          n->obj = ReadObjRef();
          n->l = ReadNode();
          n->r = ReadNode();
          break;
        case nd_while: case nd_repeat: case nd_return: case nd_case: case nd_caselse: case nd_finally:
          n->l = ReadNode();
          n->r = ReadNode();
          break;
        case nd_loop: case nd_throw: n->r = ReadNode(); break;
        case nd_for: n->l = ReadNode(); n->r = ReadNode(); n->obj = ReadObjRef(); break;
        case nd_block: n->r = ReadNode(); n->obj = ReadObjRef(); val(); break;
        case nd_except: case nd_synchron: n->obj = ReadObjRef(); n->l = ReadNode(); n->r = ReadNode(); break;
        case nd_catch: n->obj = ReadObjRef(); n->r = ReadNode(); n->type = ReadTypeRef(); break;
        default: break;  // nd_ftrap, nd_null, nd_label
      }
      if ((tag & 0x40) != 0) withPos.push_back(n);
    }
    if (prev != nullptr) prev->next = n;
    else head = n;
    if (tag <= 1 || (tag & 0x80) == 0) break;
    prev = n;
    tag = Byte(s);
  }
  for (auto it = withPos.rbegin(); it != withPos.rend(); ++it) s->ReadPos((*it)->pos);
  return head;
}

}  // namespace pcO
