// The tree optimiser seen through natc: the "== optimised" dump block
// beside the "== postpass" one, and the optimiser's messages on the source
// lines javap gives for the bytecode they concern.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;
const std::string kClasses = std::string(NC_OPT_CLASSES) + "/classes";

using NatcRun = NatcResult;
NatcRun RunNatc(const std::string& args) { return RunNatcIn(kNatc, "natc_opt_", args); }

// The block of a dump that follows the line `heading`, up to the next
// "== " line.
std::string Block(const std::string& dump, const std::string& heading) {
  std::size_t at = dump.find(heading + "\n");
  if (at == std::string::npos) return "<no " + heading + ">";
  at += heading.size() + 1;
  std::size_t end = dump.find("\n== ", at);
  return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The source line `javap -c -l` gives for the first instruction `opcode`
// of method `method` (its name and parameter list as javap prints them).
int JavapLine(const std::string& cls, const std::string& method, const std::string& opcode) {
  RunResult r = Shell("javap -c -l -p -cp " + testsupport::Quote(kClasses) + " " + cls);
  EXPECT_EQ(r.status, 0) << r.out;
  std::istringstream in(r.out);
  std::string line;
  bool inside = false;
  int pc = -1;
  std::map<int, int> lines;  // start pc -> line
  static const std::regex instruction(R"(^\s*(\d+): (\w+))");
  static const std::regex entry(R"(^\s*line (\d+): (\d+))");
  while (std::getline(in, line)) {
    if (line.find(method) != std::string::npos && line.find('(') != std::string::npos) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.find("LocalVariableTable") != std::string::npos || line.empty()) {
      if (!lines.empty()) break;
      continue;
    }
    std::smatch m;
    if (pc < 0 && std::regex_search(line, m, instruction) && m[2] == opcode) pc = std::stoi(m[1]);
    else if (std::regex_search(line, m, entry)) lines[std::stoi(m[2])] = std::stoi(m[1]);
  }
  EXPECT_GE(pc, 0) << method << " has no " << opcode;
  auto it = lines.upper_bound(pc);
  if (pc < 0 || it == lines.begin()) return -1;
  return std::prev(it)->second;
}

class Optimised : public ::testing::Test {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(kClasses + "/opt/Folds.class"), "optimiser fixtures not built");
  }
};

// (x + 3) + 4 on an int parameter: the post-pass tree keeps both additions,
// the optimised one adds 7 once; without the dump natc writes the same and
// prints nothing.
TEST_F(Optimised, DumpShowsTheFoldedSum) {
  const std::string cls = kClasses + "/opt/Folds.class";
  NatcRun dumped = RunNatc("--dump-trees -cp " + testsupport::Quote(kClasses) + " " + testsupport::Quote(cls));
  ASSERT_EQ(dumped.status, 0) << dumped.err.substr(0, 3000);
  const std::string post = Block(dumped.err, "== postpass opt/Folds.addUp(I)I");
  const std::string opt = Block(dumped.err, "== optimised opt/Folds.addUp(I)I");
  static const std::regex seven(R"(\(nd_binary/sb_plus :longint[^()]*\(nd_var :longint[^()]* obj=p_\w+[^()]*\) \(nd_value :longint[^()]* =7\b)");
  static const std::regex nested(R"(sb_plus[^\n]*sb_plus)");
  EXPECT_TRUE(std::regex_search(opt, seven)) << opt;
  EXPECT_FALSE(std::regex_search(opt, nested)) << opt;
  EXPECT_FALSE(std::regex_search(post, seven)) << post;
  EXPECT_TRUE(std::regex_search(post, nested)) << post;
  EXPECT_NE(post.find("=3"), std::string::npos) << post;
  // Every method's optimised block follows its post-pass block, in the same order.
  std::vector<std::string> postNames, optNames;
  for (const std::string& l : Lines(dumped.err)) {
    if (l.rfind("== postpass ", 0) == 0) postNames.push_back(l.substr(12));
    if (l.rfind("== optimised ", 0) == 0) optNames.push_back(l.substr(13));
  }
  EXPECT_EQ(optNames, postNames);
  EXPECT_GE(optNames.size(), 4u);
  NatcRun plain = RunNatc("-cp " + testsupport::Quote(kClasses) + " " + testsupport::Quote(cls));
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, dumped.out);
  EXPECT_EQ(plain.out, "<out>/opt/~Folds.obj\n");
  EXPECT_TRUE(Comparable(plain.files) == Comparable(dumped.files)) << "the dump changed the object file";
  EXPECT_EQ(plain.err, "");
}

