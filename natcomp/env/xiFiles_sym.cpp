// The symbol-file stream: buffered reading and writing, the encodings,
// blocks and compare mode; the in-memory stream and the manager.
#include <cstring>

#include "natcomp/env/xiFiles.h"
#include "natcomp/util/Fail.h"

namespace xiFiles {

namespace {

constexpr std::int32_t kMaxBlockLen = 0x7FFF;  // block lengths are read back signed

std::span<const char> SpanOf(const nc::String& s) {
  return s ? s->span() : std::span<const char>();
}

}  // namespace

// ---- buffer -----------------------------------------------------------------

void SymFileDesc::ReportEndOfInput() {
  if (!eofIsFault || xiEnv::errors == nullptr) return;
  nc::String host;
  if (fs != nullptr && name) fs->ToHostName(name->span(), host);
  if (!host) host = name ? name : nc::StrOf("");
  xiEnv::errors->FaultMsg(xiEnv::nullPos, kEndOfInputFault, nc::Args{host});
}

bool SymFileDesc::Fill() {
  if (bufIndex < bufFill) return true;
  RawFileDesc* r = nc::Nil(raw);
  r->Read(MutBytes(buffer), 0, kSymBufferSize);
  if (r->res != kDone || r->count <= 0) {
    ReportEndOfInput();
    res = kEndOfInput;
    count = 0;
    return false;
  }
  NC_ASSERT(r->count <= kSymBufferSize);
  bufIndex = 0;
  bufFill = static_cast<std::int16_t>(r->count);
  return true;
}

void SymFileDesc::WriteBuffer() {
  if (bufIndex > 0) nc::Nil(raw)->Write(Bytes(buffer), 0, bufIndex);
  bufIndex = 0;
}

void SymFileDesc::ReadByte(std::uint8_t& b) {
  if (!Fill()) return;
  b = buffer[static_cast<std::size_t>(bufIndex)];
  ++bufIndex;
  --blockLen;
  ++pos;
  count = 1;
  res = kDone;
}

void SymFileDesc::PeekByte(std::uint8_t& b) {
  if (!Fill()) return;
  b = buffer[static_cast<std::size_t>(bufIndex)];
}

void SymFileDesc::WriteByte(std::uint8_t b) {
  if (bufIndex >= kSymBufferSize) WriteBuffer();
  buffer[static_cast<std::size_t>(bufIndex)] = b;
  ++bufIndex;
  ++blockLen;
  ++pos;
  if (same) {
    std::uint8_t c = 0;
    old->ReadByte(c);
    same = old->count == 1 && c == b;
  }
}

// ---- opening and closing -------------------------------------------------------

void SymFileDesc::Close() {
  NC_ASSERT(!write);
  NC_ASSERT(old == nullptr);
  nc::Nil(raw)->Close();
}

void SymFileDesc::CloseNew(bool& keepIfChanged, nc::String& message) {
  NC_ASSERT(write);
  WriteBuffer();
  if (old == nullptr) {
    keepIfChanged = true;
    same = false;
  }
  if (same) {
    // The old file must end exactly here.
    std::uint8_t c = 0;
    old->ReadByte(c);
    same = old->count == 0;
  }
  if (old != nullptr) {
    old->Close();
    old = nullptr;
  }
  write = !same;
  nc::Nil(raw)->CloseNew(keepIfChanged && !same, false, message);
}

std::int32_t SymFileDesc::Length() { return nc::Nil(raw)->Length(); }

void SymFileDesc::SetPos(std::int32_t position) {
  if (write) {
    WriteBuffer();
  } else {
    bufFill = 0;
    bufIndex = 0;
  }
  nc::Nil(raw)->SetPos(position);
  pos = position;
}

std::int32_t SymFileDesc::GetPos() { return pos; }

void SymFileDesc::SetPosFileName(nc::String fileName) {
  NC_ASSERT(!posFileName);
  posFileName = std::move(fileName);
}

void SymFileDesc::AppendFile(ByteArrayFileDesc* source) {
  nc::Nil(source);
  for (std::int32_t i = 0; i < source->length; ++i)
    WriteByte(source->bytes[static_cast<std::size_t>(nc::Idx(i, source->bytes.size()))]);
}

// ---- blocks -------------------------------------------------------------------

void SymFileDesc::BeginBlock() {
  NC_ASSERT(blockStart == -1);
  if (!write) {
    std::uint8_t lo = 0, hi = 0;
    ReadByte(lo);
    ReadByte(hi);
    blockStart = 0;
    blockLen = static_cast<std::int16_t>(lo | (hi << 8));
    return;
  }
  blockStart = nc::Nil(raw)->GetPos() + bufIndex;
  if (same) {
    // The old file's block length is kept aside; the placeholders are not
    // compared, but the old file must still hold them.
    std::uint8_t lo = 0, hi = 0;
    old->ReadByte(lo);
    bool got = old->res == kDone;
    old->ReadByte(hi);
    got = got && old->res == kDone;
    old->blockLen = static_cast<std::int16_t>(lo | (hi << 8));
    same = false;
    WriteByte(0);
    WriteByte(0);
    same = got;
  } else {
    WriteByte(0);
    WriteByte(0);
  }
  blockLen = 0;
}

void SymFileDesc::EndBlock() {
  NC_ASSERT(blockStart != -1);
  if (!write) {
    if (blockLen != 0) ReportEndOfInput();
    blockStart = -1;
    return;
  }
  if (blockLen > 0) {
    NC_ASSERT(blockLen <= kMaxBlockLen);
    const std::uint8_t len[2] = {static_cast<std::uint8_t>(blockLen & 0xFF),
                                 static_cast<std::uint8_t>(blockLen >> 8)};
    const std::int32_t p = raw->GetPos();
    bool moved = false;
    // Each byte of the length field is patched where it now lies: already
    // in the file, or still in the buffer (the field may straddle the two).
    for (std::int32_t i = 0; i < 2; ++i) {
      std::int32_t q = blockStart + i;
      if (q < p) {
        raw->SetPos(q);
        raw->Write(Bytes(len), i, 1);
        moved = true;
      } else {
        buffer[static_cast<std::size_t>(nc::Idx(q - p, bufIndex))] = len[i];
      }
    }
    if (moved) raw->SetPos(p);
  }
  if (old != nullptr) same = same && old->blockLen == 0;
  blockStart = -1;
}

void SymFileDesc::SkipBlock() {
  NC_ASSERT(!write);
  std::uint8_t lo = 0, hi = 0;
  ReadByte(lo);
  ReadByte(hi);
  std::int32_t len = static_cast<std::int16_t>(lo | (hi << 8));
  std::uint8_t b;
  for (std::int32_t i = 0; i < len && res == kDone; ++i) ReadByte(b);
}

// ---- encodings: writing ---------------------------------------------------------

void SymFileDesc::WriteNum(std::uint32_t x) {
  while (x > 127) {
    WriteByte(static_cast<std::uint8_t>(x & 0x7F));
    x >>= 7;
  }
  WriteByte(static_cast<std::uint8_t>(0x80 + x));
}

void SymFileDesc::WriteCard(std::uint32_t x) { WriteNum(x); }

void SymFileDesc::WriteNat(std::int32_t x) {
  NC_ASSERT(x >= 0);
  WriteNum(static_cast<std::uint32_t>(x));
}

void SymFileDesc::WriteInt(std::int32_t x) {
  while (x < -64 || x > 63) {
    WriteByte(static_cast<std::uint8_t>(x & 0x7F));
    x >>= 7;  // with sign
  }
  WriteByte(static_cast<std::uint8_t>((x + 0xC0) & 0xFF));
}

void SymFileDesc::WriteUncompared(std::int32_t x) {
  if (!same) {
    WriteInt(x);
    return;
  }
  same = false;
  WriteInt(x);
  old->ReadInt(scratch);
  // Still the same only if the old file held a number here.
  same = old->res == kDone;
}

void SymFileDesc::WriteInt32(std::int32_t x) {
  std::uint32_t u = static_cast<std::uint32_t>(x);
  for (int i = 0; i < 4; ++i) WriteByte(static_cast<std::uint8_t>(u >> (8 * i)));
}

void SymFileDesc::WriteBytes4(const void* v) {
  const auto* p = static_cast<const std::uint8_t*>(nc::Nil(v));
  for (int i = 0; i < 4; ++i) WriteByte(p[i]);
}

void SymFileDesc::WriteBytes2(const void* v) {
  const auto* p = static_cast<const std::uint8_t*>(nc::Nil(v));
  for (int i = 0; i < 2; ++i) WriteByte(p[i]);
}

void SymFileDesc::WriteReal(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, 4);
  WriteInt32(static_cast<std::int32_t>(u));
}

