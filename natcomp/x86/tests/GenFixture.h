// The code generation bench: a procedure built by hand from triads is put
// through the back end's passes (SSA, pre-generation, loops, colouring, the
// generation rounds with the binary encoder as output emitter, the layout)
// and its code is run under libunicorn.
//
// How to use it (a test derives from GenTest):
//
//   std::int32_t n = Node();                  // nodes; node 0 is the entry
//   std::int32_t x = Load(n, Param(0, ir::tc_int, 4));   // parameter 0
//   std::int32_t y = Op(n, ir::o_add, {V(x), K(5)});     // x + 5
//   Return(n, y);                             // o_ret with a value
//   Compiled code = Compile();                // every pass, then GenProc
//   Outcome r = code.Call({7});                   // cdecl-like: arguments pushed
//   EXPECT_EQ(r.eax, 12u);                    // right to left, RET pops none
//
// Operands are V(variable), K(constant, class, size), A(local, offset) for
// an address, or L(local) for a local used directly (o_load / o_store
// take their local as operand 0).  Parameters are locals of the frame at
// offsets 4, 8, ... above the return address; Global(size) makes a static
// (an outer local with a data object) whose bytes a run can set and read.
// Branches end a node with o_ifle / o_ifeq (successor 0 taken when the
// relation holds) or o_case; Goto links nodes.
//
// Every run starts with canary values in EBX, ESI, EDI and EBP and checks
// that they, and ESP (after RET n: n bytes more), come back unchanged; a
// run that calls a run-time routine (a trap) stops there and names it.
// The options of a compilation (trap stubs, GENFRAME, CLEANSTACKFRAME,
// SPACE) are set before Compile.  Compile also keeps the selector's
// statistics: trial rounds run, the registers the prologue saved, and the
// variables that went to memory.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/EmitGAS.h"
#include "natcomp/emit/Options.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"
#include "natcomp/util/Str.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/DAG_I.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/Iselect_I.h"
#include "natcomp/x86/Polymorph.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"
#include "natcomp/x86/reg386.h"
#include "natcomp/x86/tests/EmitBin_harness.h"
#include "natcomp/x86/tests/Images.h"
#include "natcomp/x86/tests/StandIns.h"

namespace x86_test {

// One operand of a triad built by hand.
struct Opnd {
  enum Kind { var, konst, addr, local, none } kind = none;
  std::int64_t value = 0;   // the constant, or the variable / local number
  std::uint8_t cls = ir::tc_int;
  std::uint8_t size = 4;
  std::int32_t offset = 0;  // of an address
};
inline Opnd V(std::int32_t v) { return {Opnd::var, v}; }
inline Opnd K(std::int64_t x, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) { return {Opnd::konst, x, cls, size}; }
inline Opnd A(std::int32_t local, std::int32_t offset = 0) { return {Opnd::addr, local, ir::tc_ref, 4, offset}; }
inline Opnd L(std::int32_t local) { return {Opnd::local, local}; }

// The canary values of a run.
inline constexpr std::uint32_t kCanary[4] = {0xB0B0B0B3u, 0x51515156u, 0xD1D1D1D7u, 0xEBEBEB05u};

// EAX, ECX and EDX at the start of a run.
inline constexpr std::uint32_t kScratchIn[3] = {0xA5A5A5A5u, 0xC5C5C5C5u, 0xD5D5D5D5u};

// The result of one run.
struct Outcome {
  std::uint32_t eax = 0, ecx = 0, edx = 0;
  uc_err error = UC_ERR_OK;
  std::string routine;            // the run-time routine called (a trap), "" none
  bool canariesKept = true;       // EBX, ESI, EDI, EBP as they were
  std::int32_t espDelta = 0;      // ESP after the return minus ESP before the call
  std::vector<std::uint32_t> reads;  // addresses read below 0x1000 (null accesses)
};

class GenTest : public triadopt_test::ProgramTest {
public:
  // The compiled procedure, loaded into a fresh machine for every call.
  struct Compiled {
    GenTest* test = nullptr;
    std::vector<std::uint8_t> code;
    std::vector<std::string> text;  // the assembler text, with textForm
    CodeDef::segm_desc* seg = nullptr;
    const pcK::object_rec* proc = nullptr;
    std::int32_t retPop = 0;  // bytes RET pops
    // One machine with the code loaded serves every call.
    std::shared_ptr<Machine> machine;

