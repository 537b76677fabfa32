// Internal failures of the compiler.
//
// A failed assertion, a NIL reference, an index outside its array or a
// failed type guard throws nc::InternalFailure.  Nothing inside the
// compiler catches it; the library's exported functions do, and turn it
// into a FALSE result with a recorded message.  The failure's text names
// the source file and the line, in the form the driver records:
//   ASSERT(FALSE,<code>) at line <N> of <source>
// for assertions, and "<what> at line <N> of <source>" for the guards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace nc {

class InternalFailure : public std::exception {
public:
  InternalFailure(std::string source, int line, int code, std::string text)
      : source_(std::move(source)), line_(line), code_(code), text_(std::move(text)) {}

  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& source() const { return source_; }
  int line() const { return line_; }
  int code() const { return code_; }

private:
  std::string source_;
  int line_;
  int code_;
  std::string text_;
};

// A count or a size that valid input reached and that a field of the
// output format cannot hold (a name longer than its length field, an index
// past the largest the format encodes): no internal failure but the
// refusal of the class.  The text says which class and what overflowed;
// the library records it as it stands.
class FormatLimit : public std::exception {
public:
  explicit FormatLimit(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

private:
  std::string text_;
};

// Codes of the failures that are not assertions of a module.
enum FailCode : int {
  kAssertDefault = 100,  // ASSERT without a code of its own
  kAssertBackEnd = 15,   // the assertions of the back end's modules
  kNoBranch = 2,         // a CASE without a branch for the value
  kNilReference = -1,
  kIndexRange = -2,
  kTypeGuard = -3,
  kAbstract = -4,
  kScratchExhausted = -5,  // a scratch heap has no memory left
};

// The file part of a path as the compiler writes it in failure texts.
const char* SourceName(const char* path);

// Throws the failure of an assertion with the given code.
[[noreturn]] void AssertFailed(const char* file, int line, int code);

// Throws a guard failure (NIL, index, type, abstract operation).
[[noreturn]] void GuardFailed(const char* what, int code,
                              const std::source_location& where);

// An abstract operation was called: an internal failure at the caller's place.
[[noreturn]] inline void Abstract(
    const std::source_location& where = std::source_location::current()) {
  GuardFailed("abstract operation", kAbstract, where);
}

// p itself when it is not NIL; a NIL-reference failure otherwise.
template <class T>
inline T* Nil(T* p, const std::source_location& where = std::source_location::current()) {
  if (p == nullptr) GuardFailed("NIL reference", kNilReference, where);
  return p;
}

// i when 0 <= i < n; an index failure otherwise.
template <class I, class N>
inline I Idx(I i, N n, const std::source_location& where = std::source_location::current()) {
  if (i < 0 || static_cast<std::int64_t>(i) >= static_cast<std::int64_t>(n))
    GuardFailed("index out of range", kIndexRange, where);
  return i;
}

namespace detail {

// The last object types a cast from B to a non-final T met, each with the place
// of the casted part within the whole object and whether dynamic_cast found
// a T there: a later object of the same type and place is a T, at the same
// distance, exactly when that one was, so that the static cast (or NIL)
// gives what dynamic_cast would without walking the class hierarchy again.
// (The place tells apart the parts of an object whose class has B twice:
// from one of them the static cast would take the wrong T, and such a T is
// never remembered.)  A few entries, replaced in turn, serve a cast that
// sees several types.
struct CastMemoEntry {
  const std::type_info* type = nullptr;
  std::ptrdiff_t place = 0;
  bool isT = false;
};
template <class T, class B>
struct CastMemo {
  static constexpr unsigned kEntries = 4;
  CastMemoEntry entries[kEntries];
  unsigned next = 0;
};
template <class T, class B>
inline CastMemo<T, B> castMemo;

// p, which is not NIL, as a T, or NIL when its object is no T: the answer
// of dynamic_cast<T*>(p), found quicker when the object is exactly a T (the
// common case of a guard).  typeid(*p) is one load from the object; when it
// is the very type_info object of T, p's object is a T and the static cast
// is the same pointer dynamic_cast would give.  Two different type_info
// objects may still stand for one type (one copy per shared object), so
// otherwise dynamic_cast decides, except for a final T: nothing extends it,
// only an exact match is a T, and comparing the type_infos settles that
// without walking the class hierarchy.  For a T that is extended, an object
// of a type (and place) that dynamic_cast answered before gets the same
// answer (castMemo).  The shortcuts are taken only where the static
// cast exists (T reached from B through no virtual or ambiguous base).
template <class T, class B>
inline T* CheckedCast(B* p) {
  if constexpr (std::is_polymorphic_v<B> && requires { static_cast<T*>(p); }) {
    const std::type_info& dynamic = typeid(*p);
    if (&dynamic == &typeid(T)) return static_cast<T*>(p);
    if constexpr (std::is_final_v<std::remove_cv_t<T>>) {
      return dynamic == typeid(T) ? static_cast<T*>(p) : nullptr;
    } else {
      using Memo = CastMemo<std::remove_cv_t<T>, std::remove_cv_t<B>>;
      const volatile void* whole = dynamic_cast<const volatile void*>(p);
      std::ptrdiff_t place = reinterpret_cast<const volatile char*>(p) - static_cast<const volatile char*>(whole);
      Memo& memo = castMemo<std::remove_cv_t<T>, std::remove_cv_t<B>>;
      for (const CastMemoEntry& e : memo.entries)
        if (e.type == &dynamic && e.place == place) return e.isT ? static_cast<T*>(p) : nullptr;
      T* t = dynamic_cast<T*>(p);
      // (Compared by the upcast of t, which is always defined: the static
      // downcast of a part that is not t's would not be.)
      if (t == nullptr || static_cast<const volatile std::remove_cv_t<B>*>(t) == p) {
        memo.entries[memo.next] = CastMemoEntry{&dynamic, place, t != nullptr};
        memo.next = (memo.next + 1) % Memo::kEntries;
      }
      return t;
    }
  }
  return dynamic_cast<T*>(p);
}

}  // namespace detail

// Type test: whether p is a T (or an extension); FALSE for NIL.
template <class T, class B>
inline bool Is(B* p) {
  return p != nullptr && detail::CheckedCast<const T>(p) != nullptr;
}

// Type test with its answer: p as a T, NIL when p is NIL or no T (what
// dynamic_cast<T*>(p) gives, by the quicker checked cast).
template <class T, class B>
inline T* Cast(B* p) {
  return p == nullptr ? nullptr : detail::CheckedCast<T>(p);
}

// Type guard: p as a T; a type-guard failure when p is NIL or no T.
template <class T, class B>
inline T* Guard(B* p, const std::source_location& where = std::source_location::current()) {
  if (p == nullptr) GuardFailed("NIL reference", kNilReference, where);
  T* t = detail::CheckedCast<T>(p);
  if (t == nullptr) GuardFailed("type guard failure", kTypeGuard, where);
  return t;
}

}  // namespace nc

// ASSERT(cond): an internal failure with the default code when cond is false.
// ASSERT_CODE(cond, code): the same with the given assertion code.
#define NC_ASSERT(cond) \
  ((cond) ? (void)0 : ::nc::AssertFailed(__FILE__, __LINE__, ::nc::kAssertDefault))
#define NC_ASSERT_CODE(cond, code) \
  ((cond) ? (void)0 : ::nc::AssertFailed(__FILE__, __LINE__, (code)))
#define NC_FAIL(code) ::nc::AssertFailed(__FILE__, __LINE__, (code))
