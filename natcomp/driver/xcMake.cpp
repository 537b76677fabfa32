// The project and make model: file kinds and extensions, the tree of units
// by name, finding and entering files, and the make order.
#include "natcomp/driver/xcMake.h"

#include <cstring>
#include <functional>
#include <string>

#include "natcomp/env/xcStr.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/JStrings.h"
#include "natcomp/util/Module.h"

namespace xcMake {

static std::int32_t progressWidth = 20;
static std::int32_t companionWord = 0;

namespace {

using xiFiles::Chars;

std::string Str(Chars s) { return std::string(nc::TextOf(s)); }
std::string Str(const nc::String& s) { return s ? std::string(s->Text()) : std::string(); }
Chars Span(const std::string& s) { return {s.c_str(), s.size() + 1}; }

xiEnv::ErrorsDesc* Errors() { return nc::Nil(xiEnv::errors); }
xiFiles::FileSysDesc* FS() { return nc::Nil(xiFiles::fs); }

bool OptionOn(const char* name) { return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name)); }

nc::String EquationValue(const char* name) {
  nc::String v;
  if (xiEnv::config != nullptr) xiEnv::config->EquationValue(nc::Chars(name), v);
  return v;
}

std::string NameOf(const UnitDesc* u) { return std::string(nc::TextOf(std::span<const char>(u->name))); }

void Plain(std::int32_t number, const nc::Args& args) { Errors()->PlainMsg(number, args); }

// The name built from a directory, a name and an extension; an internal
// error when it cannot be built.
std::string BuildName(Chars dir, Chars name, Chars ext) {
  xiFiles::Buffer buf{};
  NC_ASSERT(FS()->MakeNameBuf(dir, name, ext, buf));
  return std::string(nc::TextOf(std::span<const char>(buf)));
}

// The file of that name and extension, kept only when it exists.
xiFiles::FileDescriptorDesc* FindFile(Chars dir, Chars name, Chars ext) {
  xiFiles::FileDescriptorDesc* d = FS()->Find(Span(BuildName(dir, name, ext)));
  return d != nullptr && d->Exists() ? d : nullptr;
}

void Push(NodeDesc*& list, FileDesc* f) {
  auto* n = nc::New<NodeDesc>();
  n->file = f;
  n->next = list;
  list = n;
}

bool IsCompiledKind(std::int16_t kind) { return kind == kClassFile || kind == kJavaSource; }

// The unit of that name in the tree, NIL when none.
UnitDesc* FindUnit(UnitDesc* root, const std::string& name) {
  while (root != nullptr) {
    int c = std::strcmp(name.c_str(), root->name.data());
    if (c == 0) return root;
    root = c < 0 ? root->left : root->right;
  }
  return nullptr;
}

// A backslash or a second "." in a unit name refuses it.
bool CheckUnitName(ProjectDesc* p, Chars name) {
  std::string n = Str(name);
  if (n.find('\\') != std::string::npos) {
    Plain(kMsgBackslash, nc::Args{n});
    p->Fail();
    return false;
  }
  auto dot = n.find('.');
  if (dot != std::string::npos && n.find('.', dot + 1) != std::string::npos) {
    Plain(kMsgTwoDots, nc::Args{n});
    p->Fail();
    return false;
  }
  return true;
}

// Chooses between the source and the class file of a unit.
xiFiles::FileDescriptorDesc* ChooseFile(ProjectDesc* p, Chars dir, Chars name, std::int16_t& kind) {
  xiFiles::FileDescriptorDesc* source = nullptr;
  if (p->mode == 3) source = FindFile(dir, name, p->javaExt->span());
  xiFiles::FileDescriptorDesc* cls = FindFile(dir, name, p->classExt->span());
  if (cls != nullptr && source == nullptr) {
    kind = kClassFile;
    return cls;
  }
  if (source != nullptr && cls == nullptr) {
    kind = kJavaSource;
    return source;
  }
  if (source != nullptr) {
    std::int32_t ts = 0, tc = 0;
    source->FileTime(ts);
    cls->FileTime(tc);
    if (OptionOn("ClassSuppress") || static_cast<std::uint32_t>(ts) > static_cast<std::uint32_t>(tc)) {
      kind = kJavaSource;
      return source;
    }
    kind = kClassFile;
    return cls;
  }
  if (p->showAliens) Plain(kMsgNoSource, nc::Args{Str(name)});
  kind = -1;
  return nullptr;
}

