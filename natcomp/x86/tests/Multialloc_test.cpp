// Multiple allocation on allocations that the code generator makes from
// allocation trees: which allocations share a buffer (control equivalence,
// loops, availability of the operands), buffers merging on a second call,
// and, run by the interpreter before and after the lowering of the buffers,
// every class that an allocation must initialise is initialised where the
// allocation was.
#include "natcomp/x86/Multialloc.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/CallFixture.h"
#include "natcomp/emit/Options.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/Interp.h"
#include "natcomp/triadopt/tests/TranslatedProc.h"

namespace {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

class MultiallocTest : public call_test::CallTest {
protected:
  void SetUp() override {
    CallTest::SetUp();
    Multialloc::Init();
    Decompose::Init();
    Optimize::Init();
    savedOptions = opAttrs::target.option_word;
    opAttrs::target.option_word = Options::kGenMultiAlloc;
    plain = ClassWith("pkg/Plain", 2);
    init = ClassWith("pkg/Init", 4);
    init.module->xtags |= 0x4000;  // a class with a static initialiser
    x = Local("x", pcK::std_types.longint_type, true);
    ints = JavaArray(pcK::std_types.longint_type);
  }
  void TearDown() override {
    opAttrs::target.option_word = savedOptions;
    ir::SetTraceObserver(nullptr);
    CallTest::TearDown();
  }

  model_test::JavaClass ClassWith(const char* name, std::int32_t fields) {
    model_test::JavaClass c = defs_test::AddClass(name);
    for (std::int32_t k = 0; k < fields; ++k) Field(("f" + std::to_string(k)).c_str(), pcK::std_types.longint_type, c);
    return c;
  }
  // new of the class; new int[length].
  ir::Triade* New(const model_test::JavaClass& c) { return Made(Value(Sproc(pcK::sp_jnew, c.pointer, {}))); }
  ir::Triade* NewInts(node_rec* length) { return Made(Value(Sproc(pcK::sp_jnew, ints, {length}))); }
  ir::Triade* Made(const ir::Arg& a) { return P().vars[static_cast<std::size_t>(a.index)].def; }

  // Node n ends in a branch on x = k to t (equal) and f.
  void Branch(std::int32_t k, std::int32_t t, std::int32_t f) {
    ir::Arg v;
    opDef::obj_arg(P(), xiEnv::nullPos, x, 0, v);
    opE::gen_branch_0x31(P(), xiEnv::nullPos, v, k, t, f);
    ControlGraph::FinishNode(P());
  }

  void ToSSA() {
    // x is the procedure's parameter.
    for (std::int32_t l = 0; l < P().nLocals; ++l)
      if (P().locals[static_cast<std::size_t>(l)].obj == x) P().locals[static_cast<std::size_t>(l)].lflags |= ir::lf_param;
    lower_test::TranslatedToSSA(P());
  }
  void Verify() { lower_test::VerifyGraph(P()); }
  // The buffer that allocation t takes, or none.
  ir::Triade* BufferOf(const ir::Triade* t) {
    const ir::Param* q = t->params[0];
    if (q->kind != ir::pk_var) return nullptr;
    ir::Triade* d = P().vars[static_cast<std::size_t>(q->index)].def;
    return d != nullptr && d->op == ir::o_allocbuf ? d : nullptr;
  }
  // Allocations a and b merged into one buffer, lowered and run: the
  // number of class initialisations the run makes.
  std::int64_t InitsInOneBuffer(const ir::Triade* a, const ir::Triade* b) {
    ToSSA();
    Multialloc::OptimizeNew(P());
    EXPECT_NE(BufferOf(a), nullptr);
    EXPECT_EQ(BufferOf(b), BufferOf(a));
    Decompose::Do(P());
    Verify();
    interp::Outcome out = interp::Run(P(), Input(0));
    EXPECT_EQ(out.kind, "ret") << out.detail;
    return std::count(out.log.begin(), out.log.end(), 5000);
  }
  std::int32_t Buffers() {
    std::int32_t k = 0;
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      if (P().nodes[static_cast<std::size_t>(n)].alive)
        for (ir::Triade* t = P().nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next)
          k += t->op == ir::o_allocbuf ? 1 : 0;
    return k;
  }

  // The interpreter's view of the run-time: routine numbers, descriptor
  // addresses, classes without a static initialiser counted as initialised.
  interp::Input Input(std::int64_t xValue) {
    interp::Input in;
    for (std::int32_t k : {50, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87})
      in.routines[opProcs::obj_proc_no(opStd::get_std_proc(k))] = k;
    in.special = [this](const ir::Param* q) {
      ir::Arg a;
      opE::type_desc_arg(P(), xiEnv::nullPos, nc::Guard<struct_rec>(q->extra), a);
      NC_ASSERT(a.kind == ir::pk_addr);
      return interp::HomeOf(P(), a.index) + a.offset;
    };
    in.params = {xValue};
    for (std::int32_t l = 0; l < P().nLocals; ++l) {
      const object_rec* obj = P().locals[static_cast<std::size_t>(l)].obj;
      // The descriptor of every class but Init says: initialised.
      if (obj != nullptr && obj->mode == pcK::ob_type && obj != init.record->obj) in.words.push_back({l, 20, 1});
    }
    return in;
  }

