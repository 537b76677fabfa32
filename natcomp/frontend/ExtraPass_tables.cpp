// The class string table and the rewriting of jumps into protected
// regions, the two per-class and per-method tables of the post-pass.
#include <unordered_map>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/ExtraPass_internal.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Args.h"

namespace ExtraPass::post {

using namespace pcK;

// ---------------------------------------------------------------------------
// String table
//
// Every string constant of a class's trees becomes an element access of
// one hidden static array "str_table@0", whose initial value holds each
// distinct string once, in order of first use.  An element's type is an
// array of chars whose length is the string constant's length as the
// value reports it (su_length): the number of UTF-16 units of the Java
// string, so "\u00e9t\u00e9" has 3 (tested).

namespace {

constexpr std::uint32_t kTableMarks = 0x20042010;

object_rec* table = nullptr;        // "str_table@0" of the current class
node_rec* lastElement = nullptr;
std::int32_t elementCount = 0;
// The scratch value for string lengths, made afresh for each class: the
// values of a compilation live in the object store, which a new
// initialisation of the library frees.
value_rec* lengthScratch = nullptr;

std::int32_t FindString(value_rec* v) {
  if (table == nullptr || table->val == nullptr) return -1;
  node_rec* body = table->val;
  NC_ASSERT(body->mode == nd_aggregate);
  std::int32_t i = 0;
  for (node_rec* e = body->l; e != nullptr; e = e->next, ++i) {
    NC_ASSERT(e->mode == nd_value);
    if (JUtil::CompareValues(sb_equ, v, nc::Nil(e->val))) return i;
  }
  return -1;
}

std::int32_t AddString(value_rec* v, const xiEnv::TPOS& pos) {
  std::int32_t i = FindString(v);
  if (i >= 0) return i;
  if (table->val == nullptr) {
    node_rec* body = nullptr;
    pcO::NewNode(body, nd_aggregate);
    body->pos = table->pos;
    body->end = NullPos();
    body->type = table->type;
    table->val = body;
  }
  i = elementCount++;
  node_rec* e = nullptr;
  pcO::NewNode(e, nd_value);
  e->pos = pos;
  e->end = NullPos();
  e->val = v;
  struct_rec* chars = nullptr;
  pcO::NewStructE(chars, ty_array);
  chars->base = pcO::java.charType;
  chars->inx = pcO::java.intType;
  nc::Nil(lengthScratch)->unary(su_length, v);
  chars->len = lengthScratch->get_cardinal();
  e->type = chars;
  if (lastElement == nullptr) table->val->l = e;
  else lastElement->next = e;
  lastElement = e;
  return i;
}

void MakeTable(struct_rec* elementType) {
  object_rec* module = nc::Nil(state.curClass);
  struct_rec* mt = nc::Nil(module->type);
  pcO::NewObject(table, ob_var);
  pcO::DupName(table, nc::Chars("str_table@0"));
  table->xtags = kTableMarks;
  table->host = mt;
  table->mno = module->mno;
  table->pos = module->pos;
  table->end = NullPos();
  struct_rec* a = nullptr;
  pcO::NewStructE(a, ty_array);
  a->base = elementType;
  a->inx = pcO::java.intType;
  a->mno = module->mno;
  a->len = 0;
  table->type = a;
  table->next = mt->locals;
  mt->locals = table;
}

}  // namespace

void MakeLengthScratch() { lengthScratch = nc::Nil(pcK::value)->new_value(NullPos(), pcO::java.shortType); }

void StringToTable(node_rec* n, value_rec* v, struct_rec* type, const xiEnv::TPOS& pos) {
  if (table == nullptr) MakeTable(type);
  n->mode = nd_index;
  n->sub = 0;
  n->type = type;
  node_rec* var = nullptr;
  pcO::NewNode(var, nd_var);
  var->pos = pos;
  var->end = NullPos();
  var->obj = table;
  var->type = table->type;
  n->l = var;
  node_rec* index = nullptr;
  pcO::NewNode(index, nd_value);
  index->pos = pos;
  index->type = pcO::java.intType;
  index->val = nc::Nil(pcK::value)->new_value(pos, pcO::java.intType);
  index->val->set_integer(AddString(v, pos));
  n->r = index;
}

void MoveStaticStringInits(object_rec* list, node_rec* moduleBody) {
  for (object_rec* o = list; o != nullptr; o = o->next) {
    if (o->mode != ob_var || o->val == nullptr) continue;
    node_rec* value = o->val;
    if (value->type == nullptr || !JUtil::IsStringType(value->type)) continue;
    node_rec* assign = nullptr;
    pcO::NewNode(assign, nd_assign);
    assign->type = pcO::java.voidType;
    assign->obj = o;
    assign->r = value;
    StringToTable(value, nc::Nil(value->val), value->type, value->pos);
    value->val = nullptr;
    value->obj = nullptr;
    o->val = nullptr;
    nc::Nil(moduleBody);
    assign->next = moduleBody->r;
    moduleBody->r = assign;
  }
}

void FinishStringTable() {
  if (elementCount <= 0) return;
  nc::Nil(table);
  struct_rec* a = nc::Nil(table->type);
  a->len = elementCount;
  a->min = pcO::java.zeroValue;
  a->max = nc::Nil(pcK::value)->new_value(NullPos(), pcO::java.intType);
  a->max->set_integer(elementCount - 1);
}

void ResetStringTable() {
  table = nullptr;
  lengthScratch = nullptr;
  lastElement = nullptr;
  elementCount = 0;
}

// ---------------------------------------------------------------------------
// Jumps into protected regions
//
// A goto whose label lies inside a try block or a synchronized body that
// the goto is not in becomes an assignment of the label's number to the
// method's dispatch variable "&label" and a goto to a new label just
// before the region; the region begins with a case on "&label" that jumps
// on from inside.  Nested regions are entered one level per round.

namespace {

struct Region {
  node_rec* node = nullptr;
  Region* outer = nullptr;
};

struct PendingGoto {
  node_rec* node = nullptr;
  Region* region = nullptr;
};

struct LabelInfo {
  node_rec* node = nullptr;
  Region* region = nullptr;
};

struct Fixer {
  std::vector<Region*> regions;  // owned records
  Region* open = nullptr;
  std::vector<PendingGoto> pending;  // newest first
  std::vector<LabelInfo> labels;     // in registration order
  // A registered label's number: its index in `labels` + 1.
  std::unordered_map<node_rec*, std::int32_t> numbers;
  object_rec* dispatch = nullptr;

