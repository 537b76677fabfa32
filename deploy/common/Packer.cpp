#include "deploy/common/Packer.h"

#include <cstring>

#include "natcomp/util/Module.h"

namespace Packer {

namespace {

// ---- parameters of the format ------------------------------------------------

constexpr int N = 4096;                          // ring buffer size
constexpr int F = 60;                            // longest match
constexpr int THRESHOLD = 2;                     // matches this short are literals
constexpr int NIL = N;                           // no node in the search trees
constexpr int N_CHAR = 256 - THRESHOLD + F;      // 314 symbols
constexpr int kBlankFill = N - F;                // ring positions 0..4035 start as blanks
constexpr std::uint32_t Q1 = 1u << 15;
constexpr std::uint32_t Q2 = 2 * Q1;
constexpr std::uint32_t Q3 = 3 * Q1;
constexpr std::uint32_t Q4 = 4 * Q1;
constexpr std::uint32_t MAX_CUM = Q1 - 1;        // the character model is rescaled here
constexpr int kProgressStep = 256;
// A sound decoder reads 15 bits past the last code bit: 17 bits of
// look-ahead against the encoder's two closing bits, so never more than
// two bytes past the body.  Needing a third means the body ended before
// its code; the decoder stops there rather than decode on from nothing.
constexpr int kMaxPhantomBytes = 2;
constexpr std::int32_t kBlock = 32768;           // file buffers

// ---- byte sources and sinks --------------------------------------------------

class Source {
public:
  virtual ~Source() = default;
  // The next byte; false when the input is exhausted.
  virtual bool Next(std::uint8_t& b) = 0;
};

class Sink {
public:
  virtual ~Sink() = default;
  virtual void Put(std::uint8_t b) = 0;
};

class MemorySource final : public Source {
public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Next(std::uint8_t& b) override {
    if (pos_ >= bytes_.size()) return false;
    b = bytes_[pos_++];
    return true;
  }

private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class MemorySink final : public Sink {
public:
  explicit MemorySink(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(std::uint8_t b) override { out_.push_back(b); }

private:
  std::vector<std::uint8_t>& out_;
};

// The file buffers are module-level, so that no call allocates.
std::uint8_t inBlock[kBlock];
std::uint8_t outBlock[kBlock];

// Reads at most `limit` bytes of a file, a block at a time.
class FileSource final : public Source {
public:
  FileSource(DepIO::File f, std::int64_t limit) : file_(f), left_(limit < 0 ? 0 : limit) {}
  bool Next(std::uint8_t& b) override {
    if (pos_ == fill_) {
      if (left_ == 0) return false;
      std::int32_t want = left_ < kBlock ? static_cast<std::int32_t>(left_) : kBlock;
      fill_ = DepIO::ReadBlock(file_, inBlock, want);
      pos_ = 0;
      if (fill_ <= 0) {
        fill_ = 0;
        left_ = 0;
        return false;
      }
      left_ -= fill_;
    }
    b = inBlock[pos_++];
    ++consumed_;
    return true;
  }
  std::int64_t consumed() const { return consumed_; }

private:
  DepIO::File file_;
  std::int64_t left_;
  std::int32_t fill_ = 0;
  std::int32_t pos_ = 0;
  std::int64_t consumed_ = 0;
};

class FileSink final : public Sink {
public:
  explicit FileSink(DepIO::File f) : file_(f) {}
  void Put(std::uint8_t b) override {
    outBlock[fill_++] = b;
    if (fill_ == kBlock) Flush();
  }
  void Flush() {
    DepIO::WriteBlock(file_, outBlock, fill_);
    fill_ = 0;
  }

private:
  DepIO::File file_;
  std::int32_t fill_ = 0;
};

void PutLength(Sink& out, std::uint32_t t) {
  for (int k = 0; k < 4; ++k) out.Put(static_cast<std::uint8_t>(t >> (8 * k)));
}

// ---- models ------------------------------------------------------------------

// Static model of match positions: nearer positions get larger shares.
std::uint32_t positionCum[N + 1];

void StartPositionModel() {
  positionCum[N] = 0;
  for (int i = N; i >= 1; --i) positionCum[i - 1] = positionCum[i] + 10000 / static_cast<std::uint32_t>(i + 200);
}

// Adaptive model of the 314 characters (bytes and match lengths), numbered
// 1..314 as symbols, most frequent first.
struct CharModel {
  int charToSym[N_CHAR];
  int symToChar[N_CHAR + 1];
  std::uint32_t symFreq[N_CHAR + 1];
  std::uint32_t symCum[N_CHAR + 1];

  void Start() {
    symCum[N_CHAR] = 0;
    for (int sym = N_CHAR; sym >= 1; --sym) {
      int ch = sym - 1;
      charToSym[ch] = sym;
      symToChar[sym] = ch;
      symFreq[sym] = 1;
      symCum[sym - 1] = symCum[sym] + symFreq[sym];
    }
    symFreq[0] = 0;  // differs from every real frequency: stops the walk below
  }

  void Update(int sym) {
    if (symCum[0] >= MAX_CUM) {
      std::uint32_t c = 0;
      for (int i = N_CHAR; i > 0; --i) {
        symCum[i] = c;
        symFreq[i] = (symFreq[i] + 1) >> 1;
        c += symFreq[i];
      }
      symCum[0] = c;
    }
    int i = sym;
    while (symFreq[i] == symFreq[i - 1]) --i;
    if (i < sym) {
      int chI = symToChar[i];
      int chSym = symToChar[sym];
      symToChar[i] = chSym;
      symToChar[sym] = chI;
      charToSym[chI] = sym;
      charToSym[chSym] = i;
    }
    ++symFreq[i];
    while (--i >= 0) ++symCum[i];
  }
};

// Narrows [low, high) to the share between cumulative counts `upper`
// (the symbol's start) and `lower` (its end) of `total`.
inline void Narrow(std::uint32_t& low, std::uint32_t& high, std::uint32_t upper, std::uint32_t lower,
                   std::uint32_t total) {
  std::uint32_t range = high - low;
  high = low + range * upper / total;
  low += range * lower / total;
}

// ---- encoder -----------------------------------------------------------------

// The encoder's state lives for the whole process: like the published
// program, the ring buffer and the last match position carry over from
// one file to the next.  Bytes left from an earlier file are only compared
// past the end of the input, where matches are cut to the remaining length,
// so they never change the decoded bytes.
struct Encoder {
  std::uint8_t text[N + F - 1];
  int lson[N + 257];
  int rson[N + 257];
  int dad[N + 1];
  int matchPosition;
  int matchLength;
  CharModel model;
  std::uint32_t low, high, pending;
  std::uint32_t bitBuffer, bitMask;
  std::uint32_t codeBytes;
  Sink* out;

  void InitTree() {
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
    for (int i = 0; i < N; ++i) dad[i] = NIL;
  }

  // Inserts the string at r into its tree and finds the longest match
  // (the nearest one among equally long matches).
  void InsertNode(int r) {
    int cmp = 1;
    const std::uint8_t* key = &text[r];
    int p = N + 1 + key[0];
    rson[r] = lson[r] = NIL;
    matchLength = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != NIL) {
          p = rson[p];
        } else {
          rson[p] = r;
          dad[r] = p;
          return;
        }
      } else {
        if (lson[p] != NIL) {
          p = lson[p];
        } else {
          lson[p] = r;
          dad[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < F; ++i) {
        cmp = key[i] - text[p + i];
        if (cmp != 0) break;
      }
      if (i > THRESHOLD) {
        if (i > matchLength) {
          matchPosition = (r - p) & (N - 1);
          matchLength = i;
          if (matchLength >= F) break;
        } else if (i == matchLength) {
          int nearer = (r - p) & (N - 1);
          if (nearer < matchPosition) matchPosition = nearer;
        }
      }
    }
    // A full-length match: r replaces p in the tree.
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p)
      rson[dad[p]] = r;
    else
      lson[dad[p]] = r;
    dad[p] = NIL;
  }

