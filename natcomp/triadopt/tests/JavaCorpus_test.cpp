// The simplifier against Java: the methods of tests/java/SimplifyCorpus
// (compiled by ecj -1.4 at build time) are turned into triad graphs by a
// small translator of their bytecode, made SSA, simplified by the pass
// sequence, and run by the test interpreter for every argument that java
// ran them with; each result must be what java printed.
//
// The translator knows the instructions of the corpus's static methods on
// int, long, short, double, float and reference values: constants, locals,
// arithmetic, conversions, comparisons and branches, returns.  JVM locals
// and stack slots become locals of the procedure (one per slot and type);
// the floating and long comparisons give -1, 0 or 1 through selects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/tests/SimplifyFixture.h"

namespace triadopt_test {
namespace {

// ---------------------------------------------------------------------------
// The class file: the constant pool and the code of each method.

struct Method {
  std::string name, descriptor;
  std::vector<std::uint8_t> code;
};

class ClassFile {
public:
  explicit ClassFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes_.size() < 10) return;
    at_ = 8;
    std::uint16_t count = U2();
    pool_.resize(count);
    for (std::uint16_t i = 1; i < count; ++i) {
      Entry& e = pool_[i];
      e.tag = U1();
      switch (e.tag) {
        case 1: {
          std::uint16_t n = U2();
          e.text.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
          at_ += n;
          break;
        }
        case 3:
        case 4: e.bits = U4(); break;
        case 5:
        case 6:
          e.bits = static_cast<std::uint64_t>(U4()) << 32;
          e.bits |= U4();
          ++i;
          break;
        case 7:
        case 8:
        case 16: e.a = U2(); break;
        case 15:
          U1();
          e.a = U2();
          break;
        default:
          e.a = U2();
          e.b = U2();
          break;
      }
    }
    at_ += 6;
    std::uint16_t interfaces = U2();
    at_ += 2 * interfaces;
    for (std::uint16_t f = U2(); f > 0; --f) {
      at_ += 6;
      SkipAttributes();
    }
    for (std::uint16_t m = U2(); m > 0; --m) {
      at_ += 2;
      Method method;
      method.name = pool_[U2()].text;
      method.descriptor = pool_[U2()].text;
      for (std::uint16_t a = U2(); a > 0; --a) {
        std::string name = pool_[U2()].text;
        std::uint32_t length = U4();
        std::size_t end = at_ + length;
        if (name == "Code") {
          at_ += 4;
          std::uint32_t n = U4();
          method.code.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        }
        at_ = end;
      }
      methods.push_back(method);
    }
  }

  struct Entry {
    std::uint8_t tag = 0;
    std::string text;
    std::uint64_t bits = 0;
    std::uint16_t a = 0, b = 0;
  };
  const Entry& Pool(std::uint16_t i) const { return pool_.at(i); }
  std::vector<Method> methods;

private:
  std::uint8_t U1() { return bytes_.at(at_++); }
  std::uint16_t U2() {
    std::uint16_t hi = U1();
    return static_cast<std::uint16_t>(hi << 8 | U1());
  }
  std::uint32_t U4() {
    std::uint32_t hi = U2();
    return hi << 16 | U2();
  }
  void SkipAttributes() {
    for (std::uint16_t a = U2(); a > 0; --a) {
      at_ += 2;
      at_ += U4();
    }
  }
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  std::vector<Entry> pool_;
};

// ---------------------------------------------------------------------------
// Bytecode to triads.

// A JVM value's type: I int, J long, F float, D double, A reference.
using Kind = char;

