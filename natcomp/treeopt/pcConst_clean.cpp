// Clean-up passes over a procedure body after the statement walk: labels
// that no jump uses, and stores into locals that nobody reads; and the
// settling of a procedure type's usage list.
#include <unordered_map>
#include <vector>

#include "natcomp/model/pcO.h"
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

constexpr std::uint32_t kLabelSeen = 0x80000000u;
constexpr std::uint32_t kWritten = 0x80000;
constexpr std::uint32_t kRead = 0x100000;

struct LabelScan {
  struct Record {
    node_rec* label;
    bool unreferenced;
  };
  std::vector<Record> records;
  std::unordered_map<node_rec*, std::size_t> index;
  bool changed = false;

  void Add(node_rec* label) {
    label->nflags |= kLabelSeen;
    index[label] = records.size();
    records.push_back({label, true});
  }

  // A jump to the label that directly follows it (after null statements
  // at most) does nothing.
  bool JumpsToNext(node_rec* g) {
    node_rec* x = g->next;
    while (x != nullptr && x->mode == nd_null) x = x->next;
    return x != nullptr && x == g->l;
  }

  void Walk(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      if (n->mode == nd_label && (n->nflags & kLabelSeen) == 0) {
        Add(n);
      } else if (n->mode == nd_goto && n->l != nullptr) {
        if (JumpsToNext(n)) {
          n->mode = nd_null;
          n->nflags &= ~no_exit;
          n->l = nullptr;
          changed = true;
          continue;
        }
        node_rec* target = n->l;
        if ((target->nflags & kLabelSeen) == 0) Add(target);
        auto at = index.find(target);
        if (at != index.end()) records[at->second].unreferenced = false;
      }
      if (n->mode == nd_goto) continue;
      Walk(n->l);
      if (EntersSecond(n)) Walk(n->r);
    }
  }
};

bool IsArrayType(struct_rec* t) {
  return t != nullptr && (t->mode == ty_array || t->mode == ty_array_of || t->mode == ty_SS);
}

bool IsIncrement(std::uint8_t sub) {
  return (sub >= sb_pre_inc && sub <= sb_post_dec) || (sub >= sb_asplus && sub <= sb_ashr);
}

struct DeadStores {
  object_rec* proc;

  bool Counts(object_rec* o) const {
    return o != nullptr && o->mode == ob_var && o->host == proc->type && o->lev == proc->lev + 1 &&
           (o->xtags & 0x200) == 0;
  }
  bool Dead(object_rec* o) const { return Counts(o) && (o->marks & kWritten) != 0 && (o->marks & kRead) == 0; }

  void Mark(object_rec* o, int context) {
    if (!Counts(o)) return;
    if (context == 1 || context == 3) o->marks |= kWritten;
    if (context == 2 || context == 3) o->marks |= kRead;
  }

  void Classify(node_rec* n, int context) {
    for (; n != nullptr; n = n->next) One(n, context);
  }

  void One(node_rec* n, int context) {
    if (n->mode == nd_var) {
      Mark(n->obj, context);
      return;
    }
    if (n->mode == nd_goto) return;
    int first = 2;
    switch (n->mode) {
      case nd_assign:
        if (n->obj != nullptr) Mark(n->obj, 1);
        first = 1;
        break;
      case nd_deref:
        first = context == 1 && IsArrayType(n->type) ? 1 : 2;
        break;
      case nd_binary:
        first = IsIncrement(n->sub) ? 3 : 2;
        break;
      case nd_replace:
      case nd_eval:
        first = 0;
        break;
      case nd_sproc:
        if (n->sub == sp_chknull && n->type != nullptr && n->type->mode == ty_void && n->r != nullptr && IsNonNull(n->r)) {
          // A check of what can never be null.
          n->mode = nd_null;
          n->r = nullptr;
          return;
        }
        break;
      default:
        break;
    }
    Classify(n->l, first);
    if (EntersSecond(n)) Classify(n->r, 2);
  }