// With --messages: warning 203 for the division by a constant zero and
// note 306 for the instance test of a fresh object, each on the line
// javap gives for its instruction.
TEST_F(Optimised, MessagesOnJavapLines) {
  const int division = JavapLine("opt.Folds", " divide(", "idiv");
  const int test = JavapLine("opt.Folds", " fresh(", "instanceof");
  ASSERT_GT(division, 0);
  ASSERT_GT(test, 0);
  ASSERT_NE(division, test);
  const std::string cls = kClasses + "/opt/Folds.class";
  NatcRun r = RunNatc("--messages -cp " + testsupport::Quote(kClasses) + " " + testsupport::Quote(cls));
  ASSERT_EQ(r.status, 0) << r.err;
  std::multimap<std::string, int> seen;  // "Warning #203" -> line
  static const std::regex message(R"((Warning #203|Note #306) at ([^\n]*):(\d+))");
  for (std::sregex_iterator it(r.err.begin(), r.err.end(), message), end; it != end; ++it) {
    seen.emplace((*it)[1], std::stoi((*it)[3]));
    EXPECT_NE((*it)[2].str().find("Folds.java"), std::string::npos) << (*it)[0];
  }
  EXPECT_EQ(seen.count("Warning #203"), 1u) << r.err;
  EXPECT_EQ(seen.count("Note #306"), 1u) << r.err;
  if (seen.count("Warning #203") == 1) {
    EXPECT_EQ(seen.find("Warning #203")->second, division) << r.err;
  }
  if (seen.count("Note #306") == 1) {
    EXPECT_EQ(seen.find("Note #306")->second, test) << r.err;
  }
}


// ---------------------------------------------------------------------------
// The try/catch statistics (TCF_STAT): a currently safe try/catch jumps
// from its throws to its handler; around a nested try statement the outer
// one keeps its handler, so what the inner handler does not catch still
// reaches it.

TEST_F(Optimised, RedirectedThrows) {
  std::string files;
  for (const char* c : {"Tcfs", "Checked", "OtherChecked"})
    files += " " + testsupport::Quote(kClasses + "/opt/" + c + ".class");
  NatcRun r = RunNatc("--equations=TCF_STAT=2 --dump-trees -cp " + testsupport::Quote(kClasses) + files);
  ASSERT_EQ(r.status, 0) << r.err;
  // The throw: the exception variable assigned and a jump to the label
  // that heads the handler list, which no longer fetches the exception.
  const std::string safe = Block(r.err, "== optimised opt/Tcfs.currentlySafe(I)I");
  static const std::regex redirected(
      R"(nd_except :void tags=0x40 [^\n]*\{\n(?:[^\n]*\n)*?\s*nd_assign :void obj=(&Exception\d+) [^\n]*nd_call :pointer:Checked obj=<init>[^\n]*\n\s*nd_goto :void tags=0x4 [^\n]*\(->(L\d+)\)\n(?:[^\n]*\n)*?\s*\} \{\n\s*nd_label \2 [^\n]*\n\s*nd_catch :pointer:Checked obj=\1 )");
  EXPECT_TRUE(std::regex_search(safe, redirected)) << safe;
  EXPECT_EQ(safe.find("nd_throw"), safe.rfind("nd_throw")) << "only the handler's rethrow is left\n" << safe;
  EXPECT_EQ(safe.find("sp_getxobj"), std::string::npos) << safe;
  // Nested: the inner try redirects both its throws to its own handler
  // (whose rethrow passes Checked on); the outer keeps its throw and its
  // handler.
  const std::string nested = Block(r.err, "== optimised opt/Tcfs.nested(I)I");
  static const std::regex inner(
      R"(nd_except :void tags=0x40 [^\n]*\{\n(?:[^\n]*\n)*?\s*nd_assign :void obj=(&Exception\d+) [^\n]*OtherChecked obj=<init>[^\n]*\n\s*nd_goto [^\n]*\(->(L\d+)\)\n(?:[^\n]*\n)*?\s*nd_assign :void obj=\1 [^\n]*:Checked obj=<init>[^\n]*\n\s*nd_goto [^\n]*\(->\2\)\n\s*\} \{\n\s*nd_label \2 [^\n]*\n\s*nd_catch :pointer:OtherChecked obj=\1 (?:[^\n]*\n)*?\s*nd_throw :void tags=0x4 [^\n]*obj=\1 )");
  EXPECT_TRUE(std::regex_search(nested, inner)) << nested;
  static const std::regex outer(R"(nd_except :void line=\d+ \{\n)");
  EXPECT_TRUE(std::regex_search(nested, outer)) << nested;
  static const std::regex outerThrow(R"(nd_throw :void tags=0x4 line=\d+ \(\) \(nd_call :pointer:Checked obj=<init>)");
  EXPECT_TRUE(std::regex_search(nested, outerThrow)) << nested;
  EXPECT_NE(nested.find("sp_getxobj"), std::string::npos) << nested;
  // Without TCF_STAT nothing is rewritten.
  NatcRun plain = RunNatc("--dump-trees -cp " + testsupport::Quote(kClasses) + files);
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err.find("tags=0x40 "), std::string::npos);
}

