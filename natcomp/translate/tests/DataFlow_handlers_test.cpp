// The exception-handler table: the preparation rules on hand-built tables,
// and the tables that ecj -1.4 and javac make for finally and synchronized
// blocks, and handlers that only rethrow.
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;
using DataFlow::MethodState;

using Code = std::vector<std::uint8_t>;
using Table = std::vector<ExcepInfo>;

bool Same(const ExcepInfo& a, const ExcepInfo& b) {
  return a.startPc == b.startPc && a.endPc == b.endPc && a.handlerPc == b.handlerPc && a.catchType == b.catchType;
}

std::string Show(const Table& t) {
  std::string s;
  for (const ExcepInfo& e : t)
    s += "[" + std::to_string(e.startPc) + "," + std::to_string(e.endPc) + ")->" + std::to_string(e.handlerPc) +
         " type " + std::to_string(e.catchType) + " ";
  return s;
}

// n nops ending in return, with the given bytes put at given offsets.
Code Nops(std::size_t n, std::vector<std::pair<std::size_t, std::uint8_t>> bytes = {}) {
  Code c(n, 0x00);
  c.back() = 0xb1;
  for (auto [at, b] : bytes) c[at] = b;
  return c;
}

class Handlers : public TranslateTest {};

TEST_F(Handlers, PreparationRules) {
  struct Case {
    const char* name;
    Code code;
    Table table;
    Table expected;
    std::vector<std::pair<std::size_t, std::uint8_t>> changedBytes;  // code bytes after preparation
  };
  const Case cases[] = {
      {"two ranges sharing a handler and catch type merge over the gap",
       Nops(50), {{0, 10, 40, 5}, {20, 30, 40, 5}}, {{0, 30, 40, 5}}, {}},
      {"a handler inside its own range cuts the range",
       Nops(30), {{0, 20, 12, 0}}, {{0, 12, 12, 0}}, {}},
      {"merged ranges cut at their handler: an lreturn in the gap they did not protect is no matter",
       Nops(40, {{20, 0xad}}), {{0, 10, 15, 0}, {30, 33, 15, 0}}, {{0, 15, 15, 0}}, {}},
      {"the first handler that only rethrows goes, and its athrow becomes a nop; a second one stays",
       Nops(70, {{50, 0xbf}, {60, 0xbf}}), {{0, 10, 50, 7}, {10, 20, 60, 0}, {20, 30, 50, 0}},
       {{10, 20, 60, 0}}, {{50, 0x00}, {60, 0xbf}}},
      {"a table with nothing to merge stays as it is",
       Nops(40), {{0, 10, 30, 3}, {10, 20, 31, 0}}, {{0, 10, 30, 3}, {10, 20, 31, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Method(c.code, c.table);
    MethodState* st = h.State();
    const ExcepInfo* before = h.code->exceptionTable.data();
    DataFlow::MakeHandlers(*st);
    const Table& got = h.code->exceptionTable;
    ASSERT_EQ(got.size(), c.expected.size()) << Show(got);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], c.expected[i])) << Show(got);
    EXPECT_EQ(h.code->exceptionTableLength, c.expected.size());
    if (c.table.size() == c.expected.size()) {
      EXPECT_EQ(got.data(), before);  // the same array
    }
    for (auto [at, b] : c.changedBytes) EXPECT_EQ(h.code->code[at], b) << "byte " << at;
  }
}