  object_rec* Target(node_rec* a) const {
    if (a->obj != nullptr) return a->obj;
    node_rec* t = a->l;
    if (t == nullptr) return nullptr;
    if (t->mode == nd_var) return t->obj;
    if (t->mode == nd_deref && IsArrayType(t->type) && t->l != nullptr && t->l->mode == nd_var) return t->l->obj;
    return nullptr;
  }

  void Remove(node_rec* n) {
    for (; n != nullptr; n = n->next) {
      if (n->mode == nd_goto) continue;
      if (n->mode == nd_assign && Dead(Target(n))) {
        if (n->type != nullptr && n->type->mode != ty_void) {
          // An assignment inside an expression still yields its value.
          BecomeCopy(n, nc::Nil(n->r));
        } else {
          n->mode = nd_eval;
          n->obj = nullptr;
          n->l = n->r;
          n->r = nullptr;
          KillDeadCalls(n->l);
          if (n->l == nullptr) {
            n->mode = nd_null;
            n->nflags &= ~no_exit;
          }
        }
      }
      Remove(n->l);
      if (EntersSecond(n)) Remove(n->r);
    }
  }

  void ClearMarks() {
    for (object_rec* o = proc->type->locals; o != nullptr; o = o->next)
      if (o->mode == ob_var) o->marks &= ~(kWritten | kRead);
  }
};

bool IsAnyProc(object_rec* o) {
  return o->mode == ob_proc || o->mode == ob_xproc || o->mode == ob_eproc || o->mode == ob_aux8;
}

// Whether o is seen from the current procedure: its host is the procedure
// type reached by climbing from the current one to o's level.
bool Visible(ProcContext& pc, object_rec* o) {
  struct_rec* h = pc.curProcType;
  std::int32_t level = pc.procLevel;
  if (h == nullptr || o->lev > level) return false;
  while (h != nullptr && level > o->lev) {
    h = h->obj == nullptr ? nullptr : h->obj->host;
    --level;
  }
  return h != nullptr && h == o->host;
}

}  // namespace

void RemoveUnusedLabels(object_rec* p) {
  nc::Nil(p);
  if (p->val == nullptr) return;
  LabelScan scan;
  scan.Walk(p->val);
  for (LabelScan::Record& r : scan.records) {
    r.label->nflags &= ~kLabelSeen;
    if (r.unreferenced) {
      r.label->mode = nd_null;
      scan.changed = true;
    }
  }
  if (scan.changed) st.repeat = true;
}

void RemoveDeadStores(object_rec* p) {
  nc::Nil(p);
  if (p->val == nullptr || p->type == nullptr || p->type->locals == nullptr) return;
  DeadStores d{p};
  d.ClearMarks();
  d.Classify(p->val, 0);
  bool any = false;
  for (object_rec* o = p->type->locals; o != nullptr; o = o->next) any = any || d.Dead(o);
  if (any) d.Remove(p->val);
  d.ClearMarks();
}

bool SettleUsageList(ProcContext& pc, usage_rec* list) {
  bool settled = true;
  for (usage_rec* u = list; u != nullptr; u = u->next) {
    if ((u->flags & acc_kept) != 0) continue;
    object_rec* o = nc::Nil(u->obj);
    NC_ASSERT(st.curClassType != nullptr && o->mno == st.curClassType->mno);
    if ((o->marks & mark_in_usage) == 0 && (IsAnyProc(o) || Visible(pc, o)))
      NoteUse(pc, NullPos(), o, u->flags, nullptr);
    if (IsAnyProc(o) && (o->marks & mark_in_usage) != 0 && (o->marks & 0x400000) == 0) {
      o->marks |= 0x400000;
      struct_rec* t = nc::Nil(o->type);
      if ((t->flags & 1) == 0) settled = false;
      SettleUsageList(pc, t->use);
    }
  }
  return settled;
}

}  // namespace pcConst
