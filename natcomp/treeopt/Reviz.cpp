// The whole-program stage: its driver (Do and the order of its passes),
// its options and report, the removal of empty class initialisers, the
// compaction of string pools, the tree optimiser's run over the whole
// program, and the module's set-up.
#include <cstdio>

#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/treeopt/Reviz_internal.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcGlob.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Reviz {

using namespace pcK;

bool ooInfo = false;

namespace {

std::int32_t factors = 0;

xiEnv::ConfigDesc* Config() { return nc::Nil(xiEnv::config); }
bool Option(const char* name) { return Config()->OptionValue(nc::Chars(name)); }

void PrepareClass(std::int32_t m) {
  object_rec* k = ModuleObj(m);
  if (k->mode != ob_module || k->type == nullptr || k->type->inx == nullptr || k->type->inx->base == nullptr) return;
  ExtraPass::PrepareClass(k->type->inx->base);
}

// Whether every module is kept by the object store's symbol files (the
// store's whole-module services need that); classes kept in memory with
// their bodies need no loading.
bool AllInStore() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m)
    if (pcO::IOEntry(m) == nullptr) return false;
  return ModuleCount() > 0;
}

void DropAllSyms() {
  if (AllInStore()) pcO::DropAllSyms();
}

void OptimiseAllModules() {
  std::int32_t done = 0;
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    if (IsDead(ModuleObj(m)) || IsHostClass(m)) continue;
    bool reader = pcO::IOEntry(m) != nullptr;
    if (reader) pcO::LoadModuleProcs(m);
    nc::Nil(pcK::const_)->OptimiseUnit(ModuleObj(m));
    if (reader) pcO::DropModule(m);
    ++done;
    ShowProgress(s.reachedClasses == 0 ? 0.0 : static_cast<double>(done) / s.reachedClasses);
  }
}

// The class initialiser of module m and its predecessor in the member list.
object_rec* FindClinit(std::int32_t m, object_rec*& previous) {
  previous = nullptr;
  for (object_rec* o = ModTypeOf(ModuleObj(m))->members; o != nullptr; previous = o, o = o->next) {
    if ((o->xtags & 0x4000) == 0 || !IsProcMode(o->mode)) continue;
    NC_ASSERT(NameOf(o) == "<clinit>");  // the initialiser mark is the initialiser's
    return o;
  }
  previous = nullptr;
  return nullptr;
}

bool IsEmptyClinit(object_rec* c) {
  bool reader = pcO::IOEntry(c->mno) != nullptr;
  if (reader) pcO::LoadProcBody(c);
  bool empty = c->val == nullptr || IsEmptyBody(c->val->r);
  if (reader) pcO::DropProcBodyOf(c);
  return empty;
}

object_rec* FindStringPool(object_rec* k) {
  for (object_rec* o = ModTypeOf(k)->locals; o != nullptr; o = o->next)
    if ((o->xtags & 0x20000000) != 0) return o;
  for (object_rec* o = ModTypeOf(k)->members; o != nullptr; o = o->next)
    if ((o->xtags & 0x20000000) != 0) return o;
  return nullptr;
}

void EmptyStringConstant(node_rec* e) {
  nc::Nil(e->type)->len = 0;
  nc::Nil(e->val)->set_wide({});
}

void ClearUnusedStrings(std::int32_t m) {
  object_rec* pool = FindStringPool(ModuleObj(m));
  if (pool == nullptr || pool->val == nullptr) return;
  NC_ASSERT(pool->val->mode == nd_aggregate);
  const std::vector<bool>* used = StringUseOf(m);
  std::size_t i = 0;
  for (node_rec* e = pool->val->l; e != nullptr; e = e->next, ++i) {
    NC_ASSERT(e->mode == nd_value);
    if (used == nullptr || i >= used->size() || !(*used)[i]) EmptyStringConstant(e);
  }
}

// In-part counts of the report.
struct Counts {
  std::int32_t inPart = 0, dead = 0, stat = 0, live = 0, finalLive = 0;
};

std::string partPrefix;
bool hasPart = false;

bool InPart(const std::string& name) {
  if (!hasPart || partPrefix.empty() || name.empty()) return false;
  if (partPrefix.size() > name.size()) return false;
  return name.compare(0, partPrefix.size(), partPrefix) == 0;
}

