// One procedure: its reset, the locals of its parameters, the translation
// of its body with the return at its end, and compile_proc, the fixed pass
// list from the initial graph through SSA form, optimisation, lowering and
// register colouring to instruction selection.
#include <algorithm>
#include <array>
#include <string>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/Translation.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opCode.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opPrepare.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/util/BitVect.h"
#include "natcomp/util/Fail.h"

namespace opCode {

namespace {

using ControlGraph::AddNode;
using PassTable::Need;
using PassTable::passes;

constexpr std::uint32_t kOwSpace = 0x800;
constexpr std::uint32_t kOwNoOptimize = 0x20;
constexpr std::uint32_t kOwGenFrame = 0x4;
constexpr std::uint32_t kOwJit = 0x10000000;
constexpr std::uint32_t kMarkHasSegment = 0x10000;
constexpr std::uint32_t kMarkNeedsFrame = 0x800000;
constexpr std::uint32_t kTagDefined = 0x200;
constexpr std::uint32_t kProgressFlag = 0x10;
constexpr std::int32_t kReducedTriads = 0x2000;
constexpr std::int32_t kNoReturnTrap = 4;
constexpr std::uint8_t kDebugLocTag = 1;

bool ShellActive() { return xiEnv::shell != nullptr && xiEnv::shell->Active(); }
bool Progress() { return !ShellActive() && (xiEnv::traceFlags & kProgressFlag) != 0; }
void Print(const char* text) {
  if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars(text), nc::Args{});
}
bool OptionWord(std::uint32_t bit) { return (opAttrs::target.option_word & bit) != 0; }
std::int16_t ErrorCount() { return xiEnv::errors != nullptr ? xiEnv::errors->errCount : 0; }

// The name a progress line or status shows.
nc::String ProgressName(object_rec* o) {
  nc::String name = nc::Nil(o)->ExtName(true, true);
  return name != nullptr ? name : nc::StrOf("");
}

void Dump(ir::Proc& proc, char letter, std::string_view label) { ir::TraceHook(proc, letter, label); }

// A procedure or a class with methods declared inside a procedure.
void reject_nested(object_rec*) { NC_FAIL(nc::kAssertBackEnd); }

// ---------------------------------------------------------------------------
// UnifyReturns

std::int32_t make_return_node(ir::Proc& proc, std::uint8_t cls, std::uint8_t size, std::int32_t& retLocal) {
  std::int32_t n = AddNode(proc);
  object_rec* p = nc::Nil(proc.obj);
  ir::Triade* t = nullptr;
  retLocal = -1;
  if (cls == ir::tc_void) {
    t = ir::NewTriadeInit(proc, 0, ir::o_ret, ir::tc_void, 0);
  } else {
    std::uint8_t align = std::min<std::uint8_t>(size, opAttrs::target.base_align);
    retLocal = ir::NewLocal(proc, opAttrs::make_name(nc::Chars("%s'ret"), nc::Args{p->name}), -1, align);
    ir::LocalType& e = proc.locals[static_cast<std::size_t>(retLocal)];
    e.typeClass = cls;
    e.size = size;
    t = ir::NewTriadeInit(proc, 1, ir::o_ret, cls, size);
    ir::ParLocal(proc, t->params[0], retLocal);
  }
  t->pos = p->end;
  ControlGraph::PutTriadeLast(proc, t, n);
  return n;
}

void redirect_return(ir::Proc& proc, std::int32_t n, std::int32_t common, std::int32_t retLocal) {
  ir::Triade* t = proc.nodes[static_cast<std::size_t>(n)].last;
  NC_ASSERT_CODE(t != nullptr && t->op == ir::o_ret, nc::kAssertBackEnd);
  ir::Triade* go = t;
  if (t->resClass == ir::tc_void) {
    t->op = ir::o_goto;
    t->tag = ir::tag_none;
  } else {
    t->op = ir::o_assign;
    t->tag = ir::tag_local;
    t->res = retLocal;
    go = ir::NewTriadeInit(proc, 0, ir::o_goto, ir::tc_void, 0);
    go->pos = t->pos;
    ControlGraph::PutTriadeLast(proc, go, n);
  }
  go->flags |= ir::tf_silent;
  ControlGraph::NewArc(proc, n, common, 0, 0);
}

// ---------------------------------------------------------------------------
// Parameters

void new_param_local(ir::Proc& proc, object_rec* o, const opProcs::param& q, std::int32_t& l) {
  l = ir::NewLocal(proc, o->name, -1, 4);
  ir::LocalType& e = proc.locals[static_cast<std::size_t>(l)];
  e.typeClass = q.typeClass;
  e.size = q.size;
  e.frameOffset = q.poffset;
  e.lflags |= ir::lf_param;
  e.obj = o;
}

void param_local_attr(ir::Proc& proc, object_rec* o, const opProcs::param& q, std::int32_t i) {
  NC_ASSERT_CODE(q.pkind == opProcs::kValueParam && q.pmode == 0, nc::kAssertBackEnd);
  std::int32_t l = -1;
  new_param_local(proc, o, q, l);
  opAttrs::new_inf_attr(o, opTrans::AttrProcNo(&proc), opAttrs::kInfoAttr, opDef::info_local, l, 0, 0);
  if (i == 0) opE::set_env_local(proc, l);
}

// Parameter i and the following ones; the walk handles i before the rest
// when forward, after them otherwise.
void param_locals(ir::Proc& proc, const opProcs::Proto_rec& proto, object_rec* o, std::int32_t i, bool forward) {
  if (o == nullptr || i >= proto.nParams) return;
  const opProcs::param& q = proto.protoParams[static_cast<std::size_t>(i)];
  if (forward) param_local_attr(proc, o, q, i);
  param_locals(proc, proto, o->next, i + 1, forward);
  if (!forward) param_local_attr(proc, o, q, i);
}

// The triad that ends the body: the return of a procedure without result,
// the return of the value the returns left in the return temporary, or the
// trap of a function that ends without a return.
void end_of_body(ir::Proc& proc, object_rec* p, node_rec* block) {
  struct_rec* result = nc::Nil(nc::Nil(p->type)->base);
  if (result->mode == pcK::ty_void) {
    ir::Triade* t = ir::NewTriadeInit(proc, 0, ir::o_ret, ir::tc_void, 0);
    t->pos = p->end;
    ControlGraph::PutTriade(proc, t);
  } else if (proc.returnTemp != -1) {
    ControlGraph::SwitchNode(proc, opE::label_node(proc, block));
    ir::Triade* t = opDef::new_typed_triad(proc, 1, ir::o_ret, result);
    t->pos = p->end;
    ir::Arg v;
    ir::ArgOfTemp(proc, &v, proc.returnTemp, 0);
    ir::ParFromArg(proc, t->params[0], &v);
    ControlGraph::PutTriade(proc, t);
  } else {
    opE::gen_trap_code(proc, kNoReturnTrap, p->end);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Per module and per procedure

void module_gen_init() { Calc::InitConstants(); }

void proc_gen_init(ir::Proc& proc, opCode::ClassGeneration& generation) {
  proc.cleanStackFrame = nc::Nil(xiEnv::config)->OptionValue(nc::Chars("CLEANSTACKFRAME"));
  proc.entryLiveVars = nullptr;
  proc.callees = &opProcs::Described();
  ControlGraph::NewGraph(proc);
  ir::NewLocals(proc);
  ControlGraph::Init(proc);
  // The translation state takes the module being generated now.
  opTrans::Begin(proc, generation);
}

bool frame_required(const ir::Proc& proc) {
  return proc.needsFrame || OptionWord(kOwGenFrame) ||
         (nc::Nil(proc.obj)->marks & kMarkNeedsFrame) != 0;
}

std::int32_t triad_count(const ir::Proc& proc) {
  std::int32_t n = 0;
  for (std::int32_t k = 0; k < proc.nNodes; ++k)
    for (const ir::Triade* t = proc.nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next) ++n;
  return n;
}

void progress_proc(opCode::ClassGeneration& generation, object_rec* o) {
  nc::String name = ProgressName(o);
  std::int32_t len = name->TextLength();
  if (Progress()) {
    std::int32_t blanks = std::max(generation.progressWidth - len, 0);
    xiEnv::info->InfoPrint(nc::Chars("\rTriading    %s%.*c"), nc::Args{name, blanks, ' '});
  }
  generation.progressWidth = len;
}

void progress_clear(const opCode::ClassGeneration& generation) {
  if (Progress())
    xiEnv::info->InfoPrint(nc::Chars("\r            %.*c\r"), nc::Args{generation.progressWidth, ' '});
}

void setup_params(ir::Proc& proc, object_rec* p) {
  struct_rec* t = nc::Nil(p->type);
  const opProcs::Proto_rec& proto = *nc::Nil(opProcs::proto(opDef::proto_no_of_type(t)));
  param_locals(proc, proto, t->members, 0, proto.pushOrder != 0);
}

void init_local_objects(ir::Proc& proc, const xiEnv::TPOS& pos, object_rec* p) {
  for (object_rec* o = nc::Nil(p->type)->locals; o != nullptr; o = o->next) {
    struct_rec* t = o->type;
    if (t == nullptr) continue;
    if (t->mode != pcK::ty_array && t->mode != pcK::ty_array_of && t->mode != pcK::ty_SS && t->mode != pcK::ty_record)
      continue;
    ir::Arg addr;
    opDef::obj_arg(proc, pos, o, opDef::rq_address, addr);
    ir::Arg len;
    opE::int_const(t->len, len);
    opE::init_object_header(proc, pos, t, addr, &len);
  }
}

void gen_proc(opCode::ClassGeneration& generation, object_rec* p) {
  if ((nc::Nil(p)->marks & kMarkHasSegment) != 0) return;
  opDef::def_obj(*nc::Nil(generation.unit), p);
  visit_procs(nc::Nil(p->type)->locals, reject_nested);
  ir::Proc proc;
  proc.obj = p;
  progress_proc(generation, p);
  proc_gen_init(proc, generation);
  profile_proc_entry(generation, proc, p);
  ControlGraph::StartNewNode(proc);
  generation.procNo = proc.procNo = opDef::obj_info_word(p);
  proc.procSeq = ++generation.procSeq;
  opDef::TMP_VAR_REC* saved = nullptr;
  opDef::save_temps(proc, saved);
  ir::SetSilentMode(proc);
  setup_params(proc, p);
  ir::SetNormalMode(proc);
  opE::ini_labels(proc);

  if (!opE::gen_intrinsic_body(proc, p)) {
    node_rec* root = nc::Nil(p->val);
    opTrans::prepare_tree(proc, root);
    bool viaExit = (root->nflags & opPrepare::nf_stackAlloc) != 0;
    std::int32_t frameRecord = -1;
    if (viaExit) opE::link_frame_record(proc, ir::curPos, frameRecord);
    init_local_objects(proc, ir::curPos, p);
    node_rec* block = nc::Nil(root->r);
    NC_ASSERT_CODE(block->mode == pcK::nd_block && block->obj != nullptr, nc::kAssertBackEnd);
    stat_seq(proc, block, viaExit, false);
    if (viaExit) opE::unlink_frame_record(proc, ir::curPos, frameRecord);
    ir::SetSilentMode(proc);
    end_of_body(proc, p, block);
  }
  ControlGraph::FinishNode(proc);
  ir::SetNormalMode(proc);
  opDef::release_temps(proc, saved);
  opDef::end_proc_temps(proc);
  opE::exit_labels(proc);
  compile_proc(proc);
  after_proc_cleanup(*nc::Nil(generation.unit));
}

// ---------------------------------------------------------------------------
// The pass list

void UnifyReturns(ir::Proc& proc) {
  if (OptionWord(kOwSpace)) return;
  std::int32_t first = ir::kNoNode;
  std::int32_t common = ir::kNoNode;
  std::int32_t retLocal = -1;
  for (std::int32_t n = 0; n < proc.nNodes; ++n) {
    const ir::NodeType& node = proc.nodes[static_cast<std::size_t>(n)];
    if (!node.alive || node.nSucc != 0 || n == common || node.last == nullptr || node.last->op != ir::o_ret) continue;
    if (first == ir::kNoNode) {
      first = n;
      continue;
    }
    if (common == ir::kNoNode) {
      const ir::Triade* ret = node.last;
      common = make_return_node(proc, ret->resClass, ret->resSize, retLocal);
      redirect_return(proc, first, common, retLocal);
    }
    redirect_return(proc, n, common, retLocal);
  }
}

namespace {

// The steps of the pass list, each one function over the procedure.
void KillUnreachable(ir::Proc& proc) { ControlGraph::KillUnreachableNodes(proc, false); }
void FindDominators(ir::Proc& proc) { ControlGraph::FindDominators(proc); }
void FindLoops(ir::Proc& proc) { ControlGraph::FindLoops(proc); }
void UnifyTheReturns(ir::Proc& proc) {
  ControlGraph::CheckCorrectness(proc);
  UnifyReturns(proc);
}
void DecomposeInit(ir::Proc& proc) {
  ir::SetHeapLocations(proc);
  Need(passes.DecomposeInit, "DecomposeInit")(proc);
  proc.setWidth = proc.nLocals;
}
void OptimizeInit(ir::Proc& proc) { Need(passes.OptimizeInit, "OptimizeInit")(proc); }
void FindCondMoves(ir::Proc& proc) { Need(passes.FindCondMoves, "FindCondMoves")(proc); }
void UnrollFors(ir::Proc& proc) { Need(passes.UnrollFors, "UnrollFors")(proc); }
void OptimizeReturns(ir::Proc& proc) { Need(passes.OptimizeReturns, "OptimizeReturns")(proc); }
void ConvertToSSA(ir::Proc& proc) {
  ControlGraph::CheckCorrectness(proc);
  Need(passes.ConvertToSSA, "ConvertToSSA")(proc);
}
void FreeLiveAtTop(ir::Proc& proc) {
  Need(passes.FreeLiveAtTop, "FreeLiveAtTop")(proc);
  proc.inSSA = true;
}
void KillDeadCode(ir::Proc& proc) { Need(passes.KillDeadCode, "KillDeadCode")(proc); }
void OptimizeGraph(ir::Proc& proc) { Need(passes.OptimizeGraph, "OptimizeGraph")(proc); }
void OptimizeTree(ir::Proc& proc) {
  proc.opt.machineLevel = false;
  OptimizeGraph(proc);
}
void FindIfChains(ir::Proc& proc) { Need(passes.FindIfChains, "FindIfChains")(proc); }
void FindOdds(ir::Proc& proc) { Need(passes.FindOdds, "FindOdds")(proc); }
void FindExtraDeps(ir::Proc& proc) { Need(passes.FindExtraDeps, "FindExtraDeps")(proc); }
void MultiallocOptimizeNew(ir::Proc& proc) { Need(passes.MultiallocOptimizeNew, "MultiallocOptimizeNew")(proc); }
void ModifyDecompose(ir::Proc& proc) { Need(passes.ModifyDecompose, "ModifyDecompose")(proc); }
void OptimizeLoops(ir::Proc& proc) { Need(passes.OptimizeLoops, "OptimizeLoops")(proc); }
void DecomposeDo(ir::Proc& proc) { Need(passes.DecomposeDo, "DecomposeDo")(proc); }
// From here on the optimiser works on machine-level triads.
void MachineLevel(ir::Proc& proc) { proc.opt.machineLevel = true; }
void OptimizeDone(ir::Proc& proc) { Need(passes.OptimizeDone, "OptimizeDone")(proc); }
void PrepGenPrepare(ir::Proc& proc) { Need(passes.PrepGenPrepare, "PrepGenPrepare")(proc); }
void InsertNodes(ir::Proc& proc) { Need(passes.InsertNodes, "InsertNodes")(proc); }
void ColorVariables(ir::Proc& proc) { Need(passes.ColorVariables, "ColorVariables")(proc); }
void GenProc(ir::Proc& proc) {
  ControlGraph::CheckCorrectness(proc);
  // Outside exception blocks no variable may be live where the procedure
  // starts: it would be read before any definition.
  if ((nc::Nil(proc.obj)->marks & opTcf::kMarkHasExceptionBlocks) == 0 && proc.entryLiveVars != nullptr) {
    const std::int32_t bits = proc.entryLiveVars->count * 32;
    for (std::int32_t v = 0; v < proc.nVars && v < bits; ++v)
      if (BitVect::BitVectIn(proc.entryLiveVars, v)) NC_FAIL(v);
  }
  if (Progress()) Print("\rGenerating");
  Need(passes.GenProc, "GenProc")(proc, proc.usesFloat, frame_required(proc), proc.needsFrame);
  if (proc.obj->mode != pcK::ob_module) attach_debug_locations(proc);
}
// The selected code's invariants, checked while verification is on.
void CheckSelection(ir::Proc& proc) {
  if (irDump::Verifying()) Need(passes.CheckSelection, "CheckSelection")(proc);
}
void ColorReset(ir::Proc&) { Need(passes.ColorReset, "ColorReset")(); }
void FreeProcData(ir::Proc& proc) { Need(passes.FreeProcData, "FreeProcData")(proc); }

using W = PassWhen;
constexpr PassEntry kPassList[] = {
    // name                     letter  when           pass                   point
    {"KillUnreachableNodes",    '-', W::always,     KillUnreachable,       true},
    {"FindDominators",          'i', W::always,     FindDominators,        true},
    {"UnifyReturns",            'r', W::always,     UnifyTheReturns,       true},
    {"DecomposeInit",           '-', W::always,     DecomposeInit,         true},
    {"OptimizeInit",            '-', W::always,     OptimizeInit,          true},
    {"KillUnreachableNodes2",   '-', W::always,     KillUnreachable,       true},
    {"FindCondMoves",           '-', W::notSpace,   FindCondMoves,         true},
    {"UnrollFors",              '-', W::unrolling,  UnrollFors,            true},
    {"FindDominators2",         'u', W::always,     FindDominators,        true},
    {"OptimizeReturns",         '-', W::always,     OptimizeReturns,       true},
    {"FindLoops",               'b', W::always,     FindLoops,             true},
    {"ConvertToSSA",            's', W::always,     ConvertToSSA,          true},
    {"FreeLiveAtTop",           '-', W::always,     FreeLiveAtTop,         true},
    {"KillDeadCode",            'o', W::optimizing, KillDeadCode,          true},
    {"OptimizeGraph",           '-', W::optimizing, OptimizeTree,          true},
    {"FindIfChains",            '-', W::optimizing, FindIfChains,          true},
    {"FindOdds",                '-', W::optimizing, FindOdds,              true},
    {"FindExtraDeps",           '-', W::optimizing, FindExtraDeps,         true},
    {"MultiallocOptimizeNew",   '-', W::optimizing, MultiallocOptimizeNew, true},
    {"BeforeModifyDecompose",   'm', W::always,     nullptr,               true},
    {"ModifyDecompose",         'd', W::always,     ModifyDecompose,       true},
    {"KillDeadCode2",           '-', W::optimizing, KillDeadCode,          true},
    {"OptimizeLoops",           'o', W::optimizing, OptimizeLoops,         true},
    {"OptimizeGraph2",          'o', W::optimizing, OptimizeGraph,         true},
    {"KillDeadCode3",           '-', W::optimizing, KillDeadCode,          true},
    {"MultiallocOptimizeNew2",  '-', W::optimizing, MultiallocOptimizeNew, true},
    {"BeforeDecomposeDo",       'D', W::always,     nullptr,               true},
    {"DecomposeDo",             '-', W::always,     DecomposeDo,           true},
    {"FindDominators3",         '-', W::always,     FindDominators,        true},
    {"MachineLevel",            'O', W::always,     MachineLevel,          true},
    {"OptimizeGraph3",          '-', W::optimizing, OptimizeGraph,         true},
    {"OptimizeDone",            'p', W::always,     OptimizeDone,          true},
    {"PrepGenPrepare",          'f', W::always,     PrepGenPrepare,        true},
    {"InsertNodes",             'l', W::always,     InsertNodes,           true},
    {"FindLoops2",              'c', W::always,     FindLoops,             true},
    {"ColorVariables",          'l', W::always,     ColorVariables,        true},
    {"GenProc",                 '-', W::always,     GenProc,               false},
    {"CheckSelection",          '-', W::always,     CheckSelection,        false},
    {"ColorReset",              '-', W::always,     ColorReset,            false},
    {"FreeProcData",            '-', W::always,     FreeProcData,          false},
};

constexpr PassOrder kPassOrder[] = {
    {"FindDominators", "UnifyReturns", "the initial graph's checks read its dominators"},
    {"DecomposeInit", "ModifyDecompose", "the lowering is set up before it runs"},
    {"OptimizeInit", "KillDeadCode", "the optimiser is set up before its passes"},
    {"OptimizeInit", "OptimizeGraph", "the optimiser is set up before its passes"},
    {"UnrollFors", "ModifyDecompose", "unrolling works on o_for loops, which ModifyDecompose lowers"},
    {"FindLoops", "ConvertToSSA", "SSA conversion reads the loops"},
    {"ConvertToSSA", "FreeLiveAtTop", "the liveness freed is the conversion's"},
    {"ConvertToSSA", "KillDeadCode", "dead code is found among SSA variables"},
    {"ConvertToSSA", "OptimizeGraph", "the simplifier works on SSA variables"},
    {"ModifyDecompose", "OptimizeLoops", "loops are optimised in their lowered form"},
    {"ModifyDecompose", "DecomposeDo", "o_for and o_forend are lowered before the other high-level triads"},
    {"DecomposeDo", "MachineLevel", "machine level begins once no high-level triad is left"},
    {"MachineLevel", "OptimizeGraph3", "the last simplification works on machine-level triads"},
    {"OptimizeGraph3", "OptimizeDone", "the optimiser's state is released after its last pass"},
    {"OptimizeDone", "PrepGenPrepare", "the generator is prepared on the optimised graph"},
    {"PrepGenPrepare", "ColorVariables", "colouring reads the prepared graph"},
    {"InsertNodes", "FindLoops2", "the loops are found on the final graph"},
    {"FindLoops2", "ColorVariables", "colouring weighs variables by their loop depth"},
    {"ColorVariables", "GenProc", "selection places variables where colouring put them"},
    {"GenProc", "ColorReset", "colouring's state lives until the code is selected"},
    {"GenProc", "CheckSelection", "the check reads the selected code's frame and registers"},
    {"CheckSelection", "FreeProcData", "the check reads the procedure's generation state"},
    {"ColorReset", "FreeProcData", "the procedure's data is released last"},
};

bool Runs(PassWhen when) {
  switch (when) {
    case PassWhen::always:
      return true;
    case PassWhen::optimizing:
      return !OptionWord(kOwNoOptimize);
    case PassWhen::notSpace:
      return !OptionWord(kOwSpace);
    case PassWhen::unrolling:
      return !OptionWord(kOwSpace) && !nc::Nil(xiEnv::config)->OptionValue(nc::Chars("nounrolls"));
  }
  return false;
}

}  // namespace

std::span<const PassEntry> PassList() { return kPassList; }
std::span<const std::string_view> PassNames() {
  static constexpr auto names = [] {
    std::array<std::string_view, std::size(kPassList)> n{};
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = kPassList[i].name;
    return n;
  }();
  return names;
}
std::span<const PassOrder> PassOrderConstraints() { return kPassOrder; }

std::string CheckPassOrder(std::span<const PassEntry> list, std::span<const PassOrder> order) {
  auto at = [&](std::string_view name) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].name == name) return static_cast<std::ptrdiff_t>(i);
    return -1;
  };
  for (std::size_t i = 0; i < list.size(); ++i)
    if (at(list[i].name) != static_cast<std::ptrdiff_t>(i))
      return "the pass list names " + std::string(list[i].name) + " twice";
  for (const PassOrder& o : order) {
    std::ptrdiff_t before = at(o.before), after = at(o.after);
    if (before < 0 || after < 0)
      return "the pass order names " + std::string(before < 0 ? o.before : o.after) + ", which the pass list does not have";
    if (before >= after)
      return std::string(o.before) + " must run before " + std::string(o.after) + ": " + std::string(o.why);
  }
  return {};
}