  ~Fixer() {
    for (Region* r : regions) delete r;
  }

  void Push(node_rec* n) {
    auto* r = new Region{n, open};
    regions.push_back(r);
    open = r;
  }
  void Pop() { open = open->outer; }

  static bool Encloses(Region* r, Region* chain) {
    if (r == nullptr) return true;
    for (Region* c = chain; c != nullptr; c = c->outer)
      if (c == r) return true;
    return false;
  }

  LabelInfo* LabelOf(node_rec* g) {
    auto found = numbers.find(g->l);
    if (found == numbers.end()) return nullptr;
    return &labels[static_cast<std::size_t>(found->second - 1)];
  }

  void Register(node_rec* n) {
    labels.push_back({n, open});
    numbers[n] = static_cast<std::int32_t>(labels.size());
  }

  void Note(node_rec* g, Region* region) {
    NC_ASSERT(g->mode == nd_goto);
    LabelInfo* l = LabelOf(g);
    if (l != nullptr && Encloses(l->region, region)) return;
    pending.insert(pending.begin(), {g, region});
  }

  void Scan(node_rec* chain) {
    for (node_rec* n = chain; n != nullptr; n = n->next) {
      switch (n->mode) {
        case nd_finally:
          Push(n);
          if (n->l != nullptr) Scan(n->l->l);
          Pop();
          if (n->l != nullptr) Scan(n->l->r);
          Scan(n->r);
          break;
        case nd_synchron:
          Scan(n->l);
          Push(n);
          Scan(n->r);
          Pop();
          break;
        case nd_node: case nd_while: case nd_repeat: case nd_loop: case nd_for: case nd_if: case nd_case:
        case nd_caselse: case nd_casedo: case nd_block: case nd_except: case nd_catch: case nd_java_for:
          Scan(n->l);
          Scan(n->r);
          break;
        default:
          break;
      }
      if (n->mode == nd_label) Register(n);
      else if (n->mode == nd_goto) Note(n, open);
    }
  }

  void Filter() {
    std::vector<PendingGoto> kept;
    for (const PendingGoto& p : pending) {
      LabelInfo* l = LabelOf(p.node);
      if (l == nullptr || Encloses(l->region, p.region)) continue;
      kept.push_back(p);
    }
    pending = std::move(kept);
  }

  static node_rec*& FirstProtected(node_rec* q) {
    if (q->mode == nd_finally) return nc::Nil(q->l)->l;
    return q->r;
  }