void PrintClassLine(object_rec* x) {
  if (x->mode != ob_module || x->mno < 0 || x->mno >= ModuleCount()) return;
  std::uint32_t f = LivenessOf(x->mno);
  const std::string text = NameOf(x);
  const char* name = text.c_str();
  if (f == 0) return;
  if (f == kTDUsage) std::printf("%s - TD usage;\n", name);
  else if ((f & kLive) != 0 && (x->xtags & 0x10) != 0) std::printf("%s - live class(final);\n", name);
  else if ((f & kLive) != 0) std::printf("%s - live class;\n", name);
  else if ((f & kHalfLive) != 0) std::printf("%s - half live class;\n", name);
  else if ((f & kStaticUsage) != 0) std::printf("%s - static usage class;\n", name);
}

void PassAnalysis(bool count) {
  Analyse(count);
  KeepFieldTypeClasses();
  MarkFinalClassesAndMethods();
}

}  // namespace

ModuleHook LoadModuleHook = PrepareClass;

void LoadAllClasses() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m)
    if (LoadModuleHook != nullptr) LoadModuleHook(m);
}

// ---------------------------------------------------------------------------
// Options and report

void ReadStageOptions() {
  s.libraryMode = Option("gendll");
  s.noFields = Option("nof");
  ooInfo = Option("oo_info");
}

void PrintReport() {
  nc::String part;
  Config()->EquationValue(nc::Chars("OOPART"), part);
  hasPart = part != nullptr;
  partPrefix = hasPart ? std::string(part->Text()) : std::string();
  std::printf("---------------classes Info --------------\n");
  pcO::ForAllGlobals(PrintClassLine);
  Counts all;
  Counts inPart;
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    std::uint32_t f = LivenessOf(m);
    bool p = InPart(NameOf(ModuleObj(m)));
    if (p) ++inPart.inPart;
    if ((f & ~kTDUsage) == 0) {
      ++all.dead;
      if (p) ++inPart.dead;
    } else if ((f & (kStaticUsage | kHalfLive | kLive)) == kStaticUsage) {
      ++all.stat;
      if (p) ++inPart.stat;
    } else {
      ++all.live;
      if (p) ++inPart.live;
      if ((ModuleObj(m)->xtags & 0x10) != 0) {
        ++all.finalLive;
        if (p) ++inPart.finalLive;
      }
    }
  }
  std::printf("\n----------------------- common info ---------------------------\n");
  std::printf("dead classes   - %d\n", all.dead);
  std::printf("static classes - %d\n", all.stat);
  std::printf("live classes   - %d\n", all.live);
  std::printf("final live classes - %d\n", all.finalLive);
  if (hasPart && !partPrefix.empty()) {
    std::printf("\n----------------------- part info : %s\n", partPrefix.c_str());
    std::printf("classes in part - %d\n", inPart.inPart);
    std::printf("dead classes    - %d\n", inPart.dead);
    std::printf("static classes  - %d\n", inPart.stat);
    std::printf("live classes    - %d\n", inPart.live);
    std::printf("final live classes - %d\n", inPart.finalLive);
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Whole classes

void RunTreeOptimiser() {
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  errors->IterateMessages(OptimiseAllModules, nullptr);
  if (errors->errCount != 0) {
    // The errors stay counted: the compilation stops with the first one.
    errors->Abstract1();
    s.stopped = true;
    return;
  }
  errors->ResetErrors();
}

bool IsEmptyBody(node_rec* n) {
  if (n != nullptr && n->mode == nd_block) n = n->r;
  for (; n != nullptr; n = n->next) {
    switch (n->mode) {
      case nd_null:
      case nd_label:
        break;
      case nd_block:
        if (!IsEmptyBody(n->r)) return false;
        break;
      case nd_eval:
        if (n->l != nullptr) return false;
        break;
      case nd_return:
        return true;
      default:
        return false;
    }
  }
  return true;
}

void KillEmptyClinits() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    object_rec* k = ModuleObj(m);
    if (IsDead(k) || IsHostClass(m) || (k->xtags & 0x4000) == 0) continue;
    if (LoadModuleHook != nullptr) LoadModuleHook(m);
    object_rec* previous = nullptr;
    object_rec* c = FindClinit(m, previous);
    bool reader = pcO::IOEntry(m) != nullptr;
    if (c != nullptr && IsEmptyClinit(c)) {
      if (ooInfo) {
        std::printf("Killed clinit of  '%s';\n", NameOf(k).c_str());
        std::fflush(stdout);
      }
      c->number = -16;
      if (previous == nullptr) ModTypeOf(k)->members = c->next;
      else previous->next = c->next;
      k->xtags &= ~0x4000u;
      if (reader) pcO::ResetModuleReader(m);
    }
    if (reader) pcO::DropModuleSyms(m);
  }
}