TEST_F(Handlers, RefusesWhatTheyCannotPrepare) {
  struct Case {
    const char* name;
    Code code;
    Table table;
  };
  const Case cases[] = {
      {"one handler with two catch classes", Nops(20), {{0, 5, 10, 3}, {5, 8, 10, 4}}},
      {"an lreturn in the part of a range after its own handler", Nops(20, {{15, 0xad}}), {{0, 18, 12, 0}}},
      {"an lreturn in a merged part after the handler", Nops(40, {{31, 0xad}}), {{0, 10, 15, 0}, {30, 33, 15, 0}}},
      {"a handler beyond the code", Nops(20), {{0, 5, 20, 0}}},
      {"a range beyond the code", Nops(20), {{0, 21, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandBuilt h = Method(c.code, c.table);
    EXPECT_THROW(DataFlow::MakeHandlers(*h.State()), nc::InternalFailure);
  }
}

TEST_F(Handlers, InstructionLengthsTakeSwitchOperandsWhole) {
  // 0 iload_0; 1 tableswitch (pad 2) default, low 32767, high 32768, two
  // offsets; 24 lreturn.  Taken as 16-bit values, high - low would be -65535.
  Code code{0x1a, 0xaa, 0, 0, 0, 0, 0, 23, 0, 0, 0x7f, 0xff, 0, 0, 0x80, 0x00, 0, 0, 0, 23, 0, 0, 0, 23, 0xad};
  HandBuilt h = Method(code);
  MethodState* st = h.State();
  EXPECT_EQ(DataFlow::InstrLength(*st, 1), 23);
  EXPECT_FALSE(DataFlow::FreeOfLReturn(*st, 0, 25));
  EXPECT_TRUE(DataFlow::FreeOfLReturn(*st, 0, 24));
  // lookupswitch: 0 iload_0; 1 lookupswitch (pad 2) default, npairs 1, one pair; 20 return
  HandBuilt l = Method({0x1a, 0xab, 0, 0, 0, 0, 0, 19, 0, 0, 0, 1, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 19, 0xb1});
  EXPECT_EQ(DataFlow::InstrLength(*l.State(), 1), 19);
}

// ---------------------------------------------------------------------------
// Tables made by compilers

struct Prepared {
  Table before;
  Table after;
};

// The prepared table of every method of a class, by method name.
std::map<std::string, Prepared> PrepareAll(const std::string& path) {
  std::map<std::string, Prepared> result;
  ClassInfo* cls = ReadFresh(path);
  EXPECT_NE(cls, nullptr) << path;
  if (cls == nullptr) return result;
  for (std::size_t i = 0; i < cls->methods.size(); ++i) {
    const std::string name = Str(DataFlow::GetCPValue(cls, cls->methods[i].nameIndex));
    MethodState* st = DataFlow::NewMethodState(cls, static_cast<std::int32_t>(i), nullptr);
    Prepared& p = result[name];
    p.before = st->codeInfo->exceptionTable;
    DataFlow::MakeHandlers(*st);
    p.after = st->codeInfo->exceptionTable;
    // The prepared table cuts into blocks like any other.
    CutIntoBlocks(*st);
    DataFlow::ClearTables();
  }
  return result;
}

std::int32_t MinStart(const Table& t) {
  std::int32_t m = INT32_MAX;
  for (const ExcepInfo& e : t) m = std::min<std::int32_t>(m, e.startPc);
  return m;
}

std::int32_t MaxEnd(const Table& t) {
  std::int32_t m = 0;
  for (const ExcepInfo& e : t) m = std::max<std::int32_t>(m, e.endPc);
  return m;
}

TEST_F(Handlers, CompilerTablesOfFinallyAndSynchronizedBlocks) {
  for (const char* set : {"ecj14g", "ecj14", "javac8g", "javac8"}) {
    SCOPED_TRACE(set);
    const std::string path = Fixture(std::string(set) + "/classes/flow/Handlers.class");
    ASSERT_TRUE(fs::exists(path)) << path;
    std::map<std::string, Prepared> methods = PrepareAll(path);
    const bool ecj = std::string(set).starts_with("ecj");
    for (const char* name : {"finallyReturn", "finallyTwoExits", "syncBlock", "syncReturn", "syncLong"}) {
      SCOPED_TRACE(name);
      const Prepared& p = methods[name];
      ASSERT_GE(p.before.size(), 2u) << Show(p.before);
      // Every entry is catch-any with one handler: one range remains.
      ASSERT_EQ(p.after.size(), 1u) << Show(p.after);
      const ExcepInfo& e = p.after[0];
      EXPECT_EQ(e.catchType, 0);
      EXPECT_EQ(e.handlerPc, p.before[0].handlerPc);
      EXPECT_EQ(e.startPc, MinStart(p.before));
      const bool finallyOfJavac = !ecj && std::string(name).starts_with("finally");
      if (finallyOfJavac) {
        // javac's handler follows every range: the merged range ends at
        // the end of the last one.
        EXPECT_EQ(e.endPc, MaxEnd(p.before)) << Show(p.after);
      } else {
        // ecj's finally ranges and every compiler's monitor-exit range
        // reach past the handler: the range ends at the handler.
        EXPECT_EQ(e.endPc, e.handlerPc) << Show(p.before) << " -> " << Show(p.after);
      }
    }
    const Prepared& c = methods["catchOnly"];
    ASSERT_EQ(c.after.size(), 1u);
    EXPECT_TRUE(Same(c.after[0], c.before[0]));
  }
}

TEST_F(Handlers, HandlersThatOnlyRethrow) {
  const std::string path = Fixture("asm/classes/jsr/Subroutines.class");
  ASSERT_TRUE(fs::exists(path)) << path;
  ClassInfo* cls = ReadFresh(path);
  ASSERT_NE(cls, nullptr);
  std::size_t index = 0;
  while (index < cls->methods.size() && MethodName(cls, index) != "athrowHandlers(I)I") ++index;
  ASSERT_LT(index, cls->methods.size());
  MethodState* st = DataFlow::NewMethodState(cls, static_cast<std::int32_t>(index), nullptr);
  const Table before = st->codeInfo->exceptionTable;
  ASSERT_EQ(before.size(), 3u);
  const std::int32_t first = before[0].handlerPc;
  const std::int32_t second = before[2].handlerPc;
  DataFlow::MakeHandlers(*st);
  // Both ranges of the first rethrowing handler go; the second such
  // handler keeps its range; the first athrow is now a nop.
  ASSERT_EQ(st->codeInfo->exceptionTable.size(), 1u);
  EXPECT_TRUE(Same(st->codeInfo->exceptionTable[0], before[2]));
  EXPECT_EQ(st->codeInfo->exceptionTableLength, 1);
  EXPECT_EQ(st->CodeAt(first), 0x00);
  EXPECT_EQ(st->CodeAt(second), 0xbf);
}

}  // namespace
