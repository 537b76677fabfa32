// The words of run-time objects that generated code reads and writes.
//
// The run-time library fixes where an object keeps its class descriptor,
// where an array keeps its length and elements, and where the environment
// block keeps the head of the frame chain.  Expression translation, call
// translation and the class-descriptor writer all address these words; they
// are named here once.
#pragma once

#include <cstdint>

namespace rtLayout {

// The class descriptor's address: the word before the object.
inline constexpr std::int32_t kDescWord = -4;
// An array object: the level word, the length of the outermost dimension,
// the element type's descriptor, then the elements.
inline constexpr std::int32_t kArrayLevelWord = 4;
inline constexpr std::int32_t kArrayLength = 8;
inline constexpr std::int32_t kArrayElemDesc = 12;
inline constexpr std::int32_t kArrayElements = 16;
// An array with n dimensions keeps the length of dimension d at 8 * (n - d)
// and the byte size of that dimension's elements 4 bytes above.
inline constexpr std::int32_t ArrayLengthOffset(std::int32_t n, std::int32_t d) { return 8 * (n - d); }
inline constexpr std::int32_t ArrayElemSizeOffset(std::int32_t n, std::int32_t d) { return 8 * (n - d) + 4; }
// An array constant placed in data: its header before the elements.
inline constexpr std::int32_t kConstArrayHeader = 16;

// The environment block: the head of the chain of frame records.
inline constexpr std::int32_t kEnvFrameChain = 0x30;
// A frame record: the frame's address, then the previous chain head.
inline constexpr std::int32_t kFrameRecordSize = 8;
inline constexpr std::int32_t kFrameRecordFrame = 0;
inline constexpr std::int32_t kFrameRecordPrev = 4;
// The frame address a frame record holds lies this far above the frame base.
inline constexpr std::int32_t kFrameRecordBias = 8;
// A word the lowering passes read through an address (load_word_20).
inline constexpr std::int32_t kWord20 = 20;

}  // namespace rtLayout
