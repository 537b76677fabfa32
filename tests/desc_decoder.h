// A reader of run-time class descriptors, written from the layout tables of
// the descriptor and reflection blocks (not from the writer): it follows
// every relative offset of both blocks of a class in a linked memory image
// and answers what they say, with classes, code and data named by their
// symbols.
//
// An image is the data of a class after linking: its bytes at their
// addresses, the symbols at addresses (code entries, data), the symbols
// that 16-bit type-descriptor numbers stand for, and the code segment's
// address.  Byte strings are linked as a 32-bit length and the bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace desc_test {

struct Image {
  std::uint32_t base = 0;                    // address of bytes[0]
  std::vector<std::uint8_t> bytes;
  std::map<std::uint32_t, std::string> names;    // symbols by address (code and data)
  std::map<std::uint32_t, std::string> tdNames;  // type-descriptor numbers
  std::uint32_t codeBase = 0;

  std::uint32_t Long(std::uint32_t at) const { return Read(at, 4); }
  std::uint16_t Word(std::uint32_t at) const { return static_cast<std::uint16_t>(Read(at, 2)); }
  std::uint8_t Byte(std::uint32_t at) const { return static_cast<std::uint8_t>(Read(at, 1)); }

  std::uint32_t Read(std::uint32_t at, std::uint32_t n) const {
    if (at < base || at - base + n > bytes.size())
      throw std::runtime_error("read outside the image at " + Hex(at));
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bytes[at - base + i]) << (8 * i);
    return v;
  }

  static std::string Hex(std::uint32_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
  }

  // The symbol at an address; "-" for 0.
  std::string Name(std::uint32_t at) const {
    if (at == 0) return "-";
    auto it = names.find(at);
    return it != names.end() ? it->second : "?" + Hex(at);
  }
  // The symbol a type-descriptor number stands for; "-" for 0.
  std::string Td(std::uint32_t n) const {
    if (n == 0) return "-";
    auto it = tdNames.find(n);
    return it != tdNames.end() ? it->second : "?td" + std::to_string(n);
  }
  // A byte string: its length word and bytes; "" for 0.
  std::string ByteString(std::uint32_t at) const {
    if (at == 0) return "";
    std::uint32_t n = Long(at);
    std::string s;
    for (std::uint32_t i = 0; i < n; ++i) s += static_cast<char>(Byte(at + 4 + i));
    return s;
  }
  // A NUL-terminated string.
  std::string CString(std::uint32_t at) const {
    std::string s;
    for (char c; (c = static_cast<char>(Byte(at))) != 0; ++at) s += c;
    return s;
  }
  // A code address (a method-table or interface-table entry).
  std::string Code(std::uint32_t a) const { return Name(a); }
  // A code offset in the class's code; "-" for 0xFFFFFFFF.
  std::string CodeOffset(std::uint32_t off) const {
    return off == 0xFFFFFFFFu ? "-" : Name(codeBase + off);
  }
};

struct Method {
  std::string name;
  std::int32_t key = 0;  // the method number (instance methods)
  std::uint32_t words = 0;  // "framesz"
  std::uint16_t modifiers = 0;
  std::vector<std::string> params;  // TD symbols
  std::string result;
  std::vector<std::string> throws;
  std::string code;  // its method-table entry, or its "sproc" entry
};

struct Field {
  std::string name;
  std::int32_t offset = 0;
  std::uint32_t value = 0;  // a static field's first word in the static bundle
  std::uint16_t modifiers = 0;
  std::string type;
};

struct Native {
  std::string name;
  std::string result;
  std::vector<std::string> params;
};

// One entry of the call-site table.
struct Site {
  std::uint32_t offset = 0;  // in the class's code
  std::int32_t depth = 0;    // the stack depth / 4, -1 for a procedure keeping its class context
  std::vector<std::string> chain;  // from the inline list
};

