// The whole-program stage: the class table, the liveness levels of classes
// and how they spread, the waiting lists of virtual methods, the work stack
// of bodies to scan, roots, killed classes, and one marking pass.
#include <algorithm>

#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/pcJCA.h"
#include "natcomp/treeopt/Reviz_internal.h"
#include "natcomp/util/Fail.h"

namespace Reviz {

using namespace pcK;

State s;

// ---------------------------------------------------------------------------
// Object model access

std::int32_t ModuleCount() { return pcK::mod_cnt; }

object_rec* ModuleObj(std::int32_t m) {
  return nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(m, pcK::mods.size()))]);
}

struct_rec* ModTypeOf(object_rec* module) { return nc::Nil(nc::Nil(module)->type); }

struct_rec* RecordOf(object_rec* module) { return nc::Nil(nc::Nil(ModTypeOf(module)->inx)->base); }

ClassDesc& ClassOf(std::int32_t m) {
  return s.classes[static_cast<std::size_t>(nc::Idx(m, s.classes.size()))];
}

ClassDesc& ClassOfObj(object_rec* x) { return ClassOf(nc::Nil(x)->mno); }

bool IsProcMode(std::uint8_t mode) {
  return mode == ob_proc || mode == ob_xproc || mode == ob_eproc || mode == ob_aux8;
}

ClassPredicate DescribedByHost = nullptr;

bool IsHostClass(std::int32_t m) { return DescribedByHost != nullptr && DescribedByHost(m); }

std::string NameOf(object_rec* o) {
  return o == nullptr || o->name == nullptr ? std::string() : std::string(o->name->Text());
}

std::span<const char> DescOf(object_rec* o) {
  auto* e = dynamic_cast<pcO::eobject_rec*>(nc::Nil(o));
  NC_ASSERT(e != nullptr);  // an object of the object store
  return e->descriptor == nullptr ? nc::Chars("") : e->descriptor->span();
}

object_rec* InheritedFrom(struct_rec* rec, object_rec* member) {
  struct_rec* host = member->host;
  if (rec == nullptr || host == nullptr) return nullptr;
  if (host->mode == ty_module) host = host->inx == nullptr ? nullptr : host->inx->base;
  if (host == nullptr || host->mode != ty_record || rec->mode != ty_record) return nullptr;
  if (!pcK::IsExtensionOf(rec, host) && !pcK::Implements(rec, host)) return nullptr;
  object_rec* found = nullptr;
  return pcO::LookupInherited(rec, member, found) ? found : nullptr;
}

// ---------------------------------------------------------------------------
// Attribute words

std::uint32_t Attrs(object_rec* o) {
  auto it = s.attrs.find(nc::Nil(o));
  return it == s.attrs.end() ? 0 : it->second;
}

void OrAttrs(object_rec* o, std::uint32_t mask) {
  s.attrs[nc::Nil(o)] |= mask;
  if (pcO::attributesOn && o->mno >= 0 && static_cast<std::size_t>(o->mno) < pcO::attrTables.size() &&
      !pcO::attrTables[static_cast<std::size_t>(o->mno)].empty() && o->number >= 0 &&
      static_cast<std::size_t>(o->number) + 4 < pcO::attrTables[static_cast<std::size_t>(o->mno)].size())
    pcO::OrObjAttrs(o, mask);
}

void SetAttr(object_rec* o, int bit) { OrAttrs(o, 1u << bit); }

bool HasAttr(object_rec* o, int bit) { return (Attrs(o) & (1u << bit)) != 0; }

void ClearAllAttrs() {
  s.attrs.clear();
  pcO::MaskAllObjAttrs(0);
}

// ---------------------------------------------------------------------------
// Liveness levels

bool Has(object_rec* x, std::uint32_t level) { return (ClassOfObj(x).flags & level) != 0; }

namespace {

object_rec* SuperclassOf(object_rec* k) {
  struct_rec* base = RecordOf(k)->base;
  return base == nullptr ? nullptr : ModuleObj(base->mno);
}

template <class F>
void ForEachInterface(object_rec* k, F&& f) {
  for (usage_rec* u = RecordOf(k)->use; u != nullptr; u = u->next)
    if (u->obj != nullptr) f(ModuleObj(u->obj->mno));
}

}  // namespace

void MarkTDUsage(object_rec* k) {
  ClassDesc& c = ClassOfObj(k);
  if ((k->xtags & kOutsideAnalysis) != 0 || (c.flags & kTDUsage) != 0) return;
  ++s.reachedClasses;
  StepProgress();
  c.flags |= kTDUsage;
  ClearDeadMark(k);
  if (object_rec* base = SuperclassOf(k)) MarkTDUsage(base);
  ForEachInterface(k, [](object_rec* i) { MarkTDUsage(i); });
  for (usage_rec* u = ModTypeOf(k)->use; u != nullptr; u = u->next) {
    if ((u->flags & 0x10) != 0) {
      if (u->obj != nullptr) MarkTDUsage(ModuleObj(u->obj->mno));
      break;
    }
  }
}

