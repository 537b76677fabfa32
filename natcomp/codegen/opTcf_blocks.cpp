// Try statements, catch clauses, finally statements, synchronized
// statements and throws, lowered into nodes, arcs and run-time calls.
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/RunTimeLayout.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/Fail.h"
#include "natcomp/util/Module.h"

namespace opTcf {

namespace {

using ControlGraph::AddNode;
using ControlGraph::FinishNode;
using ControlGraph::GenGoto;
using ControlGraph::NewArc;
using ControlGraph::PutTriade;
using ControlGraph::SwitchNode;
using xiEnv::TPOS;

constexpr std::int32_t kNoCode = 0x7FFFFFFF;
// Triad flags of the calls made here.
constexpr std::uint64_t kSetjmpFlags = 0x1004001;
constexpr std::uint64_t kThrowFlags = 0x14000;
constexpr std::uint64_t kThrownFlags = 0x4400;
constexpr std::uint64_t kLockFlag = 0x2000000;
constexpr std::uint64_t kDispatchFlags = 0x10;

// Entry i of the procedure's level stack, made when the stack is shorter.
tcf_rec& Level(ir::Proc& proc, std::int32_t i) {
  std::deque<tcf_rec>& levels = opTrans::Of(proc).levels;
  std::size_t k = static_cast<std::size_t>(nc::Idx(i, kMaxLevels));
  while (levels.size() <= k) levels.emplace_back();
  return levels[k];
}

// The levels open in a procedure are entries 0 .. proc.tcfDepth-1 of the
// stack; an entry is made anew when its level opens.
tcf_rec& Innermost(ir::Proc& proc) { return Level(proc, proc.tcfDepth - 1); }

tcf_rec& Push(ir::Proc& proc) {
  tcf_rec& l = Level(proc, proc.tcfDepth);
  l.Init();
  ++proc.tcfDepth;
  return l;
}

void StatSeq(ir::Proc& proc, node_rec* list, bool via_exit) {
  nc::Nil(opTrans::Of(proc).statSeq)(proc, list, via_exit, true);
}

bool Open(const ir::Proc& proc) { return proc.currentNode != ir::kNoNode; }

// The environment parameter's value: the base of the environment block.
ir::Arg EnvBase(ir::Proc& proc) {
  ir::Arg env;
  ir::ArgOfTemp(proc, &env, opE::get_env_local(proc), 0);
  env.argFlags |= opDef::af_marked;
  return env;
}

void StoreRef(ir::Proc& proc, const TPOS& pos, const ir::Arg& base, std::int32_t offset, ir::Arg value) {
  opE::gen_store_at(proc, pos, ir::tc_ref, 4, base, value, offset);
}

// The 4-byte word at base + offset, loaded into a new variable.
ir::Arg LoadWord(ir::Proc& proc, const TPOS& pos, ir::Arg base, std::int32_t offset, std::uint8_t cls) {
  opDef::add_offset(proc, pos, offset, base);
  opDef::gen_load(proc, pos, cls, 4, 0, base);
  return base;
}

ir::Arg Zero() {
  ir::Arg z;
  ir::ArgOfZero(&z);
  return z;
}

ir::Arg IntConst(std::int32_t n) {
  ir::Arg a;
  opE::int_const(n, a);
  return a;
}

void push_trap_frame(ir::Proc& proc, const TPOS& pos, const ir::Arg& frame) {
  ir::Arg env = EnvBase(proc);
  StoreRef(proc, pos, env, rtLayout::kEnvTrapCleared, Zero());
  StoreRef(proc, pos, frame, rtLayout::kTrapFrameCleared, Zero());
  StoreRef(proc, pos, frame, rtLayout::kTrapFrameLink, LoadWord(proc, pos, env, rtLayout::kEnvTrapChain, ir::tc_ref));
  StoreRef(proc, pos, env, rtLayout::kEnvTrapChain, frame);
}

void pop_trap_frame(ir::Proc& proc, const TPOS& pos) {
  ir::SetSilentMode(proc);
  ir::Arg env = EnvBase(proc);
  ir::Arg top = LoadWord(proc, pos, env, rtLayout::kEnvTrapChain, ir::tc_ref);
  StoreRef(proc, pos, env, rtLayout::kEnvTrapChain, LoadWord(proc, pos, top, rtLayout::kTrapFrameLink, ir::tc_ref));
  ir::SetNormalMode(proc);
}

void gen_setjmp_test(ir::Proc& proc, const ir::Arg& frame, const TPOS& pos, std::int32_t normal, std::int32_t exc) {
  push_trap_frame(proc, pos, frame);
  ir::Triade* call = opE::call_std(proc, pos, opStd::std_setjmp, true);
  ir::Arg buffer = frame;
  opDef::add_offset(proc, pos, rtLayout::kTrapFrameJumpBuffer, buffer);
  ir::ParFromArg(proc, call->params[1], &buffer);
  call->flags |= kSetjmpFlags;
  PutTriade(proc, call);
  ir::Triade* test = ir::NewTriadeInit(proc, 2, ir::o_ifle, ir::tc_int, 4);
  test->pos = pos;
  ir::ParConst(test->params[0], Calc::CalcInt(2, 4));
  ir::ParVarUse(proc, test->params[1], call->res);
  PutTriade(proc, test);
  std::int32_t n = proc.currentNode;
  NewArc(proc, n, exc, 0, 0);
  NewArc(proc, n, normal, 0, 0);
  FinishNode(proc);
}

void merge_codes(ir::Proc& proc, ir::Arg& res, const TPOS& pos, tcf_openarray& list) {
  const ir::NodeType& n = proc.nodes[static_cast<std::size_t>(nc::Idx(proc.currentNode, proc.nNodes))];
  NC_ASSERT_CODE(n.nPred == list.count, nc::kAssertBackEnd);
  if (list.count == 0) res = IntConst(kNoCode);
  else if (list.count == 1) res = list.items[0];
  else opE::gen_fi(proc, pos, list.count, ir::tc_int, 4, list.items, res);
}

void gen_dispatch(ir::Proc& proc, std::int32_t n, ir::Arg& code) {
  ir::Triade* t = ir::NewTriadeInit(proc, 2 * n + 1, ir::o_case, ir::tc_int, 4);
  t->pos = ir::curPos;
  t->flags |= kDispatchFlags;
  ir::ParFromArg(proc, t->params[0], &code);
  for (std::int32_t i = 0; i < n; ++i) {
    ir::ParConst(t->params[2 * i + 1], Calc::CalcInt(i, 4));
    ir::ParConst(t->params[2 * i + 2], Calc::CalcInt(i, 4));
  }
  PutTriade(proc, t);
}

// A pinned local of the procedure of the given size; its address.
ir::Arg NewRecordLocal(ir::Proc& proc, std::string_view name, std::int32_t size) {
  std::int32_t l = ir::NewLocal(proc, opAttrs::make_name(name, nc::Args{}), -1, 4);
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(l)];
  e.typeClass = ir::tc_rec;
  e.size = size;
  e.lflags |= ir::lf_pinned;
  ir::Arg a;
  ir::ArgOfLocal(proc, &a, l, 0);
  return a;
}

ir::Arg new_trap_frame(ir::Proc& proc) { return NewRecordLocal(proc, "$$trapArg", rtLayout::kTrapFrameSize); }
ir::Arg new_lock_record(ir::Proc& proc) { return NewRecordLocal(proc, "$$lockStr", rtLayout::kLockRecordSize); }

void get_thrown(ir::Proc& proc, ir::Arg& res, const TPOS& pos) {
  ir::Triade* t = opE::call_std(proc, pos, opStd::std_get_obj_thrown, true);
  t->flags |= kThrownFlags;
  PutTriade(proc, t);
  ir::ArgOfVar(proc, &res, t->res);
}

void gen_barrier(ir::Proc& proc, const TPOS& pos) {
  ir::Triade* t = ir::NewTriadeInit(proc, 0, ir::o_barrier, ir::tc_void, 0);
  t->pos = pos;
  PutTriade(proc, t);
}

// The arcs of a jump that leaves the levels i, i-1, .., i-k+1 towards target.
void route_exit(ir::Proc& proc, std::int32_t i, std::int32_t target, std::int32_t k) {
  for (std::int32_t j = 0; j < k; ++j) {
    tcf_rec& l = Level(proc, i - j);
    std::int32_t code = l.next_code++;
    oa_append_code(l.codes, code);
    std::int32_t to = j + 1 < k ? Level(proc, i - j - 1).entry : target;
    NC_ASSERT_CODE(proc.nodes[static_cast<std::size_t>(nc::Idx(l.dispatch, proc.nNodes))].nSucc == code,
                   nc::kAssertBackEnd);
    NewArc(proc, l.dispatch, to, 0, 0);
  }
}

// ---------------------------------------------------------------------------
// Protected blocks, handlers and catch clauses

void gen_protected_block(ir::Proc& proc, std::int32_t start, std::int32_t exit, node_rec* stmts, bool direct,
                         bool noPop, bool via_exit) {
  SwitchNode(proc, start);
  StatSeq(proc, stmts, via_exit);
  if (!Open(proc)) return;
  if (direct) {
    if (!noPop) pop_trap_frame(proc, ir::curPos);
    GenGoto(proc, exit);
  } else {
    tcf_rec& l = Innermost(proc);
    oa_append_code(l.codes, 0);
    GenGoto(proc, l.entry);
  }
  FinishNode(proc);
}

void gen_catch_clause(ir::Proc& proc, node_rec* clause, std::int32_t next, std::int32_t target, const ir::Arg& desc,
                      bool direct, bool via_exit) {
  std::int32_t match = AddNode(proc);
  opE::gen_desc_test(proc, desc, clause->pos, nc::Nil(clause->type), match, next, true, opE::warn_removedCatch);
  SwitchNode(proc, match);
  if (direct) {
    StatSeq(proc, clause->r, via_exit);
    if (Open(proc)) GenGoto(proc, target);
    return;
  }
  tcf_rec& l = Innermost(proc);
  if (clause->r == nullptr) {
    oa_append_code(l.fin_codes, 0);
    GenGoto(proc, target);
    return;
  }
  std::int32_t body = AddNode(proc);
  gen_setjmp_test(proc, l.frame, clause->pos, body, l.exc_entry);
  SwitchNode(proc, body);
  StatSeq(proc, clause->r, via_exit);
  if (Open(proc)) {
    tcf_rec& inner = Innermost(proc);
    oa_append_code(inner.codes, 0);
    GenGoto(proc, inner.entry);
  }
}

node_rec* gen_handlers(ir::Proc& proc, node_rec* list, std::int32_t start, std::int32_t target, bool direct,
                       bool via_exit) {
  SwitchNode(proc, start);
  NC_ASSERT_CODE(list != nullptr && list->mode != pcK::nd_catch, nc::kAssertBackEnd);
  nc::Nil(opTrans::Of(proc).genStat)(proc, list, via_exit, true);
  node_rec* rest = list->next;
  NC_ASSERT_CODE(rest != nullptr, nc::kAssertBackEnd);
  if (rest->mode == pcK::nd_catch) {
    if (!direct) Innermost(proc).catch_var = rest->obj;
    ir::Arg desc;
    opDef::obj_arg(proc, rest->pos, nc::Nil(rest->obj), 0, desc);
    opE::load_desc_word(proc, rest->pos, desc);
    for (; rest != nullptr && rest->mode == pcK::nd_catch; rest = rest->next) {
      std::int32_t next = AddNode(proc);
      gen_catch_clause(proc, rest, next, target, desc, direct, via_exit);
      SwitchNode(proc, next);
    }
  }
  NC_ASSERT_CODE(rest != nullptr, nc::kAssertBackEnd);
  if (!direct) {
    oa_append_code(Innermost(proc).fin_codes, 1);
    GenGoto(proc, target);
  }
  return rest;
}

void store_thrown(ir::Proc& proc) {
  pcK::object_rec* var = Innermost(proc).catch_var;
  if (var == nullptr) return;
  ir::Arg v;
  get_thrown(proc, v, ir::curPos);
  ir::Arg dest;
  opDef::obj_arg(proc, ir::curPos, var, opDef::rq_target, dest);
  std::uint8_t cls = 0, size = 0;
  opDef::type_info(var->type, cls, size);
  if ((dest.argFlags & opDef::af_storeThrough) != 0) {
    opE::gen_store(proc, ir::curPos, cls, size, dest, v);
  } else {
    NC_ASSERT_CODE(dest.kind == ir::pk_local, nc::kAssertBackEnd);
    ir::Triade* t = ir::NewTriadeTagged(proc, 1, ir::o_assign, ir::tag_local, cls, size);
    t->res = dest.index;
    t->flags |= ir::tf_silent;
    ir::ParFromArg(proc, t->params[0], &v);
    PutTriade(proc, t);
  }
}

// ---------------------------------------------------------------------------
// Monitors

void gen_thin_lock(ir::Proc& proc, const TPOS& pos, const ir::Arg& obj, const ir::Arg& token, bool lock,
                   std::int32_t join) {
  std::int32_t slow = AddNode(proc);
  if (!lock) {
    ir::Arg header = LoadWord(proc, pos, obj, rtLayout::kObjHeaderWord, ir::tc_int);
    ir::Triade* t = ir::NewTriadeInit(proc, 2, ir::o_ifbit, ir::tc_int, 4);
    t->pos = pos;
    ir::ParConst(t->params[0], Calc::CalcInt(0, 4));
    ir::ParFromArg(proc, t->params[1], &header);
    PutTriade(proc, t);
    std::int32_t n = proc.currentNode;
    std::int32_t fast = AddNode(proc);
    NewArc(proc, n, slow, 0, -1);
    NewArc(proc, n, fast, 0, 0);
    FinishNode(proc);
    SwitchNode(proc, fast);
  }
  ir::Triade* x = ir::NewTriadeInit(proc, 3, ir::o_cmpxchg, ir::tc_int, 4);
  x->pos = pos;
  ir::Arg expected = lock ? IntConst(0) : token;
  ir::Arg replacement = lock ? token : IntConst(0);
  ir::ParFromArg(proc, x->params[0], &obj);
  ir::ParFromArg(proc, x->params[1], &expected);
  ir::ParFromArg(proc, x->params[2], &replacement);
  if (lock) x->flags |= kLockFlag;
  PutTriade(proc, x);
  std::int32_t n = proc.currentNode;
  NewArc(proc, n, join, 0, 0);
  NewArc(proc, n, slow, 0, -1);
  FinishNode(proc);

  SwitchNode(proc, slow);
  ir::Triade* call = opE::call_std(proc, pos, lock ? opStd::std_lock_obj : opStd::std_free_obj, true);
  ir::Arg env;
  ir::ArgOfTemp(proc, &env, opE::get_env_local(proc), 0);
  ir::ParFromArg(proc, call->params[1], &env);
  ir::ParFromArg(proc, call->params[2], &obj);
  PutTriade(proc, call);
  GenGoto(proc, join);
  SwitchNode(proc, join);
}

void gen_monitor_enter(ir::Proc& proc, const TPOS& pos, const ir::Arg& obj, ir::Arg& token, ir::Arg& saved) {
  ir::Arg env = EnvBase(proc);
  token = LoadWord(proc, pos, env, rtLayout::kEnvLockToken, ir::tc_int);
  gen_barrier(proc, pos);
  std::int32_t join = AddNode(proc);
  gen_thin_lock(proc, pos, obj, token, true, join);
  ir::Arg rec = new_lock_record(proc);
  StoreRef(proc, pos, rec, rtLayout::kLockRecordObject, obj);
  saved = LoadWord(proc, pos, env, rtLayout::kEnvTrapChain, ir::tc_ref);
  StoreRef(proc, pos, rec, rtLayout::kLockRecordLink, saved);
  StoreRef(proc, pos, env, rtLayout::kEnvTrapChain, rec);
  gen_barrier(proc, pos);
}

void gen_monitor_exit(ir::Proc& proc, const TPOS& pos, const ir::Arg& obj, const ir::Arg& token,
                      const ir::Arg& saved, std::int32_t join) {
  gen_barrier(proc, pos);
  StoreRef(proc, pos, EnvBase(proc), rtLayout::kEnvTrapChain, saved);
  gen_thin_lock(proc, pos, obj, token, false, join);
  gen_barrier(proc, pos);
}

void MarkExceptionBlocks(const ir::Proc& proc) { nc::Nil(proc.obj)->marks |= kMarkHasExceptionBlocks; }

}  // namespace

