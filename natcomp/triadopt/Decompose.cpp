// Decompose: allocations, field accesses and class-initialisation checks
// become run-time calls, memory accesses and branches; then the splits of
// Decompose_split.cpp.  Requires SSA form; keeps it; breaks the derived
// graph information.
#include "natcomp/triadopt/Decompose.h"

#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcO.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Module.h"

namespace Decompose {

using ir::Param;
using ir::Proc;
using ir::Triade;
using pcK::struct_rec;

namespace {

constexpr const char* kBufferName = "multiallocBuffer";
// On o_new: the class must be initialised before the object is used (the
// object routines do it; a buffer gets a check per object).  On a
// JR_Clinit call: the same mark.
constexpr std::uint64_t kInitClass = 1ull << 20;
constexpr std::uint32_t kBigArray = 16384;
constexpr std::int32_t kArrayHeader = 24;
// The descriptor word that is 0 while the class is not initialised.
constexpr std::int32_t kInitWord = 20;

ir::NodeType& Node(Proc& p, std::int32_t n) { return p.nodes[static_cast<std::size_t>(n)]; }

std::int32_t DefaultInstanceSize(struct_rec* cls) {
  std::int32_t recorded = cls->obj != nullptr && nc::Is<pcO::eobject_rec>(cls->obj) && cls->obj->type == cls
                              ? pcO::ClassSizeOf(cls->obj)
                              : -1;
  if (recorded >= 0) return recorded;
  return (opDef::type_size(cls) + 8 + 7) & ~7;
}

// "genheaplets" reads TRUE unless it is set off.
bool GenHeaplets() {
  xiEnv::ConfigDesc* config = nc::Nil(xiEnv::config);
  bool on = config->OptionValue(nc::Chars("genheaplets"));
  return on || config->res == xiEnv::kCfgUnknownOption;
}

// The type that a special operand holds.
struct_rec* TypeOf(const Param* q) {
  NC_ASSERT_CODE(q->kind == ir::pk_special, nc::kAssertBackEnd);
  auto* t = dynamic_cast<struct_rec*>(q->extra);
  NC_ASSERT_CODE(t != nullptr, nc::kAssertBackEnd);
  return t;
}

// Splits t's node in front of t: the new node takes t, the triads behind
// it and the successors; the old node becomes the current node of the
// code generator, to which the triads of a call's operands are appended.
std::int32_t SplitBefore(Proc& p, Triade* t) {
  std::int32_t n = t->node;
  std::int32_t s;
  if (t->prev != nullptr) {
    s = ControlGraph::SplitNode(p, t->prev, false);
  } else {
    s = ControlGraph::AddNode(p);
    ControlGraph::MoveSuccs(p, n, s);
    Node(p, s).first = Node(p, n).first;
    Node(p, s).last = Node(p, n).last;
    Node(p, n).first = Node(p, n).last = nullptr;
    Node(p, s).evenRanks = Node(p, n).evenRanks;
    Node(p, n).evenRanks = true;
    for (Triade* q = Node(p, s).first; q != nullptr; q = q->next) q->node = s;
  }
  p.currentNode = n;
  return s;
}

// The call ends the current node; the rest of the split node joins it.
void Rejoin(Proc& p, Triade* call, std::int32_t s) {
  std::int32_t n = p.currentNode;
  ControlGraph::PutTriade(p, call);
  bool merged = ControlGraph::MergeNodes(p, n, s, false);
  NC_ASSERT_CODE(merged, nc::kAssertBackEnd);
  p.currentNode = ir::kNoNode;
}

// A call of run-time routine n with `extra` further operands at t's place:
// the exception region of t, none of its flags.
Triade* NewCall(Proc& p, Triade* t, std::int32_t n, std::int32_t extra) {
  Triade* call = opE::new_std_call(p, t->pos, extra, n, false);
  call->flags = (call->flags & ~ssa::tf_outsideTry) | (t->flags & ssa::tf_outsideTry);
  return call;
}

// The call takes over t's result and access sets; t goes.
void Replace(Proc& p, Triade* t, Triade* call) {
  call->readSet = t->readSet;
  call->writeSet = t->writeSet;
  t->readSet = t->writeSet = nullptr;
  if (t->tag == ir::tag_var) ir::SetVarDef(p, t->res, call);
  t->tag = ir::tag_none;
  ControlGraph::KillTriade(p, t);
}

void DescriptorOperand(Proc& p, Param* q, struct_rec* type, const xiEnv::TPOS& pos) {
  ir::Arg a;
  opE::type_desc_arg(p, pos, type, a);
  ir::ParFromArg(p, q, &a);
}

void IntOperand(Param* q, std::int32_t x) { ir::ParConst(q, Calc::CalcInt(x, 4)); }

// The routine for an object of the class.
std::int32_t ObjectRoutine(struct_rec* cls) {
  if (!GenHeaplets()) return rt_new;
  switch (instance_size(cls)) {
    case 16: return 72;
    case 24: return 73;
    case 32: return 74;
    case 40: return 75;
    case 48: return 76;
    default: return rt_new;
  }
}

bool PrimitiveElement(struct_rec* t) {
  switch (t->mode) {
    case pcK::ty_shortint:
    case pcK::ty_integer:
    case pcK::ty_longint:
    case pcK::ty_longlongint:
    case pcK::ty_real:
    case pcK::ty_longreal:
    case pcK::ty_boolean:
    case pcK::ty_uchar: return true;
    default: return false;
  }
}

// The block size of a one-dimensional array of n elements of type elem,
// and its size word.
struct ArrayBlock {
  std::int64_t total = 0;
  std::uint32_t word = 0;
};
ArrayBlock BlockOf(struct_rec* elem, std::int64_t n) {
  std::int64_t elemSize = elem->mode == pcK::ty_record ? 4 : opDef::type_size(elem);
  std::int64_t raw = elemSize * n + kArrayHeader;
  ArrayBlock b;
  b.total = (raw + 7) & ~std::int64_t{7};
  return b;
}
std::uint32_t SizeWord(struct_rec* elem, std::int64_t n, const ArrayBlock& b) {
  std::int64_t elemSize = elem->mode == pcK::ty_record ? 4 : opDef::type_size(elem);
  NC_ASSERT_CODE(b.total < kBigArray, nc::kAssertBackEnd);
  std::uint32_t word = static_cast<std::uint32_t>(b.total) & 0x3FF8u;
  if (b.total - (elemSize * n + kArrayHeader) >= 4) word |= 1u << 29;
  if (PrimitiveElement(elem)) {
    word |= 1u << 22;
  } else {
    word |= 1u << 30;
    if (n == 1) word |= 1u << 31;
  }
  return word;
}

void LowerNew(Proc& p, Triade* t) {
  std::int32_t s = SplitBefore(p, t);
  struct_rec* cls = TypeOf(t->params[1]);
  NC_ASSERT_CODE(cls->mode == pcK::ty_record, nc::kAssertBackEnd);
  Triade* call = NewCall(p, t, ObjectRoutine(cls), 0);
  DescriptorOperand(p, call->params[1], cls, t->pos);
  Replace(p, t, call);
  Rejoin(p, call, s);
}

Triade* LowerNewArray(Proc& p, Triade* t) {
  if (t->params[0]->kind == ir::pk_var) return t->next;
  std::int32_t s = SplitBefore(p, t);
  struct_rec* elem = TypeOf(t->params[1]);
  NC_ASSERT_CODE(t->params[2]->kind == ir::pk_intconst, nc::kAssertBackEnd);
  const std::int32_t dims = Calc::CalcReadInt(t->params[2]->Value(), 4);
  const std::int32_t lengths = t->params.size() - 3;
  std::int32_t routine = rt_newOpen;
  std::int64_t n = 0;
  ArrayBlock block;
  if (dims == 1 && lengths == 1) {
    const Param* len = t->params[3];
    if (len->kind != ir::pk_intconst || !GenHeaplets()) {
      routine = rt_newArray;
    } else {
      n = Calc::CalcToInt64(len->Value(), 8);
      if (n == 0) {
        routine = rt_newOpen24;
      } else if (n > 0) {
        block = BlockOf(elem, n);
        if (block.total >= 32 && block.total <= 80) routine = rt_newOpen24 + static_cast<std::int32_t>(block.total / 8) - 3;
      }
    }
  }
  Triade* call = nullptr;
  if (routine == rt_newOpen) {
    call = NewCall(p, t, routine, lengths);
    ir::CopyParam(p, t->params[2], call->params[2], true);
    IntOperand(call->params[3], lengths);
    for (std::int32_t i = 0; i < lengths; ++i) ir::CopyParam(p, t->params[3 + i], call->params[4 + i], true);
  } else if (routine == rt_newArray) {
    call = NewCall(p, t, routine, 0);
    ir::CopyParam(p, t->params[3], call->params[2], true);
  } else if (routine == rt_newOpen24) {
    call = NewCall(p, t, routine, 0);
  } else {
    call = NewCall(p, t, routine, 0);
    IntOperand(call->params[2], static_cast<std::int32_t>(n));
    IntOperand(call->params[3], static_cast<std::int32_t>(SizeWord(elem, n, block)));
  }
  DescriptorOperand(p, call->params[1], elem, t->pos);
  Replace(p, t, call);
  Rejoin(p, call, s);
  return call->next;
}

Triade* LowerAllocBuffer(Proc& p, Triade* t, std::int32_t buffer) {
  std::int32_t s = SplitBefore(p, t);
  const std::int32_t b = t->res;
  std::vector<Triade*> uses;  // in use-list order
  std::int32_t extra = 0;
  for (Param* u = ir::FirstVarUse(p, b); u != nullptr; u = u->nextUse) {
    Triade* a = u->triade;
    NC_ASSERT_CODE(u->paramNo == 0 && (a->op == ir::o_new || a->op == ir::o_newarr), nc::kAssertBackEnd);
    extra += a->op == ir::o_new ? 1 : a->params.size();
    uses.push_back(a);
  }
  const std::int32_t m = static_cast<std::int32_t>(uses.size());
  NC_ASSERT_CODE(m > 0, nc::kAssertBackEnd);
  Triade* call = NewCall(p, t, rt_multiNew, extra);
  ir::ParAddr(call->params[1], buffer, 0);
  IntOperand(call->params[2], m);
  std::int32_t k = 3;
  for (auto it = uses.rbegin(); it != uses.rend(); ++it) {
    Triade* a = *it;
    if (a->op == ir::o_new) {
      DescriptorOperand(p, call->params[k++], TypeOf(a->params[1]), a->pos);
      continue;
    }
    ir::CopyParam(p, a->params[2], call->params[k++], true);
    DescriptorOperand(p, call->params[k++], TypeOf(a->params[1]), a->pos);
    IntOperand(call->params[k++], a->params.size() - 3);
    for (std::int32_t i = 3; i < a->params.size(); ++i) ir::CopyParam(p, a->params[i], call->params[k++], true);
  }
  Rejoin(p, call, s);
  // One load per object from its slot of the buffer.
  Triade* at = call;
  std::int32_t slot = 0;
  for (auto it = uses.rbegin(); it != uses.rend(); ++it, slot += 4) {
    Triade* a = *it;
    Triade* load = ir::NewTriadeInit(p, 1, ir::o_loadmem, a->resClass, a->resSize);
    load->pos = a->pos;
    ir::ParAddr(load->params[0], buffer, slot);
    load->readSet = BitVect::BitVectNewIn(&p.setHeap, std::max(p.setWidth, buffer + 1), false);
    BitVect::BitVectIncl(load->readSet, buffer);
    ControlGraph::InsertTriadeAfter(p, load, at);
    at = load;
    if (a->tag == ir::tag_var) ir::SetVarDef(p, a->res, load);
    a->tag = ir::tag_none;
  }
  ir::LocalType& local = p.locals[static_cast<std::size_t>(buffer)];
  local.size = std::max(local.size, 4 * m + 4);
  call->readSet = ssa::CallReadSet(p);
  call->writeSet = BitVect::BitVectNewIn(&p.setHeap, std::max(p.setWidth, buffer + 1), false);
  BitVect::BitVectIncl(call->writeSet, buffer);
  // Every object whose class must be initialised gets its check where it
  // was allocated, before any use of it; every allocation goes.  An array
  // initialises no class (Java initialises an element class only when an
  // instance of it is made).
  for (Triade* a : uses) {
    if (a->op == ir::o_new && (a->flags & kInitClass) != 0) {
      Triade* check = ir::NewTriadeInit(p, 1, ir::o_clinit, ir::tc_void, ir::kNoSize);
      check->pos = a->pos;
      ir::CopyParam(p, a->params[1], check->params[0], true);
      check->readSet = BitVect::BitVectCopyIn(&p.setHeap, a->readSet);
      check->writeSet = BitVect::BitVectCopyIn(&p.setHeap, a->writeSet);
      ControlGraph::InsertTriadeBefore(p, check, a);
    }
    ControlGraph::KillTriade(p, a);
  }
  ir::FreeVar(p, b);
  t->tag = ir::tag_none;
  ControlGraph::KillTriade(p, t);
  return call;
}

// Adds `offset` to the address operand dst in front of t.
void AddOffsetBefore(Proc& p, Triade* t, Param* dst, std::int32_t offset) {
  if (offset == 0) return;
  if (dst->kind == ir::pk_addr) {
    dst->offset += offset;
    return;
  }
  Triade* add = ir::NewTriadeInit(p, 2, ir::o_add, ir::tc_ref, 4);
  add->pos = t->pos;
  ir::MoveParam(p, dst, add->params[0]);
  ir::ParConst(add->params[1], Calc::CalcInt(offset, 4));
  ir::SetResultNewVar(p, add);
  ControlGraph::InsertTriadeBefore(p, add, t);
  ir::ParVarUse(p, dst, add->res);
}

// A memory access standing for the field access t.
Triade* FieldAccess(Proc& p, Triade* t, std::uint8_t op, std::int32_t operands) {
  NC_ASSERT_CODE(t->params[1]->kind == ir::pk_special, nc::kAssertBackEnd);
  auto* field = dynamic_cast<pcK::object_rec*>(t->params[1]->extra);
  NC_ASSERT_CODE(field != nullptr, nc::kAssertBackEnd);
  std::int32_t offset = opDef::get_obj_info(&p, field);
  Triade* m = ir::CopyTriade(p, t, operands);
  m->op = op;
  ir::CopyParam(p, t->params[0], m->params[0], true);
  AddOffsetBefore(p, t, m->params[0], offset);
  if (op == ir::o_storemem) ir::CopyParam(p, t->params[2], m->params[1], true);
  ControlGraph::InsertTriadeBefore(p, m, t);
  if (t->tag == ir::tag_var) ir::SetVarDef(p, t->res, m);
  else m->tag = ir::tag_none;
  t->tag = ir::tag_none;
  ControlGraph::KillTriade(p, t);
  return m;
}

bool LowerOneClassInit(Proc& p) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    if (!Node(p, n).alive || Node(p, n).reached) continue;
    Triade* t = Node(p, n).first;
    while (t != nullptr && t->op != ir::o_clinit) t = t->next;
    if (t == nullptr) {
      Node(p, n).reached = true;
      continue;
    }
    std::int32_t s = SplitBefore(p, t);
    std::int32_t w = ControlGraph::AddNode(p);
    p.currentNode = n;
    struct_rec* cls = TypeOf(t->params[0]);
    ir::Arg word;
    opE::type_desc_arg(p, t->pos, cls, word);
    opE::load_word_20(p, word);
    if ((word.argFlags & 1) != 0) opDef::gen_load(p, t->pos, ir::tc_int, 4, 0, word);
    opE::gen_branch_0x31(p, t->pos, word, 0, w, s);
    p.arcs[static_cast<std::size_t>(Node(p, n).succArcs[0])].value = -1;
    p.currentNode = w;
    Triade* call = NewCall(p, t, rt_clinit, 0);
    ir::CopyParam(p, t->params[0], call->params[1], true);
    call->flags |= kInitClass;
    call->readSet = t->readSet;
    call->writeSet = t->writeSet;
    t->readSet = t->writeSet = nullptr;
    ControlGraph::PutTriade(p, call);
    ControlGraph::GenGoto(p, s);
    ControlGraph::KillTriade(p, t);
    return true;
  }
  return false;
}

}  // namespace