void MarkStaticUsage(object_rec* k) {
  if (Has(k, kStaticUsage)) return;
  MarkTDUsage(k);
  ClassDesc& c = ClassOfObj(k);
  if (c.killed) return;
  c.flags |= kStaticUsage;
  object_rec* clinit = nullptr;
  if (pcO::SearchClassChain(ModTypeOf(k), nc::Chars("<clinit>"), nc::Chars("()"), clinit) && clinit != nullptr)
    UseMethod(clinit);
  if (object_rec* base = SuperclassOf(k)) MarkStaticUsage(base);
}

void MarkHalfLive(object_rec* k) {
  if (Has(k, kHalfLive)) return;
  MarkTDUsage(k);
  ClassDesc& c = ClassOfObj(k);
  if (c.killed) return;
  c.flags |= kHalfLive;
  std::vector<object_rec*> waiting = c.halfLiveWaiters.NewestFirst();
  for (object_rec* p : waiting) UseMethod(p);
  ClassOfObj(k).halfLiveWaiters.Clear();
  if (object_rec* base = SuperclassOf(k)) MarkHalfLive(base);
  ForEachInterface(k, [](object_rec* i) { MarkHalfLive(i); });
}

void MarkLive(object_rec* k) {
  ClassDesc& c = ClassOfObj(k);
  if ((c.flags & kLive) != 0 || c.killed) return;
  MarkTDUsage(k);
  MarkStaticUsage(k);
  MarkHalfLive(k);
  ClassOfObj(k).flags |= kLive;
  std::vector<object_rec*> waiting = ClassOfObj(k).liveWaiters.NewestFirst();
  for (object_rec* p : waiting) UseMethod(p);
  ClassOfObj(k).liveWaiters.Clear();
}

void MakeLive(object_rec* k) {
  NC_ASSERT(nc::Nil(k)->mode == ob_module);
  ClassDesc& c = ClassOfObj(k);
  if (c.killed || (c.flags & kLive) != 0) return;
  ClearDeadMark(k);
  MarkLive(k);
}

// ---------------------------------------------------------------------------
// Using procedures

void UseMethod(object_rec* p) {
  if (!IsDead(p) || ClassOfObj(p).killed) return;
  ClearDeadMark(p);
  MarkSignatureTD(p);
  if ((p->xtags & 0x400) == 0) {
    MarkStaticUsage(ModuleObj(p->mno));
    PushWork(p);
  }
}

void UseWhenLive(object_rec* k, object_rec* p) {
  if (!IsDead(p) || ClassOfObj(k).killed || ClassOfObj(p).killed) return;
  if (Has(k, kLive)) UseMethod(p);
  else ClassOfObj(k).liveWaiters.Add(p);
}

void UseWhenHalfLive(object_rec* k, object_rec* p) {
  if (!IsDead(p) || ClassOfObj(k).killed || ClassOfObj(p).killed) return;
  if (Has(k, kHalfLive)) UseMethod(p);
  else ClassOfObj(k).halfLiveWaiters.Add(p);
}

void UseProc(object_rec* p) {
  NC_ASSERT(IsProcMode(nc::Nil(p)->mode));
  if (IsDead(p) && !ClassOfObj(p).killed) UseMethod(p);
}

void UseProcWhenHalfLive(object_rec* p, object_rec* k) {
  NC_ASSERT(IsProcMode(nc::Nil(p)->mode));
  if (IsDead(p) && !ClassOfObj(p).killed && !ClassOfObj(k).killed) UseWhenHalfLive(k, p);
}

void UseVirtualMethod(object_rec* p, object_rec* k) {
  if (ClassOfObj(p).killed || ClassOfObj(k).killed) return;
  if ((p->xtags & 0x10) != 0) {
    UseWhenHalfLive(k, p);
    return;
  }
  if (p->mno != k->mno) {
    if (object_rec* found = InheritedFrom(RecordOf(k), p)) p = found;
  }
  NC_ASSERT(p->mode == ob_xproc);
  if ((p->xtags & 0x400) != 0) UseWhenHalfLive(k, p);
  else UseWhenLive(k, p);
  // The list may grow while the subclasses are visited: copy it.
  std::vector<std::int32_t> subclasses = ClassOfObj(k).subclasses;
  for (std::int32_t d : subclasses) UseVirtualMethod(p, ModuleObj(d));
}

