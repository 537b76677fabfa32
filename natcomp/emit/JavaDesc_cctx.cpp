// The call-site table and the inline list of a class.
//
// For every call site whose class context the binary encoder recorded, the
// table holds the site's offset in the class's code, the stack depth and
// the chain of classes whose inlined code encloses it; the chains are
// pooled in the inline list, a chain that ends another one sharing its
// words.  The object-file writer drives it while it places the class's
// procedures and places the two objects it answers; the reflection block
// receives the table's header word and references to both.
#include <string>
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/JavaDesc_internal.h"
#include "natcomp/util/Sorts.h"

namespace JavaDesc {

namespace {

using CodeDef::class_context;
using pcK::object_rec;
using pcK::struct_rec;

// One context with a class chain.
struct InlRec {
  class_context* context = nullptr;
  std::int32_t wordOffset = 0;
};

constexpr std::size_t kFirstEntries = 50;
constexpr std::uint32_t kSavedContextFlag = 0x4000;
constexpr std::int32_t kMaxEntries = 0x3FFFFFFF;
constexpr std::int32_t kShortChainLimit = 0xFE;
constexpr std::int32_t kFormat0 = 0x40000000;
constexpr std::uint32_t kFormat1 = 0x80000000u;

const std::vector<struct_rec*>* ChainOf(class_context* c) {
  auto* chain = dynamic_cast<opE::context_list*>(c->context);
  if (chain == nullptr || chain->records.empty()) return nullptr;
  return &chain->records;
}

// Whether chain a ends with the whole of chain b.
bool EndsWith(const std::vector<struct_rec*>& a, const std::vector<struct_rec*>& b) {
  JD_ASSERT(a.size() >= b.size());
  for (std::size_t k = 1; k <= b.size(); ++k)
    if (a[a.size() - k] != b[b.size() - k]) return false;
  return true;
}

// Writes the chains; every context's chain offset is set.  Answers the
// segment, none without chains; `longChains` notes a chain starting beyond
// word 0xFE.
CodeDef::segm_desc* WriteChains(std::vector<InlRec>& chained, bool& longChains) {
  if (chained.empty()) return nullptr;
  Sorts::ShellSort(
      static_cast<std::int32_t>(chained.size()),
      [&](std::int32_t i, std::int32_t j) {
        return ChainOf(chained[static_cast<std::size_t>(i)].context)->size() <
               ChainOf(chained[static_cast<std::size_t>(j)].context)->size();
      },
      [&](std::int32_t i, std::int32_t j) {
        std::swap(chained[static_cast<std::size_t>(i)], chained[static_cast<std::size_t>(j)]);
      });
  return NewSegmentOf([&](CodeDef::segm_desc& s) {
    std::int32_t words = 0;
    for (std::size_t i = 0; i < chained.size(); ++i) {
      const std::vector<struct_rec*>& chain = *ChainOf(chained[i].context);
      bool shared = false;
      for (std::size_t j = 0; j < i && !shared; ++j) {
        const std::vector<struct_rec*>& longer = *ChainOf(chained[j].context);
        if (!EndsWith(longer, chain)) continue;
        chained[i].wordOffset = chained[j].wordOffset + static_cast<std::int32_t>(longer.size() - chain.size());
        shared = true;
      }
      if (!shared) {
        chained[i].wordOffset = words;
        if (words > kShortChainLimit) longChains = true;
        for (struct_rec* rec : chain) TypeDescSymbol(s, rec);
        CodeDef::GenWord(s, 0);
        words += static_cast<std::int32_t>(chain.size()) + 1;
      }
      chained[i].context->extra = chained[i].wordOffset;
    }
  });
}

void WriteEntry(CodeDef::segm_desc& s, std::int32_t format, std::int32_t offset, std::int32_t depth,
                std::int32_t chain) {
  if (format == 2) {
    CodeDef::GenLong(s, offset);
    CodeDef::GenLong(s, depth);
    CodeDef::GenLong(s, chain);
    return;
  }
  CodeDef::GenWord(s, offset);
  if (format == 0) CodeDef::GenByte(s, depth & 0xFF);
  else CodeDef::GenWord(s, depth);
  CodeDef::GenByte(s, chain & 0xFF);
}

// The reflection object of the class of module among the generated objects.
object_rec* ReflectionObject(object_rec* module) {
  std::string name = "reflection'" + ClassNameOf(nc::Nil(module));
  for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next)
    if (o->name != nullptr && o->name->Text() == name) {
      JD_ASSERT(o->type == opDef::refl_rec_type);
      return o;
    }
  JD_ASSERT(false);
  return nullptr;
}

// A generated object of no block holding seg, referred to from the
// reflection block's word at `at`.
object_rec* Attach(ClassNames& names, std::string_view name, CodeDef::segm_desc* seg, CodeDef::segm_desc* reflection,
                   std::int32_t at) {
  object_rec* o = names.NewObject(name);
  CodeDef::SetObjectSegment(o, seg);
  CodeDef::AddFixup(*nc::Nil(reflection), o, 0, at, CodeDef::fx_direct);
  return o;
}

}  // namespace

