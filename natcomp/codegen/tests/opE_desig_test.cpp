// Designators, stores, assignments and their run-time checks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/ExprFixture.h"

namespace {

using expr_test::ExprTest;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using Lines = std::vector<std::string>;

// An element of an int array: null check, index check against the length
// at +8 with flags {0, 5} (and 18 outside try blocks), the element address
// base + 16 + index * 4.
TEST_F(ExprTest, JavaArrayElements) {
  object_rec* a = Local("a", JavaArray(pcK::std_types.longint_type), true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  Value(Elem(Use(a), Use(i)));
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 l0 {0,18}",
                          "v0 = o_add ref4 l0, #16:int4",
                          "o_chknil ref4 l0 {0,18}",
                          "v1 = o_add ref4 l0, #8:int4",
                          "v2 = o_loadmem int4 v1 {4}",
                          "o_chkgeu int4 l1, v2 {0,5,18}",
                          "v3 = o_mul int4 l1, #4:int4",
                          "v4 = o_add ref4 v0, v3",
                          "v5 = o_loadmem int4 v4",
                          "o_ret void0",
                      }));
}

// An element computes the array reference, then an index that may throw or
// have an effect, and only then checks the array: a[i / j] with a null a
// throws for the division.  An array variable that may change is read into
// a copy first.
TEST_F(ExprTest, IndexThatMayThrowBeforeTheArrayCheck) {
  object_rec* a = Local("a", JavaArray(pcK::std_types.longint_type));
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  object_rec* j = Local("j", pcK::std_types.longint_type, true);
  Value(Elem(Use(a), Bin(pcK::sb_slash, pcK::std_types.longint_type, Use(i), Use(j))));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_assign ref4 l0",
                          "v1 = o_slash int4 l1, l2 {0,18}",
                          "o_chknil ref4 v0 {0,18}",
                          "v2 = o_add ref4 v0, #16:int4",
                          "o_chknil ref4 v0 {0,18}",
                          "v3 = o_add ref4 v0, #8:int4",
                          "v4 = o_loadmem int4 v3 {4}",
                          "o_chkgeu int4 v1, v4 {0,5,18}",
                          "v5 = o_mul int4 v1, #4:int4",
                          "v6 = o_add ref4 v2, v5",
                          "v7 = o_loadmem int4 v6",
                          "o_ret void0",
                      }));
}

// Whether a triad comes before the first null check of the local l0: an
// operand (or its class's initialiser) translated before the check.
bool SomethingBeforeTheCheck(const Lines& lines) {
  std::size_t check = 0;
  while (check < lines.size() && lines[check] != "o_chknil ref4 l0 {0,18}") ++check;
  EXPECT_LT(check, lines.size());
  return check > 0 && check < lines.size();
}

