// The whole-program stage: what a body uses (classes instantiated, static
// parts touched, procedures called directly or through dispatch, fields
// read and written, types named by signatures), and the usage list of what
// is used from outside the compiled code.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "natcomp/treeopt/Reviz_internal.h"
#include "natcomp/util/Fail.h"

namespace Reviz {

using namespace pcK;

namespace {

struct UsageEntry {
  std::string name;
  std::uint32_t flags = 0;
};

std::vector<UsageEntry> usageList;

bool IsArrayPointer(struct_rec* t) {
  return t != nullptr && t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_array_of;
}

object_rec* RootClass() {
  NC_ASSERT(s.rootClass >= 0);  // java/lang/Object is known
  return ModuleObj(s.rootClass);
}

void ScanAllocation(node_rec* n) {
  struct_rec* t = nc::Nil(n->type);
  if (t->mode == ty_pointer && t->base != nullptr && t->base->mode == ty_record) {
    object_rec* k = ModuleObj(t->base->mno);
    MarkStaticUsage(k);
    MakeLive(k);
    return;
  }
  struct_rec* e = t->base;
  while (e != nullptr && (e->mode == ty_array_of || e->mode == ty_array)) {
    e = e->base;
    if (e != nullptr && e->mode == ty_pointer) e = e->base;
  }
  if (e != nullptr && e->mode == ty_record && e->mno >= 0) MarkTDUsage(ModuleObj(e->mno));
}

void ScanCall(node_rec* n) {
  if (object_rec* p = n->obj) {
    if (p->mode != ob_xproc || (p->xtags & 0x40) != 0) {
      MarkStaticUsage(ModuleObj(p->mno));
      UseProc(p);
    } else if (node_rec* r = n->r; r != nullptr && nc::Nil(r->type)->mode != ty_AA) {
      UseProcWhenHalfLive(p, ClassOfType(r->type));
    }
    return;
  }
  node_rec* d = nc::Nil(n->l);
  node_rec* r = nc::Nil(d->l);
  struct_rec* t = nc::Nil(r->type);
  if (t->mode == ty_AA) return;
  if (IsArrayPointer(t)) {
    object_rec* root = RootClass();
    MarkStaticUsage(root);
    if (object_rec* found = InheritedFrom(RecordOf(root), nc::Nil(d->obj))) UseProc(found);
    return;
  }
  UseVirtualMethod(nc::Nil(d->obj), ClassOfType(t));
}

}  // namespace

void ScanNodes(node_rec* n, int k) {
  for (; n != nullptr; n = n->next) {
    int c = 2;
    switch (n->mode) {
      case nd_var:
        if (n->obj != nullptr) UseStaticField(n->obj, k);
        break;
      case nd_field:
        if (n->obj != nullptr) UseField(n->obj, k);
        break;
      case nd_binary:
        if (IsCompoundAssign(n->sub)) c = 3;
        break;
      case nd_sproc:
        if (n->sub == sp_jnew || n->sub == sp_jstacknew) {
          ScanAllocation(n);
        } else if (n->sub == sp_checkclinit && n->r != nullptr && n->r->type != nullptr && n->r->type->mno >= 0) {
          // A check the stage made keeps its class named (the class is
          // still loaded where the program reads it), not its static part.
          if ((n->nflags & kStageCheck) == 0) MarkStaticUsage(ModuleObj(n->r->type->mno));
          else MarkTDUsage(ModuleObj(n->r->type->mno));
        }
        break;
      case nd_call:
        ScanCall(n);
        break;
      case nd_assign:
        if (n->l == nullptr && n->obj != nullptr) UseStaticField(n->obj, 1);
        c = 1;
        break;
      case nd_replace:
      case nd_eval:
        c = 0;
        break;
      case nd_block:
        if (n->obj != nullptr) MarkStaticUsage(ModuleObj(n->obj->mno));
        break;
      default:
        break;
    }
    if (n->mode != nd_goto) {
      ScanNodes(n->l, c);
      if (n->mode != nd_return) ScanNodes(n->r, 2);
    }
  }
}

void ScanBody(object_rec* x) {
  if (x->mode == ob_module) {
    if (x->val != nullptr) ScanNodes(x->val->r, 0);
    return;
  }
  bool reader = pcO::IOEntry(x->mno) != nullptr;
  if (reader) pcO::LoadProcBody(x);
  if (x->val != nullptr) ScanNodes(x->val->r, 0);
  if (reader) pcO::DropProcBodyOf(x);
}

void UseStaticField(object_rec* x, int k) {
  if (x->mno < 0 || ClassOfObj(x).killed || (x->xtags & 0x8) == 0) return;
  if (x->host != nullptr && x->host->mno >= 0) MarkStaticUsage(ModuleObj(x->host->mno));
  else MarkStaticUsage(ModuleObj(x->mno));
  SetAccessAttrs(x, k);
}

void UseField(object_rec* x, int k) {
  if (x->mno < 0 || ClassOfObj(x).killed) return;
  SetAccessAttrs(x, k);
}

void SetAccessAttrs(object_rec* x, int k) {
  switch (k) {
    case 0: break;
    case 1: OrAttrs(x, 0x80000001u); break;
    case 2: OrAttrs(x, 0x40000001u); break;
    case 3: OrAttrs(x, 0xC0000001u); break;
    default: NC_FAIL(1);
  }
}

void MarkTypeTD(struct_rec* t) {
  while (IsArrayPointer(t)) t = t->base->base;
  if (t != nullptr && t->mno >= 0 && t->mno < ModuleCount()) MarkTDUsage(ModuleObj(t->mno));
}

void MarkSignatureTD(object_rec* p) {
  struct_rec* pt = p->type;
  if (pt == nullptr) return;
  for (object_rec* a = pt->members; a != nullptr; a = a->next) MarkTypeTD(a->type);
  MarkTypeTD(pt->base);
}

object_rec* ClassOfType(struct_rec* t) {
  nc::Nil(t);
  // An array's methods are java/lang/Object's, whatever module its type
  // belongs to.
  if (IsArrayPointer(t)) return RootClass();
  NC_ASSERT(t->mno >= 0);  // a class type
  return ModuleObj(t->mno);
}

void CountCallSite(object_rec* x) { ++s.callSites[nc::Nil(x)]; }

// ---------------------------------------------------------------------------
// The usage list

void AddUsage(const std::string& name, std::uint32_t flags) { usageList.push_back({name, flags}); }
void ClearUsage() { usageList.clear(); }
std::int32_t UsageCount() { return static_cast<std::int32_t>(usageList.size()); }

bool ReadUsageFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the usage list " + path;
    return false;
  }
  std::vector<UsageEntry> read;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string name, flags, extra;
    if (!(words >> name) || name[0] == '#') continue;
    char* end = nullptr;
    unsigned long value = 0;
    if (words >> flags) value = std::strtoul(flags.c_str(), &end, 0);
    if (flags.empty() || end == nullptr || *end != '\0' || (words >> extra) || value > 0xFFFFFFFFul) {
      error = path + ":" + std::to_string(number) + ": expected a name and its flags";
      return false;
    }
    read.push_back({name, static_cast<std::uint32_t>(value)});
  }
  usageList.insert(usageList.end(), read.begin(), read.end());
  return true;
}

