// The record encodings of symbol and body files, shared by the writer and
// the reader (which writes its in-memory copies with them): object records,
// procedure parts, type and object references and node records, the import
// list, the names of a module's files, and the helpers both sides use.
#include <climits>
#include <string>

#include "natcomp/env/xiFiles.h"
#include "natcomp/model/pcO_sym.h"

namespace pcO {

using namespace pcK;
using namespace pcO::sym;

SymReader_desc* currentReader = nullptr;

namespace sym {


namespace {
int nesting = 0;
}

Nesting::Nesting() {
  NC_ASSERT(nesting < kMaxNesting);
  ++nesting;
}
Nesting::~Nesting() { --nesting; }

bool IsProcPartMode(std::uint8_t mode) {
  return mode == ob_proc || mode == ob_xproc || mode == ob_eproc || mode == ob_aux8;
}

bool IsCatalogMode(std::uint8_t mode) {
  return IsProcPartMode(mode) || mode == ob_var || mode == ob_cons || mode == ob_field;
}

bool HasNodeFlags(std::uint8_t mode) {
  switch (mode) {
    case nd_var: case nd_sproc: case nd_method: case nd_type: case nd_field: case nd_index:
    case nd_deref: case nd_guard: case nd_binary: case nd_unary: case nd_value: case nd_aggregate:
    case nd_replace: case nd_call: case nd_assign: case nd_while: case nd_repeat: case nd_return:
    case nd_for: case nd_ftrap: case nd_if: case nd_goto: case nd_throw:
      return true;
    default:
      return false;
  }
}

bool IsNodeMode(std::uint8_t mode) {
  switch (mode) {
    case nd_inv: case nd_module: case nd_proc: case nd_prot: case nd_eguard: case nd_lconv:
    case nd_sequence: case nd_exit: case nd_with: case nd_wtrap: case nd_casedo: case nd_reraise:
    case nd_activate: case nd_retry: case nd_protect: case nd_break: case nd_continue:
    case nd_java_for: case nd_last:
      return false;
    default:
      return mode < nd_last;
  }
}

bool InComparisonSet(std::uint8_t sub) {
  switch (sub) {
    case su_is: case sb_equ: case sb_neq: case sb_lss: case sb_leq: case sb_gtr: case sb_geq:
    case sb_cand: case sb_cor: case sp_iinstof: case sp_ainstof:
      return true;
    default:
      return false;
  }
}

bool InOperandSet(std::uint8_t sub) {
  return sub == su_neg || sub == su_not || sub == su_compl || sub == su_length;
}

struct_rec* StripArrayLevels(struct_rec* t, std::int32_t& d) {
  d = 0;
  while (t != nullptr && t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_array_of) {
    ++d;
    t = t->base->base;
  }
  return t;
}

std::int32_t StdNumber(struct_rec* t) {
  if (t == nullptr || t->number <= 0 || t->number >= kSystemTypes) return 0;
  if (systemTypes[static_cast<std::size_t>(t->number)] != t) return 0;
  // The format has no code for a standard type numbered above 21.
  NC_ASSERT(t->number <= kStdTypes);
  return t->number;
}

nc::String ExtensionOf(const char* equation, const char* fallback) {
  nc::String value;
  if (xiEnv::config != nullptr) xiEnv::config->EquationValue(nc::Chars(equation), value);
  if (!value) return nc::StrOf(fallback);
  return value;
}

nc::String ModuleFileName(object_rec* m, const char* equation, const char* fallback) {
  nc::String base = xiFiles::EncodeCapitals(Text(nc::Nil(m)->name));
  nc::String ext = ExtensionOf(equation, fallback);
  // Without a file system there is no file to find; the name still
  // serves the messages.
  if (xiFiles::fs == nullptr) return nc::StrOf(std::string(nc::TextOf(base->span())) + "." + std::string(nc::TextOf(ext->span())));
  xiFiles::Buffer buf{};
  NC_ASSERT(xiFiles::fs->MakeNameBuf(nc::Chars(""), base->span(), ext->span(), buf));
  return nc::StrOf(nc::TextOf(std::span<const char>(buf)));
}

std::span<const char> Text(const nc::String& s) { return s ? s->span() : nc::Chars(""); }

void Info(const char* format, const nc::Args& args) {
  if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars(format), args);
}

xiFiles::ByteArrayFileDesc* NewPart(std::int32_t capacity, const nc::String& positionFile) {
  xiFiles::ByteArrayFileDesc* s = nc::Nil(xiFiles::symManager)->NewByteArrayFile(capacity);
  nc::Nil(s)->SetPosFileName(positionFile);
  return s;
}

namespace {

nc::String ExtNameOf(object_rec* o) { return o == nullptr ? nc::StrOf("") : o->ExtName(true, true); }

// The symbol file name of the current reader, when it is still one of the
// table (a reset forgets the table but not the variable).
nc::String ReaderFileName() {
  for (SymIO_desc* e : symIO)
    if (e != nullptr && e == currentReader && currentReader->symFile != nullptr) return currentReader->symFile->name;
  return nc::StrOf("");
}

// The record type a receiver or field access works on (through a pointer).
struct_rec* RecordOf(struct_rec* t) {
  if (t != nullptr && t->mode == ty_pointer) t = t->base;
  return t;
}

bool OnBaseChain(struct_rec* declaring, struct_rec* rec) {
  for (struct_rec* r = rec; r != nullptr; r = r->base)
    if (r == declaring) return true;
  return false;
}

// A record that does not lie on the expected base chain: fault 953 when the
// two records' external names agree (two distinct classes of one name),
// otherwise an internal failure after the message.
void ReportClassMismatch(struct_rec* a, struct_rec* b, const char* format, const nc::Args& args) {
  nc::String na = ExtNameOf(a == nullptr ? nullptr : a->obj);
  nc::String nb = ExtNameOf(b == nullptr ? nullptr : b->obj);
  if (na->Text() == nb->Text()) {
    nc::Nil(xiEnv::errors)->FaultMsg(xiEnv::nullPos, kFaultSameClassName, nc::Args{na});
    return;
  }
  Info(format, args);
  NC_FAIL(100);
}

}  // namespace

void CheckCallResult(node_rec* n, object_rec* callee, const char* direction, object_rec* proc) {
  if (callee == nullptr || nc::Nil(n)->type == nullptr || n->type->mode == ty_void) return;
  if ((callee->xtags & xtagNoRetCheck) != 0) return;
  struct_rec* pt = nc::Nil(callee->type);
  if (pt->base != nullptr && pcK::SameType(pt->base, n->type)) return;
  std::string format = std::string("\nINTERNAL ERROR: incorrect return type ") + direction + " %s\n%s\n%s\n%s";
  Info(format.c_str(), nc::Args{ReaderFileName(), ExtNameOf(proc), ExtNameOf(n->type->obj),
                                ExtNameOf(pt->obj)});
  if (auto* e = dynamic_cast<eobject_rec*>(callee); e != nullptr && e->descriptor) {
    Info("%s", nc::Args{e->descriptor});
    Info("\n", nc::Args{});
  }
  NC_FAIL(100);
}

void CheckCallArguments(node_rec* n, object_rec* callee, const char* direction) {
  if (callee == nullptr) return;
  if (callee->mode == ob_xproc) NC_ASSERT(n->r != nullptr);
  struct_rec* pt = nc::Nil(callee->type);
  if (ParamCount(pt->members) - 1 != NodeListLength(n->r)) {
    std::string text = std::string("\nINTERNAL ERROR(") + direction + "): incorrect param amount\n";
    Info(text.c_str(), nc::Args{});
    NC_FAIL(100);
  }
}

void CheckFieldOwner(node_rec* n) {
  node_rec* f = nc::Nil(n)->r;
  if (f == nullptr || f->mode != nd_field || f->obj == nullptr || f->l == nullptr) return;
  struct_rec* owner = f->obj->host;
  struct_rec* access = RecordOf(f->l->type);
  if (owner == nullptr || access == nullptr || OnBaseChain(owner, access)) return;
  ReportClassMismatch(owner, access, "Internal error 33334 %s, %s",
                      nc::Args{ExtNameOf(owner->obj), ExtNameOf(access->obj)});
}

void CheckMethodReceiver(node_rec* n, bool writing, object_rec* proc) {
  node_rec* l = nc::Nil(n)->l;
  if (l == nullptr || l->l == nullptr || l->l->type == nullptr || l->l->type->mode != ty_pointer) return;
  struct_rec* receiver = l->l->type->base;
  if (receiver == nullptr || receiver->obj == nullptr) return;
  // Only records whose type object lacks the mark are checked, on both
  // sides, so that every call the writer accepts reads back.
  if ((receiver->obj->xtags & xtagNoMethodCheck) != 0) return;
  NC_ASSERT(l->mode == nd_method);
  if (!writing) return;
  struct_rec* declaring = l->type != nullptr && l->type->obj != nullptr ? l->type->obj->host : nullptr;
  if (declaring == nullptr || OnBaseChain(declaring, receiver)) return;
  if (declaring->obj != nullptr && (declaring->obj->xtags & xtagNoMethodCheck) != 0) return;
  ReportClassMismatch(declaring, receiver, "Internal error 33333 writing %s\nthis %s %s\nmethod %s",
                      nc::Args{ReaderFileName(), ExtNameOf(receiver->obj), ExtNameOf(proc),
                               ExtNameOf(l->obj)});
}

}  // namespace sym

