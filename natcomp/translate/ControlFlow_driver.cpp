// The class translation driver: every method of a class through the
// translator, structure recovery and lowering into its procedure's body,
// then the class through the post-pass; the tree dump; failures that name
// the method they stopped in.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/jbcFront.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"

namespace ControlFlow {

using namespace DataFlow;
using JavaClassParser::ClassInfo;
using pcK::object_rec;
using pcK::struct_rec;

bool DumpTrees = false;

void ConfigureDumpFromEnvironment() {
  const char* value = std::getenv("NATCOMP_DUMP_TREES");
  DumpTrees = value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

namespace {

constexpr std::uint32_t kAbstract = 0x0400;
constexpr std::uint32_t kNative = 0x0100;
constexpr std::uint32_t kStatic = 0x0008;
constexpr std::uint32_t kSynchronized = 0x0020;

std::string Text(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

bool SameName(const nc::String& a, const nc::String& b) { return a != nullptr && b != nullptr && a->Text() == b->Text(); }

// The record of class `name` on the class list; NIL when none.
ClassInfo* FindClass(const nc::String& name, ClassInfo** previous) {
  *previous = nullptr;
  for (ClassInfo* c = JavaClassParser::classList; c != nullptr; c = c->next) {
    if (SameName(ClassNameAt(c, c->thisClass), name)) return c;
    *previous = c;
  }
  return nullptr;
}

AttributeInfo* CodeAttribute(ClassInfo* cls, JavaClassParser::MethodInfo& m) {
  return FindAttribute(cls, m.attributes, m.attributesCount, nc::Chars("Code"));
}

// Where a failure stopped: the method and, while its bytecode is
// interpreted, the pc.
struct Place {
  object_rec* module = nullptr;  // the class's module, NIL before it is known
  std::string method;  // "<class>.<name><descriptor>", empty between methods
  bool interpreting = false;
};

void Dump(const std::string& text) { std::fputs(text.c_str(), stderr); }

// One method (step 5 of the class's translation).
void TranslateMethod(ClassInfo* cls, std::int32_t i, object_rec* module, struct_rec* classType, ClassTranslation& cl,
                     Place& place) {
  JavaClassParser::MethodInfo& m = cls->methods[static_cast<std::size_t>(i)];
  const std::uint32_t flags = m.accessFlags;
  if ((flags & kAbstract) != 0) return;
  if ((flags & kNative) != 0 && (flags & kStatic) != 0 && (flags & kSynchronized) == 0) return;
  const bool native = (flags & kNative) != 0;
  const nc::String name = GetCPValue(cls, m.nameIndex);
  const bool clinit = name->Text() == "<clinit>";
  const nc::String descriptor = clinit ? nc::StrOf("()V") : GetCPValue(cls, m.descriptorIndex);
  place.method = Text(module->name) + "." + Text(name) + Text(descriptor);

  const std::vector<JavaClassParser::LineNumber>* lineTable = nullptr;
  if (!native) {
    AttributeInfo* code = CodeAttribute(cls, m);
    NC_ASSERT(code != nullptr && code->code != nullptr);  // a method with code has its Code attribute
    AttributeInfo* lines =
        FindAttribute(cls, code->code->attributes, code->code->attributesCount, nc::Chars("LineNumberTable"));
    if (lines != nullptr && !lines->lineNumbers.empty()) {
      lineTable = &lines->lineNumbers;
      jbcFront::currentLine = (static_cast<std::int32_t>(lines->lineNumbers.front().lineNumber) - 1) & 0xFFFF;
    }
  }
  object_rec* proc = nullptr;
  struct_rec* scope = clinit || (flags & kStatic) != 0 ? module->type : classType;
  pcO::FindOrDeclareProc(nc::Nil(scope), name->span(), descriptor->span(), proc);
  NC_ASSERT(proc != nullptr && proc->mode != pcK::ob_inv);  // the class builder declared it
  if (native) return;

  pcK::node_rec* body = nullptr;
  pcO::NewNode(body, pcK::nd_proc);
  proc->val = body;
  body->obj = proc;
  body->type = proc->type;

  place.interpreting = true;
  OperatorDesc* list = MakeDataFlow(cls, i, module);
  place.interpreting = false;
  NC_ASSERT(list != nullptr);  // code of at least one instruction makes a statement
  MethodState& st = *nc::Nil(Current());
  st.proc = proc;
  st.inConstructor = name->Text() == "<init>";
  st.lineTable = lineTable;
  // Try, catch, finally and synchronized blocks, loops, ifs and labels; the
  // list's head may move.
  RecoverStructures(list, cl);
  std::string listing;
  if (DumpTrees) listing = Text(MethodListing(list));
  DeclareTemps(st, nc::Nil(body->type));
  pcK::node_rec* block = GenMethodBody(st, list);
  body->r = block;
  if (!clinit) {
    body->pos = block->pos;
    proc->pos = block->pos;
  }
  if (DumpTrees) {
    if (!listing.empty() && listing.back() != '\n') listing += "\n";
    Dump("== translated " + place.method + "\n-- ir\n" + listing + "-- tree\n" + TreeText::Node(block) + "\n");
  }
}

// Forgets the state of the class's translation.
void ClearClassState() {
  DataFlow::ClearTables();
}

void Translate(std::int32_t mno, Place& place) {
  ClassTranslation cl;
  object_rec* module = nc::Nil(pcK::mods[static_cast<std::size_t>(nc::Idx(mno, pcK::mods.size()))]);
  place.module = module;
  xiEnv::InfoDesc* info = nc::Nil(xiEnv::info);
  info->objectName = module->name;
  ClassInfo* previous = nullptr;
  ClassInfo* cls = FindClass(module->name, &previous);
  NC_ASSERT(cls != nullptr);  // the class was read before it is translated
  // One rule names the source file of a class, also for the positions of
  // its trees: the package and SourceFile, or the class name, with ".java".
  jbcFront::SetSourceName(cls, module->name);
  ExtraPass::ResetTempCounter();
  struct_rec* classType = JUtil::ModuleClassType(module);
  for (std::int32_t i = 0; i < cls->methodsCount; ++i) TranslateMethod(cls, i, module, classType, cl, place);
  place.method.clear();
  ExtraPass::PostProcessClass(module);
  if (DumpTrees) DumpBodies("postpass", module);
  info->objectName = module->name;
  cls = FindClass(module->name, &previous);
  NC_ASSERT(cls != nullptr);
  if (previous == nullptr) JavaClassParser::classList = cls->next;
  else previous->next = cls->next;
  ClearClassState();
}

}  // namespace

void DumpBodies(const char* heading, object_rec* module) {
  struct_rec* mt = nc::Nil(module->type);
  struct_rec* rec = JUtil::ModuleClassType(module);
  for (object_rec* list : {rec->locals, mt->members, mt->locals}) {
    for (object_rec* p = list; p != nullptr; p = p->next) {
      if (p->mode != pcK::ob_proc && p->mode != pcK::ob_xproc && p->mode != pcK::ob_aux8) continue;
      if (p->val == nullptr || p->val->r == nullptr) continue;
      auto* e = dynamic_cast<pcO::eobject_rec*>(p);
      std::string descriptor = e != nullptr && e->descriptor != nullptr ? Text(e->descriptor) : "()V";
      Dump("== " + std::string(heading) + " " + Text(module->name) + "." + Text(p->name) + descriptor + "\n" +
           TreeText::Node(p->val->r) + "\n");
    }
  }
}

void TranslateClass(std::int32_t mno) {
  Place place;
  try {
    Translate(mno, place);
  } catch (const TranslationFailure&) {
    ClearClassState();
    throw;
  } catch (const nc::InternalFailure& failure) {
    std::string where = place.method;
    if (where.empty()) {
      object_rec* proc = ExtraPass::CurrentProc();
      object_rec* module = place.module;
      if (proc != nullptr) {
        auto* e = dynamic_cast<pcO::eobject_rec*>(proc);
        where = Text(module != nullptr ? module->name : nullptr) + "." + Text(proc->name) +
                (e != nullptr ? Text(e->descriptor) : std::string());
      } else if (module != nullptr) {
        where = Text(module->name);
      }
    }
    std::string text = "translating " + where;
    MethodState* st = Current();
    if (place.interpreting && st != nullptr) text += " at pc " + std::to_string(st->pc);
    text += ": ";
    text += failure.what();
    ClearClassState();
    ExtraPass::ClearState();
    throw TranslationFailure(failure.source(), failure.line(), failure.code(), text);
  }
}

}  // namespace ControlFlow
