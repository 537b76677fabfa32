// The compile-annotation store and its validation.
#include "natcomp/frontend/pcJCA.h"

#include <string>
#include <string_view>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Commands.h"
#include "natcomp/util/Module.h"

namespace pcJCA {

JCATREE* root = nullptr;
static JCATREE* globalNode = nullptr;
static STRLIST* globalNames = nullptr;

namespace {

bool SameName(const nc::String& a, std::span<const char> b) {
  return a != nullptr && a->Text() == nc::TextOf(b);
}

void Warn(const char* format, std::span<const char> name) {
  if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars(format), nc::Args{name});
}

// A name of the form class "." member [descriptor] naming a loaded member
// whose external name is the whole name.
bool IsKnownName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string className(name.substr(0, dot));
  pcK::object_rec* module = pcO::FindGlobal(nc::Chars(className.c_str()));
  if (module == nullptr) return false;
  std::string_view rest = name.substr(dot + 1);
  std::string member(rest.substr(0, rest.find('(')));
  pcK::object_rec* found = nullptr;
  if (!pcO::FindInClassScope(JUtil::ModuleClassType(module), nc::Chars(member.c_str()), found)) return false;
  for (auto* o = nc::Guard<pcO::eobject_rec>(found); o != nullptr; o = o->sameName) {
    nc::String ext = o->ExtName(true, false);
    if (ext != nullptr && ext->Text() == name) return true;
  }
  return false;
}

void CheckName(const nc::String& name) {
  if (!IsKnownName(name == nullptr ? std::string_view() : name->Text()))
    Warn("*JCA: warning: unknown name '%s'\n", name == nullptr ? nc::Chars("") : name->span());
}

bool OneOf(const nc::String& name, std::initializer_list<std::string_view> names) {
  if (name == nullptr) return false;
  for (std::string_view n : names)
    if (name->Text() == n) return true;
  return false;
}

void CheckNode(JCATREE* node) {
  if (node == nullptr) return;
  if (node->section == 'm' && node->name != nullptr) CheckName(node->name);
  for (JCAOPTION* o = node->options; o != nullptr; o = o->next)
    if (!OneOf(o->name, {"CHECKNULL", "CHECKRANGE", "CHECKINDEX"}))
      Warn("*JCA: warning: Unknown option name '%s'\n", o->name == nullptr ? nc::Chars("") : o->name->span());
  for (JCAEQ* e = node->equations; e != nullptr; e = e->next) {
    if (OneOf(e->name, {"NOTINLINE", "NOTINLINETO", "INLINEONLYTO", "KNOWN_SAFE", "INTRINSIC", "ALWAYS_INLINE",
                        "HEAVYSYNC"})) {
      for (STRLIST* v = e->values; v != nullptr; v = v->next) CheckName(v->name);
    } else {
      Warn("*JCA: warning: Unknown equation name '%s'\n", e->name == nullptr ? nc::Chars("") : e->name->span());
    }
  }
  CheckNode(node->left);
  CheckNode(node->right);
  CheckNode(node->middle);
}

}  // namespace

std::uint32_t Hash(std::span<const char> name) {
  std::uint32_t h = 0;
  std::string_view text = nc::TextOf(name);
  for (char c : text) h = ((h * 31) & 0x1FFFFFFFu) + static_cast<unsigned char>(c);
  h = (h * 31) & 0x1FFFFFFFu;  // the terminating NUL adds 0
  return h & 0xFFFu;
}

JCATREE* FindJcaNode(char section, std::span<const char> name, bool create) {
  if (section == 'g' && globalNode != nullptr) return globalNode;
  std::uint32_t hash = Hash(name);
  JCATREE** link = &root;
  while (*link != nullptr) {
    JCATREE* n = *link;
    if (hash < n->hash) link = &n->left;
    else if (hash > n->hash) link = &n->right;
    else if (n->section == section && SameName(n->name, name)) return n;
    else link = &n->middle;
  }
  if (!create) return nullptr;
  pcO::KeepForCompilation keep;  // the store serves every class of the compilation
  auto* n = nc::New<JCATREE>();
  n->hash = hash;
  n->section = section;
  n->name = nc::StrOf(nc::TextOf(name));
  *link = n;
  return n;
}

STRLIST* GetJcaEquation(JCATREE* node, std::span<const char> name) {
  if (node == nullptr) return nullptr;
  for (JCAEQ* e = node->equations; e != nullptr; e = e->next)
    if (SameName(e->name, name)) return e->values;
  return nullptr;
}

std::int32_t GetJcaOption(JCATREE* node, std::span<const char> name) {
  if (node == nullptr) return -1;
  for (JCAOPTION* o = node->options; o != nullptr; o = o->next)
    if (SameName(o->name, name)) return o->on ? 1 : 0;
  return -1;
}

bool InStrList(STRLIST* list, std::span<const char> name) {
  for (STRLIST* s = list; s != nullptr; s = s->next)
    if (SameName(s->name, name)) return true;
  return false;
}

bool InJcaList(std::span<const char> name) { return InStrList(globalNames, name); }

void JCACheck() { CheckNode(root); }

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  pcO::Init();
  JUtil::Init();
  root = nullptr;
  globalNode = nullptr;
  globalNames = nullptr;
  Commands::Register("pcJCA", "JCACheck", JCACheck);
}

}  // namespace pcJCA
