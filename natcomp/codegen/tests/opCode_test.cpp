// The code generator object and the pass list: the passes compile_proc
// calls (recorders in the pass table), UnifyReturns, reduced optimisation,
// progress lines, module generation with its filters, the profiler tables,
// and the release of attributes at the end of a bracket.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/StmtFixture.h"
#include "natcomp/util/JFormOut.h"

namespace {

using pcK::node_rec;
using pcK::object_rec;
using Lines = std::vector<std::string>;

std::vector<std::string> trail;  // what the recorders saw, in order

void Record(const char* what) { trail.emplace_back(what); }
std::vector<std::string> points;  // the labels of the dump points seen, in order
void Observe(ir::Proc&, char letter, std::string_view label) {
  trail.push_back(std::string(1, letter));
  points.emplace_back(label);
}

class PassListTest : public stmt_test::StmtTest {
protected:
  void SetUp() override {
    StmtTest::SetUp();
    savedPasses = PassTable::passes;
    savedEmission = PassTable::emission;
    savedObserver = ir::GetTraceObserver();
    PassTable::Passes& p = PassTable::passes;
#define NC_RECORD(name) p.name = [](ir::Proc&) { Record(#name); };
    NC_RECORD(DecomposeInit) NC_RECORD(OptimizeInit) NC_RECORD(FindCondMoves) NC_RECORD(UnrollFors)
    NC_RECORD(OptimizeReturns) NC_RECORD(ConvertToSSA) NC_RECORD(FreeLiveAtTop) NC_RECORD(KillDeadCode)
    NC_RECORD(FindIfChains) NC_RECORD(FindOdds) NC_RECORD(FindExtraDeps) NC_RECORD(ModifyDecompose)
    NC_RECORD(OptimizeLoops) NC_RECORD(DecomposeDo) NC_RECORD(OptimizeDone) NC_RECORD(InsertNodes)
    NC_RECORD(MultiallocOptimizeNew) NC_RECORD(PrepGenPrepare) NC_RECORD(CheckSelection) NC_RECORD(FreeProcData)
#undef NC_RECORD
    p.OptimizeGraph = [](ir::Proc& q) { Record(q.opt.machineLevel ? "OptimizeGraph*" : "OptimizeGraph"); };
    p.ColorVariables = [](ir::Proc& q) {
      Record("ColorVariables");
      q.entryLiveVars = liveAtEntry;
    };
    p.InitOutput = [](opAttrs::UnitState&) -> nc::Managed* {
      Record("InitOutput");
      return nullptr;
    };
    p.ColorReset = [] { Record("ColorReset"); };
    p.GenProc = [](ir::Proc&, bool, bool, bool) { Record("GenProc"); };
    PassTable::Emission& e = PassTable::emission;
    e.InitOptsEqus = [] {};
    e.GetTargetOptions = [](const pcK::object_rec*) {};
    e.GetGencodeOptions = [](const pcK::object_rec*) {};
    e.GenerateClassDesc = [](opAttrs::UnitState&) { Record("GenerateClassDesc"); };
    e.WriteObjectFile = [](opAttrs::UnitState&) { Record("WriteObjectFile"); };
    e.MakeDebugName = [](const object_rec*, object_rec* o, std::span<char> b) {
      std::snprintf(b.data(), b.size(), "%s", std::string(o->name->Text()).c_str());
    };
    e.QuoteModuleName = [](object_rec* o) { return o->name; };
    e.IsPlainIdent = [](std::span<const char>) { return true; };
    liveAtEntry = nullptr;
    trail.clear();
    points.clear();
  }
  void TearDown() override {
    PassTable::passes = savedPasses;
    PassTable::emission = savedEmission;
    ir::SetTraceObserver(savedObserver);
    xiEnv::traceFlags = 0;
    StmtTest::TearDown();
  }

