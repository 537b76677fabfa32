// Run-time class descriptors of classes compiled by the library in process,
// read back by a decoder written from the descriptor's layout tables
// (tests/desc_decoder.h) and compared with javap and the JVM.
//
// The fixtures (tests/desc/) are a small runtime of our own and classes
// compiled against it by ecj -1.4, each showing one aspect: interfaces
// inherited from a base, an abstract class, natives, static fields with and
// without initial values, finalizers, a class eight levels deep, a
// Reference subclass, nested classes, overloads.  Every class is handed
// over and compiled; right after its translation its descriptor is written
// as the code generator writes it when the class's module begins (the
// module object defined, then GenerateClassDesc).
//
// Each compilation writes the descriptors in one form: in binary form the
// blocks are linked here (addresses given to every data object, every
// remaining fixup resolved); in assembler-text form the class's objects
// become one assembler file that `as --32` assembles and `ld` links.  The
// decoder reads both images; they must say the same.
#include <algorithm>
#include <array>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/ObjNames.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"
#include "tests/desc_decoder.h"
#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

using pcK::object_rec;
using pcK::struct_rec;

std::string Str(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

// A symbol as the assembler-text form spells it: every character other
// than A-Z, a-z, 0-9 and "_" becomes "$".
std::string TextSpelling(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '$';
  return s;
}

// The symbol of an object in both forms' spelling (the binary form names
// constants by their own names).
std::string SymbolOf(object_rec* o) {
  if (o->mode == pcK::ob_cons) return TextSpelling(Str(o->name));
  std::array<char, 1024> buffer{};
  ObjNames::MakeObjName(o, buffer);
  return TextSpelling(buffer.data());
}

// ---------------------------------------------------------------------------
// What one class's descriptor left in the object module

struct Fix {
  std::int32_t offset = 0, value = 0;
  std::uint8_t kind = 0;
  std::string target;  // symbol; empty for kinds 11 and 12
};

struct Piece {
  enum Role { kData, kDescriptor, kByteString, kSpace } role = kData;
  std::string symbol;
  std::vector<std::uint8_t> bytes;  // binary form
  std::vector<Fix> fixups;
  std::vector<std::string> lines;   // text form
  std::int32_t space = 0;           // a bundle without data
};

struct Described {
  std::string name;  // slashed class name
  std::string descriptor, reflection;  // their symbols
  bool interface = false;
};

// Member numbers of a class by member ("name descriptor").
using Numbers = std::map<std::string, std::int32_t>;

std::string MemberKey(object_rec* o) {
  auto* e = dynamic_cast<pcO::eobject_rec*>(o);
  return Str(o->name) + " " + (e != nullptr ? Str(e->descriptor) : std::string());
}

// The members a class's numbers are given to: its type and module objects,
// its methods, its static members.
Numbers NumbersOf(object_rec* module) {
  Numbers n;
  struct_rec* rec = JUtil::ModuleClassType(module);
  n["#type"] = JavaDesc::MemberNumber(rec->obj);
  n["#module"] = JavaDesc::MemberNumber(module);
  for (object_rec* list : {rec->locals, module->type->members, module->type->locals})
    for (object_rec* o = list; o != nullptr; o = o->next)
      if (JavaDesc::MemberNumber(o) != -1) n[MemberKey(o)] = JavaDesc::MemberNumber(o);
  return n;
}

// The descriptor of a type-descriptor symbol: the class named by a type
// descriptor's symbol, or a primitive class, or an array of them.
class TdDescriptors {
public:
  void Add(const std::string& symbol, const std::string& descriptor) { map_[symbol] = descriptor; }
  std::string operator()(const std::string& symbol) const {
    std::size_t dims = 0;
    while (dims < symbol.size() && symbol[dims] == '$') ++dims;
    auto it = map_.find(symbol.substr(dims));
    std::string base = it != map_.end() ? it->second : "?" + symbol;
    return std::string(dims, '[') + base;
  }

private:
  std::map<std::string, std::string> map_;
};

struct Compilation {
  bool text = false;
  std::map<std::string, std::string> tdClasses;  // class by its descriptor's symbol
  TdDescriptors descriptors;                     // descriptor by type-descriptor symbol
  std::vector<Piece> pieces;
  std::vector<Described> classes;
  std::map<std::string, Numbers> own;   // numbers a class got in its own descriptor
  std::map<std::string, Numbers> seen;  // the same classes' numbers while other classes were described
  std::string failure;
};
Compilation* current = nullptr;

void Capture(object_rec* module, const std::vector<object_rec*>& byteStrings, Compilation& c) {
  struct_rec* rec = JUtil::ModuleClassType(module);
  Described d;
  d.name = Str(module->name);
  d.descriptor = SymbolOf(rec->obj);
  d.interface = (rec->obj->xtags & pcK::xtag_interface) != 0;
  auto take = [&](object_rec* o, Piece::Role role) {
    Piece p;
    p.role = role;
    p.symbol = SymbolOf(o);
    CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(o);
    if (seg == nullptr) {
      p.role = Piece::kSpace;  // the static bundle without data
      p.space = o->type->len;
    } else if (c.text) {
      for (std::int32_t i = 0; i < seg->length; ++i) p.lines.emplace_back(seg->Line(i));
    } else {
      p.bytes.assign(seg->Bytes().begin(), seg->Bytes().end());
      for (std::int32_t i = 0; i < seg->fixup_count; ++i) {
        const CodeDef::fixup_desc& f = (*seg->fixups)[static_cast<std::size_t>(i)];
        p.fixups.push_back({f.offset, f.value, f.kind, f.object != nullptr ? SymbolOf(f.object) : std::string()});
      }
    }
    c.pieces.push_back(std::move(p));
  };
  take(rec->obj, Piece::kDescriptor);
  std::vector<object_rec*> generated;
  for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next) generated.insert(generated.begin(), o);
  for (object_rec* o : generated) {
    bool data = (o->mode == pcK::ob_cons || o->mode == pcK::ob_var) && (o->xtags & 0x8000000) == 0 &&
                (CodeDef::GetObjectSegment(o) != nullptr || Str(o->name) == "@static_bundle@");
    if (!data) continue;  // thunks, array descriptor symbols, objects of the code generator
    if (Str(o->name) == "reflection'" + d.name) d.reflection = SymbolOf(o);
    take(o, Piece::kData);
  }
  for (object_rec* o : byteStrings) take(o, Piece::kByteString);
  c.classes.push_back(d);
}