object_rec* FindUsageName(const std::string& name, object_rec*& k, bool report) {
  k = nullptr;
  xiEnv::ErrorsDesc* errors = nc::Nil(xiEnv::errors);
  auto warn = [&](std::int32_t number) {
    if (report) errors->WarningMsg(xiEnv::nullPos, number, nc::Args{name});
  };
  std::size_t p = name.find('.');
  if (p == std::string::npos) {
    object_rec* x = pcO::FindGlobal(nc::Chars(name.c_str()));
    if (x != nullptr && x->mode != ob_module) x = nullptr;
    k = x;
    if (x == nullptr) warn(3400);
    return x;
  }
  std::string cls = name.substr(0, p);
  k = pcO::FindGlobal(nc::Chars(cls.c_str()));
  if (k != nullptr && k->mode != ob_module) k = nullptr;
  if (k == nullptr) {
    warn(3400);
    return nullptr;
  }
  std::size_t q = name.find('(');
  object_rec* x = nullptr;
  if (q != std::string::npos) {
    std::string member = name.substr(p + 1, q - p - 1);
    std::string desc = name.substr(q);
    if (!pcO::SearchClassChain(ModTypeOf(k), nc::Chars(member.c_str()), nc::Chars(desc.c_str()), x) || x == nullptr) {
      warn(3401);
      return nullptr;
    }
    return x;
  }
  std::string member = name.substr(p + 1);
  if (!pcO::LookupInScopes(ModTypeOf(k), nc::Chars(member.c_str()), x) || x == nullptr) {
    warn(3402);
    return nullptr;
  }
  return x;
}

namespace {

void AddUseAttrs(object_rec* x, std::uint32_t flags) { OrAttrs(x, (flags & 0x1FFFFu) | 1u); }

}  // namespace

void ProcessUsageList(bool count) {
  for (const UsageEntry& e : usageList) {
    object_rec* k = nullptr;
    object_rec* x = FindUsageName(e.name, k, count);
    if (x == nullptr || x->mno < 0 || (ModuleObj(x->mno)->xtags & kOutsideAnalysis) != 0) continue;
    std::uint32_t f = e.flags;
    switch (x->mode) {
      case ob_module:
        MarkTDUsage(x);
        if ((f & 0x1800) == 0x1800) MarkStaticUsage(x);
        if ((f & 0x400) != 0) MakeLive(x);
        AddUseAttrs(x, f);
        break;
      case ob_proc: case ob_xproc: case ob_eproc: case ob_aux8:
        if ((f & 0x100) != 0) {
          if (x->mode == ob_xproc && (x->xtags & 0x40) == 0) UseProcWhenHalfLive(x, nc::Nil(k));
          else UseProc(x);
          if (count) CountCallSite(x);
        } else if ((f & 0x200) != 0) {
          UseVirtualMethod(x, nc::Nil(k));
        } else {
          MarkSignatureTD(x);
        }
        AddUseAttrs(x, f);
        break;
      case ob_var: case ob_field: {
        object_rec* cls = ModuleObj(x->mno);
        MarkTDUsage(cls);
        SetAttr(x, 13);
        if ((f & 0xC000) != 0) {
          if (x->mode == ob_var) MarkStaticUsage(cls);
          else MakeLive(cls);
        }
        if ((f & 0x4000) != 0) OrAttrs(x, 0x40004001u);
        if ((f & 0x8000) != 0) OrAttrs(x, 0x80008001u);
        break;
      }
      default:
        NC_FAIL(1);
    }
  }
}

}  // namespace Reviz