    // Runs the code with the 32-bit arguments pushed right to left.
    Outcome Call(std::initializer_list<std::uint32_t> args) const { return Call(std::vector<std::uint32_t>(args)); }
    Outcome Call(const std::vector<std::uint32_t>& args) const;
  };

  // Every procedure takes the stand-ins (while they are active) and the
  // allocator's switches.
  void ProcMade(ir::Proc& p) override {
    r386::StandIn::Attach(p);
    reg386::StandIn::Attach(p);
  }

  void SetUp() override {
    triadopt_test::ProgramTest::SetUp();
    Polymorph::Init();
    PrepGen_I::Init();
    DAG_I::Init();
    Color::Init();
    EmitBin::Init();
    CodeDef::Init();
    opAttrs::target.option_word = Options::kTrapStubs;
    opAttrs::target.profile_level = 0;
    opAttrs::target.target_cpu = Options::cpu_GENERIC;
    xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars("1"));
    opStd::Ini(opAttrs::unit, pcK::NewStruct(pcK::ty_pointer), pcK::std_types.longint_type, pcK::NewStruct(pcK::ty_array));
    irDump::Configure("", {}, true);
    r386::StandIn::Reset();
    r386::StandIn::Activate(P(), false);
    reg386::StandIn::Reset();
    ControlGraph::AddNode(P());
  }

  // A fresh procedure for the next compilation of the same test (the
  // options stay).
  void Restart() {
    Color::ResetAfterProc();
    RDefs::ForgetTrees(P());
    r386::Code(P()).layout.nodes.clear();
    globals_.clear();
    globalsIn.clear();
    globalsOut.clear();
    Fresh();
    ControlGraph::AddNode(P());
  }

  void TearDown() override {
    irDump::Configure("", {}, false);
    Color::ResetAfterProc();
    RDefs::ForgetTrees(P());
    r386::Code(P()).layout.nodes.clear();
    opStd::Exi(opAttrs::unit);
    opAttrs::target.option_word = 0;
    triadopt_test::ProgramTest::TearDown();
  }

  // ---------------------------------------------------------------------
  // Building the procedure

  // A new node (node 0 exists from the start).
  std::int32_t Node() { return ControlGraph::AddNode(P()); }

  // Parameter i (4 bytes of stack at frame offset 4 + 4i) of the class
  // and size; made once per number.
  std::int32_t Param(std::int32_t i, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    std::int32_t l = AddLocal(("p" + std::to_string(i)).c_str(), cls, size, -1, ir::lf_param);
    P().locals[static_cast<std::size_t>(l)].frameOffset = 4 + 4 * i;
    P().locals[static_cast<std::size_t>(l)].align = 4;
    return l;
  }
  // Makes the procedure being built an ordinary procedure of the prototype
  // with a procedure number of its own, the current one: its epilogue then
  // pops its parameters and selection records its register-use word.
  std::int16_t OwnProcNumber(const char* name, std::int16_t proto) {
    auto* type = pcK::NewStruct(pcK::ty_proctype);
    type->lang = 0;
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->name = nc::StrOf(name);
    P().obj->type = type;
    std::int16_t proc = opProcs::new_proc(P().obj);
    opProcs::procTables.procs[static_cast<std::size_t>(proc)].proto = proto;
    P().procNo = proc;
    return proc;
  }
  // A local of the frame.
  std::int32_t FrameLocal(std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    std::int32_t l = AddLocal(("l" + std::to_string(P().nLocals)).c_str(), cls, size);
    P().locals[static_cast<std::size_t>(l)].align = size > 4 ? 4 : size;
    return l;
  }
  // A static of the size (an outer local with a data object).
  std::int32_t Global(std::int32_t size, std::uint8_t cls = ir::tc_int) {
    std::int32_t l = AddLocal(("g" + std::to_string(P().nLocals)).c_str(), cls, size, 0);
    auto* obj = nc::New<pcK::object_rec>();
    pcK::InitObject(obj, pcK::ob_var);
    obj->lang = 2;  // a plain external name
    obj->name = nc::StrOf(("g" + std::to_string(l)).c_str());
    CodeDef::segm_desc* s = nullptr;
    CodeDef::NewSegment(s);
    // Room for the bytes a run writes and reads (size + 16), so that no
    // static overlaps the next one placed.
    std::vector<std::uint8_t> zero(static_cast<std::size_t>((size + 16 + 15) & ~15), 0);
    CodeDef::PutBytes(*s, zero);
    CodeDef::SetObjectSegment(obj, s);
    P().locals[static_cast<std::size_t>(l)].obj = obj;
    P().locals[static_cast<std::size_t>(l)].align = 4;
    globals_.push_back(l);
    return l;
  }