// ---------------------------------------------------------------------------
// Imports

void Imports::ForEach(const std::function<void(std::int32_t)>& proc) {
  for (std::int32_t i = 1; i <= count; ++i) proc(mods[static_cast<std::size_t>(i)]);
}

void Imports::ClearUsed() {
  if (count < 0) return;
  used.assign(static_cast<std::size_t>(count) + 1, 0);
}

std::int32_t Imports::Get(std::int32_t index) {
  NC_ASSERT(index >= 1 && index <= count);
  return mods[static_cast<std::size_t>(index)];
}

std::int32_t Imports::IndexOf(std::int32_t current, std::int32_t module) {
  std::int32_t lo = 1;
  std::int32_t hi = count;
  while (lo <= hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    std::int32_t v = mods[static_cast<std::size_t>(mid)];
    if (v == module) {
      if (static_cast<std::size_t>(mid) < used.size()) used[static_cast<std::size_t>(mid)] = 1;
      return mid;
    }
    if (v < module) lo = mid + 1;
    else hi = mid - 1;
  }
  nc::Nil(xiEnv::errors)
      ->FaultMsg(xiEnv::nullPos, kFaultMissingImport, nc::Args{ModuleObject(module)->name, ModuleObject(current)->name});
  if (static_cast<std::size_t>(lo) < used.size()) used[static_cast<std::size_t>(lo)] = 1;
  return lo;
}

