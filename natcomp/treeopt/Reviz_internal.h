// State and operations shared by the sources of the whole-program stage.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/Reviz.h"

namespace Reviz {

using pcK::usage_rec;

// A set of distinct objects; ForEach visits the newest first.
class OCollector {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(items.size()); }
  void Clear() {
    items.clear();
    seen.clear();
  }
  template <class F>
  void ForEach(F&& f) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) f(*it);
  }
  void Add(object_rec* o) {
    if (seen.insert(o).second) items.push_back(o);
  }
  std::vector<object_rec*> NewestFirst() const { return {items.rbegin(), items.rend()}; }

private:
  std::vector<object_rec*> items;  // oldest first
  std::unordered_set<object_rec*> seen;
};

struct ClassDesc {
  std::uint32_t flags = 0;
  bool killed = false;
  std::vector<std::int32_t> subclasses;  // module numbers, in order of insertion
  OCollector liveWaiters;
  OCollector halfLiveWaiters;

  void Reset() {
    flags = 0;
    liveWaiters.Clear();
    halfLiveWaiters.Clear();
  }
  void Init() {
    flags = 0;
    killed = false;
    subclasses.clear();
  }
};

struct State {
  // Progress.
  std::int32_t step = 0;
  std::int32_t lastShown = -1;
  std::int32_t pushed = 0;
  std::int32_t popped = 0;
  std::int32_t reachedClasses = 0;
  // Settings.
  bool libraryMode = false;
  bool noFields = false;
  std::int32_t mainClass = -1;
  std::int32_t rootClass = -1;
  // The class table (exists once built).
  bool tableBuilt = false;
  std::vector<ClassDesc> classes;
  std::vector<object_rec*> work;
  // Attribute words of objects (the object model keeps them only while
  // its option DROP is on; the stage needs them always).
  std::unordered_map<object_rec*, std::uint32_t> attrs;
  // Call sites per object (first pass).
  std::unordered_map<object_rec*, std::int32_t> callSites;
  // Indexed strings per module (string pool index -> used).
  std::unordered_map<std::int32_t, std::vector<bool>> stringUse;
  // Rewriting.
  object_rec* currentClass = nullptr;
  bool firstPass = false;
  bool stopped = false;
};

extern State s;

// --- Object model access -----------------------------------------------------

object_rec* ModuleObj(std::int32_t m);
std::int32_t ModuleCount();
struct_rec* RecordOf(object_rec* module);   // the class record type
struct_rec* ModTypeOf(object_rec* module);  // the module type (static part)
ClassDesc& ClassOf(std::int32_t m);
ClassDesc& ClassOfObj(object_rec* x);  // class of x's module
bool IsProcMode(std::uint8_t mode);
bool IsHostClass(std::int32_t m);
std::string NameOf(object_rec* o);
std::span<const char> DescOf(object_rec* o);
// LookupInherited when rec can inherit member (a subclass or implementer
// of its host); NIL otherwise.
object_rec* InheritedFrom(struct_rec* rec, object_rec* member);

// Attribute words (mirrored into the object model's).
std::uint32_t Attrs(object_rec* o);
void OrAttrs(object_rec* o, std::uint32_t mask);
void SetAttr(object_rec* o, int bit);
bool HasAttr(object_rec* o, int bit);
void ClearAllAttrs();

// --- Marking ---------------------------------------------------------------------