void SymFileDesc::WriteLongReal(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, 8);
  for (int i = 0; i < 8; ++i) WriteByte(static_cast<std::uint8_t>(u >> (8 * i)));
}

void SymFileDesc::WriteBytes(Bytes a) {
  for (std::uint8_t b : a) WriteByte(b);
}

void SymFileDesc::WriteString(Chars s) {
  for (char c : nc::TextOf(s)) WriteByte(static_cast<std::uint8_t>(c));
  WriteByte(0);
}

void SymFileDesc::WritePos(const xiEnv::TPOS& p) {
  const bool wasSame = same;
  same = false;
  if (p.PosIsNull()) {
    WriteNat(0);
  } else {
    nc::String file;
    std::int32_t line = 0, col = 0;
    p.PosUnpack(file, line, col);
    if (!posFileName) {
      WriteNat(1);
      WriteString(SpanOf(file));
      WriteNat(line);
      WriteNat(col);
    } else {
      if (line == xiEnv::kNoLine) {
        WriteNat(2);
      } else {
        NC_ASSERT(line >= 0 && line <= xiEnv::kNoLine - 3);
        WriteNat(line + 3);
      }
      WriteNat(col);
    }
  }
  if (wasSame) {
    // Skip the old file's position: positions never count as a change.
    std::int32_t k = 0, skip = 0;
    old->ReadNat(k);
    if (k == 1) {
      char text[kBufferPlaces];
      old->ReadString(text);
      old->ReadNat(skip);
      old->ReadNat(skip);
    } else if (k >= 2) {
      old->ReadNat(skip);
    }
    same = old->res != kEndOfInput;
  }
}

