#include "natcomp/ir/irDump.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ControlGraph_sets.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/JFormOut.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace irDump {

namespace {

using ir::Proc;
using ir::Triade;

constexpr std::string_view kLetters = "iruOsomdDpflcb0S";

std::string TypeName(std::uint8_t cls, std::int32_t size) {
  std::string s = cls < ir::kTypeClasses ? ir::typeClassNames[cls] : "c" + std::to_string(cls);
  return s + std::to_string(size);
}

std::string List(const ir::NumList& list, std::int32_t count) {
  if (count == 0) return "-";
  std::string s;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) s += ',';
    s += std::to_string(list[static_cast<std::size_t>(i)]);
  }
  return s;
}

std::string Name(const nc::String& s) { return s != nullptr ? std::string(s->Text()) : std::string(); }

std::string ObjectName(pcK::object_rec* o, bool withSignature) {
  if (o == nullptr) return "-";
  if (o->mode == pcK::ob_module) return Name(o->name);
  return Name(o->ExtName(true, withSignature));
}

// The text of a string constant, quoted; empty when o is none.
std::string StringConstant(pcK::object_rec* o) {
  if (o == nullptr || o->val == nullptr) return {};
  auto* s = dynamic_cast<pcNum::string_value*>(o->val->val);
  if (s == nullptr) return {};
  std::string out = "\"";
  for (std::int32_t i = 0; i < s->len; ++i) {
    std::uint16_t c = s->Unit(i);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string ConstantText(const ir::Param* q) {
  pcK::value_rec* v = q->Value();
  if (q->kind == ir::pk_realconst || q->typeClass == ir::tc_float || q->typeClass == ir::tc_rr) {
    char buf[64];
    double x = v->get_longreal();
    auto r = q->size == 4 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(x)) : std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
  }
  if (q->kind != ir::pk_intconst) return "?";
  std::uint64_t bits = v->get_word(0) | (static_cast<std::uint64_t>(v->get_word(1)) << 32);
  if (q->typeClass == ir::tc_unsigned) {
    if (q->size >= 1 && q->size < 8) bits &= (1ull << (8 * q->size)) - 1;
    return std::to_string(bits);
  }
  return std::to_string(static_cast<std::int64_t>(bits));
}

std::string ProcName(const Proc& p, std::int32_t n) {
  pcK::object_rec* obj = nullptr;
  nc::String name;
  if (p.callees == nullptr || !p.callees->Procedure(n, obj, name)) return "?";
  return obj != nullptr ? ObjectName(obj, true) : Name(name);
}

std::string SpecialName(nc::Managed* w) {
  if (auto* o = dynamic_cast<pcK::object_rec*>(w)) return ObjectName(o, false);
  if (auto* t = dynamic_cast<pcK::struct_rec*>(w)) return t->obj != nullptr ? ObjectName(t->obj, false) : "type" + std::to_string(t->mode);
  return "?";
}

std::string OperandText(const Proc& p, const ir::Param* q) {
  std::string s;
  switch (q->kind) {
    case ir::pk_none: s = "_"; break;
    case ir::pk_intconst:
    case ir::pk_realconst:
    case ir::pk_cplxconst: s = "#" + ConstantText(q) + ":" + TypeName(q->typeClass, q->size); break;
    case ir::pk_addr:
      if (q->index != ir::kNoLocal) {
        s = "&l" + std::to_string(q->index);
      } else {
        std::string text = StringConstant(q->Object());
        s = "&" + (text.empty() ? ObjectName(q->Object(), false) : text);
      }
      s += (q->offset < 0 ? "" : "+") + std::to_string(q->offset);
      break;
    case ir::pk_proc: s = "proc" + std::to_string(q->index) + ":" + ProcName(p, q->index); break;
    case ir::pk_local: s = "l" + std::to_string(q->index); break;
    case ir::pk_var: s = "v" + std::to_string(q->index); break;
    case ir::pk_special: s = "spec:" + SpecialName(q->extra); break;
    default: s = "kind" + std::to_string(q->kind); break;
  }
  if (q->opFlags == 1) return "-" + s;
  if (q->opFlags != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "!%x", q->opFlags);
    s += buf;
  }
  return s;
}

