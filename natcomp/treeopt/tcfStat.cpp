// Try/catch safety statistics: finding the TCFs of a class, counting what
// their protected code may raise, classifying them, rewriting the currently
// safe ones and the report.
#include "natcomp/treeopt/tcfStat.h"

#include <algorithm>
#include <string>
#include <vector>

#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace tcfStat {

using namespace pcK;

namespace {

Statistics stats;

// The classes the counting relates the handlers to, looked up at the first
// try statement of each class (a class is compiled over an object store
// that may have been rebuilt since the last one).
enum Known : int {
  kError,
  kRuntimeException,
  kThrowable,
  kNullPointer,
  kArithmetic,
  kArrayStore,
  kIndexOutOfBounds,
  kClassCast,
  kNegativeArraySize,
  kKnown
};
constexpr const char* kKnownNames[kKnown] = {
    "java/lang/Error",
    "java/lang/RuntimeException",
    "java/lang/Throwable",
    "java/lang/NullPointerException",
    "java/lang/ArithmeticException",
    "java/lang/ArrayStoreException",
    "java/lang/ArrayIndexOutOfBoundsException",
    "java/lang/ClassCastException",
    "java/lang/NegativeArraySizeException",
};
std::array<struct_rec*, kKnown> known{};
bool knownFound = false;

// The classification under way.
std::array<std::int32_t, kCounters> counters{};
nc::String className;
nc::String methodName;
nc::String descriptor;
bool catchesUnchecked = false;
std::vector<struct_rec*> outer;  // records the TCF's handlers catch
std::vector<struct_rec*> inner;  // records caught by try statements around the current point
std::vector<object_rec*> examined;  // methods whose bodies are being examined, innermost last
// Try statements nested in the protected code around the current point,
// and the throws among them that may raise into the TCF's handler: the
// rewriting leaves them alone, so their exception still has to find the
// handler the run-time way.
std::int32_t nestedTries = 0;
std::int32_t throwsLeft = 0;

// The record of a class of the Java library; a class the program has not
// met yet is imported (the relations need its superclasses).
struct_rec* ClassRecord(const char* name) {
  object_rec* cls = pcO::FindGlobal(nc::Chars(name));
  if (cls == nullptr && JUtil::ClassImportHook != nullptr) {
    std::int32_t mno = JUtil::ClassImportHook(nc::Chars(name), 1);
    if (mno >= 0 && static_cast<std::size_t>(mno) < mods.size()) cls = mods[static_cast<std::size_t>(mno)];
  }
  NC_ASSERT(cls != nullptr && cls->type != nullptr && cls->type->inx != nullptr && cls->type->inx->base != nullptr);
  return cls->type->inx->base;
}

void FindKnown() {
  if (knownFound) return;
  for (int k = 0; k < kKnown; ++k) known[static_cast<std::size_t>(k)] = ClassRecord(kKnownNames[k]);
  knownFound = true;
}

struct_rec* Known(int k) { return known[static_cast<std::size_t>(k)]; }

// Reflexive: a record extends itself and every ancestor.
bool Extends(struct_rec* a, struct_rec* b) {
  NC_ASSERT(a != nullptr && a->mode == ty_record && b != nullptr && b->mode == ty_record);
  for (struct_rec* t = a; t != nullptr;) {
    if (t == b) return true;
    if (t->base == nullptr && t->mno >= 0) pcO::CompleteModuleRead(t->mno);
    t = t->base;
  }
  return false;
}

bool Related(struct_rec* x) {
  return std::any_of(outer.begin(), outer.end(), [x](struct_rec* k) { return Extends(x, k) || Extends(k, x); });
}

bool CaughtInside(struct_rec* x) {
  return std::any_of(inner.begin(), inner.end(), [x](struct_rec* k) { return Extends(x, k); });
}

void CountIfRelated(Counter c, int k) {
  if (Related(Known(k))) ++counters[c];
}

// The record a catch clause or a thrown class stands for.
struct_rec* PointedRecord(struct_rec* t) {
  NC_ASSERT(t != nullptr && t->mode == ty_pointer);
  return nc::Nil(t->base);
}

// The record of an entry of a procedure type's exception list.
struct_rec* ThrownRecord(usage_rec* u) {
  struct_rec* t = nc::Nil(nc::Nil(u->obj)->type);
  if (t->mode == ty_module) t = nc::Nil(t->inx)->base;
  if (t != nullptr && t->mode == ty_pointer) t = t->base;
  NC_ASSERT(t != nullptr && t->mode == ty_record);
  return t;
}

bool IsNonZeroConst(const node_rec* n) { return n != nullptr && n->mode == nd_value && n->val != nullptr && !n->val->is_zero(); }

bool IsIntegerDivision(const node_rec* n) {
  if (n->mode != nd_binary || (n->sub != sb_slash && n->sub != sb_div && n->sub != sb_mod && n->sub != sb_rem))
    return false;
  std::uint8_t m = nc::Nil(n->type)->mode;
  return (m <= ty_ZZ || m == ty_free) && !IsNonZeroConst(n->r);
}

bool IsNewOpenArray(const node_rec* n) {
  return n->mode == nd_sproc && n->sub == sp_jnew && n->type != nullptr && n->type->mode == ty_pointer &&
         n->type->base != nullptr && n->type->base->mode == ty_array_of;
}

bool IsPointerElementStore(const node_rec* n) {
  return n->mode == nd_assign && n->l != nullptr && n->l->mode == nd_index && n->l->type != nullptr &&
         n->l->type->mode == ty_pointer;
}

// Whether an expression may be null.
bool MayBeNull(node_rec* e) {
  if (e == nullptr) return true;
  switch (e->mode) {
    case nd_var:
      return e->obj == nullptr || (e->obj->tags & (0x2000 | 0x400000)) == 0;
    case nd_sproc:
      return e->sub != sp_jnew && e->sub != sp_jstacknew && e->sub != sp_getclass;
    case nd_index:
      return e->l == nullptr || e->l->mode != nd_var || e->l->obj == nullptr || (e->l->obj->xtags & 0x20000000) == 0;
    case nd_value:
      return e->val == nullptr || e->val->is_zero();
    case nd_replace:
      return MayBeNull(e->r);
    case nd_call:
      return e->obj == nullptr || (e->obj->xtags & 0x40) == 0;
    default:
      return true;
  }
}

bool ThrowsAny(node_rec* list);
bool ThrowsClass(node_rec* list, struct_rec* t);

// Whether method m may throw t (anything when t is NIL).
bool MayThrow(object_rec* m, struct_rec* t) {
  nc::Nil(m);
  if (m->name != nullptr && m->name->Text() == "<init>" && m->host != nullptr && m->host == Known(kThrowable))
    return false;
  if ((m->xtags & 0x100) != 0) return true;
  if (m->type != nullptr && (m->type->flags & 0x4000) != 0) return true;
  if (std::find(examined.begin(), examined.end(), m) != examined.end()) return true;
  if (m->val == nullptr) pcO::LoadProcBody(m);
  // A method whose body the compiler cannot see (a library method
  // described by the host, an abstract one) may throw anything.
  if (m->val == nullptr) return true;
  examined.push_back(m);
  struct Pop {
    ~Pop() { examined.pop_back(); }
  } pop;
  return t == nullptr ? ThrowsAny(m->val->r) : ThrowsClass(m->val->r, t);
}

bool DeclaresRelatedTo(object_rec* callee, struct_rec* t) {
  for (usage_rec* u = callee->type == nullptr ? nullptr : callee->type->use; u != nullptr; u = u->next) {
    if ((u->flags & 0x40) == 0) continue;
    struct_rec* d = ThrownRecord(u);
    if (Extends(d, t) || Extends(t, d)) return true;
  }
  return false;
}

bool ThrowsClass(node_rec* list, struct_rec* t) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    switch (n->mode) {
      case nd_throw: {
        node_rec* e = nc::Nil(n->r);
        if (Extends(PointedRecord(e->type), t) || ThrowsClass(e, t)) return true;
        continue;
      }
      case nd_call: {
        object_rec* callee = n->obj;
        if (callee == nullptr || (callee->xtags & 0x100) != 0 || ThrowsClass(n->r, t)) return true;
        if (DeclaresRelatedTo(callee, t) && MayThrow(callee, t)) return true;
        continue;
      }
      case nd_except: {
        bool caught = false;
        for (node_rec* c = n->r == nullptr ? nullptr : n->r->next; c != nullptr && c->mode == nd_catch; c = c->next) {
          if (ThrowsClass(c->r, t)) return true;
          if (Extends(t, PointedRecord(c->type))) caught = true;
        }
        if (!caught && ThrowsClass(n->l, t)) return true;
        continue;
      }
      case nd_goto:
        continue;
      default:
        if (ThrowsClass(n->l, t)) return true;
        if (pcMix::EntersSecond(n) && ThrowsClass(n->r, t)) return true;
        continue;
    }
  }
  return false;
}