class CorpusTest : public SimplifyTest {
public:
  // Builds the method's graph; FALSE when it uses an instruction the
  // translator does not know.
  bool Translate(const ClassFile& cls, const Method& m) {
    Fresh();
    params_.clear();
    locals_.clear();
    before_.clear();
    slots_.clear();
    widened_.clear();
    paramKinds_.clear();
    code_ = &m.code;
    cls_ = &cls;
    // Parameters.
    std::int32_t slot = 0;
    for (std::size_t i = 1; m.descriptor[i] != ')'; ++i) {
      Kind k = m.descriptor[i];
      if (k == 'L') {
        i = m.descriptor.find(';', i);
        k = 'A';
      }
      Kind stored = k == 'S' || k == 'B' || k == 'C' || k == 'Z' ? 'I' : k;
      auto [c, s] = TypeOf(k == 'S' ? 'S' : stored);
      std::string name = "p" + std::to_string(slot);
      std::int32_t l = Param(name.c_str(), c, s);
      if (k == 'S') {
        // A short argument arrives widened, as in a JVM slot.
        slots_[{'S', slot}] = l;
      } else {
        slots_[{stored, slot}] = l;
      }
      paramKinds_.push_back(k);
      slot += stored == 'J' || stored == 'D' ? 2 : 1;
    }
    ret_ = TypeOf(m.descriptor.back() == 'V' ? 'I' : m.descriptor.back());
    // Leaders.
    std::map<std::int32_t, std::int32_t> node;
    ControlGraph::AddNode(P());  // node 0: the entry, no arc enters it
    std::vector<std::int32_t> leaders{0};
    for (std::size_t pc = 0; pc < m.code.size();) {
      std::uint8_t op = m.code[pc];
      std::int32_t len = Length(op);
      if (len < 0) return false;
      if (IsBranch(op)) {
        leaders.push_back(static_cast<std::int32_t>(pc) + S2(pc + 1));
        leaders.push_back(static_cast<std::int32_t>(pc) + 3);
      } else if (IsReturn(op)) {
        leaders.push_back(static_cast<std::int32_t>(pc) + 1);
      }
      pc += static_cast<std::size_t>(len);
    }
    for (std::int32_t l : leaders)
      if (l < static_cast<std::int32_t>(m.code.size()) && !node.count(l)) node[l] = ControlGraph::AddNode(P());
    Goto(0, node[0]);
    // Translation, block by block in address order, with the stack's
    // types carried along branches.
    std::map<std::int32_t, std::vector<Kind>> entry;
    std::vector<Kind> stack;
    std::int32_t cur = node[0];
    bool open = true;
    for (std::size_t pc = 0; pc < m.code.size();) {
      auto at = static_cast<std::int32_t>(pc);
      if (node.count(at) && at != 0) {
        if (open) Goto(cur, node[at]);
        if (!open && entry.count(at)) stack = entry[at];
        cur = node[at];
        open = true;
      }
      std::uint8_t op = m.code[pc];
      if (!Instruction(cur, at, op, stack, node, entry, open)) return false;
      pc += static_cast<std::size_t>(Length(op));
    }
    // The slots are all known now: the heap pseudo-locals follow them.
    FinishLocals();
    return true;
  }

private:
  static std::pair<std::uint8_t, std::uint8_t> TypeOf(Kind k) {
    switch (k) {
      case 'J': return {ir::tc_int, 8};
      case 'D': return {ir::tc_float, 8};
      case 'F': return {ir::tc_float, 4};
      case 'A': return {ir::tc_ref, 4};
      case 'S': return {ir::tc_int, 2};
      default: return {ir::tc_int, 4};
    }
  }
  std::int32_t S2(std::size_t at) const {
    return static_cast<std::int16_t>((*code_)[at] << 8 | (*code_)[at + 1]);
  }
  static bool IsBranch(std::uint8_t op) { return (op >= 0x99 && op <= 0xA7) || op == 0xC6 || op == 0xC7; }
  static bool IsReturn(std::uint8_t op) { return op >= 0xAC && op <= 0xB1; }
  static std::int32_t Length(std::uint8_t op) {
    if (op <= 0x0F) return 1;                        // constants
    if (op == 0x10 || op == 0x12) return 2;          // bipush, ldc
    if (op == 0x11 || op == 0x13 || op == 0x14) return 3;
    if (op >= 0x15 && op <= 0x19) return 2;          // loads
    if (op >= 0x1A && op <= 0x2D) return 1;
    if (op >= 0x36 && op <= 0x3A) return 2;          // stores
    if (op >= 0x3B && op <= 0x4E) return 1;
    if (op == 0x57 || op == 0x59) return 1;          // pop, dup
    if (op >= 0x60 && op <= 0x83) return 1;          // arithmetic
    if (op == 0x84) return 3;                        // iinc
    if (op >= 0x85 && op <= 0x98) return 1;          // conversions, compares
    if (IsBranch(op)) return 3;
    if (IsReturn(op)) return 1;
    return -1;
  }

