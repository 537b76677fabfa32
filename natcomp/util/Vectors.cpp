#include "natcomp/util/Vectors.h"

#include <cstdio>

#include "natcomp/util/Module.h"

namespace Vectors {

void Init() {
  NC_INIT_ONCE();
  Objects::Init();
}

namespace {

// The translator's report of a pop from an empty operand stack.
[[noreturn]] void StackBalanceFailure(int line) {
  std::fputs("\nInternal ERROR: bad bytecode stack balance decompilation\n", stdout);
  std::fflush(stdout);
  nc::AssertFailed(__FILE__, line, nc::kAssertDefault);
}

}  // namespace

ObjectArray& VectorDesc::Items() { return *nc::Nil(items ? &*items : nullptr); }

Object& VectorDesc::Place(std::int32_t index) {
  ObjectArray& a = Items();
  return a[static_cast<std::size_t>(nc::Idx(index, a.size()))];
}

nc::String VectorDesc::ToString() {
  Objects::StringBufferDesc* b = Objects::NewStringBuffer();
  b->AppendChar('[');
  for (std::int32_t i = 0; i < count; ++i) {
    if (i > 0) b->AppendArray(nc::Chars(", "));
    b->AppendString(Objects::ObjToStr(Place(i)));
  }
  b->AppendChar(']');
  return b->ToString();
}

bool VectorDesc::Equals(Objects::ObjectDesc* other) {
  auto* v = dynamic_cast<VectorDesc*>(nc::Nil(other));
  if (v == nullptr || v->count != count) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (Place(i) != v->Place(i)) return false;
  }
  return true;
}

void VectorDesc::Copy(Objects::ObjectDesc* from) {
  auto* v = dynamic_cast<VectorDesc*>(from);
  if (v == nullptr || v == this) return;
  if (Capacity() < v->count) items.emplace(static_cast<std::size_t>(v->count), nullptr);
  for (std::int32_t i = 0; i < v->count; ++i) Place(i) = v->Place(i);
  // No element of the old contents stays behind the new ones.
  if (items) {
    for (std::size_t i = static_cast<std::size_t>(v->count); i < items->size(); ++i) (*items)[i] = nullptr;
  }
  count = v->count;
  increment = v->increment;
}

void VectorDesc::Init() { InitCapacityIncr(10, 0); }

Objects::ObjectDesc* VectorDesc::NewEmpty() const { return nc::New<VectorDesc>(); }

void VectorDesc::RemoveAll() {
  if (items) std::fill(items->begin(), items->end(), nullptr);
  count = 0;
}

bool VectorDesc::RemoveElement(Object obj) {
  const std::int32_t i = IndexOf(obj);
  if (i < 0) return false;
  RemoveElementAt(i);
  return true;
}

void VectorDesc::AddElement(Object obj) {
  EnsureCapacity(count + 1);
  Place(count) = obj;
  ++count;
}

void VectorDesc::InsertElementAt(Object obj, std::int32_t index) {
  EnsureCapacity(count + 1);
  Place(index);  // the index must lie inside the array
  for (std::int32_t i = count - 1; i >= index; --i) Place(i + 1) = Place(i);
  ++count;
  Place(index) = obj;
}

void VectorDesc::RemoveElementAt(std::int32_t index) {
  if (index < 0 || count == 0) StackBalanceFailure(__LINE__);
  NC_ASSERT(index < count);
  for (std::int32_t i = index + 1; i < count; ++i) Place(i - 1) = Place(i);
  --count;
  Place(count) = nullptr;
}

void VectorDesc::SetElementAt(Object obj, std::int32_t index) { Place(index) = obj; }

Object VectorDesc::LastElement() { return count == 0 ? nullptr : Place(count - 1); }

Object VectorDesc::FirstElement() { return count == 0 ? nullptr : Place(0); }

Object VectorDesc::At(std::int32_t index) { return Place(index); }

std::int32_t VectorDesc::LastIndexOf(Object obj) { return LastIndexOfFrom(obj, count - 1); }

std::int32_t VectorDesc::LastIndexOfFrom(Object obj, std::int32_t index) {
  if (obj == nullptr) return -1;
  for (std::int32_t i = index; i >= 0; --i) {
    if (obj->Equals(Place(i))) return i;
  }
  return -1;
}

bool VectorDesc::Contains(Object obj) { return IndexOfFrom(obj, 0) >= 0; }

std::int32_t VectorDesc::IndexOf(Object obj) { return IndexOfFrom(obj, 0); }

std::int32_t VectorDesc::IndexOfFrom(Object obj, std::int32_t index) {
  if (obj == nullptr) return -1;
  for (std::int32_t i = index; i < count; ++i) {
    if (obj->Equals(Place(i))) return i;
  }
  return -1;
}

bool VectorDesc::IsEmpty() { return count == 0; }

std::int32_t VectorDesc::Size() { return count; }

std::int32_t VectorDesc::Capacity() { return items ? static_cast<std::int32_t>(items->size()) : 0; }

void VectorDesc::SetSize(std::int32_t n) {
  NC_ASSERT(n >= 0);
  if (n > count) {
    EnsureCapacity(n);
  } else if (items) {
    for (std::size_t i = static_cast<std::size_t>(n); i < items->size(); ++i) (*items)[i] = nullptr;
  }
  count = n;
}

// Grows by `increment` (or doubles), at least to n; a vector without an
// element array starts one of n places.
void VectorDesc::EnsureCapacity(std::int32_t n) {
  const std::int64_t capacity = Capacity();
  if (capacity >= n) return;
  std::int64_t grown = increment != 0 ? capacity + increment : 2 * capacity;
  if (grown < n) grown = n;
  NC_ASSERT(grown <= INT32_MAX);
  ObjectArray fresh(static_cast<std::size_t>(grown), nullptr);
  for (std::int32_t i = 0; i < count; ++i) fresh[static_cast<std::size_t>(i)] = Place(i);
  items = std::move(fresh);
}

void VectorDesc::TrimToSize() {
  if (count == 0) {
    items.emplace(1, nullptr);
  } else if (Capacity() > count) {
    ObjectArray& a = Items();
    a.resize(static_cast<std::size_t>(count));
    a.shrink_to_fit();
  }
}

void VectorDesc::CopyInto(std::span<Object> array) {
  const std::int32_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(array.size()));
  for (std::int32_t i = 0; i < n; ++i) array[static_cast<std::size_t>(i)] = Place(i);
}

void VectorDesc::InitCapacity(std::int32_t n) { InitCapacityIncr(n, 0); }

void VectorDesc::InitCapacityIncr(std::int32_t n, std::int32_t incr) {
  if (n <= 0 || incr < 0) return;
  items.emplace(static_cast<std::size_t>(n), nullptr);
  increment = incr;
  count = 0;
}

// ---------------------------------------------------------------------------
// StackDesc

Objects::ObjectDesc* StackDesc::NewEmpty() const { return nc::New<StackDesc>(); }

std::int32_t StackDesc::Search(Object obj) {
  const std::int32_t i = LastIndexOf(obj);
  return i < 0 ? -1 : count - i;
}

bool StackDesc::Empty() { return count == 0; }

Object StackDesc::Pop() {
  Object top = Top();
  RemoveElementAt(count - 1);
  return top;
}

Object StackDesc::Top() { return count == 0 ? nullptr : Place(count - 1); }

void StackDesc::Push(Object obj) { AddElement(obj); }

}  // namespace Vectors