  // The body of procedure m as the class translation makes it: a root whose
  // right operand is the procedure's block.
  void GiveBody(object_rec* m, node_rec* stmts) {
    node_rec* block = Node(pcK::nd_block, 0, pcK::std_types.void_type, nullptr, stmts);
    block->obj = m;
    m->val = Node(pcK::nd_proc, 0, m->type, nullptr, block);
  }
  // A static method of the class with a body of one assignment.
  object_rec* Generated(const char* name) {
    object_rec* m = NewMethod(name, cls.moduleType);
    object_rec* x = model_test::NewObject(pcK::ob_var, "x");
    x->type = pcK::std_types.longint_type;
    x->mno = cls.module->mno;
    x->host = m->type;
    x->lev = 1;
    m->type->locals = x;
    GiveBody(m, Assign(x, Int(1)));
    m->next = cls.moduleType->locals;
    cls.moduleType->locals = m;
    return m;
  }
  // Generates the class as the driver does; the passes seen.
  Lines GenerateClass() {
    opCode::x86_code_rec code;
    code.GenModule(cls.module->mno, 0);
    return trail;
  }
  Lines Passes() {
    Lines passes;
    for (const std::string& s : trail)
      if (s.size() > 1) passes.push_back(s);
    return passes;
  }
  // The letters of the dump points seen, those without one left out.
  std::string Letters() {
    std::string letters;
    for (const std::string& s : trail)
      if (s.size() == 1 && s != "-") letters += s;
    return letters;
  }
  void Compile() {
    ControlGraph::FinishNode(P());
    ir::SetTraceObserver(Observe);
    opCode::compile_proc(P());
  }

  inline static BitVect::BitVect liveAtEntry = nullptr;
  PassTable::Passes savedPasses;
  PassTable::Emission savedEmission;
  ir::TraceObserver savedObserver = nullptr;
};

// The list keeps what its passes need of each other, and the check finds
// a list that does not.
TEST(PassOrder, TheListKeepsItsConstraintsAndTheCheckFindsBreaks) {
  EXPECT_EQ(opCode::CheckPassOrder(opCode::PassList(), opCode::PassOrderConstraints()), "");
  using W = opCode::PassWhen;
  const std::vector<opCode::PassEntry> list = {
      {"A", '-', W::always, nullptr, true}, {"B", '-', W::always, nullptr, true}, {"C", '-', W::always, nullptr, true}};
  const struct {
    std::vector<opCode::PassOrder> order;
    std::string message;
  } rows[] = {
      {{{"A", "B", ""}, {"B", "C", ""}}, ""},
      {{{"A", "C", ""}, {"C", "B", "B reads what C leaves"}}, "C must run before B: B reads what C leaves"},
      {{{"A", "D", ""}}, "the pass order names D, which the pass list does not have"},
  };
  for (const auto& row : rows) EXPECT_EQ(opCode::CheckPassOrder(list, row.order), row.message);
  std::vector<opCode::PassEntry> twice = list;
  twice.push_back(list[0]);
  EXPECT_EQ(opCode::CheckPassOrder(twice, {}), "the pass list names A twice");
}

// compile_proc runs the entries of the list in its order, leaves out those
// the options leave out, and shows a point after every entry that ran with
// one; the letters of the older keys stay where they were.
TEST_F(PassListTest, ThePassesInOrderWithTheirDumpPoints) {
  opE::gen_ret_void(P(), xiEnv::nullPos);
  Compile();
  Lines want;
  for (const opCode::PassEntry& e : opCode::PassList())
    if (e.point) want.push_back(std::string(e.run != nullptr ? "after " : "") + std::string(e.name));
  EXPECT_EQ(points, want);
  EXPECT_EQ(Letters(), "irubsomdooDOpflcl");
  // The passes of the table run once per entry that names them.
  const Lines passes = Passes();
  EXPECT_EQ(std::count(passes.begin(), passes.end(), "KillDeadCode"), 3);
  EXPECT_EQ(std::count(passes.begin(), passes.end(), "OptimizeGraph"), 2);
  EXPECT_EQ(std::count(passes.begin(), passes.end(), "OptimizeGraph*"), 1);
  EXPECT_EQ(passes.back(), "FreeProcData");
  EXPECT_FALSE(P().inSSA);
}

// NOOPTIMIZE leaves out the optimisation but not the lowering, colouring
// and selection; the machine-level flag is still set.  SPACE leaves out
// conditional moves and unrolling.
TEST_F(PassListTest, TheOmissionsOfNOOPTIMIZEAndSPACE) {
  const struct {
    std::uint32_t word;
    Lines omitted;
  } rows[] = {
      {0x20,
       {"KillDeadCode", "OptimizeGraph", "FindIfChains", "FindOdds", "FindExtraDeps", "MultiallocOptimizeNew",
        "OptimizeLoops", "OptimizeGraph*"}},
      {0x800, {"FindCondMoves", "UnrollFors"}},
  };
  opE::gen_ret_void(P(), xiEnv::nullPos);
  Compile();
  const Lines all = Passes();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.word);
    trail.clear();
    opAttrs::target.option_word = row.word;
    StartProcedure(method);
    opE::gen_ret_void(P(), xiEnv::nullPos);
    Compile();
    Lines expected;
    for (const std::string& s : all)
      if (std::find(row.omitted.begin(), row.omitted.end(), s) == row.omitted.end()) expected.push_back(s);
    EXPECT_EQ(Passes(), expected);
    EXPECT_TRUE(P().opt.machineLevel);
  }
  opAttrs::target.option_word = 0x20;
  StartProcedure(method);
  opE::gen_ret_void(P(), xiEnv::nullPos);
  trail.clear();
  Compile();
  EXPECT_EQ(Letters(), "irubsmdDOpflcl");
}

