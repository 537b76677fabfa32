// The named registry of the back end's plug-in formats.
//
// A kind is a named list of items with one current item.  The root kind
// "registry" holds every kind; object formats register in "objFormat",
// debug-information formats in "dbgFormat".  Names are kept in upper case
// and cut to 32 characters; the item registered last under a name hides
// the earlier ones.  Items belong to whoever registers them: the registry
// only links them.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "natcomp/util/Heap.h"

namespace Registry {

constexpr int kNameLength = 32;

// A named entry: the base of everything that is registered.
class item_rec : public nc::Managed {
public:
  // NUL-terminated when shorter than 32 characters, unterminated at 32.
  std::array<char, kNameLength> name{};
  item_rec* next = nullptr;

  // The stored name as text (at most 32 characters).
  std::string_view Name() const;
};

// A kind: a list of items and its current item.
class list_rec : public item_rec {
public:
  item_rec* items = nullptr;
  item_rec* current = nullptr;

  // The first item whose stored name equals `name` cut to 32 characters and
  // in upper case; nullptr when there is none.
  virtual item_rec* Find(std::string_view name);
  // Stores the name (cut, upper case) in the item and puts it at the head.
  virtual void Add(std::string_view name, item_rec* item);
};

// The root kind; every kind is one of its items.
list_rec* Root();

// Creates a kind without items and adds it to the root.
void RegistryNewKind(std::string_view kind);
void RegistryAdd(std::string_view kind, std::string_view name, item_rec* item);
// The current item becomes the one of that name, or none.
void RegistrySelect(std::string_view kind, std::string_view name);
bool RegistryHas(std::string_view kind, std::string_view name);
item_rec* RegistryCurrent(std::string_view kind);

// Selects the item named by the equation's value (upper-cased in place in
// the configuration), or `deflt` when the equation has no usable value;
// warning 434 when the value names no usable item.  `validator`, when
// present, must also know the name.  Answers the kind's current item.
item_rec* RegistrySelectFromEquation(std::string_view equation, std::string_view deflt,
                                     std::string_view kind, list_rec* validator);

void Init();

}  // namespace Registry
