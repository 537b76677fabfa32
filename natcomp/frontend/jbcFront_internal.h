// Helpers shared by the sources of the class builder.
#pragma once

#include <string_view>
#include <vector>

#include "natcomp/frontend/jbcFront.h"

namespace jbcFront::detail {

using pcK::struct_rec;

// The text of a string (the empty text for NIL).
std::span<const char> Text(const nc::String& s);
bool TextIs(const nc::String& s, std::string_view text);
bool SameText(const nc::String& a, const nc::String& b);
// Module-table entry n, which must exist.
object_rec* Module(std::int32_t n);
// The name of Class entry `classEntry` of the class's pool.
nc::String ClassNameAt(ClassInfo* cls, std::uint16_t classEntry);
// The first attribute of the list whose name is `name`, NIL when none.
const JavaClassParser::AttributeInfo* LookupAttribute(ClassInfo* cls,
                                                      const std::vector<JavaClassParser::AttributeInfo>& attributes,
                                                      std::string_view name);
// A new object of the current module with name, second text (descriptor),
// tags and access flags; declared in `scope` when one is given.
object_rec* NewMember(std::uint8_t mode, const nc::String& name, const nc::String& second, std::uint32_t flags,
                      struct_rec* scope);
// The access-flag bits that the object's kind keeps, plus 0x40000.
void SetAccess(object_rec* o, std::uint32_t flags);
bool NotPrivate(std::uint32_t flags);
// Links o after the last object of the module type's member list, with the
// store's current level and host.
void AppendMember(struct_rec* moduleType, object_rec* o);
// The hook's module number for the class; a class it cannot provide is an
// internal failure.
std::int32_t Import(JUtil::ImportProc hook, const nc::String& name, std::uint8_t level);

}  // namespace jbcFront::detail
