// Constant folding through value_rec.binary / unary, checked against the
// Java virtual machine: every operation of fold_ops.txt is folded here and
// compared with what FoldOracle.java printed for it when run on `java` at
// build time.  The string cases compare the modified UTF-8 of string values
// with DataOutputStream.writeUTF.
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "natcomp/model/tests/ModelFixture.h"
#include "testsupport/TestSupport.h"

#ifndef NC_MODEL_ORACLE_DIR
#define NC_MODEL_ORACLE_DIR ""
#endif

namespace model_test {
namespace {

using namespace pcK;

const std::string kSourceDir = std::string(NC_SOURCE_DIR) + "/natcomp/model/tests/";
const std::string kOracleDir = NC_MODEL_ORACLE_DIR;

std::vector<std::string> OracleLines(const std::string& name) {
  if (kOracleDir.empty()) return {};
  return ReadLines(kOracleDir + "/" + name);
}

bool IsComment(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  return i == std::string::npos || line[i] == '#';
}

struct_rec* BooleanType() {
  static struct_rec* t = TypeOf(ty_boolean);
  return t;
}

struct_rec* TypeOfKind(char kind) {
  switch (kind) {
    case 'i': return std_types.longint_type;
    case 'l': return std_types.longlongint_type;
    case 'f': return std_types.real_type;
    case 'd': return std_types.longreal_type;
    default: ADD_FAILURE() << "kind " << kind; return std_types.longint_type;
  }
}

value_rec* Operand(char kind, const std::string& text) {
  value_rec* v = NewValue(TypeOfKind(kind));
  switch (kind) {
    case 'i':
    case 'l':
      return IntOf(TypeOfKind(kind), std::strtoll(text.c_str(), nullptr, 10));
    case 'f':
      v->set_real(std::strtof(text.c_str(), nullptr));
      return v;
    default:
      v->set_longreal(std::strtod(text.c_str(), nullptr));
      return v;
  }
}

// The result as the oracle prints it.
std::string Show(value_rec* v) {
  if (auto* f = dynamic_cast<pcNum::float_value*>(v)) {
    std::int32_t bits = 0x7FC00000;
    if (!std::isnan(f->val)) std::memcpy(&bits, &f->val, 4);
    return std::to_string(bits);
  }
  if (auto* d = dynamic_cast<pcNum::double_value*>(v)) {
    std::int64_t bits = 0x7FF8000000000000LL;
    if (!std::isnan(d->val)) std::memcpy(&bits, &d->val, 8);
    return std::to_string(bits);
  }
  return std::to_string(Int64Of(v));
}

const std::map<std::string, std::uint8_t> kBinary = {
    {"add", sb_plus}, {"sub", sb_minus}, {"mul", sb_mul}, {"div", sb_slash}, {"rem", sb_rem},
    {"and", sb_and},  {"or", sb_or},     {"xor", sb_xor}, {"shl", sb_shl},   {"shr", sb_sar},
    {"ushr", sb_shr}, {"eq", sb_equ},    {"ne", sb_neq},  {"lt", sb_lss},    {"le", sb_leq},
    {"gt", sb_gtr},   {"ge", sb_geq},
};

const std::map<std::string, struct_rec**> kConversions = {
    {"2b", &std_types.shortint_type}, {"2c", &std_types.uchar_type}, {"2s", &std_types.integer_type}, {"2i", &std_types.longint_type},
    {"2l", &std_types.longlongint_type}, {"2f", &std_types.real_type}, {"2d", &std_types.longreal_type},
};

// Folds one line of the table: "<kind><operation> a [b]".
std::string Fold(const std::string& line) {
  std::istringstream in(line);
  std::string op, a, b;
  in >> op >> a >> b;
  char kind = op[0];
  std::string name = op.substr(1);
  value_rec* x = Operand(kind, a);
  if (b.empty()) {
    if (name == "neg") {
      value_rec* r = NewValue(TypeOfKind(kind));
      r->unary(su_neg, x);
      return Show(r);
    }
    auto conv = kConversions.find(name);
    if (conv == kConversions.end()) return "unknown " + op;
    value_rec* r = NewValue(*conv->second);
    r->unary(su_conv, x);
    return Show(r);
  }
  auto bin = kBinary.find(name);
  if (bin == kBinary.end()) return "unknown " + op;
  bool shift = name == "shl" || name == "shr" || name == "ushr";
  value_rec* y = Operand(shift ? 'i' : kind, b);
  bool comparison = bin->second >= sb_equ && bin->second <= sb_geq;
  value_rec* r = NewValue(comparison ? BooleanType() : TypeOfKind(kind));
  r->binary(bin->second, x, y);
  return Show(r);
}

class FoldTest : public ModelTest {};

TEST_F(FoldTest, EveryOperationGivesTheJvmResult) {
  std::vector<std::string> expected = OracleLines("fold_expected.txt");
  NC_NEED(!expected.empty(), "no JVM results (javac/java missing at build time)");
  std::vector<std::string> ops;
  for (const std::string& line : ReadLines(kSourceDir + "fold_ops.txt"))
    if (!IsComment(line)) ops.push_back(line);
  ASSERT_EQ(ops.size(), expected.size());
  EXPECT_GE(ops.size(), 200u);
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(Fold(ops[i]), expected[i]) << ops[i];
}

TEST_F(FoldTest, FoldingIntoAnOperandUsesTheOperandsValue) {
  // The receiver may itself be an operand: every operation reads its
  // operands before it writes.
  auto* x = IntOf(std_types.longint_type, 7);
  x->binary(sb_mul, x, x);
  EXPECT_EQ(Int64Of(x), 49);
  auto* s = IntOf(std_types.longint_type, 3);
  s->binary(sb_shl, s, s);
  EXPECT_EQ(Int64Of(s), 24);
}

TEST_F(FoldTest, NarrowValuesShiftAsTheMachineShiftsThem) {
  // A value of 1 or 2 bytes shifts within its own width by the count
  // modulo 32 (the x86 shift of a byte or word register): what the folded
  // triad of a byte or short shift must give.
  struct Case {
    struct_rec** type;
    std::int64_t value;
    std::uint8_t op;
    std::int32_t count;
    std::int64_t want;
  };
  const Case cases[] = {
      {&std_types.integer_type, -32768, sb_shr, 4, 2048},     {&std_types.integer_type, -32768, sb_sar, 4, -2048},
      {&std_types.integer_type, -32768, sb_shl, 1, 0},        {&std_types.integer_type, 0x1234, sb_shl, 4, 0x2340},
      {&std_types.integer_type, -32768, sb_shr, 17, 0},       {&std_types.integer_type, -32768, sb_sar, 17, -1},
      {&std_types.integer_type, -32768, sb_sar, 33, -16384},  {&std_types.integer_type, 1, sb_shl, 32, 1},
      {&std_types.shortint_type, -128, sb_shr, 1, 64},        {&std_types.shortint_type, -128, sb_sar, 1, -64},
      {&std_types.shortint_type, 64, sb_shl, 1, -128},        {&std_types.shortint_type, -1, sb_shr, 9, 0},
      {&std_types.cardinal_type, 0x8001, sb_shr, 1, 0x4000},  {&std_types.cardinal_type, 0xFFFF, sb_shl, 8, 0xFF00},
      {&std_types.shortcard_type, 0x80, sb_shr, 7, 1},        {&std_types.uchar_type, 0xFFFF, sb_shr, 4, 0x0FFF},
      {&std_types.longcard_type, 0x80000000, sb_shr, 31, 1},  {&std_types.longint_type, -1, sb_shr, 33, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    value_rec* r = NewValue(*c.type);
    r->binary(c.op, IntOf(*c.type, c.value), IntOf(std_types.longint_type, c.count));
    EXPECT_EQ(Int64Of(r), c.want) << c.value << " op " << int{c.op} << " " << c.count;
  }
}

// The modified UTF-8 form of a string value, in the oracle's notation.
std::string Utf8Hex(const std::string& line) {
  std::vector<std::uint16_t> units;
  std::istringstream in(line);
  for (std::string u; in >> u;) units.push_back(static_cast<std::uint16_t>(std::stoul(u, nullptr, 16)));
  pcNum::string_value s;
  s.set_wide(units);
  std::vector<char> buffer(static_cast<std::size_t>(s.utf8_length()) + 1);
  s.to_text(buffer, 3);
  std::string hex;
  char b[4];
  for (std::size_t i = 0; i + 1 < buffer.size(); ++i) {
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(buffer[i]));
    if (!hex.empty()) hex += ' ';
    hex += b;
  }
  EXPECT_EQ(buffer.back(), '\0');
  return hex.empty() ? "-" : hex;
}

TEST_F(FoldTest, StringBytesAreWhatWriteUtfWrites) {
  std::vector<std::string> expected = OracleLines("utf_expected.txt");
  NC_NEED(!expected.empty(), "no JVM results (javac/java missing at build time)");
  std::vector<std::string> cases;
  for (const std::string& line : ReadLines(kSourceDir + "utf_cases.txt"))
    if (line.empty() || line[0] != '#') cases.push_back(line);
  ASSERT_EQ(cases.size(), expected.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(Utf8Hex(cases[i]), expected[i]) << cases[i];
}

}  // namespace
}  // namespace model_test