void compile_proc(ir::Proc& proc) {
  object_rec* p = proc.obj != nullptr ? proc.obj : nc::Nil(opTrans::Of(proc).module);
  if (ShellActive()) {
    std::string status = "Optimizing " + std::string(ProgressName(p)->Text());
    xiEnv::shell->ShowStatus(nc::Chars(status.c_str()));
  } else if ((xiEnv::traceFlags & kProgressFlag) != 0) {
    Print("\rOptimizing");
  }
  bool clinit = p->name != nullptr && p->name->Text() == "<clinit>";
  proc.reducedOpt = OptionWord(kOwJit) || p->mode == pcK::ob_module || clinit || triad_count(proc) > kReducedTriads;

  proc.inSSA = false;
  for (const PassEntry& e : kPassList) {
    if (!Runs(e.when)) continue;
    if (e.run != nullptr) e.run(proc);
    // An error counted by the time the optimiser is set up ends the
    // procedure: its code would not be written.
    if (e.run == OptimizeInit && ErrorCount() != 0) return;
    if (e.point) Dump(proc, e.letter, std::string(e.run != nullptr ? "after " : "") + std::string(e.name));
  }
  if (Progress()) Print("\r");
  proc.inSSA = false;
}

// ---------------------------------------------------------------------------
// After a procedure