struct Class {
  // Descriptor block.
  std::uint32_t start = 0, kind = 0, hash = 0;
  std::string module, clinit, reflection;
  std::uint32_t initFlag = 0, flags = 0;
  std::string bundle;  // symbol of the static bundle's address - 8
  std::uint32_t fakeStatics = 0, pointerStatics = 0;
  std::string dotted;
  std::vector<Native> natives;
  std::uint32_t level = 0, fieldSize = 0;
  std::vector<std::string> display;  // levels 1 .. the class's own
  bool interfaceTables = false;
  std::vector<std::vector<std::string>> itables;  // per all-interfaces entry
  std::vector<std::uint32_t> references;  // "offs" without its terminator
  std::uint32_t referentSkip = 0;        // bytes between the words at 0x80 and 0x84
  std::uint32_t singleReference = 0, sizeWord = 0, slots = 0;
  std::int16_t constructor = 0;
  std::uint16_t finalizeEntry = 0;
  std::vector<std::string> vtable;
  std::uint32_t nativeWords = 0;
  // Reflection block.
  std::uint32_t header = 0;
  std::string outer;
  std::vector<std::string> nested;
  std::vector<Field> statics, fields;
  std::string archive;
  std::vector<Method> methods, staticMethods;
  std::vector<std::string> direct, all;
  std::uint32_t interfaceSlots = 0;
  std::uint32_t siteFormat = 0;
  std::vector<Site> sites;
};

// The number of entries of an interface's method table: its highest method
// number + 1, by the interface's symbol.
using TableLengths = std::map<std::string, std::uint32_t>;