  void Fill(ir::Param* q, const Opnd& o) {
    switch (o.kind) {
      case Opnd::var: ir::ParVarUse(P(), q, static_cast<std::int32_t>(o.value)); break;
      case Opnd::konst:
        if (o.cls == ir::tc_float) ir::ParConst(q, Real(static_cast<double>(o.value)));
        else if (o.cls == ir::tc_int) ir::ParConst(q, Calc::CalcNewInt(static_cast<std::int32_t>(o.value), o.size));
        else ir::ParConst(q, Calc::CalcNewCardMasked(static_cast<std::uint32_t>(o.value), o.size));
        q->typeClass = o.cls;
        q->size = o.size;
        break;
      case Opnd::addr: ir::ParAddr(q, static_cast<std::int32_t>(o.value), o.offset); break;
      case Opnd::local: ir::ParLocal(P(), q, static_cast<std::int32_t>(o.value)); break;
      case Opnd::none: break;
    }
  }

  // A triad of node n (before the node's end when it has one).
  ir::Triade* Add(std::int32_t n, ir::Triade* t) {
    ir::Triade* last = N(n).last;
    if (last != nullptr && (ir::Attr(last->op) & ir::a_endsNode) != 0) ControlGraph::InsertTriadeBefore(P(), t, last);
    else ControlGraph::PutTriadeLast(P(), t, n);
    return t;
  }
  // v := op(operands) of the class and size (the operands' class and size
  // the same unless given).
  std::int32_t Op(std::int32_t n, std::uint8_t op, std::initializer_list<Opnd> ops, std::uint8_t cls = ir::tc_int,
                  std::uint8_t size = 4, std::uint8_t opCls = 0, std::uint8_t opSize = 0) {
    ir::Triade* t = Temp(op, static_cast<std::int32_t>(ops.size()), cls, size);
    if (opCls != 0) t->opClass = opCls;
    if (opSize != 0) t->opSize = opSize;
    std::int32_t i = 0;
    for (const Opnd& o : ops) Fill(t->params[i++], o);
    Add(n, t);
    last_ = t;
    return t->res;
  }
  // A triad without result.
  ir::Triade* Stmt(std::int32_t n, std::uint8_t op, std::initializer_list<Opnd> ops, std::uint8_t cls = ir::tc_int,
                   std::uint8_t size = 4) {
    ir::Triade* t = Plain(op, static_cast<std::int32_t>(ops.size()), cls, size);
    std::int32_t i = 0;
    for (const Opnd& o : ops) Fill(t->params[i++], o);
    return last_ = Add(n, t);
  }
  // v := the local's value (o_load of its class and size).
  std::int32_t Load(std::int32_t n, std::int32_t local) {
    const ir::LocalType& l = P().locals[static_cast<std::size_t>(local)];
    return Op(n, ir::o_load, {L(local)}, l.typeClass, static_cast<std::uint8_t>(l.size));
  }
  // local := value.
  void Store(std::int32_t n, std::int32_t local, const Opnd& value) {
    const ir::LocalType& l = P().locals[static_cast<std::size_t>(local)];
    ir::Triade* t = Def(ir::o_store, local, 1, l.typeClass, static_cast<std::uint8_t>(l.size));
    Fill(t->params[0], value);
    Add(n, t);
  }
  // The node ends: a return with a value, or none.
  void Return(std::int32_t n, std::int32_t v, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    ir::Triade* t = Plain(ir::o_ret, 1, cls, size);
    ir::ParVarUse(P(), t->params[0], v);
    ControlGraph::PutTriadeLast(P(), t, n);
  }
  void ReturnNothing(std::int32_t n) { ControlGraph::PutTriadeLast(P(), Plain(ir::o_ret, 0, ir::tc_void, 0), n); }
  void Goto(std::int32_t from, std::int32_t to) {
    ControlGraph::NewArc(P(), from, to, 1, 0);
    ControlGraph::PutTriadeLast(P(), Plain(ir::o_goto, 0, ir::tc_void, 0), from);
  }
  // The node ends with a two-way branch: to yes when `a rel b` holds.
  ir::Triade* Branch(std::int32_t n, std::uint8_t op, const Opnd& a, const Opnd& b, std::int32_t yes, std::int32_t no,
                     std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    ControlGraph::NewArc(P(), n, yes, 1, 0);
    ControlGraph::NewArc(P(), n, no, 1, 0);
    ir::Triade* t = Plain(op, 2, cls, size);
    Fill(t->params[0], a);
    Fill(t->params[1], b);
    ControlGraph::PutTriadeLast(P(), t, n);
    return t;
  }
  // The node ends with a jump through a table: ranges[r] = {lo, hi} goes
  // to targets[r], anything else in between to the default (the last
  // target when there is one more target than ranges).
  ir::Triade* Case(std::int32_t n, const Opnd& selector, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                   const std::vector<std::int32_t>& targets) {
    for (std::int32_t t : targets) ControlGraph::NewArc(P(), n, t, 1, 0);
    ir::Triade* t = Plain(ir::o_case, static_cast<std::int32_t>(1 + 2 * ranges.size()), selector.cls, selector.size);
    Fill(t->params[0], selector);
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      Fill(t->params[static_cast<std::int32_t>(1 + 2 * r)], K(ranges[r].first, selector.cls, selector.size));
      Fill(t->params[static_cast<std::int32_t>(2 + 2 * r)], K(ranges[r].second, selector.cls, selector.size));
    }
    ControlGraph::PutTriadeLast(P(), t, n);
    return t;
  }
  ir::Triade* last_ = nullptr;

  // ---------------------------------------------------------------------
  // Compiling and running

  // Every pass from SSA to the layout; the procedure's code.
  Compiled Compile() {
    FinishLocals();
    Verify("built");
    ControlGraph::KillUnreachableNodes(P(), false);
    ToSSA();
    ssa::FreeLiveAtTop(P());
    PrepGen::Prepare(P());
    Verify("Prepare");
    ControlGraph::FindLoops(P());
    Color::ColorVariables(P());
    if (P().obj == nullptr) {
      P().obj = nc::New<pcK::object_rec>();
      pcK::InitObject(P().obj, pcK::ob_proc);
      P().obj->name = nc::StrOf("proc");
    }
    if (textForm) {
      opAttrs::target.option_word |= Options::kGenAsm;
      r386::Output(P()) = EmitGAS::InitOutput(&opAttrs::unit);
    } else {
      r386::Output(P()) = EmitBin::InitOutput(&opAttrs::unit);
    }
    r386::Output(P())->Init();
    Iselect_I::Selection(P()).recordSelection = false;
    Iselect::hook->GenProc(P(), false, frameWanted, hasAlloca);
    trialRounds = Iselect_I::Selection(P()).trialPasses;
    savedRegs = r386::Frame(P()).savedRegs;
    finalUsedRegs = reg386::Regs(P()).usedRegs;
    memoryVars.clear();
    for (std::size_t v = 0; v < RDefs::Trees(P()).locations.size(); ++v)
      if (RDefs::Trees(P()).locations[v].spillRequest != 0) memoryVars.push_back(static_cast<std::int32_t>(v));
    Compiled c;
    c.test = this;
    c.seg = CodeDef::GetObjectSegment(P().obj);
    c.proc = P().obj;
    EXPECT_NE(c.seg, nullptr);
    if (c.seg != nullptr && textForm)
      for (std::int32_t i = 0; i < c.seg->length; ++i) c.text.emplace_back(c.seg->Line(i));
    else if (c.seg != nullptr)
      c.code.assign(c.seg->bytes.begin(), c.seg->bytes.begin() + c.seg->length);
    if (textForm) opAttrs::target.option_word &= ~Options::kGenAsm;
    Iselect::hook->FreeProcData(P());
    Color::ResetAfterProc();
    return c;
  }

  // The decoded code of a compilation, "; "-separated.
  static std::string Listing(const Compiled& c) { return Texts(Disassemble(c.code)); }

  // Bytes of a static before a run, and read after it.
  std::map<std::int32_t, std::vector<std::uint8_t>> globalsIn;
  mutable std::map<std::int32_t, std::vector<std::uint8_t>> globalsOut;
  std::uint32_t GlobalWord(std::int32_t local, std::int32_t offset = 0) const {
    const std::vector<std::uint8_t>& b = globalsOut.at(local);
    std::uint32_t w = 0;
    std::memcpy(&w, b.data() + offset, 4);
    return w;
  }
  void SetGlobalWord(std::int32_t local, std::uint32_t w, std::int32_t offset = 0) {
    std::vector<std::uint8_t>& b = globalsIn[local];
    b.resize(static_cast<std::size_t>(P().locals[static_cast<std::size_t>(local)].size + 16), 0);
    std::memcpy(b.data() + offset, &w, 4);
  }

  bool textForm = false;     // the text emitter is the output emitter (nothing to run)
  bool frameWanted = false;  // an EBP frame
  bool hasAlloca = false;    // the procedure allocates on the stack (ESP kept in a slot)
  std::int32_t trialRounds = 0;
  std::uint32_t savedRegs = 0;       // saved by the prologue (the last trial round's registers)
  std::uint32_t finalUsedRegs = 0;   // taken in the final round
  std::vector<std::int32_t> memoryVars;
  std::vector<std::int32_t> globals_;
};

