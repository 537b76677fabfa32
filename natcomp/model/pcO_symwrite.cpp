// The symbol-file writer: numbering a compiled module's objects, its import
// list, the symbol file (written in compare mode, so that an unchanged file
// keeps its time stamp) and the body file with one entry per procedure
// body.
#include <climits>
#include <ctime>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcO_sym.h"

namespace pcO {

using namespace pcK;
using namespace pcO::sym;

namespace {

bool OptionOn(const char* name) {
  return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name));
}

std::int16_t ErrorCount() { return xiEnv::errors == nullptr ? 0 : xiEnv::errors->errCount; }

void Fault(std::int32_t number, const nc::Args& args) {
  nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, number, args);
}

// The output name of a module's symbol or body file, and the plain name it
// was made from.
nc::String OutputFileName(object_rec* m, const char* equation, const char* fallback, nc::String& plain) {
  nc::String base = xiFiles::EncodeCapitals(Text(m->name));
  nc::String ext = ExtensionOf(equation, fallback);
  xiFiles::FileSysDesc* fs = nc::Nil(xiFiles::fs);
  fs->MakeName(nc::Chars(""), base->span(), ext->span(), plain);
  nc::String out;
  fs->OutputName(Text(plain), out);
  return out;
}

// Opens a new file of the module for writing; NIL after fault 424.
xiFiles::SymFileDesc* OpenForWriting(const nc::String& out, bool compare) {
  xiFiles::SymManagerDesc* manager = nc::Nil(xiFiles::symManager);
  manager->file = nullptr;
  manager->OpenSymFile(Text(out), true, compare);
  if (manager->file == nullptr) Fault(kFaultCannotOpen, nc::Args{manager->message ? manager->message : out});
  return manager->file;
}

