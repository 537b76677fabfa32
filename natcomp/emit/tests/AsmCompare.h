// Code in two forms compared: assembler text assembled by `as --32` and
// a binary segment, both decoded by objdump and normalised so that what
// does not depend on the encoding picked compares equal (branch targets as
// instruction numbers, relocated ones as "ext").
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "natcomp/emit/CodeDef.h"
#include "testsupport/TestSupport.h"

namespace emit_test {

using Lines = std::vector<std::string>;

inline std::string Run(const std::string& command) { return testsupport::Run(command).out; }

inline bool HaveTools() { return testsupport::HaveTool("as") && testsupport::HaveTool("objdump"); }

// Unique per process: CTest runs the tests of this program side by side.
inline std::string TempPath(const std::string& name) {
  return testing::TempDir() + "emitgas_" + std::to_string(getpid()) + "_" + name;
}

// One decoded instruction: its offset, its text and whether a relocation
// of a self-relative (branch) field lies inside it.
struct Decoded {
  long offset;
  std::string text;
  bool external = false;
};

inline bool IsHex(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The instruction lines ("  offset:<tab>text") and relocation lines
// ("  offset: R_386_kind<tab>symbol") of an objdump listing.
inline std::vector<Decoded> ParseObjdump(const std::string& listing) {
  std::vector<Decoded> out;
  std::istringstream in(listing);
  std::string l;
  while (std::getline(in, l)) {
    std::size_t from = l.find_first_not_of(" \t");
    std::size_t colon = l.find(':', from);
    if (from == std::string::npos || colon == std::string::npos || colon + 1 >= l.size()) continue;
    std::string offset = l.substr(from, colon - from);
    if (!IsHex(offset)) continue;
    if (l[colon + 1] == '\t') {
      out.push_back(Decoded{std::stol(offset, nullptr, 16), l.substr(colon + 2), false});
    } else if (l.compare(colon + 1, 7, " R_386_") == 0) {
      if (!out.empty() && l.compare(colon + 2, 10, "R_386_PC32") == 0) out.back().external = true;
    }
  }
  return out;
}

// Assembles the lines with `as --32`; the decoded instructions, or an
// empty list with the assembler's complaint in `errors`.
inline std::vector<Decoded> Assemble(const Lines& lines, std::string& errors) {
  std::string src = TempPath("t.s"), obj = TempPath("t.o"), err = TempPath("t.err");
  {
    std::ofstream f(src);
    f << "\t.text\n";
    for (const std::string& l : lines) f << l << "\n";
  }
  std::system(("as --32 -o '" + obj + "' '" + src + "' 2>'" + err + "'").c_str());
  std::ifstream e(err);
  errors.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  if (!errors.empty()) return {};
  return ParseObjdump(Run("objdump -dr -m i386 --no-show-raw-insn '" + obj + "'"));
}

// Disassembles the bytes of a binary segment; the instructions holding a
// self-relative fixup are marked external.
inline std::vector<Decoded> Disassemble(const CodeDef::segm_desc* seg) {
  std::string bin = TempPath("t.bin");
  {
    std::ofstream f(bin, std::ios::binary);
    f.write(reinterpret_cast<const char*>(seg->bytes.data()), seg->length);
  }
  std::vector<Decoded> out =
      ParseObjdump(Run("objdump -D -w -b binary -m i386 --no-show-raw-insn '" + bin + "'"));
  for (std::int32_t i = 0; i < seg->fixup_count; ++i) {
    const CodeDef::fixup_desc& f = (*seg->fixups)[i];
    if (f.kind != CodeDef::fx_rel) continue;
    for (std::size_t k = 0; k < out.size(); ++k) {
      long end = k + 1 < out.size() ? out[k + 1].offset : seg->length;
      if (f.offset >= out[k].offset && f.offset < end) out[k].external = true;
    }
  }
  return out;
}

// The instructions in a form that does not depend on the encoding picked:
// branch targets as instruction numbers (or "ext" for relocated ones),
// symbol annotations dropped, the shift-by-one memory form with its count,
// the two registers of an unscaled base+index pair and of a register
// exchange or test in order, zero displacements left out, the accumulator forms of
// sign extension spelled as movsx.
// Text with " <...>" annotations dropped and white space runs made one blank.
inline std::string Plainer(const std::string& text) {
  std::string t;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' && !t.empty() && t.back() == ' ') {
      std::size_t close = text.find('>', i);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    char c = text[i] == '\t' ? ' ' : text[i];
    if (c == ' ' && (t.empty() || t.back() == ' ')) continue;
    t.push_back(c);
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

inline bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

inline Lines Normalise(const std::vector<Decoded>& code) {
  std::map<long, std::size_t> index;
  for (std::size_t i = 0; i < code.size(); ++i) index[code[i].offset] = i;
  Lines out;
  for (const Decoded& d : code) {
    std::string t = Plainer(d.text);
    std::size_t blank = t.find(' ');
    std::string name = t.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : t.substr(blank + 1);
    std::string number = StartsWith(rest, "0x") ? rest.substr(2) : rest;
    bool isBranch = name[0] == 'j' || name == "call" || StartsWith(name, "loop");
    if (isBranch && IsHex(number)) {
      if (d.external) {
        rest = "ext";
      } else {
        auto it = index.find(std::stol(number, nullptr, 16));
        rest = "@" + (it == index.end() ? std::string("?") : std::to_string(it->second));
      }
    }
    bool isShift = StartsWith(name, "shl") || StartsWith(name, "shr") || StartsWith(name, "sar") ||
                   StartsWith(name, "rol") || StartsWith(name, "ror");
    if (isShift && !rest.empty() && rest.find(',') == std::string::npos) rest = "$0x1," + rest;
    // "(%eXX,%eYY,1)" with the two registers in order.
    std::size_t pair = rest.find("(%e");
    if (pair != std::string::npos && rest.compare(pair + 5, 3, ",%e") == 0 && rest.compare(pair + 10, 3, ",1)") == 0) {
      std::string r1 = rest.substr(pair + 1, 4), r2 = rest.substr(pair + 6, 4);
      if (r1 > r2) rest.replace(pair + 1, 9, r2 + "," + r1);
    }
    if (StartsWith(rest, "0x0(")) rest.erase(0, 3);
    std::size_t zero = rest.find(",0x0(");
    if (zero != std::string::npos) rest.erase(zero + 1, 3);
    // Sign extensions of the accumulator have a short form of their own.
    if (name == "cwtl") name = "movswl", rest = "%ax,%eax";
    if (name == "cbtw") name = "movsbw", rest = "%al,%ax";
    std::size_t comma = rest.find(',');
    if ((name == "xchg" || name == "test") && StartsWith(rest, "%") && comma != std::string::npos &&
        rest[comma + 1] == '%') {
      std::string a = rest.substr(0, comma), b = rest.substr(comma + 1);
      if (a > b) rest = b + "," + a;
    }
    out.push_back(rest.empty() ? name : name + " " + rest);
  }
  return out;
}

inline std::string Join(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace emit_test