// Calls recorded by the binary encoder in the class's procedures f (two
// nodes) and g (one node), laid out as the procedure layout lays them out
// (each node's contexts moved to its place in the procedure, the lists
// joined and hung on the procedure), then collected into the call-site
// table and the inline list as the object-file writer does: f at 0x40 and
// g at 0x10 in the class's code.
void RecordCallSites(object_rec* module) {
  auto record = [](const char* name) { return JUtil::ModuleClassType(pcO::FindGlobal(nc::Chars(name))); };
  auto chain = [&](std::initializer_list<const char*> names) {
    auto* list = nc::New<opE::context_list>();
    for (const char* n : names) list->records.push_back(record(n));
    return list;
  };
  struct Call {
    std::int32_t depth;
    opE::context_list* chain;
  };
  auto procedure = [&](object_rec* proc, const std::vector<std::vector<Call>>& nodes) {
    Emit::SelfRec* emitter = EmitBin::InitOutput(&opAttrs::unit);
    emitter->Init();
    // The emitters write into a procedure's emission state, as they do
    // while the back end generates one.
    Emit::ProcCode code;
    Emit::BindProc(code, nullptr, emitter);
    code.layout.Reset(static_cast<std::int32_t>(nodes.size()));
    CodeDef::class_context* joined = nullptr;
    CodeDef::class_context** tail = &joined;
    std::int32_t address = 0;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      CodeDef::segm_desc* seg = nullptr;
      CodeDef::NewSegment(seg);
      code.layout.nodes[n].code = seg;
      emitter->BeginNode(static_cast<std::int32_t>(n), seg);
      for (const Call& call : nodes[n]) {
        emitter->CallReg(0);
        ir::Triade t;
        t.context = call.chain;
        emitter->RecordClassContext(call.depth, &t);
      }
      for (CodeDef::class_context* c = code.layout.nodes[n].contexts; c != nullptr; c = c->next) {
        c->offset += address;
        *tail = c;
        tail = &c->next;
      }
      *tail = nullptr;
      address += seg->length;
    }
    Emit::UnbindProc(code, nullptr, emitter);
    CodeDef::SetCctxTable(proc, CodeDef::NewCctxTable(joined));
  };
  struct_rec* rec = JUtil::ModuleClassType(module);
  object_rec* f = nullptr;
  for (object_rec* m = rec->locals; m != nullptr; m = m->next)
    if (Str(m->name) == "f") f = m;
  object_rec* g = nullptr;
  for (object_rec* m = module->type->members; m != nullptr; m = m->next)
    if (Str(m->name) == "g") g = m;
  procedure(nc::Nil(f), {{{8, chain({"java/lang/Object"})}, {0x400, nullptr}},
                         {{16, chain({"java/lang/Exception", "java/lang/Object"})}}});
  procedure(nc::Nil(g), {{{4, chain({"java/lang/Throwable", "java/lang/Exception", "java/lang/Object"})}}});
  JavaDesc::CallSiteTable callSites;
  callSites.Collect(f, 0x40);
  callSites.Collect(g, 0x10);
  object_rec *table = nullptr, *list = nullptr;
  callSites.WriteInlineList(module, table, list);
}

// The translation pass of the compilation: the class's translation, then
// its descriptor in the compilation's form.
void TranslateAndDescribe(std::int32_t m) {
  ControlFlow::TranslateClass(m);
  Compilation& c = *current;
  object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
  opDef::ini(opAttrs::unit);
  opAttrs::unit.module_no = m;
  opAttrs::unit.module_obj = module;
  std::uint32_t saved = opAttrs::target.option_word;
  std::uint32_t form = c.text ? std::uint32_t{Options::kGenAsm} : 0u;
  opAttrs::target.option_word = (saved & ~std::uint32_t{Options::kGenAsm}) | Options::kGenReflect | form;
  opDef::def_obj(opAttrs::unit, module);
  std::vector<object_rec*> byteStrings = JavaDesc::GenerateClassDesc(module);
  if (!c.text && Str(module->name) == "desc/Over") RecordCallSites(module);
  Capture(module, byteStrings, c);
  c.own[Str(module->name)] = NumbersOf(module);
  // What the type-descriptor symbols stand for.
  for (object_rec* other : pcK::mods) {
    if (other == nullptr || other->type == nullptr || other->type->inx == nullptr) continue;
    struct_rec* rec = JUtil::ModuleClassType(other);
    if (rec == nullptr || rec->obj == nullptr) continue;
    c.tdClasses[SymbolOf(rec->obj)] = Str(other->name);
    c.descriptors.Add(SymbolOf(rec->obj), "L" + Str(other->name) + ";");
  }
  const std::pair<struct_rec*, const char*> primitives[] = {
      {pcO::java.voidType, "V"}, {pcO::java.booleanType, "Z"}, {pcO::java.byteType, "B"},  {pcO::java.shortType, "S"}, {pcO::java.intType, "I"},
      {pcO::java.longType, "J"}, {pcO::java.charType, "C"},    {pcO::java.floatType, "F"}, {pcO::java.doubleType, "D"}};
  for (const auto& [type, letter] : primitives) c.descriptors.Add(SymbolOf(JavaDesc::TypeDescObject(type)), letter);
  for (std::size_t n = 0; n < pcK::mods.size(); ++n) {
    object_rec* other = pcK::mods[n];
    if (other == nullptr || other == module || other->type == nullptr || other->type->inx == nullptr) continue;
    struct_rec* rec = JUtil::ModuleClassType(other);
    if (rec == nullptr || rec->obj == nullptr || JavaDesc::MemberNumber(rec->obj) == -1) continue;
    Numbers& seen = c.seen[Str(other->name)];
    for (const auto& [key, number] : NumbersOf(other)) seen[key] = number;
  }
  opAttrs::target.option_word = saved;
  opDef::exi(opAttrs::unit);
}