void Imports::Add(std::int32_t module) {
  if (count < 0) {
    mods.assign(16, 0);
    mods[0] = INT_MIN;
    mods[1] = module;
    count = 1;
    return;
  }
  std::int32_t lo = 1;
  std::int32_t hi = count;
  while (lo <= hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    std::int32_t v = mods[static_cast<std::size_t>(mid)];
    if (v == module) return;
    if (v < module) lo = mid + 1;
    else hi = mid - 1;
  }
  if (static_cast<std::size_t>(count) + 1 >= mods.size()) mods.resize(static_cast<std::size_t>(2 * count + 2), 0);
  for (std::int32_t i = count; i >= lo; --i) mods[static_cast<std::size_t>(i + 1)] = mods[static_cast<std::size_t>(i)];
  mods[static_cast<std::size_t>(lo)] = module;
  ++count;
  // The marks move with their entries; the new one is unused.
  if (!used.empty()) used.insert(used.begin() + lo, 0);
}

void Imports::Init() {
  mods.clear();
  count = -1;
  used.clear();
}

// ---------------------------------------------------------------------------
// File names

FileDescRec* NewFileDescRec(std::span<const char> name) {
  auto* f = NewRecord<FileDescRec>();
  f->name = nc::StrOf(nc::TextOf(name));
  return f;
}