InstanceSizeHook instance_size = DefaultInstanceSize;

std::int32_t BufferLocal(const Proc& p) {
  for (std::int32_t l = p.nLocals - 1; l >= 0; --l) {
    const ir::LocalType& local = p.locals[static_cast<std::size_t>(l)];
    if (local.owner == -1 && local.name != nullptr && local.name->Text() == std::string_view(kBufferName)) return l;
  }
  return -1;
}

void Init(Proc& p) {
  std::int32_t l = ir::NewLocal(p, nc::StrOf(kBufferName), -1, 4);
  p.locals[static_cast<std::size_t>(l)].typeClass = ir::tc_arr;
  p.locals[static_cast<std::size_t>(l)].size = 0;
}

void LowerAllocations(Proc& p) {
  const std::int32_t count = p.nNodes;
  std::int32_t buffer = -1;
  for (std::int32_t n = 0; n < count; ++n) {
    if (!Node(p, n).alive) continue;
    for (Triade* t = Node(p, n).first; t != nullptr;) {
      if (t->op == ir::o_new && t->params[0]->kind != ir::pk_var) {
        // The call takes t's place; the walk goes on behind it.
        Triade* next = t->next;
        LowerNew(p, t);
        t = next;
      } else if (t->op == ir::o_newarr) {
        t = LowerNewArray(p, t);
      } else if (t->op == ir::o_allocbuf) {
        if (buffer < 0) buffer = BufferLocal(p);
        NC_ASSERT_CODE(buffer >= 0, nc::kAssertBackEnd);
        t = LowerAllocBuffer(p, t, buffer)->next;
      } else {
        t = t->next;
      }
    }
  }
}