// Decodes the class whose descriptor block starts at `desc` and whose
// reflection block starts at `refl`.  What does not agree with the layout
// (a wrong constant, a missing terminator) throws.
inline Class Decode(const Image& m, std::uint32_t desc, std::uint32_t refl, const TableLengths& tableLengths = {}) {
  auto need = [](bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
  };
  Class c;
  c.start = desc;
  const std::uint32_t ref = desc + 8;  // the descriptor's reference point
  need(m.Long(desc) == 0x02014000 && m.Long(desc + 4) == 0 && m.Long(desc + 8) == 0, "descriptor start words");
  c.kind = m.Word(desc + 0x0C);
  need(c.kind == 3 || c.kind == 4, "descriptor kind");
  const bool interface = c.kind == 4;
  c.hash = m.Long(desc + 0x10);
  c.module = m.Name(m.Long(desc + 0x14));
  c.initFlag = m.Long(desc + 0x1C);
  c.clinit = m.CodeOffset(m.Long(desc + 0x20));
  need(m.Long(desc + 0x28) == refl, "the reflection block's address");
  c.flags = m.Long(desc + 0x2C);
  for (std::uint32_t at = 0x30; at < 0x3C; at += 4) need(m.Long(desc + at) == 0, "zero words at 0x30");
  need(m.Long(desc + 0x3C) == m.codeBase, "the code segment's address");
  std::uint32_t bundle = m.Long(desc + 0x44);
  c.bundle = bundle == 0 ? "-" : m.Name(bundle - 8);
  c.fakeStatics = m.Word(desc + 0x48);
  c.pointerStatics = m.Word(desc + 0x4A);
  c.dotted = m.CString(ref + m.Word(desc + 0x50));

  // Reflection: the header words, then the groups.
  c.header = m.Long(refl);
  if (c.header != 0) {
    // The call-site table and the inline list, at offsets from the
    // reflection block.
    std::uint32_t count = c.header & 0x3FFFFFFF;
    c.siteFormat = c.header >> 30 == 1 ? 0 : c.header >> 30 == 2 ? 1 : 2;
    std::uint32_t table = refl + m.Long(refl + 4), list = m.Long(refl + 8);
    std::uint32_t size = c.siteFormat == 0 ? 4 : c.siteFormat == 1 ? 5 : 12;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t e = table + size * i;
      Site site;
      std::uint32_t chain = 0, none = 0;
      if (c.siteFormat == 2) {
        site.offset = m.Long(e);
        site.depth = static_cast<std::int32_t>(m.Long(e + 4));
        chain = m.Long(e + 8);
        none = 0xFFFFFFFFu;
      } else {
        site.offset = m.Word(e);
        site.depth = c.siteFormat == 0 ? static_cast<std::int8_t>(m.Byte(e + 2)) : static_cast<std::int16_t>(m.Word(e + 2));
        chain = m.Byte(e + size - 1);
        none = 0xFF;
      }
      if (chain != none) {
        need(list != 0, "a chain without an inline list");
        for (std::uint32_t w = refl + list + 2 * chain; m.Word(w) != 0; w += 2) site.chain.push_back(m.Td(m.Word(w)));
      }
      c.sites.push_back(site);
    }
  }
  c.outer = m.Td(m.Word(refl + 0x0C));
  std::uint32_t nested = m.Word(refl + 0x0E);
  for (std::uint32_t i = 0; i < nested; ++i) c.nested.push_back(m.Td(m.Word(refl + m.Word(refl + 0x10) + 2 * i)));
  auto at = [&](std::uint32_t offsetField) { return refl + m.Word(offsetField); };
  auto fields = [&](std::uint32_t countAt, bool statics) {
    std::vector<Field> out(m.Word(countAt));
    std::uint32_t o = countAt + 2;
    for (std::uint32_t i = 0; i < out.size(); ++i) {
      Field& f = out[i];
      f.offset = static_cast<std::int16_t>(m.Word(at(o) + 2 * i));
      f.name = m.ByteString(m.Long(at(o + 2) + 4 * i));
      if (m.Word(o + 4) != 0) f.modifiers = m.Word(at(o + 4) + 2 * i);
      if (m.Word(o + 6) != 0) f.type = m.Td(m.Word(at(o + 6) + 2 * i));
      // Static data follows the bundle's 8 free bytes, which the word at
      // 0x44 skips.
      if (statics) f.value = m.Long(m.Long(desc + 0x44) + static_cast<std::uint32_t>(f.offset));
    }
    return out;
  };
  c.statics = fields(refl + 0x12, true);
  c.archive = m.ByteString(m.Long(refl + 0x1C));
  auto methods = [&](std::uint32_t countAt, bool instance) {
    std::vector<Method> out(m.Word(countAt));
    std::uint32_t o = countAt + 2;
    auto next = [&]() {
      std::uint32_t f = o;
      o += 2;
      return f;
    };
    std::uint32_t names = next(), keys = instance ? next() : 0, words = next(), mods = next(), npars = next(),
                  pars = next(), ret = next(), nthrows = next(), throws = next();
    for (std::uint32_t i = 0; i < out.size(); ++i) {
      Method& x = out[i];
      x.name = m.ByteString(m.Long(at(names) + 4 * i));
      if (instance) x.key = static_cast<std::int16_t>(m.Word(at(keys) + 2 * i));
      x.words = m.Byte(at(words) + i);
      x.modifiers = m.Word(at(mods) + 2 * i);
      std::uint32_t n = m.Word(at(npars) + 2 * i);
      std::uint32_t list = m.Word(at(pars) + 2 * i);
      need((n == 0) == (list == 0), "a parameter list's offset and count");
      for (std::uint32_t k = 0; k < n; ++k) x.params.push_back(m.Td(m.Word(refl + list + 2 * k)));
      if (m.Word(ret) != 0) x.result = m.Td(m.Word(at(ret) + 2 * i));
      if (m.Word(nthrows) != 0) {
        std::uint32_t t = m.Word(at(nthrows) + 2 * i);
        std::uint32_t tl = m.Word(at(throws) + 2 * i);
        need((t == 0) == (tl == 0), "an exception list's offset and count");
        for (std::uint32_t k = 0; k < t; ++k) x.throws.push_back(m.Td(m.Word(refl + tl + 2 * k)));
      }
    }
    return out;
  };

  if (interface) {
    c.methods = methods(refl + 0x20, true);
    std::uint32_t direct = m.Word(refl + 0x34), all = m.Word(refl + 0x38);
    for (std::uint32_t i = 0; i < direct; ++i) c.direct.push_back(m.Td(m.Word(at(refl + 0x36) + 2 * i)));
    for (std::uint32_t i = 0; i < all; ++i) c.all.push_back(m.Td(m.Word(at(refl + 0x3A) + 2 * i)));
    c.interfaceSlots = m.Word(refl + 0x3C);
    return c;
  }

  c.fields = fields(refl + 0x20, false);
  c.methods = methods(refl + 0x2A, true);
  c.staticMethods = methods(refl + 0x3E, false);
  std::uint32_t direct = m.Word(refl + 0x52), all = m.Word(refl + 0x56);
  for (std::uint32_t i = 0; i < direct; ++i) c.direct.push_back(m.Td(m.Word(at(refl + 0x54) + 2 * i)));
  for (std::uint32_t i = 0; i < all; ++i) c.all.push_back(m.Td(m.Word(at(refl + 0x58) + 2 * i)));

  // Natives.
  std::uint32_t natives = m.Word(desc + 0x52);
  for (std::uint32_t i = 0; i < natives; ++i) {
    Native n;
    n.name = m.CString(ref + m.Word(ref + m.Word(desc + 0x54) + 2 * i));
    std::uint32_t sig = ref + m.Word(ref + m.Word(desc + 0x56) + 2 * i);
    std::uint32_t np = m.Word(sig);
    n.result = m.Td(m.Word(sig + 2));
    for (std::uint32_t k = 0; k < np; ++k) n.params.push_back(m.Td(m.Word(sig + 4 + 2 * k)));
    c.natives.push_back(n);
  }
  // Base display.
  c.level = m.Long(desc + 0x58);
  std::uint32_t base0 = m.Long(desc + 0x74);
  need((base0 != 0) == (c.level > 6), "the deeper bases' offset");
  for (std::uint32_t level = 1; level <= 6; ++level) {
    std::uint32_t e = desc + 0x5C + 4 * (level - 1);
    need(m.Word(e + 2) == 0, "a display entry's second half");
    if (level <= c.level) c.display.push_back(m.Td(m.Word(e)));
    else need(m.Long(e) == 0, "a display entry beyond the class's level");
  }
  for (std::uint32_t level = 7; level <= c.level; ++level) {
    std::uint32_t e = ref + base0 + 4 * (level - 7);
    need(m.Word(e + 2) == 0, "a deeper display entry's second half");
    c.display.push_back(m.Td(m.Word(e)));
  }
  c.fieldSize = m.Long(desc + 0x78);
  // Interface tables: one address per all-interfaces entry.
  std::uint32_t itables = m.Long(desc + 0x7C);
  c.interfaceTables = itables != 0;
  std::uint32_t slots = m.Long(desc + 0x98);
  if (itables != 0)
    for (std::uint32_t i = 0; i < all; ++i) {
      std::uint32_t t = m.Long(ref + itables + 4 * i);
      std::vector<std::string> entries;
      auto length = tableLengths.find(c.all[i]);
      need(t == 0 || length != tableLengths.end(), "the length of " + c.all[i] + "'s table");
      if (t != 0)
        for (std::uint32_t k = 0; k < length->second; ++k) entries.push_back(m.Code(m.Long(t + 4 * k)));
      c.itables.push_back(entries);
    }
  // Reference fields.
  std::uint32_t first = m.Long(desc + 0x80), offs = m.Long(desc + 0x84);
  if (offs != 0) {
    c.referentSkip = first - offs;
    for (std::uint32_t k = 0;; ++k) {
      std::uint32_t v = m.Long(ref + offs + 4 * k);
      if (v == 1) break;
      need(k < 0x1000, "the reference offsets' terminator");
      c.references.push_back(v);
    }
  } else {
    need(first == 0, "the first reference offset without a list");
  }
  c.singleReference = m.Long(desc + 0x88);
  c.sizeWord = m.Long(desc + 0x8C);
  need(m.Long(desc + 0x90) == 0 && m.Long(desc + 0x94) == 0, "zero words at 0x90");
  c.slots = slots;
  need(m.Long(desc + 0x9C) == 0x66677788, "the constant at 0x9C");
  c.constructor = static_cast<std::int16_t>(m.Word(desc + 0xA0));
  c.finalizeEntry = m.Word(desc + 0xA2);
  for (std::uint32_t k = 0; k < slots; ++k) c.vtable.push_back(m.Code(m.Long(ref + 0x9C + 4 * k)));
  for (std::uint32_t k = 0; k < natives; ++k) need(m.Long(ref + 0x9C + 4 * (slots + k)) == 0, "a native word");
  c.nativeWords = natives;

  // Code of the methods: virtual ones from the method table, the others
  // from "sproc" (static method i at entry i; the method numbered -k at
  // the resolved offset + 4k).
  std::uint32_t sproc = m.Word(refl + 0x50);
  for (Method& x : c.methods)
    if (x.key >= 0) x.code = x.key < static_cast<std::int32_t>(c.vtable.size()) ? c.vtable[x.key] : "?slot";
    else x.code = m.CodeOffset(m.Long(refl + sproc + 4 * static_cast<std::uint32_t>(-x.key)));
  for (std::uint32_t i = 0; i < c.staticMethods.size(); ++i)
    c.staticMethods[i].code = m.CodeOffset(m.Long(refl + sproc + 4 * i));
  return c;
}