bool ThrowsAny(node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    switch (n->mode) {
      case nd_sproc:
        if (IsNewOpenArray(n) || n->sub == sp_chknull) return true;
        break;
      case nd_index:
        if ((n->nflags & pcConst::chk_range) != 0) return true;
        break;
      case nd_deref:
        if (MayBeNull(n->l)) return true;
        break;
      case nd_guard: case nd_throw:
        return true;
      case nd_binary:
        if (IsIntegerDivision(n)) return true;
        break;
      case nd_unary:
        if (n->sub == su_length) return true;
        break;
      case nd_call:
        if (n->obj == nullptr || (n->r != nullptr && MayBeNull(n->r)) || MayThrow(n->obj, nullptr)) return true;
        break;
      case nd_assign:
        if (IsPointerElementStore(n)) return true;
        break;
      case nd_goto:
        continue;
      default:
        break;
    }
    if (ThrowsAny(n->l)) return true;
    if (pcMix::EntersSecond(n) && ThrowsAny(n->r)) return true;
  }
  return false;
}

// Whether a call of a compiled (not native) callee cannot throw into the
// handler.
bool IsSafeCall(object_rec* callee) {
  NC_ASSERT((callee->xtags & 0x100) == 0);
  if (catchesUnchecked && (!CaughtInside(Known(kError)) || !CaughtInside(Known(kRuntimeException))) &&
      MayThrow(callee, nullptr))
    return false;
  for (usage_rec* u = callee->type == nullptr ? nullptr : callee->type->use; u != nullptr; u = u->next) {
    if ((u->flags & 0x40) == 0) continue;
    struct_rec* d = ThrownRecord(u);
    if (Related(d) && !CaughtInside(d) && MayThrow(callee, d)) return false;
  }
  return true;
}