// Closes a file written with CloseNew; FALSE after fault 432.
bool CloseWritten(xiFiles::SymFileDesc* f, bool& keep) {
  nc::String message;
  f->CloseNew(keep, message);
  if (message) {
    Fault(kFaultCannotClose, nc::Args{message});
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Module procedures

void GrowSymTable() {
  if (symIO.size() < mods.size()) symIO.resize(mods.size(), nullptr);
}

SymWriter_desc* NewSymWriter() {
  auto* w = NewRecord<SymWriter_desc>();
  w->state = 0;
  w->objectBase = 0;
  w->imports.Init();
  return w;
}

void AttachWriter(object_rec* m) {
  nc::Nil(m);
  GrowSymTable();
  SymIO_desc*& e = symIO[static_cast<std::size_t>(nc::Idx(m->mno, symIO.size()))];
  NC_ASSERT(e == nullptr);
  SymWriter_desc* w = NewSymWriter();
  w->mno = m->mno;
  e = w;
}

void PrepareImport(object_rec* m) {
  nc::Nil(m);
  GrowSymTable();
  if (IOEntry(m->mno) == nullptr) AttachWriter(m);
  SymIO_desc* e = IOEntry(m->mno);
  if (!nc::Is<SymWriter_desc>(e)) {
    nc::Guard<SymReader_desc>(e);
    return;
  }
  auto* w = nc::Guard<SymWriter_desc>(e);
  if (w->state < 1) {
    NumberModuleObjects(m);
    w->objectBase = 1;
    w->state = 1;
  }
}

void NumberForeignObject(object_rec* o) {
  nc::Nil(o);
  if (!IsCatalogMode(o->mode)) return;
  SymIO_desc* e = nc::Nil(IOEntry(o->mno));
  o->number = e->objectBase;
  ++e->objectBase;
}

std::int32_t MakeSymKey() {
  std::tm base{};
  base.tm_year = 100;
  base.tm_mon = 0;
  base.tm_mday = 1;
  base.tm_isdst = -1;
  std::time_t start = std::mktime(&base);
  std::time_t now = std::time(nullptr);
  if (start == static_cast<std::time_t>(-1) || now == static_cast<std::time_t>(-1) || now < start) return 0;
  double seconds = std::difftime(now, start);
  if (seconds > static_cast<double>(UINT32_MAX)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds));
}

bool HasBody(object_rec* o) { return nc::Nil(o)->val != nullptr; }

object_rec* FirstInitObject(object_rec* m) {
  for (object_rec* o = nc::Nil(nc::Nil(m)->type)->locals; o != nullptr; o = o->next)
    if ((o->xtags & xtagInitObject) != 0) return o;
  return nullptr;
}

bool HasNoModuleBody(object_rec* m) {
  nc::Nil(m);
  return (m->val == nullptr || m->val->r == nullptr) && FirstInitObject(m) == nullptr;
}

void CatalogBodies(ObjCatalog& c, object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if (IsProcPartMode(o->mode) && HasBody(o)) c.Add(o);
}

// ---------------------------------------------------------------------------
// WriteSymFile

void WriteSymFile() {
  if (OptionOn("nosymwrite")) return;
  GrowSymTable();
  object_rec* m = ModuleObject(cur_mod);
  if (IOEntry(m->mno) == nullptr) AttachWriter(m);
  SymIO_desc* entry = nc::Nil(IOEntry(m->mno));
  NC_ASSERT(nc::Is<SymWriter_desc>(entry));
  auto* w = nc::Guard<SymWriter_desc>(entry);

  w->NumberObjects();
  w->CollectImports();
  for (std::int32_t i = 1; i <= w->imports.count; ++i) PrepareImport(ModuleObject(w->imports.Get(i)));

  nc::String plain;
  nc::String out = OutputFileName(m, "SYM", "sym", plain);
  if (xiFiles::FileDescriptorDesc* d = xiFiles::fs->Find(Text(plain)); d != nullptr && d->Exists()) {
    nc::String found = d->Name();
    if (nc::TextOf(Text(found)) != nc::TextOf(Text(out))) {
      nc::String source = xiEnv::info != nullptr && xiEnv::info->sourceName ? xiEnv::info->sourceName : nc::StrOf("");
      Fault(kFaultSymElsewhere, nc::Args{source, found});
    }
  }
  xiFiles::SymFileDesc* file = OpenForWriting(out, true);
  w->symFile = NewFileDescRec(Text(out));
  w->stream = file;
  w->key = MakeSymKey();
  if (file != nullptr) {
    file->WriteInt(kSymMagic);
    file->WriteInt(kSymVersion);
    file->WriteInt(nc::Nil(code)->kind + genKindOffset);
    file->WriteBytes4(&w->key);
    w->genKind = code->kind;
    w->state = 3;
    w->WriteModule();
    bool keep = OptionOn("CHANGESYM") && ErrorCount() == 0;
    if (CloseWritten(file, keep)) {
      const bool changed = file->write;
      if (xiEnv::info != nullptr) xiEnv::info->firstFlag = keep && changed;
      if (changed && ErrorCount() == 0 && !keep) Fault(kFaultSymChanged, nc::Args{});
      // Unchanged: the module goes on with the key the old file holds.
      if (!changed) nc::Nil(m->type)->len = file->scratch;
    }
  }
  w->stream = nullptr;
  if (storeOpts.optWriteBodies) w->WriteProcBodies();
  if (storeOpts.optDrop) {
    ReaderFinish(m->mno);
    DropModuleSyms(m->mno);
  }
}

// ---------------------------------------------------------------------------
// Writer operations

void SymWriter_desc::NumberObjects() {
  object_rec* m = ModuleObject(mno);
  if (state == 0) PrepareImport(m);
  struct_rec* rec = ClassRecordOf(mno);
  for (object_rec* list : {rec->locals, rec->members, nc::Nil(m->type)->members}) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      if (IsCatalogMode(o->mode) && o->number == 0) {
        o->number = objectBase;
        ++objectBase;
      }
    }
  }
}

void SymWriter_desc::WriteModule() {
  WriteImports();
  WriteModuleHeader();
  stream->WriteNat(objectBase);
  object_rec* m = ModuleObject(mno);
  struct_rec* rec = ClassRecordOf(mno);
  for (object_rec* list : {nc::Nil(m->type)->members, rec->locals, rec->members}) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      if (o->number > 0) {
        WriteObject(o);
      } else {
        NC_ASSERT(o->number < 0 && o->mode == ob_type);
      }
    }
    stream->WriteByte(0);
  }
}

void SymWriter_desc::WriteImports() {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  object_rec* m = ModuleObject(mno);
  s->WriteNat(imports.count + 1);
  for (std::int32_t i = 1; i <= imports.count; ++i) {
    object_rec* x = ModuleObject(imports.Get(i));
    WriteName(x->name);
    // The key is a 32-bit word: written as such so that every key reads back.
    s->WriteNum(static_cast<std::uint32_t>(nc::Nil(x->type)->len));
  }
  for (usage_rec* u = nc::Nil(m->type)->use; u != nullptr; u = u->next) {
    NC_ASSERT(nc::Nil(u->obj)->mode == ob_module);
    s->WriteNat(ImportIndex(u->obj->mno));
    s->WriteCard(u->flags);
  }
  s->WriteNat(0);
  std::uint8_t flags = 0;
  if ((m->xtags & 0x10000000u) != 0) flags |= 1;
  if ((m->xtags & 0x4000000u) != 0) flags |= 2;
  if ((m->xtags & 0x40000000u) != 0) flags |= 4;
  if ((m->tags & 0x1000000u) != 0) flags |= 8;
  if ((m->tags & 0x40000u) != 0) flags |= 16;
  s->WriteByte(flags);
}