void MarkRootMethod(object_rec* p) { SetAttr(p, 23); }

// ---------------------------------------------------------------------------
// Work stack

void PushWork(object_rec* p) {
  ++s.pushed;
  s.work.push_back(p);
}

object_rec* PopWork() {
  ++s.popped;
  StepProgress();
  object_rec* p = s.work.back();
  s.work.pop_back();
  return p;
}

bool WorkIsEmpty() { return s.work.empty(); }

// ---------------------------------------------------------------------------
// The class table

void AddSubclass(std::int32_t k, std::int32_t i) {
  std::vector<std::int32_t>& list = ClassOf(k).subclasses;
  if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
}

void BuildClassTable() {
  NC_ASSERT(!s.tableBuilt);
  s.tableBuilt = true;
  s.classes.assign(static_cast<std::size_t>(ModuleCount()), ClassDesc{});
  for (ClassDesc& c : s.classes) c.Init();
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  for (std::int32_t i = 0; i < ModuleCount(); ++i) {
    object_rec* k = ModuleObj(i);
    struct_rec* r = RecordOf(k);
    if (r->base != nullptr) AddSubclass(r->base->mno, i);
    for (usage_rec* u = r->use; u != nullptr; u = u->next)
      if (u->obj != nullptr) AddSubclass(u->obj->mno, i);
    if (!s.libraryMode && ExtraPass::IsMainClass(k)) {
      if (s.mainClass == -1) {
        s.mainClass = i;
      } else if (!s.stopped) {
        errors->ErrorMsg(xiEnv::nullPos, 601, nc::Args{ModuleObj(s.mainClass)->name, k->name});
        s.stopped = true;
      }
    }
  }
  if (!s.libraryMode && s.mainClass == -1) {
    nc::String main;
    nc::Nil(xiEnv::config)->EquationValue(nc::Chars("MAIN"), main);
    errors->FaultMsg(xiEnv::nullPos, 602, nc::Args{main != nullptr ? main : nc::StrOf("")});
    s.stopped = true;
  }
  object_rec* root = pcO::FindGlobal(nc::Chars("java/lang/Object"));
  s.rootClass = root == nullptr ? -1 : root->mno;
  KillRequestedClasses();
}

// ---------------------------------------------------------------------------
// Killing

bool PackageOf(const std::string& name, std::string& package) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return false;
  package = name.substr(0, slash);
  return true;
}

void KillClass(std::int32_t i) {
  ClassDesc& c = ClassOf(i);
  if (c.killed) return;
  c.killed = true;
  if (ooInfo) {
    std::printf("Kill class - %s;\n", NameOf(ModuleObj(i)).c_str());
    std::fflush(stdout);
  }
  std::vector<std::int32_t> subclasses = c.subclasses;
  for (std::int32_t d : subclasses) KillClass(d);
}

void KillRequestedClasses() {
  pcJCA::JCATREE* node = pcJCA::FindJcaNode('g', nc::Chars(""), false);
  pcJCA::STRLIST* kills = node == nullptr ? nullptr : pcJCA::GetJcaEquation(node, nc::Chars("KILL_CLASS"));
  pcJCA::STRLIST* packages = node == nullptr ? nullptr : pcJCA::GetJcaEquation(node, nc::Chars("KILL_PACKAGE"));
  bool dropLogging = !nc::Nil(xiEnv::config)->OptionValue(nc::Chars("include_perfect_logging"));
  if (kills == nullptr && packages == nullptr && !dropLogging) return;
  for (std::int32_t i = 0; i < ModuleCount(); ++i) {
    std::string name = NameOf(ModuleObj(i));
    if (kills != nullptr && pcJCA::InStrList(kills, nc::Chars(name.c_str()))) {
      KillClass(i);
    } else if (packages != nullptr || dropLogging) {
      std::string package;
      if (!PackageOf(name, package)) continue;
      if (packages != nullptr && pcJCA::InStrList(packages, nc::Chars(package.c_str()))) KillClass(i);
      else if (dropLogging && package == "java/util/logging") KillClass(i);
    }
  }
}

// ---------------------------------------------------------------------------
// Passes

void ResetMarks() {
  s.reachedClasses = 0;
  s.pushed = 0;
  s.popped = 0;
  for (std::int32_t i = 0; i < ModuleCount(); ++i) {
    ClassOf(i).Reset();
    object_rec* k = ModuleObj(i);
    SetDeadMark(k);
    ForEachProcOfClass(k, [](object_rec* p) { SetDeadMark(p); });
  }
  // A class the host describes lies outside the closed world: the host's
  // code may instantiate it and use all of it.
  for (std::int32_t i = 0; i < ModuleCount(); ++i) {
    if (!IsHostClass(i) || ClassOf(i).killed) continue;
    if ((ModuleObj(i)->xtags & kOutsideAnalysis) != 0) continue;
    ++s.reachedClasses;
    ClassOf(i).flags = kAllLevels;
    ClearDeadMark(ModuleObj(i));
  }
}

