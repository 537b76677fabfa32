// External symbol names.
//
// Every symbol that generated code, run-time class descriptors and object
// files refer to is named here from the compiler object it stands for.
// Class members get class-qualified names built from a kind digit, the
// class name and the member name, escaped after the Java Native Interface
// naming scheme; objects of certain languages (the run-time routines among
// them) keep their plain names, some with stdcall decoration.  The module
// also builds the names of debug information, the class names of object
// file import and export records.  The JNI escaping and descriptors come
// from JniNames, which the object store uses too.
//
// Names are built into caller-supplied character buffers; appending stops
// at the buffer's end and a NUL follows when there is room.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/model/pcK.h"
#include "natcomp/util/Str.h"

namespace ObjNames {

// The external symbol name of an object.
void MakeObjName(pcK::object_rec* obj, std::span<char> buffer);
// The name of an object in the debug information of the class module
// `module`: "BEGIN" for the module itself, a type of another class after
// that class's name.
void MakeDebugName(const pcK::object_rec* module, pcK::object_rec* obj, std::span<char> buffer);
// The object's class name with "/", "\" and "." turned into backquotes.
nc::String QuoteModuleName(pcK::object_rec* obj);
// The class name with "/" turned into ".".
nc::String DottedModuleName(std::int32_t mno);
// The buffer becomes the class name in escaped form.
void ModuleSegmentName(std::int32_t mno, std::span<char> buffer);
// Whether the text is a non-empty run of A-Z, a-z, 0-9, "_", "@" and "$".
bool IsPlainIdent(std::span<const char> text);
// Puts "_" in front and "@" with the stack-parameter bytes behind the name
// of a procedure or module, when GEN_STDCALL_MANGLE is on.
void StdcallDecorate(pcK::object_rec* obj, std::span<char> buffer);

void Init();

}  // namespace ObjNames
