// Loop versioning: FOR loops whose array accesses are proved in range by
// one test before the loop run a copy without index checks.  A nest of
// loops is versioned once: a loop holding a loop versioned already keeps
// its checks (each level would double the copies of the levels inside).
// The loops of the copy with checks are marked to stay rolled.
#include "natcomp/treeopt/pcLoopVers.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"
#include "natcomp/treeopt/pcSafe.h"
#include "natcomp/util/Module.h"

namespace pcLoopVers {

using namespace pcK;
using pcConst::st;

namespace {

constexpr std::uint32_t kCheck = pcConst::chk_range;  // on an nd_index: the index check is needed
constexpr std::uint32_t kMadeHere = 0x800000;         // on a FOR: made by this walk
constexpr std::uint32_t kVersioning = 0x100;          // on the versioning IF and its branch node
constexpr std::uint32_t kReceiver = 0x2000;           // on a call's receiver: its check is the null check

// One candidate array access.
struct Access {
  object_rec* base = nullptr;  // the variable the access path starts from
  node_rec* index = nullptr;   // the nd_index node
  bool local = false;          // the base is a parameter or local of the procedure
  bool ok = true;              // the access still qualifies
  std::vector<object_rec*> fields;  // the fields selected on the path
  object_rec* array = nullptr;      // temporary holding the array of a field path
};

// The state of the loop being versioned.
struct LoopState {
  struct_rec* procType = nullptr;
  object_rec* control = nullptr;
  std::deque<Access> accesses;
  bool hasCalls = false;
  std::int32_t nodes = 0;
  std::int32_t procSize = 0;
  object_rec* temps = nullptr;  // temporaries of this loop
  node_rec* prelude = nullptr;
};
LoopState ls;

bool Option(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

bool IsConversion(node_rec* n) {
  return n != nullptr && (n->mode == nd_guard || (n->mode == nd_unary && (n->sub == su_conv || n->sub == su_cast)));
}

node_rec* Through(node_rec* n) {
  while (IsConversion(n)) n = n->l;
  return n;
}

node_rec* Made(const TPOS& pos, std::uint8_t mode, struct_rec* type) { return pcSafe::NewNodeOf(pos, mode, type); }

node_rec* Copy(node_rec* n) { return pcConst::CopyStatements(n, false, nullptr, nullptr); }

bool IsControl(node_rec* n) { return n != nullptr && n->mode == nd_var && n->obj == ls.control; }

bool IsInt(node_rec* n) { return n != nullptr && n->type != nullptr && n->type->mode == ty_longint; }

// Past the conversions that leave an index's value as it is: a guard, or a
// conversion between 32-bit ints (a narrowing one, to a byte, a short or a
// char, changes the index, so it ends the shape).
node_rec* ThroughIndex(node_rec* n) {
  while (IsConversion(n) && (n->mode == nd_guard || (IsInt(n) && IsInt(n->l)))) n = n->l;
  return n;
}

// The index shapes V, V + c, c + V and V - c (c a constant).
bool IndexShape(node_rec* e) {
  e = ThroughIndex(e);
  if (IsControl(e)) return true;
  if (e == nullptr || e->mode != nd_binary) return false;
  node_rec* l = ThroughIndex(e->l);
  node_rec* r = ThroughIndex(e->r);
  if (e->sub == sb_plus) return (IsControl(l) && pcConst::IsConst(r)) || (pcConst::IsConst(l) && IsControl(r));
  if (e->sub == sb_minus) return IsControl(l) && pcConst::IsConst(r);
  return false;
}

bool EndsRecording(object_rec* o) { return (o->tags & 0x10000000) != 0 || (o->xtags & 0x40) != 0; }

void Record(node_rec* x) {
  if ((x->nflags & kCheck) == 0 || !IndexShape(x->r)) return;
  // An element that is a call's receiver carries the receiver's null check
  // in the same mark as its index check: clearing one would drop both.
  if ((x->nflags & kReceiver) != 0) return;
  node_rec* arr = Through(x->l);
  if (arr == nullptr || arr->mode != nd_deref) return;
  Access a;
  node_rec* p = Through(arr->l);
  for (;;) {
    if (p == nullptr) return;
    if (p->mode == nd_field) {
      if (p->obj == nullptr || EndsRecording(p->obj)) return;
      a.fields.push_back(p->obj);
      p = Through(p->l);
    } else if (p->mode == nd_deref) {
      p = Through(p->l);
    } else if (p->mode == nd_var && p->obj != nullptr) {
      if (EndsRecording(p->obj)) return;
      a.base = p->obj;
      break;
    } else {
      return;
    }
  }
  a.index = x;
  a.local = pcMix::IsParamOrLocal(ls.procType, a.base);
  ls.accesses.push_back(std::move(a));
}

bool AnyOk() {
  for (Access& a : ls.accesses)
    if (a.ok) return true;
  return false;
}

// What an assignment in the body takes from the candidates.
void Assigned(object_rec* v) {
  if (v == nullptr) return;
  for (Access& a : ls.accesses)
    if (a.base == v || v == ls.control) a.ok = false;
}

void AssignedField(object_rec* f) {
  if (f == nullptr || f->name == nullptr) return;
  for (Access& a : ls.accesses)
    for (object_rec* g : a.fields)
      if (g->name != nullptr && g->name->Text() == f->name->Text()) a.ok = false;
}

object_rec* Temp(struct_rec* type) { return pcMix::NewTempObject(type, ob_var, ls.procType, ls.temps); }

// A bound that is neither a constant nor a local variable is read once
// into a temporary before the loop.
node_rec* Hoisted(node_rec* e) {
  node_rec* s = Through(e);
  if (s->mode == nd_value) return e;
  if (s->mode == nd_var && s->obj != nullptr && pcMix::IsParamOrLocal(ls.procType, s->obj)) return e;
  object_rec* t = Temp(e->type);
  t->pos = e->pos;
  node_rec* assign = Made(e->pos, nd_assign, pcO::java.voidType);
  assign->obj = t;
  assign->r = e;
  pcMix::AppendStatement(ls.prelude, assign);
  node_rec* v = Made(e->pos, nd_var, t->type);
  v->obj = t;
  return v;
}

// The value of x as a 64-bit whole number.
node_rec* Long(const TPOS& pos, node_rec* x) {
  if (x->type != nullptr && x->type->mode == ty_longlongint) return x;
  if (pcConst::IsConst(x)) {
    node_rec* c = Made(pos, nd_value, pcO::java.longType);
    c->val = pcConst::NewValue(pos, pcO::java.longType);
    c->val->unary(su_cast, x->val);
    return c;
  }
  node_rec* c = Made(pos, nd_unary, pcO::java.longType);
  c->sub = su_conv;
  c->l = x;
  return c;
}

// The index expression at the control variable's value x, in 64 bits.
node_rec* IndexAt(const TPOS& pos, node_rec* e, node_rec* x) {
  e = ThroughIndex(e);
  if (IsControl(e)) return Long(pos, Copy(x));
  NC_ASSERT(e->mode == nd_binary);
  node_rec* l = ThroughIndex(e->l);
  node_rec* r = ThroughIndex(e->r);
  node_rec* n = Made(pos, nd_binary, pcO::java.longType);
  n->sub = e->sub;
  n->l = IsControl(l) ? Long(pos, Copy(x)) : Long(pos, Copy(l));
  n->r = IsControl(r) ? Long(pos, Copy(x)) : Long(pos, Copy(r));
  return n;
}

node_rec* Binary(const TPOS& pos, std::uint8_t sub, struct_rec* type, node_rec* l, node_rec* r) {
  node_rec* n = Made(pos, nd_binary, type);
  n->sub = sub;
  n->l = l;
  n->r = r;
  return n;
}

node_rec* And(const TPOS& pos, node_rec* l, node_rec* r) { return Binary(pos, sb_cand, pcO::java.booleanType, l, r); }

// The array designator and the pointer it dereferences.
node_rec* ArrayPointer(Access& a) { return nc::Nil(Through(a.index->l))->l; }

node_rec* IntConst(const TPOS& pos, std::int32_t x) {
  node_rec* c = Made(pos, nd_value, pcO::java.intType);
  c->val = pcConst::NewValue(pos, pcO::java.intType);
  c->val->set_integer(x);
  return c;
}

// The constant k of an index V + k over 32-bit ints, when -k is an int too.
bool Offset(node_rec* e, std::int32_t& k) {
  if (ls.control->type == nullptr || ls.control->type->mode != ty_longint) return false;
  e = ThroughIndex(e);
  if (IsControl(e)) {
    k = 0;
    return true;
  }
  if (!IsInt(e)) return false;
  node_rec* l = ThroughIndex(e->l);
  node_rec* c = IsControl(l) ? ThroughIndex(e->r) : l;
  if (!IsInt(c) || !pcConst::IsConst(c)) return false;
  const std::int64_t v = c->val->get_cardinal();
  const std::int64_t offset = e->sub == sb_minus ? -v : v;
  if (offset <= std::numeric_limits<std::int32_t>::min() || offset > std::numeric_limits<std::int32_t>::max())
    return false;
  k = static_cast<std::int32_t>(offset);
  return true;
}

// The tests low + k >= 0 and high + k < length in 32-bit arithmetic that
// does not wrap where it matters: the first as low >= -k; the second as
// high < length - k for k >= 0 (length - k lies within the ints), and as
// high + k < length for k < 0, where the first test holding and the loop
// running (low <= high) make high + k at least 0.  Where the loop does not
// run, both copies do nothing and the test's answer does not matter.
void IntTests(const TPOS& pos, std::int32_t k, node_rec* low, node_rec* high, node_rec* length, node_rec*& t1,
              node_rec*& t2) {
  t1 = Binary(pos, sb_geq, pcO::java.booleanType, Copy(low), IntConst(pos, -k));
  if (k >= 0) {
    node_rec* room = k == 0 ? length : Binary(pos, sb_minus, pcO::java.intType, length, IntConst(pos, k));
    t2 = Binary(pos, sb_lss, pcO::java.booleanType, Copy(high), room);
  } else {
    node_rec* last = Binary(pos, sb_plus, pcO::java.intType, Copy(high), IntConst(pos, k));
    t2 = Binary(pos, sb_lss, pcO::java.booleanType, last, length);
  }
}

bool RangeTest(Access& a, node_rec* low, node_rec* high, node_rec*& test, const TPOS& pos) {
  node_rec* e = a.index->r;
  node_rec* length = Made(pos, nd_unary, pcO::java.intType);
  length->sub = su_length;
  if (!a.fields.empty() && !ls.hasCalls) {
    // Indexed through the temporary the path test reads the array into.
    a.array = Temp(ArrayPointer(a)->type);
    length->l = Made(pos, nd_var, a.array->type);
    length->l->obj = a.array;
  } else {
    length->l = Copy(ArrayPointer(a));
  }
  node_rec* t1 = nullptr;
  node_rec* t2 = nullptr;
  std::int32_t k = 0;
  if (Offset(e, k)) {
    IntTests(pos, k, low, high, length, t1, t2);
  } else {
    node_rec* zero = Made(pos, nd_value, pcO::java.longType);
    pcConst::ReplaceByValue(zero, st.zero);
    zero->mode = nd_value;
    t1 = Binary(pos, sb_geq, pcO::java.booleanType, IndexAt(pos, e, low), zero);
    t2 = Binary(pos, sb_lss, pcO::java.booleanType, IndexAt(pos, e, high), Long(pos, length));
  }
  node_rec* t = And(pos, t1, t2);
  if (t1->l->mode == nd_binary) pcConst::FoldConstBinary(t1->l);
  if (pcConst::FoldConstBinary(t1)) {
    if (t1->val->is_zero()) return false;
    t = t2;
  }
  test = test == nullptr ? t : And(pos, t, test);
  return true;
}

node_rec* NotNil(const TPOS& pos, node_rec* x) {
  node_rec* null = Made(pos, nd_value, nc::Nil(pcO::java.nullConst)->type);
  null->val = nc::Nil(pcO::java.nullConst->val)->val;
  return Binary(pos, sb_neq, pcO::java.booleanType, x, null);
}

void PathTests(Access& a, node_rec*& test, const TPOS& pos) {
  bool afterDeref = false;
  bool arrayField = true;  // the field that holds the indexed array
  for (node_rec* p = Through(a.index->l);;) {
    p = Through(p);
    NC_ASSERT(p != nullptr);
    if (p->mode == nd_deref) {
      afterDeref = true;
      p = p->l;
    } else if (p->mode == nd_field) {
      if (afterDeref) {
        NC_ASSERT(test != nullptr);
        node_rec* value = Copy(p);
        if (arrayField && a.array != nullptr) {
          node_rec* assign = Made(pos, nd_assign, p->type);
          assign->obj = a.array;
          assign->r = value;
          value = assign;
        }
        test = And(pos, NotNil(pos, value), test);
      }
      arrayField = false;
      afterDeref = false;
      p = p->l;
    } else if (p->mode == nd_var) {
      if (afterDeref && (p->obj->tags & 0x2000) == 0) {
        NC_ASSERT(test != nullptr);
        test = And(pos, NotNil(pos, Copy(p)), test);
      }
      return;
    } else {
      NC_FAIL(nc::kAssertDefault);
    }
  }
}

node_rec* CopyMarked(node_rec* f) {
  node_rec* c = Copy(f);
  c->nflags |= kMadeHere;
  return c;
}

object_rec* NotVersioned(node_rec* f) {
  nc::Nil(xiEnv::errors)->NoteMsg(f->pos, pcConst::kNoteTailCall, {});
  return nullptr;
}

object_rec* VersionLoop(node_rec* f) {
  ls.accesses.clear();
  ls.hasCalls = false;
  ls.nodes = 0;
  ls.temps = nullptr;
  ls.prelude = nullptr;
  ls.control = f->obj;
  pcMix::AllNodesSatisfy(f->r, [](node_rec* x) {
    ++ls.nodes;
    if (x->mode == nd_index) Record(x);
    if (x->mode == nd_call || x->mode == nd_synchron) ls.hasCalls = true;
    return true;
  });
  if (st.inlineToLimit < ls.nodes + ls.procSize) return NotVersioned(f);
  if (ls.hasCalls)
    for (Access& a : ls.accesses)
      if (!a.local || !a.fields.empty()) a.ok = false;
  if (!AnyOk()) return NotVersioned(f);
  pcMix::AllNodesSatisfy(f->r, [](node_rec* x) {
    if (x->mode == nd_assign) {
      node_rec* target = x->l;
      if (x->obj != nullptr) Assigned(x->obj);
      else if (target != nullptr && target->mode == nd_var) Assigned(target->obj);
      else if (target != nullptr && target->mode == nd_field) AssignedField(target->obj);
    } else if (x->mode == nd_binary && x->l != nullptr && x->l->mode == nd_var &&
               ((x->sub >= sb_pre_inc && x->sub <= sb_post_dec) || (x->sub >= sb_asplus && x->sub <= sb_ashr))) {
      Assigned(x->l->obj);
    }
    return true;
  });
  if (!AnyOk()) return NotVersioned(f);

  node_rec* range = nc::Nil(f->l);
  node_rec* start = nc::Nil(range->l);
  node_rec* bound = nc::Nil(range->r);
  node_rec* a = Hoisted(start);
  node_rec* z = Hoisted(bound);
  bool negative = range->val != nullptr && range->val->is_neg();
  node_rec* low = negative ? z : a;
  node_rec* high = negative ? a : z;
  node_rec* test = nullptr;
  for (Access& x : ls.accesses)
    if (x.ok && !RangeTest(x, low, high, test, f->pos)) x.ok = false;
  if (!AnyOk()) {
    // Nothing changed in the loop: the hoisted bounds stay where they were.
    ls.temps = nullptr;
    return NotVersioned(f);
  }
  for (Access& x : ls.accesses)
    if (x.ok) PathTests(x, test, f->pos);
  range->l = a;
  range->r = z;

  node_rec* ifNode = Made(f->pos, nd_if, pcO::java.voidType);
  ifNode->nflags |= kVersioning;
  ifNode->l = test;
  node_rec* branches = Made(f->pos, nd_node, pcO::java.voidType);
  branches->nflags |= kVersioning;
  ifNode->r = branches;
  ifNode->next = f->next;
  f->next = nullptr;
  // The copy that keeps its checks runs only when the test fails: its
  // loops stay rolled, so that versioning does not double the unrolled code.
  branches->r = CopyMarked(f);
  pcMix::AllNodesSatisfy(branches->r, [](node_rec* x) {
    if (x->mode == nd_for) x->nflags |= pcConst::nf_keep_rolled;
    return true;
  });
  for (Access& x : ls.accesses) {
    if (!x.ok) continue;
    x.index->nflags &= ~kCheck;
    if (x.array != nullptr) {
      node_rec* deref = Through(x.index->l);
      node_rec* v = Made(deref->l->pos, nd_var, x.array->type);
      v->obj = x.array;
      deref->l = v;
    }
  }
  branches->l = CopyMarked(f);
  pcMix::AppendStatement(ls.prelude, ifNode);
  node_rec* first = ls.prelude;
  node_rec* second = first->next;
  f->CopyNode(first);
  f->next = second;
  nc::Nil(xiEnv::errors)->NoteMsg(f->pos, pcConst::kNoteVersioned, {});
  return ls.temps;
}

// Whether a loop in the body was versioned in this walk.
bool HoldsVersioned(node_rec* body) {
  return !pcMix::AllNodesSatisfy(body, [](node_rec* x) { return x->mode != nd_for || (x->nflags & kMadeHere) == 0; });
}

struct Walker {
  int phase;
  object_rec* result = nullptr;

  void Walk(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_exit: case nd_goto:
          break;
        case nd_return:
          Walk(n->l);
          break;
        default:
          Walk(n->l);
          if (pcConst::EntersSecond(n)) Walk(n->r);
          break;
      }
      if (n->mode != nd_for) continue;
      if (phase == 1) {
        n->nflags &= ~kMadeHere;
      } else if ((n->nflags & kMadeHere) == 0) {
        object_rec* temps = HoldsVersioned(n->r) ? NotVersioned(n) : VersionLoop(n);
        if (temps != nullptr) {
          object_rec** at = &ls.procType->locals;
          while (*at != nullptr) at = &(*at)->next;
          *at = temps;
          if (result == nullptr) result = temps;
        }
      }
    }
  }
};

}  // namespace

object_rec* LoopVersioning(object_rec* proc) {
  nc::Nil(proc);
  if (Option("SPACE") || proc->val == nullptr || proc->val->r == nullptr) return nullptr;
  node_rec* body = proc->val->r;
  if (body->mode == nd_block && body->r == nullptr) return nullptr;
  ls = LoopState{};
  ls.procType = nc::Nil(proc->type);
  ls.procSize = pcConst::ProcSize(proc);
  if (ls.procSize > st.inlineToLimit) return nullptr;
  struct Reset {
    ~Reset() { ls = LoopState{}; }
  } reset;
  Walker first{0};
  first.Walk(body);
  Walker second{1};
  second.Walk(body);
  return first.result;
}

void Init() {
  NC_INIT_ONCE();
  pcConst::Init();
  pcSafe::Init();
  st.loopVersHook = LoopVersioning;
}

}  // namespace pcLoopVers