namespace {

// Every method of a host class may be called by the host's code through
// dispatch: its implementations in live classes are roots.
void AddHostRoots() {
  for (std::int32_t i = 0; i < ModuleCount(); ++i) {
    if (!IsHostClass(i) || !Has(ModuleObj(i), kHalfLive)) continue;
    for (object_rec* m = RecordOf(ModuleObj(i))->locals; m != nullptr; m = m->next) {
      if (m->mode != ob_xproc || (m->xtags & (0x2 | 0x40 | 0x8)) != 0) continue;
      UseVirtualMethod(m, ModuleObj(i));
    }
  }
}

struct Root {
  const char* cls;
  const char* name;
};
constexpr Root kRoots[] = {{"java/lang/Object", "finalize"},
                           {"java/lang/Thread", "exit"},
                           {"java/lang/Runnable", "run"},
                           {"java/security/PrivilegedExceptionAction", "run"},
                           {"java/security/PrivilegedAction", "run"}};

}  // namespace

void AddStandardRoots(bool count) {
  for (const Root& r : kRoots) {
    object_rec* k = pcO::FindGlobal(nc::Chars(r.cls));
    if (k == nullptr || k->mode != ob_module) continue;
    object_rec* m = nullptr;
    if (!pcO::SearchClassChain(ModTypeOf(k), nc::Chars(r.name), nc::Chars("()"), m) || m == nullptr) continue;
    MarkStaticUsage(k);
    MarkHalfLive(k);
    UseVirtualMethod(m, k);
    MarkRootMethod(m);
    if (count) CountCallSite(m);
  }
}

void ClearWaiters() {
  for (ClassDesc& c : s.classes) {
    c.liveWaiters.Clear();
    c.halfLiveWaiters.Clear();
  }
}

void Analyse(bool count) {
  ResetMarks();
  AddStandardRoots(count);
  AddHostRoots();
  ProcessUsageList(count);
  if (!s.libraryMode) {
    object_rec* main = nullptr;
    bool found = s.mainClass >= 0 &&
                 pcO::SearchClassChain(ModTypeOf(ModuleObj(s.mainClass)), nc::Chars("main"),
                                       nc::Chars("([Ljava/lang/String;)"), main) &&
                 main != nullptr;
    NC_ASSERT(found);  // the main class has its main method
    UseMethod(main);
  }
  while (!WorkIsEmpty()) ScanBody(PopWork());
  for (std::int32_t i = 0; i < ModuleCount(); ++i) {
    if (!Has(ModuleObj(i), kStaticUsage)) continue;
    if (pcO::IOEntry(i) != nullptr) pcO::LoadModuleBodyNode(i);
    ScanBody(ModuleObj(i));
    if (pcO::IOEntry(i) != nullptr) pcO::ModuleReaderCall(i);
  }
  NC_ASSERT(WorkIsEmpty());  // a class body makes no procedure newly used
  ClearWaiters();
}

// ---------------------------------------------------------------------------
// Progress

void ShowProgress(double fraction) {
  float f = static_cast<float>(fraction);
  auto p = static_cast<std::int32_t>((f + static_cast<float>(s.step)) / 7.0f * 100.0f);
  if (p > s.lastShown) {
    if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars("\r%3d%"), nc::Args{p});
    std::fflush(stdout);
    s.lastShown = p;
  }
}

void StartProgress() {
  s.step = 0;
  s.lastShown = -1;
  ShowProgress(0);
}

void StepProgress() {
  if (s.pushed != 0) ShowProgress(static_cast<double>(static_cast<float>(s.popped) / static_cast<float>(s.pushed)));
  else ShowProgress(0);
}

// ---------------------------------------------------------------------------
// Results

std::uint32_t LivenessOf(std::int32_t m) {
  return m >= 0 && static_cast<std::size_t>(m) < s.classes.size() ? s.classes[static_cast<std::size_t>(m)].flags : 0;
}

bool IsKilled(std::int32_t m) {
  return m >= 0 && static_cast<std::size_t>(m) < s.classes.size() && s.classes[static_cast<std::size_t>(m)].killed;
}

bool ClassTableExists() { return s.tableBuilt; }

std::uint32_t AttrsOf(object_rec* o) { return Attrs(o); }

bool Stopped() { return s.stopped; }

}  // namespace Reviz