std::string JoinName(Chars dir, Chars base) {
  std::string d = Str(dir);
  if (d.empty()) return Str(base);
  if (d.back() != '/') d += '/';
  return d + Str(base);
}

// The class name of a class file's header, "" when the header cannot be
// read.  The header record is taken off the reader's list in every case.
bool ReadClassName(xiFiles::FileDescriptorDesc* d, std::string& className) {
  xiFiles::SymManagerDesc* manager = nc::Nil(xiFiles::symManager);
  manager->file = nullptr;
  d->OpenSym();
  xiFiles::SymFileDesc* f = manager->file;
  if (f == nullptr) return false;
  bool ok = false;
  try {
    ok = JavaClassParser::ReadClassHeader(f);
  } catch (const nc::InternalFailure&) {
    ok = false;
  }
  if (ok) {
    JavaClassParser::ClassInfo* ci = JavaClassParser::classList;
    JavaClassParser::classList = ci->next;
    const auto& pool = ci->constantPool;
    if (ci->thisClass < pool.size() && pool[ci->thisClass].index2 < pool.size() && pool[pool[ci->thisClass].index2].text)
      className = std::string(pool[pool[ci->thisClass].index2].text->Text());
    else
      ok = false;
  }
  f->Close();
  return ok;
}

std::string DirOf(const std::string& name) {
  nc::String d;
  FS()->GetDir(Span(name), d);
  return Str(d);
}

}  // namespace

// ---------------------------------------------------------------------------
// Time marks

void TM::Get(TM& out, FileDesc* file) {
  nc::Nil(file);
  xiFiles::FileDescriptorDesc* d = nc::Nil(file->descriptor);
  if (file->tm.stale) {
    TM fresh;
    fresh.stale = false;
    fresh.exists = d->Exists();
    std::int32_t t = 0;
    d->FileTime(t);
    fresh.time = static_cast<std::uint32_t>(t);
    if ((file->flags & fileImported) == 0) {
      file->tm.stale = false;
      file->tm.exists = fresh.exists;
      file->tm.time = fresh.time;
    }
    out.stale = false;
    out.exists = fresh.exists;
    out.time = fresh.time;
    return;
  }
  out.stale = false;
  out.exists = file->tm.exists;
  out.time = file->tm.time;
}

bool TM::Less(const TM& a, const TM& b) {
  if (a.exists != b.exists) return a.exists < b.exists;
  return a.time < b.time;
}

// ---------------------------------------------------------------------------
// Units and files

void UnitDesc::EnterByName(UnitDesc*& root) {
  UnitDesc** at = &root;
  while (*at != nullptr) {
    int c = std::strcmp(name.data(), (*at)->name.data());
    if (c == 0) {
      UnitDesc* last = *at;
      while (last->sameName != nullptr) last = last->sameName;
      last->sameName = this;
      chainHead = (*at)->chainHead;
      return;
    }
    at = c < 0 ? &(*at)->left : &(*at)->right;
  }
  *at = this;
  chainHead = this;
}

void FileDesc::MarkImports(bool a, bool recursive) {
  NC_ASSERT((flags & fileMarking) == 0);  // a second visit: an import cycle
  flags |= fileMarking;
  if (recursive) {
    flags |= fileMarked;
    for (NodeDesc* n = imports; n != nullptr; n = n->next)
      if ((nc::Nil(n->file)->flags & fileMarked) == 0) n->file->MarkImports(a, true);
  }
  flags &= ~fileMarking;
}

bool FileDesc::IsPending() {
  if (!IsCompiledKind(kind)) return false;
  if ((flags & fileMarked) != 0) {
    for (NodeDesc* n = imports; n != nullptr; n = n->next)
      if (n->file != nullptr && n->file->project != nullptr) n->file->project->Fail();
    return false;
  }
  return true;
}

// The library has no make procedure, so no file is processed here.
bool FileDesc::Process(std::intptr_t) { return false; }

std::uint32_t FileDesc::LatestTime() {
  nc::Nil(project)->RefreshTime();
  TM mark;
  tm.Get(mark, this);
  return mark.time > project->time ? mark.time : project->time;
}

