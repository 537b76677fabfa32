// The procedure layout on node buffers of known instructions, checked by
// disassembling the joined segment with objdump: every jump lands on the
// start of the node its successor leads to, jumps are short exactly when
// the distance fits, padding decodes as nop, test esp,esp or cmp esp,0,
// the length is a multiple of 16 (and without padding under SPACE), equal
// exit blocks next to each other leave one copy, and jump-table entries
// refer to the nodes of their values (a gap between ranges to the
// default; a gap without default is refused).  The text form assembles
// with as --32 to the same instructions.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/EmitGAS.h"
#include "natcomp/emit/Options.h"
#include "natcomp/model/pcK.h"
#include "natcomp/x86/LinkProc.h"
#include "natcomp/x86/tests/SelectFixture.h"
#include "natcomp/emit/tests/TestEmitter.h"
#include "testsupport/TestSupport.h"

namespace x86_test {
namespace {

struct Insn {
  long offset;
  std::string text;
};

std::vector<Insn> Parse(const std::string& listing) {
  std::vector<Insn> out;
  std::istringstream in(listing);
  std::string l;
  while (std::getline(in, l)) {
    std::size_t from = l.find_first_not_of(" \t");
    std::size_t colon = l.find(':', from);
    if (from == std::string::npos || colon == std::string::npos || colon + 1 >= l.size() || l[colon + 1] != '\t')
      continue;
    std::string offset = l.substr(from, colon - from);
    if (offset.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    std::string text = l.substr(colon + 2);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out.push_back({std::stol(offset, nullptr, 16), text});
  }
  return out;
}

std::string TempPath(const std::string& name) { return testing::TempDir() + "linkproc_" + std::to_string(getpid()) + "_" + name; }

bool IsJump(const std::string& text) { return text[0] == 'j'; }

// The target of a jump in objdump's text ("jmp 0x2a", "jmp 2a <l1>").
long Target(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ', text.find(' '));
  return std::stol(text.substr(at), nullptr, 16);
}

bool IsPadding(const std::string& text) {
  return text == "nop" || text == "test esp,esp" || text == "cmp esp,0x0" || text.rfind("xchg ax,ax", 0) == 0 ||
         text.rfind("lea esi,[esi", 0) == 0 || text.rfind("lea esi,[esi+eiz", 0) == 0 || text.rfind("nop ", 0) == 0 ||
         text.rfind("data16", 0) == 0;
}

class ProcLayoutTest : public SelectTest {
protected:
  void SetUp() override {
    SelectTest::SetUp();
    CodeDef::Init();
    EmitBin::Init();
    EmitGAS::Init();
    StandardLocals();
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->name = nc::StrOf("proc");
  }

  // The graph; then every node's code buffer, made by InitGenProc.
  void Graph(std::int32_t n, const std::vector<std::pair<std::int32_t, std::int32_t>>& arcs) {
    Build(n, arcs);
    ControlGraph::TopSort(P());
  }
  void Start(bool text) {
    opAttrs::target.option_word |= text ? std::uint32_t{Options::kGenAsm} : 0u;
    Emit::current = text ? EmitGAS::InitOutput(&opAttrs::unit) : EmitBin::InitOutput(&opAttrs::unit);
    r386::Emitter(P()) = r386::Output(P()) = Emit::current;
    Emit::current->Init();
    r386::Code(P()).frameReg = Emit::EBP;
    Emit::BindProc(r386::Code(P()), &r386::Trial(P()), r386::Output(P()));
    r386::Code(P()).layout.nodes.assign(static_cast<std::size_t>(P().nNodes + 1), LinkProc::NodeInfoType{});
    LinkProc::InitGenProc(P());
  }
  // Node n's code: `count` instructions mov eax, value; its ending cond.
  void Code(std::int32_t n, std::int32_t count, std::int32_t value, std::uint8_t cond, bool ret = false) {
    Emit::current->BeginNode(n, r386::Code(P()).layout.nodes[static_cast<std::size_t>(n)].code);
    for (std::int32_t i = 0; i < count; ++i) Emit::current->LoadImm(Emit::EAX, value + i, 4);
    if (ret) Emit::current->Ret(0);
    r386::Code(P()).layout.nodes[static_cast<std::size_t>(n)].cond = cond;
  }
  std::int32_t Addr(std::int32_t n) { return r386::Code(P()).layout.nodes[static_cast<std::size_t>(n)].addr; }
  CodeDef::segm_desc* Segment() { return CodeDef::GetObjectSegment(P().obj); }

  std::vector<Insn> Objdump(const CodeDef::segm_desc* seg, std::int32_t length) {
    std::string bin = TempPath("code.bin");
    testsupport::WriteBytes(bin, testsupport::Bytes(seg->bytes.begin(), seg->bytes.begin() + length));
    return Parse(testsupport::Run("objdump -D -b binary -m i386 -M intel --no-show-raw-insn '" + bin + "'").out);
  }
  std::vector<Insn> Assemble(const CodeDef::segm_desc* seg) {
    std::string src = TempPath("code.s"), obj = TempPath("code.o");
    std::string text = "\t.text\n";
    for (std::int32_t i = 0; i < seg->length; ++i) text += std::string(seg->Line(i)) + "\n";
    testsupport::WriteFile(src, text);
    testsupport::RunResult r = testsupport::Run("as --32 -o '" + obj + "' '" + src + "'", true);
    EXPECT_EQ(r.status, 0) << r.out << text;
    return Parse(testsupport::Run("objdump -d -M intel --no-show-raw-insn '" + obj + "'").out);
  }

  // The node that successor k of n leads to through empty nodes.
  std::int32_t Succ(std::int32_t n, std::int32_t k) { return N(n).succs[static_cast<std::size_t>(k)]; }
};

bool HaveTools() { return testsupport::HaveTool("as") && testsupport::HaveTool("objdump"); }

TEST_F(ProcLayoutTest, JumpsLandOnNodeStartsAndAreShortExactlyWhenInRange) {
  NC_NEED(HaveTools(), "as/objdump not available");
  // 0: if -> 1 (loop head) or 4; 1: long body, goto 2; 2: if -> 1 (back) or 3;
  // 3: return; 4: return.
  Graph(5, {{0, 1}, {0, 4}, {1, 2}, {2, 1}, {2, 3}});
  Start(false);
  Code(0, 1, 100, Emit::cc_e);
  Code(1, 30, 200, Emit::cc_jmp);  // 150 bytes: the back jump needs rel32
  Code(2, 1, 300, Emit::cc_ne);
  Code(3, 1, 400, Emit::cc_none, true);
  Code(4, 2, 500, Emit::cc_none, true);
  LinkProc::EndGenProc(P());
  CodeDef::segm_desc* seg = Segment();
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->length % 16, 0);
  std::map<long, std::int32_t> starts;
  for (std::int32_t n = 0; n < 5; ++n) starts[Addr(n)] = n;
  std::vector<Insn> code = Objdump(seg, seg->length);
  int jumps = 0, longJumps = 0, pads = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const Insn& in = code[i];
    long end = i + 1 < code.size() ? code[i + 1].offset : seg->length;
    if (IsJump(in.text)) {
      ++jumps;
      long target = Target(in.text);
      EXPECT_TRUE(starts.count(target)) << in.text << " at " << in.offset;
      long disp = target - end;
      bool fits = disp >= -128 && disp <= 127;
      EXPECT_EQ(end - in.offset == 2, fits) << in.text << " at " << in.offset;
      longJumps += fits ? 0 : 1;
    } else if (IsPadding(in.text)) {
      ++pads;
      EXPECT_TRUE(in.text == "nop" || in.text == "test esp,esp" || in.text == "cmp esp,0x0") << in.text;
    } else {
      EXPECT_TRUE(in.text.rfind("mov", 0) == 0 || in.text == "ret") << in.text;
    }
  }
  // Every node's ending jumps go where its successors lead.
  for (std::int32_t n = 0; n < 5; ++n) {
    const LinkProc::NodeInfoType& info = r386::Code(P()).layout.nodes[static_cast<std::size_t>(n)];
    if (info.cond == Emit::cc_none) continue;
    std::int32_t first = Succ(n, info.swapped ? 1 : 0);
    bool found = false;
    for (const Insn& in : code)
      if (in.offset >= info.addr && IsJump(in.text) && Target(in.text) == Addr(first)) found = true;
    EXPECT_TRUE(found) << "node " << n;
  }
  EXPECT_GE(jumps, 2);
  EXPECT_GE(longJumps, 1);  // the back jump over the long body
  EXPECT_GE(pads, 1);
  // The loop head is aligned to 4 bytes.
  EXPECT_EQ(Addr(1) % 4, 0);
}

TEST_F(ProcLayoutTest, EqualExitBlocksNextToEachOtherLeaveOneCopy) {
  NC_NEED(HaveTools(), "as/objdump not available");
  Graph(3, {{0, 1}, {0, 2}});
  Start(false);
  Code(0, 1, 1, Emit::cc_e);
  Code(1, 3, 7, Emit::cc_none, true);
  Code(2, 3, 7, Emit::cc_none, true);
  LinkProc::EndGenProc(P());
  CodeDef::segm_desc* seg = Segment();
  std::vector<Insn> code = Objdump(seg, seg->length);
  int rets = 0;
  for (const Insn& in : code) rets += in.text == "ret" ? 1 : 0;
  EXPECT_EQ(rets, 1);
  // The first of the two falls into the second: its start is the other's.
  EXPECT_EQ(Addr(1), Addr(2));
}

TEST_F(ProcLayoutTest, JumpTableEntriesReferToTheNodesOfTheirValues) {
  // 0: case selector of (0..0) -> 1, (2..3) -> 2, default -> 3.
  Graph(4, {{0, 1}, {0, 2}, {0, 3}});
  ir::Triade* c = N(0).last;
  ControlGraph::KillTriade(P(), c);
  c = Make(ir::o_case, ir::tc_int, 4, {0, 0, 0, 2, 3});
  ControlGraph::PutTriadeLast(P(), c, 0);
  Start(false);
  Emit::current->BeginNode(0, r386::Code(P()).layout.nodes[0].code);
  Emit::GenJmpTable(*Emit::current, Emit::EAX, 0, 0);
  Code(1, 1, 10, Emit::cc_none, true);
  Code(2, 1, 20, Emit::cc_none, true);
  Code(3, 1, 30, Emit::cc_none, true);
  LinkProc::EndGenProc(P());
  CodeDef::segm_desc* seg = Segment();
  ASSERT_NE(seg, nullptr);
  // The table operand of the jump refers to the table after the code; the
  // entries, for 0, 1 (a gap: the default), 2, 3, to their nodes.
  std::vector<std::int32_t> entries;
  std::int32_t tableAt = -1;
  for (std::int32_t i = 0; i < seg->fixup_count; ++i) {
    const CodeDef::fixup_desc& f = (*seg->fixups)[i];
    ASSERT_EQ(f.object, P().obj);
    if (f.offset < Addr(1)) tableAt = f.value;
    else entries.push_back(f.value);
  }
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries, (std::vector<std::int32_t>{Addr(1), Addr(3), Addr(2), Addr(2)}));
  EXPECT_GE(tableAt, Addr(3));
  // Without a default a gap cannot be: the same case with three successors
  // and three ranges around a gap is refused.
  Fresh();
  StandardLocals();
  Graph(3, {{0, 1}, {0, 2}});
  c = N(0).last;
  ControlGraph::KillTriade(P(), c);
  ControlGraph::PutTriadeLast(P(), Make(ir::o_case, ir::tc_int, 4, {0, 0, 0, 2, 2}), 0);
  P().obj = nc::New<pcK::object_rec>();
  pcK::InitObject(P().obj, pcK::ob_proc);
  Start(false);
  Emit::current->BeginNode(0, r386::Code(P()).layout.nodes[0].code);
  Emit::GenJmpTable(*Emit::current, Emit::EAX, 0, 0);
  Code(1, 1, 10, Emit::cc_none, true);
  Code(2, 1, 20, Emit::cc_none, true);
  EXPECT_THROW(LinkProc::EndGenProc(P()), nc::InternalFailure);
}

