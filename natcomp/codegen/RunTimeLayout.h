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

// The word below the descriptor word of an object the compiler places itself.
inline constexpr std::int32_t kHeaderZero = -8;
// The level word of an array: (levels << 16) + kArrayLevelTag.
inline constexpr std::int32_t kArrayLevelTag = 6;
inline constexpr std::int32_t ArrayLevelWord(std::int32_t levels) { return (levels << 16) + kArrayLevelTag; }
// The bytes a stack array takes besides its elements, and where the object
// lies in the area.
inline constexpr std::int32_t kArrayExtraSize = 24;
inline constexpr std::int32_t kStackObjectBias = 8;
// The longest array that a procedure allocates on its stack.
inline constexpr std::int32_t kStackArrayLimit = 512;

// A class descriptor: the class's level, the descriptors of its base
// classes at levels 1 .. 6 (level L at kDescLevel + 4 L), the table of
// deeper base classes (level L at 4 (L - 7) of it), the interface tables,
// and the method table (virtual slot k at kDescMethods + 4 k; the natives
// of a class linked at run time follow its virtual slots).
//
// The class-descriptor writer leaves some of these words for the run-time
// library to finish when it registers the class.  As written, each display
// entry (levels 1 .. 6, and each entry of the deeper table) holds the
// 16-bit type-descriptor number of the base class followed by a 16-bit 0,
// and the words at kDescDeepBases and kDescInterfaces hold offsets counted
// from the descriptor's address (0 for none).  Registration replaces each
// display entry by that class's descriptor address and each non-zero
// offset by the descriptor's address plus the offset, so that generated
// code finds addresses there.
inline constexpr std::int32_t kDescLevel = 80;
inline constexpr std::int32_t kDescInlineLevels = 6;
inline constexpr std::int32_t kDescDeepBases = 108;
inline constexpr std::int32_t kDescInterfaces = 0x74;
inline constexpr std::int32_t kDescMethods = 0x9C;

// The environment block: a word tested after every native call (not zero:
// the native left an exception), a word saved and restored around it.
inline constexpr std::int32_t kEnvNativeExit = 4;
inline constexpr std::int32_t kEnvNativeFrame = 20;
// The head of the chain of frame records.
inline constexpr std::int32_t kEnvFrameChain = 0x30;
// A frame record: the frame's address, then the previous chain head.
inline constexpr std::int32_t kFrameRecordSize = 8;
inline constexpr std::int32_t kFrameRecordFrame = 0;
inline constexpr std::int32_t kFrameRecordPrev = 4;
// The frame address a frame record holds lies this far above the frame base.
inline constexpr std::int32_t kFrameRecordBias = 8;
// A word the lowering passes read through an address (load_word_20).
inline constexpr std::int32_t kWord20 = 20;

// Exception blocks and monitors.  The environment block: a word cleared when
// a trap frame is linked in, the thread's lock token, the head of the chain
// of trap frames and lock records.
inline constexpr std::int32_t kEnvTrapCleared = 4;
inline constexpr std::int32_t kEnvLockToken = 8;
inline constexpr std::int32_t kEnvTrapChain = 0x28;
// A trap frame: the link, a word set to 0 when linked in, the jump buffer.
inline constexpr std::int32_t kTrapFrameSize = 32;
inline constexpr std::int32_t kTrapFrameLink = 0;
inline constexpr std::int32_t kTrapFrameCleared = 4;
inline constexpr std::int32_t kTrapFrameJumpBuffer = 8;
// A lock record: the link and the locked object.
inline constexpr std::int32_t kLockRecordSize = 8;
inline constexpr std::int32_t kLockRecordLink = 0;
inline constexpr std::int32_t kLockRecordObject = 4;
// An object's lock word (0 when unlocked, else the owner's token); bit 0 of
// its header word sends an unlock to the run-time library.
inline constexpr std::int32_t kObjLockWord = 0;
inline constexpr std::int32_t kObjHeaderWord = -8;

// An interface reference (64 bits): the object in the low word, the
// interface's method table for the object's class in the high word.
inline constexpr std::int32_t kFakeTableWord = 4;

}  // namespace rtLayout