TEST_F(PassListTest, AnErrorCountedBeforeStopsTheListAfterItsSetUp) {
  errors->ErrorMsg(xiEnv::nullPos, 142, nc::Args{});
  opE::gen_ret_void(P(), xiEnv::nullPos);
  Compile();
  EXPECT_EQ(Passes(), (Lines{"DecomposeInit", "OptimizeInit"}));
  EXPECT_EQ(Letters(), "ir");
}

TEST_F(PassListTest, AVariableLiveAtTheEntryStopsWithItsNumber) {
  opE::gen_ret_void(P(), xiEnv::nullPos);
  liveAtEntry = BitVect::BitVectNewIn(&P().setHeap, 32, false);
  ir::Triade* t = ir::NewTriadeInit(P(), 1, ir::o_assign, ir::tc_int, 4);
  ir::ParConst(t->params[0], Calc::CalcInt(1, 4));
  ir::SetResultNewVar(P(), t);
  ControlGraph::PutTriadeFirst(P(), t, 0);
  BitVect::BitVectIncl(liveAtEntry, 0);
  try {
    Compile();
    ADD_FAILURE() << "no stop";
  } catch (const nc::InternalFailure& f) {
    EXPECT_EQ(f.code(), 0);
  }
  // Procedures with exception blocks may have them.
  method->marks |= opTcf::kMarkHasExceptionBlocks;
  StartProcedure(method);
  opE::gen_ret_void(P(), xiEnv::nullPos);
  EXPECT_NO_THROW(Compile());
}

// Reduced optimisation: the initialiser, "<clinit>", JIT and procedures of more
// than 8192 triads.
TEST_F(PassListTest, ReducedOptimisation) {
  auto run = [&](object_rec* m, std::int32_t triads) {
    StartProcedure(m);
    for (std::int32_t i = 1; i < triads; ++i) {
      ir::Triade* t = ir::NewTriadeInit(P(), 1, ir::o_assign, ir::tc_int, 4);
      ir::ParConst(t->params[0], Calc::CalcInt(i % 50, 4));
      ir::SetResultNewVar(P(), t);
      ControlGraph::PutTriade(P(), t);
    }
    opE::gen_ret_void(P(), xiEnv::nullPos);
    EXPECT_EQ(opCode::triad_count(P()), triads);
    Compile();
    return P().reducedOpt;
  };
  EXPECT_FALSE(run(method, 8192));
  EXPECT_TRUE(run(method, 8193));
  object_rec* clinit = NewMethod("<clinit>", cls.moduleType);
  EXPECT_TRUE(run(clinit, 10));
  opAttrs::target.option_word = 0x10000000;
  EXPECT_TRUE(run(method, 10));
}