xiFiles::FileDescriptorDesc* FileDescRec::Descriptor() {
  if (xiFiles::fs == nullptr || !name) return nullptr;
  return xiFiles::fs->Find(name->span());
}

bool FileDescRec::Exists() {
  xiFiles::FileDescriptorDesc* d = Descriptor();
  return d != nullptr && d->Exists();
}

xiFiles::SymFileDesc* FileDescRec::Open(bool mustExist) {
  xiFiles::SymManagerDesc* manager = nc::Nil(xiFiles::symManager);
  manager->file = nullptr;
  if (xiFiles::FileDescriptorDesc* d = Descriptor()) d->OpenSym();
  if (manager->file != nullptr) return manager->file;
  nc::String message = manager->message ? manager->message : name;
  if (mustExist)
    nc::Nil(xiEnv::errors)->FaultMsg(importPosition, kFaultCannotRead, nc::Args{message});
  else
    nc::Nil(xiEnv::errors)->WarningMsg(importPosition, kFaultCannotRead, nc::Args{message});
  return nullptr;
}

// ---------------------------------------------------------------------------
// Catalogues

void ObjCatalog::Init() {
  objs.clear();
  last = -1;
}

void ObjCatalog::Add(object_rec* o) {
  // The index is 16 bits wide: a list that does not fit stops the write
  // instead of wrapping round.
  NC_ASSERT(last < INT16_MAX);
  if (objs.empty()) objs.reserve(16);
  objs.push_back(o);
  ++last;
}

std::int32_t ParamCount(object_rec* list) {
  std::int32_t n = 0;
  for (object_rec* o = list; o != nullptr; o = o->next) ++n;
  return n;
}

std::int32_t NodeListLength(node_rec* n) {
  std::int32_t k = 0;
  for (; n != nullptr; n = n->next) ++k;
  return k;
}

// ---------------------------------------------------------------------------
// Names and imports

void SymIO_desc::WriteName(const nc::String& name) { nc::Nil(stream)->WriteString(Text(name)); }

nc::String SymIO_desc::ReadName() {
  // Names of any length read back: the writer sets no limit either.
  std::string text;
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  for (;;) {
    std::uint8_t b = 0;
    s->ReadByte(b);
    if (s->res != xiFiles::kDone || b == 0) break;
    text.push_back(static_cast<char>(b));
  }
  if (text.empty()) return java.emptyName;
  return nc::StrOf(text);
}

void SymIO_desc::NoteImportUse(std::int32_t module) {
  if (module == mno || module < 0) return;
  imports.IndexOf(mno, module);
}

void SymIO_desc::AddImport(std::int32_t module) {
  if (module == mno || module < 0) return;
  imports.Add(module);
}

std::int32_t SymIO_desc::ImportIndex(std::int32_t module) { return imports.IndexOf(mno, module); }

void SymIO_desc::CollectImports() {
  object_rec* m = ModuleObject(mno);
  struct_rec* mt = nc::Nil(m->type);
  for (usage_rec* u = mt->use; u != nullptr; u = u->next) AddImport(nc::Nil(u->obj)->mno);
  auto checkModule = [this](std::int32_t n) {
    if (n == mno || n < 0) return;
    NoteImportUse(n);
    AddImport(n);
  };
  auto checkType = [&](struct_rec* t) {
    std::int32_t d = 0;
    t = StripArrayLevels(t, d);
    if (t != nullptr) checkModule(t->mno);
  };
  std::function<void(object_rec*)> walk = [&](object_rec* list) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      bool proc = IsProcPartMode(o->mode);
      if (proc && o->type != nullptr)
        for (usage_rec* u = o->type->use; u != nullptr; u = u->next) checkModule(nc::Nil(u->obj)->mno);
      if (o->type != nullptr && o->type->inx != nullptr && o->type->inx->mno >= 0) checkModule(o->type->inx->mno);
      if (proc && o->type != nullptr) {
        walk(o->type->members);
        walk(o->type->locals);
        checkType(o->type->base);
      } else {
        checkType(o->type);
      }
    }
  };
  struct_rec* rec = ClassRecordOf(mno);
  walk(mt->members);
  walk(mt->locals);
  walk(rec->locals);
  walk(rec->members);
}

