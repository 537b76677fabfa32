// natc under hostile input: class files cut at every 97th byte, bit flips
// in the constant pool, huge counts, jars whose entries declare absurd
// sizes (0xFFFF0000, 2^60 through zip64), a zip bomb, a damaged deflate
// stream, jars that are empty or no jars at all, an empty folder.  Each run
// must end by itself within seconds of processor time, with exit code 1 or 2, no signal, no
// sanitizer report, a message naming the file (and the jar entry), and a
// peak memory of a few hundred MB at most.  (The memory is measured, by GNU
// time, rather than limited: the sanitizers of the test build reserve far
// more address space than any limit could allow.)
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;
constexpr long kMaxRssKb = 300 * 1024;
constexpr double kMaxSeconds = 20;

struct NatcRun {
  int status = -1;      // exit code, -1 when killed by a signal
  int signal = 0;
  double seconds = 0;   // processor time (user and system) natc used
  long maxRssKb = 0;
  std::string out;      // standard output and error
};

constexpr char kTime[] = "/usr/bin/time";
constexpr char kRssLine[] = "natc-peak-kb ";

// Runs natc with the arguments under GNU time, which reports natc's peak
// memory (the peak of a process forked from this one would count this
// process's memory too) and the processor time it used: the limit is on
// processor time, so that a loaded machine does not fail the run; killed
// when it has not ended after five minutes.
NatcRun RunNatc(const std::vector<std::string>& args, const std::string& dir) {
  std::string outFile = dir + "/natc.out";
  std::string format = std::string(kRssLine) + "%M %U %S";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = std::freopen(outFile.c_str(), "w", stdout);
    if (f == nullptr || dup2(fileno(stdout), 2) < 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(kTime), const_cast<char*>("-f"), format.data(),
                            const_cast<char*>(kNatc.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kTime, argv.data());
    _exit(127);
  }
  NatcRun r;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::minutes(5)) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(outFile);
  r.out.assign(std::istreambuf_iterator<char>(in), {});
  // GNU time says "Command exited with non-zero status N" and "Command
  // terminated by signal N" before its own line; both are taken off.
  std::size_t line = r.out.rfind(kRssLine);
  if (line != std::string::npos) {
    std::istringstream words(r.out.substr(line + std::strlen(kRssLine)));
    double user = 0, system = 0;
    words >> r.maxRssKb >> user >> system;
    r.seconds = user + system;
    r.out.erase(line);
  } else {
    r.maxRssKb = -1;
  }
  for (const char* note : {"Command exited with non-zero status ", "Command terminated by signal "}) {
    std::size_t at = r.out.rfind(note);
    if (at == std::string::npos) continue;
    if (note[8] == 't') r.signal = std::stoi(r.out.substr(at + std::strlen(note)));
    r.out.erase(at, r.out.find('\n', at) - at + 1);
  }
  if (WIFEXITED(status) && r.signal == 0) r.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// The checks every hostile run must pass.