FileDesc* NewFile(ProjectDesc* p, Chars name, std::int16_t kind) {
  nc::Nil(p);
  std::string n = Str(name);
  NC_ASSERT(!n.empty() && n.size() < 256);
  for (UnitDesc* u = FindUnit(p->units, n); u != nullptr; u = u->sameName)
    if (auto* f = dynamic_cast<FileDesc*>(u); f != nullptr && f->kind == kind) return f;
  auto* f = nc::New<FileDesc>();
  std::memcpy(f->name.data(), n.c_str(), n.size() + 1);
  f->kind = kind;
  f->tm.stale = true;
  f->module = xiEnv::info != nullptr ? xiEnv::info->unit : 0;
  f->config = xiEnv::projectConfig;
  f->project = p;
  if (p->lastFile == nullptr) p->files = f;
  else p->lastFile->nextFile = f;
  p->lastFile = f;
  f->EnterByName(p->units);
  switch (kind) {
    case kSymbolFile:
      break;
    case kClassFile:
    case kJavaSource:
      Push(f->related, NewFile(p, name, kSymbolFile));
      Push(f->imports, NewFile(p, name, kObjectFile));
      break;
    case kUsageFile:
      p->hasUsage = true;
      break;
    default:
      break;
  }
  NC_ASSERT(NameOf(f) == n);
  return f;
}

std::int32_t CheckClassFile(ProjectDesc* p, xiFiles::FileDescriptorDesc* d, Chars unitName) {
  if (d == nullptr || !d->Exists()) return 0;
  std::string className;
  nc::String fileName = d->Name();
  if (!ReadClassName(d, className)) {
    Errors()->WarningMsg(xiEnv::nullPos, kWarnUnreadableClass, nc::Args{fileName});
    return 1;
  }
  std::string unit = Str(unitName);
  if (className != unit) {
    if (DirOf(Str(fileName)) == DirOf(className))
      Plain(kMsgOtherClass, nc::Args{fileName, className});
    else
      Plain(kMsgOtherClassElsewhere, nc::Args{fileName, className});
    return 1;
  }
  // Another file standing for the class: its symbol file where the output
  // goes (the encoded class name with the SYM extension).
  nc::String ext = EquationValue("SYM");
  nc::String encoded = xiFiles::EncodeCapitals(Span(className));
  std::string symName = BuildName(nc::Chars(""), encoded->span(), ext ? ext->span() : nc::Chars("sym"));
  nc::String out;
  FS()->OutputName(Span(symName), out);
  xiFiles::FileDescriptorDesc* other = FS()->Find(out ? out->span() : Span(symName));
  if (other != nullptr && other->Exists()) {
    if (!OptionOn("IGNORECLASSDUPLICATION")) {
      Errors()->ErrorMsg(xiEnv::nullPos, kErrDuplicateClass, nc::Args{className});
      ++nc::Nil(p)->errors;
    } else if (xiEnv::envMode == 0) {
      Plain(kMsgDuplicateIgnored, nc::Args{className});
    }
    return 2;
  }
  return 0;
}

FileDesc* AddFile(ProjectDesc* p, xiFiles::FileDescriptorDesc* d, Chars name, std::int16_t kind) {
  NC_ASSERT(!Str(name).empty());
  if (kind == kClassFile && CheckClassFile(p, d, name) != 0) kind = kSymbolFile;
  FileDesc* f = NewFile(p, name, kind);
  f->descriptor = d;
  if (f->config == nullptr) {
    f->config = xiEnv::projectConfig;
    if (xiEnv::config != nullptr && xiEnv::projectConfig != nullptr) xiEnv::config->SetProject(xiEnv::projectConfig);
  }
  // Archives go to a hook that does nothing.
  return f;
}

// ---------------------------------------------------------------------------
// The project

void ProjectDesc::Fail() {
  ++errors;
  xiEnv::statusFlags |= 0x8;
}

void ProjectDesc::Empty0() {}

