// The LZARI codec of compressed packages: LZSS over a 4096-byte ring buffer
// with binary search trees, whose literals, match lengths and match
// positions are coded by an adaptive arithmetic coder.  A stream is the
// 4-byte little-endian uncompressed length followed by the code bits, most
// significant bit first; streams are bit-compatible with the published
// LZARI program (N 4096, F 60, THRESHOLD 2).
//
// The decoder trusts no length it reads: a body that ends before its code
// does, a match that would run past the stated length, or bytes left over
// after the last symbol are reported instead of written as a file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "deploy/common/DepIO.h"

namespace Packer {

void Init();

// Writes `length` as 4 bytes, then the code of the next `length` bytes of
// `in`; the number of bytes written (4 + code bytes).  Should the input end
// early, the length field is corrected to the bytes actually coded.
std::int32_t LzariEncode(DepIO::File in, DepIO::File out, std::uint32_t length);

// Decodes one body of `limit` bytes from the current position of `in` into
// `out`, reading no byte past the limit, and leaves `in` positioned right
// after the body.  A truncated or damaged body is a fatal error.
void LzariDecode(DepIO::File in, DepIO::File out, std::int32_t limit);

// Receives the number of input bytes the decoder consumed since its last
// call: whenever more than 256 have gathered (after the symbol in hand is
// written), and once more at the end for any remainder.  nullptr: none.
using ProgressProc = void (*)(std::int32_t consumed);
void SetProgressProc(ProgressProc proc);

// The same codec over memory, for callers that hold the bytes themselves.
enum class DecodeStatus {
  ok,
  truncated,  // the body ends before the code does (or before its length field)
  damaged,    // a match runs past the stated length, or bytes follow the code
};
std::vector<std::uint8_t> Encode(std::span<const std::uint8_t> input);
DecodeStatus Decode(std::span<const std::uint8_t> body, std::vector<std::uint8_t>& output);

// The fatal messages of LzariDecode.
inline constexpr char kTruncatedMessage[] = "Unexpected end of compressed data in package.";
inline constexpr char kDamagedMessage[] = "Damaged compressed data in package.";

}  // namespace Packer