// ---------------------------------------------------------------------------
// Records

void SymIO_desc::WriteObjRef(object_rec* o) {
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  if (o == nullptr) {
    s->WriteByte(0);
    return;
  }
  if (o->mno == mno) {
    if (o->number < 0 && o->number >= -4) {
      s->WriteByte(static_cast<std::uint8_t>(kOwnStdObj - 1 - o->number));
    } else if (o->lev > 0 && o->mode != ob_module) {
      NC_ASSERT(o->number > 0);
      s->WriteByte(kLocalObj);
      s->WriteNat(o->number);
    } else if (o->number == kUnnumberedBodyObject) {
      auto* w = nc::Guard<SymWriter_desc>(this);
      o->number = objectBase + w->bodyObjectCounter;
      ++w->bodyObjectCounter;
      s->WriteByte(kBodyObj);
      s->WriteNat(o->number - objectBase);
    } else {
      NC_ASSERT(o->number > 0);
      if (o->number < objectBase) {
        s->WriteByte(kOwnObj);
        s->WriteNat(o->number);
      } else {
        s->WriteByte(kBodyObj);
        s->WriteNat(o->number - objectBase);
      }
    }
    return;
  }
  if (o->number == 0) NumberForeignObject(o);
  if (o->number < 0 && o->number >= -4) {
    s->WriteByte(static_cast<std::uint8_t>(kOtherStdObj - 1 - o->number));
    s->WriteNat(ImportIndex(o->mno));
    return;
  }
  NC_ASSERT(o->number > 0);
  s->WriteByte(kOtherObj);
  s->WriteNat(ImportIndex(o->mno));
  s->WriteNat(o->number);
}

void SymIO_desc::WriteTypeRef(struct_rec* t) {
  Nesting depth;
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  if (t == nullptr) {
    s->WriteByte(0);
    return;
  }
  if (t->mode == ty_proctype) {
    s->WriteByte(kProcTypeRef);
    WriteObjRef(nc::Nil(t->obj));
    return;
  }
  std::int32_t d = 0;
  t = nc::Nil(StripArrayLevels(t, d));
  NC_ASSERT(d <= 255);
  while (d > 2) {
    s->WriteByte(0x80);
    d -= 2;
  }
  const auto p = static_cast<std::uint8_t>(d * 0x40);
  if (std::int32_t k = StdNumber(t); k != 0) {
    s->WriteByte(static_cast<std::uint8_t>(p + k));
    return;
  }
  if (t->number <= -2 && t->number >= -4 && t->mno >= 0) {
    const auto which = static_cast<std::uint8_t>(-t->number - 2);
    if (t->mno == mno) {
      s->WriteByte(static_cast<std::uint8_t>(p + kOwnClassPtr + which));
    } else {
      s->WriteByte(static_cast<std::uint8_t>(p + kOtherClassPtr + which));
      s->WriteNat(ImportIndex(t->mno));
    }
    return;
  }
  switch (t->mode) {
    case ty_pointer:
      s->WriteByte(static_cast<std::uint8_t>(p + kPointerRef));
      WriteTypeRef(t->base);
      return;
    case ty_array_of:
      s->WriteByte(static_cast<std::uint8_t>(p + kOpenArrayRef));
      WriteTypeRef(t->base);
      return;
    case ty_array: {
      std::int32_t k = StdNumber(t->base);
      s->WriteByte(static_cast<std::uint8_t>(p + kArrayRef + k));
      s->WriteNat(t->len);
      if (k == 0) WriteTypeRef(t->base);
      return;
    }
    default:
      NC_FAIL(100);  // a type without a reference form
  }
}