std::string TriadLine(const Proc& p, const Triade* t) {
  std::string s = "  ";
  if (t->tag == ir::tag_var) s += "v" + std::to_string(t->res) + " = ";
  else if (t->tag == ir::tag_local) s += "l" + std::to_string(t->res) + " = ";
  s += t->op < ir::kOpcodes ? ir::opNames[t->op] : "op" + std::to_string(t->op);
  s += " " + TypeName(t->opClass, t->opSize);
  if (t->resClass != t->opClass || t->resSize != t->opSize) s += ">" + TypeName(t->resClass, t->resSize);
  for (std::int32_t i = 0; i < t->params.size(); ++i) s += (i == 0 ? " " : ", ") + OperandText(p, t->params[i]);
  if (t->flags != 0) {
    s += " {";
    bool first = true;
    for (int b = 0; b < 64; ++b)
      if ((t->flags >> b) & 1u) {
        s += (first ? "" : ",") + std::to_string(b);
        first = false;
      }
    s += "}";
  }
  if (t->proto != ir::kNoProto) s += " proto " + std::to_string(t->proto);
  if (!t->pos.PosLineIsNull()) s += " @" + std::to_string(t->pos.line);
  return s + "\n";
}

std::string ProtoLine(const Proc& p, std::int32_t n) {
  ir::CalleeProto proto;
  if (p.callees == nullptr || !p.callees->Prototype(n, proto)) return {};
  const ir::CalleeProto* r = &proto;
  char loc[8];
  std::snprintf(loc, sizeof loc, "%x", r->resLoc);
  std::string s = "proto " + std::to_string(n) + " lang " + std::to_string(r->lang) + " push " +
                  std::to_string(r->pushOrder ? 1 : 0) + " extra " + std::to_string(r->extraArgs) + " res " +
                  TypeName(r->resClass, r->resSize) + "@0x" + loc + " params ";
  if (r->params.empty()) return s + "-\n";
  for (std::size_t i = 0; i < r->params.size(); ++i) {
    const ir::CalleeParam& q = r->params[i];
    s += (i == 0 ? "" : ",") + TypeName(q.typeClass, q.size) + "@" + std::to_string(q.offset);
  }
  return s + "\n";
}

// ---------------------------------------------------------------------------
// The observer

std::set<char> selected;
std::set<std::string, std::less<>> selectedNames;  // entries of the pass list
bool selectedAll = false;                            // "*": every point
// Made on first use: renderers are set by module initialisers, which may
// run before this file's statics are constructed.
std::map<char, Renderer>& Renderers() {
  static std::map<char, Renderer> renderers;
  return renderers;
}
bool verifyAll = false;
bool wrongLoadsAllowed = false;

// Collects what the verifier prints on the information channel.
class Capture : public xiEnv::InfoDesc {
public:
  std::string text;
  void InfoPrint(std::span<const char> format, const nc::Args& args) override {
    JFormOut::FormatToWriter([this](std::span<const char> chars, std::int32_t count) { text.append(chars.data(), static_cast<std::size_t>(count)); },
                             format, '0', args);
  }
};

void Verify(Proc& p, char letter, std::string_view label) {
  Capture capture;
  xiEnv::InfoDesc* saved = xiEnv::info;
  xiEnv::info = &capture;
  std::string failure;
  try {
    ControlGraph::CheckInvariants(p);
    if (letter != '0') {
      std::int32_t wrong = ControlGraph::CheckCorrectness(p);
      if (wrong > 0 && !wrongLoadsAllowed) failure = "locals loaded before any store";
    }
  } catch (const nc::InternalFailure& f) {
    failure = f.what();
  }
  xiEnv::info = saved;
  if (!capture.text.empty()) std::fputs(capture.text.c_str(), stderr);
  if (failure.empty()) return;
  std::string text = "IR verification failed at dump point '" + std::string(1, letter) + "' (" + std::string(label) +
                     "): " + failure;
  std::fprintf(stderr, "%s\n", text.c_str());
  throw nc::InternalFailure("irDump.cpp", __LINE__, letter, text + capture.text);
}

// The pass-list entry a point's label names ("after <entry>" or the
// entry's own name for a point without a pass).
std::string_view EntryOf(std::string_view label) {
  return label.starts_with("after ") ? label.substr(6) : label;
}

bool IsEntry(Entries entries, std::string_view name) {
  for (std::string_view e : entries)
    if (e == name) return true;
  return false;
}

// Calls f for each item of a selection: the comma-separated entry names
// and runs of letters (an empty item selects nothing).
template <class F>
void ForEachItem(std::string_view spec, F f) {
  while (!spec.empty()) {
    std::size_t comma = spec.find(',');
    f(spec.substr(0, comma));
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
  }
}