// ---------------------------------------------------------------------------
// Linking

constexpr std::uint32_t kCodeBase = 0x1000;
constexpr std::uint32_t kDataBase = 0x200000;

struct Linked {
  desc_test::Image image;
  std::map<std::string, std::uint32_t> symbols;
  std::string problem;
};

// The binary form: data objects placed one after the other (4-aligned,
// byte strings with a length word), every other symbol a code address.
Linked LinkBinary(const std::vector<Piece>& pieces) {
  Linked l;
  desc_test::Image& m = l.image;
  m.base = kDataBase;
  m.codeBase = kCodeBase;
  std::vector<std::uint32_t> at;
  std::map<std::string, std::uint32_t> data;  // where each data object's bytes start
  for (const Piece& p : pieces) {
    while (m.bytes.size() % 4 != 0) m.bytes.push_back(0);
    std::uint32_t start = m.base + static_cast<std::uint32_t>(m.bytes.size());
    at.push_back(start);
    if (p.role == Piece::kByteString) {
      std::uint32_t n = static_cast<std::uint32_t>(p.bytes.size());
      for (int i = 0; i < 4; ++i) m.bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    if (p.role == Piece::kSpace) m.bytes.resize(m.bytes.size() + static_cast<std::size_t>(p.space), 0);
    m.bytes.insert(m.bytes.end(), p.bytes.begin(), p.bytes.end());
    std::uint32_t address = p.role == Piece::kDescriptor ? start + 8 : start;
    l.symbols[p.symbol] = address;
    data[p.symbol] = start;
    m.names[address] = p.symbol;
  }
  std::map<std::string, std::uint32_t> code, tds;
  // The address of an object: where its data starts, or a place in the code.
  auto codeOf = [&](const std::string& name) {
    auto it = data.find(name);
    if (it != data.end()) return it->second;
    auto [c, fresh] = code.emplace(name, kCodeBase + 16 * static_cast<std::uint32_t>(code.size() + 1));
    if (fresh) m.names[c->second] = name;
    return c->second;
  };
  auto tdOf = [&](const std::string& name) {
    auto [t, fresh] = tds.emplace(name, static_cast<std::uint32_t>(tds.size() + 1));
    if (fresh) m.tdNames[t->second] = name;
    return t->second;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    std::uint32_t start = at[i] + (p.role == Piece::kByteString ? 4 : 0);
    for (const Fix& f : p.fixups) {
      std::uint32_t v = 0, width = 4;
      switch (f.kind) {
        case CodeDef::fx_addr: v = codeOf(f.target) + static_cast<std::uint32_t>(f.value); break;
        case CodeDef::fx_compbase: v = codeOf(f.target) + static_cast<std::uint32_t>(f.value); break;
        case CodeDef::fx_tdindex: v = tdOf(f.target); width = 2; break;
        case CodeDef::fx_codeseg: v = kCodeBase; break;
        case CodeDef::fx_codesize: v = 0x1000; break;
        case CodeDef::fx_offset: v = codeOf(f.target) - kCodeBase + static_cast<std::uint32_t>(f.value); break;
        case CodeDef::fx_tdstring: v = l.symbols.at(f.target); break;
        case CodeDef::fx_direct: v = data.at(f.target) - at[i]; break;  // from the object that holds it
        default: l.problem = "a fixup of kind " + std::to_string(f.kind) + " left in " + p.symbol; return l;
      }
      for (std::uint32_t b = 0; b < width; ++b)
        m.bytes[start - m.base + static_cast<std::uint32_t>(f.offset) + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
  }
  return l;
}

// The symbols an operand expression of the assembler text names.
std::vector<std::string> Identifiers(const std::string& expression) {
  auto starts = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$'; };
  auto continues = [&](char c) { return starts(c) || std::isdigit(static_cast<unsigned char>(c)); };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < expression.size();) {
    if (std::isdigit(static_cast<unsigned char>(expression[i]))) {
      while (i < expression.size() && continues(expression[i])) ++i;  // a number, hexadecimal ones too
    } else if (starts(expression[i])) {
      std::size_t b = i;
      while (i < expression.size() && continues(expression[i])) ++i;
      out.push_back(expression.substr(b, i - b));
    } else {
      ++i;
    }
  }
  return out;
}

// The text form: one assembler file of every piece, the symbols the text
// leaves open defined after them (type-descriptor numbers in order of
// first use, code symbols inside a code area), assembled and linked.
Linked LinkText(const std::vector<Piece>& pieces, const std::string& dir) {
  Linked l;
  std::ostringstream s;
  std::set<std::string> defined = {"nc_text0", "nc_etext0", "nc_data0", "COMPBASE", "CODESEG_ADR", "CODESEG_SIZE"};
  std::vector<std::string> used;
  s << "        .data\nnc_data0:\n";
  for (const Piece& p : pieces) {
    s << "        .balign 4\n";
    defined.insert(p.symbol);
    if (p.role == Piece::kDescriptor) s << "        .set    " << p.symbol << ", .+8\n";
    else s << p.symbol << ":\n";
    // A byte string's literal is labelled TDSTR.<x> on its count, as the
    // assembler-text writer labels it.
    if (p.role == Piece::kByteString) {
      s << CodeDef::kTdStringPrefix << p.symbol << ":\n";
      defined.insert(std::string(CodeDef::kTdStringPrefix) + p.symbol);
      s << "        .long   " << p.symbol << "$end-" << p.symbol << "-4\n";
    }
    if (p.role == Piece::kSpace) s << "        .space  " << p.space << "\n";
    for (const std::string& line : p.lines) {
      s << line << "\n";
      std::string t = line.substr(line.find_first_not_of(' '));
      if (t.rfind(".long", 0) != 0 && t.rfind(".short", 0) != 0 && t.rfind(".byte", 0) != 0) continue;
      for (const std::string& name : Identifiers(t.substr(t.find(' ')))) used.push_back(name);
    }
    if (p.role == Piece::kByteString) s << p.symbol << "$end:\n";
  }
  std::vector<std::string> definitions = CodeDef::AsmSymbolDefinitions("nc_text0", "nc_etext0", "");
  for (const std::string& line : definitions) {
    s << line << "\n";
    std::string t = line.substr(line.find(".set") + 4);
    defined.insert(t.substr(t.find_first_not_of(' '), t.find(',') - t.find_first_not_of(' ')));
  }
  std::map<std::string, std::uint32_t> tds;
  std::uint32_t codeSymbols = 0;
  for (const std::string& name : used) {
    if (defined.contains(name)) continue;
    defined.insert(name);
    if (name.rfind("TDINDEX.", 0) == 0) {
      std::uint32_t n = static_cast<std::uint32_t>(tds.size() + 1);
      tds[name] = n;
      l.image.tdNames[n] = name.substr(8);
      s << "        .set    " << name << ", " << n << "\n";
    } else {
      s << "        .set    " << name << ", nc_text0+" << 16 * ++codeSymbols << "\n";
    }
  }
  s << "        .text\nnc_text0:\n        .space  " << 16 * (codeSymbols + 2) << "\nnc_etext0:\n";
  testsupport::WriteFile(dir + "/desc.s", s.str());
  testsupport::RunResult r = testsupport::Run(
      "cd '" + dir + "' && as --32 -o desc.o desc.s && ld -m elf_i386 -e 0 -Ttext 0x1000 -Tdata 0x200000 -o desc.elf "
      "desc.o && objcopy -O binary --only-section=.data desc.elf data.bin && nm desc.elf > symbols.txt",
      true);
  if (r.status != 0) {
    l.problem = "assembling and linking failed: " + r.out;
    return l;
  }
  desc_test::Image& m = l.image;
  testsupport::Bytes data = testsupport::ReadBytes(dir + "/data.bin");
  m.bytes.assign(data.begin(), data.end());
  std::istringstream symbols(testsupport::ReadFile(dir + "/symbols.txt"));
  for (std::string line; std::getline(symbols, line);) {
    std::istringstream w(line);
    std::string address, type, name;
    if (!(w >> address >> type >> name)) continue;
    std::uint32_t a = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
    l.symbols[name] = a;
    if (name.rfind("TDINDEX.", 0) == 0 || name.rfind("TDSTR.", 0) == 0 || name.ends_with("$end")) continue;
    if (type == "a" || type == "A") continue;  // numbers
    if (name == "nc_text0" || name == "CODESEG_ADR") continue;
    m.names[a] = name;
  }
  m.base = l.symbols["nc_data0"];
  m.codeBase = l.symbols["nc_text0"];
  return l;
}

// The decoded classes of a compilation's image, by class name.
std::map<std::string, desc_test::Class> DecodeAll(const Compilation& c, const Linked& l) {
  std::map<std::string, desc_test::Class> out;
  desc_test::TableLengths lengths;
  for (bool interfaces : {true, false})
    for (const Described& d : c.classes) {
      if (d.interface != interfaces) continue;
      SCOPED_TRACE(d.name);
      try {
        desc_test::Class k = desc_test::Decode(l.image, l.symbols.at(d.descriptor) - 8, l.symbols.at(d.reflection),
                                               lengths);
        if (interfaces) lengths[d.descriptor] = desc_test::TableLength(k);
        out[d.name] = k;
      } catch (const std::exception& e) {
        ADD_FAILURE() << "decoding " << d.name << ": " << e.what();
      }
    }
  return out;
}

// ---------------------------------------------------------------------------
// javap

struct JavapExtra {
  std::uint32_t flags = 0;
  std::vector<std::string> interfaces;  // declared, slashed
  std::string outer;                     // the class's own InnerClasses entry
  std::vector<std::string> nested;       // entries whose outer class is the class
};

std::map<std::string, JavapExtra> ReadJavapExtra(const std::string& path) {
  std::map<std::string, JavapExtra> out;
  std::ifstream in(path);
  std::string cls;
  bool declared = false, inner = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Classfile ", 0) == 0) {
      declared = inner = false;
      cls.clear();
      continue;
    }
    if (!declared && line.rfind("  Compiled from", 0) != 0 && line.rfind("  ", 0) != 0 && line.rfind("Classfile", 0) != 0) {
      // The declaration: "... class a.B extends c.D implements e.F,g.H" or
      // "... interface a.B extends c.D,e.F".
      declared = true;
      std::size_t kw = line.find(" class ") != std::string::npos ? line.find(" class ") + 7 : line.find("interface ") + 10;
      std::string rest = line.substr(kw);
      cls = Slashed(rest.substr(0, rest.find(' ')));
      bool interface = line.find("interface ") != std::string::npos && line.find(" class ") == std::string::npos;
      std::string listKey = interface ? " extends " : " implements ";
      std::size_t list = rest.find(listKey);
      if (list != std::string::npos) {
        std::stringstream items(rest.substr(list + listKey.size()));
        for (std::string item; std::getline(items, item, ',');) out[cls].interfaces.push_back(Slashed(Trim(item)));
      }
      continue;
    }
    if (cls.empty()) continue;
    if (line.rfind("  flags: (0x", 0) == 0) out[cls].flags = static_cast<std::uint32_t>(std::stoul(line.substr(12, 4), nullptr, 16));
    if (line == "InnerClasses:") {
      inner = true;
      continue;
    }
    if (inner) {
      // "... // Name=class a/B$C of class a/B", or "// class a/B$1" for a
      // class without an outer one.
      std::size_t at = line.find("class ", line.find("//") == std::string::npos ? line.size() : line.find("//"));
      if (line.rfind("  ", 0) != 0 || at == std::string::npos) {
        inner = false;
        continue;
      }
      std::istringstream words(line.substr(at));
      std::string word, innerName, of, outerName;
      words >> word >> innerName >> of >> word >> outerName;
      if (innerName == cls) out[cls].outer = outerName;
      if (!outerName.empty() && outerName == cls) out[cls].nested.push_back(innerName);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The tests

constexpr std::uint32_t kAccStatic = 0x0008, kAccInterface = 0x0200, kAccAbstract = 0x0400;
// The Java access bits a method's and a field's modifiers keep.
constexpr std::uint32_t kMethodAccess = 0x053F, kFieldAccess = 0x00DF;

std::string Dotted(std::string s) {
  for (char& c : s)
    if (c == '/') c = '.';
  return s;
}

// The stack words of a descriptor's parameters.
std::uint32_t ParameterWords(const std::string& descriptor) {
  std::uint32_t words = 0;
  for (std::size_t i = 1; descriptor[i] != ')'; ++i) {
    bool array = false;
    while (descriptor[i] == '[') {
      array = true;
      ++i;
    }
    if (descriptor[i] == 'L') i = descriptor.find(';', i);
    words += !array && (descriptor[i] == 'J' || descriptor[i] == 'D') ? 2 : 1;
  }
  return words;
}

class ClassDescriptors : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    const std::string dir = NC_DESC_DIR;
    if (!std::filesystem::exists(dir + "/hashes.txt")) return;
    for (bool text : {false, true}) {
      Compilation& c = text ? textForm_ : binary_;
      c.text = text;
      Compile(c);
    }
    if (!binary_.failure.empty()) return;
    Linked b = LinkBinary(binary_.pieces);
    binaryProblem_ = b.problem;
    if (b.problem.empty()) binaryClasses_ = DecodeAll(binary_, b);
    if (!textForm_.failure.empty() || !testsupport::HaveTool("as") || !testsupport::HaveTool("ld")) return;
    testsupport::TempDir tmp("nc_desc_");
    Linked t = LinkText(textForm_.pieces, tmp.str());
    textProblem_ = t.problem;
    if (t.problem.empty()) textClasses_ = DecodeAll(textForm_, t);
  }

  static void Compile(Compilation& c) {
    const std::string dir = NC_DESC_DIR;
    xcJIT::Init();
    xcJIT::Finalize();
    int top = 0;
    if (!xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\tmp", "natcomp")) {
      c.failure = "Initialize";
      return;
    }
    JavaDesc::Init();
    // Constant static fields keep their values as initial values.
    xiEnv::config->SetOption(nc::Chars("InitConst"), true);
    host::ClassPath path;
    path.Add(dir + "/classes");
    host::Describer describer(std::move(path));
    host::SetDescriber(&describer);
    NatNotifier notifier{[](const char*) {}};
    // The runtime first, so that java/lang/Object's trivial finalizer is
    // known (its tree post-pass marks it) when the fixtures are compiled.
    std::vector<std::string> files = testsupport::Lines(testsupport::ReadFile(dir + "/classes.txt"));
    std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return f.rfind("java/", 0) == 0; });
    for (const std::string& f : files) {
      std::vector<std::uint8_t> bytes = FileBytes(dir + "/classes/" + f);
      if (!xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size()))) {
        c.failure = "PrepareToCompile " + f;
        break;
      }
    }
    current = &c;
    // The descriptors are captured and linked here: no object file is
    // written (the output directory is none of the test's).
    const PassTable::Emission saved = PassTable::emission;
    PassTable::emission.WriteObjectFile = [](opAttrs::UnitState&) {};
    if (c.failure.empty() && !CompileTranslatingWith(TranslateAndDescribe)) {
      const char* m = xcJIT::GetErrorMessage();
      c.failure = std::string("Compile: ") + (m != nullptr ? m : "<no message>");
    }
    PassTable::emission = saved;
    current = nullptr;
    host::SetDescriber(nullptr);
    xcJIT::Finalize();
  }

  void SetUp() override {
    NC_NEED(std::filesystem::exists(std::string(NC_DESC_DIR) + "/hashes.txt"), "the class-descriptor fixtures");
    ASSERT_EQ(binary_.failure, "");
    ASSERT_EQ(textForm_.failure, "");
    ASSERT_EQ(binaryProblem_, "");
    ASSERT_EQ(binaryClasses_.size(), binary_.classes.size());
  }

  static const desc_test::Class& Decoded(const std::string& name) { return binaryClasses_.at(name); }
  // A class named by its descriptor's symbol.
  static std::string ClassOf(const std::string& symbol) {
    auto it = binary_.tdClasses.find(symbol);
    return it != binary_.tdClasses.end() ? it->second : "?" + symbol;
  }
  static std::vector<std::string> ClassesOf(const std::vector<std::string>& symbols) {
    std::vector<std::string> out;
    for (const std::string& s : symbols) out.push_back(ClassOf(s));
    return out;
  }
  // The JVM descriptor of a method as the descriptor lists it.
  static std::string Descriptor(const desc_test::Method& m) {
    std::string d = "(";
    for (const std::string& p : m.params) d += binary_.descriptors(p);
    return d + ")" + binary_.descriptors(m.result);
  }

  static Compilation binary_, textForm_;
  static std::string binaryProblem_, textProblem_;
  static std::map<std::string, desc_test::Class> binaryClasses_, textClasses_;
};
Compilation ClassDescriptors::binary_;
Compilation ClassDescriptors::textForm_;
std::string ClassDescriptors::binaryProblem_;
std::string ClassDescriptors::textProblem_;
std::map<std::string, desc_test::Class> ClassDescriptors::binaryClasses_;
std::map<std::string, desc_test::Class> ClassDescriptors::textClasses_;

