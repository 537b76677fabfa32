// The lowering of allocations, allocation buffers and class-initialisation
// checks, on triads that the code generator makes from allocation trees
// (classes of 16 to 56 bytes, arrays of constant, variable and several
// lengths), as one table of routine numbers and operands.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/CallFixture.h"
#include "natcomp/model/pcO.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/TranslatedProc.h"

namespace {

using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;

constexpr std::uint64_t kInitClass = 1ull << 20;

class DecomposeTest : public call_test::CallTest {
protected:
  void SetUp() override {
    CallTest::SetUp();
    Decompose::Init();
    Optimize::Init();
    savedOptions = opAttrs::target.option_word;
  }
  void TearDown() override {
    xiEnv::config->SetOption(nc::Chars("genheaplets"), true);
    opAttrs::target.option_word = savedOptions;
    CallTest::TearDown();
  }

  // A class of the compilation with n int fields.
  model_test::JavaClass ClassWith(const char* name, std::int32_t fields) {
    model_test::JavaClass c = defs_test::AddClass(name);
    for (std::int32_t k = 0; k < fields; ++k) Field(("f" + std::to_string(k)).c_str(), pcK::std_types.longint_type, c);
    return c;
  }
  // The procedure so far, ended and put into SSA form as the pass list does
  // before lowering (the buffer local made before the tracked locals are
  // counted).
  void ToSSA() { lower_test::TranslatedToSSA(P()); }
  void Lower() {
    Decompose::Do(P());
    lower_test::VerifyGraph(P());
  }

  // The run-time routine a call triad calls, 0 for none of 50 .. 87.
  static std::int32_t Routine(const ir::Triade* call) {
    if (call->op != ir::o_call || call->params[0]->kind != ir::pk_proc) return 0;
    object_rec* obj = opProcs::proc_obj(call->params[0]->index);
    for (std::int32_t k = 50; k <= 87; ++k)
      if (k == 50 || k >= 71)
        if (opStd::get_std_proc(k) == obj) return k;
    return 0;
  }
  std::vector<ir::Triade*> Calls() {
    std::vector<ir::Triade*> out;
    for (std::int32_t n = 0; n < P().nNodes; ++n) {
      if (!P().nodes[static_cast<std::size_t>(n)].alive) continue;
      for (ir::Triade* t = P().nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next)
        if (Routine(t) != 0) out.push_back(t);
    }
    return out;
  }
  // The operands of a call after the routine: "desc" for a descriptor
  // address, a number for an integer constant, "v" for a variable.
  static std::vector<std::string> Operands(const ir::Triade* call) {
    std::vector<std::string> out;
    for (std::int32_t k = 1; k < call->params.size(); ++k) {
      const ir::Param* q = call->params[k];
      if (q->kind == ir::pk_intconst) out.push_back(std::to_string(Calc::CalcToInt64(q->Value(), 4)));
      else if (q->kind == ir::pk_var) out.push_back("v");
      else if (q->kind == ir::pk_addr) out.push_back("desc");
      else out.push_back("?");
    }
    return out;
  }

