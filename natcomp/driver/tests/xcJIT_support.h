// Test support for the library's driver: class files built in memory, a
// host whose classes are declared by the test and whose every call is
// recorded, and a fixture that starts each test from a freshly initialised
// library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "natcomp/driver/xcJIT.h"
#include "natcomp/natcomp.h"

namespace xcjit_test {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Class files in memory

class ClassBuilder {
public:
  explicit ClassBuilder(const std::string& name, const std::string& superName = "java/lang/Object",
                        std::uint16_t flags = 0x21) : flags_(flags) {
    thisIndex_ = Class(name);
    superIndex_ = superName.empty() ? 0 : Class(superName);
  }

  std::uint16_t Utf8(const std::string& text) {
    pool_.push_back(1);
    U2(pool_, static_cast<std::uint16_t>(text.size()));
    pool_.insert(pool_.end(), text.begin(), text.end());
    return ++count_;
  }
  std::uint16_t Class(const std::string& name) {
    std::uint16_t n = Utf8(name);
    pool_.push_back(7);
    U2(pool_, n);
    return ++count_;
  }
  void Field(const std::string& name, const std::string& desc, std::uint16_t flags = 1) {
    Member(fields_, name, desc, flags);
    ++fieldCount_;
  }
  void Method(const std::string& name, const std::string& desc, std::uint16_t flags = 1) {
    Member(methods_, name, desc, flags);
    ++methodCount_;
  }

  Bytes Build() const {
    Bytes b = {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 48};
    U2(b, static_cast<std::uint16_t>(count_ + 1));
    b.insert(b.end(), pool_.begin(), pool_.end());
    U2(b, flags_);
    U2(b, thisIndex_);
    U2(b, superIndex_);
    U2(b, 0);  // interfaces
    U2(b, fieldCount_);
    b.insert(b.end(), fields_.begin(), fields_.end());
    U2(b, methodCount_);
    b.insert(b.end(), methods_.begin(), methods_.end());
    U2(b, 0);  // attributes
    return b;
  }

private:
  static void U2(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
  }
  void Member(Bytes& out, const std::string& name, const std::string& desc, std::uint16_t flags) {
    std::uint16_t n = Utf8(name);
    std::uint16_t d = Utf8(desc);
    U2(out, flags);
    U2(out, n);
    U2(out, d);
    U2(out, 0);
  }

  std::uint16_t flags_;
  std::uint16_t thisIndex_ = 0;
  std::uint16_t superIndex_ = 0;
  std::uint16_t count_ = 0;
  Bytes pool_;
  Bytes fields_;
  Bytes methods_;
  std::uint16_t fieldCount_ = 0;
  std::uint16_t methodCount_ = 0;
};

// ---------------------------------------------------------------------------
// A host declared by the test

struct FakeMember {
  std::string name;
  std::string descriptor;
  std::uint32_t flags = 1;
  std::vector<std::string> throws;
  std::uint32_t offsetOrSlot = 0;
};

struct FakeClass {
  std::string name;
  std::uint32_t flags = 0x21;
  std::string superName = "java/lang/Object";
  std::uint32_t depth = 1;
  std::uint32_t vcount = 0;
  std::uint32_t size = 0;
  std::vector<std::string> interfaces;
  std::string outer;
  std::vector<std::string> inner;
  std::vector<FakeMember> fields, statics, methods, staticMethods;
};

class FakeHost {
public:
  static FakeHost& Get() {
    static FakeHost host;
    return host;
  }

  void Clear() {
    classes.clear();
    handles.clear();
    names.clear();
    calls.clear();
    foundAs.clear();
  }
  void Add(const FakeClass& c) {
    classes[c.name] = c;
    Handle(c.name);
  }
  std::uint32_t Handle(const std::string& name) {
    auto it = handles.find(name);
    if (it != handles.end()) return it->second;
    names.push_back(name);
    return handles[name] = static_cast<std::uint32_t>(names.size());
  }
  const FakeClass& Of(std::uint32_t h) {
    static const FakeClass none;
    if (h == 0 || h > names.size()) return none;
    auto it = classes.find(names[h - 1]);
    return it == classes.end() ? none : it->second;
  }
  // The calls made for one class: "Proc" per call whose first argument is
  // the class's handle, and "FindClass" for its name.
  std::vector<std::string> CallsFor(const std::string& name) const;

  std::map<std::string, FakeClass> classes;
  std::map<std::string, std::uint32_t> handles;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, std::string>> calls;  // (procedure, class name)
  std::uint32_t failFindClass = 0;
  // A host's mistakes: FindClass answers these handles for these names.
  std::map<std::string, std::uint32_t> foundAs;

  static const NatHostTable& Table();
};

// The classes every compilation needs: java/lang/Object and the few the
// tests name, described as a JDK would.
void AddBasicClasses(FakeHost& host);

// ---------------------------------------------------------------------------

// Each test starts from a library initialised for output directory
// "Z:\out" and an empty host.
class LibraryTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Hands the class to PrepareToCompile and answers the names reported.
  bool Prepare(const Bytes& bytes, std::vector<std::string>* reported = nullptr);
  std::string Message() const {
    const char* m = xcJIT::GetErrorMessage();
    return m == nullptr ? "<nil>" : m;
  }
};

}  // namespace xcjit_test