  // The local of a JVM local slot or stack depth of the type.
  std::int32_t Slot(char space, Kind k, std::int32_t n) {
    Kind key = k == 'S' ? 'S' : k;
    auto it = slots_.find({space == 'l' ? key : static_cast<char>(key + 32), n});
    if (it != slots_.end()) return it->second;
    auto [c, s] = TypeOf(k);
    std::string name = std::string(1, space) + std::to_string(n) + k;
    std::int32_t l = AddLocal(name.c_str(), c, s);
    slots_[{space == 'l' ? key : static_cast<char>(key + 32), n}] = l;
    return l;
  }
  std::int32_t Top(const std::vector<Kind>& st, std::int32_t down = 0) {
    std::int32_t d = static_cast<std::int32_t>(st.size()) - 1 - down;
    return Slot('s', st[static_cast<std::size_t>(d)], d);
  }
  std::int32_t Push(std::vector<Kind>& st, Kind k) {
    st.push_back(k);
    return Top(st);
  }
  // dst := op(operands) of the type.
  ir::Triade* Emit(std::int32_t n, std::uint8_t op, std::int32_t dst, std::vector<Opnd> ops, std::uint8_t opCls = 0xFF,
                   std::uint8_t opSize = 0xFF) {
    const ir::LocalType& loc = P().locals[static_cast<std::size_t>(dst)];
    ir::Triade* t = Def(op, dst, static_cast<std::int32_t>(ops.size()), loc.typeClass, static_cast<std::uint8_t>(loc.size));
    if (opCls != 0xFF) t->opClass = opCls;
    if (opSize != 0xFF) t->opSize = opSize;
    for (std::size_t i = 0; i < ops.size(); ++i) Fill(t->params[static_cast<std::int32_t>(i)], ops[i]);
    return PutBeforeEnd(n, t);
  }
  Opnd Const(Kind k, std::int64_t bits) {
    if (k == 'D') {
      double d;
      std::memcpy(&d, &bits, 8);
      return R(d, 8);
    }
    if (k == 'F') {
      float f;
      auto w = static_cast<std::uint32_t>(bits);
      std::memcpy(&f, &w, 4);
      return R(f, 4);
    }
    return I(bits, k == 'J' ? 8 : 4);
  }
  // The ends of the node: a branch op(a, b) taking `target` when it holds
  // (first successor, or second with `negate`).
  void Branch(std::int32_t n, std::uint8_t op, Kind k, Opnd a, Opnd b, std::int32_t target, std::int32_t fall,
              bool negate) {
    auto [c, s] = TypeOf(k);
    ir::Triade* t = Plain(op, 2, c, s);
    Fill(t->params[0], a);
    Fill(t->params[1], b);
    Put(n, t);
    Arc(n, negate ? fall : target);
    Arc(n, negate ? target : fall);
  }

