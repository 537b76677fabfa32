#include "natcomp/codegen/ir.h"

#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace ir {

std::vector<LocalType> locals;
std::int32_t nLocals = 0;

void Param::InitParam() {
  ir_D::Param::InitParam();
  opFlags = 0;
  pos = xiEnv::nullPos;
  kind = pk_none;
  typeClass = tc_inv;
  size = kNoSize;
}

pcK::value_rec* Param::Value() const {
  NC_ASSERT(kind == pk_intconst || kind == pk_realconst || kind == pk_cplxconst);
  return static_cast<pcK::value_rec*>(val);
}

pcK::object_rec* Param::Object() const {
  NC_ASSERT(kind == pk_addr);
  return static_cast<pcK::object_rec*>(val);
}

std::uint8_t Attr(std::uint8_t op) { return attrs[nc::Idx<int>(op, kOpcodes)]; }

Param* ParamArray::operator[](std::int32_t i) const { return first_ + nc::Idx(i, count_); }

bool Triade::TriadeAttrBit2() const {
  switch (op) {
    case o_incl:
    case o_excl:
    case o_ifbit: return opClass == tc_ref;
    default: return (Attr(op) & a_readsMem) != 0;
  }
}

void Init() {
  NC_INIT_ONCE();
  pcK::Init();
}

}  // namespace ir