  std::uint32_t savedOptions = 0;
  model_test::JavaClass plain{}, init{};
  object_rec* x = nullptr;
  struct_rec* ints = nullptr;
};

TEST_F(MultiallocTest, WithoutTheOptionNothingChangesAndNothingIsDumped) {
  New(plain);
  New(plain);
  ToSSA();
  opAttrs::target.option_word = 0;
  static std::string letters;
  letters.clear();
  ir::SetTraceObserver([](ir::Proc&, char letter, std::string_view) { letters += letter; });
  Multialloc::OptimizeNew(P());
  EXPECT_EQ(Buffers(), 0);
  EXPECT_EQ(letters, "");
  opAttrs::target.option_word = Options::kGenMultiAlloc;
  Multialloc::OptimizeNew(P());
  EXPECT_EQ(Buffers(), 1);
  EXPECT_EQ(letters, "MM");
}

// Three allocations of one node whose operands are constants: one buffer
// just before the first, which all three take.
TEST_F(MultiallocTest, AllocationsOfOneNodeShareABufferMadeAtTheFirst) {
  ir::Triade* a = New(plain);
  ir::Triade* b = NewInts(Int(3));
  ir::Triade* c = New(init);
  ToSSA();
  Multialloc::OptimizeNew(P());
  Verify();
  ASSERT_EQ(Buffers(), 1);
  ir::Triade* buffer = BufferOf(a);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->next, a);
  EXPECT_EQ(BufferOf(b), buffer);
  EXPECT_EQ(BufferOf(c), buffer);
}

// 0: a; x = 1 -> 1, else 2;  1: b -> 3;  2: -> 3;  3: c.  a and c always run
// together, b does not.
TEST_F(MultiallocTest, AnAllocationOnOneBranchIsNotMerged) {
  ir::Triade* a = New(plain);
  std::int32_t t = ControlGraph::AddNode(P()), f = ControlGraph::AddNode(P()), j = ControlGraph::AddNode(P());
  Branch(1, t, f);
  ControlGraph::SwitchNode(P(), t);
  ir::Triade* b = New(plain);
  ControlGraph::GenGoto(P(), j);
  ControlGraph::SwitchNode(P(), f);
  ControlGraph::GenGoto(P(), j);
  ControlGraph::SwitchNode(P(), j);
  ir::Triade* c = New(init);
  ToSSA();
  Multialloc::OptimizeNew(P());
  Verify();
  ASSERT_NE(BufferOf(a), nullptr);
  EXPECT_EQ(BufferOf(c), BufferOf(a));
  EXPECT_EQ(BufferOf(b), nullptr);
  // Init's class is initialised once, before and after lowering.
  std::vector<std::vector<std::int64_t>> logs;
  for (std::int64_t v : {0, 1}) {
    interp::Outcome before = interp::Run(P(), Input(v));
    EXPECT_EQ(before.kind, "ret") << before.detail;
    EXPECT_EQ(std::count(before.log.begin(), before.log.end(), 5000), 1);
    logs.push_back(before.log);
  }
  Decompose::Do(P());
  Verify();
  for (std::int64_t v : {0, 1}) {
    interp::Outcome after = interp::Run(P(), Input(v));
    EXPECT_EQ(after.kind, "ret") << after.detail;
    EXPECT_EQ(after.log, logs[static_cast<std::size_t>(v)]) << v;
  }
}

// 0: a -> 1;  1: b; x = 1 -> 2, else 1 (a loop);  2: c.  a and c merge, the
// allocation inside the loop stays alone.
TEST_F(MultiallocTest, AnAllocationInALoopIsNotMergedWithOneOutside) {
  ir::Triade* a = New(plain);
  std::int32_t body = ControlGraph::AddNode(P()), after = ControlGraph::AddNode(P());
  ControlGraph::GenGoto(P(), body);
  ControlGraph::SwitchNode(P(), body);
  ir::Triade* b = New(plain);
  ir::Triade* b2 = New(plain);
  Branch(1, after, body);
  ControlGraph::SwitchNode(P(), after);
  ir::Triade* c = New(plain);
  ToSSA();
  Multialloc::OptimizeNew(P());
  Verify();
  ASSERT_NE(BufferOf(a), nullptr);
  EXPECT_EQ(BufferOf(c), BufferOf(a));
  // The two of the loop share a buffer of their own.
  ASSERT_NE(BufferOf(b), nullptr);
  EXPECT_EQ(BufferOf(b2), BufferOf(b));
  EXPECT_NE(BufferOf(b), BufferOf(a));
}