// Which indexes go before the array's null check, and which stored values
// before the null check of the object whose field they are stored into:
// those that may throw, have an effect or start a class initialiser;
// arithmetic without checks of constants and variables keeps the check
// first.
TEST_F(ExprTest, IndexesEvaluatedBeforeTheArrayCheck) {
  model_test::JavaClass other = defs_test::AddClass("pkg/Other");
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  object_rec* f = Field("f", pcK::std_types.longint_type, k);
  object_rec* s = Static("s", pcK::std_types.longint_type, other);
  object_rec* b = nullptr;
  object_rec* i = nullptr;
  const struct {
    const char* name;
    std::function<node_rec*()> index;
    bool first;
  } cases[] = {
      {"constant", [&] { return Int(3); }, false},
      {"local", [&] { return Use(i); }, false},
      {"sum, shift, negation",
       [&] {
         return Bin(pcK::sb_plus, pcK::std_types.longint_type, Un(pcK::su_neg, pcK::std_types.longint_type, Use(i)),
                    Bin(pcK::sb_shl, pcK::std_types.longint_type, Use(i), Int(2)));
       },
       false},
      {"remainder", [&] { return Bin(pcK::sb_rem, pcK::std_types.longint_type, Int(7), Use(i)); }, true},
      {"element", [&] { return Elem(Use(b), Use(i)); }, true},
      {"static of another class", [&] { return Use(s); }, true},
      {"update",
       [&] {
         node_rec* n = Bin(pcK::sb_pre_inc, pcK::std_types.longint_type, Use(i), Int(1));
         n->nflags |= opE::nf_sideEffects;
         return n;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartProcedure(method);
    object_rec* a = Local("a", JavaArray(pcK::std_types.longint_type), true);
    b = Local("b", JavaArray(pcK::std_types.longint_type), true);
    i = Local("i", pcK::std_types.longint_type, true);
    Value(Elem(Use(a), c.index()));
    EXPECT_EQ(SomethingBeforeTheCheck(Triads()), c.first);
  }
  // A static keeps the home of the procedure that first used it.
  s = Static("t", pcK::std_types.longint_type, other);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", stored into a field");
    StartProcedure(method);
    object_rec* o = Local("o", k.pointer, true);
    b = Local("b", JavaArray(pcK::std_types.longint_type), true);
    i = Local("i", pcK::std_types.longint_type, true);
    Value(AssignTo(FieldOf(Use(o), f), c.index()));
    EXPECT_EQ(SomethingBeforeTheCheck(Triads()), c.first);
  }
}

// A byte array's index is added unscaled; a 2-byte index becomes a 4-byte
// int before the check; without the check mark no check is made; inside a
// try block the check has no outside-try mark.
TEST_F(ExprTest, ByteArrayElementsAndShortIndexes) {
  object_rec* b = Local("b", JavaArray(pcK::std_types.shortint_type), true);
  object_rec* s = Local("s", pcK::std_types.integer_type, true);
  P().tryCount = 1;
  Value(Elem(Use(b), Use(s)));
  Value(Elem(Use(b), Int(3), false));
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 l0 {0}",
                          "v0 = o_add ref4 l0, #16:int4",
                          "v1 = o_conv int2>int4 l1",
                          "o_chknil ref4 l0 {0}",
                          "v2 = o_add ref4 l0, #8:int4",
                          "v3 = o_loadmem int4 v2 {4}",
                          "o_chkgeu int4 v1, v3 {0,5}",
                          "v4 = o_add ref4 v0, v1",
                          "v5 = o_loadmem int1 v4",
                          "v6 = o_add ref4 l0, #16:int4",
                          "v7 = o_add ref4 v6, #3:int4",
                          "v8 = o_loadmem int1 v7",
                          "o_ret void0",
                      }));
}

// With CHECKNULL off a checked dereference makes no o_chknil; with it on,
// a dereference of a variable with an empty name makes none either.
TEST_F(ExprTest, NullChecks) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  object_rec* f = Field("f", pcK::std_types.longint_type, k);
  object_rec* o = Local("o", k.pointer, true);
  object_rec* unnamed = Local("", k.pointer, true);
  Value(FieldOf(Use(unnamed), f));
  EXPECT_EQ(Count(ir::o_chknil), 0);
  Value(FieldOf(Use(o), f));
  EXPECT_EQ(Count(ir::o_chknil), 1);
  xiEnv::config->flags &= ~(1u << 6);
  Value(FieldOf(Use(o), f));
  EXPECT_EQ(Count(ir::o_chknil), 1);
  Dump();
}