  bool Instruction(std::int32_t n, std::int32_t pc, std::uint8_t op, std::vector<Kind>& st,
                   std::map<std::int32_t, std::int32_t>& node, std::map<std::int32_t, std::vector<Kind>>& entry,
                   bool& open) {
    const std::vector<std::uint8_t>& code = *code_;
    auto u1 = [&](std::int32_t at) { return code[static_cast<std::size_t>(at)]; };
    auto pop = [&]() {
      std::int32_t l = Top(st);
      st.pop_back();
      return l;
    };
    auto kindAt = [](std::uint8_t base, std::uint8_t op) { return "IJFDA"[(op - base) / 4]; };
    if (op == 0x01) {  // aconst_null
      ir::Triade* t = Emit(n, ir::o_assign, Push(st, 'A'), {Opnd{}});
      ir::ParZero(t->params[0]);
      return true;
    }
    if (op >= 0x02 && op <= 0x08) return Emit(n, ir::o_assign, Push(st, 'I'), {I(op - 3)}), true;
    if (op == 0x09 || op == 0x0A) return Emit(n, ir::o_assign, Push(st, 'J'), {I(op - 9, 8)}), true;
    if (op >= 0x0B && op <= 0x0D) return Emit(n, ir::o_assign, Push(st, 'F'), {R(op - 0x0B, 4)}), true;
    if (op == 0x0E || op == 0x0F) return Emit(n, ir::o_assign, Push(st, 'D'), {R(op - 0x0E, 8)}), true;
    if (op == 0x10) return Emit(n, ir::o_assign, Push(st, 'I'), {I(static_cast<std::int8_t>(u1(pc + 1)))}), true;
    if (op == 0x11) return Emit(n, ir::o_assign, Push(st, 'I'), {I(S2(static_cast<std::size_t>(pc) + 1))}), true;
    if (op == 0x12 || op == 0x13 || op == 0x14) {
      std::uint16_t i = op == 0x12 ? u1(pc + 1) : static_cast<std::uint16_t>(S2(static_cast<std::size_t>(pc) + 1));
      const ClassFile::Entry& e = cls_->Pool(i);
      Kind k = e.tag == 3 ? 'I' : e.tag == 4 ? 'F' : e.tag == 5 ? 'J' : e.tag == 6 ? 'D' : 0;
      if (k == 0) return false;
      std::int64_t bits = k == 'I' ? static_cast<std::int32_t>(e.bits) : static_cast<std::int64_t>(e.bits);
      return Emit(n, ir::o_assign, Push(st, k), {Const(k, bits)}), true;
    }
    if (op >= 0x15 && op <= 0x19) {  // xload n
      Kind k = "IJFDA"[op - 0x15];
      std::int32_t from = SlotOfLocal(k, u1(pc + 1));
      return Emit(n, ir::o_assign, Push(st, k), {L(from)}), true;
    }
    if (op >= 0x1A && op <= 0x2D) {  // xload_n
      Kind k = kindAt(0x1A, op);
      std::int32_t from = SlotOfLocal(k, (op - 0x1A) % 4);
      return Emit(n, ir::o_assign, Push(st, k), {L(from)}), true;
    }
    if (op >= 0x36 && op <= 0x3A) {
      Kind k = "IJFDA"[op - 0x36];
      std::int32_t v = pop();
      return Emit(n, ir::o_assign, Slot('l', k, u1(pc + 1)), {L(v)}), true;
    }
    if (op >= 0x3B && op <= 0x4E) {
      Kind k = kindAt(0x3B, op);
      std::int32_t v = pop();
      return Emit(n, ir::o_assign, Slot('l', k, (op - 0x3B) % 4), {L(v)}), true;
    }
    if (op == 0x57) return st.pop_back(), true;
    if (op == 0x59) {
      std::int32_t v = Top(st);
      return Emit(n, ir::o_assign, Push(st, st.back()), {L(v)}), true;
    }
    if (op >= 0x60 && op <= 0x73) {  // add sub mul div rem of I J F D
      Kind k = "IJFD"[(op - 0x60) % 4];
      std::int32_t b = pop(), a = pop();
      std::int32_t r = Push(st, k);
      switch ((op - 0x60) / 4) {
        case 0: Emit(n, ir::o_add, r, {L(a), L(b)}); break;
        case 1: Emit(n, ir::o_add, r, {L(a), Sub(L(b))}); break;
        case 2: Emit(n, ir::o_mul, r, {L(a), L(b)}); break;
        default: {
          ir::Triade* t = Emit(n, (op - 0x60) / 4 == 3 ? ir::o_slash : ir::o_rem, r, {L(a), L(b)});
          if (k == 'I' || k == 'J') t->flags |= ir::tf_mayTrap | ir::tf_checkOverflow | 1ull << 18;
        }
      }
      return true;
    }
    if (op >= 0x74 && op <= 0x77) {  // neg
      Kind k = "IJFD"[op - 0x74];
      std::int32_t a = pop();
      return Emit(n, ir::o_add, Push(st, k), {Sub(L(a))}), true;
    }
    if (op >= 0x78 && op <= 0x7D) {  // shifts
      Kind k = (op - 0x78) % 2 == 0 ? 'I' : 'J';
      std::int32_t b = pop(), a = pop();
      const std::uint8_t ops[] = {ir::o_shl, ir::o_sar, ir::o_shr};
      Emit(n, ops[(op - 0x78) / 2], Push(st, k), {L(a), L(b)}, ir::tc_int, 4);
      return true;
    }
    if (op >= 0x7E && op <= 0x83) {  // and or xor
      Kind k = (op - 0x7E) % 2 == 0 ? 'I' : 'J';
      std::int32_t b = pop(), a = pop();
      const std::uint8_t ops[] = {ir::o_and, ir::o_or, ir::o_xor};
      Emit(n, ops[(op - 0x7E) / 2], Push(st, k), {L(a), L(b)});
      return true;
    }
    if (op == 0x84) {
      std::int32_t l = SlotOfLocal('I', u1(pc + 1));
      Emit(n, ir::o_add, l, {L(l), I(static_cast<std::int8_t>(u1(pc + 2)))});
      return true;
    }
    if (op >= 0x85 && op <= 0x93) {  // conversions
      static const char* pairs[] = {"IJ", "IF", "ID", "JI", "JF", "JD", "FI", "FJ", "FD", "DI", "DJ", "DF"};
      if (op <= 0x90) {
        Kind from = pairs[op - 0x85][0], to = pairs[op - 0x85][1];
        std::int32_t a = pop();
        auto [fc, fs] = TypeOf(from);
        Emit(n, ir::o_conv, Push(st, to), {L(a)}, fc, fs);
        return true;
      }
      // i2b, i2c, i2s: through the narrow type and back.
      std::pair<std::uint8_t, std::uint8_t> narrow = op == 0x91   ? std::pair<std::uint8_t, std::uint8_t>{ir::tc_int, 1}
                                                     : op == 0x92 ? std::pair<std::uint8_t, std::uint8_t>{ir::tc_unsigned, 2}
                                                                  : std::pair<std::uint8_t, std::uint8_t>{ir::tc_int, 2};
      std::int32_t a = pop();
      ir::Triade* c1 = Op(n, ir::o_conv, narrow.first, narrow.second, {L(a)}, ir::tc_int, 4);
      Emit(n, ir::o_conv, Push(st, 'I'), {T(c1)}, narrow.first, narrow.second);
      return true;
    }
    if (op >= 0x94 && op <= 0x98) {  // lcmp, fcmpl, fcmpg, dcmpl, dcmpg: ge - le -/+ unordered
      Kind k = op == 0x94 ? 'J' : op <= 0x96 ? 'F' : 'D';
      std::int32_t b = pop(), a = pop();
      auto [c, s] = TypeOf(k);
      ir::Triade* le = Op(n, ir::o_selle, ir::tc_int, 4, {L(a), L(b), I(1), I(0)}, c, s);
      ir::Triade* ge = Op(n, ir::o_selle, ir::tc_int, 4, {L(b), L(a), I(1), I(0)}, c, s);
      std::int32_t r = Push(st, 'I');
      if (k == 'J') {
        Emit(n, ir::o_add, r, {T(ge), Sub(T(le))});
      } else {
        ir::Triade* either = Op(n, ir::o_or, ir::tc_int, 4, {T(le), T(ge)});
        ir::Triade* unordered = Op(n, ir::o_add, ir::tc_int, 4, {I(1), Sub(T(either))});
        bool greater = op == 0x96 || op == 0x98;
        Emit(n, ir::o_add, r, {T(ge), Sub(T(le)), greater ? T(unordered) : Sub(T(unordered))});
      }
      return true;
    }
    if (IsBranch(op)) {
      std::int32_t target = node.at(pc + S2(static_cast<std::size_t>(pc) + 1));
      std::int32_t targetPc = pc + S2(static_cast<std::size_t>(pc) + 1);
      if (op == 0xA7) {
        entry[targetPc] = st;
        Goto(n, target);
        open = false;
        return true;
      }
      std::int32_t fall = node.at(pc + 3);
      std::uint8_t cond;
      Opnd a, b;
      Kind k = 'I';
      if (op >= 0x99 && op <= 0x9E) {
        a = L(pop());
        b = I(0);
        cond = op - 0x99;
      } else if (op >= 0x9F && op <= 0xA4) {
        b = L(pop());
        a = L(pop());
        cond = op - 0x9F;
      } else {  // if_acmpeq, if_acmpne, ifnull, ifnonnull
        k = 'A';
        if (op == 0xA5 || op == 0xA6) {
          b = L(pop());
          a = L(pop());
          cond = op - 0xA5;
        } else {
          a = L(pop());
          b = Opnd{};
          cond = op == 0xC6 ? 0 : 1;
        }
      }
      entry[targetPc] = st;
      entry[pc + 3] = st;
      switch (cond) {
        case 0: Branch(n, ir::o_ifeq, k, a, b, target, fall, false); break;  // eq
        case 1: Branch(n, ir::o_ifeq, k, a, b, target, fall, true); break;   // ne
        case 2: Branch(n, ir::o_ifle, k, b, a, target, fall, true); break;   // lt: not b <= a
        case 3: Branch(n, ir::o_ifle, k, b, a, target, fall, false); break;  // ge: b <= a
        case 4: Branch(n, ir::o_ifle, k, a, b, target, fall, true); break;   // gt: not a <= b
        default: Branch(n, ir::o_ifle, k, a, b, target, fall, false); break; // le
      }
      if (b.kind == Opnd::kNone) ir::ParZero(N(n).last->params[1]);
      open = false;
      return true;
    }
    if (IsReturn(op)) {
      if (op == 0xB1) return false;
      Kind k = "IJFDA"[op - 0xAC];
      std::int32_t v = pop();
      auto [c, s] = TypeOf(k);
      Ret(n, L(v), c, s);
      open = false;
      return true;
    }
    return false;
  }