void ExpectCleanRefusal(const NatcRun& r, const std::string& what) {
  EXPECT_EQ(r.signal, 0) << what << "\n" << r.out;
  EXPECT_TRUE(r.status == 1 || r.status == 2) << what << ": exit " << r.status << "\n" << r.out;
  EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << what << "\n" << r.out;
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << what << "\n" << r.out;
  EXPECT_LT(r.seconds, kMaxSeconds) << what;
  EXPECT_GT(r.maxRssKb, 0) << what << ": no peak memory from " << kTime;
  EXPECT_LT(r.maxRssKb, kMaxRssKb) << what;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// Zip archives as they come, well-formed or not

void Put(std::string& s, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string Deflate(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct ZipEntry {
  std::string name;
  std::string data;
  std::uint64_t declaredSize = ~0ull;  // the uncompressed size to record; ~0: the real one
  bool zip64 = false;                  // sizes in a zip64 extra field
  bool damage = false;                 // bytes of the deflated stream flipped
};

std::string Zip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& e : entries) {
    std::string comp = Deflate(e.data);
    if (e.damage)
      for (std::size_t k = comp.size() / 3; k < comp.size() / 3 + 12 && k < comp.size(); ++k) comp[k] ^= 0x5A;
    std::uint64_t size = e.declaredSize == ~0ull ? e.data.size() : e.declaredSize;
    auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                               static_cast<uInt>(e.data.size())));
    std::string extra;
    if (e.zip64) {
      Put(extra, 1, 2);
      Put(extra, 16, 2);
      Put(extra, size, 8);
      Put(extra, comp.size(), 8);
    }
    std::uint64_t offset = out.size();
    std::string fields;  // version needed ... extra length, shared by both headers
    Put(fields, e.zip64 ? 45 : 20, 2);
    Put(fields, 0, 2);                                   // flags
    Put(fields, 8, 2);                                   // deflated
    Put(fields, 0, 2);                                   // time
    Put(fields, 0x21, 2);                                // date: 1980-01-01
    Put(fields, crc, 4);
    Put(fields, e.zip64 ? 0xFFFFFFFFu : comp.size(), 4);
    Put(fields, e.zip64 ? 0xFFFFFFFFu : size, 4);
    Put(fields, e.name.size(), 2);
    Put(fields, extra.size(), 2);
    Put(out, 0x04034b50, 4);
    out += fields + e.name + extra + comp;
    Put(central, 0x02014b50, 4);
    Put(central, 20, 2);  // made by
    central += fields;
    Put(central, 0, 2);   // comment length
    Put(central, 0, 2);   // disk
    Put(central, 0, 2);   // internal attributes
    Put(central, 0, 4);   // external attributes
    Put(central, offset, 4);
    central += e.name + extra;
  }
  std::uint64_t centralOffset = out.size();
  out += central;
  Put(out, 0x06054b50, 4);
  Put(out, 0, 4);
  Put(out, entries.size(), 2);
  Put(out, entries.size(), 2);
  Put(out, central.size(), 4);
  Put(out, centralOffset, 4);
  Put(out, 0, 2);
  return out;
}

// ---------------------------------------------------------------------------
// Class files

// The offset after a class file's constant pool (0 when it cannot be read).
std::size_t PoolEnd(const std::string& c) {
  auto u1 = [&](std::size_t at) { return at < c.size() ? static_cast<unsigned char>(c[at]) : 0u; };
  auto u2 = [&](std::size_t at) { return (u1(at) << 8) | u1(at + 1); };
  std::size_t count = u2(8), at = 10;
  for (std::size_t i = 1; i < count && at < c.size(); ++i) {
    switch (u1(at)) {
      case 1: at += 3 + u2(at + 1); break;
      case 3: case 4: case 9: case 10: case 11: case 12: case 17: case 18: at += 5; break;
      case 5: case 6: at += 9; ++i; break;
      case 7: case 8: case 16: case 19: case 20: at += 3; break;
      case 15: at += 4; break;
      default: return 0;
    }
  }
  return at;
}