inline Outcome GenTest::Compiled::Call(const std::vector<std::uint32_t>& args) const {
  Outcome r;
  if (seg == nullptr) return r;
  if (machine == nullptr) {
    const_cast<Compiled*>(this)->machine = std::make_shared<Machine>();
    machine->placed[proc] = kCode;  // the procedure's own fixups (jump tables)
    InstallImages(*machine);        // run-time routine stubs and test callees
    machine->Load(*seg);
  }
  Machine& m = *machine;
  for (std::int32_t l : test->globals_) {
    const ir::LocalType& local = test->P().locals[static_cast<std::size_t>(l)];
    std::uint32_t at = m.Place(local.obj);
    auto it = test->globalsIn.find(l);
    if (it != test->globalsIn.end()) m.Write(at, it->second.data(), it->second.size());
  }
  // The return address lies 4 bytes below an 8-aligned point, as the frame
  // layout expects of a procedure whose stack parameter words are even.
  std::uint32_t sp = kStack - 20;
  for (std::size_t i = 0; i < args.size(); ++i) m.Write(sp + 4 + 4 * static_cast<std::uint32_t>(i), &args[i], 4);
  static const int kRegs[4] = {UC_X86_REG_EBX, UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  for (int i = 0; i < 4; ++i) m.Set(kRegs[i], kCanary[i]);
  m.Set(UC_X86_REG_EAX, kScratchIn[0]);
  m.Set(UC_X86_REG_ECX, kScratchIn[1]);
  m.Set(UC_X86_REG_EDX, kScratchIn[2]);
  uc_hook hook;
  std::vector<std::uint32_t>* reads = &r.reads;
  m.Set(UC_X86_REG_EFLAGS, 0x202);
  // The x87 as the run time keeps it for generated code: 53-bit precision,
  // rounding to nearest, exceptions masked (the emulator starts with a
  // control word of 0).
  m.Set(UC_X86_REG_FPCW, 0x027F);
  uc_hook_add(
      m.uc, &hook, UC_HOOK_MEM_READ,
      reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type, std::uint64_t address, int, std::int64_t, void* user) {
        if (address < 0x1000) static_cast<std::vector<std::uint32_t>*>(user)->push_back(static_cast<std::uint32_t>(address));
      }),
      reads, 1, 0);
  r.error = m.Run(sp);
  uc_hook_del(m.uc, hook);
  if (m.routineCalled != nullptr) r.routine = m.routineCalled->name != nullptr ? m.routineCalled->name->c_str() : "?";
  r.eax = m.Get(UC_X86_REG_EAX);
  r.ecx = m.Get(UC_X86_REG_ECX);
  r.edx = m.Get(UC_X86_REG_EDX);
  if (r.routine.empty()) {
    for (int i = 0; i < 4; ++i) r.canariesKept = r.canariesKept && m.Get(kRegs[i]) == kCanary[i];
    r.espDelta = static_cast<std::int32_t>(m.Get(UC_X86_REG_ESP) - sp);
  }
  for (std::int32_t l : test->globals_) {
    const ir::LocalType& local = test->P().locals[static_cast<std::size_t>(l)];
    std::vector<std::uint8_t> b(static_cast<std::size_t>(local.size + 16), 0);
    m.Read(m.Place(local.obj), b.data(), b.size());
    test->globalsOut[l] = b;
  }
  return r;
}

// A run that returned normally: no trap, the canaries and ESP as they were.
inline ::testing::AssertionResult Clean(const Outcome& r, std::int32_t pop = 0) {
  if (r.error != UC_ERR_OK) return ::testing::AssertionFailure() << "emulation error " << uc_strerror(r.error);
  if (!r.routine.empty()) return ::testing::AssertionFailure() << "called " << r.routine;
  if (!r.canariesKept) return ::testing::AssertionFailure() << "a callee-saved register changed";
  if (r.espDelta != 4 + pop) return ::testing::AssertionFailure() << "ESP moved by " << r.espDelta;
  return ::testing::AssertionSuccess();
}

}  // namespace x86_test
