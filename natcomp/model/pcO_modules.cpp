// Class modules and the module table: making and numbering a class module,
// growing the table, and driving modules read from symbol data (completing
// the read, bodies on demand, dropping members and re-reading them, the
// whole-program load), and the clean-up of a compiled module's types.
#include <algorithm>

#include "natcomp/model/pcO.h"

namespace pcO {

using namespace pcK;

std::vector<SymIO_desc*> symIO;

object_rec* ModuleObject(std::int32_t n) {
  return nc::Nil(mods[static_cast<std::size_t>(nc::Idx(n, mods.size()))]);
}

SymIO_desc* IOEntry(std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= symIO.size()) return nullptr;
  return symIO[static_cast<std::size_t>(n)];
}

SymReader_desc* ReaderOf(std::int32_t n) {
  SymIO_desc* e = IOEntry(n);
  if (e == nullptr || nc::Is<SymWriter_desc>(e)) return nullptr;
  return nc::Guard<SymReader_desc>(e);
}

namespace {

// The reader of module n, which must exist.
SymReader_desc* RequiredReader(std::int32_t n) {
  return nc::Guard<SymReader_desc>(nc::Nil(IOEntry(n)));
}

void CallLookupHook(std::int32_t n) {
  if (nameLookupHook != nullptr) nameLookupHook(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Making modules

namespace {

// The modules noted as changed since the last release (once each), and the
// module count then: every module made since has changed too.
struct ChangedSinceRelease {
  std::vector<std::int32_t> noted;
  std::vector<bool> isNoted;
  std::int32_t countAtRelease = 0;
};

ChangedSinceRelease& Changed() {
  static ChangedSinceRelease changed;
  return changed;
}

}  // namespace

void NoteModuleChanged(std::int32_t mno) {
  ChangedSinceRelease& c = Changed();
  if (mno < 0 || mno >= c.countAtRelease) return;  // made since: listed anyway
  auto n = static_cast<std::size_t>(mno);
  if (c.isNoted.size() <= n) c.isNoted.resize(std::max<std::size_t>(n + 1, 2 * c.isNoted.size()), false);
  if (c.isNoted[n]) return;
  c.isNoted[n] = true;
  c.noted.push_back(mno);
}

std::vector<std::int32_t> ChangedModules() {
  ChangedSinceRelease& c = Changed();
  if (c.countAtRelease > mod_cnt) c.countAtRelease = 0;  // the store was reset
  std::vector<std::int32_t> list;
  for (std::int32_t n : c.noted)
    if (n < c.countAtRelease && n < mod_cnt) list.push_back(n);
  std::sort(list.begin(), list.end());
  for (std::int32_t n = c.countAtRelease; n < mod_cnt; ++n) list.push_back(n);
  return list;
}

void ModulesReleased() {
  ChangedSinceRelease& c = Changed();
  for (std::int32_t n : c.noted) c.isNoted[static_cast<std::size_t>(n)] = false;
  c.noted.clear();
  c.countAtRelease = mod_cnt;
}

void resize_mods() {
  // The table doubles past the modules made so far; it never shrinks below
  // what it holds, whatever the count.
  std::size_t count = mod_cnt > 0 ? static_cast<std::size_t>(mod_cnt) : 0;
  std::size_t size = std::max<std::size_t>({std::size_t{10}, 2 * count, mods.size() + 1});
  mods.resize(size, nullptr);
}

object_rec* NewModule(std::span<const char> name) {
  // A module is known for the whole compilation.
  KeepForCompilation keep;
  std::int32_t saved = cur_mod;
  if (mods.size() <= static_cast<std::size_t>(mod_cnt)) resize_mods();
  cur_mod = mod_cnt;
  ++mod_cnt;
  object_rec* m = nullptr;
  NewObjectNoPos(m, ob_module);
  DupName(m, name);
  struct_rec* mt = nullptr;
  NewStructNoPos(mt, ty_module);
  m->type = mt;
  mt->obj = m;
  mt->len = 0;
  mt->base = java.voidType;
  mt->lang = 3;
  node_rec* body = nullptr;
  NewNodeNoPos(body, nd_module);
  body->obj = m;
  body->type = mt;
  m->val = body;
  mods[static_cast<std::size_t>(cur_mod)] = m;

  object_rec* c = nullptr;
  NewObjectNoPos(c, ob_type);
  c->name = SimpleName(name);
  struct_rec* ptr = nullptr;
  NewStructNoPos(ptr, ty_pointer);
  c->type = ptr;
  ptr->obj = c;
  object_rec* r = nullptr;
  NewObjectNoPos(r, ob_type);
  r->name = c->name;
  struct_rec* rec = nullptr;
  NewStructNoPos(rec, ty_record);
  r->type = rec;
  rec->obj = r;
  ptr->base = rec;
  mt->inx = ptr;
  mt->members = c;
  c->next = r;
  c->host = mt;
  r->host = mt;

  cur_mod = saved;
  DeclareGlobal(m);
  NumberModuleObjects(m);
  return m;
}

struct_rec* ClassPointerTypeOf(std::int32_t n) { return nc::Nil(nc::Nil(ModuleObject(n)->type)->inx); }

struct_rec* ClassRecordOf(std::int32_t n) { return nc::Nil(ClassPointerTypeOf(n)->base); }

struct_rec* FakeObjectTypeOf(std::int32_t n) {
  MakeFakeObjectType(n);
  return ClassPointerTypeOf(n)->inx;
}

void NumberModuleObjects(object_rec* m) {
  nc::Nil(m);
  struct_rec* mt = nc::Nil(m->type);
  m->number = -1;
  mt->number = -1;
  struct_rec* ptr = nc::Nil(mt->inx);
  ptr->number = -2;
  nc::Nil(ptr->obj)->number = -2;
  struct_rec* rec = nc::Nil(ptr->base);
  rec->number = -3;
  nc::Nil(rec->obj)->number = -3;
  if (ptr->inx != nullptr) {
    ptr->inx->number = -4;
    if (ptr->inx->obj != nullptr) ptr->inx->obj->number = -4;
  }
}

void SetModulePositions(object_rec* m, const TPOS& pos) {
  struct_rec* mt = nc::Nil(nc::Nil(m)->type);
  struct_rec* ptr = nc::Nil(mt->inx);
  for (struct_rec* t : {mt, ptr, nc::Nil(ptr->base), ptr->inx}) {
    if (t == nullptr) continue;
    t->pos = pos;
    if (t->obj != nullptr) t->obj->pos = pos;
  }
}

void ImportModule(std::span<const char> name, object_rec*& m) {
  TPOS pos = NullPos();
  if (positionHook != nullptr) positionHook(pos);
  importPosition = pos;
  object_rec* x = FindGlobal(name);
  if (x == nullptr) x = FindOrLoadModule(name);
  if (x == nullptr) return;
  if (SymReader_desc* r = ReaderOf(x->mno)) {
    r->ReadImports(true);
    m = x;
  }
}

// ---------------------------------------------------------------------------
// Reading on demand

void CompleteModuleRead(std::int32_t n) {
  SymReader_desc* r = ReaderOf(n);
  if (r == nullptr) return;
  if (r->state < 3) {
    r->ReadImports(false);
    r->OpenSymReader();
    r->ReadModuleHeader();
    r->savedPosition = r->headerEnd;
  }
  struct_rec* rec = ClassRecordOf(n);
  if (rec->base != nullptr) CompleteModuleRead(rec->base->mno);
  for (usage_rec* u = rec->use; u != nullptr; u = u->next)
    if (u->obj != nullptr) CompleteModuleRead(u->obj->mno);
  r->CloseSymReader();
}

namespace {

// The steps of LoadModuleBodyNode before the body file is closed; FALSE
// when there is nothing to do.
bool PrepareModuleBody(std::int32_t n, SymReader_desc*& r) {
  CallLookupHook(n);
  r = ReaderOf(n);
  if (r == nullptr) return false;
  CallLookupHook(n);
  r->ReadProcTable(false);
  if (r->Failed()) return false;
  object_rec* m = ModuleObject(n);
  if (m->val == nullptr || m->val->r == nullptr) {
    if (r->HasProcTable()) {
      r->ReadModuleBody();
    } else if (m->val == nullptr) {
      node_rec* body = nullptr;
      NewNode(body, nd_module);
      body->obj = m;
      body->type = m->type;
      body->pos = m->pos;
      m->val = body;
    }
  }
  return true;
}

}  // namespace

void LoadModuleBodyNode(std::int32_t n) {
  SymReader_desc* r = nullptr;
  if (PrepareModuleBody(n, r)) r->CloseBodyFile();
}

void LoadModuleProcs(std::int32_t n) {
  SymReader_desc* r = nullptr;
  if (!PrepareModuleBody(n, r)) return;
  for (std::size_t i = 1; i < r->procTable.size(); ++i) {
    std::int32_t objNo = nc::Nil(r->procTable[i])->objNo;
    object_rec* proc = r->objects[static_cast<std::size_t>(nc::Idx(objNo, r->objects.size()))];
    r->ReadProcBody(proc, static_cast<std::int32_t>(i));
  }
  r->CloseBodyFile();
}

void ReadProcs(std::int32_t n) { LoadModuleProcs(n); }

void LoadProcBody(object_rec* obj) {
  nc::Nil(obj);
  NC_ASSERT(IsProcMode(obj->mode));
  if (obj->val != nullptr || (obj->xtags & xtag_no_body_read) != 0) return;
  SymReader_desc* r = ReaderOf(obj->mno);
  if (r == nullptr) return;
  CallLookupHook(obj->mno);
  r->ReadProcTable(true);
  if (r->Failed()) return;
  std::int32_t entry = FindProcEntry(r, obj);
  if (entry <= 0) return;
  r->OpenBodyFile();
  r->ReadProcBody(obj, entry);
  r->CloseBodyFile();
}

void DropProcBodyOf(object_rec* obj) {
  SymReader_desc* r = ReaderOf(nc::Nil(obj)->mno);
  if (r == nullptr || r->state != 4 || r->procTable.empty()) return;
  std::int32_t entry = FindProcEntry(r, obj);
  if (entry > 0) DropProcBody(r, obj, entry);
}

// ---------------------------------------------------------------------------
// Dropping and re-reading

void DropModuleSyms(std::int32_t n) {
  SymReader_desc* r = RequiredReader(n);
  if (r->state != 4) return;
  ReaderFinish(n);
  if (r->keep && !r->inMemory) return;
  struct_rec* mt = nc::Nil(ModuleObject(n)->type);
  mt->locals = nullptr;
  object_rec* kept = nullptr;
  object_rec* tail = nullptr;
  for (object_rec* o = mt->members; o != nullptr;) {
    object_rec* next = o->next;
    o->next = nullptr;
    if (o->mode == ob_type) {
      if (tail == nullptr) kept = o;
      else tail->next = o;
      tail = o;
    }
    o = next;
  }
  mt->members = kept;
  struct_rec* rec = ClassRecordOf(n);
  rec->locals = nullptr;
  rec->members = nullptr;
  ClearTypeScope(mt);
  r->savedPosition = r->headerEnd;
  r->state = 3;
}

// Modules the store keeps in symbol files drop their symbols; a module
// built in memory (from a class file) has no file to read them back from
// and keeps them.
void DropAllSyms() {
  for (std::int32_t n = 0; n < mod_cnt; ++n)
    if (ReaderOf(n) != nullptr) DropModuleSyms(n);
}

void DropModuleReader(std::int32_t n) {
  if (SymReader_desc* r = ReaderOf(n)) {
    r->SaveBodiesToRam();
    ReaderFinish(n);
  }
}

void FinishModuleReader(std::int32_t n) {
  SymReader_desc* r = ReaderOf(n);
  if (r == nullptr || r->Failed()) return;
  r->SaveModuleBodyToRam();
  ReaderFinish(n);
}

void ResetModuleReader(std::int32_t n) {
  SymReader_desc* r = ReaderOf(n);
  if (r == nullptr) return;
  r->membersCopy = NewRamSymFile();
  r->stream = OpenRamForWrite(r->membersCopy);
  nc::Nil(r->stream)->SetPosFileName(r->positionFile);
  r->SaveMembersToRam();
  nc::String message;
  bool keep = false;
  r->stream->CloseNew(keep, message);
  r->stream = nullptr;
}

void DropModule(std::int32_t n) {
  ResetModuleReader(n);
  DropModuleReader(n);
  DropModuleSyms(n);
}

void ModuleReaderCall(std::int32_t n) {
  if (ReaderOf(n) != nullptr) ReaderFinish(n);
}

std::int32_t ModuleReaderWord(std::int32_t n) {
  SymIO_desc* e = IOEntry(n);
  return e == nullptr ? 0 : e->objectBase;
}

void LoadAllModules(void (*progress)(double fraction), std::int32_t total) {
  for (std::int32_t n = 0; n < mod_cnt; ++n) WriterToReader(n);
  std::int32_t done = 0;
  for (std::int32_t n = 0; n < mod_cnt; ++n) {
    LoadModuleProcs(n);
    SymReader_desc* r = RequiredReader(n);
    r->inMemory = true;
    r->keep = false;
    r->objectBase += static_cast<std::int32_t>(r->bodyObjects.size());
    r->bodyObjects.clear();
    ResetModuleReader(n);
    if ((ModuleObject(n)->xtags & xtag_no_body_read) == 0) {
      DropModuleReader(n);
      ++done;
      if (progress != nullptr) progress(static_cast<double>(done) / static_cast<double>(total));
    }
    DropModuleSyms(n);
  }
}

// ---------------------------------------------------------------------------
// Clean-up between classes

namespace {

constexpr std::uint64_t kKeptTypeFlags = 0x20C0401Fu;

struct Cleaner {
  std::int32_t mno;
  std::uint16_t mark;

  void CleanObject(object_rec* o) {
    nc::Nil(code)->StripObjAttrs(o);
    o->tags &= 0x778521FFu;
    o->marks &= 0x8E1u;
    if ((o->mode == ob_proc || o->mode == ob_xproc) && (o->xtags & xtag_no_unwrap) == 0) {
      struct_rec* host = nc::Nil(o->host);
      object_rec* hostObj = nc::Nil(host->obj);
      if (o->mode == ob_xproc) hostObj = nc::Nil(nc::Nil(hostObj->host)->obj);
      NC_ASSERT(hostObj->mode == ob_module);
      if ((hostObj->marks & 0x40u) != 0 && o->val != nullptr) o->val = o->val->l;
    }
  }

  void Walk(struct_rec* t) {
    nc::Nil(t);
    auto* e = nc::Cast<estruct_rec>(t);
    if (t->mno != mno || e == nullptr || e->walkMark == mark) return;
    t->stamp = static_cast<std::int32_t>(0x80000000u);
    t->attr = nullptr;
    t->flags &= kKeptTypeFlags;
    if (t->obj != nullptr) CleanObject(t->obj);
    e->walkMark = mark;
    if (t->base != nullptr) Walk(t->base);
    if (t->inx != nullptr) Walk(t->inx);
    for (object_rec* list : {t->members, t->locals}) {
      for (object_rec* o = list; o != nullptr; o = o->next) {
        CleanObject(o);
        Walk(o->type);
      }
    }
  }
};

}  // namespace

void CleanModuleTypes(std::int32_t n, struct_rec* type, std::uint16_t mark) {
  Cleaner{n, mark}.Walk(type);
}

}  // namespace pcO