void CountNode(node_rec* n) {
  switch (n->mode) {
    case nd_throw: {
      node_rec* e = nc::Nil(n->r);
      ++counters[kThrows];
      bool fresh = e->mode == nd_call && e->r != nullptr && e->r->mode == nd_sproc && e->r->sub == sp_jnew;
      bool handlerVariable = e->mode == nd_var && e->obj != nullptr && e->obj->name != nullptr &&
                             e->obj->name->Text().starts_with("&");
      if (!fresh && !handlerVariable) CountIfRelated(kNullChecksThrow, kNullPointer);
      if (nestedTries > 0) {
        struct_rec* thrown = PointedRecord(e->type);
        if (Related(thrown) && !CaughtInside(thrown)) ++throwsLeft;
      }
      break;
    }
    case nd_sproc:
      if (IsNewOpenArray(n)) {
        bool checked = false;
        for (node_rec* len = n->r; len != nullptr; len = len->next)
          if (len->mode != nd_value || len->val == nullptr || len->val->is_neg()) checked = true;
        if (checked) CountIfRelated(kNegativeArraySizeChecks, kNegativeArraySize);
      } else if (n->sub == sp_chknull) {
        ++counters[kNullChecksSproc];
      }
      break;
    case nd_index:
      if ((n->nflags & pcConst::chk_range) != 0) CountIfRelated(kIndexChecks, kIndexOutOfBounds);
      break;
    case nd_deref:
      if (MayBeNull(n->l)) CountIfRelated(kNullChecksDeref, kNullPointer);
      break;
    case nd_guard:
      CountIfRelated(kCastChecks, kClassCast);
      break;
    case nd_binary:
      if (IsIntegerDivision(n)) CountIfRelated(kZeroDivisionChecks, kArithmetic);
      break;
    case nd_unary:
      if (n->sub == su_length) CountIfRelated(kNullChecksLength, kNullPointer);
      break;
    case nd_call: {
      object_rec* callee = n->obj;
      if (callee == nullptr) {
        ++counters[kNonDevirtualized];
        break;
      }
      if (n->r != nullptr && MayBeNull(n->r)) CountIfRelated(kNullChecksCalls, kNullPointer);
      if ((callee->xtags & 0x100) != 0) ++counters[kNativeCalls];
      else if (!IsSafeCall(callee)) ++counters[kNotInlined];
      break;
    }
    case nd_assign:
      if (IsPointerElementStore(n)) CountIfRelated(kArrayStoreChecks, kArrayStore);
      break;
    default:
      break;
  }
}

// The counting walk over protected code.
void CountList(node_rec* list) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    CountNode(n);
    bool nested = n->mode == nd_except || n->mode == nd_finally;
    if (nested) ++nestedTries;
    if (n->mode == nd_except) {
      std::size_t mark = inner.size();
      for (node_rec* c = n->r == nullptr ? nullptr : n->r->next; c != nullptr && c->mode == nd_catch; c = c->next)
        inner.push_back(PointedRecord(c->type));
      CountList(n->l);
      inner.resize(mark);
      CountList(n->r);
    } else if (n->mode != nd_goto) {
      CountList(n->l);
      if (pcMix::EntersSecond(n)) CountList(n->r);
    }
    if (nested) --nestedTries;
  }
}