inline std::uint32_t TableLength(const Class& intf) {
  std::uint32_t n = 0;
  for (const Method& x : intf.methods)
    if (x.key >= 0 && static_cast<std::uint32_t>(x.key) + 1 > n) n = static_cast<std::uint32_t>(x.key) + 1;
  return n;
}

inline std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : ",") + x;
  return s;
}

// Everything the decoder found, one line per item.
inline std::string Text(const Class& c) {
  std::ostringstream s;
  auto hex = Image::Hex;
  s << "kind " << c.kind << " hash " << c.hash << " module " << c.module << " init " << c.initFlag << " clinit "
    << c.clinit << " flags " << hex(c.flags) << "\n";
  s << "name " << c.dotted << " bundle " << c.bundle << " statics " << c.fakeStatics << "/" << c.pointerStatics
    << " archive '" << c.archive << "'\n";
  s << "outer " << c.outer << " nested " << Join(c.nested) << "\n";
  for (const Field& f : c.statics)
    s << "static " << f.name << " @" << f.offset << " " << hex(f.modifiers) << " " << f.type << " = " << f.value
      << "\n";
  for (const Field& f : c.fields)
    s << "field " << f.name << " @" << f.offset << " " << hex(f.modifiers) << " " << f.type << "\n";
  auto method = [&](const char* what, const Method& x) {
    s << what << " " << x.name << " key " << x.key << " words " << x.words << " " << hex(x.modifiers) << " ("
      << Join(x.params) << ")" << x.result << " throws " << Join(x.throws) << " code " << x.code << "\n";
  };
  for (const Method& x : c.methods) method("method", x);
  for (const Method& x : c.staticMethods) method("smethod", x);
  s << "direct " << Join(c.direct) << " all " << Join(c.all) << "\n";
  if (c.kind == 4) {
    s << "interface slots " << c.interfaceSlots << "\n";
    return s.str();
  }
  for (const Native& n : c.natives) s << "native " << n.name << " (" << Join(n.params) << ")" << n.result << "\n";
  s << "level " << c.level << " display " << Join(c.display) << " field size " << c.fieldSize << "\n";
  s << "itables " << c.interfaceTables;
  for (const auto& t : c.itables) s << " [" << Join(t) << "]";
  s << "\n";
  s << "references";
  for (std::uint32_t r : c.references) s << " " << r;
  s << " skip " << c.referentSkip << " single " << c.singleReference << " size " << hex(c.sizeWord) << "\n";
  s << "slots " << c.slots << " constructor " << c.constructor << " finalize " << c.finalizeEntry << " natives "
    << c.nativeWords << "\n";
  s << "vtable " << Join(c.vtable) << "\n";
  for (const Site& site : c.sites)
    s << "site " << hex(site.offset) << " depth " << site.depth << " chain " << Join(site.chain) << "\n";
  return s.str();
}

}  // namespace desc_test