  void Rewrite(const PendingGoto& p) {
    node_rec* g = p.node;
    LabelInfo* info = nc::Nil(LabelOf(g));
    Region* c = p.region;
    while (c != nullptr && !Encloses(c, info->region)) c = c->outer;
    NC_ASSERT(c != info->region);
    Region* r = nc::Nil(info->region);
    while (r->outer != c) r = nc::Nil(r->outer);
    node_rec* q = r->node;
    node_rec* d = nullptr;
    node_rec* q2 = nullptr;
    node_rec* w = nullptr;
    if (q->mode == nd_finally || q->mode == nd_synchron) {
      pcO::NewNodeNoPos(q2, q->mode);
      q2->CopyNode(q);
      q2->next = q->next;
      node_rec* zero = nullptr;
      pcO::NewNodeNoPos(zero, nd_assign);
      zero->type = pcO::java.voidType;
      zero->obj = dispatch;
      zero->r = IntConst(0);
      q->CopyNode(zero);
      d = zero;
      d->mode = nd_label;
      d->obj = nullptr;
      d->r = nullptr;
      q->next = d;
      d->next = q2;
      pcO::NewNodeNoPos(w, nd_case);
      w->type = pcO::java.voidType;
      w->l = JUtil::NewVarNode(NullPos(), dispatch);
      pcO::NewNodeNoPos(w->r, nd_caselse);
      w->r->type = pcO::java.voidType;
      node_rec*& first = FirstProtected(q2);
      w->next = first;
      first = w;
    } else if (q->mode == nd_assign) {
      // Entered before: the region's node became the assignment of 0,
      // followed by the dispatch label and the region itself.
      d = q->next;
      q2 = nc::Nil(nc::Nil(d)->next);
      NC_ASSERT(q2->mode == nd_finally || q2->mode == nd_synchron);
      w = FirstProtected(q2);
    } else {
      NC_FAIL(nc::kAssertDefault);
    }
    NC_ASSERT(d != nullptr && d->mode == nd_label);
    NC_ASSERT(q2->mode == nd_finally || q2->mode == nd_synchron);
    NC_ASSERT(w != nullptr && w->mode == nd_case);
    const std::int32_t k = numbers.at(g->l);
    bool present = false;
    for (node_rec* arm = nc::Nil(w->r)->l; arm != nullptr; arm = arm->next)
      if (arm->l != nullptr && arm->l->l != nullptr && arm->l->l->val != nullptr &&
          static_cast<std::int32_t>(arm->l->l->val->get_cardinal()) == k)
        present = true;
    if (!present) {
      node_rec* arm = nullptr;
      pcO::NewNodeNoPos(arm, nd_node);
      node_rec* pair = nullptr;
      pcO::NewNodeNoPos(pair, nd_pair);
      pair->type = pcO::java.intType;
      pair->l = IntConst(k);
      pair->val = pair->l->val;
      arm->l = pair;
      node_rec* jump = nullptr;
      pcO::NewNodeNoPos(jump, nd_goto);
      jump->type = pcO::java.voidType;
      jump->nflags |= kJumpTag;
      jump->l = g->l;
      arm->r = jump;
      arm->next = w->r->l;
      w->r->l = arm;
      Note(jump, r);
    }
    node_rec* g2 = nullptr;
    pcO::NewNodeNoPos(g2, nd_goto);
    g2->CopyNode(g);
    g2->l = d;
    g2->next = g->next;
    g->next = g2;
    g->mode = nd_assign;
    g->type = pcO::java.voidType;
    g->obj = dispatch;
    g->l = nullptr;
    g->r = IntConst(k);
    g->nflags &= ~kJumpTag;
  }
};

}  // namespace

void FixGotos(object_rec* proc, node_rec* first) {
  Fixer f;
  f.Scan(first);
  f.Filter();
  if (f.pending.empty()) return;
  nc::String name = proc->ExtName(true, false);
  nc::Nil(xiEnv::errors)->WarningMsg(NullPos(), 956, nc::Args{name});
  f.dispatch = JUtil::NewProcVar(proc, pcO::java.intType, JUtil::FormatName(nc::Chars("&label"), nc::Args{}));
  while (!f.pending.empty()) {
    std::vector<PendingGoto> round = std::move(f.pending);
    f.pending.clear();
    for (const PendingGoto& p : round) f.Rewrite(p);
    f.Filter();
  }
}

}  // namespace ExtraPass::post