// ---------------------------------------------------------------------------
// Stack allocation (GENSTACKALLOC): the fixture opt/Escapes.java marks each
// allocation line with what the escape analysis decides.

const std::string kEscapesSource = std::string(NC_SOURCE_DIR) + "/tests/optimised/opt/Escapes.java";

std::string EscapeClasses() {
  std::string files;
  for (const char* c : {"Escapes", "Base", "Point", "Finalizing"})
    files += " " + testsupport::Quote(kClasses + "/opt/" + c + ".class");
  return "-cp " + testsupport::Quote(kClasses) + files;
}

// The source lines (from 1) whose end comment is "// <mark>".
std::set<int> MarkedLines(const std::string& mark) {
  std::set<int> lines;
  int number = 0;
  for (const std::string& l : Lines(testsupport::ReadFile(kEscapesSource))) {
    ++number;
    std::size_t at = l.rfind("// ");
    if (at != std::string::npos && l.substr(at + 3) == mark) lines.insert(number);
  }
  return lines;
}

std::set<int> NoteLines(const std::string& err, int number) {
  std::set<int> lines;
  static const std::regex note(R"(Note #(\d+) at opt/Escapes\.java:(\d+))");
  for (std::sregex_iterator it(err.begin(), err.end(), note), end; it != end; ++it)
    if (std::stoi((*it)[1]) == number) lines.insert(std::stoi((*it)[2]));
  return lines;
}

class StackAllocation : public Optimised {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(kClasses + "/opt/Escapes.class"), "optimiser fixtures not built");
  }
};

// Note 337 on exactly the allocations marked "frame"; every allocation of
// the fixture carries a mark.
TEST_F(StackAllocation, NotesOnTheFrameLinesOnly) {
  const std::set<int> frame = MarkedLines("frame");
  std::set<int> all = frame;
  for (const char* mark : {"heap", "run-time", "run-time heap"}) all.merge(MarkedLines(mark));
  int number = 0;
  for (const std::string& l : Lines(testsupport::ReadFile(kEscapesSource))) {
    ++number;
    if (l.find(" new ") != std::string::npos) {
      EXPECT_TRUE(all.count(number)) << "unmarked allocation: " << l;
    }
  }
  ASSERT_EQ(frame.size(), 6u);
  NatcRun r = RunNatc("--options=GENSTACKALLOC+ALL_WARNINGS+ --messages " + EscapeClasses());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(NoteLines(r.err, 337), frame) << r.err;
  // Off by default: no note, no mark in the trees.
  NatcRun plain = RunNatc("--options=ALL_WARNINGS+ --messages --dump-trees " + EscapeClasses());
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(NoteLines(plain.err, 337).empty());
  EXPECT_EQ(plain.err.find("sp_jstacknew"), std::string::npos);
  EXPECT_EQ(plain.err.find("stk_alloc"), std::string::npos);
  static const std::regex marked(R"(sp_jnew[^()\n]*tags=0x4000 )");
  EXPECT_FALSE(std::regex_search(plain.err, marked));
}