void SymWriter_desc::WriteModuleHeader() {
  object_rec* m = ModuleObject(mno);
  nc::String file;
  std::int32_t line = 0;
  std::int32_t col = 0;
  if (!m->pos.PosIsNull()) m->pos.PosUnpack(file, line, col);
  if (!file) file = java.emptyName;
  positionFile = file;
  stream->SetPosFileName(file);
  WriteName(file);
  WriteModuleObject(m);
  struct_rec* ptr = ClassPointerTypeOf(mno);
  WriteClassPtrObject(nc::Nil(ptr->obj));
  WriteClassObject(nc::Nil(nc::Nil(ptr->base)->obj));
  headerEnd = stream->GetPos();
}

namespace {

// The attributes of rows 10-12: a flag byte, then the code generator's.
void WriteHeaderAttrs(xiFiles::SymFileDesc* s, object_rec* o) {
  if (nc::Nil(code)->HasObjAttrs(o)) {
    s->WriteByte(1);
    code->WriteObjAttrs(s, o);
  } else {
    s->WriteByte(0);
  }
}

}  // namespace

void SymWriter_desc::WriteModuleObject(object_rec* m) {
  auto* e = nc::Guard<eobject_rec>(m);
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  WriteName(m->name);
  WriteName(e->descriptor);
  s->WriteByte(m->lang);
  s->WriteCard(m->tags);
  s->WriteCard(m->xtags);
  s->WritePos(m->pos);
  WriteHeaderAttrs(s, m);
  struct_rec* mt = nc::Nil(m->type);
  s->WriteByte(mt->lang);
  s->WriteByte(mt->align);
  s->WriteCard(static_cast<std::uint32_t>(mt->flags));
  s->WriteUncompared(mt->len);
}

void SymWriter_desc::WriteClassPtrObject(object_rec* o) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  WriteHeaderAttrs(s, o);
  s->WriteCard(static_cast<std::uint32_t>(nc::Nil(o->type)->flags));
}

void SymWriter_desc::WriteClassObject(object_rec* o) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  s->WriteCard(o->xtags);
  s->WriteCard(o->tags);
  WriteHeaderAttrs(s, o);
  struct_rec* rec = nc::Nil(o->type);
  s->WriteCard(static_cast<std::uint32_t>(rec->flags));
  s->WriteByte(rec->lang);
  s->WriteByte(rec->align);
  s->WriteNat(rec->extent);
  s->WriteNat(rec->len);
  s->WriteNat(rec->base == nullptr ? 0 : ImportIndex(rec->base->mno));
  for (usage_rec* u = rec->use; u != nullptr; u = u->next) {
    object_rec* i = nc::Nil(u->obj);
    NC_ASSERT(i->mode == ob_type && nc::Nil(i->type)->mode == ty_record);
    s->WriteNat(ImportIndex(i->mno));
    s->WriteCard(u->flags);
  }
  s->WriteNat(0);
}

// ---------------------------------------------------------------------------
// Body file

void SymWriter_desc::WriteProcBody(BodyWriter* e) {
  object_rec* p = nc::Nil(nc::Nil(e)->proc);
  e->partA = NewPart(256, positionFile);
  e->partB = NewPart(1024, positionFile);
  stream = e->partB;
  imports.ClearUsed();
  struct_rec* pt = nc::Nil(p->type);
  std::int32_t next = 1;
  for (object_rec* list : {pt->members, pt->locals}) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      NC_ASSERT(o->number == 0);
      o->number = next++;
    }
  }
  stream->WriteNat(next);
  for (object_rec* o = pt->locals; o != nullptr; o = o->next) WriteObject(o);
  stream->WriteByte(0);
  nodeCounter = 1;
  bodyProc = p;
  WriteNode(nc::Nil(p->val)->r);
  bodyProc = nullptr;
  ClearWrittenNodes();
  // The numbers of a body hold only within it.
  for (object_rec* list : {pt->members, pt->locals})
    for (object_rec* o = list; o != nullptr; o = o->next) o->number = 0;
  stream = e->partA;
  for (std::int32_t k = 1; k <= imports.count; ++k)
    if (imports.used[static_cast<std::size_t>(k)] != 0) stream->WriteNat(k);
  stream->WriteNat(0);
  stream->WriteNat(nodeCounter);
  stream = nullptr;
}

