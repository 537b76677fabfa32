// The class-file reader against javap.  For every class of every corpus
// (ecj -1.4, javac --release 8 with and without -g, two Debian jars) the
// records the reader builds are compared with what `javap -v -p` prints
// for the same file: version, every constant (floats and doubles
// bit-exact), flags, this/super/interfaces, member names, descriptors and
// flags, the order and names of every attribute, code (instruction offsets
// by the opcode table, opcodes and their first operand), max stack and
// locals, exception tables, line numbers, local variables, inner classes,
// SourceFile, ConstantValue and Exceptions.  The reader must consume
// exactly the file's size.  A class that javap shows with a constant the
// reader does not accept must be refused with the reader's message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/frontend/JavaClassParser.h"
#include "natcomp/frontend/tests/JavaClassParser_support.h"
#include "testsupport/TestSupport.h"

namespace {

using namespace JavaClassParser;

// ---------------------------------------------------------------------------
// javap's listing, split into classes, members and attributes.

int Indent(const std::string& s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? static_cast<int>(s.size()) : static_cast<int>(i);
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// An attribute: its name, the rest of its header line, and its body lines.
struct JAttr {
  std::string name;
  std::string rest;
  std::vector<std::string> body;
};

// The attribute header "Name:" or "Name: rest" at exactly the indent.
bool AttrHeader(const std::string& line, int indent, JAttr& a) {
  if (Indent(line) != indent) return false;
  std::string t = line.substr(static_cast<std::size_t>(indent));
  std::size_t c = t.find(':');
  if (c == std::string::npos || c == 0) return false;
  for (std::size_t i = 0; i < c; ++i)
    if (!std::isalpha(static_cast<unsigned char>(t[i]))) return false;
  a.name = t.substr(0, c);
  a.rest = c + 1 < t.size() ? Trim(t.substr(c + 1)) : "";
  a.body.clear();
  return true;
}

struct JMember {
  std::string decl;
  std::string descriptor;
  std::uint32_t flags = 0;
  std::vector<JAttr> attrs;
};

struct JClass {
  std::string path;
  long size = -1;
  std::string decl;
  int minor = -1, major = -1;
  std::uint32_t flags = 0;
  int thisClass = -1, superClass = -1;
  int counts[4] = {-1, -1, -1, -1};
  std::map<int, std::pair<std::string, std::string>> pool;  // index -> kind, value
  std::vector<JMember> members;
  std::vector<JAttr> attrs;
};

std::uint32_t HexFlags(const std::string& rest) {  // "(0x0021) ACC_PUBLIC ..."
  return static_cast<std::uint32_t>(std::stoul(rest.substr(rest.find("0x") + 2), nullptr, 16));
}

std::vector<JClass> ParseJavap(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<JClass> out;
  std::size_t i = 0;
  while (i < lines.size()) {
    if (!StartsWith(lines[i], "Classfile ")) {
      ++i;
      continue;
    }
    JClass c;
    c.path = lines[i].substr(10);
    ++i;
    // Head: up to the constant pool.
    for (; i < lines.size() && lines[i] != "Constant pool:"; ++i) {
      const std::string& l = lines[i];
      std::string t = Trim(l);
      if (t.find("; size ") != std::string::npos) c.size = std::stol(t.substr(t.find("; size ") + 7));
      else if (StartsWith(t, "minor version: ")) c.minor = std::stoi(t.substr(15));
      else if (StartsWith(t, "major version: ")) c.major = std::stoi(t.substr(15));
      else if (StartsWith(t, "flags: ")) c.flags = HexFlags(t);
      else if (StartsWith(t, "this_class: #")) c.thisClass = std::stoi(t.substr(13));
      else if (StartsWith(t, "super_class: #")) c.superClass = std::stoi(t.substr(14));
      else if (StartsWith(t, "super_class: ")) c.superClass = 0;
      else if (StartsWith(t, "interfaces: ")) {
        std::sscanf(t.c_str(), "interfaces: %d, fields: %d, methods: %d, attributes: %d",
                    &c.counts[0], &c.counts[1], &c.counts[2], &c.counts[3]);
      } else if (Indent(l) == 0 && !StartsWith(t, "Last modified") && !t.empty()) {
        c.decl = t;
      }
    }
    ++i;
    // Pool: "#n = Kind              value" with the value in a fixed column.
    for (; i < lines.size() && lines[i] != "{"; ++i) {
      const std::string& l = lines[i];
      std::size_t hash = l.find('#'), eq = l.find(" = ");
      if (hash == std::string::npos || eq == std::string::npos) continue;
      int index = std::stoi(l.substr(hash + 1));
      std::size_t kindAt = eq + 3;
      std::size_t kindEnd = l.find(' ', kindAt);
      std::string kind = l.substr(kindAt, kindEnd == std::string::npos ? std::string::npos : kindEnd - kindAt);
      std::size_t valueAt = kindAt + 19;
      c.pool[index] = {kind, valueAt < l.size() ? l.substr(valueAt) : ""};
    }
    ++i;
    // Members, each a declaration at indent 2 followed by lines below it.
    for (; i < lines.size() && lines[i] != "}"; ++i) {
      const std::string& l = lines[i];
      if (Trim(l).empty()) continue;
      int ind = Indent(l);
      if (ind == 2) {
        c.members.push_back(JMember{Trim(l), "", 0, {}});
        continue;
      }
      JMember& m = c.members.back();
      std::string t = Trim(l);
      JAttr a;
      if (ind == 4 && StartsWith(t, "descriptor: ")) m.descriptor = t.substr(12);
      else if (ind == 4 && StartsWith(t, "flags: ")) m.flags = HexFlags(t);
      else if (AttrHeader(l, 4, a)) m.attrs.push_back(a);
      else m.attrs.back().body.push_back(l);
    }
    ++i;
    // Class attributes, up to the next class.
    for (; i < lines.size() && !StartsWith(lines[i], "Classfile "); ++i) {
      JAttr a;
      if (AttrHeader(lines[i], 0, a)) c.attrs.push_back(a);
      else if (!c.attrs.empty()) c.attrs.back().body.push_back(lines[i]);
    }
    out.push_back(std::move(c));
  }
  return out;
}

// ---------------------------------------------------------------------------
// How javap prints a Utf8 constant: the modified UTF-8 decoded, escapes for
// \b \t \n \f \r " ' \ and \uXXXX for the other control characters, lone
// surrogates as "?", and the rest in UTF-8.

std::string JavapText(const nc::String& text) {
  std::vector<std::uint32_t> units;
  const auto* b = reinterpret_cast<const unsigned char*>(text->data());
  std::size_t n = static_cast<std::size_t>(text->places() - 1);
  for (std::size_t k = 0; k < n;) {
    unsigned c = b[k];
    if (c < 0x80) {
      units.push_back(c);
      k += 1;
    } else if ((c & 0xE0) == 0xC0 && k + 1 < n) {
      units.push_back(((c & 0x1F) << 6) | (b[k + 1] & 0x3F));
      k += 2;
    } else if (k + 2 < n) {
      units.push_back(((c & 0x0F) << 12) | ((b[k + 1] & 0x3F) << 6) | (b[k + 2] & 0x3F));
      k += 3;
    } else {
      units.push_back('?');
      k += 1;
    }
  }
  std::string out;
  auto put = [&](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t k = 0; k < units.size(); ++k) {
    std::uint32_t u = units[k];
    switch (u) {
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      case '"': out += "\\\""; continue;
      case '\'': out += "\\'"; continue;
      case '\\': out += "\\\\"; continue;
      default: break;
    }
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
               units[k + 1] <= 0xDFFF) {
      put(0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += '?';
    } else {
      put(u);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// The comparison.

struct Checker {
  const JClass& j;
  const ClassInfo& c;
  std::string where;

  std::string Text(int index) const {
    const ConstantInfo& e = c.constantPool.at(static_cast<std::size_t>(index));
    return e.tag == kUtf8 && e.text ? std::string(e.text->Text()) : "<not text>";
  }
  std::string ClassName(int index) const {
    return Text(c.constantPool.at(static_cast<std::size_t>(index)).index2);
  }
  static std::string Dotted(std::string s) {
    for (char& ch : s)
      if (ch == '/') ch = '.';
    return s;
  }

  void Pool() {
    static const std::map<std::string, int> kinds = {
        {"Utf8", kUtf8},         {"Integer", kInteger},   {"Float", kFloat},
        {"Long", kLong},         {"Double", kDouble},     {"Class", kClass},
        {"String", kString},     {"Fieldref", kFieldref}, {"Methodref", kMethodref},
        {"InterfaceMethodref", kInterfaceMethodref},      {"NameAndType", kNameAndType}};
    ASSERT_EQ(c.constantPool.size(), static_cast<std::size_t>(c.constantPoolCount)) << where;
    for (int i = 1; i < c.constantPoolCount; ++i) {
      const ConstantInfo& e = c.constantPool[static_cast<std::size_t>(i)];
      auto it = j.pool.find(i);
      if (it == j.pool.end()) {
        EXPECT_EQ(e.tag, 0) << where << " #" << i;
        continue;
      }
      const std::string& kind = it->second.first;
      const std::string& v = it->second.second;
      std::string at = where + " #" + std::to_string(i) + " " + kind + " " + v;
      ASSERT_TRUE(kinds.count(kind)) << at;
      ASSERT_EQ(e.tag, kinds.at(kind)) << at;
      std::string value = Trim(v);
      switch (e.tag) {
        case kUtf8: {
          // javap's lines carry no trailing blanks.
          std::string ours = JavapText(e.text);
          ours.erase(ours.find_last_not_of(' ') + 1);
          EXPECT_EQ(ours, v) << at;
          break;
        }
        case kInteger:
          EXPECT_EQ(e.low, std::stol(value)) << at;
          EXPECT_EQ(e.high, 0) << at;
          break;
        case kLong: {
          std::int64_t l = (static_cast<std::int64_t>(e.high) << 32) | static_cast<std::uint32_t>(e.low);
          EXPECT_EQ(l, std::stoll(value)) << at;
          break;
        }
        case kFloat: {
          std::string s = value.substr(0, value.size() - 1);
          if (s == "NaN") {
            EXPECT_TRUE(std::isnan(e.floatValue)) << at;
          } else {
            float f = s == "Infinity" ? INFINITY : s == "-Infinity" ? -INFINITY : std::strtof(s.c_str(), nullptr);
            EXPECT_EQ(std::memcmp(&f, &e.floatValue, sizeof f), 0) << at;
          }
          break;
        }
        case kDouble: {
          std::string s = value.substr(0, value.size() - 1);
          if (s == "NaN") {
            EXPECT_TRUE(std::isnan(e.doubleValue)) << at;
          } else {
            double d = s == "Infinity" ? INFINITY : s == "-Infinity" ? -INFINITY : std::strtod(s.c_str(), nullptr);
            EXPECT_EQ(std::memcmp(&d, &e.doubleValue, sizeof d), 0) << at;
          }
          break;
        }
        case kClass: EXPECT_EQ(value.substr(0, value.find(' ')), "#" + std::to_string(e.index2)) << at; break;
        case kString: EXPECT_EQ(value.substr(0, value.find(' ')), "#" + std::to_string(e.index1)) << at; break;
        case kNameAndType:
          EXPECT_EQ(value.substr(0, value.find(' ')),
                    "#" + std::to_string(e.index2) + ":#" + std::to_string(e.index1)) << at;
          break;
        default:
          EXPECT_EQ(value.substr(0, value.find(' ')),
                    "#" + std::to_string(e.index1) + ".#" + std::to_string(e.index2)) << at;
      }
    }
  }

  // The names after "implements" (or "extends" of an interface), generics removed.
  std::vector<std::string> DeclaredInterfaces() const {
    std::string d = j.decl;
    bool isInterface = (c.accessFlags & 0x0200) != 0;
    std::string key = isInterface ? " extends " : " implements ";
    // Drop generic arguments first so that bounds cannot be mistaken for clauses.
    std::string plain;
    int depth = 0;
    for (char ch : d) {
      if (ch == '<') ++depth;
      else if (ch == '>') --depth;
      else if (depth == 0) plain += ch;
    }
    std::vector<std::string> names;
    std::size_t k = plain.find(key);
    if (k == std::string::npos) return names;
    std::stringstream list(plain.substr(k + key.size()));
    for (std::string item; std::getline(list, item, ',');) names.push_back(Trim(item));
    return names;
  }

  void Head() {
    EXPECT_EQ(c.minorVersion, j.minor) << where;
    EXPECT_EQ(c.majorVersion, j.major) << where;
    EXPECT_EQ(c.accessFlags, j.flags) << where;
    EXPECT_EQ(c.thisClass, j.thisClass) << where;
    EXPECT_EQ(c.superClass, j.superClass) << where;
    EXPECT_EQ(c.interfacesCount, j.counts[0]) << where;
    EXPECT_EQ(c.fieldsCount, j.counts[1]) << where;
    EXPECT_EQ(c.methodsCount, j.counts[2]) << where;
    EXPECT_EQ(c.attributesCount, j.counts[3]) << where;
    std::vector<std::string> ours;
    for (std::uint16_t x : c.interfaces) ours.push_back(Dotted(ClassName(x)));
    // An annotation type's declaration does not list java.lang.annotation.Annotation.
    if ((c.accessFlags & 0x2000) == 0) {
      EXPECT_EQ(ours, DeclaredInterfaces()) << where << ": " << j.decl;
    }
  }

  std::string MemberName(const JMember& m, bool method) const {
    std::string d = m.decl;
    if (d == "static {};") return "<clinit>";
    std::string head = method ? d.substr(0, d.find('(')) : d.substr(0, d.size() - 1);
    std::string name = head.substr(head.rfind(' ') + 1);
    if (method && name == Dotted(ClassName(c.thisClass))) return "<init>";
    return name;
  }

  void AttrNames(const std::vector<AttributeInfo>& ours, const std::vector<JAttr>& theirs,
                 const std::string& at) {
    std::vector<std::string> a, b;
    for (const AttributeInfo& x : ours) a.push_back(Text(x.nameIndex));
    for (const JAttr& x : theirs) b.push_back(x.name);
    EXPECT_EQ(a, b) << at;
  }

  const JAttr* Find(const std::vector<JAttr>& attrs, const std::string& name) const {
    for (const JAttr& a : attrs)
      if (a.name == name) return &a;
    return nullptr;
  }

  void Members() {
    ASSERT_EQ(j.members.size(), c.fields.size() + c.methods.size()) << where;
    for (std::size_t k = 0; k < j.members.size(); ++k) {
      bool method = k >= c.fields.size();
      const MemberInfo& m = method ? c.methods[k - c.fields.size()] : c.fields[k];
      const JMember& jm = j.members[k];
      std::string at = where + " member " + jm.decl;
      EXPECT_EQ(Text(m.descriptorIndex), jm.descriptor) << at;
      EXPECT_EQ(m.accessFlags, jm.flags) << at;
      EXPECT_EQ(Text(m.nameIndex), MemberName(jm, method)) << at;
      AttrNames(m.attributes, jm.attrs, at);
      for (std::size_t q = 0; q < m.attributes.size() && q < jm.attrs.size(); ++q)
        MemberAttr(m.attributes[q], jm.attrs[q], at);
    }
  }

  void MemberAttr(const AttributeInfo& a, const JAttr& ja, const std::string& at) {
    if (ja.name == "Code") {
      ASSERT_TRUE(a.code) << at;
      Code(*a.code, ja, at);
    } else if (ja.name == "ConstantValue") {
      const ConstantInfo& e = c.constantPool.at(a.valueIndex);
      std::string kind = ja.rest.substr(0, ja.rest.find(' '));
      static const std::map<std::string, int> tags = {
          {"int", kInteger}, {"long", kLong}, {"float", kFloat}, {"double", kDouble}, {"String", kString}};
      ASSERT_TRUE(tags.count(kind)) << at << " " << ja.rest;
      EXPECT_EQ(e.tag, tags.at(kind)) << at;
      if (e.tag == kInteger) {
        EXPECT_EQ(ja.rest, "int " + std::to_string(e.low)) << at;
      }
      EXPECT_EQ(a.length, 2u) << at;
    } else if (ja.name == "Exceptions") {
      ASSERT_EQ(ja.body.size(), 1u) << at;
      std::string names = Trim(ja.body[0]);
      std::string ours = "throws ";
      for (std::size_t q = 0; q < a.exceptions.size(); ++q)
        ours += (q ? ", " : "") + Dotted(ClassName(a.exceptions[q]));
      EXPECT_EQ(ours, names) << at;
    } else if (ja.name == "Signature") {
      EXPECT_EQ(a.raw.size(), 2u) << at;
    } else if (ja.name == "Deprecated" || ja.name == "Synthetic") {
      EXPECT_EQ(a.length, 0u) << at;
    }
  }

  // javap's name of each opcode, where it differs from the reader's table.
  static int OpcodeOf(const std::string& mnemonic) {
    static std::map<std::string, int> byName = [] {
      std::map<std::string, int> m;
      for (int op = 0; op < 256; ++op) m[opcodeTable[op].mnemonic.data()] = op;
      m.erase("Illegal");
      const std::pair<const char*, int> javapNames[] = {
          {"iconst_m1", 0x02}, {"ldc", 0x12},       {"ldc_w", 0x13},        {"ldc2_w", 0x14},
          {"i2b", 0x91},       {"i2c", 0x92},       {"i2s", 0x93},          {"dcmpl", 0x97},
          {"if_icmpeq", 0x9f}, {"if_icmpne", 0xa0}, {"if_icmplt", 0xa1},    {"if_icmpge", 0xa2},
          {"if_icmpgt", 0xa3}, {"if_icmple", 0xa4}, {"invokespecial", 0xb7}, {"invokeinterface", 0xb9},
          {"multianewarray", 0xc5}, {"invokedynamic", 0xba}};
      for (const auto& [n, op] : javapNames) m[n] = op;
      return m;
    }();
    auto it = byName.find(mnemonic);
    return it == byName.end() ? -1 : it->second;
  }

  static std::int32_t S4(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(b.at(at)) << 24) | (b.at(at + 1) << 16) |
                                     (b.at(at + 2) << 8) | b.at(at + 3));
  }

  // Walks the code with the opcode table: the offsets it lands on.
  static std::vector<std::uint32_t> Walk(const CodeInfo& code) {
    std::vector<std::uint32_t> at;
    std::uint32_t pc = 0;
    while (pc < code.codeLength) {
      at.push_back(pc);
      std::uint8_t op = code.code[pc];
      int n = opcodeTable[op].operandBytes;
      if (op == 0xc4) {
        std::uint8_t modified = code.code.at(pc + 1);
        pc += 2 + 2 * static_cast<std::uint32_t>(opcodeTable[modified].operandBytes);
      } else if (n == -1) {
        std::uint32_t q = (pc + 4) & ~3u;
        if (op == 0xaa) {
          std::int64_t low = S4(code.code, q + 4), high = S4(code.code, q + 8);
          pc = q + 12 + static_cast<std::uint32_t>(4 * (high - low + 1));
        } else {
          pc = q + 8 + 8 * static_cast<std::uint32_t>(S4(code.code, q + 4));
        }
      } else {
        pc += 1 + static_cast<std::uint32_t>(n);
      }
    }
    EXPECT_EQ(pc, code.codeLength);
    return at;
  }

  void Code(const CodeInfo& code, const JAttr& ja, const std::string& at) {
    EXPECT_EQ(code.code.size(), code.codeLength) << at;
    int stack = -1, locals = -1;
    std::vector<std::uint32_t> offsets;
    std::vector<JAttr> subAttrs;
    std::vector<std::string> excRows;
    enum { kInsns, kExceptions, kAttr } section = kInsns;
    bool inSwitch = false;
    for (const std::string& l : ja.body) {
      std::string t = Trim(l);
      JAttr sub;
      if (StartsWith(t, "stack=")) {
        std::sscanf(t.c_str(), "stack=%d, locals=%d", &stack, &locals);
      } else if (Indent(l) == 6 && t == "Exception table:") {
        section = kExceptions;
      } else if (AttrHeader(l, 6, sub)) {
        section = kAttr;
        subAttrs.push_back(sub);
      } else if (section == kAttr) {
        subAttrs.back().body.push_back(l);
      } else if (section == kExceptions) {
        if (!StartsWith(t, "from")) excRows.push_back(t);
      } else if (inSwitch) {
        inSwitch = t != "}";
      } else {
        unsigned pc = 0;
        char mnemonic[32] = {0};
        ASSERT_EQ(std::sscanf(t.c_str(), "%u: %31s", &pc, mnemonic), 2) << at << ": " << t;
        offsets.push_back(pc);
        Instruction(code, pc, mnemonic, t, at);
        inSwitch = std::string(mnemonic) == "tableswitch" || std::string(mnemonic) == "lookupswitch";
      }
    }
    EXPECT_EQ(code.maxStack, stack) << at;
    EXPECT_EQ(code.maxLocals, locals) << at;
    EXPECT_EQ(Walk(code), offsets) << at;
    // Exception table.
    ASSERT_EQ(code.exceptionTable.size(), excRows.size()) << at;
    for (std::size_t k = 0; k < excRows.size(); ++k) {
      const ExcepInfo& x = code.exceptionTable[k];
      std::string type = x.catchType == 0 ? "any" : "Class " + ClassName(x.catchType);
      char row[512];
      std::snprintf(row, sizeof row, "%d %d %d %s", x.startPc, x.endPc, x.handlerPc, type.c_str());
      std::stringstream s(excRows[k]);
      std::string a, b, d, rest;
      s >> a >> b >> d;
      std::getline(s, rest);
      EXPECT_EQ(std::string(row), a + " " + b + " " + d + " " + Trim(rest)) << at;
    }
    AttrNames(code.attributes, subAttrs, at + " Code");
    for (std::size_t q = 0; q < code.attributes.size() && q < subAttrs.size(); ++q)
      CodeAttr(code.attributes[q], subAttrs[q], at);
  }

  void Instruction(const CodeInfo& code, unsigned pc, const std::string& mnemonic,
                   const std::string& line, const std::string& at) {
    std::string where2 = at + " @" + std::to_string(pc) + " " + line;
    ASSERT_LT(pc, code.codeLength) << where2;
    bool wide = mnemonic.size() > 2 && mnemonic.compare(mnemonic.size() - 2, 2, "_w") == 0 &&
                OpcodeOf(mnemonic) < 0;
    int op = OpcodeOf(wide ? mnemonic.substr(0, mnemonic.size() - 2) : mnemonic);
    ASSERT_GE(op, 0) << where2;
    if (wide) {
      ASSERT_EQ(code.code[pc], 0xc4) << where2;
      EXPECT_EQ(code.code.at(pc + 1), op) << where2;
      unsigned index = (code.code.at(pc + 2) << 8) | code.code.at(pc + 3);
      EXPECT_NE(line.find(" " + std::to_string(index)), std::string::npos) << where2;
      return;
    }
    EXPECT_EQ(code.code[pc], op) << where2;
    // The first operand as javap prints it.
    std::string operand;
    int n = opcodeTable[op].operandBytes;
    auto u1 = [&](unsigned k) { return static_cast<unsigned>(code.code.at(pc + k)); };
    auto u2 = [&](unsigned k) { return (u1(k) << 8) | u1(k + 1); };
    bool isBranch = (op >= 0x99 && op <= 0xa8) || op == 0xc6 || op == 0xc7;
    if (op == 0xc8 || op == 0xc9) {
      operand = std::to_string(static_cast<std::int64_t>(pc) + S4(code.code, pc + 1));
    } else if (isBranch) {
      operand = std::to_string(static_cast<int>(pc) + static_cast<std::int16_t>(u2(1)));
    } else if (op == 0x10) {
      operand = std::to_string(static_cast<std::int8_t>(u1(1)));
    } else if (op == 0x11) {
      operand = std::to_string(static_cast<std::int16_t>(u2(1)));
    } else if (op == 0x12) {
      operand = "#" + std::to_string(u1(1));
    } else if (op == 0xbc) {
      return;  // newarray prints the element type's name
    } else if (op == 0x84) {
      operand = std::to_string(u1(1)) + ", " + std::to_string(static_cast<std::int8_t>(u1(2)));
    } else if (n == 1) {
      operand = std::to_string(u1(1));
    } else if (n >= 2 && op != 0xba) {
      operand = "#" + std::to_string(u2(1));
    } else if (op == 0xba) {
      operand = "#" + std::to_string(u2(1));
    } else {
      return;
    }
    std::string after = Trim(line.substr(line.find(mnemonic) + mnemonic.size()));
    EXPECT_EQ(after.substr(0, operand.size()), operand) << where2;
  }

  void CodeAttr(const AttributeInfo& a, const JAttr& ja, const std::string& at) {
    if (ja.name == "LineNumberTable") {
      ASSERT_EQ(a.lineNumbers.size(), ja.body.size()) << at;
      for (std::size_t k = 0; k < ja.body.size(); ++k) {
        const LineNumber& l = a.lineNumbers[k];
        EXPECT_EQ(Trim(ja.body[k]), "line " + std::to_string(l.lineNumber) + ": " + std::to_string(l.startPc)) << at;
      }
    } else if (ja.name == "LocalVariableTable") {
      ASSERT_EQ(a.localVariables.size() + 1, ja.body.size()) << at;
      for (std::size_t k = 0; k < a.localVariables.size(); ++k) {
        const LocalVariable& v = a.localVariables[k];
        std::stringstream s(ja.body[k + 1]);
        std::string start, length, slot, name, sig;
        s >> start >> length >> slot >> name >> sig;
        EXPECT_EQ(start, std::to_string(v.startPc)) << at;
        EXPECT_EQ(length, std::to_string(v.length)) << at;
        EXPECT_EQ(slot, std::to_string(v.index)) << at;
        EXPECT_EQ(name, Text(v.nameIndex)) << at;
        EXPECT_EQ(sig, Text(v.descriptorIndex)) << at;
      }
    }
  }

  void ClassAttrs() {
    AttrNames(c.attributes, j.attrs, where + " class");
    for (std::size_t q = 0; q < c.attributes.size() && q < j.attrs.size(); ++q) {
      const AttributeInfo& a = c.attributes[q];
      const JAttr& ja = j.attrs[q];
      if (ja.name == "SourceFile") {
        EXPECT_EQ(ja.rest, "\"" + Text(a.valueIndex) + "\"") << where;
      } else if (ja.name == "InnerClasses") {
        ASSERT_EQ(a.innerClasses.size(), ja.body.size()) << where;
        for (std::size_t k = 0; k < a.innerClasses.size(); ++k) {
          const InnerClass& ic = a.innerClasses[k];
          std::string row = ja.body[k].substr(0, ja.body[k].find(';'));
          std::string ours;
          if (ic.innerNameIndex != 0) ours += "#" + std::to_string(ic.innerNameIndex) + "= ";
          ours += "#" + std::to_string(ic.innerClassInfoIndex);
          if (ic.outerClassInfoIndex != 0) ours += " of #" + std::to_string(ic.outerClassInfoIndex);
          // javap puts the flags' keywords before the indexes.
          std::string indexes = row.substr(row.find('#'));
          EXPECT_EQ(ours, indexes) << where << " " << ja.body[k];
          static const std::pair<const char*, std::uint32_t> words[] = {
              {"public", 0x1}, {"private", 0x2}, {"protected", 0x4}, {"static", 0x8},
              {"final", 0x10}, {"abstract", 0x400}};
          std::stringstream s(Trim(row.substr(0, row.find('#'))));
          for (std::string w; s >> w;)
            for (const auto& [word, bit] : words)
              if (w == word) {
                EXPECT_NE(ic.accessFlags & bit, 0u) << where << " " << ja.body[k];
              }
        }
      }
    }
  }
};

// The constant kinds javap shows that the reader refuses, with their tags.
const std::map<std::string, int> kRefusedKinds = {{"MethodHandle", 15}, {"MethodType", 16},
                                                  {"Dynamic", 17},      {"InvokeDynamic", 18},
                                                  {"Module", 19},       {"Package", 20}};

struct CorpusCase {
  const char* name;
  int minAccepted;  // classes that must be read
  int minRefused;   // classes that must be refused
};

void PrintTo(const CorpusCase& k, std::ostream* os) { *os << k.name; }

class JavapCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(JavapCorpus, EveryClassEqualsJavap) {
  const CorpusCase& k = GetParam();
  std::string listing = std::string(NC_BINARY_DIR) + "/javacorpus/" + k.name + "/javap.txt";
  std::vector<JClass> classes = ParseJavap(listing);
  NC_NEED(!classes.empty(), "corpus not built: " << listing);
  jcp_test::CaptureInfo* info = nullptr;
  jcp_test::CountingErrors* errors = nullptr;
  jcp_test::Setup(info, errors);
  int accepted = 0, refused = 0;
  for (const JClass& j : classes) {
    jcp_test::Bytes bytes = jcp_test::ReadFileBytes(j.path);
    ASSERT_EQ(static_cast<long>(bytes.size()), j.size) << j.path;
    int refusedTag = 0;
    for (const auto& [index, entry] : j.pool)
      if (refusedTag == 0 && kRefusedKinds.count(entry.first)) refusedTag = kRefusedKinds.at(entry.first);
    info->text.clear();
    errors->faults = 0;
    bool ok = false;
    std::int32_t consumed = 0;
    ClassInfo* before = classList;
    ClassInfo* c = jcp_test::ReadWhole(bytes, false, &ok, &consumed);
    if (refusedTag != 0) {
      ++refused;
      EXPECT_FALSE(ok) << j.path;
      char message[64];
      std::snprintf(message, sizeof message, "Illegal constant type : %4d\n", refusedTag);
      EXPECT_EQ(info->text, message) << j.path;
      EXPECT_EQ(classList, before) << j.path;
      continue;
    }
    ASSERT_TRUE(ok) << j.path << "\n" << info->text << (refusal != nullptr ? refusal->Text() : "");
    ++accepted;
    EXPECT_EQ(consumed, static_cast<std::int32_t>(bytes.size())) << j.path;
    EXPECT_EQ(errors->faults, 0) << j.path;
    EXPECT_EQ(info->text, "") << j.path;
    Checker check{j, *c, j.path};
    check.Head();
    check.Pool();
    check.Members();
    check.ClassAttrs();
    if (HasFatalFailure() || testing::Test::HasFailure()) {
      ADD_FAILURE() << "first differing class: " << j.path;
      return;
    }
    // The header alone reads the same head.
    jcp_test::Channel ch(bytes);
    ASSERT_TRUE(ReadClassHeader(&ch.sym));
    EXPECT_EQ(classList->thisClass, c->thisClass);
    EXPECT_EQ(classList->superClass, c->superClass);
    classList = classList->next;
  }
  EXPECT_GE(accepted, k.minAccepted);
  EXPECT_GE(refused, k.minRefused);
}

INSTANTIATE_TEST_SUITE_P(Corpora, JavapCorpus,
                         ::testing::Values(CorpusCase{"ecj14", 8, 0}, CorpusCase{"javac8g", 12, 1},
                                           CorpusCase{"javac8", 12, 1},
                                           CorpusCase{"commons-lang3", 200, 1},
                                           CorpusCase{"asm", 30, 0}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