void LowerFieldAccesses(Proc& p) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    if (!Node(p, n).alive) continue;
    for (Triade* t = Node(p, n).first; t != nullptr;) {
      if (t->op == ir::o_getfield) t = FieldAccess(p, t, ir::o_loadmem, 1)->next;
      else if (t->op == ir::o_putfield) t = FieldAccess(p, t, ir::o_storemem, 2)->next;
      else t = t->next;
    }
  }
}

void LowerClassInits(Proc& p) {
  // The reached marks tell the nodes done here.
  for (std::int32_t n = 0; n < p.nNodes; ++n) Node(p, n).reached = false;
  p.unreachedAlive = -1;
  while (LowerOneClassInit(p)) {
  }
}

void Do(Proc& p) {
  LowerAllocations(p);
  LowerFieldAccesses(p);
  SplitDoubleWords(p);
  LowerClassInits(p);
  LowerAbsAndOdd(p);
}

void Init() {
  NC_INIT_ONCE();
  ssa::Init();
  opE::Init();
  opDef::Init();
  opStd::Init();
  ControlGraph::Init();
  Calc::Init();
  PassTable::Install(PassTable::passes.DecomposeInit, Init);
  PassTable::Install(PassTable::passes.DecomposeDo, Do);
}

}  // namespace Decompose