// ---------------------------------------------------------------------------
// Lists and levels

void oa_append(tcf_openarray& a, const ir::Arg& arg) {
  if (a.count == 0) {
    NC_ASSERT_CODE(a.items.empty(), nc::kAssertBackEnd);
    a.items.resize(4);
  } else if (static_cast<std::size_t>(a.count) == a.items.size()) {
    a.items.resize(2 * a.items.size());
  }
  a.items[static_cast<std::size_t>(a.count++)] = arg;
}

void oa_append_code(tcf_openarray& a, std::int32_t code) { oa_append(a, IntConst(code)); }

void tcf_rec::Init() { *this = tcf_rec{}; }

tcf_rec& level(ir::Proc& proc, std::int32_t i) { return Level(proc, i); }

std::int32_t goto_tcf_levels(const ir::Proc& proc, node_rec* labelled) {
  std::int32_t depth = 0;
  NC_ASSERT_CODE(node_depth(labelled, depth), nc::kAssertBackEnd);
  std::int32_t k = proc.tcfDepth - depth;
  if (k < 0) {
    if (xiEnv::info != nullptr)
      xiEnv::info->InfoPrint(nc::Chars("\nINTERNAL ERROR: goto inside tcf block %x\n"),
                             nc::Args{opPrepare::preorder_number(opTrans::tree_root(proc), labelled)});
    NC_FAIL(nc::kAssertBackEnd);
  }
  return k;
}