// A small class: p/H with field "f" (I) and method "m" ()V whose Code
// returns (or runs `code`, with the exception table `handlers`: its count
// and entries); `patch` can then overwrite parts of it.
std::string SmallClass(const std::string& code = "\xb1", unsigned maxStack = 0, unsigned maxLocals = 1,
                       const std::string& handlers = std::string(2, '\0')) {
  std::string b;
  auto u1 = [&](unsigned v) { b.push_back(static_cast<char>(v)); };
  auto u2 = [&](unsigned v) { u1(v >> 8); u1(v & 0xFF); };
  auto u4 = [&](std::uint32_t v) { u2(v >> 16); u2(v & 0xFFFF); };
  auto utf8 = [&](const std::string& s) { u1(1); u2(static_cast<unsigned>(s.size())); b += s; };
  u4(0xCAFEBABE); u2(0); u2(48); u2(10);
  utf8("p/H"); u1(7); u2(1);                        // 1, 2
  utf8("java/lang/Object"); u1(7); u2(3);           // 3, 4
  utf8("f"); utf8("I"); utf8("m"); utf8("()V"); utf8("Code");  // 5..9
  u2(0x21); u2(2); u2(4); u2(0);                    // flags, this, super, interfaces
  u2(1); u2(0x2); u2(5); u2(6); u2(0);              // field f
  u2(1); u2(0x1); u2(7); u2(8); u2(1);              // method m, one attribute
  auto length = static_cast<std::uint32_t>(code.size());
  u2(9); u4(12 + length + static_cast<std::uint32_t>(handlers.size()));  // Code
  u2(maxStack); u2(maxLocals); u4(length); b += code; b += handlers; u2(0);
  u2(0);
  return b;
}

void Patch(std::string& b, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
}

class NatcHostile : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("natc_hostile_").string();
    std::filesystem::create_directories(dir + "/out");
    sample = ReadBytes(std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/e2e/Sample.class");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Writes each class file of the set into its own folder and runs natc on
  // the folder: every file the library refuses is named.
  NatcRun RunSet(const std::string& set, const std::vector<std::string>& classes) {
    std::filesystem::create_directories(dir + "/" + set);
    for (std::size_t i = 0; i < classes.size(); ++i) WriteFile(Member(set, i), classes[i]);
    return RunNatc({"-o", dir + "/out", dir + "/" + set}, dir);
  }

  // Runs natc on the class alone: it fails with the file and the reason
  // and writes no object file.
  void ExpectRefusedAlone(const std::string& what, const std::string& bytes, const std::string& reason) {
    std::filesystem::remove_all(dir + "/out");
    std::filesystem::create_directories(dir + "/out");
    WriteFile(dir + "/H.class", bytes);
    NatcRun r = RunNatc({"-o", dir + "/out", dir + "/H.class"}, dir);
    ExpectCleanRefusal(r, what);
    EXPECT_EQ(r.status, 1) << what << "\n" << r.out;
    EXPECT_NE(r.out.find("natc: " + dir + "/H.class"), std::string::npos) << what << "\n" << r.out;
    EXPECT_NE(r.out.find(reason), std::string::npos) << what << "\n" << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir + "/out")) << what;
  }

  // The path of the i-th class file of a set.
  std::string Member(const std::string& set, std::size_t i) const {
    std::string n = std::to_string(i);
    return dir + "/" + set + "/C" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n + ".class";
  }

  std::string dir;
  std::string sample;
};

TEST_F(NatcHostile, ClassFilesCutAtEvery97thByte) {
  ASSERT_GT(sample.size(), 500u) << "corpus not built";
  std::vector<std::string> cuts;
  for (std::size_t n = 0; n < sample.size(); n += 97) cuts.push_back(sample.substr(0, n));
  NatcRun r = RunSet("cut", cuts);
  ExpectCleanRefusal(r, "cuts");
  EXPECT_EQ(r.status, 1);
  for (std::size_t i = 0; i < cuts.size(); ++i)
    EXPECT_NE(r.out.find("natc: " + Member("cut", i) + ": "), std::string::npos) << i << "\n" << r.out;
  EXPECT_NE(r.out.find("truncated class file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("natc: " + std::to_string(cuts.size()) + " of " + std::to_string(cuts.size())),
            std::string::npos) << r.out;
}

TEST_F(NatcHostile, BitFlipsInTheConstantPool) {
  std::size_t end = PoolEnd(sample);
  ASSERT_GT(end, 100u) << "corpus not built";
  std::vector<std::string> flips;
  for (std::size_t at = 10; at < end; at += 23) {
    std::string bad = sample;
    bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 8)));
    flips.push_back(bad);
  }
  NatcRun r = RunSet("flip", flips);
  ExpectCleanRefusal(r, "flips");
  // Every message names one of the files; some flips leave a class the
  // library accepts (a changed text, say), the rest are refused.
  std::size_t named = 0;
  for (const std::string& line : Lines(r.out)) {
    ASSERT_EQ(line.rfind("natc: ", 0), 0u) << line;
    if (line.rfind("natc: " + dir + "/flip/C", 0) == 0) ++named;
    else EXPECT_NE(line.find(" of " + std::to_string(flips.size()) + " classes failed"), std::string::npos) << line;
  }
  EXPECT_GT(named, flips.size() / 4) << r.out;
}

