// Per-class processing (interface retyping, thread and volatile marks, the
// monitor field of java/lang/Object, native stubs, "&&ee" parameters) and
// the code-generation driving of the front-end object.
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Module.h"

namespace ExtraPass {

using namespace pcK;

bool initConst = false;
bool genAsserts = false;

namespace {

constexpr std::uint32_t kStatic = 0x0008;
constexpr std::uint32_t kVolatile = 0x0040;
constexpr std::uint32_t kNative = 0x0100;
constexpr std::uint32_t kInterface = 0x0200;
constexpr std::uint32_t kClassInitialiser = 0x4000;
constexpr std::uint32_t kHidden = 0x2000;
constexpr std::uint32_t kAccessCopied = 0x40000;
constexpr std::uint32_t kHasMain = 0x10000000;
constexpr std::uint32_t kPending = 0x0800;
constexpr std::uint32_t kCodeGenerated = 0x0040;
constexpr std::uint32_t kSharedVariable = 0x10000000;  // volatile or of a thread class
constexpr std::uint32_t kReturnTag = 0x4;
constexpr std::uint32_t kCastTag = 0x02000000;

object_rec* Module(std::int32_t n) { return nc::Nil(mods[nc::Idx(static_cast<std::size_t>(n), mods.size())]); }

bool NameIs(const nc::String& s, std::string_view text) { return s != nullptr && s->Text() == text; }

bool IsProcedure(std::uint8_t mode) {
  return mode == ob_proc || mode == ob_xproc || mode == ob_eproc || mode == ob_aux8;
}

bool IsThreadType(struct_rec* t) {
  if ((t->flags & kThreadClass) != 0) return true;
  return t->mode == ty_pointer && t->base != nullptr && (t->base->flags & kThreadClass) != 0;
}

void RetypeList(object_rec* list);

void RetypeObject(object_rec* o) {
  if (IsProcedure(o->mode)) {
    struct_rec* pt = nc::Nil(o->type);
    object_rec* p = pt->members;
    if (pcO::IsEnvParam(p)) p = p->next;
    if ((o->xtags & kStatic) == 0) {
      NC_ASSERT(p != nullptr);  // an instance method has its "this"
      p = p->next;
    }
    RetypeList(p);
    RetypeList(pt->locals);
    if (pt->base != nullptr && HasFakeObjectMark(pt->base)) pt->base = CompanionType(pt->base);
  } else if (o->mode == ob_var || o->mode == ob_field) {
    struct_rec* t = nc::Nil(o->type);
    if ((o->xtags & kVolatile) != 0 || IsThreadType(t)) o->tags |= kSharedVariable;
    if (HasFakeObjectMark(t)) {
      o->xtags |= kInterface;
      o->type = CompanionType(t);
    }
  }
}

void RetypeList(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next) RetypeObject(o);
}

void AddMonitorField(struct_rec* rec) {
  if (rec->members != nullptr) {
    NC_ASSERT(NameIs(rec->members->name, "@jsync"));
    return;
  }
  object_rec* f = nullptr;
  pcO::NewObject(f, ob_field);
  pcO::DupName(f, nc::Chars("@jsync"));
  f->type = pcO::java.genericRefType;
  f->xtags = kHidden;
  f->host = rec;
  f->lev = 0;
  rec->members = f;
}

node_rec* NewNodeNoEnd(std::uint8_t mode) {
  node_rec* n = nullptr;
  pcO::NewNode(n, mode);
  JUtil::ClearEndPosition(n);
  return n;
}

// The external entry procedure of native method p, appended to the static
// members of its class module h.
object_rec* NewEntryProcedure(object_rec* p, object_rec* h) {
  struct_rec* ptype = nc::Nil(p->type);
  object_rec* n = nullptr;
  pcO::NewObject(n, ob_eproc);
  n->lev = p->lev;
  n->pos = p->pos;
  n->end = p->end;
  n->mno = p->mno;
  n->tags |= 0x1;
  n->lang = 8;
  struct_rec* t = nullptr;
  pcO::NewStructE(t, ty_proctype);
  t->obj = n;
  t->pos = ptype->pos;
  t->end = ptype->end;
  t->mno = p->mno;
  t->lang = 8;
  n->type = t;
  struct_rec* ht = nc::Nil(h->type);
  n->host = ht;
  object_rec* last = ht->members;
  while (last != nullptr && last->next != nullptr) last = last->next;
  if (last == nullptr) ht->members = n;
  else last->next = n;
  n->xtags = (p->xtags & ~kAccessCopied) | kHidden | kStatic;
  struct_rec* result = nc::Nil(ptype->base);
  t->base = IsFakeObjectType(result) ? RealTypeOfFake(result) : result;
  CopyParams(ptype, t);
  if (p->mode == ob_proc) pcO::AddThisParam(n);
  pcO::AddEnvParam(n);
  return n;
}

// Gives native method p, which has no body, a body that calls its
// external entry procedure.
void MakeNativeStub(object_rec* p) {
  // The stub's records take the native method's position.
  pcO::PositionScope at([pos = p->pos](xiEnv::TPOS& to) { to = pos; });
  object_rec* h = nc::Nil(HostObjectOf(p));
  object_rec* n = NewEntryProcedure(p, h);
  bool isStatic = p->mode == ob_proc;

  node_rec* call = NewNodeNoEnd(nd_call);
  call->obj = n;
  node_rec* lastArg = nullptr;
  auto append = [&](node_rec* arg) {
    if (lastArg == nullptr) call->r = arg;
    else lastArg->next = arg;
    lastArg = arg;
  };
  if (isStatic) {
    node_rec* cls = NewNodeNoEnd(nd_type);
    cls->type = JUtil::ModuleClassType(h);
    append(cls);
  }
  object_rec* param = p->type->members;
  if (pcO::IsEnvParam(param)) param = param->next;
  for (; param != nullptr; param = param->next) {
    node_rec* v = NewNodeNoEnd(nd_var);
    v->obj = param;
    v->type = param->type;
    append(v);
  }
  call->type = n->type->base;

  node_rec* block = nullptr;
  pcO::NewNode(block, nd_block);
  block->type = pcO::java.voidType;
  block->obj = p;
  if (nc::Nil(call->type)->mode == ty_void) {
    block->r = call;
  } else {
    node_rec* ret = NewNodeNoEnd(nd_return);
    ret->type = pcO::java.voidType;
    ret->nflags |= kReturnTag;
    if (HasFakeObjectMark(call->type)) {
      node_rec* cast = nullptr;
      pcO::NewNode(cast, nd_sproc);
      cast->sub = sp_icast;
      cast->nflags |= kCastTag;
      cast->type = p->type->base;
      cast->obj = nc::Nil(cast->type->obj);
      cast->r = call;
      node_rec* target = nullptr;
      pcO::NewNode(target, nd_type);
      target->type = JUtil::ModuleClassType(nc::Nil(nc::Nil(cast->obj->host)->obj));
      call->next = target;
      ret->l = cast;
    } else {
      ret->l = call;
    }
    ret->r = block;
    block->r = ret;
  }

  if (p->val == nullptr) {
    node_rec* body = nullptr;
    pcO::NewNode(body, nd_proc);
    body->pos = p->pos;
    body->end = p->end;
    body->obj = p;
    body->type = p->type;
    p->val = body;
  }
  p->val->r = block;

  auto* ep = nc::Guard<pcO::eobject_rec>(p);
  auto* en = nc::Guard<pcO::eobject_rec>(n);
  en->name = ep->name;
  en->descriptor = ep->descriptor;
  pcO::DeclareObject(h->type, n);
}

bool NeedsNativeStub(object_rec* p) {
  return (p->xtags & kNative) != 0 && (p->val == nullptr || p->val->r == nullptr);
}

}  // namespace

