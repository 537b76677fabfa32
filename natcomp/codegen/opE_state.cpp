// Labels of statements, the return temporary, frame records, the scopes of
// class initialisation and of inlined bodies, zero values, the outside-try
// mark, two triad builders for the lowering passes, and the module's start.
#include <limits>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/Translation.h"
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

namespace {

constexpr std::size_t kFirstLabels = 20;
// The emitter's displacement of frame addresses: none on this target.
constexpr std::int32_t kFrameDisplacement = 0;

[[noreturn]] void Unusable() { NC_FAIL(nc::kAssertBackEnd); }

// The class whose code a body belongs to: the host record of a procedure,
// the class of a module object (the class initialiser's body).
struct_rec* HostRecordOf(object_rec* o) {
  if (nc::Nil(o)->mode == pcK::ob_module) return nc::Nil(nc::Nil(nc::Nil(o->type)->inx)->base);
  return pcK::ProcHostRecord(o);
}

// Visits a list of nodes through next links.
void ClearMarksList(ir::Proc& proc, node_rec* n) {
  for (; n != nullptr; n = n->next) clear_marks_tree(proc, n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Labels

void ini_labels(ir::Proc& proc) {
  opTrans::Translation& tr = opTrans::Of(proc);
  tr.labels.assign(kFirstLabels, label_rec{});
  tr.labelIndex.clear();
  tr.labelsUsed = 0;
  tr.labelsMade = true;
  // A procedure starts outside every inlined body.
  tr.clinitScopes.clear();
  tr.hostRecords.clear();
}

void exit_labels(ir::Proc& proc) {
  opTrans::Translation& tr = opTrans::Of(proc);
  tr.labels.clear();
  tr.labels.shrink_to_fit();
  std::unordered_map<const node_rec*, std::size_t>().swap(tr.labelIndex);
  tr.labelsUsed = 0;
  tr.labelsMade = false;
}

std::int32_t label_count(ir::Proc& proc) { return static_cast<std::int32_t>(opTrans::Of(proc).labelsUsed); }
std::int32_t label_capacity(ir::Proc& proc) { return static_cast<std::int32_t>(opTrans::Of(proc).labels.size()); }

std::int32_t label_node(ir::Proc& proc, node_rec* stmt) {
  if ((nc::Nil(stmt)->nflags & nf_labelled) != 0) return find_label(proc, stmt);
  std::int32_t n = ControlGraph::AddNode(proc);
  add_label(proc, stmt, n);
  return n;
}

std::int32_t find_label(ir::Proc& proc, node_rec* stmt) {
  if ((nc::Nil(stmt)->nflags & nf_labelled) == 0) return ir::kNoNode;
  const opTrans::Translation& tr = opTrans::Of(proc);
  auto found = tr.labelIndex.find(stmt);
  std::size_t i = found != tr.labelIndex.end() ? found->second : tr.labelsUsed;
  return tr.labels[nc::Idx(i, tr.labelsUsed)].node;
}

void add_label(ir::Proc& proc, node_rec* stmt, std::int32_t node) {
  NC_ASSERT_CODE((nc::Nil(stmt)->nflags & nf_labelled) == 0, nc::kAssertBackEnd);
  opTrans::Translation& tr = opTrans::Of(proc);
  if (!tr.labelsMade) Unusable();
  if (tr.labelsUsed == tr.labels.size()) tr.labels.resize(2 * tr.labels.size());
  tr.labelIndex.emplace(stmt, tr.labelsUsed);
  tr.labels[tr.labelsUsed++] = label_rec{node, stmt};
  stmt->nflags |= nf_labelled;
}

void unlabel(ir::Proc& proc, node_rec* stmt) {
  if ((nc::Nil(stmt)->nflags & nf_labelled) == 0) return;
  stmt->nflags &= ~nf_labelled;
  // A statement has one entry at most: it is labelled only while it is
  // unmarked, and it stays marked until its entry goes.
  opTrans::Translation& tr = opTrans::Of(proc);
  if (auto found = tr.labelIndex.find(stmt); found != tr.labelIndex.end()) {
    tr.labels[found->second] = label_rec{std::numeric_limits<std::int32_t>::max(), nullptr};
    tr.labelIndex.erase(found);
  }
}

void clear_marks_tree(ir::Proc& proc, node_rec* stmt) {
  if (stmt == nullptr) return;
  stmt->nflags &= ~nf_translated;
  unlabel(proc, stmt);
  if (stmt->mode < pcK::nd_return) {
    ClearMarksList(proc, stmt->l);
    ClearMarksList(proc, stmt->r);
  } else if (stmt->mode == pcK::nd_return) {
    ClearMarksList(proc, stmt->l);
  } else if (stmt->mode != pcK::nd_goto) {
    ClearMarksList(proc, stmt->l);
    ClearMarksList(proc, stmt->r);
  }
}

// ---------------------------------------------------------------------------
// The environment local and frame records

void set_env_local(ir::Proc& proc, std::int32_t l) { opTrans::Of(proc).envLocal = l; }
std::int32_t get_env_local(ir::Proc& proc) { return opTrans::Of(proc).envLocal; }

void link_frame_record(ir::Proc& proc, const xiEnv::TPOS& pos, std::int32_t& l) {
  const std::int32_t env_local = get_env_local(proc);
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
  const std::int32_t env_local = get_env_local(proc);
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

void clinit_enter(ir::Proc& proc, node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  clinit_push(proc, HostRecordOf(block->obj), clinit_top_level(proc) + 1);
}

void clinit_leave(ir::Proc& proc, node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  std::vector<opTrans::ClinitScope>& scopes = opTrans::Of(proc).clinitScopes;
  NC_ASSERT_CODE(!scopes.empty(), nc::kAssertBackEnd);
  std::int32_t lvl = clinit_top_level(proc);
  while (!scopes.empty() && scopes.back().level == lvl) scopes.pop_back();
}

std::int32_t clinit_top_level(ir::Proc& proc) {
  const std::vector<opTrans::ClinitScope>& scopes = opTrans::Of(proc).clinitScopes;
  return scopes.empty() ? 0 : scopes.back().level;
}

void clinit_push(ir::Proc& proc, struct_rec* rec, std::int32_t level) {
  opTrans::Of(proc).clinitScopes.push_back(opTrans::ClinitScope{rec, level});
}

std::int32_t clinit_depth(ir::Proc& proc) {
  return static_cast<std::int32_t>(opTrans::Of(proc).clinitScopes.size());
}

bool clinit_known(const ir::Proc& proc, struct_rec* cls) {
  const opTrans::Translation* tr = opTrans::Find(proc);
  if (tr == nullptr) return false;
  for (const opTrans::ClinitScope& s : tr->clinitScopes)
    if (class_in_chain(cls, s.rec)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Host classes of inlined bodies

void host_record_push(ir::Proc& proc, node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  opTrans::Of(proc).hostRecords.push_back(HostRecordOf(block->obj));
}

void host_record_pop(ir::Proc& proc, node_rec* block) {
  if (nc::Nil(block)->obj == nullptr) return;
  std::vector<struct_rec*>& hosts = opTrans::Of(proc).hostRecords;
  NC_ASSERT_CODE(!hosts.empty(), nc::kAssertBackEnd);
  hosts.pop_back();
}

context_list* class_context_list(const ir::Proc& proc) {
  const std::vector<struct_rec*>& hosts = opTrans::Of(proc).hostRecords;
  NC_ASSERT_CODE(!hosts.empty(), nc::kAssertBackEnd);
  NC_ASSERT_CODE(hosts[0] == HostRecordOf(proc.obj), nc::kAssertBackEnd);
  if (hosts.size() == 1) return nullptr;
  auto* list = nc::New<context_list>();
  for (std::size_t i = hosts.size() - 1; i >= 1; --i) list->records.push_back(hosts[i]);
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
}

}  // namespace opE