// Static arrays: indexed from 0, one o_chklt(max, index) with bit 30 and no
// subtraction; indexed from 1, the lower check only when the index type
// can be below 1, then index - 1.  (Array variables lie 8 bytes into their
// locals.)
TEST_F(ExprTest, StaticArrayIndexChecks) {
  struct_rec* zero = defs_test::TypeOf(pcK::ty_array, pcK::std_types.longint_type, 10);
  zero->min = Calc::CalcNewInt(0, 4);
  zero->max = Calc::CalcNewInt(9, 4);
  struct_rec* one = defs_test::TypeOf(pcK::ty_array, pcK::std_types.longint_type, 10);
  one->min = Calc::CalcNewInt(1, 4);
  one->max = Calc::CalcNewInt(10, 4);
  object_rec* z = Local("z", zero, true);
  object_rec* w = Local("w", one, true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  object_rec* c = Local("c", pcK::std_types.shortcard_type, true);
  auto index = [&](object_rec* arr, node_rec* x) {
    node_rec* n = Node(pcK::nd_index, 0, pcK::std_types.longint_type, Use(arr), x);
    n->nflags |= opE::nf_check;
    return n;
  };
  Value(index(z, Use(i)));
  Value(index(w, Use(i)));
  Value(index(w, Use(c)));
  EXPECT_EQ(Triads(), (Lines{
                          "o_chklt int4 #9:int4, l1 {0,5,18,30}",
                          "v0 = o_mul int4 l1, #4:int4",
                          "v1 = o_add ref4 &l0+8, v0",
                          "v2 = o_loadmem int4 v1",
                          "o_chklt int4 l1, #1:int4 {0,5,18}",
                          "o_chklt int4 #10:int4, l1 {0,5,18}",
                          "v3 = o_add int4 l1, -#1:int4",
                          "v4 = o_mul int4 v3, #4:int4",
                          "v5 = o_add ref4 &l2+8, v4",
                          "v6 = o_loadmem int4 v5",
                          "v7 = o_conv unsg1>int4 l3",
                          "o_chklt int4 v7, #1:int4 {0,5,18}",
                          "o_chklt int4 #10:int4, v7 {0,5,18}",
                          "v8 = o_add int4 v7, -#1:int4",
                          "v9 = o_mul int4 v8, #4:int4",
                          "v10 = o_add ref4 &l2+8, v9",
                          "v11 = o_loadmem int4 v10",
                          "o_ret void0",
                      }));
}

// Class initialisation: a static of another class is checked, one of the
// class whose initialiser is generated is not, nor one of a class (or a
// base of a class) whose inlined body encloses the access.
TEST_F(ExprTest, ClassInitialisationChecks) {
  model_test::JavaClass base = defs_test::AddClass("pkg/Base");
  model_test::JavaClass other = defs_test::AddClass("pkg/Other");
  other.record->base = base.record;
  object_rec* s = Static("s", pcK::std_types.longint_type, base);
  Value(Use(s));
  EXPECT_EQ(Count(ir::o_clinit), 1);

  // An inlined body of a method of Other: Base is initialised there.
  object_rec* m = NewMethod("m", other.moduleType);
  node_rec* block = Node(pcK::nd_block, 0, pcK::std_types.void_type);
  block->obj = m;
  opE::clinit_enter(P(), block);
  Value(Use(s));
  EXPECT_EQ(Count(ir::o_clinit), 1);
  opE::clinit_leave(P(), block);
  Value(Use(s));
  EXPECT_EQ(Count(ir::o_clinit), 2);
  EXPECT_EQ(opE::clinit_depth(P()), 0);
  EXPECT_THROW(opE::clinit_leave(P(), block), nc::InternalFailure);

  // In a module initialiser no check is made.
  P().obj = opAttrs::unit.module_obj;
  Value(Use(s));
  EXPECT_EQ(Count(ir::o_clinit), 2);
  P().obj = method;
  ir::Triade* t = First(ir::o_clinit);
  EXPECT_EQ(t->params[0]->kind, ir::pk_special);
  EXPECT_EQ(t->params[0]->extra, base.record);
  EXPECT_EQ(t->resClass, ir::tc_void);
  Dump();
}

// Assignments to a local: the defining o_add writes the local directly at
// statement depth 2 or less; at 3 an o_assign is made, and a local value is first
// copied into a variable.
TEST_F(ExprTest, AssignmentsToLocals) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  object_rec* y = Local("y", pcK::std_types.longint_type);
  P().stmtDepth = 2;
  ir::Arg r1 = Value(Assign(x, Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(y), Int(1))));
  EXPECT_EQ(r1.kind, ir::pk_local);
  P().stmtDepth = 3;
  ir::Arg r2 = Value(Assign(x, Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(y), Int(1))));
  EXPECT_EQ(r2.kind, ir::pk_var);
  ir::Arg r3 = Value(Assign(x, Use(y)));
  EXPECT_EQ(r3.kind, ir::pk_var);
  P().stmtDepth = 2;
  ir::Arg r4 = Value(Assign(x, Use(y)));
  EXPECT_EQ(r4.kind, ir::pk_local);
  EXPECT_EQ(Triads(), (Lines{
                          "l0 = o_add int4 l1, #1:int4",
                          "v0 = o_add int4 l1, #1:int4",
                          "l0 = o_assign int4 v0 {8}",
                          "v1 = o_assign int4 l1",
                          "l0 = o_assign int4 v1 {8}",
                          "l0 = o_assign int4 l1 {8}",
                          "o_ret void0",
                      }));
}