  std::uint32_t savedOptions = 0;
};

// A size word as the call's integer constant shows it.
std::string Word(std::uint32_t x) { return std::to_string(static_cast<std::int32_t>(x)); }

// Objects of 16 to 56 bytes and arrays with "genheaplets" on and off.
TEST_F(DecomposeTest, AllocationsCallTheRoutineOfTheirSize) {
  struct_rec* ints = JavaArray(pcK::std_types.longint_type);
  struct_rec* longs = JavaArray(pcK::std_types.longlongint_type);
  struct_rec* bytes = JavaArray(pcK::std_types.shortint_type);
  model_test::JavaClass held = defs_test::AddClass("pkg/Held");
  struct_rec* refs = JavaArray(held.pointer);
  struct_rec* ints2 = JavaArray(JavaArray(pcK::std_types.longint_type));
  ints2->base->len = 2;
  const std::uint32_t prim = 1u << 22, pad = 1u << 29, ref = 1u << 30, one = 1u << 31;
  struct Row {
    const char* what;
    std::function<node_rec*()> tree;
    std::int32_t on, off;                      // the routine with the option on and off
    std::vector<std::string> operandsOn;       // the call's operands with the option on
  };
  // The length variables, made anew in each procedure.
  object_rec* n = nullptr;
  object_rec* m = nullptr;
  auto object = [&](const char* name, std::int32_t fields) {
    model_test::JavaClass c = ClassWith(name, fields);
    return [this, c] { return Sproc(pcK::sp_jnew, c.pointer, {}); };
  };
  auto array = [&](struct_rec* type, std::initializer_list<std::function<node_rec*()>> list) {
    std::vector<std::function<node_rec*()>> lengths(list);
    return [this, type, lengths] {
      node_rec* first = nullptr;
      node_rec** at = &first;
      for (const auto& len : lengths) {
        *at = len();
        at = &(*at)->next;
      }
      return Node(pcK::nd_sproc, pcK::sp_jnew, type, nullptr, first);
    };
  };
  auto constant = [this](std::int32_t x) { return std::function<node_rec*()>([this, x] { return Int(x); }); };
  auto variable = [this](object_rec*& v) { return std::function<node_rec*()>([this, &v] { return Use(v); }); };
  const Row rows[] = {
      {"object of 16", object("pkg/C16", 2), 72, 71, {"desc"}},
      {"object of 24", object("pkg/C24", 4), 73, 71, {"desc"}},
      {"object of 32", object("pkg/C32", 6), 74, 71, {"desc"}},
      {"object of 40", object("pkg/C40", 8), 75, 71, {"desc"}},
      {"object of 48", object("pkg/C48", 10), 76, 71, {"desc"}},
      {"object of 56", object("pkg/C56", 12), 71, 71, {"desc"}},
      {"int[0]", array(ints, {constant(0)}), 78, 77, {"desc"}},
      {"int[2]", array(ints, {constant(2)}), 79, 77, {"desc", "2", Word(32 | prim)}},
      {"int[3]", array(ints, {constant(3)}), 80, 77, {"desc", "3", Word(40 | prim | pad)}},
      {"byte[8]", array(bytes, {constant(8)}), 79, 77, {"desc", "8", Word(32 | prim)}},
      {"long[7]", array(longs, {constant(7)}), 85, 77, {"desc", "7", Word(80 | prim)}},
      {"long[8]", array(longs, {constant(8)}), 86, 77, {"desc", "1", "1", "8"}},
      {"Held[1]", array(refs, {constant(1)}), 79, 77, {"desc", "1", Word(32 | pad | ref | one)}},
      {"Held[2]", array(refs, {constant(2)}), 79, 77, {"desc", "2", Word(32 | ref)}},
      {"int[-1]", array(ints, {constant(-1)}), 86, 77, {"desc", "1", "1", "-1"}},
      {"int[n]", array(ints, {variable(n)}), 77, 77, {"desc", "v"}},
      {"int[n][m]", array(ints2, {variable(n), variable(m)}), 86, 86, {"desc", "2", "2", "v", "v"}},
  };
  for (const Row& row : rows) {
    for (bool heaplets : {true, false}) {
      SCOPED_TRACE(std::string(row.what) + (heaplets ? " genheaplets+" : " genheaplets-"));
      xiEnv::config->SetOption(nc::Chars("genheaplets"), heaplets);
      // A procedure of its own: descriptor locals belong to one procedure.
      StartProcedure(NewMethod(row.what, cls.moduleType));
      opE::set_env_local(P(), ir::NewLocal(P(), nc::StrOf("env"), -1, 4));
      n = Local("n", pcK::std_types.longint_type, true);
      m = Local("m", pcK::std_types.longint_type, true);
      Value(Assign(n, Int(5)));
      Value(Assign(m, Int(6)));
      Value(row.tree());
      ToSSA();
      Lower();
      EXPECT_EQ(Count(ir::o_new) + Count(ir::o_newarr), 0);
      ASSERT_EQ(Calls().size(), 1u);
      ir::Triade* call = Calls()[0];
      EXPECT_EQ(Routine(call), heaplets ? row.on : row.off);
      if (heaplets) {
        EXPECT_EQ(Operands(call), row.operandsOn);
      }
      EXPECT_EQ(call->tag, ir::tag_var);
    }
  }
}

// A class that the host describes allocates by the size the host recorded.
TEST_F(DecomposeTest, AHostDescribedClassTakesItsRecordedSize) {
  model_test::JavaClass c = defs_test::AddClass("host/D");
  auto* obj = nc::New<pcO::eobject_rec>();
  pcK::InitObject(obj, pcK::ob_type);
  obj->name = c.record->obj->name;
  obj->type = c.record;
  obj->host = c.moduleType;
  obj->mno = c.record->obj->mno;
  c.record->obj = obj;
  pcO::SetClassSize(obj, 40);
  EXPECT_EQ(Decompose::instance_size(c.record), 40);
  model_test::JavaClass own = ClassWith("pkg/Own", 3);
  EXPECT_EQ(Decompose::instance_size(own.record), 24);
}

// A class-initialisation check becomes a test of the descriptor's word 20;
// the JR_Clinit call lies in a node of its own that goes on to the rest of
// the node that held the check.
TEST_F(DecomposeTest, AClassInitialisationCheckBranchesOnTheDescriptorWord) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  ir::Triade* check = ir::NewTriadeInit(P(), 1, ir::o_clinit, ir::tc_inv, ir::kNoSize);
  check->resClass = ir::tc_void;
  check->resSize = 0;
  opDef::type_desc_param(P(), check->params[0], k.record);
  ControlGraph::PutTriade(P(), check);
  object_rec* n = Local("n", pcK::std_types.longint_type, true);
  Value(Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(n), Int(1)));
  ToSSA();
  Lower();
  EXPECT_EQ(Count(ir::o_clinit), 0);
  ASSERT_EQ(Calls().size(), 1u);
  ir::Triade* call = Calls()[0];
  EXPECT_EQ(Routine(call), Decompose::rt_clinit);
  EXPECT_NE(call->flags & kInitClass, 0u);
  const ir::NodeType& w = P().nodes[static_cast<std::size_t>(call->node)];
  ASSERT_EQ(w.nPred, 1);
  const ir::NodeType& test = P().nodes[static_cast<std::size_t>(w.preds[0])];
  ir::Triade* branch = test.last;
  ASSERT_EQ(branch->op, ir::o_ifeq);
  EXPECT_EQ(test.succs[0], call->node);
  EXPECT_EQ(P().arcs[static_cast<std::size_t>(test.succArcs[0])].value, -1);
  // The word loaded from the descriptor at 20 is compared with 0.
  ir::Triade* word = P().vars[static_cast<std::size_t>(branch->params[0]->index)].def;
  ASSERT_EQ(word->op, ir::o_loadmem);
  EXPECT_EQ(word->params[0]->kind, ir::pk_addr);
  EXPECT_EQ(Calc::CalcToInt64(branch->params[1]->Value(), 4), 0);
  // W ends with a goto to the rest, which the other arc reaches too.
  EXPECT_EQ(w.last->op, ir::o_goto);
  EXPECT_EQ(w.succs[0], test.succs[1]);
  EXPECT_EQ(Count(ir::o_add), 1);
}

