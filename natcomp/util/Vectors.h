// Growable arrays of object references (VectorDesc) and stacks on them
// (StackDesc).  A vector holds references only: it never copies, compares
// by content or releases the objects it holds.  Searches call Equals of the
// object searched for with the element as argument.
//
// A vector started with a size of 0 (or a clone of an empty vector) has no
// element array yet; adding to it starts one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "natcomp/util/Objects.h"

namespace Vectors {

void Init();

using Object = Objects::ObjectDesc*;
using ObjectArray = std::vector<Object>;

class VectorDesc : public Objects::ObjectDesc {
public:
  std::optional<ObjectArray> items;  // the element array; its size is the capacity
  std::int32_t count = 0;            // elements at 0 .. count - 1
  std::int32_t increment = 0;        // capacity increment; 0 doubles

  // "[", the elements' texts separated by ", ", "]".
  nc::String ToString() override;
  // Another vector (of any vector class) with the same count and the very
  // same objects at every index.  A NIL other is an internal failure.
  bool Equals(Objects::ObjectDesc* other) override;
  // From another vector: its elements, count and increment; the places
  // beyond them become NIL.  From anything else: nothing.
  void Copy(Objects::ObjectDesc* from) override;
  // InitCapacityIncr (10, 0).
  void Init() override;
  Objects::ObjectDesc* NewEmpty() const override;

  virtual void RemoveAll();
  virtual bool RemoveElement(Object obj);
  virtual void AddElement(Object obj);
  virtual void InsertElementAt(Object obj, std::int32_t index);
  // Prints the stack-balance message and fails for a negative index or an
  // empty vector; an index at or above count is an internal failure.
  virtual void RemoveElementAt(std::int32_t index);
  virtual void SetElementAt(Object obj, std::int32_t index);
  virtual Object LastElement();
  virtual Object FirstElement();
  virtual Object At(std::int32_t index);
  virtual std::int32_t LastIndexOf(Object obj);
  virtual std::int32_t LastIndexOfFrom(Object obj, std::int32_t index);
  virtual bool Contains(Object obj);
  virtual std::int32_t IndexOf(Object obj);
  virtual std::int32_t IndexOfFrom(Object obj, std::int32_t index);
  virtual bool IsEmpty();
  virtual std::int32_t Size();
  virtual std::int32_t Capacity();
  virtual void SetSize(std::int32_t n);
  virtual void EnsureCapacity(std::int32_t n);
  virtual void TrimToSize();
  virtual void CopyInto(std::span<Object> array);
  virtual void InitCapacity(std::int32_t n);
  virtual void InitCapacityIncr(std::int32_t n, std::int32_t incr);

protected:
  ObjectArray& Items();
  Object& Place(std::int32_t index);
};

// A stack whose top is the element at count - 1.
class StackDesc : public VectorDesc {
public:
  Objects::ObjectDesc* NewEmpty() const override;

  // 1 for the top element, 2 for the one below ...; -1 when absent.
  virtual std::int32_t Search(Object obj);
  virtual bool Empty();
  // The top, removed; on an empty stack the stack-balance failure.
  virtual Object Pop();
  // NIL when empty.
  virtual Object Top();
  virtual void Push(Object obj);
};

}  // namespace Vectors