// The binary blocks as linked here and the text blocks as `as --32` and
// `ld` made them say the same of every class.
TEST_F(ClassDescriptors, BinaryAndTextFormsSayTheSame) {
  NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("ld") && testsupport::HaveTool("objcopy") &&
              testsupport::HaveTool("nm"),
          "binutils (as, ld, objcopy, nm)");
  ASSERT_EQ(textProblem_, "");
  ASSERT_EQ(textClasses_.size(), binaryClasses_.size());
  for (const auto& [name, k] : binaryClasses_) {
    SCOPED_TRACE(name);
    // The text form records no call sites.
    desc_test::Class withoutSites = k;
    withoutSites.sites.clear();
    EXPECT_EQ(desc_test::Text(withoutSites), desc_test::Text(textClasses_.at(name)));
  }
}

// Class contexts recorded by the binary encoder reach the call-site table
// and the inline list: entries by procedure offset, each procedure's in the
// reverse of its list, the chains pooled so that [Exception, Object] and
// [Object] end the chain [Throwable, Exception, Object]; a depth above
// 0x3F8 bytes makes the table's entries 5 bytes.
TEST_F(ClassDescriptors, ClassContextsReachTheCallSiteTable) {
  const desc_test::Class& over = Decoded("desc/Over");
  EXPECT_EQ(over.header, 0x80000004u);
  EXPECT_EQ(over.siteFormat, 1u);
  ASSERT_EQ(over.sites.size(), 4u);
  const std::vector<std::string> full = {"java/lang/Throwable", "java/lang/Exception", "java/lang/Object"};
  EXPECT_EQ(over.sites[0].offset, 0x12u);  // g's call: its return address
  EXPECT_EQ(over.sites[0].depth, 1);
  EXPECT_EQ(ClassesOf(over.sites[0].chain), full);
  EXPECT_EQ(over.sites[1].offset, 0x46u);  // f's second node starts 4 bytes in
  EXPECT_EQ(over.sites[1].depth, 4);
  EXPECT_EQ(ClassesOf(over.sites[1].chain), (std::vector<std::string>{"java/lang/Exception", "java/lang/Object"}));
  EXPECT_EQ(over.sites[2].offset, 0x42u);
  EXPECT_EQ(ClassesOf(over.sites[2].chain), (std::vector<std::string>{"java/lang/Object"}));
  EXPECT_EQ(over.sites[3].offset, 0x44u);
  EXPECT_EQ(over.sites[3].depth, 0x100);
  EXPECT_TRUE(over.sites[3].chain.empty());
  // One copy of the chains: three classes and the end mark.
  std::size_t lists = 0;
  for (const Piece& p : binary_.pieces)
    if (p.symbol.rfind("inlineList", 0) == 0) {
      ++lists;
      EXPECT_EQ(p.bytes.size(), 8u);
    }
  EXPECT_EQ(lists, 1u);
}