void attach_debug_locations(ir::Proc& proc) {
  object_rec* p = nc::Nil(proc.obj);
  auto attach = [&](object_rec* o) {
    if (o->name == nullptr ||
        !Need(PassTable::emission.IsPlainIdent, "emission.IsPlainIdent")(o->name->span()))
      return;
    // A local that no triad referenced was never defined: no location.
    opAttrs::attr_ext_rec* a = opAttrs::find_attr(o->attr, opAttrs::kInfoAttr);
    if (a == nullptr) return;
    auto* inf = nc::Guard<opAttrs::inf_ext_rec>(a);
    if (inf->info != opDef::info_local && inf->info != opDef::info_indirect) return;
    const ir::LocalType& l = proc.locals[static_cast<std::size_t>(nc::Idx(inf->w1, proc.nLocals))];
    if (l.debug.dkind == 0) return;
    auto* d = nc::New<opAttrs::dbg_ext_rec>();
    d->locations.push_back(opAttrs::DbgLocation{kDebugLocTag, l.debug});
    opAttrs::put_obj_attr(o, d, opAttrs::kDebugLocAttr);
  };
  for (object_rec* o = nc::Nil(p->type)->members; o != nullptr; o = o->next) attach(o);
  for (object_rec* o = p->type->locals; o != nullptr; o = o->next)
    if (o->mode == pcK::ob_var) attach(o);
}

void after_proc_cleanup(const opAttrs::UnitState& unit) {
  auto clean = [](object_rec* list) {
    for (object_rec* o = list; o != nullptr; o = o->next) {
      if (o->mode != pcK::ob_var && o->mode != pcK::ob_varpar && o->mode != pcK::ob_seq) continue;
      opAttrs::del_attr(o->attr, opAttrs::kInfoAttr);
      o->tags &= ~kTagDefined;
    }
  };
  struct_rec* mt = nc::Nil(nc::Nil(unit.module_obj)->type);
  clean(mt->members);
  clean(mt->locals);
  if (opStd::rt_module != nullptr) clean(opStd::rt_module->members);
}

}  // namespace opCode