// An allocation buffer with an object and an array: one JR_MULTINEW with
// the buffer's address, the count and the allocations' operands in reverse
// use-list order, then one load per object from the buffer; every object
// whose class must be initialised gets its check, the last one too.
TEST_F(DecomposeTest, ABufferIsOneCallAndALoadPerObject) {
  model_test::JavaClass k = ClassWith("pkg/K", 2);
  k.module->xtags |= 0x4000;  // with a static initialiser: its allocations carry flag 20
  model_test::JavaClass j = ClassWith("pkg/J", 2);
  j.module->xtags |= 0x4000;
  struct_rec* ints = JavaArray(pcK::std_types.longint_type);
  ir::Arg first = Value(Sproc(pcK::sp_jnew, k.pointer, {}));
  ir::Arg second = Value(Sproc(pcK::sp_jnew, ints, {Int(3)}));
  ir::Arg third = Value(Sproc(pcK::sp_jnew, j.pointer, {}));
  ToSSA();
  // The buffer as the multiple-allocation pass makes it.
  std::vector<ir::Triade*> allocs;
  for (ir::Triade* t = P().nodes[0].first; t != nullptr; t = t->next)
    if (t->op == ir::o_new || t->op == ir::o_newarr) allocs.push_back(t);
  ASSERT_EQ(allocs.size(), 3u);
  EXPECT_NE(allocs[0]->flags & kInitClass, 0u);
  EXPECT_NE(allocs[2]->flags & kInitClass, 0u);
  ir::Triade* buffer = ir::NewTriadeInit(P(), 0, ir::o_allocbuf, ir::tc_ref, 4);
  ir::SetResultNewVar(P(), buffer);
  ControlGraph::InsertTriadeBefore(P(), buffer, allocs[0]);
  for (ir::Triade* a : allocs) {
    ir::ReleaseVarUse(P(), a->params[0]);
    ir::ParVarUse(P(), a->params[0], buffer->res);
  }
  // Uses keep reading the objects.
  std::vector<std::int32_t> results;
  for (ir::Triade* a : allocs) results.push_back(a->res);
  Lower();
  EXPECT_EQ(Count(ir::o_allocbuf) + Count(ir::o_new) + Count(ir::o_newarr), 0);
  std::vector<ir::Triade*> calls = Calls();
  ir::Triade* multi = nullptr;
  std::int32_t clinits = 0;
  for (ir::Triade* c : calls) {
    if (Routine(c) == Decompose::rt_multiNew) multi = c;
    if (Routine(c) == Decompose::rt_clinit) ++clinits;
  }
  ASSERT_NE(multi, nullptr);
  // The use list holds the allocations last linked first: the call names
  // them in allocation order.
  EXPECT_EQ(Operands(multi), (std::vector<std::string>{"desc", "3", "desc", "1", "desc", "1", "3", "desc"}));
  EXPECT_EQ(multi->params[1]->index, Decompose::BufferLocal(P()));
  EXPECT_EQ(clinits, 2);
  EXPECT_GE(P().locals[static_cast<std::size_t>(Decompose::BufferLocal(P()))].size, 16);
  std::int32_t slot = 0;
  for (ir::Triade* load = multi->next; slot < 3; load = load->next, ++slot) {
    ASSERT_EQ(load->op, ir::o_loadmem);
    EXPECT_EQ(load->params[0]->offset, 4 * slot);
    EXPECT_EQ(load->res, results[static_cast<std::size_t>(slot)]);
  }
  (void)first, (void)second, (void)third;
}

}  // namespace