// Every class's descriptor against `javap -v -p -s` of its class file and
// the JVM's hash of its name.
TEST_F(ClassDescriptors, TheDescriptorsAgreeWithJavap) {
  const std::string dir = NC_DESC_DIR;
  std::vector<JavapClass> javap = ReadJavap(dir + "/javap.txt");
  std::map<std::string, JavapExtra> extra = ReadJavapExtra(dir + "/javap.txt");
  std::map<std::string, const JavapClass*> byName;
  for (const JavapClass& jc : javap) byName[jc.name] = &jc;
  std::map<std::string, std::uint32_t> hashes;
  std::istringstream hashLines(testsupport::ReadFile(dir + "/hashes.txt"));
  for (std::string line; std::getline(hashLines, line);)
    hashes[line.substr(0, line.find(' '))] = static_cast<std::uint32_t>(std::stoul(line.substr(line.find(' ') + 1)));
  ASSERT_EQ(javap.size(), binaryClasses_.size());

  // All interfaces of a class: the bases from the root down, each one's
  // interfaces in declaration order, each followed by its superinterfaces,
  // each counted once.
  std::function<void(const std::string&, std::vector<std::string>&)> addInterfaces =
      [&](const std::string& cls, std::vector<std::string>& all) {
        for (const std::string& i : extra[cls].interfaces) {
          if (std::find(all.begin(), all.end(), i) == all.end()) all.push_back(i);
          addInterfaces(i, all);
        }
      };
  auto allInterfaces = [&](const std::string& cls, const desc_test::Class& k) {
    // A class's display lists it and its bases from level 1 down to it;
    // the root implements nothing.
    std::vector<std::string> chain = k.kind == 4 ? std::vector<std::string>{cls} : ClassesOf(k.display);
    std::vector<std::string> all;
    for (const std::string& c : chain) addInterfaces(c, all);
    return all;
  };

  for (const JavapClass& jc : javap) {
    SCOPED_TRACE(jc.name);
    const desc_test::Class& k = Decoded(jc.name);
    const JavapExtra& x = extra[jc.name];
    bool interface = (x.flags & kAccInterface) != 0;
    EXPECT_EQ(k.kind, interface ? 4u : 3u);
    EXPECT_EQ(k.dotted, Dotted(jc.name));
    EXPECT_EQ(k.hash, hashes.at(Dotted(jc.name)));
    EXPECT_EQ(k.flags & 0x0611u, x.flags & 0x0611u);

    // Methods: the instance methods (interface methods copied into an
    // abstract class or interface besides) and the static ones, by name
    // and descriptor.
    std::set<std::string> listed;
    for (const JavapMember& jm : jc.members) {
      if (jm.descriptor.empty() || jm.descriptor[0] != '(' || jm.name == "<clinit>") continue;
      bool isStatic = (jm.flags & kAccStatic) != 0;
      const std::vector<desc_test::Method>& group = isStatic ? k.staticMethods : k.methods;
      const desc_test::Method* found = nullptr;
      for (const desc_test::Method& m : group)
        if (m.name == jm.name && Descriptor(m) == jm.descriptor) found = &m;
      if (found == nullptr) {
        ADD_FAILURE() << "no " << jm.name << jm.descriptor;
        continue;
      }
      SCOPED_TRACE(jm.name + jm.descriptor);
      listed.insert(jm.name + jm.descriptor);
      EXPECT_EQ(found->modifiers & kMethodAccess, jm.flags & kMethodAccess);
      EXPECT_EQ(found->words, ParameterWords(jm.descriptor) + (isStatic ? 1 : 2));
      EXPECT_EQ(ClassesOf(found->throws), jm.throws);
      if (!interface && (jm.flags & kAccAbstract) == 0) {
        EXPECT_NE(found->code, "-");
      }
    }
    for (const desc_test::Method& m : k.methods) {
      if (listed.contains(m.name + Descriptor(m))) continue;
      // A copy of an interface method that the class leaves abstract.
      EXPECT_NE(m.modifiers & kAccAbstract, 0u) << "unexpected " << m.name << Descriptor(m);
    }
    // Names in order; the constructor word names the no-argument one.
    for (const auto* group : {&k.methods, &k.staticMethods})
      for (std::size_t i = 1; i < group->size(); ++i) EXPECT_LE((*group)[i - 1].name, (*group)[i].name);
    if (!interface) {
      std::int32_t constructor = 0;
      for (const desc_test::Method& m : k.methods)
        if (m.name == "<init>" && m.params.empty()) constructor = m.key;
      EXPECT_EQ(k.constructor, constructor);
    }

    // Fields.
    std::vector<std::string> statics, fields;
    for (const JavapMember& jm : jc.members) {
      if (jm.descriptor.empty() || jm.descriptor[0] == '(') continue;
      std::ostringstream f;
      f << jm.name << " " << jm.descriptor << " " << (jm.flags & kFieldAccess);
      ((jm.flags & kAccStatic) != 0 ? statics : fields).push_back(f.str());
    }
    auto decodedFields = [&](const std::vector<desc_test::Field>& list) {
      std::vector<std::string> out;
      for (const desc_test::Field& f : list) {
        std::ostringstream line;
        line << f.name << " " << binary_.descriptors(f.type) << " " << (f.modifiers & kFieldAccess);
        out.push_back(line.str());
      }
      return out;
    };
    std::sort(statics.begin(), statics.end());
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(decodedFields(k.statics), statics);
    EXPECT_EQ(decodedFields(k.fields), fields);

    // Interfaces, enclosing and nested classes.
    EXPECT_EQ(ClassesOf(k.direct), x.interfaces);
    EXPECT_EQ(ClassesOf(k.all), allInterfaces(jc.name, k));
    EXPECT_EQ(k.outer == "-" ? std::string() : ClassOf(k.outer), x.outer);
    EXPECT_EQ(ClassesOf(k.nested), x.nested);
  }
}