  void DeleteNode(int p) {
    if (dad[p] == NIL) return;
    int q;
    if (rson[p] == NIL) {
      q = lson[p];
    } else if (lson[p] == NIL) {
      q = rson[p];
    } else {
      q = lson[p];
      if (rson[q] != NIL) {
        do q = rson[q];
        while (rson[q] != NIL);
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p)
      rson[dad[p]] = q;
    else
      lson[dad[p]] = q;
    dad[p] = NIL;
  }

  void PutBit(int bit) {
    if (bit) bitBuffer |= bitMask;
    bitMask >>= 1;
    if (bitMask == 0) {
      out->Put(static_cast<std::uint8_t>(bitBuffer));
      ++codeBytes;
      bitBuffer = 0;
      bitMask = 128;
    }
  }

  void Output(int bit) {
    PutBit(bit);
    for (; pending > 0; --pending) PutBit(!bit);
  }

  void Renormalise() {
    for (;;) {
      if (high <= Q2) {
        Output(0);
      } else if (low >= Q2) {
        Output(1);
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        ++pending;
        low -= Q1;
        high -= Q1;
      } else {
        break;
      }
      low += low;
      high += high;
    }
  }

  void EncodeChar(int ch) {
    int sym = model.charToSym[ch];
    Narrow(low, high, model.symCum[sym - 1], model.symCum[sym], model.symCum[0]);
    Renormalise();
    model.Update(sym);
  }

  void EncodePosition(int position) {
    Narrow(low, high, positionCum[position], positionCum[position + 1], positionCum[0]);
    Renormalise();
  }

  void EncodeEnd() {
    ++pending;
    Output(low < Q1 ? 0 : 1);
    for (int i = 0; i < 7; ++i) PutBit(0);  // writes out a partly filled last byte
  }

  // Codes up to t bytes of the source; the number of bytes coded.
  std::uint32_t Run(Source& in, Sink& sink, std::uint32_t t) {
    out = &sink;
    low = 0;
    high = Q4;
    pending = 0;
    bitBuffer = 0;
    bitMask = 128;
    codeBytes = 0;
    if (t == 0) return 0;
    model.Start();
    InitTree();
    std::uint32_t taken = 0;
    auto next = [&](std::uint8_t& c) { return taken < t && in.Next(c) && (++taken, true); };
    int s = 0;
    int r = kBlankFill;
    std::memset(text, ' ', kBlankFill);
    int len = 0;
    std::uint8_t c;
    while (len < F && next(c)) text[r + len++] = c;
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
      if (matchLength > len) matchLength = len;
      if (matchLength <= THRESHOLD) {
        matchLength = 1;
        EncodeChar(text[r]);
      } else {
        EncodeChar(255 - THRESHOLD + matchLength);
        EncodePosition(matchPosition - 1);
      }
      int lastMatchLength = matchLength;
      int i = 0;
      for (; i < lastMatchLength && next(c); ++i) {
        DeleteNode(s);
        text[s] = c;
        if (s < F - 1) text[s + N] = c;
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      while (i++ < lastMatchLength) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    EncodeEnd();
    return taken;
  }
};

Encoder encoder;

// ---- decoder -----------------------------------------------------------------

struct Decoder {
  std::uint8_t text[N];
  CharModel model;
  std::uint32_t low, high, value;
  std::uint32_t inBuffer, inMask;
  int phantomBytes;         // bytes "fetched" after the input was exhausted
  std::uint64_t bitsRead;   // code bits taken, look-ahead included
  std::uint64_t codeBytes;  // real code bytes fetched
  std::int32_t unreported;
  Source* in;

  int GetBit() {
    ++bitsRead;
    inMask >>= 1;
    if (inMask == 0) {
      std::uint8_t b;
      if (in->Next(b)) {
        inBuffer = b;
        ++codeBytes;
        ++unreported;
      } else {
        ++phantomBytes;  // the previous byte's bits are used again
      }
      inMask = 128;
    }
    return (inBuffer & inMask) != 0;
  }

  void Renormalise() {
    for (;;) {
      if (low >= Q2) {
        value -= Q2;
        low -= Q2;
        high -= Q2;
      } else if (low >= Q1 && high <= Q3) {
        value -= Q1;
        low -= Q1;
        high -= Q1;
      } else if (high > Q2) {
        break;
      }
      low += low;
      high += high;
      value = 2 * value + static_cast<std::uint32_t>(GetBit());
    }
  }

  // The share of value in the current range, scaled to `total`.  value
  // always stays inside [low, high), whatever the input bits are.
  std::uint32_t Target(std::uint32_t total) const {
    return ((value - low + 1) * total - 1) / (high - low);
  }

  int DecodeChar() {
    std::uint32_t x = Target(model.symCum[0]);
    int i = 1, j = N_CHAR;
    while (i < j) {
      int k = (i + j) / 2;
      if (model.symCum[k] > x)
        i = k + 1;
      else
        j = k;
    }
    int sym = i;
    Narrow(low, high, model.symCum[sym - 1], model.symCum[sym], model.symCum[0]);
    Renormalise();
    int ch = model.symToChar[sym];
    model.Update(sym);
    return ch;
  }

  int DecodePosition() {
    std::uint32_t x = Target(positionCum[0]);
    int i = 1, j = N;
    while (i < j) {
      int k = (i + j) / 2;
      if (positionCum[k] > x)
        i = k + 1;
      else
        j = k;
    }
    int position = i - 1;
    Narrow(low, high, positionCum[position], positionCum[position + 1], positionCum[0]);
    Renormalise();
    return position;
  }

  void Report(ProgressProc progress, bool final) {
    if (progress != nullptr && (unreported > kProgressStep || (final && unreported > 0))) {
      progress(unreported);
      unreported = 0;
    }
  }

  DecodeStatus Run(Source& source, Sink& out, ProgressProc progress) {
    in = &source;
    low = 0;
    high = Q4;
    value = 0;
    inBuffer = 0;
    inMask = 1;  // the first bit read fetches a byte
    phantomBytes = 0;
    bitsRead = 0;
    codeBytes = 0;
    unreported = 0;
    std::uint32_t t = 0;
    for (int k = 0; k < 4; ++k) {
      std::uint8_t b;
      if (!in->Next(b)) {
        Report(progress, true);
        return DecodeStatus::truncated;
      }
      ++unreported;
      t |= static_cast<std::uint32_t>(b) << (8 * k);
    }
    if (t > 0) {
      for (int k = 0; k < 17; ++k) value = 2 * value + static_cast<std::uint32_t>(GetBit());
      model.Start();
      std::memset(text, ' ', kBlankFill);
      int r = kBlankFill;
      std::uint32_t count = 0;
      while (count < t) {
        int c = DecodeChar();
        int from = 0, copy = 1;
        if (c >= 256) {
          from = (r - DecodePosition() - 1) & (N - 1);
          copy = c - 255 + THRESHOLD;
        }
        if (phantomBytes > kMaxPhantomBytes) return DecodeStatus::truncated;
        if (static_cast<std::uint32_t>(copy) > t - count) return DecodeStatus::damaged;
        if (c < 256) {
          out.Put(static_cast<std::uint8_t>(c));
          text[r] = static_cast<std::uint8_t>(c);
          r = (r + 1) & (N - 1);
        } else {
          for (int k = 0; k < copy; ++k) {
            std::uint8_t b = text[(from + k) & (N - 1)];
            out.Put(b);
            text[r] = b;
            r = (r + 1) & (N - 1);
          }
        }
        count += static_cast<std::uint32_t>(copy);
        Report(progress, false);
      }
      // The encoder writes two bits more than the coder shifted, then
      // fills the last byte; the decoder has read 17 bits ahead of its
      // shifts.  So a sound body has exactly this many code bytes.
      std::uint64_t required = (bitsRead - 15 + 7) / 8;
      if (codeBytes < required) return DecodeStatus::truncated;
      if (codeBytes > required) return DecodeStatus::damaged;
    }
    // Every byte of a sound body belongs to its code.
    std::uint8_t extra;
    if (in->Next(extra)) return DecodeStatus::damaged;
    Report(progress, true);
    return DecodeStatus::ok;
  }
};

Decoder decoder;
ProgressProc progressProc = nullptr;

}  // namespace

void Init() {
  NC_INIT_ONCE();
  DepIO::Init();
  StartPositionModel();
  progressProc = nullptr;
}

void SetProgressProc(ProgressProc proc) { progressProc = proc; }

std::int32_t LzariEncode(DepIO::File in, DepIO::File out, std::uint32_t length) {
  std::int32_t start = DepIO::GetPos(out);
  FileSink sink(out);
  PutLength(sink, length);
  FileSource source(in, length);
  std::uint32_t coded = encoder.Run(source, sink, length);
  sink.Flush();
  if (coded != length) {
    // The input ended early: the length field names the bytes coded.
    std::int32_t end = DepIO::GetPos(out);
    DepIO::SetPos(out, start);
    std::uint8_t field[4];
    for (int k = 0; k < 4; ++k) field[k] = static_cast<std::uint8_t>(coded >> (8 * k));
    DepIO::WriteBlock(out, field, 4);
    DepIO::SetPos(out, end);
  }
  return static_cast<std::int32_t>(4 + encoder.codeBytes);
}

void LzariDecode(DepIO::File in, DepIO::File out, std::int32_t limit) {
  std::int32_t start = DepIO::GetPos(in);
  FileSource source(in, limit);
  FileSink sink(out);
  DecodeStatus status = decoder.Run(source, sink, progressProc);
  sink.Flush();
  // The message names the file whose body it is.
  if (status == DecodeStatus::truncated) DepIO::Error(kTruncatedMessage, " File: ", DepIO::NameOf(out) + ".");
  if (status == DecodeStatus::damaged) DepIO::Error(kDamagedMessage, " File: ", DepIO::NameOf(out) + ".");
  DepIO::SetPos(in, static_cast<std::int32_t>(start + source.consumed()));
}

std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> input) {
  std::vector<std::uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  MemorySink sink(out);
  std::uint32_t t = static_cast<std::uint32_t>(input.size());
  PutLength(sink, t);
  MemorySource source(input);
  encoder.Run(source, sink, t);
  return out;
}

DecodeStatus Decode(std::span<const std::uint8_t> body, std::vector<std::uint8_t>& output) {
  output.clear();
  MemorySource source(body);
  MemorySink sink(output);
  return decoder.Run(source, sink, nullptr);
}

}  // namespace Packer