// A record assignment is one o_copy of the record's size and alignment; a
// field store goes through the field's address.
TEST_F(ExprTest, RecordAndFieldAssignments) {
  struct_rec* rec = defs_test::TypeOf(pcK::ty_record, nullptr, 0, 1);
  object_rec* a = model_test::NewObject(pcK::ob_field, "a");
  a->type = pcK::std_types.longint_type;
  a->host = rec;
  object_rec* b = model_test::NewObject(pcK::ob_field, "b");
  b->type = pcK::std_types.longlongint_type;
  b->host = rec;
  a->next = b;
  rec->members = a;
  rec->obj = model_test::NewObject(pcK::ob_type, "R");
  rec->obj->type = rec;
  object_rec* r = Local("r", rec, true);
  object_rec* s = Local("s", rec, true);
  ir::Arg dest = Value(Assign(r, Use(s)));
  EXPECT_EQ(dest.kind, ir::pk_addr);
  ir::Triade* copy = First(ir::o_copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Calc::CalcReadInt(copy->params[2]->Value(), 4), opDef::type_size(rec));
  EXPECT_EQ(copy->aux1, opDef::type_align(rec));

  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  object_rec* f = Field("f", pcK::std_types.longint_type, k);
  object_rec* o = Local("o", k.pointer, true);
  Value(AssignTo(FieldOf(Use(o), f), Int(4)));
  EXPECT_EQ(Count(ir::o_storemem), 1);
  Dump();
}