std::int32_t tcf_exit_target(ir::Proc& proc, std::int32_t k, std::int32_t target) {
  if (k == 0) return target;
  route_exit(proc, proc.tcfDepth - 1, target, k);
  return Innermost(proc).entry;
}

// ---------------------------------------------------------------------------
// Statements

void gen_throw(ir::Proc& proc, const TPOS& pos, ir::Arg& exc) {
  ir::Triade* t = opE::call_std(proc, pos, opStd::std_throw, true);
  ir::ParFromArg(proc, t->params[1], &exc);
  t->flags |= kThrowFlags;
  PutTriade(proc, t);
  FinishNode(proc);
}

void gen_try(ir::Proc& proc, node_rec* node, node_rec* finally, bool via_exit) {
  NC_ASSERT_CODE(nc::Nil(node)->mode == pcK::nd_except, nc::kAssertBackEnd);
  const bool noFinally = finally == nullptr;
  const bool noFrame = (node->nflags & nf_noFrame) != 0;
  NC_ASSERT_CODE(noFinally || !noFrame, nc::kAssertBackEnd);
  const TPOS pos = node->pos;
  MarkExceptionBlocks(proc);

  std::int32_t body = AddNode(proc);
  std::int32_t handlers = AddNode(proc);
  std::int32_t exit = AddNode(proc);
  std::int32_t entry = AddNode(proc);
  std::int32_t dispatch = ir::kNoNode, join = ir::kNoNode, rethrow = ir::kNoNode, excEntry = ir::kNoNode;
  if (!noFinally) {
    dispatch = AddNode(proc);
    join = AddNode(proc);
    rethrow = AddNode(proc);
    excEntry = AddNode(proc);
  }

  // Without a frame no level is made: the body is reached by falling into
  // it, and the handlers are translated at a node that nothing reaches.
  if (!noFrame) {
    ir::Arg frame = new_trap_frame(proc);
    gen_setjmp_test(proc, frame, pos, body, handlers);
    proc.nodes[static_cast<std::size_t>(handlers)].handlerEntry = true;
    tcf_rec& l = Push(proc);
    l.entry = entry;
    l.dispatch = noFinally ? entry : dispatch;
    l.exc_entry = noFinally ? ir::kNoNode : excEntry;
    l.next_code = noFinally ? 0 : 2;
    l.frame = frame;
    ++proc.tryCount;
  }
  if (!noFinally) {
    NewArc(proc, dispatch, exit, 0, 0);
    NewArc(proc, dispatch, rethrow, 0, 0);
  }

  gen_protected_block(proc, body, exit, node->l, noFinally, noFrame, via_exit);

  if (noFinally) {
    if (!noFrame) {
      SwitchNode(proc, entry);
      ir::Arg code;
      merge_codes(proc, code, pos, Innermost(proc).codes);
      pop_trap_frame(proc, pos);
      gen_dispatch(proc, Innermost(proc).next_code, code);
      FinishNode(proc);
      --proc.tcfDepth;
      --proc.tryCount;
    }
    node_rec* rest = gen_handlers(proc, node->r, handlers, exit, true, via_exit);
    StatSeq(proc, rest, via_exit);
    FinishNode(proc);
  } else {
    node_rec* rest = gen_handlers(proc, node->r, handlers, join, false, via_exit);

    SwitchNode(proc, entry);
    ir::Arg code;
    merge_codes(proc, code, pos, Innermost(proc).codes);
    pop_trap_frame(proc, pos);
    oa_append(Innermost(proc).fin_codes, code);
    GenGoto(proc, join);

    SwitchNode(proc, excEntry);
    proc.nodes[static_cast<std::size_t>(excEntry)].handlerEntry = true;
    store_thrown(proc);
    oa_append_code(Innermost(proc).fin_codes, 1);
    GenGoto(proc, join);

    SwitchNode(proc, join);
    ir::Arg c;
    merge_codes(proc, c, ir::curPos, Innermost(proc).fin_codes);
    std::int32_t n = Innermost(proc).next_code;
    --proc.tcfDepth;
    --proc.tryCount;
    StatSeq(proc, finally, via_exit);
    if (Open(proc)) GenGoto(proc, dispatch);

    SwitchNode(proc, dispatch);
    gen_dispatch(proc, n, c);
    FinishNode(proc);

    SwitchNode(proc, rethrow);
    StatSeq(proc, rest, via_exit);
  }
  SwitchNode(proc, exit);
}