namespace {

// A late-bound field read and write become a load and a store at the
// field's offset from the object; the load defines the read's result.
TEST_F(DecomposeTest, FieldAccessesBecomeMemoryAccessesAtTheFieldsOffset) {
  model_test::JavaClass c = ClassWith("pkg/F", 3);
  object_rec* third = c.record->members;  // the last field in member order, laid out last
  while (third->next != nullptr) third = third->next;
  ir::Arg obj = Value(Sproc(pcK::sp_jnew, c.pointer, {}));
  std::int32_t offset = opDef::get_obj_info(&P(), third);
  ASSERT_GT(offset, 0);
  ir::Triade* get = ir::NewTriadeInit(P(), 2, ir::o_getfield, ir::tc_int, 4);
  ir::ParFromArg(P(), get->params[0], &obj);
  ir::ParSpecial(get->params[1], third);
  ir::SetResultNewVar(P(), get);
  ControlGraph::PutTriade(P(), get);
  ir::Triade* put = ir::NewTriadeInit(P(), 3, ir::o_putfield, ir::tc_int, 4);
  ir::ParFromArg(P(), put->params[0], &obj);
  ir::ParSpecial(put->params[1], third);
  ir::ParVarUse(P(), put->params[2], get->res);
  ControlGraph::PutTriade(P(), put);
  const std::int32_t read = get->res;
  ToSSA();
  Lower();
  EXPECT_EQ(Count(ir::o_getfield) + Count(ir::o_putfield), 0);
  ir::Triade* load = P().vars[static_cast<std::size_t>(read)].def;
  ASSERT_EQ(load->op, ir::o_loadmem);
  ir::Triade* store = First(ir::o_storemem);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->params[1]->index, read);
  for (ir::Triade* access : {load, store}) {
    ASSERT_EQ(access->params[0]->kind, ir::pk_var);
    ir::Triade* address = P().vars[static_cast<std::size_t>(access->params[0]->index)].def;
    ASSERT_EQ(address->op, ir::o_add);
    EXPECT_EQ(Calc::CalcToInt64(address->params[1]->Value(), 4), offset);
  }
}

}  // namespace