void ProjectDesc::Setup() {
  xiEnv::ConfigDesc* savedProject = xiEnv::projectConfig;
  xiEnv::projectConfig = nullptr;
  pcK::search_back_end();
  struct Kind {
    std::int16_t kind;
    const char* equation;
    const char* ext;
    std::int8_t flag;
  };
  static const Kind table[] = {
      {kClassFile, "JAVABC", "class", 4},     {kJavaSource, "JAVA", ".fake.2java", 3},
      {kJavaArchive, "JAR", "jar", 4},        {kZipArchive, "ZIP", "zip", 4},
      {kPackedZip, "JOPPEDZIP", "zoppa", 4},  {kSymbolFile, "SYM", "sym", -1},
      {kBodyFile, "BODY", "bod", -1},         {kObjectFile, "OBJEXT", "obj", -1},
      {kLibrary, "LIB", "lib", -1},           {kDll, "DLL", "dll", -1},
      {kUsageFile, "USG", "usg", -1},         {kIcon, "ICOEXT", "ico", -1},
      {kResource, "RESEXT", "res", -1},
  };
  for (const Kind& k : table) {
    auto* e = nc::New<ExtDesc>();
    e->kind = k.kind;
    e->flag = k.flag;
    nc::String v = EquationValue(k.equation);
    e->ext = v ? v : nc::StrOf(k.ext);
    e->next = kinds;
    kinds = e;
  }
  javaExt = ExtOfKind(kJavaSource);
  classExt = ExtOfKind(kClassFile);
  pcK::code_rec* c = pcK::code;
  canGenerate = c != nullptr && c->makeWords[1] != 0;
  nc::String comp = EquationValue("COMPILE");
  compile = (canGenerate && comp && comp->TextLength() > 0) || c == nullptr || c->makeWords[0] == 0;
  verbose = OptionOn("VERBOSE");
  showAliens = OptionOn("SHOWALIENS");
  if (xiEnv::config != nullptr) {
    if (name) {
      xiEnv::config->SetEquation(nc::Chars("PRJ"), name->span());
      nc::String base;
      FS()->GetBaseName(name->span(), base);
      xiEnv::config->SetEquation(nc::Chars("PROJECT"), base ? base->span() : nc::Chars(""));
    } else {
      xiEnv::config->SetEquation(nc::Chars("PROJECT"), nc::Chars(""));
    }
  }
  xiEnv::projectConfig = savedProject;
}

std::int16_t ProjectDesc::KindOfName(Chars ext) {
  for (ExtDesc* e = kinds; e != nullptr; e = e->next)
    if (FS()->SameHostName(e->ext->span(), ext)) return e->kind;
  return -1;
}

nc::String ProjectDesc::ExtOfKind(std::int16_t kind) {
  NC_ASSERT(kind >= 0);
  for (ExtDesc* e = kinds; e != nullptr; e = e->next)
    if (e->kind == kind) return e->ext;
  return nullptr;
}

std::uint8_t ProjectDesc::KindOfExt(Chars ext) {
  for (ExtDesc* e = kinds; e != nullptr; e = e->next)
    if (FS()->SameHostName(e->ext->span(), ext)) return static_cast<std::uint8_t>(e->flag);
  return 255;
}

void ProjectDesc::RefreshTime() {
  if (!stale) return;
  stale = false;
  time = 0;
  exists = false;
  if (!name) return;
  std::int32_t t = 0;
  bool found = false;
  FS()->FileTime(name->span(), t, found);
  exists = found;
  time = found ? static_cast<std::uint32_t>(t) : 0;
}

std::uint32_t ProjectDesc::Time() {
  RefreshTime();
  return time;
}

void ProjectDesc::AddUnit(Chars unitName) {
  nc::String dir, base, ext;
  FS()->SplitName(unitName, dir, base, ext);
  xiFiles::FileDescriptorDesc* d = nullptr;
  std::int16_t kind = -1;
  if (ext && ext->TextLength() > 0) {
    kind = KindOfName(ext->span());
    if (kind < 0) {
      Plain(kMsgUnknownKind, nc::Args{Str(unitName)});
      Fail();
      return;
    }
    if (IsCompiledKind(kind) && !CheckUnitName(this, base->span())) return;
    d = FindFile(dir->span(), base->span(), ext->span());
  } else {
    if (!CheckUnitName(this, base->span())) return;
    d = ChooseFile(this, dir->span(), base->span(), kind);
  }
  std::string full = JoinName(dir->span(), base->span());
  if (d == nullptr) {
    Plain(kMsgUnitNotFound, nc::Args{Str(unitName)});
    Fail();
    return;
  }
  AddFile(this, d, Span(full), kind)->flags |= fileFoundAsClass;
}

void ProjectDesc::LocateUnit(Chars dir, Chars unitName) {
  std::int16_t kind = -1;
  xiFiles::FileDescriptorDesc* d = ChooseFile(this, dir, unitName, kind);
  if (d != nullptr) {
    AddFile(this, d, Span(JoinName(dir, unitName)), kind);
    return;
  }
  if (!OptionOn("IgnoreClassAbsence")) {
    Plain(kMsgUnitNotFound, nc::Args{Str(unitName)});
    Fail();
  }
}