// new int[x + 1] after a first allocation: its length is computed after
// the first, so it is not merged.
TEST_F(MultiallocTest, AnAllocationWhoseLengthIsComputedLaterIsNotMerged) {
  ir::Triade* a = New(plain);
  ir::Triade* late = NewInts(Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(x), Int(1)));
  ToSSA();
  Multialloc::OptimizeNew(P());
  EXPECT_EQ(Buffers(), 0);
  EXPECT_EQ(BufferOf(a), nullptr);
  EXPECT_EQ(BufferOf(late), nullptr);
}

// An array after a first allocation moves into the buffer made there only
// when none of its lengths can be negative: else NegativeArraySizeException
// would come before whatever lies between the two.  The first allocation
// stays where it is, whatever its lengths.
constexpr std::int32_t kX = INT32_MIN;  // a length: the parameter x
struct LengthCase {
  const char* what;
  std::vector<std::int32_t> lengths;
  bool mergedAfterAnother;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.what; }
const LengthCase kLengthCases[] = {
    {"new int[3]", {3}, true},
    {"new int[0]", {0}, true},
    {"new int[-2]", {-2}, false},
    {"new int[x]", {kX}, false},
    {"new int[7][1]", {7, 1}, true},
    {"new int[7][-2]", {7, -2}, false},
    {"new int[x][1]", {kX, 1}, false},
};

class MultiallocLengthTest : public MultiallocTest,
                             public ::testing::WithParamInterface<std::tuple<LengthCase, bool>> {};

TEST_P(MultiallocLengthTest, OnlyAnArrayThatCannotThrowMovesIntoAnEarlierBuffer) {
  const auto& [c, later] = GetParam();
  auto array = [&, &c = c] {
    node_rec* n = Sproc(pcK::sp_jnew, c.lengths.size() == 1 ? ints : JavaArray(ints), {});
    node_rec** at = &n->r;
    for (std::int32_t k : c.lengths) {
      *at = k == kX ? Use(x) : Int(k);
      at = &(*at)->next;
    }
    return Made(Value(n));
  };
  ir::Triade* a = later ? New(plain) : array();
  ir::Triade* b = later ? array() : New(plain);
  ToSSA();
  Multialloc::OptimizeNew(P());
  Verify();
  const bool merged = BufferOf(a) != nullptr && BufferOf(b) == BufferOf(a);
  EXPECT_EQ(merged, later ? c.mergedAfterAnother : true) << c.what << (later ? " after" : " before") << " new Plain()";
}

INSTANTIATE_TEST_SUITE_P(Lengths, MultiallocLengthTest, ::testing::Combine(::testing::ValuesIn(kLengthCases), ::testing::Bool()));

// Two buffers of control-equivalent allocations collapse into one.
TEST_F(MultiallocTest, TwoBuffersMergeOnTheSecondCall) {
  ir::Triade* a = New(plain);
  std::int32_t next = ControlGraph::AddNode(P());
  ControlGraph::GenGoto(P(), next);
  ControlGraph::SwitchNode(P(), next);
  ir::Triade* b = New(init);
  ToSSA();
  // What a first call could have left: a buffer for each.
  for (ir::Triade* t : {a, b}) {
    ir::Triade* buffer = ir::NewTriadeInit(P(), 0, ir::o_allocbuf, ir::tc_ref, 4);
    ir::SetResultNewVar(P(), buffer);
    ControlGraph::InsertTriadeBefore(P(), buffer, t);
    ir::ReleaseVarUse(P(), t->params[0]);
    ir::ParVarUse(P(), t->params[0], buffer->res);
  }
  ASSERT_EQ(Buffers(), 2);
  Multialloc::OptimizeNew(P());
  Verify();
  EXPECT_EQ(Buffers(), 1);
  EXPECT_EQ(BufferOf(b), BufferOf(a));
  Decompose::Do(P());
  Verify();
  interp::Outcome out = interp::Run(P(), Input(0));
  EXPECT_EQ(out.kind, "ret") << out.detail;
  EXPECT_EQ(std::count(out.log.begin(), out.log.end(), 5000), 1);
}

// Creating an array initialises no class in Java: new Init[2] (its
// element class has a static initialiser) carries no class-initialisation
// mark and, merged into a buffer, gets no check.
TEST_F(MultiallocTest, AnArrayOfAClassToInitialiseInitialisesNoClass) {
  ir::Triade* a = New(plain);
  ir::Triade* b = Made(Value(Sproc(pcK::sp_jnew, JavaArray(init.pointer), {Int(2)})));
  EXPECT_EQ(b->flags & (1ull << 20), 0u);
  EXPECT_EQ(InitsInOneBuffer(a, b), 0);
}

// The array does not count as initialising its element class: new Init()
// after new Init[2] still carries the mark and gets its check in the buffer.
TEST_F(MultiallocTest, AnObjectAfterAnArrayOfItsClassInitialisesTheClass) {
  ir::Triade* a = Made(Value(Sproc(pcK::sp_jnew, JavaArray(init.pointer), {Int(2)})));
  ir::Triade* b = New(init);
  EXPECT_EQ(a->flags & (1ull << 20), 0u);
  EXPECT_NE(b->flags & (1ull << 20), 0u);
  EXPECT_EQ(InitsInOneBuffer(a, b), 1);
}

}  // namespace