void ProcessClass(object_rec* module) {
  nc::Nil(module);
  if ((module->marks & kPending) == 0) return;
  module->marks &= ~kPending;
  cur_mod = module->mno;
  struct_rec* mt = nc::Nil(module->type);
  pcO::enter_scope(mt);
  struct_rec* rec = JUtil::ModuleClassType(module);

  for (object_rec* list : {mt->members, mt->locals, rec->members, rec->locals}) RetypeList(list);
  if (NameIs(module->name, "java/lang/Object")) AddMonitorField(rec);

  object_rec* initialiser = nullptr;
  for (object_rec* list : {rec->locals, mt->members, mt->locals}) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      if (o->mode != ob_proc && o->mode != ob_xproc && o->mode != ob_aux8) continue;
      if (NeedsNativeStub(o)) MakeNativeStub(o);
      if (NameIs(o->name, "<clinit>")) {
        NC_ASSERT(initialiser == nullptr);  // one class initialiser per class
        initialiser = o;
      }
      pcO::AddEnvParam(o);
    }
  }

  std::int32_t entry = 0;
  for (object_rec* o = mt->members; o != nullptr; o = o->next)
    if (o->mode == ob_eproc) nc::Nil(o->type)->len = entry++;

  for (object_rec* o = mt->members; o != nullptr; o = o->next) {
    if (o->mode != ob_proc || !NameIs(o->name, "main")) continue;
    auto* e = nc::Guard<pcO::eobject_rec>(o);
    if (NameIs(e->descriptor, "([Ljava/lang/String;)V")) module->xtags |= kHasMain;
  }
  if (initialiser != nullptr) module->xtags |= kClassInitialiser;

  if (rec->base != nullptr) ProcessClass(nc::Nil(HostObjectOf(nc::Nil(rec->base->obj))));
  for (usage_rec* u = rec->use; u != nullptr; u = u->next) ProcessClass(Module(nc::Nil(u->obj)->mno));
  pcO::exit_scope();
}