// Every throw of the protected statements outside the try statements
// nested in them becomes an assignment of the handler's exception variable
// and a jump to the handler.  A throw inside a nested try statement is
// left alone: its own handlers come first.
void RedirectThrows(node_rec* list, node_rec* head) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    if (n->mode == nd_except || n->mode == nd_finally || n->mode == nd_goto) continue;
    RedirectThrows(n->l, head);
    if (pcMix::EntersSecond(n)) RedirectThrows(n->r, head);
    if (n->mode != nd_throw) continue;
    node_rec* assign = pcMix::NewNode(n->pos, nd_assign, pcO::java.voidType);
    assign->obj = head->obj;
    assign->r = n->r;
    node_rec* jump = pcMix::NewNode(n->pos, nd_goto, pcO::java.voidType);
    jump->nflags = pcConst::no_exit;
    jump->l = head;
    jump->next = n->next;
    n->CopyNode(assign);
    n->next = jump;
    n = jump;
  }
}

void Rewrite(node_rec* except) {
  except->nflags |= nf_throws_redirected;
  node_rec* head = nc::Nil(except->r);
  NC_ASSERT(head->mode == nd_assign && head->obj != nullptr);
  RedirectThrows(except->l, head);
  head->mode = nd_label;
  head->l = nullptr;
  head->r = nullptr;
  head->obj = nullptr;
  head->nflags = 0;
}

void Classify(node_rec* tcf) {
  NC_ASSERT(tcf->mode == nd_except || tcf->mode == nd_finally);
  FindKnown();
  outer.clear();
  inner.clear();
  if (tcf->mode == nd_except) {
    node_rec* first = nc::Nil(tcf->r)->next;
    NC_ASSERT(first != nullptr && first->mode == nd_catch);
    for (node_rec* c = first; c != nullptr && c->mode == nd_catch; c = c->next) outer.push_back(PointedRecord(c->type));
    catchesUnchecked = std::any_of(outer.begin(), outer.end(), [](struct_rec* k) {
      return Extends(k, Known(kError)) || Extends(k, Known(kRuntimeException)) || Extends(Known(kRuntimeException), k);
    });
  } else {
    outer.push_back(Known(kThrowable));
    catchesUnchecked = true;
  }
  counters.fill(0);
  nestedTries = 0;
  throwsLeft = 0;
  if (tcf->mode == nd_except) {
    CountList(tcf->l);
  } else if (tcf->l != nullptr) {
    CountList(tcf->l->l);
    if (pcMix::EntersSecond(tcf->l)) CountList(tcf->l->r);
  }
  // The statistics add up over the classes of the process: their records
  // outlive the class being compiled.
  auto* d = nc::ProcessArena().Make<descrList_rec>();
  d->className = className;
  d->methodName = methodName;
  d->descriptor = descriptor;
  d->counters = counters;
  descrList_rec** list = nullptr;
  if (counters[kNonDevirtualized] != 0 || counters[kNotInlined] != 0) {
    ++stats.unsafe;
    list = &stats.unsafeList;
  } else if (tcf->mode == nd_finally || throwsLeft != 0 ||
             std::any_of(counters.begin() + kNativeCalls, counters.end(), [](std::int32_t c) { return c != 0; })) {
    ++stats.currentlyUnsafe;
    list = &stats.currentlyUnsafeList;
  } else {
    ++stats.currentlySafe;
    list = &stats.currentlySafeList;
    Rewrite(tcf);
  }
  d->next = *list;
  *list = d;
  outer.clear();
}

// Finds the TCFs of a statement list; afterFinally: the list is the
// protected part of a try/finally already classified.
void FindTcfs(node_rec* list, bool afterFinally) {
  for (node_rec* n = list; n != nullptr; n = n->next) {
    bool classifiedFinally = false;
    if (n->mode == nd_finally && n->r != nullptr) {
      Classify(n);
      classifiedFinally = true;
    } else if (n->mode == nd_except && !afterFinally) {
      Classify(n);
    }
    if (n->mode == nd_goto) continue;
    FindTcfs(n->l, classifiedFinally);
    if (pcMix::EntersSecond(n)) FindTcfs(n->r, false);
  }
}