CallSiteTable::CallSiteTable() { entries.reserve(kFirstEntries); }

void CallSiteTable::Collect(object_rec* proc, std::int32_t codeOffset) {
  nc::Nil(proc);
  if (CodeDef::cctx_table* table = CodeDef::GetCctxTable(proc)) {
    bool saved = proc->val != nullptr && (proc->val->nflags & kSavedContextFlag) != 0;
    entries.push_back({table->list, codeOffset, 0, saved});
  }
  CodeDef::SetCctxTable(proc, nullptr);
}

void CallSiteTable::WriteInlineList(object_rec* module, object_rec*& table, object_rec*& list) {
  table = nullptr;
  list = nullptr;
  if (entries.empty()) return;
  Sorts::ShellSort(
      static_cast<std::int32_t>(entries.size()),
      [this](std::int32_t i, std::int32_t j) {
        return entries[static_cast<std::size_t>(i)].offset > entries[static_cast<std::size_t>(j)].offset;
      },
      [this](std::int32_t i, std::int32_t j) {
        std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
      });

  bool wide = false, big = false, medium = false, longChains = false;
  std::vector<InlRec> chained;
  chained.reserve(kFirstEntries);
  std::int64_t total = 0;
  for (Entry& e : entries) {
    for (class_context* c = e.list; c != nullptr; c = c->next) {
      c->offset += e.offset;
      if (c->offset > 0xFFFF) wide = true;
      if (!e.savedContext) {
        if (c->depth > 0x3FFF8) big = true;
        else if (c->depth > 0x3F8) medium = true;
      }
      if (ChainOf(c) != nullptr) chained.push_back({c, 0});
      else c->extra = -1;
      ++e.count;
    }
    total += e.count;
  }
  CodeDef::segm_desc* chains = WriteChains(chained, longChains);
  JD_ASSERT(total <= kMaxEntries);
  std::int32_t format = wide || longChains || big ? 2 : medium ? 1 : 0;
  std::uint32_t header = static_cast<std::uint32_t>(total);
  if (format == 0) header += kFormat0;
  else if (format == 1) header += kFormat1;

  CodeDef::segm_desc* sites = NewSegmentOf([&](CodeDef::segm_desc& s) {
    for (const Entry& e : entries) {
      std::vector<class_context*> contexts;
      for (class_context* c = e.list; c != nullptr; c = c->next) contexts.push_back(c);
      for (auto c = contexts.rbegin(); c != contexts.rend(); ++c)
        WriteEntry(s, format, (*c)->offset, e.savedContext ? -1 : (*c)->depth >> 2, (*c)->extra);
    }
  });

  object_rec* refl = ReflectionObject(module);
  CodeDef::segm_desc* reflSeg = nc::Nil(CodeDef::GetObjectSegment(refl));
  CodeDef::PatchLong(reflSeg, 0, static_cast<std::int32_t>(header), false);
  ClassNames names(module);
  table = Attach(names, "cctx", sites, reflSeg, 4);
  if (chains != nullptr) list = Attach(names, "inlineList", chains, reflSeg, 8);
}

}  // namespace JavaDesc