void CompactStringPools() {
  for (std::int32_t m = 0; m < ModuleCount(); ++m) {
    if (IsDead(ModuleObj(m)) || IsHostClass(m)) continue;
    bool reader = pcO::IOEntry(m) != nullptr;
    if (reader) pcO::LoadModuleBodyNode(m);
    ClearUnusedStrings(m);
    if (reader) pcO::FinishModuleReader(m);
  }
}

// ---------------------------------------------------------------------------
// The stage

void Do() {
  if (xiEnv::info != nullptr)
    xiEnv::info->InfoPrint(
        nc::Chars("\n------------------------  Global Optimization Stage  ---------------------------\n"), nc::Args{});
  StartProgress();
  const bool savedInline = Option("PROCINLINE");
  Config()->SetOption(nc::Chars("PROCINLINE"), false);
  struct Restore {
    bool value;
    ~Restore() {
      if (xiEnv::config != nullptr) xiEnv::config->SetOption(nc::Chars("PROCINLINE"), value);
    }
  } restore{savedInline};
  const bool noPass2 = Option("no_pass2");
  ReadStageOptions();
  pcGlob::SetGlobalPredicate(NoGlobalObject);
  LoadAllClasses();
  BuildClassTable();
  if (s.stopped) return;

  PassAnalysis(true);
  ++s.step;
  if (AllInStore()) pcO::LoadAllModules(ShowProgress, s.reachedClasses);
  DropAllSyms();
  ++s.step;
  RewriteAllModules(true);
  MarkSingleCallSites();
  ++s.step;
  if (!noPass2) {
    RunTreeOptimiser();
    if (s.stopped) return;
  }
  ++s.step;
  PruneAllClasses();
  DropAllSyms();

  if (!noPass2) {
    ClearAllAttrs();
    LoadAllClasses();
    ++s.step;
    PassAnalysis(false);
    ++s.step;
    s.stringUse.clear();
    RewriteAllModules(false);
    if (Option("pass3")) {
      DropAllSyms();
      ClearAllAttrs();
      LoadAllClasses();
      PassAnalysis(false);
      s.stringUse.clear();
      RewriteAllModules(false);
      RunTreeOptimiser();
      if (s.stopped) return;
    }
  }
  CompactStringPools();
  KillEmptyClinits();
  ExportClassMarks();
  // The host's methods are not generated here whatever their marks say;
  // calls of them stay calls of external procedures.
  for (std::int32_t m = 0; m < ModuleCount(); ++m)
    if (IsHostClass(m)) ForEachProcOfClass(ModuleObj(m), [](object_rec* p) { ClearDeadMark(p); });
  if (ooInfo) PrintReport();
  ClearUsage();
}

void StartFactor() { ++factors; }

std::int32_t FactorCount() { return factors; }

void Reset() {
  s = State{};
  DescribedByHost = nullptr;
  ClearUsage();
  factors = 0;
  ooInfo = false;
}

void Set() {
  xiEnv::ConfigDesc* config = Config();
  config->NewOption(nc::Chars("oo_info"), false, -1);
  config->NewOption(nc::Chars("no_pass2"), false, -1);
  config->NewOption(nc::Chars("pass3"), false, -1);
  config->NewEquation(nc::Chars("OOPART"));
}

void Init() {
  NC_INIT_ONCE();
  pcConst::Init();
  pcGlob::Init();
  Commands::Register("Reviz", "Do", Do);
  Commands::Register("Reviz", "StartFactor", StartFactor);
  s.rootClass = -1;
  s.mainClass = -1;
  s.noFields = false;
  ooInfo = false;
}

}  // namespace Reviz