void SymWriter_desc::WriteModuleBody(BodyWriter* e) {
  object_rec* m = ModuleObject(mno);
  nc::Nil(e);
  e->partA = NewPart(256, positionFile);
  e->partB = NewPart(1024, positionFile);
  stream = e->partB;
  imports.ClearUsed();
  if (HasNoModuleBody(m)) {
    stream = nullptr;
    return;
  }
  object_rec* init = FirstInitObject(m);
  for (object_rec* o = nc::Nil(m->type)->locals; o != nullptr; o = o->next) {
    if (o->number != kUnnumberedBodyObject) continue;
    o->number = objectBase + bodyObjectCounter;
    ++bodyObjectCounter;
    WriteObject(o);
  }
  stream->WriteByte(0);
  nodeCounter = 1;
  bodyProc = nullptr;
  WriteNode(init == nullptr ? nullptr : init->val);
  WriteNode(m->val == nullptr ? nullptr : m->val->r);
  ClearWrittenNodes();
  stream = e->partA;
  for (std::int32_t k = 1; k <= imports.count; ++k)
    if (imports.used[static_cast<std::size_t>(k)] != 0) stream->WriteNat(k);
  stream->WriteNat(0);
  stream->WriteNat(bodyObjectCounter);
  stream->WriteNat(nodeCounter);
  stream = nullptr;
}

void SymWriter_desc::WriteProcBodies() {
  object_rec* m = ModuleObject(mno);
  struct_rec* mt = nc::Nil(m->type);
  ObjCatalog c;
  c.Init();
  CatalogBodies(c, mt->members);
  CatalogBodies(c, ClassRecordOf(mno)->locals);

  nc::String plain;
  nc::String out = OutputFileName(m, "BODY", "bod", plain);
  if (c.last < 0 && HasNoModuleBody(m)) {
    noBodies = true;
    bodyFile = NewFileDescRec(Text(out));
    xiFiles::SymFileDesc* f = OpenForWriting(out, false);
    if (f == nullptr) return;
    f->WriteBytes4(&key);
    f->WriteInt32(0);
    bool keep = true;
    CloseWritten(f, keep);
    return;
  }
  noBodies = false;
  const std::int32_t n = c.last + 2;
  bodies.assign(static_cast<std::size_t>(n), nullptr);
  for (std::int32_t i = 0; i < n; ++i) {
    bodies[static_cast<std::size_t>(i)] = NewRecord<BodyWriter>();
    if (i > 0) bodies[static_cast<std::size_t>(i)]->proc = c.objs[static_cast<std::size_t>(i - 1)];
  }
  bodyObjectCounter = 1;
  for (object_rec* o = mt->locals; o != nullptr; o = o->next) {
    NC_ASSERT(o->number == 0);
    o->number = kUnnumberedBodyObject;
  }
  for (std::int32_t i = 1; i < n; ++i) WriteProcBody(bodies[static_cast<std::size_t>(i)]);

  xiFiles::ByteArrayFileDesc* shared = nullptr;
  if (bodyObjectCounter > 1) {
    bodyObjectTotal = bodyObjectCounter;
    shared = NewPart(bodyObjectCounter > 100 ? 2048 : 256, positionFile);
    stream = shared;
    stream->WriteNat(bodyObjectCounter);
    for (object_rec* o = mt->locals; o != nullptr; o = o->next)
      if (o->number > 0) WriteObject(o);
    stream->WriteByte(0);
    stream = nullptr;
  }
  WriteModuleBody(bodies[0]);
  // Body objects are numbered afresh by the next write.
  for (object_rec* o = mt->locals; o != nullptr; o = o->next) o->number = 0;

  bodyDataStart = 8 * n + 4;
  std::int32_t p = bodyDataStart + (shared != nullptr ? shared->length : 1);
  for (BodyWriter* b : bodies) {
    b->offset = p;
    p += b->partA->length + b->partB->length;
  }
  if (HasNoModuleBody(m)) bodies[0]->offset = 0;

  bodyFile = NewFileDescRec(Text(out));
  xiFiles::SymFileDesc* f = OpenForWriting(out, false);
  if (f != nullptr) {
    f->WriteBytes4(&key);
    f->WriteInt32(n);
    for (std::int32_t i = 0; i < n; ++i) {
      BodyWriter* b = bodies[static_cast<std::size_t>(i)];
      if (i >= 1) f->WriteInt32(b->proc->number);
      f->WriteInt32(b->offset);
    }
    if (shared != nullptr) f->AppendFile(shared);
    else f->WriteNat(0);
    for (BodyWriter* b : bodies) {
      f->AppendFile(b->partA);
      f->AppendFile(b->partB);
    }
  }
  if (storeOpts.optDrop) {
    for (BodyWriter* b : bodies) b->partA = b->partB = nullptr;
  } else {
    bodies.clear();
  }
  if (f != nullptr) {
    bool keep = true;
    CloseWritten(f, keep);
  }
}

}  // namespace pcO
