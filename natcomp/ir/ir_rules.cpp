// The operand rules of the opcodes: the class and the size that each
// operand of a triad must have (ir_opcodes.def names each opcode's rule).
#include "natcomp/ir/ir.h"
#include "natcomp/util/Fail.h"

namespace ir {

namespace {

constexpr int kAssert = 100;

enum class Rule : std::uint8_t {
  Res, Op, Copy, FloatRes, CplxRes, AddrArith, SetBit, Int4, Shift, ValueOp, Call, MemAddr,
  Compare, BitTest, Alloca, TreeOnly, Clear, HiWord, ClInit, CmpXchg, Alloc, GetField, PutField,
};

constexpr Rule rules[kOpcodes] = {
#define OPCODE(code, id, name, attr, rule) Rule::rule,
#include "natcomp/ir/ir_opcodes.def"
#undef OPCODE
};

struct Need {
  std::uint8_t cls;
  std::uint8_t size;
};

Need Result(const Triade* t) { return {t->resClass, t->resSize}; }
Need Operation(const Triade* t) { return {t->opClass, t->opSize}; }
Need Own(const Param* p) { return {p->typeClass, p->size}; }
constexpr Need kRef4{tc_ref, 4};
constexpr Need kInt4{tc_int, 4};
constexpr Need kUntyped{tc_inv, kNoSize};

Need Needed(const Triade* t, std::int32_t k) {
  nc::Nil(t);
  switch (rules[nc::Idx<int>(t->op, kOpcodes)]) {
    case Rule::Res: return Result(t);
    case Rule::Op: return Operation(t);
    case Rule::Copy: return k <= 1 ? kRef4 : kInt4;
    case Rule::FloatRes: return {tc_float, t->resSize};
    case Rule::CplxRes: return {tc_cplx, t->resSize};
    case Rule::AddrArith:
      if (k == 0 || t->resClass != tc_ref) return Result(t);
      // Address arithmetic: the offsets are integers.
      NC_ASSERT_CODE(t->params[k]->typeClass == tc_int, kAssert);
      return {tc_int, t->resSize};
    case Rule::SetBit: return k == 0 ? Result(t) : kInt4;
    case Rule::Int4: return kInt4;
    case Rule::Shift: return k == 1 ? Operation(t) : Result(t);
    case Rule::ValueOp: return k == 0 ? Operation(t) : kInt4;
    case Rule::Call: return k == 0 ? kRef4 : Own(t->params[k]);
    case Rule::MemAddr: return k == 0 ? kRef4 : Result(t);
    case Rule::Compare: return k <= 1 ? Operation(t) : Result(t);
    case Rule::BitTest: return k == 0 ? kInt4 : Result(t);
    case Rule::Alloca:
      NC_ASSERT_CODE(k == 0, kAssert);
      return kInt4;
    case Rule::TreeOnly: NC_FAIL(kAssert);
    case Rule::Clear:
      NC_ASSERT_CODE(k <= 1, kAssert);
      return k == 0 ? kRef4 : kInt4;
    case Rule::HiWord: {
      NC_ASSERT_CODE(k == 0, kAssert);
      std::uint8_t own = t->params[0]->typeClass;
      NC_ASSERT_CODE(own == tc_int || own == tc_unsigned, kAssert);
      return {t->opClass, static_cast<std::uint8_t>(2 * t->resSize)};
    }
    case Rule::ClInit:
      NC_ASSERT_CODE(k == 0 && t->params[0]->kind == pk_special, kAssert);
      return kRef4;
    case Rule::CmpXchg:
      if (k == 0) return kRef4;
      NC_ASSERT_CODE(t->opClass == tc_int || t->opClass == tc_unsigned, kAssert);
      NC_ASSERT_CODE(t->opSize == 4, kAssert);
      return {t->opClass, 4};
    case Rule::Alloc: {
      const Param* p = t->params[k];
      return p->kind == pk_special ? kRef4 : Own(p);
    }
    case Rule::GetField: return k == 0 ? kRef4 : kUntyped;
    case Rule::PutField:
      switch (k) {
        case 0: return kRef4;
        case 1: return kUntyped;
        case 2: return Operation(t);
        default: NC_FAIL(kAssert);
      }
  }
  NC_FAIL(kAssert);
}

}  // namespace

std::uint8_t ParamTypeNeeded(const Triade* t, std::int32_t k) { return Needed(t, k).cls; }
std::uint8_t ParamSizeNeeded(const Triade* t, std::int32_t k) { return Needed(t, k).size; }

bool IsFloatOpOfSet(const Triade* t) {
  if (t->resClass != tc_float) return false;
  switch (t->op) {
    case o_mod:
    case o_rem:
    case o_ifeq:
    case o_ifle:
    case o_sin:
    case o_cos:
    case o_tan: return true;
    default: return false;
  }
}

}  // namespace ir
