// Object attributes: one 32-bit word per object of every module, kept by
// module number and object number while the option DROP is on, so that
// marks survive the dropping and re-reading of a module's members.  Only
// modules read from symbol files have a table: a module built in memory is
// never dropped, its objects carry no numbers, and its attributes read as
// none set (as with DROP off).
#include "natcomp/model/pcO.h"

namespace pcO {

using namespace pcK;

bool attributesOn = false;
std::vector<std::vector<std::uint32_t>> attrTables;

namespace {

// The table of module n, NIL when it has none.
std::vector<std::uint32_t>* TableOf(std::int32_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= attrTables.size()) return nullptr;
  auto& t = attrTables[static_cast<std::size_t>(n)];
  return t.empty() ? nullptr : &t;
}

// The word of object number k of module n; the table must exist.
std::uint32_t& WordOf(std::int32_t n, std::int32_t k) {
  std::vector<std::uint32_t>* t = nc::Nil(TableOf(n));
  return (*t)[static_cast<std::size_t>(nc::Idx(k + 4, t->size()))];
}

}  // namespace

bool GetObjAttr(object_rec* obj, std::int32_t b) {
  if (!attributesOn || b < 0 || b >= 32) return false;
  return (GetObjAttrs(obj) & (1u << b)) != 0;
}

std::uint32_t GetObjAttrs(object_rec* obj) {
  nc::Nil(obj);
  if (!attributesOn || TableOf(obj->mno) == nullptr) return 0;
  return WordOf(obj->mno, obj->number);
}

void SetObjAttr(object_rec* obj, std::int32_t b) {
  nc::Nil(obj);
  SetObjAttrByNo(obj->mno, obj->number, b);
}

void SetObjAttrByNo(std::int32_t n, std::int32_t k, std::int32_t b) {
  if (!attributesOn || TableOf(n) == nullptr) return;
  WordOf(n, k) |= 1u << nc::Idx(b, 32);
}

void SetObjAttrs(object_rec* obj, std::uint32_t word) {
  nc::Nil(obj);
  if (attributesOn && TableOf(obj->mno) != nullptr) WordOf(obj->mno, obj->number) = word;
}

void OrObjAttrs(object_rec* obj, std::uint32_t mask) {
  nc::Nil(obj);
  if (attributesOn && TableOf(obj->mno) != nullptr) WordOf(obj->mno, obj->number) |= mask;
}

void MaskAllObjAttrs(std::uint32_t mask) {
  for (auto& table : attrTables)
    for (std::uint32_t& w : table) w &= mask;
}

void NoteInlinedCall(object_rec* caller, object_rec* callee) {
  nc::Nil(caller);
  nc::Nil(callee);
  if (!attributesOn) return;
  auto reader = [](std::int32_t n) -> SymReader_desc* {
    if (n < 0 || static_cast<std::size_t>(n) >= symIO.size()) return nullptr;
    SymIO_desc* e = symIO[static_cast<std::size_t>(n)];
    if (e == nullptr || nc::Is<SymWriter_desc>(e)) return nullptr;
    return nc::Guard<SymReader_desc>(e);
  };
  SymReader_desc* rc = reader(caller->mno);
  SymReader_desc* re = reader(callee->mno);
  if (rc == nullptr || re == nullptr) return;
  std::int32_t ec = FindProcEntry(rc, caller);
  std::int32_t ee = FindProcEntry(re, callee);
  if (ec <= 0 || ee <= 0) return;
  if (nc::Nil(rc->procTable[static_cast<std::size_t>(ec)])->locked) LockImports(re, ee);
}

}  // namespace pcO
