#include "natcomp/emit/Registry.h"

#include <cstring>
#include <string>

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace Registry {

namespace {


list_rec* root = nullptr;

// A name as the registry keeps it: upper case, at most 32 characters.
std::array<char, kNameLength> Normalize(std::string_view name) {
  std::array<char, kNameLength> out{};
  std::size_t n = name.size() < kNameLength ? name.size() : kNameLength;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    if (c == '\0') break;
    out[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool SameName(const std::array<char, kNameLength>& a, const std::array<char, kNameLength>& b) {
  for (int i = 0; i < kNameLength; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

list_rec* KindOf(std::string_view kind) {
  item_rec* it = Root()->Find(kind);
  NC_ASSERT_CODE(it != nullptr, nc::kAssertBackEnd);
  list_rec* list = dynamic_cast<list_rec*>(it);
  NC_ASSERT_CODE(list != nullptr, nc::kAssertBackEnd);
  return list;
}

}  // namespace

std::string_view item_rec::Name() const {
  return {name.data(), strnlen(name.data(), name.size())};
}

item_rec* list_rec::Find(std::string_view name) {
  auto key = Normalize(name);
  for (item_rec* it = items; it != nullptr; it = it->next)
    if (SameName(it->name, key)) return it;
  return nullptr;
}

void list_rec::Add(std::string_view name, item_rec* item) {
  nc::Nil(item);
  item->name = Normalize(name);
  item->next = items;
  items = item;
}

list_rec* Root() {
  Init();
  return root;
}

void RegistryNewKind(std::string_view kind) {
  list_rec* list = nc::New<list_rec>();
  Root()->Add(kind, list);
}

void RegistryAdd(std::string_view kind, std::string_view name, item_rec* item) {
  KindOf(kind)->Add(name, item);
}

void RegistrySelect(std::string_view kind, std::string_view name) {
  list_rec* list = KindOf(kind);
  list->current = list->Find(name);
}

bool RegistryHas(std::string_view kind, std::string_view name) {
  return KindOf(kind)->Find(name) != nullptr;
}

item_rec* RegistryCurrent(std::string_view kind) { return KindOf(kind)->current; }

namespace {

// The position of the class being compiled, or the null position.
xiEnv::TPOS CurrentModulePos() {
  std::int32_t m = pcK::cur_mod;
  if (m >= 0 && m < pcK::mod_cnt && static_cast<std::size_t>(m) < pcK::mods.size() &&
      pcK::mods[m] != nullptr)
    return pcK::mods[m]->pos;
  return xiEnv::nullPos;
}

constexpr int kWarnBadEquation = 434;

}  // namespace

item_rec* RegistrySelectFromEquation(std::string_view equation, std::string_view deflt,
                                     std::string_view kind, list_rec* validator) {
  std::string select(deflt.substr(0, kNameLength));
  std::string eq(equation);
  nc::String value;
  nc::Nil(xiEnv::config)->EquationValue({eq.c_str(), eq.size() + 1}, value);
  if (value && value->TextLength() > 0) {
    xiEnv::CapString(value);
    std::string_view text = value->Text();
    if (text != deflt) {
      if ((validator == nullptr || validator->Find(text) != nullptr) && RegistryHas(kind, text)) {
        select = std::string(text.substr(0, kNameLength));
      } else {
        std::string def(deflt);
        nc::Nil(xiEnv::errors)->WarningMsg(CurrentModulePos(), kWarnBadEquation, nc::Args{eq, def});
      }
    }
  }
  RegistrySelect(kind, select);
  return RegistryCurrent(kind);
}

void Init() {
  NC_INIT_ONCE();
  xiEnv::Init();
  root = nc::New<list_rec>();
  root->name = Normalize("registry");
}

}  // namespace Registry
