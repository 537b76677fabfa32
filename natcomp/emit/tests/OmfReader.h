// An independent reader of the OMF variant the object writer produces,
// written from the record layouts (not from the writer): the signature,
// the framing of every record (4-byte length, checksum), index and name
// encodings, and the bodies of the records the files hold.  It also lays
// the segments out and resolves the DFh fixup entries, so that tests can
// look at the bytes a linker would see.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace omf {

using Bytes = std::vector<std::uint8_t>;

struct Record {
  std::uint8_t type = 0;
  Bytes body;  // without type, length and checksum
  std::uint8_t checksum = 0;
};

struct SegDef {
  std::uint8_t attr = 0;
  std::uint32_t length = 0;
  int name = 0, cls = 0, overlay = 0;
};

struct Fixup {
  std::uint8_t code = 0;
  std::uint32_t location = 0;
  std::uint8_t target = 0;
  std::uint32_t index = 0;
  int segment = 0;  // the segment of the LEDATA the entry follows
};

struct Public {
  int group = 0, segment = 0;
  std::string name;
  std::uint32_t offset = 0;
  int kind = 0;
};

struct Import {
  std::string library, className, symbol;
  std::uint32_t hash = 0, one = 0, member = 0;
  int kind = 0;
};

struct Literal {
  int kind = 0;    // 1 bytes, 2 characters
  Bytes bytes;     // kind 1
  std::u16string chars;  // kind 2
};

struct LineEntry {
  int line = 0;
  int file = 0;  // HLL only
  std::uint32_t offset = 0;
};

struct LineRecord {
  int group = 0, segment = 0;
  bool fileTable = false;
  int headerCount = -1;  // HLL: the entries the table's first record announces
  std::vector<LineEntry> entries;
};

struct Ledata {
  int segment = 0;
  std::uint32_t offset = 0;
  Bytes bytes;
};

// Cursor over a record body.
class Cursor {
public:
  explicit Cursor(const Bytes& b) : b_(b) {}
  bool more() const { return pos_ < b_.size(); }
  std::size_t left() const { return b_.size() - pos_; }
  bool ok() const { return ok_; }
  std::uint32_t byte() {
    if (pos_ >= b_.size()) {
      ok_ = false;
      return 0;
    }
    return b_[pos_++];
  }
  std::uint32_t word() { return byte() | byte() << 8; }
  std::uint32_t dword() { return word() | word() << 16; }
  int index() {
    std::uint32_t first = byte();
    if (first < 0x80) return static_cast<int>(first);
    return static_cast<int>((first & 0x7F) << 8 | byte());
  }
  std::string chars(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(byte());
    return s;
  }
  std::string counted() { return chars(byte()); }
  std::string longName() { return chars(word()); }
  std::string cstring() {
    std::string s;
    for (std::uint32_t c = byte(); c != 0 && ok_; c = byte()) s += static_cast<char>(c);
    return s;
  }
  Bytes rest() {
    Bytes r(b_.begin() + static_cast<long>(pos_), b_.end());
    pos_ = b_.size();
    return r;
  }

private:
  const Bytes& b_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

struct File {
  std::string error;  // the first thing that does not read as the format says
  std::uint32_t version = 0;
  std::vector<Record> records;

  // Parsed contents.
  std::string sourcePath, className;
  Bytes headerBytes;
  int debugKind = -1;
  std::vector<std::string> lnames;  // from index 1
  std::vector<SegDef> segdefs;      // from index 1
  std::vector<std::vector<int>> groups;  // name index, then member segment indexes
  std::vector<std::string> externs;       // from index 1
  std::vector<Import> imports;
  std::vector<Literal> literals;           // from number 1
  std::vector<Ledata> ledata;
  std::vector<Fixup> fixups;
  std::vector<Public> publics;
  std::vector<LineRecord> lines;
  std::vector<Bytes> comments;             // attribute, class, text
  std::vector<std::string> exportComments;
  std::optional<std::uint32_t> exportHash;
  std::string exportClass;
  std::vector<std::string> exportNames;
  bool modend = false;