void ProjectDesc::Make() {
  if (errors > 0) return;
  // Dependencies: a compiled file depends on the compiled files of the
  // symbol files it refers to.
  for (FileDesc* f = files; f != nullptr; f = f->nextFile) {
    if (!IsCompiledKind(f->kind)) continue;
    for (NodeDesc* r = f->related; r != nullptr; r = r->next) {
      FileDesc* s = nc::Nil(r->file);
      NC_ASSERT(s->kind == kSymbolFile);
      if (NameOf(s) == NameOf(f)) continue;
      for (UnitDesc* u = s->chainHead; u != nullptr; u = u->sameName)
        if (auto* c = dynamic_cast<FileDesc*>(u); c != nullptr && IsCompiledKind(c->kind)) Push(f->depends, c);
    }
  }
  if (errors > 0) return;

  NodeDesc* head = nullptr;
  NodeDesc* tail = nullptr;
  auto append = [&](FileDesc* f) {
    auto* n = nc::New<NodeDesc>();
    n->file = f;
    if (tail == nullptr) head = n;
    else tail->next = n;
    tail = n;
    f->flags |= fileInOrder;
  };
  std::function<void(FileDesc*)> place = [&](FileDesc* f) {
    if ((f->flags & fileInOrder) != 0) return;
    f->flags |= fileVisited;
    for (NodeDesc* d = f->depends; d != nullptr; d = d->next) {
      FileDesc* dep = nc::Nil(d->file);
      if ((dep->flags & fileVisited) == 0) place(dep);
      NC_ASSERT((dep->flags & fileInOrder) != 0);  // a cycle of dependencies
    }
    append(f);
  };
  for (FileDesc* f = files; f != nullptr; f = f->nextFile) {
    for (NodeDesc* i = f->imports; i != nullptr; i = i->next) {
      FileDesc* imp = nc::Nil(i->file);
      NC_ASSERT(imp->descriptor == nullptr);
      imp->flags |= fileImported;
    }
    if (IsCompiledKind(f->kind)) place(f);
  }
  for (FileDesc* f = files; f != nullptr; f = f->nextFile) {
    if (f->descriptor == nullptr) {
      nc::String ext = ExtOfKind(f->kind);
      Chars e = ext ? ext->span() : nc::Chars("");
      if ((f->flags & fileImported) != 0) {
        nc::String encoded = xiFiles::EncodeCapitals(std::span<const char>(f->name));
        std::string n = BuildName(nc::Chars(""), encoded->span(), e);
        nc::String out;
        FS()->OutputName(Span(n), out);
        f->descriptor = FS()->NewDescriptor(out ? out : nc::StrOf(n));
      } else {
        f->descriptor = FS()->Find(Span(BuildName(nc::Chars(""), std::span<const char>(f->name), e)));
      }
    }
    if ((f->flags & fileInOrder) == 0) append(f);
  }
  order = head;
  orderTail = tail;
  bool compiled = false;
  for (NodeDesc* n = order; n != nullptr; n = n->next) compiled = compiled || IsCompiledKind(n->file->kind);
  if (order == nullptr) {
    Errors()->VerboseMsg(kMsgEmptyOrder, nc::Args{});
    Fail();
  } else if (!compiled && !OptionOn("perfect")) {
    Plain(kMsgNothingToCompile, nc::Args{});
    Fail();
  }
  if (errors > 0) xiEnv::statusFlags |= 0x20;
}

// ---------------------------------------------------------------------------
// The output unit

void OutUnitDesc::Op0(std::intptr_t name, std::intptr_t flag) {
  const char* text = reinterpret_cast<const char*>(name);
  FileDesc* own = nc::Nil(file);
  if (std::strcmp(text, own->name.data()) == 0) {
    if (flag != 0) own->flags |= fileOwnOutput;
    own->module = xiEnv::info != nullptr ? xiEnv::info->unit : 0;
    return;
  }
  Chars n{text, std::strlen(text) + 1};
  Push(own->related, NewFile(own->project, n, kSymbolFile));
  Push(own->imports, NewFile(own->project, n, kObjectFile));
}

void Init() {
  NC_INIT_ONCE();
  JStrings::Init();
  JavaClassParser::Init();
  xcStr::Init();
  xiEnv::Init();
  xiFiles::Init();
  pcO::Init();
  pcK::Init();
  progressWidth = 20;
  companionWord = 0;
}

}  // namespace xcMake