// A reference stored into a Java array is checked at run time (routine 88
// with the array and the value, after both and before the store) unless
// the value is null or the element type has no subtypes and the value has
// exactly that type; a value reinterpreted by a cast counts with the type
// below the cast.
TEST_F(ExprTest, ArrayStoreChecks) {
  model_test::JavaClass open = defs_test::AddClass("pkg/Open");
  model_test::JavaClass fin = defs_test::AddClass("pkg/Final");
  fin.record->obj->xtags |= 0x10;
  struct_rec* null = pcK::NewStruct(pcK::ty_AA);
  struct_rec* intArray = JavaArray(pcK::std_types.longint_type);
  struct Row {
    const char* what;
    struct_rec* elem;
    struct_rec* value;
    bool cast;  // the value reinterpreted as the element type
    bool checked;
  };
  const Row rows[] = {
      {"Open[] <- Open", open.pointer, open.pointer, false, true},
      {"Final[] <- Final", fin.pointer, fin.pointer, false, false},
      {"Final[] <- (Final) Open", fin.pointer, open.pointer, true, true},
      {"Final[] <- null", fin.pointer, null, false, false},
      {"Open[] <- null", open.pointer, null, false, false},
      {"int[][] <- int[]", intArray, intArray, false, false},
      {"Final[][] <- Final[]", JavaArray(fin.pointer), JavaArray(fin.pointer), false, false},
      {"Open[][] <- Open[]", JavaArray(open.pointer), JavaArray(open.pointer), false, true},
      {"int[][] <- (int[]) Open", intArray, open.pointer, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    StartProcedure(method);
    object_rec* a = Local("a", JavaArray(r.elem), true);
    node_rec* value = nullptr;
    if (r.value == null) {
      value = Node(pcK::nd_value, 0, null);
      value->val = Calc::CalcInt(0, 4);
    } else {
      value = Use(Local("v", r.value, true));
    }
    if (r.cast) value = Un(pcK::su_cast, r.elem, value);
    Value(AssignTo(Elem(Use(a), Int(0)), value));
    ir::Triade* call = First(ir::o_call);
    EXPECT_EQ(call != nullptr, r.checked);
    if (call == nullptr) continue;
    ASSERT_EQ(call->params[0]->kind, ir::pk_proc);
    EXPECT_EQ(opProcs::proc_obj(call->params[0]->index), opStd::get_std_proc(opStd::std_array_store_check));
    EXPECT_EQ(call->params[1]->kind, ir::pk_local);
    EXPECT_EQ(call->next->op, ir::o_storemem);
    EXPECT_NE(call->flags & ir::tf_mayTrap, 0u);
    Dump();
  }
}

// Errors 1006 and 1007 report the dimension and give the constant 1.
TEST_F(ExprTest, LengthAndDimensionErrors) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  ir::Arg r;
  opE::gen_array_length(P(), Use(x), 0, opDef::int_type, r);
  EXPECT_EQ(r.kind, ir::pk_intconst);
  struct_rec* open = defs_test::TypeOf(pcK::ty_array_of, pcK::std_types.longint_type, 1, 0);
  object_rec* p = Local("p", open, true);
  opE::gen_elem_size(P(), Use(p), 0, r);
  EXPECT_EQ(Calc::CalcReadInt(static_cast<pcK::value_rec*>(r.val), 4), 1);
  opE::gen_elem_size(P(), Use(p), 1, r);
  EXPECT_EQ(Calc::CalcReadInt(static_cast<pcK::value_rec*>(r.val), 4), 4);
  ASSERT_EQ(errors->messages.size(), 2u);
  EXPECT_EQ(errors->messages[0].number, 1006);
  EXPECT_EQ(errors->messages[1].number, 1007);
  Dump();
}

// The array length as a value: the word at +8 of the array reference.
// The length's own mark asks for the null check of the array; the mark of
// the operand alone may be another check of it (an element's index check,
// which loop versioning drops) and asks for none.
TEST_F(ExprTest, ArrayLength) {
  object_rec* a = Local("a", JavaArray(pcK::std_types.longint_type), true);
  node_rec* ref = Use(a);
  ref->nflags |= opE::nf_check;
  node_rec* length = Un(pcK::su_length, pcK::std_types.longint_type, ref);
  length->nflags |= opE::nf_check;
  Value(length);
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 l0 {0,18}",
                          "v0 = o_add ref4 l0, #8:int4",
                          "v1 = o_loadmem int4 v0 {4}",
                          "o_ret void0",
                      }));
}

TEST_F(ExprTest, ArrayLengthOperandMarkAlone) {
  object_rec* a = Local("a", JavaArray(pcK::std_types.longint_type), true);
  node_rec* ref = Use(a);
  ref->nflags |= opE::nf_check;
  Value(Un(pcK::su_length, pcK::std_types.longint_type, ref));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add ref4 l0, #8:int4",
                          "v1 = o_loadmem int4 v0 {4}",
                          "o_ret void0",
                      }));
}

}  // namespace