  // Whether a record of the type appears.
  int Count(std::uint8_t type) const {
    int n = 0;
    for (const Record& r : records) n += r.type == type;
    return n;
  }
};

inline File Read(const Bytes& data) {
  File f;
  auto fail = [&f](const std::string& what) {
    if (f.error.empty()) f.error = what;
  };
  if (data.size() < 8 || std::string(data.begin(), data.begin() + 4) != "XOMF") {
    fail("no XOMF signature");
    return f;
  }
  f.version = data[4] | data[5] << 8 | data[6] << 16 | static_cast<std::uint32_t>(data[7]) << 24;
  std::size_t pos = 8;
  while (pos < data.size()) {
    if (data.size() - pos < 6) {
      fail("a record cut short at " + std::to_string(pos));
      break;
    }
    Record r;
    r.type = data[pos];
    std::uint32_t length = data[pos + 1] | data[pos + 2] << 8 | data[pos + 3] << 16 | static_cast<std::uint32_t>(data[pos + 4]) << 24;
    if (length == 0 || length > data.size() - pos - 5) {
      fail("a record length beyond the file at " + std::to_string(pos));
      break;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = pos; i < pos + 5 + length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
    if (sum != 0) fail("checksum of the record at " + std::to_string(pos));
    r.body.assign(data.begin() + static_cast<long>(pos + 5), data.begin() + static_cast<long>(pos + 5 + length - 1));
    r.checksum = data[pos + 4 + length];
    if (r.body.empty()) fail("an empty record at " + std::to_string(pos));
    f.records.push_back(r);
    pos += 5 + length;
  }

  int lastLedataSegment = 0;
  bool hllHeaderDue = false;  // an HLL line record with its header comes next
  for (const Record& r : f.records) {
    Cursor c(r.body);
    switch (r.type) {
      case 0xD0:
        f.sourcePath = c.cstring();
        f.className = c.cstring();
        for (int i = 0; i < 4; ++i) f.headerBytes.push_back(static_cast<std::uint8_t>(c.byte()));
        f.debugKind = static_cast<int>(c.byte());
        break;
      case 0x88: {
        f.comments.push_back(r.body);
        std::uint32_t attr = c.byte(), cls = c.byte();
        if (attr == 0 && cls == 0xA0) {
          std::uint32_t sub = c.byte();
          c.byte();
          if (sub == 2) f.exportComments.push_back(c.longName());
          c.word();
        } else {
          c.rest();
        }
        break;
      }
      case 0x96:
        while (c.more()) f.lnames.push_back(c.counted());
        break;
      case 0x99: {
        SegDef s;
        s.attr = static_cast<std::uint8_t>(c.byte());
        s.length = c.dword();
        s.name = c.index();
        s.cls = c.index();
        s.overlay = c.index();
        f.segdefs.push_back(s);
        break;
      }
      case 0x9A: {
        std::vector<int> g = {c.index()};
        while (c.more()) {
          if (c.byte() != 0xFF) fail("a group member without FFh");
          g.push_back(c.index());
        }
        f.groups.push_back(g);
        break;
      }
      case 0x8C:
        while (c.more()) {
          f.externs.push_back(c.longName());
          if (c.index() != 0) fail("an external with a type index");
        }
        break;
      case 0xDB: {
        Import i;
        i.library = c.cstring();
        i.hash = c.dword();
        i.className = c.cstring();
        i.one = c.dword();
        i.member = c.dword();
        i.kind = static_cast<int>(c.byte());
        i.symbol = c.cstring();
        f.imports.push_back(i);
        break;
      }
      case 0xDE: {
        Literal l;
        l.kind = static_cast<int>(c.byte());
        std::uint32_t n = c.dword();
        if (l.kind == 1) {
          for (std::uint32_t i = 0; i < n; ++i) l.bytes.push_back(static_cast<std::uint8_t>(c.byte()));
        } else if (l.kind == 2) {
          for (std::uint32_t i = 0; i < n; ++i) l.chars += static_cast<char16_t>(c.word());
        } else {
          fail("a literal of kind " + std::to_string(l.kind));
        }
        f.literals.push_back(l);
        break;
      }
      case 0xA1: {
        Ledata d;
        d.segment = c.index();
        d.offset = c.dword();
        d.bytes = c.rest();
        lastLedataSegment = d.segment;
        f.ledata.push_back(d);
        break;
      }
      case 0xDF:
        if (r.body.size() % 10 != 0) fail("a DFh record of " + std::to_string(r.body.size()) + " bytes");
        while (c.left() >= 10) {
          Fixup x;
          x.code = static_cast<std::uint8_t>(c.byte());
          x.location = c.dword();
          x.target = static_cast<std::uint8_t>(c.byte());
          x.index = c.dword();
          x.segment = lastLedataSegment;
          f.fixups.push_back(x);
        }
        break;
      case 0x91: {
        Public p;
        p.group = c.index();
        p.segment = c.index();
        p.name = c.longName();
        p.offset = c.dword();
        p.kind = c.index();
        f.publics.push_back(p);
        break;
      }
      case 0x95: {
        LineRecord l;
        l.group = c.index();
        l.segment = c.index();
        // The HLL file-name table: a zero segment and the table's marks.
        const bool hll = f.debugKind == 2;
        if (l.segment == 0) {
          l.fileTable = true;
          c.rest();
          hllHeaderDue = hll;
        } else {
          // HLL: the first record after a file table starts with a header
          // (word 0, byte 0, byte 0, word count, word 0, dword 0); its
          // entries, and those of the records that continue it, carry a
          // file index between line and offset.
          if (hll && hllHeaderDue) {
            c.word();
            c.byte();
            c.byte();
            l.headerCount = static_cast<int>(c.word());
            c.word();
            c.dword();
            hllHeaderDue = false;
          }
          const std::size_t size = hll ? 8 : 6;
          while (c.left() >= size) {
            LineEntry e;
            e.line = static_cast<int>(c.word());
            if (hll) e.file = static_cast<int>(c.word());
            e.offset = c.dword();
            l.entries.push_back(e);
          }
          if (c.more()) fail("a line record with " + std::to_string(c.left()) + " bytes after its entries");
        }
        f.lines.push_back(l);
        break;
      }
      case 0xD9: {
        f.exportHash = c.dword();
        f.exportClass = c.cstring();
        std::uint32_t n = c.dword();
        for (std::uint32_t i = 0; i < n; ++i) f.exportNames.push_back(c.cstring());
        break;
      }
      case 0x8B:
        if (c.byte() != 0x01) fail("MODEND body");
        f.modend = true;
        break;
      default: fail("record type " + std::to_string(r.type));
    }
    if (!c.ok()) fail("a body shorter than its fields (type " + std::to_string(r.type) + ")");
    if (c.more() && r.type != 0x95) fail("bytes left in a body (type " + std::to_string(r.type) + ")");
  }
  return f;
}

// The LINNUM entries of an HLL file: a first-entry header and 8-byte
// entries (line, file index, offset).
inline std::vector<LineEntry> HllEntries(const Record& r, int& count) {
  Cursor c(r.body);
  c.index();
  c.index();
  c.word();
  c.byte();
  c.byte();
  count = static_cast<int>(c.word());
  c.word();
  c.dword();
  std::vector<LineEntry> out;
  while (c.left() >= 8) {
    LineEntry e;
    e.line = static_cast<int>(c.word());
    e.file = static_cast<int>(c.word());
    e.offset = c.dword();
    out.push_back(e);
  }
  return out;
}

// The segments laid out from `base` on (each at a multiple of 16) and the
// fixups applied: codes 1, 3 and 7 add the target's address, code 2 the
// target's address less the end of the field; externals get the addresses
// of `externals` (by EXTDEF index), literals 0x70000000 + their number.
struct Image {
  std::map<int, std::uint32_t> base;  // segment index -> address
  std::map<int, Bytes> bytes;         // segment index -> contents
};

inline Image Resolve(const File& f, std::uint32_t start, const std::map<int, std::uint32_t>& externals) {
  Image img;
  std::uint32_t at = start;
  for (std::size_t s = 1; s <= f.segdefs.size(); ++s) {
    img.base[static_cast<int>(s)] = at;
    img.bytes[static_cast<int>(s)].assign(f.segdefs[s - 1].length, 0);
    at += (f.segdefs[s - 1].length + 15) & ~15u;
  }
  for (const Ledata& d : f.ledata)
    for (std::size_t i = 0; i < d.bytes.size(); ++i) {
      Bytes& b = img.bytes[d.segment];
      if (d.offset + i >= b.size()) b.resize(d.offset + i + 1);
      b[d.offset + i] = d.bytes[i];
    }
  for (const Fixup& x : f.fixups) {
    std::uint32_t target = 0;
    if (x.target == 1) target = img.base[static_cast<int>(x.index)];
    else if (x.target == 2) target = externals.count(static_cast<int>(x.index)) ? externals.at(static_cast<int>(x.index)) : 0;
    else target = 0x70000000u + x.index;
    Bytes& b = img.bytes[x.segment];
    auto get = [&](std::uint32_t o) { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | static_cast<std::uint32_t>(b[o + 3]) << 24; };
    auto put = [&](std::uint32_t o, std::uint32_t v) {
      for (int k = 0; k < 4; ++k) b[o + static_cast<std::uint32_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    switch (x.code) {
      case 1:
      case 3:
      case 7: put(x.location, get(x.location) + target); break;
      case 2: put(x.location, get(x.location) + target - (img.base[x.segment] + x.location + 4)); break;
      default: break;
    }
  }
  return img;
}

}  // namespace omf