void ProcessReferencedClasses(object_rec* list) {
  for (object_rec* o = list; o != nullptr; o = o->next) {
    struct_rec* t = o->type;
    if (t != nullptr) {
      for (usage_rec* u = t->use; u != nullptr; u = u->next)
        if (u->obj != nullptr) ProcessClass(Module(u->obj->mno));
      if (t->inx != nullptr && t->inx->mno >= 0) ProcessClass(Module(t->inx->mno));
    }
    if (o->link != nullptr) ProcessClass(Module(o->link->mno));
  }
}

bool IsMainClass(object_rec* module) {
  nc::Nil(module);
  if ((module->xtags & kHasMain) == 0) return false;
  nc::String value;
  nc::Nil(xiEnv::config)->EquationValue(nc::Chars("MAIN"), value);
  if (value == nullptr || value->TextLength() == 0) return true;
  if (NameIs(module->name, value->Text())) return true;
  return NameIs(module->name, JUtil::SlashedClassName(value->span())->Text());
}

void GenClassCode(std::int32_t mno, std::int32_t unitValue) {
  object_rec* module = Module(mno);
  nc::Nil(const_)->PrepareInlining(module);
  if (nc::Nil(xiEnv::errors)->errCount != 0) return;
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  info->unit = mno;
  info->secondFlag = IsMainClass(module);
  info->SetPhase(4);
  nc::Nil(code)->Ini();
  code->ClassHook(mno, info->secondFlag ? 1 : 0, unitValue);
  cur_mod = mno;
  pcO::WriteSymFile();
  code->Exit();
}

void GenerateModule(std::int32_t mno) {
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  if (!info->prepFlag) return;
  object_rec* module = Module(mno);
  pcO::ReadProcs(mno);
  info->objectName = module->name;
  nc::Nil(const_)->OptimiseUnit(module);
  if (nc::Nil(xiEnv::errors)->errCount != 0) return;
  nc::Nil(code)->Ini();
  code->GenModule(mno, info->secondFlag ? 1 : 0);
  module->marks |= kCodeGenerated;
}

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
  JUtil::Init();
}

}  // namespace ExtraPass
