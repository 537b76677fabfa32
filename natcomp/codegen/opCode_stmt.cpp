// Statement translation: the statements of a procedure body become triads
// in the nodes of the flow graph.  The current node is the only state
// passed between statements; none (after a return, a goto, a throw) means
// unreachable, and a statement list skips what follows up to its next label.
#include <algorithm>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/util/Fail.h"

namespace opCode {

namespace {

using ControlGraph::AddNode;
using ControlGraph::FinishNode;
using ControlGraph::GenGoto;
using ControlGraph::NewArc;
using ControlGraph::PutTriade;
using ControlGraph::StartNewNode;
using ControlGraph::SwitchNode;
using xiEnv::TPOS;

constexpr std::uint32_t kNoJoin = 0x4;       // an if or case after which control never continues
constexpr std::uint32_t kSilent = 0x100;     // no warnings for the code of this node
constexpr std::uint32_t kLabelled = 0x400;
constexpr std::uint32_t kOwRotateWhile = 0x1;
constexpr std::uint32_t kXtagClassInit = 0x4000;
constexpr std::uint32_t kXtagThrownDirectly = 0x40;
constexpr std::int32_t kTrapNoLabel = 2;
constexpr std::int32_t kStdOutData = 8;
// Flags of the calls of JR_FatalError and of the direct throws.
constexpr std::uint64_t kFatalFlags = ir::tf_silent | ir::tf_noReturn;
constexpr std::uint64_t kThrowNewFlags = (1ull << 14) | ir::tf_noReturn;

bool Open(const ir::Proc& proc) { return proc.currentNode != ir::kNoNode; }

void Error142(const TPOS& pos) { nc::Nil(xiEnv::errors)->ErrorMsg(pos, err_untranslated, nc::Args{}); }

// The translation of a part of a statement in silent mode (nests).
class Silent {
public:
  Silent(ir::Proc& proc, bool on) : proc_(proc), saved_(proc.defaultFlags) {
    if (on) ir::SetSilentMode(proc);
  }
  ~Silent() { proc_.defaultFlags = saved_; }
  Silent(const Silent&) = delete;
  Silent& operator=(const Silent&) = delete;

private:
  ir::Proc& proc_;
  std::uint64_t saved_;
};

void ClassSize(struct_rec* t, std::uint8_t& cls, std::uint8_t& size) { opDef::type_info(nc::Nil(t), cls, size); }

// ---------------------------------------------------------------------------
// Conditional statements and loops

void gen_if(ir::Proc& proc, node_rec* node, bool via_exit, bool not_last, std::int32_t end) {
  node_rec* branches = nc::Nil(node->r);
  node_rec* elseList = branches->r;
  std::int32_t t = AddNode(proc);
  // Without a join a missing else branch still needs a node of its own.
  std::int32_t f = elseList != nullptr || end == ir::kNoNode ? AddNode(proc) : end;
  {
    Silent silent(proc, (node->nflags & kSilent) != 0);
    opE::gen_cond(proc, nc::Nil(node->l), t, f);
  }
  Silent silent(proc, (branches->nflags & kSilent) != 0);
  SwitchNode(proc, t);
  stat_seq_goto(proc, branches->l, via_exit, not_last, end);
  if (f != end) {
    SwitchNode(proc, f);
    stat_seq_goto(proc, elseList, via_exit, not_last, end);
  }
}

void value_to_var(ir::Proc& proc, node_rec* expr, ir::Arg& res) {
  NC_ASSERT_CODE(opDef::is_register_type(nc::Nil(expr->type)), nc::kAssertBackEnd);
  opE::gen_value(proc, expr, 0, res);
  if (res.kind != ir::pk_local) return;
  ir::Triade* t = opDef::new_typed_triad(proc, 1, ir::o_assign, expr->type);
  t->pos = expr->pos;
  ir::ParFromArg(proc, t->params[0], &res);
  ir::SetResultNewVar(proc, t);
  PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
}

void gen_for(ir::Proc& proc, node_rec* node, bool via_exit) {
  object_rec* v = nc::Nil(node->obj);
  struct_rec* type = nc::Nil(v->type);
  node_rec* range = nc::Nil(node->l);
  const TPOS pos = node->pos;
  std::uint8_t cls = 0, size = 0;
  ClassSize(type, cls, size);

  ir::Arg var;
  opDef::obj_arg(proc, pos, v, opDef::rq_target, var);
  const bool inMemory = (var.argFlags & opDef::af_storeThrough) != 0;
  std::int32_t counter = -1;
  if (inMemory) {
    opDef::get_temp(proc, cls, size, counter);
  } else {
    NC_ASSERT_CODE(var.kind == ir::pk_local, nc::kAssertBackEnd);
    counter = var.index;
  }
  ir::Arg start, limit, step;
  opE::gen_value(proc, nc::Nil(range->l), 0, start);
  value_to_var(proc, nc::Nil(range->r), limit);
  ir::ArgOfConst(&step, range->val != nullptr ? range->val : Calc::CalcMake(1, cls, size));

  ir::Triade* head = ir::NewTriadeTagged(proc, 3, ir::o_for, ir::tag_local, cls, size);
  head->pos = pos;
  head->res = counter;
  ir::ParFromArg(proc, head->params[0], &start);
  ir::ParFromArg(proc, head->params[1], &limit);
  ir::ParFromArg(proc, head->params[2], &step);
  PutTriade(proc, head);
  const std::int32_t pre = proc.currentNode;
  StartNewNode(proc);
  const std::int32_t body = proc.currentNode;
  const std::int32_t exit = AddNode(proc);
  NewArc(proc, pre, body, 1, 0);
  NewArc(proc, pre, exit, 0, 0);
  if (inMemory) {
    ir::Arg c;
    ir::ArgOfTemp(proc, &c, counter, 0);
    opE::gen_store(proc, pos, cls, size, var, c);
  }
  stat_seq(proc, node->r, via_exit, true);

  ir::Triade* tail = ir::NewTriadeTagged(proc, 3, ir::o_forend, ir::tag_local, cls, size);
  tail->pos = pos;
  tail->res = counter;
  if ((node->nflags & pcConst::nf_keep_rolled) != 0) tail->flags |= tf_keepRolled;
  ir::ParLocal(proc, tail->params[0], counter);
  ir::ParFromArg(proc, tail->params[1], &limit);
  ir::ParFromArg(proc, tail->params[2], &step);
  PutTriade(proc, tail);
  const std::int32_t last = proc.currentNode;
  NewArc(proc, last, body, 1, 0);
  NewArc(proc, last, exit, 1, 0);
  FinishNode(proc);
  SwitchNode(proc, exit);
}

void gen_while(ir::Proc& proc, node_rec* node, bool via_exit) {
  node_rec* cond = nc::Nil(node->l);
  if ((opAttrs::target.option_word & kOwRotateWhile) != 0 && !contains_block(cond)) {
    std::int32_t body = ir::kNoNode, exit = ir::kNoNode, cont = ir::kNoNode;
    {
      Silent silent(proc, true);
      body = AddNode(proc);
      exit = opE::label_node(proc, node);
      opE::gen_cond(proc, cond, body, exit);
      opE::clear_marks_tree(proc, cond);
      cont = opE::label_node(proc, cond);
      SwitchNode(proc, cont);
      opE::gen_cond(proc, cond, body, exit);
    }
    SwitchNode(proc, body);
    stat_seq(proc, node->r, via_exit, true);
    if (Open(proc)) GenGoto(proc, cont);
    SwitchNode(proc, exit);
    const ir::NodeType& e = proc.nodes[static_cast<std::size_t>(exit)];
    for (std::int32_t i = 0; i < e.nPred; ++i) proc.arcs[static_cast<std::size_t>(e.predArcs[static_cast<std::size_t>(i)])].flag = 0;
    return;
  }
  StartNewNode(proc);
  const std::int32_t head = proc.currentNode;
  const std::int32_t body = AddNode(proc);
  const std::int32_t exit = opE::label_node(proc, node);
  opE::gen_cond(proc, cond, body, exit);
  SwitchNode(proc, body);
  stat_seq_goto(proc, node->r, via_exit, true, head);
  SwitchNode(proc, exit);
}

void gen_repeat(ir::Proc& proc, node_rec* node, bool via_exit) {
  StartNewNode(proc);
  const std::int32_t head = proc.currentNode;
  stat_seq(proc, node->l, via_exit, true);
  std::int32_t exit = opE::find_label(proc, node);
  if (exit == ir::kNoNode) exit = AddNode(proc);
  opE::gen_cond(proc, nc::Nil(node->r), exit, head);
  SwitchNode(proc, exit);
}

void gen_loop(ir::Proc& proc, node_rec* node, bool via_exit) {
  StartNewNode(proc);
  stat_seq_goto(proc, node->r, via_exit, true, proc.currentNode);
  if ((node->nflags & kLabelled) != 0) SwitchNode(proc, opE::label_node(proc, node));
}

// ---------------------------------------------------------------------------
// Case statements

struct CaseLabel {
  pcK::value_rec* first = nullptr;
  pcK::value_rec* second = nullptr;
  std::int32_t target = ir::kNoNode;
};

void gen_case(ir::Proc& proc, node_rec* node, bool via_exit, bool not_last) {
  node_rec* selector = nc::Nil(node->l);
  node_rec* variants = nc::Nil(node->r);
  const bool withElse = variants->mode == pcK::nd_caselse;
  ir::Arg sel;
  opE::gen_value(proc, selector, 0, sel);
  std::uint8_t cls = 0, size = 0;
  ClassSize(selector->type, cls, size);
  const std::int32_t n = case_label_count(variants);
  if (n == 0) {
    if (withElse) stat_seq(proc, variants->r, via_exit, not_last);
    else opE::gen_trap_code(proc, kTrapNoLabel, variants->pos);
    return;
  }
  if (!Open(proc)) StartNewNode(proc);
  const std::int32_t s = proc.currentNode;
  const std::int32_t end = (node->nflags & kNoJoin) != 0 ? ir::kNoNode : AddNode(proc);
  ir::Triade* t = ir::NewTriadeInit(proc, 2 * n + 1, ir::o_case, cls, size);
  t->pos = node->pos;
  t->flags |= ir::tf_silent;
  ir::ParFromArg(proc, t->params[0], &sel);
  ControlGraph::PutTriadeLast(proc, t, s);

  // The labels in ascending order of their first bounds: each goes before
  // the first label whose first bound is not smaller.
  std::vector<CaseLabel> labels;
  for (node_rec* v = variants->l; v != nullptr; v = v->next) {
    StartNewNode(proc);
    const std::int32_t target = proc.currentNode;
    for (node_rec* l = v->l; l != nullptr; l = l->next) {
      CaseLabel label{nc::Nil(l->val), l->l != nullptr ? nc::Nil(l->l->val) : l->val, target};
      // The labels before it are those whose first bounds are smaller: a
      // prefix of the sorted labels, found by halving.
      auto at = std::partition_point(labels.begin(), labels.end(), [&](const CaseLabel& other) {
        return ir::ConstGreater(label.first, other.first, cls, size, false);
      });
      labels.insert(at, label);
    }
    stat_seq_goto(proc, v->r, via_exit, not_last, end);
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    ir::ParConst(t->params[static_cast<std::int32_t>(2 * i + 1)], labels[i].first);
    ir::ParConst(t->params[static_cast<std::int32_t>(2 * i + 2)], labels[i].second);
    NewArc(proc, s, labels[i].target, 1, 0);
  }
  StartNewNode(proc);
  NewArc(proc, s, proc.currentNode, withElse ? 1 : 0, 0);
  if (withElse) stat_seq_goto(proc, variants->r, via_exit, not_last, end);
  else opE::gen_trap_code(proc, kTrapNoLabel, variants->pos);
  if (end != ir::kNoNode) SwitchNode(proc, end);
  else FinishNode(proc);
}

// ---------------------------------------------------------------------------
// Returns, blocks, throws and standard procedures

void gen_return_stat(ir::Proc& proc, node_rec* node, std::int32_t target, bool via_exit) {
  NC_ASSERT_CODE(node->r != nullptr && node->r->mode == pcK::nd_block, nc::kAssertBackEnd);
  if (node->l != nullptr) {
    struct_rec* type = nc::Nil(node->l->type);
    NC_ASSERT_CODE(opDef::is_register_type(type), nc::kAssertBackEnd);
    ir::Arg v;
    opE::gen_value(proc, node->l, 0, v);
    opE::gen_return(proc, type, node->pos, v, target, via_exit);
  } else {
    opE::gen_return_void(proc, node->pos, target, via_exit);
  }
}

void gen_return(ir::Proc& proc, node_rec* node, bool via_exit) {
  node_rec* block = nc::Nil(node->r);
  const std::int32_t levels = opTcf::goto_tcf_levels(proc, block);
  std::int32_t target = ir::kNoNode;
  if (levels > 0) {
    target = opTcf::tcf_exit_target(proc, levels, opE::label_node(proc, block));
    via_exit = true;
  } else if (via_exit) {
    target = opE::label_node(proc, block);
  }
  gen_return_stat(proc, node, target, via_exit);
  FinishNode(proc);
}

void gen_goto(ir::Proc& proc, node_rec* node) {
  node_rec* label = nc::Nil(node->l);
  NC_ASSERT_CODE(label->mode == pcK::nd_label, nc::kAssertBackEnd);
  const std::int32_t levels = opTcf::goto_tcf_levels(proc, label);
  std::int32_t target = opE::label_node(proc, label);
  if (levels > 0) target = opTcf::tcf_exit_target(proc, levels, target);
  if (!Open(proc)) StartNewNode(proc);
  const std::int32_t from = proc.currentNode;
  GenGoto(proc, target);
  proc.nodes[static_cast<std::size_t>(from)].last->pos = node->pos;
}

// Whether entering the block makes a class-initialisation scope (and
// checks the initialisation of the procedure's class on the way in).
bool block_clinit_check(ir::Proc& proc, object_rec* o, const TPOS& pos) {
  if (o == nullptr) return false;
  switch (o->mode) {
    case pcK::ob_xproc: return true;
    case pcK::ob_proc: {
      object_rec* module = opE::module_of(o->mno);
      if (module == nullptr) return false;
      // A class without an initialiser of its own is initialised all the
      // same by a call of its static method: its superclasses' initialisers
      // run first.
      if ((module->xtags & kXtagClassInit) == 0) {
        struct_rec* host = pcK::ProcHostRecord(o);
        if (host == nullptr || host->mode != pcK::ty_record || !opDef::class_has_flag4000(host)) return false;
      }
      if ((o->xtags & kXtagClassInit) != 0) {
        NC_ASSERT_CODE(o->name != nullptr && o->name->Text() == "<clinit>", nc::kAssertBackEnd);
        return true;
      }
      opE::clinit_check(proc, pcK::ProcHostRecord(o), pos);
      return true;
    }
    default: return false;
  }
}

void gen_block(ir::Proc& proc, node_rec* block, bool via_exit, bool not_last) {
  NC_ASSERT_CODE((block->nflags & kLabelled) == 0, nc::kAssertBackEnd);
  const bool scoped = block_clinit_check(proc, block->obj, block->pos);
  if (scoped) opE::clinit_enter(proc, block);
  opE::host_record_push(proc, block);
  stat_seq(proc, block->r, via_exit || not_last, not_last);
  if ((block->nflags & kLabelled) != 0) SwitchNode(proc, opE::label_node(proc, block));
  opE::host_record_pop(proc, block);
  if (scoped) opE::clinit_leave(proc, block);
}

// The run-time routine that throws a new object made by the constructor
// directly, or 0.
std::int32_t DirectThrowRoutine(object_rec* ctor) {
  nc::String name = ctor->ExtName(false, true);
  if (name == nullptr) return 0;
  // Without the result an overloaded constructor's name carries.
  std::string_view text = name->Text();
  text = text.substr(0, text.find(')') + 1);
  if (text == "<init>()") return opStd::std_throw_new;
  if (text == "<init>(Ljava/lang/String;)") return opStd::std_throw_new_string;
  if (text == "<init>(I)") return opStd::std_throw_new_int;
  return 0;
}

void gen_throw_stat(ir::Proc& proc, node_rec* node) {
  node_rec* exc = nc::Nil(node->r);
  const bool constructed = exc->mode == pcK::nd_call && exc->r != nullptr && exc->r->mode == pcK::nd_sproc &&
                           exc->r->sub == pcK::sp_jnew;
  // The constructor: the call's object, or its designator's.
  object_rec* ctor = !constructed ? nullptr : exc->obj != nullptr ? exc->obj : exc->l != nullptr ? exc->l->obj : nullptr;
  const std::int32_t routine = ctor != nullptr ? DirectThrowRoutine(ctor) : 0;
  if (routine == 0) {
    ir::Arg v;
    opE::gen_value(proc, exc, 0, v);
    opTcf::gen_throw(proc, node->pos, v);
    return;
  }
  NC_ASSERT_CODE((ctor->xtags & kXtagThrownDirectly) != 0, nc::kAssertBackEnd);
  ir::Triade* t = opE::call_std(proc, node->pos, routine, true);
  opDef::type_desc_param(proc, t->params[1], pcK::ProcHostRecord(ctor));
  if (routine != opStd::std_throw_new) {
    ir::Arg c;
    opDef::obj_arg(proc, node->pos, ctor, 0, c);
    ir::ParFromArg(proc, t->params[2], &c);
    ir::Arg a;
    opE::gen_value(proc, nc::Nil(exc->r->next), 0, a);
    ir::ParFromArg(proc, t->params[3], &a);
  }
  t->flags |= kThrowNewFlags;
  opE::set_call_context(proc, t, false);
  PutTriade(proc, t);
  FinishNode(proc);
}

void gen_sproc_stat(ir::Proc& proc, node_rec* node) {
  ir::Arg res;
  switch (node->sub) {
    case pcK::sp_jnew:
    case pcK::sp_jstacknew:
    case pcK::sp_noclassdeffound:
    case pcK::sp_nosuchfield:
    case pcK::sp_nosuchmethod:
    case pcK::sp_incclasschange:
    case pcK::sp_instantiationerr:
    case pcK::sp_verifyerror:
    case pcK::sp_strconcat: opE::gen_sproc(proc, node, 0, res); break;
    case pcK::sp_chknull: opE::gen_chknull(proc, node); break;
    case pcK::sp_checkclinit: {
      node_rec* arg = nc::Nil(node->r);
      NC_ASSERT_CODE(arg->mode == pcK::nd_type, nc::kAssertBackEnd);
      opE::clinit_check(proc, arg->type, node->pos);
      break;
    }
    case pcK::sp_stdout: {
      node_rec* arg = nc::Nil(node->r);
      ir::Triade* t = opE::call_std(proc, node->pos, opStd::std_stdout, true);
      ir::Arg a;
      opE::gen_value(proc, arg, opDef::rq_address, a);
      NC_ASSERT_CODE(a.kind == ir::pk_addr || a.typeClass == ir::tc_ref, nc::kAssertBackEnd);
      opDef::add_offset(proc, node->pos, kStdOutData, a);
      ir::ParFromArg(proc, t->params[1], &a);
      ir::Arg len;
      opE::int_const(nc::Nil(arg->type)->len, len);
      ir::ParFromArg(proc, t->params[2], &len);
      PutTriade(proc, t);
      break;
    }
    case pcK::sp_perfectfatalerr: opE::gen_fatal_error(proc, node); break;
    case pcK::sp_classcastexc: opE::gen_throw_classcast(proc, node); break;
    // sp_trace_proc would call a run-time routine that does not exist.
    default: Error142(node->pos); break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------

bool contains_block(node_rec* n) {
  if (n == nullptr) return false;
  if (n->mode == pcK::nd_block) return true;
  for (node_rec* m = n->l; m != nullptr; m = m->next)
    if (contains_block(m)) return true;
  for (node_rec* m = n->r; m != nullptr; m = m->next)
    if (contains_block(m)) return true;
  return false;
}

std::int32_t case_label_count(node_rec* variants) {
  NC_ASSERT_CODE(variants->mode == pcK::nd_caselse || variants->mode == pcK::nd_casedo, nc::kAssertBackEnd);
  std::int32_t n = 0;
  for (node_rec* v = variants->l; v != nullptr; v = v->next) {
    NC_ASSERT_CODE(v->mode == pcK::nd_node, nc::kAssertBackEnd);
    for (node_rec* l = v->l; l != nullptr; l = l->next) ++n;
  }
  return n;
}

void gen_stat(ir::Proc& proc, node_rec* node, bool via_exit, bool not_last) {
  opDef::TMP_VAR_REC* saved = nullptr;
  opDef::save_temps(proc, saved);
  ir::Arg res;
  switch (node->mode) {
    case pcK::nd_sproc: gen_sproc_stat(proc, node); break;
    case pcK::nd_call: opE::gen_call(proc, node, 0, res); break;
    case pcK::nd_assign:
      ir::ArgOfNone(&res);
      opE::gen_value(proc, node, 0, res);
      break;
    case pcK::nd_eval: {
      node_rec* e = nc::Nil(node->l);
      const std::uint8_t m = nc::Nil(e->type)->mode;
      const bool aggregate =
          m == pcK::ty_array || m == pcK::ty_array_of || m == pcK::ty_SS || m == pcK::ty_record;
      opE::gen_value(proc, e, aggregate ? std::uint32_t{opDef::rq_address} : 0u, res);
      break;
    }
    case pcK::nd_null: break;
    case pcK::nd_if: {
      const std::int32_t end = (node->nflags & kNoJoin) != 0 ? ir::kNoNode : AddNode(proc);
      gen_if(proc, node, via_exit, not_last, end);
      if (end != ir::kNoNode) SwitchNode(proc, end);
      else FinishNode(proc);
      break;
    }
    case pcK::nd_case: gen_case(proc, node, via_exit, not_last); break;
    case pcK::nd_while: gen_while(proc, node, via_exit); break;
    case pcK::nd_repeat: gen_repeat(proc, node, via_exit); break;
    case pcK::nd_loop: gen_loop(proc, node, via_exit); break;
    case pcK::nd_for: gen_for(proc, node, via_exit); break;
    case pcK::nd_return: gen_return(proc, node, via_exit); break;
    case pcK::nd_goto: gen_goto(proc, node); break;
    case pcK::nd_label: SwitchNode(proc, opE::label_node(proc, node)); break;
    case pcK::nd_block: gen_block(proc, node, via_exit, not_last); break;
    case pcK::nd_finally:
      NC_ASSERT_CODE(node->l != nullptr && node->l->mode == pcK::nd_except, nc::kAssertBackEnd);
      opTcf::gen_try(proc, node->l, node->r, via_exit);
      break;
    case pcK::nd_except: opTcf::gen_try(proc, node, nullptr, via_exit); break;
    case pcK::nd_synchron: opTcf::gen_synchronized(proc, node, via_exit); break;
    case pcK::nd_throw: gen_throw_stat(proc, node); break;
    case pcK::nd_catch: NC_FAIL(nc::kAssertBackEnd);
    default: Error142(node->pos); break;
  }
  opDef::release_temps(proc, saved);
}

void stat_seq(ir::Proc& proc, node_rec* list, bool via_exit, bool not_last) {
  if (list == nullptr) return;
  ++proc.stmtDepth;
  for (node_rec* s = list; s != nullptr;) {
    gen_stat(proc, s, via_exit, not_last || s->next != nullptr);
    s = s->next;
    if (!Open(proc))
      while (s != nullptr && s->mode != pcK::nd_label) s = s->next;
  }
  --proc.stmtDepth;
}

void stat_seq_goto(ir::Proc& proc, node_rec* list, bool via_exit, bool not_last, std::int32_t target) {
  stat_seq(proc, list, via_exit, not_last);
  if (target != ir::kNoNode) {
    if (!Open(proc)) StartNewNode(proc);
    GenGoto(proc, target);
  } else if (Open(proc)) {
    ir::Triade* t = opE::call_std(proc, list != nullptr ? list->pos : xiEnv::nullPos, opStd::std_fatal_error, true);
    ir::Arg zero;
    opE::int_const(0, zero);
    ir::ParFromArg(proc, t->params[1], &zero);
    t->flags |= kFatalFlags;
    PutTriade(proc, t);
    FinishNode(proc);
  }
}

}  // namespace opCode