  std::int32_t SlotOfLocal(Kind k, std::int32_t n) {
    if (k == 'I' && slots_.count({'S', n}) != 0) {
      // A short parameter read as the int of its slot.
      std::int32_t s = slots_[{'S', n}];
      std::int32_t wide = Slot('l', 'I', 100 + n);
      if (!widened_.count(n)) {
        widened_[n] = true;
        ir::Triade* t = Def(ir::o_conv, wide, 1, ir::tc_int, 4);
        t->opClass = ir::tc_int;
        t->opSize = 2;
        Local(t->params[0], s);
        ControlGraph::PutTriadeFirst(P(), t, 0);
      }
      return wide;
    }
    return Slot('l', k, n);
  }

public:
  std::map<std::pair<char, std::int32_t>, std::int32_t> slots_;
  std::map<std::int32_t, bool> widened_;
  std::vector<Kind> paramKinds_;
  const std::vector<std::uint8_t>* code_ = nullptr;
  const ClassFile* cls_ = nullptr;

  // The Java result of a line as the interpreter's bits.
  static bool SameResult(const interp::Outcome& o, const std::string& expected, std::pair<std::uint8_t, std::uint8_t> type) {
    if (o.kind != "ret") return false;
    std::int64_t want = std::stoll(expected);
    if (type.first == ir::tc_float) {
      if (type.second == 4) {
        float a, b;
        auto wa = static_cast<std::uint32_t>(o.value), wb = static_cast<std::uint32_t>(want);
        std::memcpy(&a, &wa, 4);
        std::memcpy(&b, &wb, 4);
        return (std::isnan(a) && std::isnan(b)) || wa == wb;
      }
      double a, b;
      std::memcpy(&a, &o.value, 8);
      std::memcpy(&b, &want, 8);
      return (std::isnan(a) && std::isnan(b)) || o.value == static_cast<std::uint64_t>(want);
    }
    std::uint64_t mask = type.second >= 8 ? ~0ull : (1ull << (8 * type.second)) - 1;
    return (o.value & mask) == (static_cast<std::uint64_t>(want) & mask);
  }
};