void Observe(Proc& p, char letter, std::string_view label) {
  if (selectedAll || selected.contains(letter) || selectedNames.contains(EntryOf(label))) std::fputs(Render(p, letter, label).c_str(), stderr);
  // The unreachable-code point lies inside the removal of unreachable
  // triads, while the graph is between two edits (a fi is gone, its uses in
  // the same dead node not yet): it is shown, and the next point verifies
  // the finished removal.  Other points a pass marks as lying between two
  // edits are shown and not verified either.
  if (verifyAll && letter != '0' && !ir::BetweenEdits()) Verify(p, letter, label);
}

}  // namespace

std::string Render(const Proc& p, char letter, std::string_view label) {
  std::string out = "== " + std::string(1, letter) + " " + ObjectName(p.obj, true) + " " + std::string(label) + "\n";
  if (auto r = Renderers().find(letter); r != Renderers().end()) return out + r->second(p);
  std::set<std::int32_t> protos;
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    if (!node.alive) continue;
    out += "node " + std::to_string(n) + " pred " + List(node.preds, node.nPred) + " succ " + List(node.succs, node.nSucc);
    if (p.domValid)
      if (std::int32_t d = ControlGraph::DominatorTreeParent(p, n); d != ir::kNoNode) out += " idom " + std::to_string(d);
    if (p.loopsValid) out += " loop " + std::to_string(node.loop) + " depth " + std::to_string(node.loopDepth);
    if (node.handlerEntry) out += " handler";
    out += "\n";
    for (const Triade* t = node.first; t != nullptr; t = t->next) {
      out += TriadLine(p, t);
      if (t->proto != ir::kNoProto) protos.insert(t->proto);
    }
  }
  if (p.loopsValid)
    for (std::int32_t l = 0; l < p.nLoops; ++l) {
      const ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
      if (loop.nodeSet == nullptr) continue;
      std::string members;
      ControlGraph::detail::ForEachMember(loop.nodeSet, p.nNodes, [&](std::int32_t m) {
        members += (members.empty() ? "" : ",") + std::to_string(m);
      });
      out += "loop " + std::to_string(l) + " header " + std::to_string(p.arcs[static_cast<std::size_t>(loop.backArc)].to) +
             " preheader " + std::to_string(loop.preheader) + " back " + std::to_string(loop.backArc) + " nodes " +
             (members.empty() ? "-" : members) + "\n";
    }
  for (std::int32_t n : protos) out += ProtoLine(p, n);
  return out;
}

bool Wants(char letter) { return selected.contains(letter); }

void SetRenderer(char letter, Renderer renderer) { Renderers()[letter] = renderer; }

bool ValidLetters(std::string_view letters, char& bad) {
  for (char c : letters)
    if (c != '*' && kLetters.find(c) == std::string_view::npos) {
      bad = c;
      return false;
    }
  return true;
}

bool ValidSelection(std::string_view spec, Entries entries, std::string& bad) {
  bad.clear();
  ForEachItem(spec, [&](std::string_view item) {
    char c = 0;
    if (bad.empty() && !item.empty() && !IsEntry(entries, item) && !ValidLetters(item, c)) bad = item;
  });
  return bad.empty();
}

void Configure(std::string_view spec, Entries entries, bool verify, bool allowWrongLoads) {
  selected.clear();
  selectedNames.clear();
  selectedAll = false;
  ForEachItem(spec, [entries](std::string_view item) {
    if (IsEntry(entries, item)) {
      selectedNames.emplace(item);
      return;
    }
    for (char c : item) {
      if (c == '*') {
        selected.insert(kLetters.begin(), kLetters.end());
        selectedAll = true;
      } else {
        selected.insert(c);
      }
    }
  });
  verifyAll = verify;
  wrongLoadsAllowed = allowWrongLoads;
  ir::SetTraceObserver(selected.empty() && selectedNames.empty() && !selectedAll && !verify ? nullptr : Observe);
}

bool Verifying() { return verifyAll; }

bool ConfigureFromEnvironment(Entries entries, std::string* unknown) {
  const char* letters = std::getenv("NATCOMP_DUMP_IR");
  const char* verify = std::getenv("NATCOMP_VERIFY_IR");
  std::string_view chosen = letters != nullptr ? letters : "";
  std::string bad;
  if (!ValidSelection(chosen, entries, bad)) {
    if (unknown != nullptr) *unknown = bad;
    return false;
  }
  Configure(chosen, entries, verify != nullptr && verify[0] != '\0' && std::string_view(verify) != "0");
  return true;
}

void Init() {
  NC_INIT_ONCE();
  ir::Init();
  ControlGraph::Init();
  JFormOut::Init();
}

}  // namespace irDump