// Three returns end in gotos to one new node, the value through "run'ret";
// one return is left alone; SPACE leaves them all.
TEST_F(PassListTest, UnifyReturns) {
  method->type->base = pcK::std_types.longint_type;
  auto three = [&] {
    object_rec* x = Local("x", pcK::std_types.longint_type, true);
    Translate(List({If(Less(Use(x), Int(0)), Stmt(pcK::nd_return, Int(1), body)),
                    If(Less(Use(x), Int(1)), Stmt(pcK::nd_return, Int(2), body)),
                    Stmt(pcK::nd_return, Int(3), body)}));
    ControlGraph::FinishNode(P());
  };
  auto rets = [&] {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < P().nNodes; ++k)
      if (P().nodes[static_cast<std::size_t>(k)].alive && P().nodes[static_cast<std::size_t>(k)].last != nullptr &&
          P().nodes[static_cast<std::size_t>(k)].last->op == ir::o_ret)
        ++n;
    return n;
  };
  three();
  ASSERT_EQ(rets(), 3);
  opCode::UnifyReturns(P());
  EXPECT_EQ(rets(), 1);
  bool named = false;
  for (std::int32_t l = 0; l < P().nLocals; ++l)
    if (std::string(P().locals[static_cast<std::size_t>(l)].name->Text()) == "run'ret") named = true;
  EXPECT_TRUE(named);
  ControlGraph::CheckCorrectness(P());

  StartProcedure(method);
  opAttrs::target.option_word = 0x800;
  three();
  opCode::UnifyReturns(P());
  EXPECT_EQ(rets(), 3);
}

// A progress line for a name of 5 characters after one of 12 ends in 7 blanks.
TEST_F(PassListTest, ProgressLinesBlankTheRestOfALongerName) {
  class Capture : public xiEnv::InfoDesc {
  public:
    std::string text;
    void InfoPrint(std::span<const char> format, const nc::Args& args) override {
      text.clear();
      JFormOut::FormatToWriter([this](std::span<const char> c, std::int32_t n) { text.append(c.data(), n); },
                               format, '0', args);
    }
  } capture;
  xiEnv::InfoDesc* saved = xiEnv::info;
  xiEnv::info = &capture;
  xiEnv::traceFlags |= 0x10;
  opCode::ClassGeneration generation;
  opCode::progress_proc(generation, model_test::NewObject(pcK::ob_proc, "twelve_chars"));
  opCode::progress_proc(generation, model_test::NewObject(pcK::ob_proc, "five5"));
  xiEnv::info = saved;
  EXPECT_EQ(capture.text, "\rTriading    five5       ");
}

TEST_F(PassListTest, TypeSizeUnits) {
  opCode::x86_code_rec code;
  EXPECT_EQ(code.TypeSize(1, pcK::std_types.longint_type), 32);
  EXPECT_EQ(code.TypeSize(2, pcK::std_types.longint_type), 4);
  EXPECT_EQ(code.TypeSize(3, pcK::std_types.longint_type), 4);
  pcK::struct_rec* open = pcK::NewStruct(pcK::ty_array_of);
  open->base = pcK::std_types.longint_type;
  for (std::uint8_t unit : {1, 2, 3}) EXPECT_EQ(code.TypeSize(unit, open), -1);
  EXPECT_THROW(code.TypeSize(4, pcK::std_types.longint_type), nc::InternalFailure);
}

// A class whose module object carries xtags 0x4000000 produces nothing.
TEST_F(PassListTest, ANothingToGenerateClassProducesNothing) {
  Generated("one");
  cls.module->xtags |= 0x4000000;
  EXPECT_EQ(GenerateClass(), Lines{});
}

TEST_F(PassListTest, ModuleGenerationOrder) {
  Generated("one");
  Lines seen = GenerateClass();
  auto count = [&](const std::string& s) { return std::count(seen.begin(), seen.end(), s); };
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "InitOutput");
  EXPECT_EQ(seen[1], "GenerateClassDesc");
  EXPECT_EQ(seen.back(), "WriteObjectFile");
  EXPECT_EQ(count("GenProc"), 2);  // the method and the initialiser
}

// gen_only_proc: only the procedure of that external name; the initialiser
// only when the equation names the class.
TEST_F(PassListTest, GenOnlyProc) {
  Generated("one");
  Generated("two");
  xiEnv::config->NewEquation(nc::Chars("gen_only_proc"));
  xiEnv::config->SetEquation(nc::Chars("gen_only_proc"), nc::Chars("two"));
  Lines seen = GenerateClass();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "GenProc"), 1);
  trail.clear();
  for (object_rec* m = cls.moduleType->locals; m != nullptr; m = m->next) m->marks &= ~0x10000u;
  xiEnv::config->SetEquation(nc::Chars("gen_only_proc"), cls.module->name->span());
  seen = GenerateClass();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "GenProc"), 1);
  xiEnv::config->SetEquation(nc::Chars("gen_only_proc"), nc::Chars(""));
}