// One aspect per fixture, as the layout gives it.
TEST_F(ClassDescriptors, EachFixtureShowsItsAspect) {
  // I2 extends I1 and the base implements I2: the derived class's own
  // entries add nothing to the order, and one() is answered by the class's
  // own method in both tables.
  const desc_test::Class& impl = Decoded("desc/Impl");
  EXPECT_EQ(ClassesOf(impl.direct), (std::vector<std::string>{"desc/I1", "desc/I2"}));
  EXPECT_EQ(ClassesOf(impl.all), (std::vector<std::string>{"desc/I2", "desc/I1"}));
  ASSERT_EQ(impl.itables.size(), 2u);
  EXPECT_EQ(impl.itables[0], (std::vector<std::string>{"_2desc_Base_two", "_2desc_Impl_one"}));
  EXPECT_EQ(impl.itables[1], (std::vector<std::string>{"_2desc_Impl_one"}));

  // An abstract class: no interface tables, no instance size, abstract
  // methods enter the run-time routine.
  const desc_test::Class& shape = Decoded("desc/Shape");
  EXPECT_FALSE(shape.interfaceTables);
  EXPECT_EQ(shape.sizeWord, 0u);
  EXPECT_NE(std::find(shape.vtable.begin(), shape.vtable.end(), "JR_ThrowAbstractMethodError"), shape.vtable.end());

  // Native methods: named, with their signatures, and a zero word each
  // after the method table.
  const desc_test::Class& natives = Decoded("desc/Natives");
  std::set<std::string> nativeNames;
  for (const desc_test::Native& n : natives.natives) nativeNames.insert(n.name);
  EXPECT_EQ(nativeNames, (std::set<std::string>{"add", "hello", "self"}));
  EXPECT_EQ(natives.nativeWords, 3u);
  for (const desc_test::Native& n : natives.natives)
    if (n.name == "hello") {
      EXPECT_EQ(ClassesOf(n.params).at(0), "java/lang/String");
      EXPECT_EQ(binary_.descriptors(n.params.at(1)), "[D");
    }

  // Static fields with and without initial values: the references first
  // (the 64-bit interface reference before the pointers), then the rest
  // where the field layout puts them.
  const desc_test::Class& statics = Decoded("desc/Statics");
  EXPECT_EQ(statics.fakeStatics, 1u);
  EXPECT_EQ(statics.pointerStatics, 3u);
  std::map<std::string, std::int32_t> at;
  for (const desc_test::Field& f : statics.statics) at[f.name] = f.offset;
  EXPECT_EQ(at.at("handler"), 0);
  EXPECT_EQ(at.at("SEVEN"), 20);  // fills the hole before the 8-byte fields
  EXPECT_EQ(at.at("ratio"), 24);
  // Constants kept as initial values are the bundle's data.
  std::map<std::string, std::uint32_t> values;
  for (const desc_test::Field& f : statics.statics) values[f.name] = f.value;
  EXPECT_EQ(values.at("SEVEN"), 7u);
  EXPECT_EQ(values.at("counter"), 0u);
  EXPECT_EQ(Decoded("desc/I2").statics.at(0).value, 10u);
  EXPECT_EQ(statics.clinit, "_0desc_Statics_clinit");  // the new Object
  EXPECT_EQ(statics.initFlag, 0u);

  // Finalizers: an overriding finalize() names its slot and adds a word;
  // the inherited trivial one names nothing.
  const desc_test::Class& finalizing = Decoded("desc/Finalizing");
  const desc_test::Class& plain = Decoded("desc/Plain");
  EXPECT_NE(finalizing.finalizeEntry, 0u);
  EXPECT_EQ(finalizing.vtable.at(finalizing.finalizeEntry - 1u), "_2desc_Finalizing_finalize");
  EXPECT_NE(finalizing.sizeWord & 0x2u, 0u);
  EXPECT_EQ(plain.finalizeEntry, 0u);
  EXPECT_EQ(plain.sizeWord & 0x2u, 0u);
  // An override with an empty body is trivial too.
  EXPECT_EQ(Decoded("desc/QuietFinal").finalizeEntry, 0u);
  EXPECT_EQ(Decoded("desc/QuietFinal").vtable.at(2), "_2desc_QuietFinal_finalize");
  // Plain's one reference field.
  EXPECT_NE(plain.sizeWord & 0x80000000u, 0u);
  EXPECT_EQ(plain.references, (std::vector<std::uint32_t>{plain.singleReference}));

  // Eight levels: six display words and the deeper two.
  const desc_test::Class& deep = Decoded("desc/Deep$L8");
  EXPECT_EQ(deep.level, 8u);
  EXPECT_EQ(ClassesOf(deep.display), (std::vector<std::string>{"desc/Deep$L1", "desc/Deep$L2", "desc/Deep$L3",
                                                               "desc/Deep$L4", "desc/Deep$L5", "desc/Deep$L6",
                                                               "desc/Deep$L7", "desc/Deep$L8"}));

  // A Reference subclass: flagged, and the collector's list skips the
  // referent.
  const desc_test::Class& ref = Decoded("desc/MyRef");
  EXPECT_NE(ref.flags & 0x40000u, 0u);
  EXPECT_NE(ref.sizeWord & 0x1000000u, 0u);
  EXPECT_EQ(ref.referentSkip, 4u);
  EXPECT_EQ(ref.references.size(), 4u);  // referent, queue, next, extra

  // Nested and outer classes.
  EXPECT_EQ(ClassesOf(Decoded("desc/Outer").nested),
            (std::vector<std::string>{"desc/Outer$Inner", "desc/Outer$Nested"}));
  EXPECT_EQ(ClassOf(Decoded("desc/Outer$Inner").outer), "desc/Outer");

  // Overloads in the order of their external names; the no-argument
  // constructor's number.
  const desc_test::Class& over = Decoded("desc/Over");
  std::vector<std::string> fs;
  for (const desc_test::Method& m : over.methods)
    if (m.name == "f") fs.push_back(Descriptor(m));
  EXPECT_EQ(fs, (std::vector<std::string>{"(I)V", "(JD)I", "()V"}));
  EXPECT_LT(over.constructor, 0);
}

// A class's members have the same numbers whether the class's own
// descriptor numbered them or another class's compilation did.
TEST_F(ClassDescriptors, MemberNumbersAgreeAcrossClasses) {
  std::size_t compared = 0;
  for (const auto& [cls, seen] : binary_.seen) {
    SCOPED_TRACE(cls);
    auto own = binary_.own.find(cls);
    if (own == binary_.own.end()) continue;
    for (const auto& [member, number] : seen) {
      auto it = own->second.find(member);
      ASSERT_NE(it, own->second.end()) << member;
      EXPECT_EQ(number, it->second) << member;
      ++compared;
    }
  }
  // Not vacuous: classes of the compilation are prepared before others
  // number them, so fewer members are numbered twice than when they were
  // numbered lazily, but dozens still are.
  EXPECT_GT(compared, 50u);
  // Impl's descriptor numbered its base and both interfaces.
  EXPECT_TRUE(binary_.seen.contains("desc/Base"));
  EXPECT_TRUE(binary_.seen.contains("desc/I2"));
}

}  // namespace
}  // namespace e2e