void SymIO_desc::WriteObject(object_rec* o) {
  Nesting depth;
  nc::Nil(o);
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  // Mode 0 would read back as the end of the list.
  NC_ASSERT(o->mode > ob_inv && o->mode < kObjectModes);
  const bool attrs = nc::Nil(code)->HasObjAttrs(o);
  const bool proc = IsProcPartMode(o->mode);
  bool hasValue = false;
  if (!proc && o->val != nullptr) {
    if (o->val->mode == nd_value) hasValue = true;
    else NC_ASSERT(o->val->mode == nd_aggregate && (o->xtags & xtagInitObject) != 0);
  }
  std::uint8_t tag = o->mode;
  if (attrs) tag |= 0x80;
  if (hasValue) tag |= 0x40;
  s->WriteByte(tag);
  s->WriteNat(o->number);
  s->WriteByte(o->lang);
  s->WriteCard(o->tags);
  s->WriteCard(o->xtags);
  s->WritePos(o->pos);
  WriteName(o->name);
  if (attrs) code->WriteObjAttrs(s, o);
  if (proc) {
    WriteProcPart(o);
    return;
  }
  if ((o->xtags & xtagDescriptor) != 0) WriteName(nc::Guard<eobject_rec>(o)->descriptor);
  WriteTypeRef(o->type);
  if (hasValue) {
    WriteTypeRef(o->val->type);
    nc::Nil(o->val->val)->write_value(s, [this](struct_rec* t) { WriteTypeRef(t); });
  }
}

void SymIO_desc::WriteProcPart(object_rec* o) {
  auto* e = nc::Guard<eobject_rec>(o);
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  WriteName(e->descriptor);
  struct_rec* t = nc::Nil(o->type);
  NC_ASSERT(t->mode == ty_proctype);
  s->WriteByte(t->lang);
  s->WriteByte(t->align);
  s->WriteCard(static_cast<std::uint32_t>(t->flags));
  s->WriteInt(t->len);
  s->WriteNat(t->extent);
  for (object_rec* p = t->members; p != nullptr; p = p->next) {
    if (IsEnvParam(p)) s->WriteByte(kEnvParamByte);
    else if (IsThisParam(p)) s->WriteByte(kThisParamByte);
    else WriteObject(p);
  }
  s->WriteByte(0);
  WriteTypeRef(t->base);
  for (usage_rec* u = t->use; u != nullptr; u = u->next) {
    // A NIL object would end the list early on reading.
    WriteObjRef(nc::Nil(u->obj));
    s->WriteCard(u->flags);
  }
  s->WriteByte(0);
  if (t->attr == nullptr) {
    s->WriteByte(0);
  } else {
    s->WriteByte(1);
    t->attr->WriteChain(s);
  }
}

namespace {

// The numbered nodes of the body being written, whose numbers are cleared
// when the body is done.
std::vector<node_rec*> writtenNodes;

}  // namespace

