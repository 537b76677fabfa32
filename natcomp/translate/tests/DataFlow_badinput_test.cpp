// Class files are not trusted: corpus methods with truncated code, branch
// targets outside the code, huge switch counts and constant-pool indexes of
// the wrong kind end in an internal failure, before anything is allocated
// for them; whole translations of methods that declare too few locals or
// too little stack, or whose code bytes were changed, end translated or in
// an internal failure.  Every run here records the largest single
// allocation it made.
#include <cstdlib>
#include <new>

#include "natcomp/translate/tests/Translate_support.h"

namespace {

// The largest single allocation while tracking is on.
std::size_t largestAllocation = 0;
bool trackAllocations = false;

}  // namespace

// Allocations of this test program go through here so that the runs below
// can see how much one request asks for.  (Not inlined: the compiler would
// then see malloc'ed memory reach operator delete.)
__attribute__((noinline)) void* operator new(std::size_t n) {
  if (trackAllocations && n > largestAllocation) largestAllocation = n;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t n) { return ::operator new(n); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tr_test;
using DataFlow::MethodState;

constexpr std::size_t kFewMegabytes = 4u << 20;

enum class Outcome { kPrepared, kRefused };

// The block preparation of a method as the method translation driver runs
// it, allocations tracked.  An internal failure is a refusal; any other
// exception fails the test.
Outcome Prepare(ClassInfo* cls, std::size_t method, std::int64_t* jumpTargetCapacity = nullptr) {
  largestAllocation = 0;
  trackAllocations = true;
  Outcome outcome = Outcome::kPrepared;
  try {
    MethodState* st = DataFlow::NewMethodState(cls, static_cast<std::int32_t>(method), tr_test::enteredClass);
    try {
      DataFlow::MakeHandlers(*st);
      CutIntoBlocks(*st);
    } catch (const nc::InternalFailure&) {
      if (jumpTargetCapacity != nullptr) *jumpTargetCapacity = st->jumpTargets.Capacity();
      throw;
    }
  } catch (const nc::InternalFailure&) {
    outcome = Outcome::kRefused;
  }
  trackAllocations = false;
  DataFlow::ClearTables();
  EXPECT_LT(largestAllocation, kFewMegabytes);
  return outcome;
}

// A method's code and table, to put back after a mutation.
struct Saved {
  std::vector<std::uint8_t> code;
  std::vector<ExcepInfo> table;
  std::uint16_t tableLength;

  explicit Saved(const CodeInfo& c) : code(c.code), table(c.exceptionTable), tableLength(c.exceptionTableLength) {}
  void Restore(CodeInfo& c) const {
    c.code = code;
    c.codeLength = static_cast<std::uint32_t>(code.size());
    c.exceptionTable = table;
    c.exceptionTableLength = tableLength;
  }
};

CodeInfo& CodeOf(ClassInfo* cls, std::size_t method) {
  for (auto& a : cls->methods[method].attributes)
    if (a.code != nullptr) return *a.code;
  throw std::logic_error("no code");
}

void Put16(std::vector<std::uint8_t>& c, std::size_t at, std::int32_t v) {
  c[at] = static_cast<std::uint8_t>(v >> 8);
  c[at + 1] = static_cast<std::uint8_t>(v);
}

void Put32(std::vector<std::uint8_t>& c, std::size_t at, std::int64_t v) {
  for (int i = 0; i < 4; ++i) c[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Every method with code of the small corpora, with its javap listing.
struct CorpusMethod {
  ClassInfo* cls;
  std::size_t index;
  JMethod listing;
};

std::vector<CorpusMethod> SmallCorpora() {
  std::vector<CorpusMethod> methods;
  for (const CorpusSet& set : EveryCorpus()) {
    if (set.name == "javacorpus/asm") continue;  // the large jar: the others hold every shape
    EXPECT_TRUE(fs::exists(set.javap)) << set.javap;
    for (const JClass& jc : ReadJavapCode(set.javap)) {
      ClassInfo* cls = ReadFresh(jc.file);
      if (cls == nullptr) continue;
      for (std::size_t i = 0; i < jc.methods.size(); ++i)
        if (!jc.methods[i].code.empty()) methods.push_back({cls, i, jc.methods[i]});
    }
  }
  return methods;
}

class BadInput : public TranslateTest {};

TEST_F(BadInput, TruncatedCode) {
  int refusedMidInstruction = 0;
  for (const CorpusMethod& m : SmallCorpora()) {
    CodeInfo& code = CodeOf(m.cls, m.index);
    const Saved saved(code);
    const std::vector<JInstr>& instrs = m.listing.code;
    // Up to eight cuts at instruction starts and inside instructions.
    const std::size_t step = std::max<std::size_t>(1, instrs.size() / 8);
    for (std::size_t k = 0; k < instrs.size(); k += step) {
      const std::int32_t at = instrs[k].pc;
      const std::int32_t next = k + 1 < instrs.size() ? instrs[k + 1].pc : static_cast<std::int32_t>(saved.code.size());
      SCOPED_TRACE(MethodName(m.cls, m.index) + " cut at " + std::to_string(at));
      code.code.resize(static_cast<std::size_t>(at));
      code.codeLength = static_cast<std::uint32_t>(at);
      Prepare(m.cls, m.index);  // prepared or refused, nothing else
      saved.Restore(code);
      if (next - at > 1) {
        code.code.resize(static_cast<std::size_t>(at + 1));
        code.codeLength = static_cast<std::uint32_t>(at + 1);
        EXPECT_EQ(Prepare(m.cls, m.index), Outcome::kRefused);
        ++refusedMidInstruction;
        saved.Restore(code);
      }
    }
    EXPECT_EQ(Prepare(m.cls, m.index), Outcome::kPrepared) << MethodName(m.cls, m.index);
    saved.Restore(code);
  }
  EXPECT_GT(refusedMidInstruction, 500);
}

TEST_F(BadInput, BranchTargetsOutsideTheCode) {
  int branches = 0;
  for (const CorpusMethod& m : SmallCorpora()) {
    CodeInfo& code = CodeOf(m.cls, m.index);
    const Saved saved(code);
    const auto length = static_cast<std::int32_t>(saved.code.size());
    for (const JInstr& i : m.listing.code) {
      if (!IsBranchMnemonic(i.mnemonic)) continue;
      SCOPED_TRACE(MethodName(m.cls, m.index) + " branch at " + std::to_string(i.pc));
      const bool wide = i.mnemonic.ends_with("_w");
      for (std::int64_t target : {std::int64_t{-1}, std::int64_t{length}, std::int64_t{length} + 7}) {
        const std::int64_t offset = target - i.pc;
        if (wide) Put32(code.code, static_cast<std::size_t>(i.pc + 1), offset);
        else Put16(code.code, static_cast<std::size_t>(i.pc + 1), static_cast<std::int32_t>(offset));
        std::int64_t capacity = 0;
        EXPECT_EQ(Prepare(m.cls, m.index, &capacity), Outcome::kRefused);
        EXPECT_LE(capacity, length + 64);  // nothing entered beyond the code
        saved.Restore(code);
      }
      ++branches;
    }
  }
  EXPECT_GT(branches, 300);
}

TEST_F(BadInput, HugeSwitchCounts) {
  int switches = 0;
  for (const CorpusMethod& m : SmallCorpora()) {
    CodeInfo& code = CodeOf(m.cls, m.index);
    const Saved saved(code);
    for (const JInstr& i : m.listing.code) {
      const bool table = i.mnemonic == "tableswitch";
      if (!table && i.mnemonic != "lookupswitch") continue;
      SCOPED_TRACE(MethodName(m.cls, m.index) + " switch at " + std::to_string(i.pc));
      const std::size_t operands = (static_cast<std::size_t>(i.pc) + 4) & ~std::size_t{3};
      // tableswitch: high far above low, and low far below high; the count
      // of a lookupswitch huge, then negative.
      const std::vector<std::pair<std::size_t, std::int64_t>> mutations =
          table ? std::vector<std::pair<std::size_t, std::int64_t>>{{operands + 8, 0x7fffffff}, {operands + 4, INT32_MIN}}
                : std::vector<std::pair<std::size_t, std::int64_t>>{{operands + 4, 0x7fffffff}, {operands + 4, -1}};
      for (auto [at, value] : mutations) {
        Put32(code.code, at, value);
        EXPECT_EQ(Prepare(m.cls, m.index), Outcome::kRefused);
        saved.Restore(code);
      }
      ++switches;
    }
  }
  EXPECT_GE(switches, 10);
}

TEST_F(BadInput, PoolIndexesOfTheWrongKind) {
  int refused = 0;
  std::set<ClassInfo*> classes;
  for (const CorpusMethod& m : SmallCorpora()) classes.insert(m.cls);
  for (ClassInfo* cls : classes) {
    // A state for the class's first method with code, to push constants on.
    std::size_t method = 0;
    while (method < cls->methods.size() && DataFlow::FindAttribute(cls, cls->methods[method].attributes,
                                                                   cls->methods[method].attributesCount,
                                                                   nc::Chars("Code")) == nullptr)
      ++method;
    ASSERT_LT(method, cls->methods.size());
    for (std::int32_t index = 0; index <= cls->constantPoolCount; ++index) {
      MethodState* st = DataFlow::NewMethodState(cls, static_cast<std::int32_t>(method), tr_test::enteredClass);
      st->opStack = DataFlow::NewValStack();
      const std::uint16_t tag = index > 0 && index < cls->constantPoolCount
                                    ? cls->constantPool[static_cast<std::size_t>(index)].tag
                                    : std::uint16_t{0};
      const bool constant = tag == JavaClassParser::kInteger || tag == JavaClassParser::kFloat ||
                            tag == JavaClassParser::kLong || tag == JavaClassParser::kDouble ||
                            tag == JavaClassParser::kString || tag == JavaClassParser::kUtf8;
      const bool text = tag == JavaClassParser::kUtf8;
      SCOPED_TRACE("pool entry " + std::to_string(index) + " tag " + std::to_string(tag));
      if (constant) {
        EXPECT_NO_THROW(DataFlow::LoadConst(*st, index));
      } else {
        EXPECT_THROW(DataFlow::LoadConst(*st, index), nc::InternalFailure);
        ++refused;
      }
      if (text) {
        EXPECT_NO_THROW(DataFlow::GetCPValue(cls, index));
      } else {
        EXPECT_THROW(DataFlow::GetCPValue(cls, index), nc::InternalFailure);
      }
      if (tag != JavaClassParser::kClass) {
        EXPECT_THROW(DataFlow::ClassNameAt(cls, index), nc::InternalFailure);
      }
      DataFlow::ClearTables();
    }
  }
  EXPECT_GT(refused, 800);
}

TEST_F(BadInput, HandBuiltExtremes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> code;
    std::vector<ExcepInfo> table;
  };
  const Case cases[] = {
      {"goto_w to 2^31 - 1", {0xc8, 0x7f, 0xff, 0xff, 0xff, 0xb1}, {}},
      {"jsr_w far back", {0x00, 0xc9, 0x80, 0x00, 0x00, 0x00, 0xb1}, {}},
      {"a tableswitch of 2^31 cases", {0x1a, 0xaa, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0x7f, 0xff, 0xff, 0xfe, 0xb1}, {}},
      {"a tableswitch with high below low - 1", {0x1a, 0xaa, 0, 0, 0, 0, 0, 15, 0, 0, 0, 9, 0, 0, 0, 7, 0xb1}, {}},
      {"a lookupswitch of 2^31 pairs", {0x1a, 0xab, 0, 0, 0, 0, 0, 11, 0x7f, 0xff, 0xff, 0xff, 0xb1}, {}},
      {"a switch cut by the end of the code", {0x1a, 0xab, 0, 0, 0, 0, 0}, {}},
      {"a branch into the middle of an instruction", {0x1a, 0x99, 0x00, 0x05, 0x11, 0x00, 0x01, 0x57, 0xb1}, {}},
      {"code that runs off its end", {0x03, 0x57}, {}},
      {"no code at all", {}, {}},
      {"a wide prefix before a switch", {0xc4, 0xaa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xb1}, {}},
      {"a handler beyond the code", {0xb1}, {{0, 1, 1, 0}}},
      {"a range end beyond the code", {0x00, 0xb1, 0xbf}, {{0, 4, 2, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Method(c.code, c.table);
    std::int64_t capacity = 0;
    EXPECT_EQ(Prepare(h.cls, 0, &capacity), Outcome::kRefused);
    EXPECT_LE(capacity, 64);
  }
  // A tableswitch with no case (high = low - 1) has only its default.
  HandBuilt empty = Method({0x1a, 0xaa, 0, 0, 0, 0, 0, 15, 0, 0, 0, 9, 0, 0, 0, 8, 0xb1});
  EXPECT_EQ(Prepare(empty.cls, 0), Outcome::kPrepared);
  EXPECT_GT(largestAllocation, 0u);  // the runs do see allocations
}

// ---------------------------------------------------------------------------
// Whole translations

// MakeDataFlow of a method, allocations tracked.
Outcome TranslateTracked(ClassInfo* cls, std::size_t method) {
  largestAllocation = 0;
  trackAllocations = true;
  Outcome outcome = Outcome::kPrepared;
  try {
    DataFlow::MakeDataFlow(cls, static_cast<std::int32_t>(method), tr_test::enteredClass);
  } catch (const nc::InternalFailure&) {
    outcome = Outcome::kRefused;
  }
  trackAllocations = false;
  EXPECT_LT(largestAllocation, kFewMegabytes);
  return outcome;
}

// Calls f(path, method) for every method with code of the fixture sets
// that ecj -1.4, javac and ASM made; `translate` translates a changed copy
// of the class (read from path) with allocations tracked.
template <class F>
void ForEachFixtureMethod(F f) {
  std::vector<std::string> dirs;
  for (const char* set : {"ecj14", "ecj14g", "javac8", "javac8g", "asm"}) dirs.push_back(Fixture(set) + "/classes");
  for (const char* set : {"ecj14", "javac8"}) dirs.push_back(tr_test::Corpus(set) + "/classes");
  for (const std::string& dir : dirs) {
    SCOPED_TRACE(dir);
    ClassModel model({dir});
    for (const std::string& path : ClassFiles(dir)) {
      ClassInfo* cls = ReadFresh(path);
      if (cls == nullptr) continue;
      const std::string name = Str(DataFlow::ClassNameAt(cls, cls->thisClass));
      auto translate = [&model, &name](ClassInfo* changed, std::size_t method) {
        model.Enter(name);
        const Outcome outcome = TranslateTracked(changed, method);
        DataFlow::ClearTables();
        return outcome;
      };
      for (std::size_t i = 0; i < cls->methods.size(); ++i)
        if (HasCode(cls, i)) f(path, cls, i, translate);
    }
  }
}

TEST_F(BadInput, MethodsDeclaringTooFewLocalsOrTooLittleStack) {
  int refused = 0;
  int methods = 0;
  ForEachFixtureMethod([&](const std::string& path, ClassInfo* cls, std::size_t i, auto translate) {
    SCOPED_TRACE(MethodName(cls, i));
    ++methods;
    for (int which = 0; which < 2; ++which) {
      ClassInfo* fresh = ReadFresh(path);
      CodeInfo& code = CodeOf(fresh, i);
      std::uint16_t& size = which == 0 ? code.maxLocals : code.maxStack;
      if (size == 0) continue;
      --size;
      if (translate(fresh, i) == Outcome::kRefused) ++refused;
    }
  });
  EXPECT_GT(methods, 400);
  EXPECT_GT(refused, methods);  // almost every method needs all it declares
}

// Deterministic changes of code bytes (a small fuzzing pass in the test
// run; `make fuzz` runs the real one).
TEST_F(BadInput, MethodsWithChangedCodeBytes) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int translated = 0;
  int refused = 0;
  ForEachFixtureMethod([&](const std::string& path, ClassInfo*, std::size_t i, auto translate) {
    for (int round = 0; round < 4; ++round) {
      ClassInfo* fresh = ReadFresh(path);
      CodeInfo& code = CodeOf(fresh, i);
      const int changes = 1 + static_cast<int>(next() % 3);
      std::string what;
      for (int k = 0; k < changes; ++k) {
        const std::size_t at = next() % code.code.size();
        code.code[at] = static_cast<std::uint8_t>(next());
        what += " " + std::to_string(at) + "=" + std::to_string(code.code[at]);
      }
      SCOPED_TRACE(MethodName(fresh, i) + what);
      if (translate(fresh, i) == Outcome::kRefused) ++refused;
      else ++translated;
    }
  });
  EXPECT_GT(translated, 40);
  EXPECT_GT(refused, 400);
}

// Paths that reach a join with stacks of different depths (which a verifier
// rejects): the values of one of them would be dropped, and the method is
// refused instead.  The same join with equal depths translates.
TEST_F(BadInput, JoinOfStacksOfDifferentDepths) {
  // iconst_1, iconst_2, iload_0, ifeq 10, iconst_3, goto 12,
  // 10: pop, nop, 12: pop, pop, pop, return
  HandBuilt deeper = Method({0x04, 0x05, 0x1a, 0x99, 0x00, 0x07, 0x06, 0xa7, 0x00, 0x05, 0x57, 0x00, 0x57, 0x57, 0x57, 0xb1},
                            {}, "(I)V");
  EXPECT_EQ(TranslateTracked(deeper.cls, 0), Outcome::kRefused);
  // The same with a value pushed in place of the pop at 10: both paths
  // bring three values.
  HandBuilt equal = Method({0x04, 0x05, 0x1a, 0x99, 0x00, 0x07, 0x06, 0xa7, 0x00, 0x05, 0x07, 0x00, 0x57, 0x57, 0x57, 0xb1},
                           {}, "(I)V");
  EXPECT_EQ(TranslateTracked(equal.cls, 0), Outcome::kPrepared);
}

// A valid method of 63 KB whose one store reaches its load through 21,000
// blocks: the def-use propagation and the interpreter use no stack per
// block.
TEST_F(BadInput, LongChainsOfBlocksOnASmallStack) {
  std::vector<std::uint8_t> code{0x03, 0x3c};  // iconst_0, istore_1
  for (int k = 0; k < 21000; ++k) code.insert(code.end(), {0xa7, 0x00, 0x03});  // goto the next instruction
  code.insert(code.end(), {0x1b, 0x57, 0xb1});  // iload_1, pop, return
  HandBuilt h = Method(code);
  OnSmallStack([&] {
    DataFlow::OperatorDesc* first = DataFlow::MakeDataFlow(h.cls, 0, tr_test::enteredClass);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Str(first->ToString()), "l_flag := FALSE;");
  });
}

}  // namespace