TEST_F(NatcHostile, HugeCounts) {
  std::string good = SmallClass();
  std::size_t pool = PoolEnd(good);
  ASSERT_GT(pool, 0u);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    int bytes;
  } const cases[] = {
      {"constant pool count", 8, 0xFFFF, 2},
      {"Utf8 length", 11, 0xFFFF, 2},
      {"interface count", pool + 6, 0xFFFF, 2},
      {"field count", pool + 8, 0xFFFF, 2},
      {"method count", pool + 18, 0xFFFF, 2},
      {"method attribute count", pool + 26, 0xFFFF, 2},
      {"Code length", pool + 30, 0xFFFFFFFF, 4},
      {"bytecode length", pool + 38, 0xFFFFFFF0, 4},
      {"class attribute count", good.size() - 2, 0xFFFF, 2},
  };
  std::vector<std::string> classes;
  for (const Case& c : cases) {
    std::string bad = good;
    Patch(bad, c.at, c.value, c.bytes);
    classes.push_back(bad);
  }
  NatcRun r = RunSet("count", classes);
  ExpectCleanRefusal(r, "counts");
  for (std::size_t i = 0; i < classes.size(); ++i)
    EXPECT_NE(r.out.find("natc: " + Member("count", i) + ": "), std::string::npos) << cases[i].what << "\n" << r.out;
  // The unpatched class is accepted: the faults are the counts.
  WriteFile(dir + "/Good.class", good);
  NatcRun ok = RunNatc({"-o", dir + "/out", dir + "/Good.class"}, dir);
  EXPECT_EQ(ok.status, 0) << ok.out;
}

// Classes no JVM would load, each a patch of the small class: natc names
// the file and the reason, and leaves no object file behind.
TEST_F(NatcHostile, ClassesAJvmRefuses) {
  std::string good = SmallClass();
  ASSERT_EQ(good.size(), 115u);
  struct Case {
    const char* what;
    std::function<void(std::string&)> patch;
    const char* reason;
  } const cases[] = {
      {"every method flag", [](std::string& b) { Patch(b, 86, 0xFFFF, 2); },
       "method m()V: more than one of public, private and protected"},
      {"abstract with code", [](std::string& b) { Patch(b, 86, 0x0401, 2); },
       "method m()V: an abstract or native method has no Code attribute"},
      {"final and volatile", [](std::string& b) { Patch(b, 76, 0x0058, 2); }, "field f: both final and volatile"},
      {"final interface", [](std::string& b) { Patch(b, 66, 0x0611, 2); },
       "the class is final and abstract (or an interface)"},
      {"trailing bytes", [](std::string& b) { b += std::string(3, '\0'); }, "3 bytes after the end of the class file"},
      {"final superclass", [](std::string& b) { b.replace(22, 16, "java/lang/String"); },
       "its superclass java/lang/String is final"},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    c.patch(bad);
    ExpectRefusedAlone(c.what, bad, c.reason);
  }
  WriteFile(dir + "/H.class", good);
  NatcRun ok = RunNatc({"-o", dir + "/out", dir + "/H.class"}, dir);
  EXPECT_EQ(ok.status, 0) << ok.out;
}