// ---- encodings: reading ------------------------------------------------------------

void SymFileDesc::ReadNum(std::uint32_t& x) {
  std::uint32_t v = 0;
  int shift = 0;
  for (;;) {
    std::uint8_t b = 0;
    ReadByte(b);
    if (res != kDone) break;  // cut off by the end of the input
    std::uint32_t group = b >= 0x80 ? b - 0x80u : b;
    if (shift < 32) v += group << shift;
    if (b >= 0x80) break;
    shift += 7;
  }
  x = v;
}

void SymFileDesc::ReadCard(std::uint32_t& x) { ReadNum(x); }

void SymFileDesc::ReadNat(std::int32_t& x) {
  std::uint32_t u;
  ReadNum(u);
  x = static_cast<std::int32_t>(u);
}

void SymFileDesc::ReadInt(std::int32_t& x) {
  std::uint32_t v = 0;
  int shift = 0;
  for (;;) {
    std::uint8_t b = 0;
    ReadByte(b);
    if (res != kDone) break;
    if (b >= 0x80) {
      // The ending byte: a signed value from -64 to 63.
      std::uint32_t last = static_cast<std::uint32_t>(static_cast<std::int32_t>(b) - 0xC0);
      if (shift < 32) v += last << shift;
      break;
    }
    if (shift < 32) v += static_cast<std::uint32_t>(b) << shift;
    shift += 7;
  }
  x = static_cast<std::int32_t>(v);
}

void SymFileDesc::ReadFixed(void* v, int n) {
  std::uint8_t bytes[8] = {};
  for (int i = 0; i < n; ++i) {
    ReadByte(bytes[i]);
    if (res != kDone) break;  // the missing bytes read as 0
  }
  std::memcpy(v, bytes, static_cast<std::size_t>(n));
}

void SymFileDesc::ReadInt32(std::int32_t& x) {
  std::uint8_t b[4];
  ReadFixed(b, 4);
  x = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                (static_cast<std::uint32_t>(b[3]) << 24));
}

void SymFileDesc::ReadBytes4(void* v) { ReadFixed(nc::Nil(v), 4); }
void SymFileDesc::ReadBytes2(void* v) { ReadFixed(nc::Nil(v), 2); }

void SymFileDesc::ReadReal(float& x) {
  std::int32_t bits;
  ReadInt32(bits);
  std::memcpy(&x, &bits, 4);
}

void SymFileDesc::ReadLongReal(double& x) {
  std::uint8_t b[8];
  ReadFixed(b, 8);
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
  std::memcpy(&x, &u, 8);
}

