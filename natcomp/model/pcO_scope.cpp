// Scopes, declarations and lookup: the height-balanced name trees, opening
// and closing scopes, duplicate checks, the member lookups along a class's
// superclass chain, static resolution of virtual calls and the access test.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "natcomp/model/pcO.h"

namespace pcO {

using namespace pcK;

namespace {

std::span<const char> NameOf(const object_rec* o) {
  if (o == nullptr || o->name == nullptr) return {};
  return o->name->span();
}

// The character at index i of a name, NUL past its end.
char CharAt(std::span<const char> s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

bool IsVariableMode(std::uint8_t m) {
  return m == ob_var || m == ob_varpar || m == ob_seq || m == ob_field || m == ob_field_bts;
}

eobject_rec* AsE(object_rec* o) { return nc::Guard<eobject_rec>(o); }
estruct_rec* AsE(struct_rec* t) { return nc::Guard<estruct_rec>(t); }

// The module type that holds a record's members: the host of its type object.
estruct_rec* ClassScopeOf(struct_rec* t) {
  if (t->obj != nullptr && t->obj->type != nullptr) t = t->obj->type;
  return AsE(ScopeOwnerOf(t));
}

bool IsInterfaceModule(object_rec* m) { return m != nullptr && (m->xtags & xtag_interface) != 0; }

// The module object of a record or module type.
object_rec* ClassModule(struct_rec* t) {
  if (t == nullptr) return nullptr;
  if (t->mode == ty_module) return t->obj;
  if (t->obj == nullptr || t->obj->host == nullptr) return nullptr;
  return t->obj->host->obj;
}

}  // namespace

// ---------------------------------------------------------------------------
// Name order

std::int16_t CompareNamesUpTo(std::span<const char> a, std::span<const char> b, char stop) {
  // The same text (a name compared with itself) is equal.
  if (a.data() == b.data() && a.size() == b.size()) return 0;
  const auto s = static_cast<unsigned char>(stop);
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return static_cast<std::int16_t>(ca - cb);
    if (ca == 0 || ca == s) return 0;
  }
  // Past the end of the shorter name, read as NUL: the longer one's next
  // character against NUL decides.
  auto ca = static_cast<unsigned char>(CharAt(a, common));
  auto cb = static_cast<unsigned char>(CharAt(b, common));
  return static_cast<std::int16_t>(ca - cb);
}

std::int16_t CompareNames(std::span<const char> a, std::span<const char> b) {
  return CompareNamesUpTo(a, b, '\0');
}

bool DescriptorMatches(const nc::String& descriptor, std::span<const char> text, char stop) {
  std::span<const char> d = descriptor == nullptr ? std::span<const char>() : descriptor->span();
  return CompareNamesUpTo(d, text, stop) == 0;
}

bool SameDescriptor(const nc::String& a, const nc::String& b) {
  if (a == b) return true;
  if (b == nullptr) return false;
  return DescriptorMatches(a, b->span(), '\0');
}

struct_rec* ScopeOwnerOf(struct_rec* t) {
  nc::Nil(t);
  if (t->mode != ty_record) return t;
  struct_rec* host = nc::Nil(nc::Nil(t->obj)->host);
  NC_ASSERT(host->mode == ty_module && nc::Is<estruct_rec>(host));
  return host;
}

// ---------------------------------------------------------------------------
// Trees

namespace {

// Rebalances after the smaller side of node grew past -1.
void RotateFromSmaller(eobject_rec*& node) {
  eobject_rec* child = nc::Nil(node->smaller);
  if (child->balance == -1) {
    node->smaller = child->larger;
    child->larger = node;
    node->balance = 0;
    child->balance = 0;
    node = child;
    return;
  }
  eobject_rec* grand = nc::Nil(child->larger);
  child->larger = grand->smaller;
  grand->smaller = child;
  node->smaller = grand->larger;
  grand->larger = node;
  node->balance = grand->balance == -1 ? 1 : 0;
  child->balance = grand->balance == 1 ? -1 : 0;
  grand->balance = 0;
  node = grand;
}

void RotateFromLarger(eobject_rec*& node) {
  eobject_rec* child = nc::Nil(node->larger);
  if (child->balance == 1) {
    node->larger = child->smaller;
    child->smaller = node;
    node->balance = 0;
    child->balance = 0;
    node = child;
    return;
  }
  eobject_rec* grand = nc::Nil(child->smaller);
  child->smaller = grand->larger;
  grand->larger = child;
  node->larger = grand->smaller;
  grand->smaller = node;
  node->balance = grand->balance == 1 ? -1 : 0;
  child->balance = grand->balance == -1 ? 1 : 0;
  grand->balance = 0;
  node = grand;
}

}  // namespace

object_rec* AvlInsert(eobject_rec* obj, eobject_rec*& root, bool& grown) {
  nc::Nil(obj);
  if (root == nullptr) {
    root = obj;
    obj->smaller = nullptr;
    obj->larger = nullptr;
    obj->balance = 0;
    grown = true;
    return nullptr;
  }
  eobject_rec* node = root;
  NC_ASSERT(node->balance >= -1 && node->balance <= 1);
  std::int16_t c = CompareNames(NameOf(node), NameOf(obj));
  if (c == 0) {
    grown = false;
    return node;
  }
  object_rec* found = nullptr;
  if (c > 0) {
    found = AvlInsert(obj, node->smaller, grown);
    if (grown) {
      if (node->balance == 1) {
        node->balance = 0;
        grown = false;
      } else if (node->balance == 0) {
        node->balance = -1;
      } else {
        RotateFromSmaller(root);
        grown = false;
      }
    }
  } else {
    found = AvlInsert(obj, node->larger, grown);
    if (grown) {
      if (node->balance == -1) {
        node->balance = 0;
        grown = false;
      } else if (node->balance == 0) {
        node->balance = 1;
      } else {
        RotateFromLarger(root);
        grown = false;
      }
    }
  }
  return found;
}

object_rec* InsertObject(eobject_rec*& root, object_rec* obj) {
  eobject_rec* e = AsE(nc::Nil(obj));
  if (root == nullptr) {
    root = e;
    e->smaller = e->larger = nullptr;
    e->balance = 0;
    return nullptr;
  }
  nc::Guard<eobject_rec>(static_cast<object_rec*>(root));
  bool grown = false;
  return AvlInsert(e, root, grown);
}

object_rec* TreeFind(eobject_rec* root, std::span<const char> name) {
  while (root != nullptr) {
    std::int16_t c = CompareNames(NameOf(root), name);
    if (c == 0) return root;
    root = c > 0 ? root->smaller : root->larger;
  }
  return nullptr;
}

void ClearTree(eobject_rec*& root) {
  if (root == nullptr) return;
  ClearTree(root->smaller);
  ClearTree(root->larger);
  root = nullptr;
}

void ClearTypeScope(struct_rec* t) {
  estruct_rec* e = AsE(nc::Nil(t));
  ClearTree(e->variables);
  ClearTree(e->constants);
  ClearTree(e->procedures);
}

// ---------------------------------------------------------------------------
// The global scope

namespace {

// The module objects of globalTree by name, so that FindGlobal hashes the
// name once instead of comparing it down the tree (the names of a program's
// classes share long package prefixes).  A name is its text up to the
// first NUL, as the tree's order reads it.  The tree grows only by
// DeclareGlobal, which files each new module here; when it finds the tree
// emptied (the end of a compilation), it empties the index first.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, object_rec*, NameHash, std::equal_to<>> globalIndex;

std::string_view GlobalKey(std::span<const char> name) {
  if (name.empty()) return {};
  const void* nul = std::memchr(name.data(), '\0', name.size());
  const std::size_t n = nul == nullptr ? name.size() : static_cast<std::size_t>(static_cast<const char*>(nul) - name.data());
  return {name.data(), n};
}

}  // namespace

object_rec* DeclareGlobal(object_rec* obj) {
  if (globalTree == nullptr) globalIndex.clear();
  object_rec* old = InsertObject(globalTree, obj);
  if (old == nullptr) globalIndex.emplace(GlobalKey(NameOf(obj)), obj);
  return old;
}

object_rec* FindGlobal(std::span<const char> name) {
  if (globalTree == nullptr) return nullptr;
  auto it = globalIndex.find(GlobalKey(name));
  return it == globalIndex.end() ? nullptr : it->second;
}

namespace {
void WalkInOrder(eobject_rec* node, void (*proc)(object_rec*)) {
  if (node == nullptr) return;
  WalkInOrder(node->smaller, proc);
  proc(node);
  WalkInOrder(node->larger, proc);
}
}  // namespace

void ForAllGlobals(void (*proc)(object_rec* obj)) { WalkInOrder(globalTree, proc); }

// ---------------------------------------------------------------------------
// Scopes

eobject_rec* estruct_rec::InsertInScope(eobject_rec* obj) {
  estruct_rec* s = AsE(ScopeOwnerOf(this));
  nc::Nil(obj);
  obj->scopeOwner = s;
  eobject_rec** tree = nullptr;
  if (IsProcMode(obj->mode)) tree = &s->procedures;
  else if (IsVariableMode(obj->mode)) tree = &s->variables;
  else if (obj->mode == ob_cons) tree = &s->constants;
  else return nullptr;
  bool grown = false;
  object_rec* namesake = AvlInsert(obj, *tree, grown);
  if (namesake == nullptr) return nullptr;
  if (obj->mode == ob_cons) {
    obj->scopeOwner = nullptr;
    return AsE(namesake);
  }
  eobject_rec* last = AsE(namesake);
  while (last->sameName != nullptr) last = last->sameName;
  last->sameName = obj;
  obj->sameName = nullptr;
  return nullptr;
}

object_rec* InsertInScope(struct_rec* scope, object_rec* obj) {
  return AsE(nc::Nil(scope))->InsertInScope(AsE(nc::Nil(obj)));
}

namespace {
object_rec* LastOf(object_rec* list) {
  if (list == nullptr) return nullptr;
  while (list->next != nullptr) list = list->next;
  return list;
}
void ComputeTails() {
  scopes.localsTail = scopes.curScope == nullptr ? nullptr : LastOf(scopes.curScope->locals);
  scopes.membersTail = scopes.curScope == nullptr ? nullptr : LastOf(scopes.curScope->members);
}
}  // namespace

void enter_scope(struct_rec* t) {
  nc::Nil(t);
  if (t->obj != nullptr && t->obj->type != nullptr) t = t->obj->type;
  NC_ASSERT(t->mode == ty_proctype || t->mode == ty_module || t->mode == ty_aux3);
  estruct_rec* e = AsE(t);
  if (t->mode == ty_proctype) ++scopes.curLevel;
  e->enclosing = scopes.curScope;
  scopes.curScope = e;
  ComputeTails();
}

void exit_scope() {
  estruct_rec* s = nc::Nil(scopes.curScope);
  if (s->mode == ty_proctype) --scopes.curLevel;
  scopes.curScope = s->enclosing;
  ComputeTails();
}

void AppendToScope(object_rec* obj) {
  nc::Nil(obj);
  NC_ASSERT(obj->next == nullptr);
  NC_ASSERT(scopes.curScope != nullptr);
  obj->lev = scopes.curLevel;
  obj->host = scopes.curScope;
  if (scopes.localsTail == nullptr) scopes.curScope->locals = obj;
  else scopes.localsTail->next = obj;
  scopes.localsTail = obj;
}

namespace {

// Error 22/1137 arguments: name, file, line + 1, column + 1 of the earlier
// declaration.
void ReportEarlier(std::int32_t number, object_rec* obj, object_rec* earlier) {
  nc::String file;
  std::int32_t line = 0;
  std::int32_t col = 0;
  earlier->pos.PosUnpack(file, line, col);
  std::span<const char> fileText = file == nullptr ? nc::Chars("") : file->span();
  nc::Nil(xiEnv::errors)->ErrorMsg(obj->pos, number, nc::Args{NameOf(obj), fileText, line + 1, col + 1});
}

}  // namespace

void DeclareObject(struct_rec* scope, object_rec* obj) {
  nc::Nil(obj);
  if (scope == nullptr) scope = nc::Nil(scopes.curScope);
  if (scope->obj != nullptr && scope->obj->type != nullptr) scope = scope->obj->type;
  if (scope->mode == ty_aux3 && obj->mode == ob_var) {
    object_rec* earlier = nullptr;
    if (FindLocal(AsE(scope)->enclosing, NameOf(obj), earlier)) {
      ReportEarlier(1137, obj, earlier);
      return;
    }
  }
  object_rec* namesake = InsertInScope(scope, obj);
  if (namesake == nullptr || namesake->mode == ob_inv || obj->mode == ob_inv) return;
  if (namesake->pos.PosLineIsNull()) {
    nc::Nil(xiEnv::errors)->ErrorMsg(obj->pos, 28, nc::Args{NameOf(obj)});
  } else {
    ReportEarlier(22, obj, namesake);
  }
}

bool FindLocal(struct_rec* scope, std::span<const char> name, object_rec*& o) {
  o = nullptr;
  while (scope != nullptr && scope->mode != ty_module) {
    estruct_rec* e = AsE(scope);
    object_rec* hit = TreeFind(e->variables, name);
    if (hit != nullptr) {
      NC_ASSERT(hit->mode != ob_aux1 && hit->mode != ob_aux2 && hit->mode != ob_aux3);
      o = hit;
      return true;
    }
    scope = e->enclosing;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Class lookups

namespace {

// The match rules of the member lookups.
enum class Rule { M, P, S, F };

// The next class of a chain: the superclass record of the class whose
// module type is s; NIL ends the chain.
struct_rec* NextClass(estruct_rec* s) {
  if (s->mode != ty_module) return nullptr;
  struct_rec* ptr = s->inx;
  if (ptr == nullptr || ptr->base == nullptr) return nullptr;
  return ptr->base->base;
}

// The class scope of t after the name-lookup hook has made it present.
estruct_rec* TouchedScope(struct_rec* t) {
  estruct_rec* s = ClassScopeOf(t);
  if (nameLookupHook != nullptr) nameLookupHook(s->mno);
  return s;
}

// One class's step of rules M, P and S over a same-name chain.  Answers
// the chosen object or NIL; paramMatch collects rule M's partial matches.
object_rec* MatchChain(eobject_rec* head, Rule rule, std::span<const char> desc, const nc::String* descStr,
                       object_rec*& paramMatch) {
  object_rec* hidden = nullptr;
  for (eobject_rec* o = head; o != nullptr; o = o->sameName) {
    bool full = false;
    switch (rule) {
      case Rule::M: full = DescriptorMatches(o->descriptor, desc, '\0'); break;
      case Rule::P: full = DescriptorMatches(o->descriptor, desc, ')'); break;
      case Rule::S: full = SameDescriptor(o->descriptor, *descStr); break;
      case Rule::F: break;
    }
    if (full) {
      if ((o->xtags & xtag_hidden) == 0) return o;
      hidden = o;
    } else if (rule == Rule::M && DescriptorMatches(o->descriptor, desc, ')')) {
      paramMatch = o;
    }
  }
  return hidden;
}

// Searches the procedure tree of t's class (and, with chain, its
// superclasses) under rule M, P or S.
bool SearchProcs(struct_rec* t, std::span<const char> name, std::span<const char> desc, const nc::String* descStr,
                 Rule rule, bool chain, object_rec*& o) {
  o = nullptr;
  object_rec* partial = nullptr;
  while (t != nullptr) {
    estruct_rec* s = TouchedScope(t);
    auto* head = static_cast<eobject_rec*>(TreeFind(s->procedures, name));
    object_rec* hit = MatchChain(head, rule, desc, descStr, partial);
    if (hit != nullptr) {
      o = hit;
      return true;
    }
    if (!chain) break;
    t = NextClass(s);
  }
  o = rule == Rule::M ? partial : nullptr;
  return false;
}

// Rule F over the variable trees.
bool SearchVars(struct_rec* t, std::span<const char> name, std::span<const char> desc, bool chain,
                object_rec*& o) {
  o = nullptr;
  while (t != nullptr) {
    estruct_rec* s = TouchedScope(t);
    auto* head = static_cast<eobject_rec*>(TreeFind(s->variables, name));
    if (head != nullptr) {
      if (head->descriptor == nullptr) {
        o = head;
        return true;
      }
      for (eobject_rec* v = head; v != nullptr; v = v->sameName) {
        if (DescriptorMatches(v->descriptor, desc, '\0')) {
          o = v;
          return true;
        }
      }
    }
    if (!chain) break;
    t = NextClass(s);
  }
  return false;
}

}  // namespace

bool FindInClassScope(struct_rec* t, std::span<const char> name, object_rec*& o) {
  estruct_rec* s = TouchedScope(nc::Nil(t));
  o = TreeFind(s->procedures, name);
  return o != nullptr;
}

bool SearchScopeChain(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  return SearchProcs(nc::Nil(t), name, desc, nullptr, Rule::M, false, o);
}

bool FindMember(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  return SearchProcs(nc::Nil(t), name, desc, nullptr, Rule::M, true, o);
}

bool SearchClassChain(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  return SearchProcs(nc::Nil(t), name, desc, nullptr, Rule::P, true, o);
}

bool FindMethodByDescriptor(struct_rec* t, std::span<const char> name, const nc::String& desc, object_rec*& o) {
  return SearchProcs(nc::Nil(t), name, {}, &desc, Rule::S, true, o);
}

bool SearchLoadedScope(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  return SearchVars(nc::Nil(t), name, desc, false, o);
}

bool SearchClassScope(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  return SearchVars(nc::Nil(t), name, desc, true, o);
}

namespace {

// The interfaces that the class or interface whose scope is s implements or
// extends directly: their record types.
std::vector<struct_rec*> DirectInterfacesOf(estruct_rec* s) {
  std::vector<struct_rec*> out;
  struct_rec* ptr = s->mode == ty_module ? s->inx : nullptr;
  struct_rec* rec = ptr != nullptr ? ptr->base : nullptr;
  if (rec == nullptr || rec->mode != ty_record) return out;
  CompleteModuleRead(rec->mno);
  for (usage_rec* u = rec->use; u != nullptr; u = u->next)
    if (u->obj != nullptr && u->obj->type != nullptr) out.push_back(u->obj->type);
  return out;
}

// Field resolution over the classes of t's chain; `seen` keeps each scope
// from being searched twice (an interface reached on two paths).
bool ResolveFieldIn(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o,
                    std::vector<estruct_rec*>& seen) {
  while (t != nullptr) {
    estruct_rec* s = TouchedScope(t);
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) return false;
    seen.push_back(s);
    if (SearchVars(t, name, desc, false, o)) return true;
    for (struct_rec* i : DirectInterfacesOf(s))
      if (ResolveFieldIn(i, name, desc, o, seen)) return true;
    t = NextClass(s);
  }
  return false;
}

}  // namespace

bool ResolveField(struct_rec* t, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  o = nullptr;
  std::vector<estruct_rec*> seen;
  if (ResolveFieldIn(nc::Nil(t), name, desc, o, seen)) return true;
  o = nullptr;
  return false;
}

bool LookupInScopes(struct_rec* t, std::span<const char> name, object_rec*& o) {
  o = nullptr;
  nc::Nil(t);
  while (t != nullptr) {
    estruct_rec* s = TouchedScope(t);
    o = TreeFind(s->variables, name);
    if (o != nullptr) return true;
    t = NextClass(s);
  }
  return false;
}

// ---------------------------------------------------------------------------
// Inheritance

bool LookupInherited(struct_rec* rec, object_rec* member, object_rec*& result) {
  nc::Nil(rec);
  nc::Nil(member);
  NC_ASSERT(rec->mode == ty_record);
  struct_rec* host = nc::Nil(member->host);
  bool hostIsInterface = host->obj != nullptr && (host->obj->xtags & xtag_interface) != 0;
  if (host->mode == ty_module) host = nc::Nil(nc::Nil(host->inx)->base);
  NC_ASSERT(IsExtensionOf(rec, host) || (hostIsInterface && Implements(rec, host)));
  result = nullptr;
  if (IsInterfaceModule(ClassModule(rec)) || IsInterfaceModule(ClassModule(host))) {
    object_rec* found = nullptr;
    auto* e = AsE(member);
    if (FindMethodByDescriptor(rec, NameOf(member), e->descriptor, found) && found->mode == ob_xproc &&
        (found->xtags & xtag_no_iface_dispatch) == 0) {
      result = found;
      return true;
    }
    return false;
  }
  std::int32_t k = nc::Nil(member->type)->len;
  for (struct_rec* c = rec; c != nullptr; c = c->base) {
    if (c->mno == member->mno) {
      result = member;
      return true;
    }
    if (k < 0) continue;
    if (c->mno >= 0 && nameLookupHook != nullptr) nameLookupHook(c->mno);
    for (object_rec* m = c->locals; m != nullptr; m = m->next) {
      if (m->type != nullptr && m->type->len == k) {
        NC_ASSERT(CompareNames(NameOf(m), NameOf(member)) == 0);
        result = m;
        return true;
      }
    }
  }
  return false;
}

bool BaseChainContains(struct_rec* a, struct_rec* t) {
  while (t != nullptr) {
    if (t == a) return true;
    if (t->base == nullptr) CompleteModuleRead(t->mno);
    t = t->base;
  }
  return false;
}

bool ImplementsInterface(struct_rec* i, struct_rec* t) {
  if (t == nullptr) return false;
  CompleteModuleRead(t->mno);
  if (t->mode != ty_record) return false;
  for (usage_rec* u = t->use; u != nullptr; u = u->next) {
    struct_rec* it = u->obj == nullptr ? nullptr : u->obj->type;
    if (it == i || ImplementsInterface(i, it)) return true;
  }
  return ImplementsInterface(i, t->base);
}

bool InheritsFrom(struct_rec* a, struct_rec* t) {
  if (IsInterfaceModule(ClassModule(nc::Nil(a)))) return ImplementsInterface(a, t);
  return BaseChainContains(a, t);
}

// ---------------------------------------------------------------------------
// Access

bool SamePackage(std::span<const char> a, std::span<const char> b) {
  std::size_t i = 0;
  while (CharAt(a, i) == CharAt(b, i)) {
    if (CharAt(a, i) == '\0') return true;
    ++i;
  }
  auto hasSlashFrom = [i](std::span<const char> s) {
    for (std::size_t k = i; CharAt(s, k) != '\0'; ++k)
      if (s[k] == '/') return true;
    return false;
  };
  return !hasSlashFrom(a) && !hasSlashFrom(b);
}

namespace {
std::span<const char> ModuleNameOf(object_rec* o) {
  std::int32_t mno = nc::Nil(o)->mno;
  if (mno < 0 || static_cast<std::size_t>(mno) >= mods.size() || mods[static_cast<std::size_t>(mno)] == nullptr)
    return {};
  return NameOf(mods[static_cast<std::size_t>(mno)]);
}
}  // namespace

bool IsAccessible(object_rec* member, object_rec* from) {
  nc::Nil(member);
  if ((member->xtags & xtag_private) != 0) return false;
  if ((member->xtags & (xtag_public | xtag_protected)) != 0) return true;
  return SamePackage(ModuleNameOf(member), ModuleNameOf(from));
}

// ---------------------------------------------------------------------------
// Undeclared names

void MakeUndeclared(std::span<const char> name, object_rec*& o) {
  NewObject(o, ob_inv);
  o->type = java.undefinedType;
  DupName(o, name);
  TPOS pos = NullPos();
  if (positionHook != nullptr) positionHook(pos);
  nc::Nil(xiEnv::errors)->ErrorMsg(pos, 20, nc::Args{NameOf(o)});
}

void FindOrDeclareProc(struct_rec* scope, std::span<const char> name, std::span<const char> desc, object_rec*& o) {
  if (SearchScopeChain(scope, name, desc, o)) return;
  MakeUndeclared(name, o);
  o->mode = ob_proc;
  if (ClassScopeOf(scope)->mno == cur_mod) DeclareObject(scope, o);
  o->mode = ob_inv;
}

}  // namespace pcO
