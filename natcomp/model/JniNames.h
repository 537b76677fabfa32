// Java Native Interface names: the escaped form of class and member names
// and the descriptors of types and method signatures.
//
// The external symbol names of the back end (ObjNames) and the object
// store's names of array classes are built from these.  Text is appended
// to caller-supplied character buffers; appending stops at the buffer's end
// and a NUL follows when there is room.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "natcomp/model/pcK.h"

namespace JniNames {

// The class name of module mno; an internal failure for the missing-module
// number or a number outside the module table.
std::string_view ClassName(std::int32_t mno);
// Appends the JNI descriptor of a type or of a method signature.  Plain:
// "(" parameters ")" result, with "/" in class names; escaped: the
// parameters only, in the form used inside symbol names.
void AppendJniSignature(pcK::struct_rec* type, bool escaped, std::span<char> buffer);
// Appends a text in escaped form: "_" -> "_1", "/" and "." -> "_".
void AppendJniEscaped(std::span<char> buffer, std::string_view text);
// Appends the class name of a module, escaped or as it stands.
void AppendClassName(std::int32_t mno, std::span<char> buffer, bool escaped);

void Init();

}  // namespace JniNames