// Bytecode the translation cannot give a meaning to, each as the method of
// the small class: natc names the file, the method, the pc and the reason,
// and writes no object file.
TEST_F(NatcHostile, BytecodeAVerifierRefuses) {
  const std::string handlerMidInstruction("\x00\x01\x00\x01\x00\x04\x00\x03\x00\x00", 10);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } const cases[] = {
      {"opcode 0xCA", SmallClass("\xca"), "method m()V, pc 0: undefined opcode 0xCA"},
      {"opcode 0xFF", SmallClass(std::string("\x00\xff", 2)), "method m()V, pc 1: undefined opcode 0xFF"},
      {"ret without jsr", SmallClass(std::string("\xa9\x00", 2)),
       "method m()V, pc 0: ret of local 0, which holds no return address (no jsr reaches it)"},
      {"stack underflow", SmallClass("\x57\xb1"), "method m()V, pc 0: pop underflows the operand stack"},
      {"past max_stack", SmallClass("\x03\x57\xb1"), "method m()V, pc 0: iconst_0 grows the operand stack past max_stack 0"},
      {"athrow of an int", SmallClass("\x03\xbf", 1), "method m()V, pc 1: athrow takes a reference, not an int"},
      {"object before its constructor", SmallClass(std::string("\xbb\x00\x04\xbf", 4), 1),
       "method m()V, pc 3: athrow uses an object before its constructor ran"},
      {"branch into an instruction", SmallClass(std::string("\xa7\x00\x01\xb1", 4)),
       "method m()V, pc 0: the branch of goto goes to 1, which is no instruction start"},
      {"handler mid-instruction", SmallClass(std::string("\x11\x00\x01\x57\xb1", 5), 1, 1, handlerMidInstruction),
       "method m()V: exception handler 0: its start 1 is no instruction start"},
      {"version 99", SmallClass().replace(6, 2, std::string("\x00\x63", 2)),
       "class file version 99.0, which the compiler does not read (it reads 45.0 to 61.0)"},
  };
  for (const Case& c : cases) {
    ExpectRefusedAlone(c.what, c.bytes, c.reason);
  }
}

// A count the object-file format cannot hold, reached by valid input: with
// HLL line numbers the source path is a name of at most 255 bytes, and natc
// run from a deep folder makes it longer.  The class is refused with what
// overflowed; no object file is written.
TEST_F(NatcHostile, FormatLimits) {
  std::string deep = dir + "/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  std::filesystem::create_directories(deep);
  WriteFile(dir + "/H.class", SmallClass());
  std::vector<std::string> args{"--options=GENDEBUG+LINENO+", "--equations=DBGFMT=HLL;", "-o", dir + "/out",
                                dir + "/H.class"};
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  NatcRun r = RunNatc(args, dir);
  std::filesystem::current_path(dir);
  NatcRun shallow = RunNatc(args, dir);
  std::filesystem::current_path(here);
  ExpectCleanRefusal(r, "deep folder");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("natc: " + dir + "/H.class: class p/H: the class p/H is not compiled: its OMF object file "
                       "cannot hold the name Z:"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" bytes (this name holds at most 255)"), std::string::npos) << r.out;
  EXPECT_EQ(shallow.status, 0) << shallow.out;
}

