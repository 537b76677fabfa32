// The compile-annotation store: per-method options (on or off) and
// equations (a name bound to a list of names), and a global section of
// equations, which other passes consult before they inline a call, drop a
// check or remove a class.  In this library nothing fills the store, so
// every query gives its absent answer; the structures and queries are what
// the callers are written against.
#pragma once

#include <cstdint>
#include <span>

#include "natcomp/util/Heap.h"
#include "natcomp/util/Str.h"

namespace pcJCA {

class STRLIST : public nc::Managed {
public:
  nc::String name;
  STRLIST* next = nullptr;
};

class JCAOPTION : public nc::Managed {
public:
  nc::String name;
  bool on = false;
  JCAOPTION* next = nullptr;
};

class JCAEQ : public nc::Managed {
public:
  nc::String name;
  STRLIST* values = nullptr;
  JCAEQ* next = nullptr;
};

// One annotation node: a method ('m') or the global section ('g').
class JCATREE : public nc::Managed {
public:
  std::uint32_t hash = 0;  // 12-bit hash of the name
  char section = 'm';
  nc::String name;
  JCAOPTION* options = nullptr;
  JCAEQ* equations = nullptr;
  JCATREE* left = nullptr;    // smaller hash
  JCATREE* right = nullptr;   // larger hash
  JCATREE* middle = nullptr;  // same hash, other section or name
};

extern JCATREE* root;

// The 12-bit hash of a name.
std::uint32_t Hash(std::span<const char> name);
// The node of that section and name; made (and linked where the search
// ended) when absent and `create` holds.  Section 'g' answers the global
// node when one is set.
JCATREE* FindJcaNode(char section, std::span<const char> name, bool create);
// The values of the node's first equation of that name; NIL when none.
STRLIST* GetJcaEquation(JCATREE* node, std::span<const char> name);
// -1 not given, 1 on, 0 off (the node's first option of that name).
std::int32_t GetJcaOption(JCATREE* node, std::span<const char> name);
bool InStrList(STRLIST* list, std::span<const char> name);
bool InJcaList(std::span<const char> name);
// Validates every node against the loaded classes, printing warnings
// through the information channel.
void JCACheck();

void Init();

}  // namespace pcJCA
