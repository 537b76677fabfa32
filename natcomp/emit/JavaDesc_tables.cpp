// Tables of the class descriptor derived from the member lists: the
// parameter words of a method, the table of non-virtual procedures and the
// native methods.
#include "natcomp/emit/JavaDesc_internal.h"

namespace JavaDesc {

std::uint8_t ParameterWords(pcK::object_rec* method) {
  std::int32_t words = 0;
  for (pcK::object_rec* p = nc::Nil(method->type)->members; p != nullptr; p = p->next) {
    JD_ASSERT(p->mode == pcK::ob_var);
    switch (nc::Nil(p->type)->mode) {
      case pcK::ty_shortint:
      case pcK::ty_integer:
      case pcK::ty_longint:
      case pcK::ty_real:
      case pcK::ty_boolean:
      case pcK::ty_char:
      case pcK::ty_uchar:
      case pcK::ty_pointer: words += 1; break;
      case pcK::ty_longlongint:
      case pcK::ty_longreal: words += 2; break;
      default: JD_ASSERT(false);
    }
  }
  JD_ASSERT(words < 256);
  return static_cast<std::uint8_t>(words);
}

SprocTable BuildSprocTable(const MemberList& staticMethods, const MemberList& instanceMethods) {
  SprocTable table;
  std::size_t s = staticMethods.size();
  table.entries = staticMethods;
  for (pcK::object_rec* m : instanceMethods) {
    std::int32_t n = MethodNumber(m);
    if (n >= 0) continue;
    std::size_t at = static_cast<std::size_t>(-n) - (s > 0 ? 0 : 1);
    if (at >= table.entries.size()) table.entries.resize(at + 1, nullptr);
    JD_ASSERT(table.entries[at] == nullptr);
    table.entries[at] = m;
  }
  table.addend = s == 0 && !table.entries.empty() ? -4 : 0;
  return table;
}

MemberList CollectNativeMethods(pcK::struct_rec* moduleType) {
  MemberList list;
  for (pcK::object_rec* o = moduleType->members; o != nullptr; o = o->next) {
    if (o->mode != pcK::ob_eproc || (o->xtags & kNative) == 0) continue;
    std::int32_t k = MethodNumber(o);
    JD_ASSERT(k >= 0);
    auto at = static_cast<std::size_t>(k);
    if (at >= list.size()) list.resize(at + 1, nullptr);
    JD_ASSERT(list[at] == nullptr);
    list[at] = o;
  }
  for (pcK::object_rec* o : list) JD_ASSERT(o != nullptr);
  return list;
}

}  // namespace JavaDesc
