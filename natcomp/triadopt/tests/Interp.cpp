#include "natcomp/triadopt/tests/Interp.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"

namespace interp {

std::string Outcome::Text() const {
  std::string s = kind + " value=" + std::to_string(value) + " code=" + std::to_string(code) + " log=[";
  for (std::int64_t x : log) s += std::to_string(x) + ",";
  s += "] outer=[";
  for (std::uint8_t b : outer) s += std::to_string(b) + ",";
  return s + "] " + detail;
}

namespace {

struct Stop {
  Outcome outcome;
};

std::uint64_t Norm(std::uint64_t bits, std::uint8_t cls, std::int32_t size) {
  if (cls == ir::tc_float) return size == 4 ? (bits & 0xFFFFFFFFu) : bits;
  if (size >= 8) return bits;
  std::uint64_t mask = (1ull << (8 * size)) - 1;
  bits &= mask;
  if (cls == ir::tc_int && ((bits >> (8 * size - 1)) & 1) != 0) bits |= ~mask;
  return bits;
}

double AsDouble(std::uint64_t bits, std::int32_t size) {
  if (size == 4) {
    float f;
    auto b = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &b, 4);
    return f;
  }
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// A NaN result is stored as Java's one NaN pattern: a Java program cannot
// tell NaNs apart (doubleToLongBits folds them), and the sign and payload
// that the host's arithmetic gives one depend on the order of the operands,
// which rewrites like b - a for -a + b may change.
std::uint64_t FromDouble(double d, std::int32_t size) {
  if (std::isnan(d)) return size == 4 ? 0x7FC00000u : 0x7FF8000000000000ull;
  if (size == 4) {
    auto f = static_cast<float>(d);
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
  }
  std::uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

std::int64_t JavaToInt(double d, std::int32_t size) {
  if (std::isnan(d)) return 0;
  if (size >= 8) {
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483648LL;
  return static_cast<std::int64_t>(d);
}

// Homes of at most 4 KB: a run touches no more of a large local (the
// descriptor locals of classes are the size of the largest descriptor).
constexpr std::int32_t kMaxHome = 4096;

std::vector<std::int64_t> Homes(const ir::Proc& p, std::int64_t& end) {
  std::vector<std::int64_t> homes;
  std::int64_t at = 64;
  for (std::int32_t l = 0; l < p.nLocals; ++l) {
    homes.push_back(at);
    at += (std::clamp(p.locals[static_cast<std::size_t>(l)].size, 1, kMaxHome) + 7) & ~7;
  }
  end = at;
  return homes;
}

// Run-time routines that the stand-ins know.
enum : std::int32_t {
  rt_clinit = 50,
  rt_new = 71,
  rt_new48 = 76,
  rt_newArray = 77,
  rt_newOpen24 = 78,
  rt_newOpen80 = 85,
  rt_newOpen = 86,
  rt_multiNew = 87,
};
constexpr std::uint64_t kInitClass = 1ull << 20;
constexpr std::int64_t kNegativeLength = 11;
constexpr std::int32_t kObjectBytes = 256;

class Machine {
public:
  Machine(ir::Proc& p, const Input& in) : p_(p), in_(in) {
    std::int64_t at = 0;
    home_ = Homes(p, at);
    mem_.assign(static_cast<std::size_t>(at + 64), 0);
    poison_.assign(mem_.size(), false);
    std::size_t pi = 0, oi = 0;
    for (std::int32_t l = 0; l < p.nLocals; ++l) {
      if (ir::IsParamLocal(p, l) && pi < in.params.size())
        Write(home_[static_cast<std::size_t>(l)], static_cast<std::uint64_t>(in.params[pi++]), Size(l));
      else if (ir::IsOuterLocal(p, l) && oi < in.outer.size())
        Write(home_[static_cast<std::size_t>(l)], static_cast<std::uint64_t>(in.outer[oi++]), Size(l));
    }
    for (const Input::Word& w : in.words) Write(home_[static_cast<std::size_t>(w.local)] + w.offset, static_cast<std::uint64_t>(w.value), 4);
    vars_.assign(static_cast<std::size_t>(std::max(p.nVars, 1)), std::nullopt);
  }

  Outcome Go() {
    try {
      Execute();
    } catch (Stop& s) {
      out_ = s.outcome;
    }
    if (in_.watch != nullptr && in_.watch->atEnd) in_.watch->atEnd();
    out_.log = log_;
    for (std::int32_t l = 0; l < p_.nLocals; ++l)
      if (ir::IsOuterLocal(p_, l))
        for (std::int32_t i = 0; i < Size(l); ++i)
          out_.outer.push_back(poison_[static_cast<std::size_t>(home_[static_cast<std::size_t>(l)] + i)]
                                   ? 0xEE
                                   : mem_[static_cast<std::size_t>(home_[static_cast<std::size_t>(l)] + i)]);
    return out_;
  }

private:
  [[noreturn]] static void End(const std::string& kind, std::uint64_t value = 0, std::int64_t code = 0,
                               std::string detail = {}) {
    Stop s;
    s.outcome.kind = kind;
    s.outcome.value = value;
    s.outcome.code = code;
    s.outcome.detail = std::move(detail);
    throw s;
  }

  // A home written with an undefined value reads undefined.
  std::optional<std::uint64_t> ReadOpt(std::int64_t addr, std::uint8_t cls, std::int32_t size) {
    if (addr < 0 || addr + size > static_cast<std::int64_t>(mem_.size())) End("trap", 0, -1, "bad address");
    Notify(addr, size, false);
    for (std::int32_t i = 0; i < size; ++i)
      if (poison_[static_cast<std::size_t>(addr + i)]) return std::nullopt;
    return Read(addr, cls, size);
  }
  void Notify(std::int64_t addr, std::int32_t size, bool write) {
    if (in_.watch != nullptr && in_.watch->access && now_ != nullptr) in_.watch->access(now_, addr, size, write);
  }
  void WriteOpt(std::int64_t addr, const std::optional<std::uint64_t>& v, std::int32_t size) {
    Notify(addr, size, true);
    Write(addr, v.value_or(0), size);
    for (std::int32_t i = 0; i < size; ++i) poison_[static_cast<std::size_t>(addr + i)] = !v;
  }
  std::uint64_t Read(std::int64_t addr, std::uint8_t cls, std::int32_t size) {
    if (addr < 0 || addr + size > static_cast<std::int64_t>(mem_.size())) End("trap", 0, -1, "bad address");
    std::uint64_t v = 0;
    std::memcpy(&v, &mem_[static_cast<std::size_t>(addr)], static_cast<std::size_t>(std::min(size, 8)));
    return Norm(v, cls, size);
  }
  void Write(std::int64_t addr, std::uint64_t v, std::int32_t size) {
    if (addr < 0 || addr + size > static_cast<std::int64_t>(mem_.size())) End("trap", 0, -1, "bad address");
    std::memcpy(&mem_[static_cast<std::size_t>(addr)], &v, static_cast<std::size_t>(std::min(size, 8)));
  }
  std::int64_t Home(std::int32_t l) const { return home_[static_cast<std::size_t>(l)]; }
  // The bytes of local l's home.
  std::int32_t Size(std::int32_t l) const { return std::min(p_.locals[static_cast<std::size_t>(l)].size, kMaxHome); }
  const ir::LocalType& Local(std::int32_t l) const { return p_.locals[static_cast<std::size_t>(l)]; }

  // The value of an operand that must be defined.
  std::uint64_t Value(const ir::Param* q) {
    std::optional<std::uint64_t> v = Maybe(q);
    if (!v) End("undefined", 0, q->index, "use of an undefined value");
    return *v;
  }
  // The value of an operand, none when it is undefined (an empty operand,
  // a variable or a home without a value).
  std::optional<std::uint64_t> Maybe(const ir::Param* q) {
    switch (q->kind) {
      case ir::pk_intconst: {
        pcK::value_rec* v = q->Value();
        return Norm(static_cast<std::uint64_t>(Calc::CalcToInt64(v, 8)), q->typeClass, q->size);
      }
      case ir::pk_realconst: return FromDouble(q->Value()->get_longreal(), q->size);
      case ir::pk_addr:
        if (q->index == ir::kNoLocal) End("unsupported", 0, 0, "address of an object");
        return static_cast<std::uint64_t>(Home(q->index) + q->offset);
      case ir::pk_local: return ReadOpt(Home(q->index), Local(q->index).typeClass, Size(q->index));
      case ir::pk_var: return vars_[static_cast<std::size_t>(q->index)];
      case ir::pk_proc: return static_cast<std::uint64_t>(q->index);
      case ir::pk_special:
        if (in_.special) return static_cast<std::uint64_t>(in_.special(q));
        return std::nullopt;
      default: return std::nullopt;
    }
  }

  void SetResult(const ir::Triade* t, std::optional<std::uint64_t> v) {
    if (t->tag == ir::tag_var) {
      if (static_cast<std::size_t>(t->res) >= vars_.size()) vars_.resize(static_cast<std::size_t>(t->res) + 1);
      vars_[static_cast<std::size_t>(t->res)] = v ? std::optional(Norm(*v, t->resClass, t->resSize)) : std::nullopt;
    } else if (t->tag == ir::tag_local) {
      const ir::LocalType& l = Local(t->res);
      WriteOpt(Home(t->res), v ? std::optional(Norm(*v, l.typeClass, l.size)) : std::nullopt, Size(t->res));
    }
  }
  // Whether every operand is defined; an undefined one makes the result
  // undefined for the triads that only compute a value.
  bool AllDefined(const ir::Triade* t) {
    for (const ir::Param* q : t->params)
      if (!Maybe(q)) return false;
    return true;
  }

  std::uint64_t Arith(const ir::Triade* t) {
    std::uint8_t c = t->resClass;
    std::int32_t s = t->resSize;
    auto operand = [&](std::int32_t i) { return Value(t->params[i]); };
    if (c == ir::tc_float) {
      double acc = 0;
      auto d = [&](std::int32_t i) { return AsDouble(operand(i), s); };
      auto round = [&](double x) { return s == 4 ? static_cast<double>(static_cast<float>(x)) : x; };
      switch (t->op) {
        case ir::o_add:
          for (std::int32_t i = 0; i < t->params.size(); ++i) {
            double x = d(i);
            acc = i == 0 ? (t->params[i]->opFlags == 1 ? -x : x) : round(t->params[i]->opFlags == 1 ? acc - x : acc + x);
          }
          return FromDouble(acc, s);
        case ir::o_mul:
          acc = d(0);
          for (std::int32_t i = 1; i < t->params.size(); ++i) acc = round(acc * d(i));
          return FromDouble(acc, s);
        case ir::o_sub: return FromDouble(round(d(0) - d(1)), s);
        case ir::o_neg: return FromDouble(-d(0), s);
        case ir::o_abs: return FromDouble(std::fabs(d(0)), s);
        case ir::o_slash: return FromDouble(round(d(0) / d(1)), s);
        case ir::o_rem: return FromDouble(std::fmod(d(0), d(1)), s);
        case ir::o_pow: return FromDouble(round(JavaPow(d(0), d(1))), s);
        case ir::o_exp: return FromDouble(round(std::exp(d(0))), s);
        case ir::o_asin: return FromDouble(round(std::asin(d(0))), s);
        case ir::o_acos: return FromDouble(round(std::acos(d(0))), s);
        case ir::o_ceil: return FromDouble(std::ceil(d(0)), s);
        case ir::o_floor: return FromDouble(std::floor(d(0)), s);
        default: End("unsupported", 0, t->op, "float opcode");
      }
    }
    auto sx = [&](std::uint64_t v) { return static_cast<std::int64_t>(Norm(v, ir::tc_int, s)); };
    auto ux = [&](std::uint64_t v) { return Norm(v, ir::tc_unsigned, s); };
    switch (t->op) {
      case ir::o_add: {
        std::uint64_t acc = 0;
        for (const ir::Param* q : t->params) acc = q->opFlags == 1 ? acc - Value(q) : acc + Value(q);
        return acc;
      }
      case ir::o_mul:
      case ir::o_and:
      case ir::o_or:
      case ir::o_xor: {
        std::uint64_t acc = operand(0);
        for (std::int32_t i = 1; i < t->params.size(); ++i) {
          std::uint64_t x = operand(i);
          acc = t->op == ir::o_mul ? acc * x : t->op == ir::o_and ? acc & x : t->op == ir::o_or ? acc | x : acc ^ x;
        }
        return acc;
      }
      case ir::o_hiword: return operand(0) >> 32;
      case ir::o_pair: return (operand(0) & 0xFFFFFFFFull) | (operand(1) << 32);
      case ir::o_bic: {
        std::uint64_t acc = operand(0);
        for (std::int32_t i = 1; i < t->params.size(); ++i) acc &= ~operand(i);
        return acc;
      }
      case ir::o_incl:
      case ir::o_excl: {
        // A bit number outside the set traps with code 1, as the optimiser
        // compiles it.
        std::uint64_t n = operand(1);
        if (n >= static_cast<std::uint64_t>(8 * s)) End("trap", 0, 1, "bit number out of range");
        return t->op == ir::o_incl ? operand(0) | (1ull << n) : operand(0) & ~(1ull << n);
      }
      case ir::o_sub: return operand(0) - operand(1);
      case ir::o_neg: return static_cast<std::uint64_t>(0) - operand(0);
      case ir::o_not: return operand(0) == 0 ? 1 : 0;
      case ir::o_abs: return sx(operand(0)) < 0 ? static_cast<std::uint64_t>(0) - operand(0) : operand(0);
      case ir::o_sgnext: return sx(operand(0)) < 0 ? ~static_cast<std::uint64_t>(0) : 0;
      case ir::o_div:
      case ir::o_mod:
      case ir::o_slash:
      case ir::o_rem: {
        if (c == ir::tc_unsigned) {
          std::uint64_t a = ux(operand(0)), b = ux(operand(1));
          if (b == 0) End("trap", 0, 6, "division by zero");
          return t->op == ir::o_div || t->op == ir::o_slash ? a / b : a % b;
        }
        std::int64_t a = sx(operand(0)), b = sx(operand(1));
        if (b == 0) End("trap", 0, 6, "division by zero");
        bool quotient = t->op == ir::o_div || t->op == ir::o_slash;
        if (b == -1) return quotient ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(a) : 0;
        std::int64_t q = a / b, r = a % b;
        // The floored forms round the quotient down and give the
        // remainder the divisor's sign.
        if ((t->op == ir::o_div || t->op == ir::o_mod) && r != 0 && ((r < 0) != (b < 0))) {
          --q;
          r += b;
        }
        return static_cast<std::uint64_t>(quotient ? q : r);
      }
      case ir::o_shl:
      case ir::o_shr:
      case ir::o_sar: {
        std::int32_t n = static_cast<std::int32_t>(Value(t->params[1]) & (s <= 4 ? 31u : 63u));
        if (t->op == ir::o_shl) return operand(0) << n;
        if (t->op == ir::o_sar) return static_cast<std::uint64_t>(sx(operand(0)) >> n);
        return ux(operand(0)) >> n;
      }
      default: End("unsupported", 0, t->op, "integer opcode");
    }
  }

  std::uint64_t Convert(const ir::Triade* t) {
    std::uint64_t v = Value(t->params[0]);
    std::uint8_t fc = t->opClass, tc = t->resClass;
    if (fc == ir::tc_float && tc == ir::tc_float) return FromDouble(AsDouble(v, t->opSize), t->resSize);
    if (fc == ir::tc_float) return static_cast<std::uint64_t>(JavaToInt(AsDouble(v, t->opSize), t->resSize));
    if (tc == ir::tc_float) {
      // One rounding, straight into the result's precision.
      if (t->resSize == 4) {
        float f = fc == ir::tc_unsigned ? static_cast<float>(v) : static_cast<float>(static_cast<std::int64_t>(v));
        return FromDouble(f, 4);
      }
      double d = fc == ir::tc_unsigned ? static_cast<double>(v) : static_cast<double>(static_cast<std::int64_t>(v));
      return FromDouble(d, t->resSize);
    }
    return v;
  }

  bool Compare(const ir::Triade* t, bool le) {
    std::uint64_t a = Value(t->params[0]), b = Value(t->params[1]);
    std::uint8_t c = t->opClass;
    if (c == ir::tc_float) {
      double x = AsDouble(a, t->opSize), y = AsDouble(b, t->opSize);
      return le ? x <= y : x == y;
    }
    if (!le) return Norm(a, c, t->opSize) == Norm(b, c, t->opSize);
    bool unsignedCompare = c == ir::tc_unsigned || c == ir::tc_ref || (t->flags & (1ull << 30)) != 0;
    if (unsignedCompare) return Norm(a, ir::tc_unsigned, t->opSize) <= Norm(b, ir::tc_unsigned, t->opSize);
    return static_cast<std::int64_t>(a) <= static_cast<std::int64_t>(b);
  }

  // The successor of an o_case: the range that holds the selector, else the
  // default (the successor after the ranges).
  std::int32_t CaseTarget(const ir::Triade* t) {
    const bool unsignedCase = t->opClass == ir::tc_unsigned;
    auto key = [&](std::uint64_t v) {
      std::uint64_t x = Norm(v, t->opClass, t->opSize);
      return unsignedCase ? static_cast<__int128>(x) : static_cast<__int128>(static_cast<std::int64_t>(x));
    };
    const __int128 x = key(Value(t->params[0]));
    const std::int32_t ranges = t->params.size() / 2;
    for (std::int32_t i = 0; i < ranges; ++i)
      if (key(Value(t->params[2 * i + 1])) <= x && x <= key(Value(t->params[2 * i + 2]))) return i;
    if (p_.nodes[static_cast<std::size_t>(t->node)].nSucc > ranges) return ranges;
    End("trap", 0, -2, "no range of the case holds the selector");
  }

  // A counted loop's entry test (o_for: the start) or step (o_forend: the
  // value plus the step) as the source language counts: the loop goes on
  // (successor 0) while the value has not passed the limit, the stepped
  // value compared without overflow.  A one-way o_for always enters.
  std::int32_t CountedLoop(const ir::Triade* t) {
    auto key = [&](std::uint64_t v) {
      std::uint64_t x = Norm(v, t->resClass, t->resSize);
      return t->resClass == ir::tc_unsigned ? static_cast<__int128>(x)
                                            : static_cast<__int128>(static_cast<std::int64_t>(x));
    };
    const std::uint64_t value = Value(t->params[0]);
    const __int128 step = static_cast<std::int64_t>(Norm(Value(t->params[2]), ir::tc_int, t->resSize));
    const __int128 next = key(value) + (t->op == ir::o_forend ? step : 0);
    const __int128 limit = key(Value(t->params[1]));
    SetResult(t, static_cast<std::uint64_t>(next));
    if (t->op == ir::o_for && p_.nodes[static_cast<std::size_t>(t->node)].nSucc == 1) return 0;
    return (step > 0 ? next <= limit : next >= limit) ? 0 : 1;
  }

  void Throw(const ir::Triade* t, std::int64_t code) {
    if ((t->flags & (1ull << 18)) == 0 && jumpTriad_ != nullptr) throw Jump{};
    End("trap", 0, code);
  }
  struct Jump {};

  // ---- allocation and class initialisation

  // A new zeroed block of the size; its address.
  std::int64_t Allocate(std::int64_t bytes) {
    std::int64_t at = (static_cast<std::int64_t>(mem_.size()) + 7) & ~std::int64_t{7};
    mem_.resize(static_cast<std::size_t>(at + bytes), 0);
    poison_.resize(mem_.size(), false);
    return at;
  }
  std::int64_t Special(const ir::Param* q) {
    if (!in_.special) End("unsupported", 0, 0, "special operand");
    return in_.special(q);
  }
  void ClassInit(std::int64_t desc, bool always) {
    if (!always && Read(desc + 20, ir::tc_int, 4) != 0) return;
    log_.push_back(5000);
    log_.push_back(desc);
    Write(desc + 20, 1, 4);
  }
  std::int64_t NewObject(std::int64_t desc) {
    std::int64_t at = Allocate(kObjectBytes + 8) + 8;
    Write(at - 4, static_cast<std::uint64_t>(desc), 4);
    return at;
  }
  // An array of the lengths (the outer ones of dims dimensions); inner
  // arrays for every length given, elements of at most 8 bytes.
  std::int64_t NewArray(const ir::Triade* t, std::int64_t desc, std::int64_t dims,
                        const std::vector<std::int64_t>& lengths, std::size_t level = 0) {
    if (level == 0)
      for (std::int64_t n : lengths)
        if (static_cast<std::int32_t>(n) < 0) Throw(t, kNegativeLength);
    std::int64_t n = static_cast<std::int32_t>(lengths.at(level));
    if (n > 1000000) End("limit", 0, 0, "array too long");
    std::int64_t at = Allocate(16 + 8 * std::max<std::int64_t>(n, 1)) + 8;
    Write(at - 4, static_cast<std::uint64_t>(desc), 4);
    Write(at + 8, static_cast<std::uint64_t>(n), 4);
    if (level + 1 < lengths.size() && level + 1 < static_cast<std::size_t>(dims))
      for (std::int64_t k = 0; k < n; ++k)
        Write(at + 16 + 4 * k, static_cast<std::uint64_t>(NewArray(t, desc, dims, lengths, level + 1)), 4);
    return at;
  }
  std::uint64_t Allocation(const ir::Triade* t) {
    std::int64_t desc = Special(t->params[1]);
    if (t->op == ir::o_new) {
      if ((t->flags & kInitClass) != 0) ClassInit(desc, false);
      return static_cast<std::uint64_t>(NewObject(desc));
    }
    std::vector<std::int64_t> lengths;
    for (std::int32_t i = 3; i < t->params.size(); ++i) lengths.push_back(static_cast<std::int64_t>(Value(t->params[i])));
    return static_cast<std::uint64_t>(NewArray(t, desc, static_cast<std::int64_t>(Value(t->params[2])), lengths));
  }
  std::uint64_t Routine(const ir::Triade* t, std::int32_t routine) {
    auto arg = [&](std::int32_t i) { return static_cast<std::int64_t>(Value(t->params[i])); };
    if (routine == rt_clinit) {
      ClassInit(arg(1), true);
      return 0;
    }
    if (routine >= rt_new && routine <= rt_new48) {
      ClassInit(arg(1), false);
      return static_cast<std::uint64_t>(NewObject(arg(1)));
    }
    if (routine == rt_newArray) return static_cast<std::uint64_t>(NewArray(t, arg(1), 1, {arg(2)}));
    if (routine == rt_newOpen24) return static_cast<std::uint64_t>(NewArray(t, arg(1), 1, {0}));
    if (routine > rt_newOpen24 && routine <= rt_newOpen80) return static_cast<std::uint64_t>(NewArray(t, arg(1), 1, {arg(2)}));
    if (routine == rt_newOpen) {
      std::vector<std::int64_t> lengths;
      for (std::int32_t i = 0; i < arg(3); ++i) lengths.push_back(arg(4 + i));
      return static_cast<std::uint64_t>(NewArray(t, arg(1), arg(2), lengths));
    }
    if (routine == rt_multiNew) {
      // Per object: its descriptor; per array: dimensions, descriptor,
      // the number of lengths, the lengths.
      std::int32_t k = 3;
      for (std::int64_t slot = 0; slot < arg(2); ++slot) {
        std::int64_t ref;
        if (t->params[k]->kind == ir::pk_intconst) {
          std::vector<std::int64_t> lengths;
          for (std::int32_t i = 0; i < arg(k + 2); ++i) lengths.push_back(arg(k + 3 + i));
          ref = NewArray(t, arg(k + 1), arg(k), lengths);
          k += 3 + static_cast<std::int32_t>(lengths.size());
        } else {
          ref = NewObject(arg(k));
          k += 1;
        }
        Write(arg(1) + 4 * slot, static_cast<std::uint64_t>(ref), 4);
      }
      return 0;
    }
    End("unsupported", 0, routine, "run-time routine");
  }

  std::uint64_t Call(const ir::Triade* t) {
    const auto proc = static_cast<std::int32_t>(Value(t->params[0]));
    if (auto r = in_.routines.find(proc); r != in_.routines.end()) return Routine(t, r->second);
    std::vector<std::uint64_t> args;
    for (std::int32_t i = 1; i < t->params.size(); ++i) args.push_back(Value(t->params[i]));
    if (t->params.size() == 1 && !pushed_.empty()) {
      for (std::size_t i = 0; i < pushed_.size(); ++i) {
        if (!pushed_[i]) End("unsupported", 0, 0, "an argument without its push");
        args.push_back(*pushed_[i]);
      }
    }
    pushed_.clear();
    if (in_.call) {
      CallResult r = in_.call(proc, args);
      if (r.handled) {
        if (r.trap) Throw(t, r.code);
        return r.value;
      }
    }
    switch (proc) {
      case kObserve: {
        std::uint64_t sum = 0;
        log_.push_back(1000 + static_cast<std::int64_t>(args.size()));
        for (std::uint64_t a : args) {
          log_.push_back(static_cast<std::int64_t>(a));
          sum += a;
        }
        for (std::int32_t l = 0; l < p_.nLocals; ++l) {
          bool aggregate = (Local(l).typeClass == ir::tc_rec || Local(l).typeClass == ir::tc_arr) && !ir::IsOuterLocal(p_, l);
          if (!ir::IsOuterLocal(p_, l) && !aggregate) continue;
          Notify(Home(l), Size(l), false);
          for (std::int32_t i = 0; i < Size(l); ++i) {
            if (poison_[static_cast<std::size_t>(Home(l) + i)]) End("undefined", 0, l, "a call reads an undefined home");
            log_.push_back(mem_[static_cast<std::size_t>(Home(l) + i)]);
          }
        }
        return 7 * sum + 1;
      }
      case kPoke: {
        std::optional<std::uint64_t> home = ReadOpt(static_cast<std::int64_t>(args.at(0)), ir::tc_int, 4);
        if (!home) End("undefined", 0, 0, "poke reads an undefined home");
        auto v = static_cast<std::int64_t>(*home);
        log_.push_back(2000);
        log_.push_back(v);
        WriteOpt(static_cast<std::int64_t>(args.at(0)), static_cast<std::uint64_t>(3 * v + 1), 4);
        return static_cast<std::uint64_t>(v);
      }
      case kSetjmp:
        jumpTriad_ = t;
        return 0;
      case kThrowIf:
        log_.push_back(4000);
        if ((args.at(0) & 1) != 0) Throw(t, 99);
        return args.at(0);
      case kClobber:
        ++clobbers_;
        for (std::int32_t l = 0; l < p_.nLocals; ++l)
          if (ir::IsOuterLocal(p_, l)) WriteOpt(Home(l), static_cast<std::uint64_t>(clobbers_ * 11 + l), Size(l));
        return 0;
      default: End("unsupported", 0, 0, "unknown procedure");
    }
  }

  void Execute() {
    std::int32_t n = 0;
    std::int32_t fromArc = -1;
    const ir::Triade* start = nullptr;
    std::int32_t entries = 0;
    for (;;) {
      const ir::NodeType& node = p_.nodes[static_cast<std::size_t>(n)];
      const ir::Triade* t = start != nullptr ? start : node.first;
      if (start == nullptr) {
        if (++entries > in_.maxNodes) End("limit");
        // The fi triads at the head take their values at once.
        std::vector<std::pair<const ir::Triade*, std::optional<std::uint64_t>>> fis;
        for (; t != nullptr && t->op == ir::o_fi; t = t->next) {
          std::int32_t j = fromArc < 0 ? -1 : ControlGraph::PredIndex(p_, fromArc);
          if (j < 0 || j >= t->params.size()) End("unsupported", 0, 0, "fi in the entry");
          fis.emplace_back(t, Maybe(t->params[j]));
        }
        for (auto& [fi, v] : fis) SetResult(fi, v);
      }
      start = nullptr;
      std::int32_t next = -1;
      try {
        for (; t != nullptr && next < 0; t = t->next) next = Step(t);
      } catch (Jump&) {
        // Back to the setjmp point, which now answers 1.
        const ir::Triade* j = jumpTriad_;
        SetResult(j, 1);
        n = j->node;
        start = j->next;
        if (start == nullptr) End("unsupported", 0, 0, "setjmp ends its node");
        continue;
      }
      if (next < 0) End("unsupported", 0, 0, "node without an end");
      fromArc = node.succArcs[static_cast<std::size_t>(next)];
      n = node.succs[static_cast<std::size_t>(next)];
    }
  }

  // Runs t; the successor position when t ends the node, else -1.
  std::int32_t Step(const ir::Triade* t) {
    now_ = t;
    if (in_.watch != nullptr && in_.watch->beforeTriad && t->op != ir::o_fi)
      in_.watch->beforeTriad(t, [this](const ir::Param* q) { return Maybe(q); });
    switch (t->op) {
      case ir::o_fi: return -1;  // taken at the node's entry
      case ir::o_assign:
      case ir::o_cast: SetResult(t, Maybe(t->params[0])); return -1;
      case ir::o_conv: SetResult(t, AllDefined(t) ? std::optional(Convert(t)) : std::nullopt); return -1;
      case ir::o_add:
      case ir::o_mul:
      case ir::o_pow:
      case ir::o_exp:
      case ir::o_asin:
      case ir::o_acos:
      case ir::o_ceil:
      case ir::o_floor:
      case ir::o_and:
      case ir::o_or:
      case ir::o_xor:
      case ir::o_slash:
      case ir::o_rem:
      case ir::o_hiword:
      case ir::o_pair:
      case ir::o_shl:
      case ir::o_shr:
      case ir::o_sar:
      case ir::o_div:
      case ir::o_mod:
      case ir::o_bic:
      case ir::o_incl:
      case ir::o_excl:
      case ir::o_sub:
      case ir::o_neg:
      case ir::o_not:
      case ir::o_abs:
      case ir::o_sgnext: SetResult(t, AllDefined(t) ? std::optional(Arith(t)) : std::nullopt); return -1;
      case ir::o_seleq:
      case ir::o_selle:
        SetResult(t, Maybe(t->params[Compare(t, t->op == ir::o_selle) ? 2 : 3]));
        return -1;
      case ir::o_load: SetResult(t, ReadOpt(Home(t->params[0]->index), t->resClass, t->resSize)); return -1;
      case ir::o_store: WriteOpt(Home(t->res), Maybe(t->params[0]), Size(t->res)); return -1;
      case ir::o_loadmem:
        SetResult(t, ReadOpt(static_cast<std::int64_t>(Value(t->params[0])), t->resClass, t->resSize));
        return -1;
      case ir::o_storemem:
        WriteOpt(static_cast<std::int64_t>(Value(t->params[0])), Maybe(t->params[1]), t->resSize);
        return -1;
      case ir::o_call: SetResult(t, Call(t)); return -1;
      case ir::o_new:
      case ir::o_newarr: SetResult(t, Allocation(t)); return -1;
      case ir::o_allocbuf: SetResult(t, 0); return -1;
      case ir::o_clinit: ClassInit(Special(t->params[0]), false); return -1;
      case ir::o_getfield:
        SetResult(t, ReadOpt(static_cast<std::int64_t>(Value(t->params[0])) + Special(t->params[1]), t->resClass,
                             t->resSize));
        return -1;
      case ir::o_putfield:
        WriteOpt(static_cast<std::int64_t>(Value(t->params[0])) + Special(t->params[1]), Maybe(t->params[2]),
                 t->resSize);
        return -1;
      case ir::o_chkge:
      case ir::o_chklt:
      case ir::o_chkeq:
      case ir::o_chkgeu: {
        bool uns = t->op == ir::o_chkgeu || t->opClass == ir::tc_unsigned;
        std::uint64_t ua = Norm(Value(t->params[0]), uns ? ir::tc_unsigned : ir::tc_int, t->opSize);
        std::uint64_t ub = Norm(Value(t->params[1]), uns ? ir::tc_unsigned : ir::tc_int, t->opSize);
        auto a = static_cast<std::int64_t>(ua), b = static_cast<std::int64_t>(ub);
        bool ge = uns ? ua >= ub : a >= b;
        bool fails = t->op == ir::o_chklt ? !ge : t->op == ir::o_chkeq ? ua == ub : ge;
        // The code of the trap a failing check becomes when the optimiser
        // proves it fails: 6 with flag bit 7, 0 with bit 5, else 1.
        if (fails) Throw(t, (t->flags & (1ull << 7)) != 0 ? 6 : (t->flags & (1ull << 5)) != 0 ? 0 : 1);
        return -1;
      }
      case ir::o_chknil:
        if (Value(t->params[0]) == 0) Throw(t, 20);
        return -1;
      case ir::o_trap: End("trap", 0, static_cast<std::int64_t>(Value(t->params[0])));
      case ir::o_halt: End("halt");
      case ir::o_ret:
      case ir::o_retval: End("ret", t->params.empty() ? 0 : Value(t->params[0]));
      case ir::o_barrier: return -1;
      case ir::o_push: {
        auto k = static_cast<std::size_t>(t->aux1);
        if (pushed_.size() <= k) pushed_.resize(k + 1);
        pushed_[k] = Value(t->params[0]);
        return -1;
      }
      case ir::o_copy: {
        auto from = static_cast<std::int64_t>(Value(t->params[0]));
        auto to = static_cast<std::int64_t>(Value(t->params[1]));
        auto count = static_cast<std::int32_t>(Value(t->params[2]));
        for (std::int32_t i = 0; i < count; ++i) WriteOpt(to + i, ReadOpt(from + i, ir::tc_unsigned, 1), 1);
        return -1;
      }
      case ir::o_goto: return 0;
      case ir::o_ifeq: return Compare(t, false) ? 0 : 1;
      case ir::o_ifle: return Compare(t, true) ? 0 : 1;
      case ir::o_ifodd: return (Value(t->params[0]) & 1) != 0 ? 0 : 1;
      case ir::o_iftest: return (Value(t->params[0]) & ~Value(t->params[1]) & Norm(~0ull, ir::tc_unsigned, t->opSize)) == 0 ? 0 : 1;
      case ir::o_ifbit: {
        // A bit number outside the value traps (the optimiser compiles such
        // a test into a trap with code 1).
        std::uint64_t n = Value(t->params[0]);
        if (n >= static_cast<std::uint64_t>(8 * t->opSize)) End("trap", 0, 1, "bit number out of range");
        return ((Value(t->params[1]) >> n) & 1) != 0 ? 0 : 1;
      }
      case ir::o_case: return CaseTarget(t);
      case ir::o_for:
      case ir::o_forend: return CountedLoop(t);
      default: End("unsupported", 0, t->op, "opcode");
    }
  }

  ir::Proc& p_;
  const Input& in_;
  std::vector<std::int64_t> home_;
  std::vector<std::uint8_t> mem_;
  std::vector<bool> poison_;
  std::vector<std::optional<std::uint64_t>> vars_;
  std::vector<std::int64_t> log_;
  const ir::Triade* jumpTriad_ = nullptr;
  const ir::Triade* now_ = nullptr;
  std::int64_t clobbers_ = 0;
  std::vector<std::optional<std::uint64_t>> pushed_;  // arguments pushed for the next call
  Outcome out_;
};

}  // namespace

Outcome Run(ir::Proc& p, const Input& in) { return Machine(p, in).Go(); }

double JavaPow(double x, double y) {
  // Java answers NaN where C answers 1: a NaN exponent, and 1 or -1 raised
  // to an infinity.
  if (std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(y) && std::fabs(x) == 1.0) return std::numeric_limits<double>::quiet_NaN();
  return std::pow(x, y);
}

std::int64_t HomeOf(const ir::Proc& p, std::int32_t l) {
  std::int64_t end = 0;
  return Homes(p, end)[static_cast<std::size_t>(l)];
}

}  // namespace interp