// The rewritten trees: a frame array of fixed bounds, the run-time length
// marked outside loops only, a lock on a frame object dissolved and the
// lock on a parameter kept.
TEST_F(StackAllocation, RewrittenTrees) {
  NatcRun r = RunNatc("--options=GENSTACKALLOC+ --dump-trees " + EscapeClasses());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string small = Block(r.err, "== optimised opt/Escapes.smallArray()I");
  static const std::regex frameArray(
      R"(nd_sproc/sp_jstacknew :pointer line=\d+ \(\) \(nd_var :array\[0\.\.9\] obj=stk_alloc_#\d+ line=\d+\))");
  EXPECT_TRUE(std::regex_search(small, frameArray)) << small;
  const std::string chain = Block(r.err, "== optimised opt/Escapes.constructorChain()I");
  static const std::regex frameRecord(R"(sp_jstacknew :pointer:Escapes[^\n]*\(nd_var :record:Escapes obj=stk_alloc_#\d+)");
  EXPECT_TRUE(std::regex_search(chain, frameRecord)) << chain;
  static const std::regex runTime(R"(nd_sproc/sp_jnew :pointer tags=0x4000 )");
  const std::string outside = Block(r.err, "== optimised opt/Escapes.runTimeLength(I)I");
  const std::string inside = Block(r.err, "== optimised opt/Escapes.runTimeLengthInALoop(I)I");
  EXPECT_TRUE(std::regex_search(outside, runTime)) << outside;
  EXPECT_NE(inside.find("sp_jnew"), std::string::npos) << inside;
  EXPECT_FALSE(std::regex_search(inside, runTime)) << inside;
  const std::string dissolved = Block(r.err, "== optimised opt/Escapes.lockOnAFrameObject()I");
  EXPECT_NE(dissolved.find("sp_jstacknew"), std::string::npos) << dissolved;
  EXPECT_EQ(dissolved.find("nd_synchron"), std::string::npos) << dissolved;
  const std::string kept = Block(r.err, "== optimised opt/Escapes.lockOnAParameter(Ljava/lang/Object;)I");
  EXPECT_NE(kept.find("sp_jstacknew"), std::string::npos) << kept;
  EXPECT_NE(kept.find("nd_synchron"), std::string::npos) << kept;
  // Without the option the lock stays where the object is on the heap.
  NatcRun plain = RunNatc("--dump-trees " + EscapeClasses());
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(Block(plain.err, "== optimised opt/Escapes.lockOnAFrameObject()I").find("nd_synchron"), std::string::npos);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Calls through natc --messages: note 336 for the calls bound on a local
// that holds only a new Vector, note 333 for the self tail calls (on the
// lines javap gives for their invokestatic) and for the loop whose body
// calls a method that shrinks this.a (never note 334 there), note 334 for
// the array loop of fill (line 46 of the fixture); with PROCINLINE note 330
// for the two inlined calls of sq, and with QUASIINLINE as well note 339
// for the guarded virtual call of quasi.
TEST_F(Optimised, CallMessagesOnTheirLines) {
  const int down = JavapLine("opt.Calls", " down(", "invokestatic");
  const int swap = JavapLine("opt.Calls", " swap(", "invokestatic");
  const int sizeCall = JavapLine("opt.Calls", " sizeOfNew(", "invokevirtual");
  const int squares = JavapLine("opt.Calls", " sumOfSquares(", "invokestatic");
  const std::string cp = testsupport::Quote(kClasses);
  const std::string cls = testsupport::Quote(kClasses + "/opt/Calls.class");
  NatcRun plain = RunNatc("--messages -cp " + cp + " " + cls);
  ASSERT_EQ(plain.status, 0) << plain.err;
  auto has = [](const std::string& out, const std::string& what, int line) {
    return out.find(what + " at opt/Calls.java:" + std::to_string(line) + "\n") != std::string::npos;
  };
  EXPECT_TRUE(has(plain.err, "Note #336", sizeCall)) << plain.err;
  EXPECT_TRUE(has(plain.err, "Note #333", down)) << plain.err;
  EXPECT_TRUE(has(plain.err, "Note #333", swap)) << plain.err;
  EXPECT_TRUE(has(plain.err, "Note #334", 46)) << plain.err;
  EXPECT_TRUE(has(plain.err, "Note #333", 59)) << plain.err;
  EXPECT_FALSE(has(plain.err, "Note #334", 59)) << plain.err;
  NatcRun inlined = RunNatc("--messages --options=PROCINLINE+ -cp " + cp + " " + cls);
  ASSERT_EQ(inlined.status, 0) << inlined.err;
  std::size_t at = 0;
  int count = 0;
  const std::string want = "Note #330 at opt/Calls.java:" + std::to_string(squares) + "\n";
  while ((at = inlined.err.find(want, at)) != std::string::npos) {
    ++count;
    at += want.size();
  }
  EXPECT_EQ(count, 2) << inlined.err;
  // Quasi-inlining: the virtual size() of quasi's parameter guarded by a
  // test of the receiver's method, with note 339; not without QUASIINLINE.
  const int quasi = JavapLine("opt.Calls", " quasi(", "invokevirtual");
  EXPECT_FALSE(has(inlined.err, "Note #339", quasi)) << inlined.err;
  NatcRun guarded = RunNatc("--messages --options=PROCINLINE+QUASIINLINE+ -cp " + cp + " " + cls);
  ASSERT_EQ(guarded.status, 0) << guarded.err;
  EXPECT_TRUE(has(guarded.err, "Note #339", quasi)) << guarded.err;
}

}  // namespace
}  // namespace e2e