void gen_synchronized(ir::Proc& proc, node_rec* node, bool via_exit) {
  if (!multithreaded()) {
    // No lock is taken when the program runs single-threaded, but the lock
    // expression is still evaluated (it may call) and a null lock throws,
    // an interface reference's as well (its object part is checked).
    ir::Arg lock;
    opE::gen_value(proc, nc::Nil(node->l), 0, lock);
    if (pcK::NodeIsFakeObject(node->l)) opE::gen_cast_triad(proc, node->pos, lock, ir::tc_int, 8, ir::tc_ref, 4);
    opE::gen_chknil(proc, node->pos, lock);
    StatSeq(proc, node->r, via_exit);
    return;
  }
  const TPOS pos = node->pos;
  MarkExceptionBlocks(proc);
  ir::Arg obj;
  opE::gen_value(proc, nc::Nil(node->l), 0, obj);
  if (pcK::NodeIsFakeObject(node->l)) opE::gen_cast_triad(proc, pos, obj, ir::tc_int, 8, ir::tc_ref, 4);
  ir::Arg token, saved;
  gen_monitor_enter(proc, pos, obj, token, saved);

  std::int32_t entry = AddNode(proc);
  std::int32_t dispatch = AddNode(proc);
  std::int32_t exit = AddNode(proc);
  tcf_rec& l = Push(proc);
  l.entry = entry;
  l.dispatch = dispatch;
  l.frame = IntConst(0);

  StatSeq(proc, node->r, via_exit);
  if (Open(proc)) {
    gen_monitor_exit(proc, ir::curPos, obj, token, saved, AddNode(proc));
    GenGoto(proc, exit);
  }

  SwitchNode(proc, entry);
  ir::Arg code;
  merge_codes(proc, code, pos, Innermost(proc).codes);
  gen_monitor_exit(proc, ir::curPos, obj, token, saved, dispatch);
  gen_dispatch(proc, Innermost(proc).next_code, code);
  FinishNode(proc);
  --proc.tcfDepth;
  SwitchNode(proc, exit);
}

// ---------------------------------------------------------------------------

void Init() {
  NC_INIT_ONCE();
  opPrepare::Init();
  opE::Init();
  opDef::Init();
  ControlGraph::Init();
}

}  // namespace opTcf
