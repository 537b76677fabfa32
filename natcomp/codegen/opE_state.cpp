// Labels of statements, the return temporary, frame records, the scopes of
// class initialisation and of inlined bodies, zero values, the outside-try
// mark, two triad builders for the lowering passes, and the module's start.
#include <limits>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/model/pcO.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opE {

StatSeqHook stat_seq = nullptr;

namespace {

constexpr std::size_t kFirstLabels = 20;
constexpr std::size_t kFirstScopes = 50;
// The emitter's displacement of frame addresses: none on this target.
constexpr std::int32_t kFrameDisplacement = 0;

// The label table: `labels.size()` is its capacity, doubled when full.
std::vector<label_rec> labels;
std::size_t label_used = 0;
bool labels_made = false;

struct clinit_rec {
  struct_rec* rec = nullptr;
  std::int32_t level = 0;
};
// Both stacks are sized by Init, which may run from another module's
// initialiser before this file's dynamic initialisers: constinit keeps them
// from being constructed again over what Init made.
constinit std::vector<clinit_rec> clinit_stack;
std::size_t clinit_used = 0;

constinit std::vector<struct_rec*> host_stack;
std::size_t host_used = 0;

std::int32_t env_local = -1;

[[noreturn]] void Unusable() { NC_FAIL(nc::kAssertBackEnd); }

// The class whose code a body belongs to: the host record of a procedure,
// the class of a module object (the class initialiser's body).
struct_rec* HostRecordOf(object_rec* o) {
  if (nc::Nil(o)->mode == pcK::ob_module) return nc::Nil(nc::Nil(nc::Nil(o->type)->inx)->base);
  return pcK::ProcHostRecord(o);
}

// Visits a list of nodes through next links.
void ClearMarksList(node_rec* n) {
  for (; n != nullptr; n = n->next) clear_marks_tree(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Labels

void ini_labels() {
  labels.assign(kFirstLabels, label_rec{});
  label_used = 0;
  labels_made = true;
  // A procedure starts outside every inlined body.  The scope stacks are
  // empty here unless an earlier translation stopped inside a body; its
  // entries would hide class-initialisation checks from this procedure.
  while (clinit_used > 0) clinit_stack[--clinit_used] = clinit_rec{};
  while (host_used > 0) host_stack[--host_used] = nullptr;
}

void exit_labels() {
  labels.clear();
  labels.shrink_to_fit();
  label_used = 0;
  labels_made = false;
}

std::int32_t label_count() { return static_cast<std::int32_t>(label_used); }
std::int32_t label_capacity() { return static_cast<std::int32_t>(labels.size()); }

std::int32_t label_node(ir::Proc& proc, node_rec* stmt) {
  if ((nc::Nil(stmt)->nflags & nf_labelled) != 0) return find_label(stmt);
  std::int32_t n = ControlGraph::AddNode(proc);
  add_label(stmt, n);
  return n;
}

std::int32_t find_label(node_rec* stmt) {
  if ((nc::Nil(stmt)->nflags & nf_labelled) == 0) return ir::kNoNode;
  std::size_t i = 0;
  while (i < label_used && labels[i].stmt != stmt) ++i;
  return labels[nc::Idx(i, label_used)].node;
}

void add_label(node_rec* stmt, std::int32_t node) {
  NC_ASSERT_CODE((nc::Nil(stmt)->nflags & nf_labelled) == 0, nc::kAssertBackEnd);
  if (!labels_made) Unusable();
  if (label_used == labels.size()) labels.resize(2 * labels.size());
  labels[label_used++] = label_rec{node, stmt};
  stmt->nflags |= nf_labelled;
}

void unlabel(node_rec* stmt) {
  if ((nc::Nil(stmt)->nflags & nf_labelled) == 0) return;
  stmt->nflags &= ~nf_labelled;
  for (std::size_t i = 0; i < label_used; ++i)
    if (labels[i].stmt == stmt) labels[i] = label_rec{std::numeric_limits<std::int32_t>::max(), nullptr};
}

void clear_marks_tree(node_rec* stmt) {
  if (stmt == nullptr) return;
  stmt->nflags &= ~nf_translated;
  unlabel(stmt);
  if (stmt->mode < pcK::nd_return) {
    ClearMarksList(stmt->l);
    ClearMarksList(stmt->r);
  } else if (stmt->mode == pcK::nd_return) {
    ClearMarksList(stmt->l);
  } else if (stmt->mode != pcK::nd_goto) {
    ClearMarksList(stmt->l);
    ClearMarksList(stmt->r);
  }
}

// ---------------------------------------------------------------------------
// The environment local and frame records

void set_env_local(std::int32_t l) { env_local = l; }
std::int32_t get_env_local() { return env_local; }

void link_frame_record(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t& l) {
  l = ir::NewLocal(proc, nc::StrOf("savedCL"), -1, 4);
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(l)];
  e.typeClass = ir::tc_rec;
  e.size = rtLayout::kFrameRecordSize;

  // Word 0: the frame's address, reached from the environment parameter's
  // address and its place in the frame.
  const ir::LocalType& env = proc.locals[static_cast<std::size_t>(nc::Idx(env_local, proc.nLocals))];
  std::int32_t envOffset = env.frameOffset == ir::kNoFrameOffset ? 0 : env.frameOffset;
  ir::Arg frame;
  ir::ArgOfLocal(proc, &frame, env_local, rtLayout::kFrameRecordBias - envOffset - kFrameDisplacement);
  ir::Arg slot;
  ir::ArgOfLocal(proc, &slot, l, rtLayout::kFrameRecordFrame);
  gen_store(proc, pos, ir::tc_ref, 4, slot, frame);

  // Word 1: the chain's previous head.
  ir::Arg head;
  ir::ArgOfTemp(proc, &head, env_local, 0);
  opDef::add_offset(proc, pos, rtLayout::kEnvFrameChain, head);
  head.argFlags |= opDef::af_marked;
  ir::Arg chainAddr = head;
  opDef::gen_load(proc, pos, ir::tc_ref, 4, 0, head);
  ir::ArgOfLocal(proc, &slot, l, rtLayout::kFrameRecordPrev);
  gen_store(proc, pos, ir::tc_ref, 4, slot, head);

  // The record becomes the chain's head.
  ir::Arg record;
  ir::ArgOfLocal(proc, &record, l, 0);
  gen_store(proc, pos, ir::tc_ref, 4, chainAddr, record);
}

void unlink_frame_record(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t l) {
  ir::Arg prev;
  ir::ArgOfLocal(proc, &prev, l, rtLayout::kFrameRecordPrev);
  opDef::gen_load(proc, pos, ir::tc_ref, 4, 0, prev);
  ir::Arg chain;
  ir::ArgOfTemp(proc, &chain, env_local, 0);
  opDef::add_offset(proc, pos, rtLayout::kEnvFrameChain, chain);
  chain.argFlags |= opDef::af_marked;
  gen_store(proc, pos, ir::tc_ref, 4, chain, prev);
}

// ---------------------------------------------------------------------------
// Returns

void make_ret_tmp(ir::Proc& proc, struct_rec* type) {
  if (proc.returnTemp == -1) new_temp_of_type(proc, type, proc.returnTemp);
}

void gen_return(ir::Proc& proc, struct_rec* type, const xiEnv::TPOS& pos, ir::Arg& val, std::int32_t exit_node,
                bool unified) {
  if (unified) {
    make_ret_tmp(proc, type);
    ir::Triade* t = opDef::new_typed_triad(proc, 1, ir::o_assign, type);
    t->pos = pos;
    ir::ParFromArg(proc, t->params[0], &val);
    t->tag = ir::tag_local;
    t->res = proc.returnTemp;
    ControlGraph::PutTriade(proc, t);
    ControlGraph::GenGoto(proc, exit_node);
  } else {
    ir::Triade* t = opDef::new_typed_triad(proc, 1, ir::o_ret, type);
    t->pos = pos;
    ir::ParFromArg(proc, t->params[0], &val);
    ControlGraph::PutTriade(proc, t);
  }
}

void gen_return_void(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t exit_node, bool unified) {
  if (unified) ControlGraph::GenGoto(proc, exit_node);
  else gen_ret_void(proc, pos);
}

void gen_ret_void(ir::Proc& proc, const xiEnv::TPOS& pos) {
  ir::Triade* t = ir::NewTriadeInit(proc, 0, ir::o_ret, ir::tc_void, 0);
  t->pos = pos;
  ControlGraph::PutTriade(proc, t);
}

// ---------------------------------------------------------------------------
// Class-initialisation scopes

void clinit_enter(node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  clinit_push(HostRecordOf(block->obj), clinit_top_level() + 1);
}

void clinit_leave(node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  NC_ASSERT_CODE(clinit_used > 0, nc::kAssertBackEnd);
  std::int32_t lvl = clinit_top_level();
  while (clinit_used > 0 && clinit_stack[clinit_used - 1].level == lvl) clinit_stack[--clinit_used] = clinit_rec{};
}

std::int32_t clinit_top_level() { return clinit_used == 0 ? 0 : clinit_stack[clinit_used - 1].level; }

void clinit_push(struct_rec* rec, std::int32_t level) {
  if (clinit_used == clinit_stack.size()) clinit_stack.resize(2 * clinit_stack.size());
  clinit_stack[clinit_used++] = clinit_rec{rec, level};
}

std::int32_t clinit_depth() { return static_cast<std::int32_t>(clinit_used); }

bool clinit_known(struct_rec* cls) {
  for (std::size_t i = 0; i < clinit_used; ++i)
    if (class_in_chain(cls, clinit_stack[i].rec)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Host classes of inlined bodies

void host_record_push(node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  if (host_used == host_stack.size()) host_stack.resize(2 * host_used);
  host_stack[host_used++] = HostRecordOf(block->obj);
}

void host_record_pop(node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  NC_ASSERT_CODE(host_used > 0, nc::kAssertBackEnd);
  host_stack[--host_used] = nullptr;
}

context_list* class_context_list(const ir::Proc& proc) {
  NC_ASSERT_CODE(host_used > 0, nc::kAssertBackEnd);
  NC_ASSERT_CODE(host_stack[0] == HostRecordOf(proc.obj), nc::kAssertBackEnd);
  if (host_used == 1) return nullptr;
  auto* list = nc::New<context_list>();
  for (std::size_t i = host_used - 1; i >= 1; --i) list->records.push_back(host_stack[i]);
  return list;
}

// ---------------------------------------------------------------------------
// Zero values, the outside-try mark, builders for the lowering passes

void default_value_arg(struct_rec* type, ir::Arg& res) {
  switch (nc::Nil(type)->mode) {
    case pcK::ty_pointer: ir::ArgOfZero(&res); break;
    case pcK::ty_void: ir::ArgOfNone(&res); break;
    default: {
      std::uint8_t cls = 0, size = 0;
      opDef::type_info(type, cls, size);
      ir::ArgOfConst(&res, Calc::CalcNewValue(0, cls, size));
    }
  }
}

void mark_outside_try(const ir::Proc& proc, ir::Triade* t) {
  if (proc.tryCount == 0) t->flags |= tf_outsideTry;
}

void gen_branch_0x31(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& arg, std::int32_t value,
                     std::int32_t equal_node, std::int32_t other_node) {
  ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_ifeq, arg.typeClass, arg.size);
  t->pos = pos;
  ir::ParFromArg(proc, t->params[0], &arg);
  ir::ParConst(t->params[1], Calc::CalcMake(value, arg.typeClass, arg.size));
  ControlGraph::PutTriade(proc, t);
  std::int32_t n = proc.currentNode;
  ControlGraph::NewArc(proc, n, equal_node, 0, 0);
  ControlGraph::NewArc(proc, n, other_node, 0, 0);
}

void load_word_20(ir::Proc& proc, ir::Arg& arg) {
  opDef::add_offset(proc, xiEnv::nullPos, rtLayout::kWord20, arg);
  opDef::gen_load(proc, xiEnv::nullPos, ir::tc_int, 4, tf_lengthLoad, arg);
}

// ---------------------------------------------------------------------------
// Module start

void Init() {
  NC_INIT_ONCE();
  pcO::Init();
  opAttrs::Init();
  Calc::Init();
  opStd::Init();
  opTune::Init();
  opProcs::Init();
  ControlGraph::Init();
  opDef::Init();
  ir::Init();
  pcK::Init();
  reset_expression_state();
  clinit_stack.assign(kFirstScopes, clinit_rec{});
  clinit_used = 0;
  host_stack.assign(kFirstScopes, nullptr);
  host_used = 0;
}

}  // namespace opE