struct Row {
  std::vector<std::int64_t> args;
  std::string result;
};

std::map<std::string, std::vector<Row>> JavaResults() {
  std::map<std::string, std::vector<Row>> rows;
  std::ifstream in(std::string(NC_TRIADOPT_CORPUS_DIR) + "/results.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name, w;
    words >> name;
    Row r;
    while (words >> w && w != "=") r.args.push_back(std::stoll(w));
    words >> r.result;
    rows[name].push_back(r);
  }
  return rows;
}

TEST_F(CorpusTest, MethodsAgreeWithJavaBeforeAndAfterTheSimplifier) {
  ClassFile cls(std::string(NC_TRIADOPT_CORPUS_DIR) + "/classes/SimplifyCorpus.class");
  std::map<std::string, std::vector<Row>> java = JavaResults();
  ASSERT_FALSE(java.empty()) << "no results from java";
  std::int32_t checked = 0;
  for (const Method& m : cls.methods) {
    if (!java.count(m.name)) continue;
    SCOPED_TRACE(m.name + m.descriptor);
    ASSERT_TRUE(Translate(cls, m)) << "an instruction the translator does not know";
    ControlGraph::KillUnreachableNodes(P(), false);
    Verify("translation");
    auto inputs = [&] {
      std::vector<interp::Input> in;
      for (const Row& r : java[m.name]) {
        interp::Input x;
        for (std::size_t i = 0; i < r.args.size(); ++i) {
          std::int64_t v = r.args[i];
          // A reference argument: 0 is null, 1 an object somewhere.
          if (paramKinds_[i] == 'A') v = v == 0 ? 0 : 4096;
          x.params.push_back(v);
        }
        x.maxNodes = 1000;
        in.push_back(x);
      }
      return in;
    }();
    auto check = [&](const char* when) {
      std::size_t i = 0;
      for (const interp::Input& in : inputs) {
        interp::Outcome o = interp::Run(P(), in);
        const Row& r = java[m.name][i++];
        std::string args;
        for (std::int64_t a : r.args) args += " " + std::to_string(a);
        if (!SameResult(o, r.result, ret_)) {
          ADD_FAILURE() << when << ":" << args << " gives " << o.Text() << ", java " << r.result << "\n" << Dump();
          return false;
        }
      }
      return true;
    };
    if (!check("the translation")) continue;
    // The pass sequence around the simplifier.
    Optimize::Init(P());
    Optimize::FindCondMoves(P());
    ControlGraph::KillUnreachableNodes(P(), false);
    ControlGraph::FindDominators(P());
    Optimize::OptimizeReturns(P());
    ToSSA();
    ssa::FreeLiveAtTop(P());
    KillDead::KillDeadCode(P());
    P().opt.afterRound = [](ir::Proc& p) {
      ControlGraph::CheckCorrectness(p);
      ControlGraph::CheckInvariants(p);
    };
    Optimize::OptimizeGraph(P());
    Optimize::FindIfChains(P());
    Optimize::FindOdds(P());
    Optimize::FindExtraDeps(P());
    Optimize::OptimizeGraph(P());
    Verify("the simplifier");
    check("after the simplifier");
    ++checked;
    // What the simplifier must have done to some of them.
    auto is = [&](std::initializer_list<const char*> names) {
      for (const char* x : names)
        if (m.name == x) return true;
      return false;
    };
    if (is({"chainUp", "chainDown", "chainAtMax"})) {
      EXPECT_EQ(Count(ir::o_case), 1) << Dump();
    }
    if (is({"addZero", "mulOne", "subSelf", "mulZero"})) {
      EXPECT_EQ(Count(ir::o_add) + Count(ir::o_mul), 0) << Dump();
    }
    if (is({"dMulZero", "dAddZero", "dSubSelf"})) {
      EXPECT_GE(Count(ir::o_mul) + Count(ir::o_add), 1) << Dump();
    }
  }
  EXPECT_EQ(checked, static_cast<std::int32_t>(java.size()));
}

}  // namespace
}  // namespace triadopt_test