// GENPROF: three methods give four 40-byte records (the initialiser's last)
// and a module record whose count word is 4; each procedure, the
// initialiser too, reaches its record through a local of its own that
// refers to the table of records.
TEST_F(PassListTest, ProfilerTables) {
  Generated("a");
  Generated("b");
  Generated("c");
  static std::vector<std::pair<std::int16_t, object_rec*>> recordTables;
  recordTables.clear();
  PassTable::passes.GenProc = [](ir::Proc& q, bool, bool, bool) {
    Record("GenProc");
    object_rec* table = q.profileLocal >= 0 && q.profileLocal < q.nLocals
                            ? q.locals[static_cast<std::size_t>(q.profileLocal)].obj
                            : nullptr;
    recordTables.emplace_back(q.procSeq, table);
  };
  opAttrs::target.profile_level = 2;
  GenerateClass();
  opAttrs::target.profile_level = 0;
  auto generated = [](std::string_view name) -> object_rec* {
    for (object_rec* o = opAttrs::unit.gen_objects; o != nullptr; o = o->next)
      if (o->name != nullptr && o->name->Text() == name) return o;
    return nullptr;
  };
  object_rec* info = generated("profiler_info");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(defs_test::SegmentBytes(info).size(), 4u * 40);
  EXPECT_EQ(defs_test::SegmentBytes(generated("profiler_xref")).size(), 4u * 4);
  EXPECT_EQ(defs_test::SegmentBytes(generated("profiler_start")).size(), 4u * 4);
  std::vector<std::uint8_t> record = defs_test::SegmentBytes(generated("profiler_module"));
  ASSERT_EQ(record.size(), 28u);
  EXPECT_EQ(record[12], 4);
  EXPECT_EQ(info->type->len, 160);
  const std::vector<std::pair<std::int16_t, object_rec*>> expected = {{0, info}, {1, info}, {2, info}, {3, info}};
  EXPECT_EQ(recordTables, expected);
}

// The end of a bracket drops what the back end hung on module objects,
// members and their types, with the marks that stand for it: a module
// defined in one bracket is defined again in the next with a number of its
// procedure table.
TEST_F(PassListTest, ReleaseDropsAttributesAndTheirMarks) {
  model_test::JavaClass other = defs_test::AddClass("pkg/Other");
  object_rec* field = model_test::NewObject(pcK::ob_field, "f");
  field->type = pcK::std_types.longint_type;
  field->host = other.record;
  field->mno = other.module->mno;
  other.record->members = field;
  other.record->obj->next = other.moduleType->members;
  other.moduleType->members = other.record->obj;
  for (int i = 0; i < 5; ++i) opProcs::new_proc(nullptr);  // an earlier procedure table
  opDef::def_obj(opAttrs::unit, other.module);
  opDef::layout_record(other.record);
  opDef::def_obj(opAttrs::unit, other.record->obj);
  ASSERT_GE(opDef::obj_info_word(other.module), 5);

  opCode::release_module_attrs();
  EXPECT_EQ(other.module->tags & 0x200u, 0u);
  EXPECT_EQ(opAttrs::find_attr(other.module->attr, opAttrs::kInfoAttr), nullptr);
  EXPECT_EQ(other.record->attr, nullptr);
  EXPECT_EQ(other.record->obj->tags & 0x200u, 0u);
  EXPECT_EQ(field->attr, nullptr);
  EXPECT_EQ(field->tags & 0x200u, 0u);

  opStd::Exi(opAttrs::unit);
  opStd::Ini(opAttrs::unit, pcK::NewStruct(pcK::ty_pointer), pcK::std_types.longint_type, pcK::NewStruct(pcK::ty_array));
  opDef::get_info_attr(nullptr, other.module, opAttrs::kInfoAttr);
  EXPECT_LT(opDef::obj_info_word(other.module), opProcs::procTables.nProcs);
  EXPECT_EQ(opDef::record_size(other.record), 4);
}

}  // namespace