void SymIO_desc::WriteNode(node_rec* n) {
  Nesting depth;
  xiFiles::SymFileDesc* s = nc::Nil(stream);
  // A statement list is written along next without recursion; the
  // positions follow the whole list, innermost first.
  std::vector<node_rec*> pending;
  for (;;) {
    if (n == nullptr) {
      s->WriteByte(0);
      break;
    }
    if (n->number > 0) {
      s->WriteByte(1);
      s->WriteNat(n->number);
      break;
    }
    NC_ASSERT(IsNodeMode(n->mode));
    n->number = nodeCounter++;
    writtenNodes.push_back(n);
    n->nflags &= ~nflagsCleared;
    std::uint8_t tag = n->mode;
    if (!n->pos.PosLineIsNull()) tag |= 0x40;
    if (n->next != nullptr) tag |= 0x80;
    s->WriteByte(tag);
    if (HasNodeFlags(n->mode)) s->WriteCard(n->nflags);
    auto val = [&] {
      if (n->val == nullptr) {
        s->WriteByte(0);
      } else {
        s->WriteByte(1);
        n->val->write_value(s, [this](struct_rec* t) { WriteTypeRef(t); });
      }
    };
    switch (n->mode) {
      case nd_var: WriteObjRef(n->obj); break;
      case nd_sproc:
        s->WriteByte(n->sub);
        if (!InComparisonSet(n->sub)) WriteTypeRef(n->type);
        WriteNode(n->r);
        break;
      case nd_method: case nd_field: WriteObjRef(n->obj); WriteNode(n->l); break;
      case nd_type: WriteTypeRef(n->type); break;
      case nd_index: WriteNode(n->l); WriteNode(n->r); break;
      case nd_deref: case nd_eval: case nd_goto: WriteNode(n->l); break;
      case nd_guard: case nd_aggregate: WriteTypeRef(n->type); WriteNode(n->l); break;
      case nd_binary:
        s->WriteByte(n->sub);
        if (!InComparisonSet(n->sub) && !InOperandSet(n->sub)) WriteTypeRef(n->type);
        WriteNode(n->l);
        WriteNode(n->r);
        break;
      case nd_unary:
        s->WriteByte(n->sub);
        if (!InComparisonSet(n->sub) && !InOperandSet(n->sub)) WriteTypeRef(n->type);
        WriteNode(n->l);
        if (n->sub == su_is || n->sub == su_method_is) {
          WriteObjRef(n->obj);
          WriteNode(n->r);
        }
        break;
      case nd_value:
        WriteTypeRef(n->type);
        nc::Nil(n->val)->write_value(s, [this](struct_rec* t) { WriteTypeRef(t); });
        break;
      case nd_pair: WriteTypeRef(n->type); WriteNode(n->l); WriteNode(n->r); val(); break;
      case nd_node: WriteNode(n->l); WriteNode(n->r); val(); break;
      case nd_replace: case nd_if: WriteTypeRef(n->type); WriteNode(n->l); WriteNode(n->r); break;
      case nd_call: {
        WriteTypeRef(n->type);
        object_rec* callee = n->obj;
        if (n->l != nullptr && n->l->mode == nd_proc) {
          callee = n->l->obj;
          WriteObjRef(callee);
          s->WriteByte(0);
        } else {
          WriteObjRef(callee);
          WriteNode(n->l);
          CheckMethodReceiver(n, true, bodyProc);
        }
        CheckCallResult(n, callee, "writing", bodyProc);
        WriteNode(n->r);
        CheckCallArguments(n, callee, "write");
        break;
      }
      case nd_assign:
        WriteTypeRef(n->type);
        WriteObjRef(n->obj);
        WriteNode(n->l);
        WriteNode(n->r);
        CheckFieldOwner(n);
        break;
      case nd_while: case nd_repeat: case nd_return: case nd_case: case nd_caselse: case nd_finally:
        WriteNode(n->l);
        WriteNode(n->r);
        break;
      case nd_loop: case nd_throw: WriteNode(n->r); break;
      case nd_for: WriteNode(n->l); WriteNode(n->r); WriteObjRef(n->obj); break;
      case nd_block: WriteNode(n->r); WriteObjRef(n->obj); val(); break;
      case nd_except: case nd_synchron: WriteObjRef(n->obj); WriteNode(n->l); WriteNode(n->r); break;
      case nd_catch: WriteObjRef(n->obj); WriteNode(n->r); WriteTypeRef(n->type); break;
      case nd_ftrap: case nd_null: case nd_label: break;
      default: NC_FAIL(100);
    }
    pending.push_back(n);
    if (n->next == nullptr) break;
    n = n->next;
  }
  for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    if ((*it)->pos.PosLineIsNull() == false) s->WritePos((*it)->pos);
}

void sym::ClearWrittenNodes() {
  for (node_rec* n : writtenNodes) n->number = 0;
  writtenNodes.clear();
}

}  // namespace pcO