void ExamineMethod(object_rec* p) {
  node_rec* body = p->val;
  if (body == nullptr) return;
  if (body->obj != nullptr) {
    auto* e = nc::Guard<pcO::eobject_rec>(body->obj);
    methodName = e->name;
    descriptor = e->descriptor;
  } else {
    methodName = nc::Nil(nc::Nil(body->l)->obj)->name;
  }
  ++stats.methods;
  FindTcfs(body->r, false);
}

bool IsProcedure(const object_rec* o) {
  return o->mode == ob_proc || o->mode == ob_xproc || o->mode == ob_eproc || o->mode == ob_aux8;
}

void PrintCounter(std::FILE* out, const char* text, std::int32_t value) {
  if (value != 0) std::fprintf(out, ", %s = %d", text, value);
}

void PrintDashes(std::FILE* out) { std::fprintf(out, "\n-------------------------------------------------------------\n\n"); }

std::string Text(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

}  // namespace

const Statistics& Stats() { return stats; }

void ClassTcfStat(object_rec* module) {
  nc::Nil(module);
  NC_ASSERT(module->mode == ob_module && (module->val == nullptr || module->val->mode == nd_module));
  className = module->name;
  ++stats.classes;
  knownFound = false;
  struct_rec* mt = nc::Nil(module->type);
  for (object_rec* o = mt->members; o != nullptr; o = o->next)
    if (IsProcedure(o)) ExamineMethod(o);
  struct_rec* rec = mt->inx == nullptr ? nullptr : mt->inx->base;
  for (object_rec* o = rec == nullptr ? nullptr : rec->locals; o != nullptr; o = o->next)
    if (IsProcedure(o)) ExamineMethod(o);
}

void PrintStatistic(std::FILE* out) {
  std::fprintf(out,
               "Classes = %d, methods = %d, currently safe TCFs = %d, currently unsafe TCFs = %d, unsafe TCFs = %d, "
               "total TCF = %d\n",
               stats.classes, stats.methods, stats.currentlySafe, stats.currentlyUnsafe, stats.unsafe,
               stats.currentlySafe + stats.currentlyUnsafe + stats.unsafe);
  std::fprintf(out, "Currently safe TCFs are:\n");
  int i = 0;
  for (descrList_rec* d = stats.currentlySafeList; d != nullptr; d = d->next)
    std::fprintf(out, "%d. %s.%s%s\n", ++i, Text(d->className).c_str(), Text(d->methodName).c_str(), Text(d->descriptor).c_str());
  PrintDashes(out);
  std::fprintf(out, "Unsafe TCFs are:\n");
  i = 0;
  for (descrList_rec* d = stats.unsafeList; d != nullptr; d = d->next) {
    std::fprintf(out, "\n%d. %s.%s%s()\n", ++i, Text(d->className).c_str(), Text(d->methodName).c_str(), Text(d->descriptor).c_str());
    PrintCounter(out, "non-devirtualized calls", d->counters[kNonDevirtualized]);
    PrintCounter(out, "not-inlined calls", d->counters[kNotInlined]);
  }
  PrintDashes(out);
  std::fprintf(out, "Currently unsafe TCFs are:\n");
  i = 0;
  for (descrList_rec* d = stats.currentlyUnsafeList; d != nullptr; d = d->next) {
    std::fprintf(out, "%d. %s.%s%s()\n", ++i, Text(d->className).c_str(), Text(d->methodName).c_str(), Text(d->descriptor).c_str());
    PrintCounter(out, "native calls", d->counters[kNativeCalls]);
    PrintCounter(out, "index checks", d->counters[kIndexChecks]);
    PrintCounter(out, "array store checks", d->counters[kArrayStoreChecks]);
    PrintCounter(out, "zero division checks", d->counters[kZeroDivisionChecks]);
    PrintCounter(out, "cast checks", d->counters[kCastChecks]);
    PrintCounter(out, "negative array size checks", d->counters[kNegativeArraySizeChecks]);
    std::fprintf(out, "\n");
    PrintCounter(out, "null checks (calls)", d->counters[kNullChecksCalls]);
    PrintCounter(out, "null checks (deref)", d->counters[kNullChecksDeref]);
    PrintCounter(out, "null checks (throw)", d->counters[kNullChecksThrow]);
    PrintCounter(out, "null checks (sproc)", d->counters[kNullChecksSproc]);
    PrintCounter(out, "null checks (length)", d->counters[kNullChecksLength]);
    std::fprintf(out, "\n\n\n");
  }
  std::fflush(out);
}

void showStatistic() { PrintStatistic(stdout); }

void ClearStatistics() { stats = Statistics{}; }

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
  pcMix::Init();
  pcConst::st.tcfStatHook = ClassTcfStat;
  Commands::Register("tcfStat", "showStatistic", showStatistic);
}

}  // namespace tcfStat