// Jars, each in a run of its own: the message names the jar, the entry where
// there is one, and the reason.
TEST_F(NatcHostile, Jars) {
  ASSERT_FALSE(sample.empty()) << "corpus not built";
  std::string zeros(64 << 20, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // after "natc: <jar>"
    int status;
  } const cases[] = {
      {"declared-ffff0000.jar", Zip({{"p/A.class", sample, 0xFFFF0000u}}),
       ", entry p/A.class: its recorded size cannot be right", 1},
      {"declared-2-60.jar", Zip({{"p/A.class", sample, 1ull << 60, true}}),
       ", entry p/A.class: its recorded size cannot be right", 1},
      {"bomb.jar", Zip({{"p/Bomb.class", zeros}}), ", entry p/Bomb.class: it would expand to 67108864 bytes", 1},
      {"damaged.jar", Zip({{"p/A.class", sample, ~0ull, false, true}}), ", entry p/A.class: its data is damaged", 1},
      {"empty.jar", Zip({}), "", 2},
      {"nothing.jar", "", ": not a readable zip archive", 1},
      {"noise.jar", std::string(300, 'x'), ": not a readable zip archive", 1},
      {"cut.jar", Zip({{"p/A.class", sample}}).substr(0, 200), ": not a readable zip archive", 1},
  };
  for (const Case& c : cases) {
    std::string jar = dir + "/" + c.name;
    WriteFile(jar, c.bytes);
    NatcRun r = RunNatc({"-o", dir + "/out", jar}, dir);
    ExpectCleanRefusal(r, c.name);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    std::string expected = c.status == 2 ? "natc: there is no class file in " + jar : "natc: " + jar + c.message;
    EXPECT_NE(r.out.find(expected), std::string::npos) << c.name << "\n" << r.out;
  }
  // The intact jar of the same class gets past the reading (and fails later
  // only because the class's nested classes are nowhere).
  std::string jar = dir + "/intact.jar";
  WriteFile(jar, Zip({{"e2e/Sample.class", sample}}));
  NatcRun r = RunNatc({"-o", dir + "/out", jar}, dir);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("natc: " + jar + ", entry e2e/Sample.class: class e2e/Sample: class not found: e2e/Sample$"),
            std::string::npos)
      << r.out;
}

// A jar of a thousand entries the library refuses, each for a reason of its
// own: a magic number of its own, or the one class of the jar handed over
// again.  Each is named with its own reason, and the whole costs about what
// handing them over costs (before, each refusal after the first cost a
// process of its own to learn its reason: 37 s for such a jar).
TEST_F(NatcHostile, AThousandRefusedEntriesEachWithItsOwnReason) {
  constexpr std::size_t kEntries = 1000;
  std::vector<ZipEntry> entries;
  std::vector<std::string> expected;
  std::string jar = dir + "/bad.jar";
  for (std::size_t i = 0; i < kEntries; ++i) {
    char name[32], magic[16];
    bool again = i % 10 == 9;  // p/H again after its first copy at 0
    std::snprintf(name, sizeof name, "p/%s%04zu.class", i == 0 || again ? "H" : "C", i);
    std::snprintf(magic, sizeof magic, "0x%08zX", 0xCAFE0000u + i);
    std::string bytes = i == 0 || again ? SmallClass() : SmallClass().replace(0, 4, "\xCA\xFE\0\0", 4);
    if (!again && i != 0) Patch(bytes, 2, i, 2);
    entries.push_back({name, bytes});
    if (i == 0) continue;
    expected.push_back("natc: " + jar + ", entry " + name + ": " +
                       (again ? std::string("class p/H: PrepareToCompile: the class p/H is handed over twice")
                              : "bytecode parser internal error: could not parse bytecode: False magic number : " +
                                    std::string(magic)) +
                       "\n");
  }
  WriteFile(jar, Zip(entries));
  NatcRun r = RunNatc({"-o", dir + "/out", jar}, dir);
  ExpectCleanRefusal(r, "a thousand refused entries");
  EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
  for (const std::string& line : expected) EXPECT_NE(r.out.find(line), std::string::npos) << line;
  EXPECT_NE(r.out.find("natc: " + std::to_string(kEntries - 1) + " of " + std::to_string(kEntries) + " classes failed"),
            std::string::npos)
      << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 2000));
  EXPECT_LT(r.seconds, 10.0);  // a process per refusal took 16 s of the plain build
}

TEST_F(NatcHostile, EmptyFolder) {
  std::filesystem::create_directories(dir + "/nothing");
  NatcRun r = RunNatc({"-o", dir + "/out", dir + "/nothing"}, dir);
  ExpectCleanRefusal(r, "empty folder");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("natc: there is no class file in " + dir + "/nothing"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace e2e