void SymFileDesc::ReadString(std::span<char> s) {
  std::uint8_t b = 0;
  ReadByte(b);
  if (res != kDone) {
    count = 0;
    return;
  }
  std::size_t n = 0;
  while (n < s.size() && b != 0) {
    s[n++] = static_cast<char>(b);
    ReadByte(b);
    if (res != kDone) break;
  }
  if (n < s.size())
    s[n] = '\0';
  else
    res = kStringTooLong;
  count = static_cast<std::int32_t>(n);
}

void SymFileDesc::ReadPos(xiEnv::TPOS& p) {
  std::int32_t k = 0;
  ReadNat(k);
  if (k == 0) {
    p = xiEnv::TPOS();
  } else if (k == 1) {
    char text[kBufferPlaces] = {};
    std::int32_t line = 0, col = 0;
    ReadString(text);
    ReadNat(line);
    ReadNat(col);
    p.PosPack(text, line, col);
  } else {
    NC_ASSERT(posFileName != nullptr);
    // The writer gives lines 0 .. kNoLine - 3 (k up to kNoLine); a larger
    // number (negative as read) is no position.
    NC_ASSERT(k >= 2 && k <= xiEnv::kNoLine);
    std::int32_t line = k == 2 ? xiEnv::kNoLine : k - 3;
    std::int32_t col = 0;
    ReadNat(col);
    p.PosPack(posFileName->span(), line, col);
  }
}

// ---- the in-memory stream ----------------------------------------------------------

void ByteArrayFileDesc::Resize(std::int32_t n) {
  NC_ASSERT(n >= length);
  std::vector<std::uint8_t> grown(static_cast<std::size_t>(n));
  std::memcpy(grown.data(), bytes.data(), static_cast<std::size_t>(length));
  bytes.swap(grown);
}

void ByteArrayFileDesc::WriteByte(std::uint8_t b) {
  auto cap = static_cast<std::int32_t>(bytes.size());
  if (length >= cap) Resize(cap > 0 ? 2 * cap : 1);
  bytes[static_cast<std::size_t>(length)] = b;
  ++length;
}

void ByteArrayFileDesc::WriteBytes(Bytes a) {
  const auto n = static_cast<std::int64_t>(a.size());
  const auto cap = static_cast<std::int64_t>(bytes.size());
  std::int64_t c = cap > 0 ? cap : 1;
  while (length + n >= c) c *= 2;
  NC_ASSERT(c <= INT32_MAX);
  if (c != cap) Resize(static_cast<std::int32_t>(c));
  if (n > 0) std::memcpy(bytes.data() + length, a.data(), static_cast<std::size_t>(n));
  length += static_cast<std::int32_t>(n);
}

std::int32_t ByteArrayFileDesc::GetPos() { return length; }
void ByteArrayFileDesc::SetPos(std::int32_t) { NC_FAIL(nc::kAssertDefault); }
void ByteArrayFileDesc::WriteUncompared(std::int32_t) { NC_FAIL(nc::kAssertDefault); }
void ByteArrayFileDesc::PeekByte(std::uint8_t&) { NC_FAIL(nc::kAssertDefault); }
void ByteArrayFileDesc::ReadByte(std::uint8_t&) { NC_FAIL(nc::kAssertDefault); }

// ---- the manager ----------------------------------------------------------------------

ByteArrayFileDesc* SymManagerDesc::NewByteArrayFile(std::int32_t capacity) {
  auto* f = nc::New<ByteArrayFileDesc>();
  // A zero capacity could not grow by doubling.
  f->bytes.resize(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
  return f;
}

void SymManagerDesc::NewSymFile(RawFileDesc* raw, bool write, bool compare) {
  nc::Nil(raw);
  NC_ASSERT(!compare || write);
  auto* f = nc::New<SymFileDesc>();
  f->raw = raw;
  f->name = raw->name;
  f->write = write;
  f->eofIsFault = true;
  file = f;
  if (compare) {
    f->same = true;
    OpenSymFile(SpanOf(f->name), false, false);
    if (file != nullptr) {
      f->old = file;
      f->old->eofIsFault = false;
    } else {
      f->same = false;
    }
    file = f;
  }
}

void SymManagerDesc::OpenSymFile(Chars name, bool write, bool compare) {
  ManagerDesc* m = nc::Nil(rawManager);
  m->Open(name, write);
  if (m->file != nullptr) {
    NewSymFile(nc::Guard<RawFileDesc>(m->file), write, compare);
  } else {
    file = nullptr;
    message = m->message;
  }
}

}  // namespace xiFiles