bool Has(object_rec* x, std::uint32_t level);
void MarkTDUsage(object_rec* k);
void MarkStaticUsage(object_rec* k);
void MarkHalfLive(object_rec* k);
void MarkLive(object_rec* k);
void MakeLive(object_rec* k);
void UseMethod(object_rec* p);
void UseWhenLive(object_rec* k, object_rec* p);
void UseWhenHalfLive(object_rec* k, object_rec* p);
void UseProc(object_rec* p);
void UseProcWhenHalfLive(object_rec* p, object_rec* k);
void UseVirtualMethod(object_rec* p, object_rec* k);
void MarkRootMethod(object_rec* p);
inline void SetDeadMark(object_rec* x) { x->xtags |= kNotGenerated; }
inline void ClearDeadMark(object_rec* x) { x->xtags &= ~kNotGenerated; }
inline bool IsDead(object_rec* x) { return (x->xtags & kNotGenerated) != 0; }
// Calls f for every object of the list starting at first whose mode the
// predicate accepts (f may unlink the object it is given).
template <class P, class F>
void ForEachIn(object_rec* first, P&& accepts, F&& f) {
  for (object_rec* o = first; o != nullptr;) {
    object_rec* next = o->next;
    if (accepts(o->mode)) f(o);
    o = next;
  }
}
inline bool IsVarMode(std::uint8_t mode) { return mode == pcK::ob_var || mode == pcK::ob_field; }
template <class F>
void ForEachProcIn(object_rec* first, F&& f) {
  ForEachIn(first, IsProcMode, f);
}
template <class F>
void ForEachVarIn(object_rec* first, F&& f) {
  ForEachIn(first, IsVarMode, f);
}
template <class F>
void ForEachProcOfClass(object_rec* k, F&& f) {
  struct_rec* mt = ModTypeOf(k);
  ForEachProcIn(mt->members, f);
  ForEachProcIn(mt->locals, f);
  ForEachProcIn(RecordOf(k)->locals, f);
}
template <class F>
void ForEachVarOfClass(object_rec* k, F&& f) {
  struct_rec* mt = ModTypeOf(k);
  ForEachVarIn(mt->members, f);
  ForEachVarIn(mt->locals, f);
  ForEachVarIn(RecordOf(k)->members, f);
}
void PushWork(object_rec* p);
object_rec* PopWork();
bool WorkIsEmpty();
void BuildClassTable();
void AddSubclass(std::int32_t k, std::int32_t i);
void KillRequestedClasses();
void KillClass(std::int32_t i);
bool PackageOf(const std::string& name, std::string& package);
void ResetMarks();
void AddStandardRoots(bool count);
void Analyse(bool count);
void ClearWaiters();

// Whether a binary sub-mode assigns its first operand (increments,
// decrements and compound assignments).
inline bool IsCompoundAssign(std::uint8_t sub) {
  using namespace pcK;
  switch (sub) {
    case sb_pre_inc: case sb_pre_dec: case sb_post_inc: case sb_post_dec: case sb_asplus:
    case sb_asminus: case sb_asmul: case sb_asdiv: case sb_asmod: case sb_asand: case sb_asor:
    case sb_asxor: case sb_asar: case sb_ashl: case sb_ashr:
      return true;
    default:
      return false;
  }
}

// --- Scanning ------------------------------------------------------------------------

void ScanNodes(node_rec* n, int kind);
void ScanBody(object_rec* x);
void UseStaticField(object_rec* x, int kind);
void UseField(object_rec* x, int kind);
void SetAccessAttrs(object_rec* x, int kind);
void MarkTypeTD(struct_rec* t);
void MarkSignatureTD(object_rec* p);
object_rec* ClassOfType(struct_rec* t);
void CountCallSite(object_rec* x);
void ProcessUsageList(bool count);
object_rec* FindUsageName(const std::string& name, object_rec*& k, bool report);

// --- Rewriting -----------------------------------------------------------------------

void RewriteAllModules(bool first);
void MarkSingleCallSites();
bool IsDeadField(object_rec* x);
object_rec* FindImplementation(object_rec* k, object_rec* m);
const std::vector<bool>* StringUseOf(std::int32_t m);

// --- Pruning, final marks ------------------------------------------------------------

void KeepFieldTypeClasses();
void MarkFinalClassesAndMethods();
void PruneAllClasses();
void ExportClassMarks();
bool NoGlobalObject(object_rec* proc, std::int32_t mno);

// --- Whole classes -------------------------------------------------------------------

void RunTreeOptimiser();
void KillEmptyClinits();
void CompactStringPools();
bool IsEmptyBody(node_rec* s);

// --- Options and report --------------------------------------------------------------

void ReadStageOptions();
void PrintReport();

}  // namespace Reviz