TEST_F(ProcLayoutTest, SpaceLeavesOutAlignmentAndPadding) {
  Graph(5, {{0, 1}, {0, 4}, {1, 2}, {2, 1}, {2, 3}});
  opAttrs::target.option_word = Options::kSpace;
  Start(false);
  Code(0, 1, 100, Emit::cc_e);
  Code(1, 3, 200, Emit::cc_jmp);
  Code(2, 1, 300, Emit::cc_ne);
  Code(3, 1, 400, Emit::cc_none, true);
  Code(4, 2, 500, Emit::cc_none, true);
  LinkProc::EndGenProc(P());
  std::int32_t sum = 0;
  for (std::int32_t n = 0; n < 5; ++n) EXPECT_EQ(r386::Code(P()).layout.nodes[static_cast<std::size_t>(n)].pad, 0);
  for (std::int32_t n = 0; n < 5; ++n) sum += r386::Code(P()).layout.nodes[static_cast<std::size_t>(n)].code->length;
  EXPECT_EQ(Segment()->length, sum);
}

TEST_F(ProcLayoutTest, TextFormAssemblesToTheSameInstructions) {
  NC_NEED(HaveTools(), "as/objdump not available");
  auto build = [&](bool text) {
    Fresh();
    StandardLocals();
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->name = nc::StrOf("proc");
    Graph(5, {{0, 1}, {0, 4}, {1, 2}, {2, 1}, {2, 3}});
    opAttrs::target.option_word = 0;
    Start(text);
    Code(0, 1, 100, Emit::cc_e);
    Code(1, 30, 200, Emit::cc_jmp);
    Code(2, 1, 300, Emit::cc_ne);
    Code(3, 1, 400, Emit::cc_none, true);
    Code(4, 2, 500, Emit::cc_none, true);
    LinkProc::EndGenProc(P());
    return Segment();
  };
  CodeDef::segm_desc* bin = build(false);
  std::vector<Insn> b = Objdump(bin, bin->length);
  CodeDef::segm_desc* txt = build(true);
  std::vector<Insn> t = Assemble(txt);
  // The same instructions, jumps with the same targets relative to the
  // instructions around them: compare without padding, jumps by the
  // instruction they land on.
  auto plain = [](const std::vector<Insn>& v) {
    std::vector<std::string> out;
    std::map<long, std::size_t> index;
    std::vector<const Insn*> kept;
    for (const Insn& in : v)
      if (!IsPadding(in.text)) {
        index[in.offset] = kept.size();
        kept.push_back(&in);
      }
    for (const Insn* in : kept) {
      if (IsJump(in->text)) {
        long target = Target(in->text);
        auto it = index.lower_bound(target);
        out.push_back(in->text.substr(0, in->text.find(' ')) + " ->" +
                      (it == index.end() ? std::string("end") : std::to_string(it->second)));
      } else {
        out.push_back(in->text);
      }
    }
    return out;
  };
  EXPECT_EQ(plain(t), plain(b));
}

}  // namespace
}  // namespace x86_test
