// Import marking.
#include "natcomp/treeopt/ActImport.h"

#include "natcomp/model/pcO.h"
#include "natcomp/util/Module.h"

namespace ActImport {

using namespace pcK;

namespace {

object_rec* current = nullptr;  // the class being marked

void MarkTypeModule(struct_rec* t) {
  if (t != nullptr) MarkModuleUsed(t->mno);
}

// Whether the second operand of n is part of its tree: jumps have none,
// and exits, returns and the statements of exception regions name there
// the statement they leave.
bool EntersSecond(node_rec* n) {
  switch (n->mode) {
    case nd_goto: case nd_return: case nd_exit: case nd_reraise: case nd_activate: case nd_retry:
      return false;
    default:
      return true;
  }
}

void Walk(node_rec* n) {
  for (; n != nullptr; n = n->next) {
    if (n->mode != nd_goto) Walk(n->l);
    if (EntersSecond(n)) Walk(n->r);
    switch (n->mode) {
      case nd_var:
      case nd_assign:
        if (n->obj != nullptr && n->obj->lev == 0) MarkModuleUsed(n->obj->mno);
        break;
      case nd_call:
        // A direct call: the callee named by the call or by its procedure
        // designator (static methods, constructors, private methods).
        if (n->l == nullptr && n->obj != nullptr) MarkModuleUsed(n->obj->mno);
        else if (n->l != nullptr && n->l->mode == nd_proc && n->l->obj != nullptr) MarkModuleUsed(n->l->obj->mno);
        break;
      case nd_sproc:
        if (n->sub == sp_jnew || n->sub == sp_jstacknew) {
          struct_rec* t = n->type;
          if (n->r != nullptr) {
            // An array: the class of its elements.
            while (t != nullptr && t->base != nullptr && t->base->mode == ty_array_of) t = t->base->base;
          }
          MarkTypeModule(t);
        }
        break;
      default:
        break;
    }
  }
}

void WalkProcedures(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next)
    if ((o->mode == ob_proc || o->mode == ob_xproc || o->mode == ob_aux8) && (o->xtags & (0x4000000 | 0x400)) == 0 &&
        o->val != nullptr)
      Walk(o->val);
}

}  // namespace

void MarkActualImports(object_rec* module) {
  nc::Nil(module);
  struct_rec* mt = nc::Nil(module->type);
  cur_mod = module->mno;
  current = module;
  struct Forget {
    ~Forget() { current = nullptr; }
  } forget;
  struct_rec* rec = mt->inx != nullptr ? mt->inx->base : nullptr;
  WalkProcedures(mt->locals);
  WalkProcedures(mt->members);
  if (rec != nullptr) {
    WalkProcedures(rec->members);
    // The instance methods too: the record keeps them in its method list.
    WalkProcedures(rec->locals);
    if (rec->base != nullptr) MarkTypeModule(rec->base);
    for (usage_rec* u = rec->use; u != nullptr; u = u->next)
      if (u->obj != nullptr) MarkModuleUsed(u->obj->mno);
  }
}

void MarkModuleUsed(std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= mods.size() || current == nullptr) return;
  object_rec* m = mods[static_cast<std::size_t>(n)];
  if (m == nullptr || m == current || n == current->mno) return;
  usage_rec** at = &nc::Nil(current->type)->use;
  for (; *at != nullptr; at = &(*at)->next)
    if ((*at)->obj == m) {
      (*at)->flags |= kImportUsed;
      return;
    }
  auto* u = nc::New<usage_rec>();
  u->obj = m;
  u->flags = kImportUsed;
  *at = u;
}

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
}

}  // namespace ActImport
