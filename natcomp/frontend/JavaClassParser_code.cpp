// The bytecode checks on a method's Code attribute: what the translation
// cannot give a meaning to is refused here, before any of it is translated,
// with the method, the pc and the reason.
//
// One pass decodes the code: every opcode is defined, every instruction
// lies inside the code, every branch, switch and exception-table position
// is an instruction start.  A second pass follows the flow from pc 0 and
// from every handler reached, with the kind of each operand-stack slot
// (int, float, long, double, reference, return address, or an object whose
// constructor has not run yet, told apart by the `new` that made it) and,
// of the local variables, only those holding a return address or an
// unconstructed object.  It refuses underflow, growth past max_stack, an
// operand of the wrong kind, stacks that differ where paths join, a ret
// whose local holds no return address (no jsr reached it), and the use of
// an object before its constructor ran.  Only code the flow reaches is
// checked for kinds; the rest is never translated either.
//
// A jsr continues at its target with a return address pushed and, for the
// code after it, with the stack and locals it had: the subroutine returns
// with the stack as it found it (the translation refuses a jsr over
// values), so ret ends a path.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "natcomp/frontend/JavaClassParser_internal.h"

namespace JavaClassParser::detail {

namespace {

// The kind of one operand-stack slot (or of a tracked local).  A long or
// a double takes two slots: its low kind, then its high kind above.
using Slot = std::uint16_t;
constexpr Slot kSlotInt = 1, kSlotFloat = 2, kSlotLong = 3, kSlotLongHigh = 4, kSlotDouble = 5, kSlotDoubleHigh = 6, kSlotRef = 7,
               kSlotReturnAddress = 8;
// An object made by the `new` at pc p and not yet constructed:
// kSlotUnconstructed + p / 3 (instructions of 3 bytes lie at least 3 apart, so
// no two `new` share a value).
constexpr Slot kSlotUnconstructed = 16;

bool IsUnconstructed(Slot s) { return s >= kSlotUnconstructed; }
bool IsHigh(Slot s) { return s == kSlotLongHigh || s == kSlotDoubleHigh; }

std::string KindName(Slot s) {
  switch (s) {
    case kSlotInt: return "an int";
    case kSlotFloat: return "a float";
    case kSlotLong: case kSlotLongHigh: return "a long";
    case kSlotDouble: case kSlotDoubleHigh: return "a double";
    case kSlotRef: return "a reference";
    case kSlotReturnAddress: return "a return address";
    default: return "an object before its constructor ran";
  }
}

Slot KindOf(char letter) {
  switch (letter) {
    case 'I': return kSlotInt;
    case 'F': return kSlotFloat;
    case 'J': return kSlotLong;
    case 'D': return kSlotDouble;
    default: return kSlotRef;
  }
}

// The stack letter of a field type: I for the int-like types, A for
// classes and arrays.
char LetterOf(char type) {
  switch (type) {
    case 'B': case 'C': case 'I': case 'S': case 'Z': return 'I';
    case 'J': case 'F': case 'D': return type;
    default: return 'A';
  }
}

// One opcode: its name, its length with operands (0: variable, worked out
// by the decoder), and for the plain ones the letters it pops (bottom
// first) and pushes.  pops == nullptr: the checker handles it by itself.
struct Opcode {
  const char* name = nullptr;  // nullptr: no such opcode
  int length = 0;
  const char* pops = nullptr;
  const char* pushes = "";
};

struct OpcodeTable {
  std::array<Opcode, 256> op{};
  void Set(int code, const char* name, int length, const char* pops = nullptr, const char* pushes = "") {
    op[static_cast<std::size_t>(code)] = Opcode{name, length, pops, pushes};
  }
  OpcodeTable() {
    Set(0x00, "nop", 1, "");
    Set(0x01, "aconst_null", 1, "", "A");
    const char* const iconst[] = {"iconst_m1", "iconst_0", "iconst_1", "iconst_2", "iconst_3", "iconst_4", "iconst_5"};
    for (int k = 0; k < 7; ++k) Set(0x02 + k, iconst[k], 1, "", "I");
    Set(0x09, "lconst_0", 1, "", "J");
    Set(0x0a, "lconst_1", 1, "", "J");
    Set(0x0b, "fconst_0", 1, "", "F");
    Set(0x0c, "fconst_1", 1, "", "F");
    Set(0x0d, "fconst_2", 1, "", "F");
    Set(0x0e, "dconst_0", 1, "", "D");
    Set(0x0f, "dconst_1", 1, "", "D");
    Set(0x10, "bipush", 2, "", "I");
    Set(0x11, "sipush", 3, "", "I");
    Set(0x12, "ldc", 2);
    Set(0x13, "ldc_w", 3);
    Set(0x14, "ldc2_w", 3);
    const char* const letters = "IJFDA";
    const char* const prefix[] = {"i", "l", "f", "d", "a"};
    for (int k = 0; k < 5; ++k) {
      std::string p = prefix[k];
      Set(0x15 + k, Name(p + "load"), 2);
      Set(0x36 + k, Name(p + "store"), 2);
      for (int n = 0; n < 4; ++n) {
        Set(0x1a + 4 * k + n, Name(p + "load_" + std::to_string(n)), 1);
        Set(0x3b + 4 * k + n, Name(p + "store_" + std::to_string(n)), 1);
      }
    }
    const char* const arrays[] = {"ia", "la", "fa", "da", "aa", "ba", "ca", "sa"};
    const char* const elements = "IJFDAIII";
    for (int k = 0; k < 8; ++k) {
      Set(0x2e + k, Name(std::string(arrays[k]) + "load"), 1, "AI", Letter(elements[k]));
      Set(0x4f + k, Name(std::string(arrays[k]) + "store"), 1, Name(std::string("AI") + elements[k]));
    }
    const char* const slots[] = {"pop", "pop2", "dup", "dup_x1", "dup_x2", "dup2", "dup2_x1", "dup2_x2", "swap"};
    for (int k = 0; k < 9; ++k) Set(0x57 + k, slots[k], 1);
    const char* const arith[] = {"add", "sub", "mul", "div", "rem"};
    for (int a = 0; a < 5; ++a)
      for (int k = 0; k < 4; ++k) {
        std::string two(2, letters[k]);
        Set(0x60 + 4 * a + k, Name(prefix[k] + std::string(arith[a])), 1, Name(two), Letter(letters[k]));
      }
    for (int k = 0; k < 4; ++k) Set(0x74 + k, Name(prefix[k] + std::string("neg")), 1, Letter(letters[k]), Letter(letters[k]));
    const char* const shifts[] = {"shl", "shr", "ushr"};
    for (int s = 0; s < 3; ++s) {
      Set(0x78 + 2 * s, Name(std::string("i") + shifts[s]), 1, "II", "I");
      Set(0x79 + 2 * s, Name(std::string("l") + shifts[s]), 1, "JI", "J");
    }
    const char* const logic[] = {"and", "or", "xor"};
    for (int s = 0; s < 3; ++s) {
      Set(0x7e + 2 * s, Name(std::string("i") + logic[s]), 1, "II", "I");
      Set(0x7f + 2 * s, Name(std::string("l") + logic[s]), 1, "JJ", "J");
    }
    Set(0x84, "iinc", 3);
    const char* const conversions[] = {"i2l", "i2f", "i2d", "l2i", "l2f", "l2d", "f2i", "f2l", "f2d", "d2i", "d2l", "d2f"};
    auto upper = [](char t) { return t == 'l' ? 'J' : static_cast<char>(t - 'a' + 'A'); };
    for (int k = 0; k < 12; ++k) {
      const char* c = conversions[k];
      Set(0x85 + k, c, 1, Letter(upper(c[0])), Letter(upper(c[2])));
    }
    Set(0x91, "i2b", 1, "I", "I");
    Set(0x92, "i2c", 1, "I", "I");
    Set(0x93, "i2s", 1, "I", "I");
    Set(0x94, "lcmp", 1, "JJ", "I");
    Set(0x95, "fcmpl", 1, "FF", "I");
    Set(0x96, "fcmpg", 1, "FF", "I");
    Set(0x97, "dcmpl", 1, "DD", "I");
    Set(0x98, "dcmpg", 1, "DD", "I");
    const char* const ifs[] = {"ifeq", "ifne", "iflt", "ifge", "ifgt", "ifle"};
    for (int k = 0; k < 6; ++k) {
      Set(0x99 + k, ifs[k], 3, "I");
      Set(0x9f + k, Name(std::string("if_icmp") + (ifs[k] + 2)), 3, "II");
    }
    Set(0xa5, "if_acmpeq", 3, "AA");
    Set(0xa6, "if_acmpne", 3, "AA");
    Set(0xa7, "goto", 3, "");
    Set(0xa8, "jsr", 3);
    Set(0xa9, "ret", 2);
    Set(0xaa, "tableswitch", 0, "I");
    Set(0xab, "lookupswitch", 0, "I");
    const char* const returns[] = {"ireturn", "lreturn", "freturn", "dreturn", "areturn", "return"};
    for (int k = 0; k < 6; ++k) Set(0xac + k, returns[k], 1);
    const char* const members[] = {"getstatic", "putstatic", "getfield", "putfield",
                                   "invokevirtual", "invokespecial", "invokestatic"};
    for (int k = 0; k < 7; ++k) Set(0xb2 + k, members[k], 3);
    Set(0xb9, "invokeinterface", 5);
    Set(0xba, "invokedynamic", 5);
    Set(0xbb, "new", 3);
    Set(0xbc, "newarray", 2);
    Set(0xbd, "anewarray", 3);
    Set(0xbe, "arraylength", 1, "A", "I");
    Set(0xbf, "athrow", 1, "A");
    Set(0xc0, "checkcast", 3);
    Set(0xc1, "instanceof", 3);
    Set(0xc2, "monitorenter", 1, "A");
    Set(0xc3, "monitorexit", 1, "A");
    Set(0xc4, "wide", 0);
    Set(0xc5, "multianewarray", 4);
    Set(0xc6, "ifnull", 3, "A");
    Set(0xc7, "ifnonnull", 3, "A");
    Set(0xc8, "goto_w", 5, "");
    Set(0xc9, "jsr_w", 5);
  }
  // Texts made while the table is filled live as long as the table.
  std::vector<std::unique_ptr<std::string>> texts;
  const char* Name(std::string s) {
    texts.push_back(std::make_unique<std::string>(std::move(s)));
    return texts.back()->c_str();
  }
  const char* Letter(char c) { return Name(std::string(1, c)); }
};

const OpcodeTable& Opcodes() {
  static const OpcodeTable table;
  return table;
}

constexpr int kWide = 0xc4, kJsr = 0xa8, kJsrW = 0xc9, kRet = 0xa9, kIinc = 0x84;
constexpr int kTableSwitch = 0xaa, kLookupSwitch = 0xab;

// The state at an instruction start: the operand stack's slots and the
// locals that hold a return address or an unconstructed object, by local
// index (every other local is of no interest here).
struct Frame {
  std::vector<Slot> stack;
  std::vector<std::pair<std::uint16_t, Slot>> locals;  // sorted by index

  Slot Local(std::uint16_t n) const {
    auto it = std::lower_bound(locals.begin(), locals.end(), std::make_pair(n, Slot{0}));
    return it != locals.end() && it->first == n ? it->second : 0;
  }
  void SetLocal(std::uint16_t n, Slot s) {
    auto it = std::lower_bound(locals.begin(), locals.end(), std::make_pair(n, Slot{0}));
    bool here = it != locals.end() && it->first == n;
    if (s == 0) {
      if (here) locals.erase(it);
    } else if (here) {
      it->second = s;
    } else {
      locals.insert(it, {n, s});
    }
  }
};

// The most operand-stack slots the states kept at join points may hold
// together: far beyond any compiled method, it bounds what a hostile one
// can make the check keep.
constexpr std::size_t kMaxKeptSlots = std::size_t{1} << 24;

class CodeCheck {
public:
  CodeCheck(const ClassInfo& c, const MemberInfo& m, const CodeInfo& code, const std::string& what)
      : c_(c), code_(code), what_(what), length_(static_cast<std::int32_t>(code.code.size())) {
    name_ = std::string(TextOfEntry(m.nameIndex)->Text());
    descriptor_ = std::string(TextOfEntry(m.descriptorIndex)->Text());
    isStatic_ = (m.accessFlags & 0x0008) != 0;
  }

  void Run() {
    if (code_.code.empty()) Refuse(what_ + ": the code is empty");
    if (code_.code.size() > 65535)
      Refuse(what_ + ": " + std::to_string(code_.code.size()) + " bytes of code, more than 65535");
    Decode();
    CheckTargets();
    Flow();
  }

private:
  [[noreturn]] void Fail(std::int32_t pc, const std::string& reason) const {
    Refuse(what_ + ", pc " + std::to_string(pc) + ": " + reason);
  }

  std::uint8_t U1(std::int32_t at) const { return code_.code[static_cast<std::size_t>(at)]; }
  std::int32_t S2(std::int32_t at) const { return static_cast<std::int16_t>((U1(at) << 8) | U1(at + 1)); }
  std::uint16_t U2(std::int32_t at) const { return static_cast<std::uint16_t>((U1(at) << 8) | U1(at + 1)); }
  std::int32_t S4(std::int32_t at) const {
    return static_cast<std::int32_t>((std::uint32_t{U1(at)} << 24) | (std::uint32_t{U1(at + 1)} << 16) |
                                     (std::uint32_t{U1(at + 2)} << 8) | U1(at + 3));
  }
  const char* NameOf(std::int32_t pc) const { return Opcodes().op[U1(pc)].name; }

  // --- Decoding ---------------------------------------------------------------

  // The instruction at pc must lie inside the code with `bytes` bytes.
  void Need(std::int32_t pc, std::int64_t bytes) const {
    if (pc + bytes > length_)
      Fail(pc, std::string(NameOf(pc)) + " runs past the end of the code");
  }

  void Decode() {
    next_.assign(static_cast<std::size_t>(length_), 0);
    for (std::int32_t pc = 0; pc < length_;) {
      int op = U1(pc);
      const Opcode& o = Opcodes().op[static_cast<std::size_t>(op)];
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", op);
      if (o.name == nullptr) Fail(pc, std::string("undefined opcode ") + hex);
      if (op == 0xba) Fail(pc, "invokedynamic, which the compiler does not translate");
      std::int64_t size = o.length;
      if (op == kWide) {
        Need(pc, 2);
        int inner = U1(pc + 1);
        bool local = (inner >= 0x15 && inner <= 0x19) || (inner >= 0x36 && inner <= 0x3a) || inner == kRet;
        if (inner != kIinc && !local) {
          const char* n = Opcodes().op[static_cast<std::size_t>(inner)].name;
          Fail(pc, std::string("wide before ") + (n != nullptr ? n : "an undefined opcode") +
                       ", which takes no local index");
        }
        size = inner == kIinc ? 6 : 4;
      } else if (op == kTableSwitch || op == kLookupSwitch) {
        std::int32_t base = (pc + 4) & ~3;
        Need(pc, base - pc + (op == kTableSwitch ? 12 : 8));
        if (op == kTableSwitch) {
          std::int64_t low = S4(base + 4), high = S4(base + 8);
          if (low > high) Fail(pc, "tableswitch with low " + std::to_string(low) + " above high " + std::to_string(high));
          size = base - pc + 12 + 4 * (high - low + 1);
        } else {
          std::int64_t pairs = S4(base + 4);
          if (pairs < 0) Fail(pc, "lookupswitch with " + std::to_string(pairs) + " pairs");
          size = base - pc + 8 + 8 * pairs;
          Need(pc, size);
          for (std::int64_t k = 1; k < pairs; ++k)
            if (S4(base + 8 + 8 * static_cast<std::int32_t>(k)) <= S4(base + 8 * static_cast<std::int32_t>(k)))
              Fail(pc, "lookupswitch keys not in ascending order");
        }
      }
      Need(pc, size);
      next_[static_cast<std::size_t>(pc)] = static_cast<std::int32_t>(pc + size);
      pc = static_cast<std::int32_t>(pc + size);
    }
  }

  bool IsStart(std::int64_t pc) const {
    return pc >= 0 && pc < length_ && next_[static_cast<std::size_t>(pc)] != 0;
  }

  // The branch targets of the instruction at pc.
  std::vector<std::int32_t> Targets(std::int32_t pc) const {
    int op = U1(pc);
    std::vector<std::int64_t> t;
    if ((op >= 0x99 && op <= 0xa8) || op == 0xc6 || op == 0xc7) t.push_back(std::int64_t{pc} + S2(pc + 1));
    else if (op == 0xc8 || op == kJsrW) t.push_back(std::int64_t{pc} + S4(pc + 1));
    else if (op == kTableSwitch || op == kLookupSwitch) {
      std::int32_t base = (pc + 4) & ~3;
      t.push_back(std::int64_t{pc} + S4(base));
      if (op == kTableSwitch) {
        std::int64_t n = std::int64_t{S4(base + 8)} - S4(base + 4) + 1;
        for (std::int64_t k = 0; k < n; ++k) t.push_back(std::int64_t{pc} + S4(base + 12 + 4 * static_cast<std::int32_t>(k)));
      } else {
        std::int64_t n = S4(base + 4);
        for (std::int64_t k = 0; k < n; ++k) t.push_back(std::int64_t{pc} + S4(base + 12 + 8 * static_cast<std::int32_t>(k)));
      }
    }
    std::vector<std::int32_t> out;
    for (std::int64_t x : t) {
      if (!IsStart(x))
        Fail(pc, std::string("the branch of ") + NameOf(pc) + " goes to " + std::to_string(x) +
                     (x < 0 || x >= length_ ? ", outside the code" : ", which is no instruction start"));
      out.push_back(static_cast<std::int32_t>(x));
    }
    return out;
  }

  void CheckTargets() {
    joins_.assign(static_cast<std::size_t>(length_), false);
    for (std::int32_t pc = 0; pc < length_; pc = next_[static_cast<std::size_t>(pc)]) {
      for (std::int32_t t : Targets(pc)) joins_[static_cast<std::size_t>(t)] = true;
      int op = U1(pc);
      std::int32_t after = next_[static_cast<std::size_t>(pc)];
      if ((op == kJsr || op == kJsrW) && after < length_) joins_[static_cast<std::size_t>(after)] = true;
    }
    const auto& table = code_.exceptionTable;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const ExcepInfo& x = table[i];
      std::string which = "exception handler " + std::to_string(i);
      auto bad = [&](const char* part, std::uint16_t pc) {
        Refuse(what_ + ": " + which + ": its " + part + " " + std::to_string(pc) +
               (pc >= length_ ? " lies outside the code" : " is no instruction start"));
      };
      if (!IsStart(x.startPc)) bad("start", x.startPc);
      if (x.endPc != length_ && !IsStart(x.endPc)) bad("end", x.endPc);
      if (x.endPc <= x.startPc)
        Refuse(what_ + ": " + which + ": its range " + std::to_string(x.startPc) + " to " + std::to_string(x.endPc) +
               " is empty");
      if (!IsStart(x.handlerPc)) bad("handler", x.handlerPc);
      if (x.catchType != 0 && (x.catchType >= c_.constantPool.size() || c_.constantPool[x.catchType].tag != kClass))
        Refuse(what_ + ": " + which + ": its catch type #" + std::to_string(x.catchType) + " is no Class constant");
      joins_[x.handlerPc] = true;
    }
  }

  // --- The flow -----------------------------------------------------------------

  // Merges a frame into the state kept at a join point; queues the point
  // when its state is new or changed.
  void Merge(std::int32_t at, const Frame& f) {
    std::int32_t& index = stateOf_[static_cast<std::size_t>(at)];
    if (index < 0) {
      kept_ += f.stack.size();
      if (kept_ > kMaxKeptSlots) Fail(at, "the method's operand-stack states are too large to check");
      index = static_cast<std::int32_t>(states_.size());
      states_.push_back(f);
      work_.push_back(at);
      return;
    }
    Frame& s = states_[static_cast<std::size_t>(index)];
    if (s.stack.size() != f.stack.size())
      Fail(at, "paths join with " + std::to_string(s.stack.size()) + " and " + std::to_string(f.stack.size()) +
                   " operand-stack slots");
    for (std::size_t k = 0; k < s.stack.size(); ++k)
      if (s.stack[k] != f.stack[k])
        Fail(at, "paths join with " + KindName(s.stack[k]) + " and " + KindName(f.stack[k]) + " in operand-stack slot " +
                     std::to_string(k));
    MergeLocals(at, s, f);
  }

  // The locals of a state keep what every path into it agrees on.
  void MergeLocals(std::int32_t at, Frame& s, const Frame& f) {
    std::vector<std::pair<std::uint16_t, Slot>> both;
    std::set_intersection(s.locals.begin(), s.locals.end(), f.locals.begin(), f.locals.end(),
                          std::back_inserter(both));
    if (both.size() != s.locals.size()) {
      s.locals = std::move(both);
      if (std::find(work_.begin(), work_.end(), at) == work_.end()) work_.push_back(at);
    }
  }

  void MergeHandler(std::int32_t handler, const Frame& f) {
    std::int32_t index = stateOf_[static_cast<std::size_t>(handler)];
    if (index < 0) {
      Frame h;
      h.stack.push_back(kSlotRef);
      h.locals = f.locals;
      Merge(handler, h);
    } else {
      MergeLocals(handler, states_[static_cast<std::size_t>(index)], f);
    }
  }

  void Flow() {
    stateOf_.assign(static_cast<std::size_t>(length_), -1);
    int slots = 0;
    for (std::size_t i = 1; i < descriptor_.size() && descriptor_[i] != ')';) {
      char k = descriptor_[i];
      slots += k == 'J' || k == 'D' ? 2 : 1;
      while (descriptor_[i] == '[') ++i;
      if (descriptor_[i] == 'L') i = descriptor_.find(';', i);
      ++i;
    }
    if (!isStatic_) ++slots;
    if (slots > code_.maxLocals)
      Refuse(what_ + ": max_locals " + std::to_string(code_.maxLocals) + " cannot hold its " + std::to_string(slots) +
             " parameter slots");
    Merge(0, Frame{});
    while (!work_.empty()) {
      std::int32_t pc = work_.back();
      work_.pop_back();
      Frame f = states_[static_cast<std::size_t>(stateOf_[static_cast<std::size_t>(pc)])];
      for (;;) {
        for (const ExcepInfo& x : code_.exceptionTable)
          if (pc >= x.startPc && pc < x.endPc) MergeHandler(x.handlerPc, f);
        if (!Step(pc, f)) break;
        std::int32_t after = next_[static_cast<std::size_t>(pc)];
        if (after >= length_) Fail(pc, "the code runs off its end after " + std::string(NameOf(pc)));
        if (joins_[static_cast<std::size_t>(after)]) {
          Merge(after, f);
          break;
        }
        pc = after;
      }
    }
  }

  // --- Stack operations -----------------------------------------------------------

  void Push(std::int32_t pc, Frame& f, char letter) {
    Slot s = KindOf(letter);
    std::size_t size = s == kSlotLong || s == kSlotDouble ? 2 : 1;
    if (f.stack.size() + size > code_.maxStack)
      Fail(pc, std::string(NameOf(pc)) + " grows the operand stack past max_stack " + std::to_string(code_.maxStack));
    f.stack.push_back(s);
    if (s == kSlotLong) f.stack.push_back(kSlotLongHigh);
    if (s == kSlotDouble) f.stack.push_back(kSlotDoubleHigh);
  }
  void PushSlot(std::int32_t pc, Frame& f, Slot s) {
    if (f.stack.size() + 1 > code_.maxStack)
      Fail(pc, std::string(NameOf(pc)) + " grows the operand stack past max_stack " + std::to_string(code_.maxStack));
    f.stack.push_back(s);
  }

  void Underflow(std::int32_t pc) const { Fail(pc, std::string(NameOf(pc)) + " underflows the operand stack"); }

  // Pops a value of the letter's kind; answers the slot popped (for A, the
  // reference or unconstructed object when `unconstructed` allows it).
  Slot Pop(std::int32_t pc, Frame& f, char letter, bool unconstructed = false) {
    if (f.stack.empty()) Underflow(pc);
    Slot want = KindOf(letter);
    Slot top = f.stack.back();
    if (want == kSlotLong || want == kSlotDouble) {
      Slot high = want == kSlotLong ? kSlotLongHigh : kSlotDoubleHigh;
      if (top != high || f.stack.size() < 2 || f.stack[f.stack.size() - 2] != want)
        Fail(pc, std::string(NameOf(pc)) + " takes " + KindName(want) + ", not " + KindName(top));
      f.stack.resize(f.stack.size() - 2);
      return want;
    }
    if (top != want && !(want == kSlotRef && IsUnconstructed(top) && unconstructed)) {
      if (want == kSlotRef && IsUnconstructed(top))
        Fail(pc, std::string(NameOf(pc)) + " uses an object before its constructor ran");
      Fail(pc, std::string(NameOf(pc)) + " takes " + KindName(want) + ", not " + KindName(top));
    }
    f.stack.pop_back();
    return top;
  }

  void PopLetters(std::int32_t pc, Frame& f, const std::string& letters) {
    for (auto it = letters.rbegin(); it != letters.rend(); ++it) Pop(pc, f, *it);
  }

  // The slot operations: the top `count` slots are copied below the top
  // `depth` slots (pop: count 0); none may cut a long or double in half.
  void SlotOp(std::int32_t pc, Frame& f, int op) {
    struct Shape {
      int need, count, depth, cut2;  // cut2: a second boundary that must not cut
    };
    static const Shape shapes[] = {
        {1, 0, 0, 0}, {2, 0, 0, 0}, {1, 1, 1, 0}, {2, 1, 2, 1}, {3, 1, 3, 1},
        {2, 2, 2, 0}, {3, 2, 3, 2}, {4, 2, 4, 2}, {2, 0, 0, 1},
    };
    const Shape& s = shapes[op - 0x57];
    std::size_t size = f.stack.size();
    if (size < static_cast<std::size_t>(s.need)) Underflow(pc);
    // A boundary d slots below the top cuts a value when the slot just
    // above it is the high half of a long or double.
    auto cuts = [&](int d) { return d > 0 && static_cast<std::size_t>(d) <= size && IsHigh(f.stack[size - d]); };
    if (cuts(s.need) || cuts(s.count) || cuts(s.cut2))
      Fail(pc, std::string(NameOf(pc)) + " splits a long or double");
    if (op == 0x57 || op == 0x58) {
      f.stack.resize(size - static_cast<std::size_t>(s.need));
      return;
    }
    if (op == 0x5f) {
      std::swap(f.stack[size - 1], f.stack[size - 2]);
      return;
    }
    if (size + static_cast<std::size_t>(s.count) > code_.maxStack)
      Fail(pc, std::string(NameOf(pc)) + " grows the operand stack past max_stack " + std::to_string(code_.maxStack));
    std::vector<Slot> top(f.stack.end() - s.count, f.stack.end());
    f.stack.insert(f.stack.end() - s.depth, top.begin(), top.end());
  }

  // --- Constants and members -----------------------------------------------------

  const ConstantInfo& PoolEntry(std::int32_t pc, std::uint16_t index) const {
    if (index == 0 || index >= c_.constantPool.size())
      Fail(pc, std::string(NameOf(pc)) + " refers to #" + std::to_string(index) + ", outside the constant pool");
    return c_.constantPool[index];
  }

  std::string TagText(std::uint16_t tag) const {
    static const char* const kNames[] = {"an empty",          "a Utf8",       "a Unicode", "an Integer", "a Float",
                                         "a Long",            "a Double",     "a Class",   "a String",   "a Fieldref",
                                         "a Methodref",       "an InterfaceMethodref", "a NameAndType"};
    return std::string(tag < std::size(kNames) ? kNames[tag] : "an unknown") + " constant";
  }

  // The class constant at the instruction's u2 operand; its name.
  std::string ClassAt(std::int32_t pc) const {
    std::uint16_t index = U2(pc + 1);
    const ConstantInfo& e = PoolEntry(pc, index);
    if (e.tag != kClass) Fail(pc, std::string(NameOf(pc)) + " of #" + std::to_string(index) + ", " + TagText(e.tag));
    return std::string(TextOfEntry(e.index2)->Text());
  }

  void Ldc(std::int32_t pc, Frame& f, int op) {
    std::uint16_t index = op == 0x12 ? U1(pc + 1) : U2(pc + 1);
    const ConstantInfo& e = PoolEntry(pc, index);
    std::string what = std::string(NameOf(pc)) + " of #" + std::to_string(index) + ", " + TagText(e.tag);
    if (op == 0x14) {
      if (e.tag != JavaClassParser::kLong && e.tag != JavaClassParser::kDouble) Fail(pc, what);
      Push(pc, f, e.tag == JavaClassParser::kLong ? 'J' : 'D');
      return;
    }
    switch (e.tag) {
      case kInteger: Push(pc, f, 'I'); break;
      case JavaClassParser::kFloat: Push(pc, f, 'F'); break;
      case kString: Push(pc, f, 'A'); break;
      case kClass: Push(pc, f, 'A'); break;  // a class literal (class files of 49.0 on)
      default: Fail(pc, what);
    }
  }

  // The name and descriptor of the member constant at pc + 1 of the
  // expected tags.
  std::pair<std::string, std::string> Member(std::int32_t pc, std::uint16_t tag, std::uint16_t alsoTag) const {
    std::uint16_t index = U2(pc + 1);
    const ConstantInfo& e = PoolEntry(pc, index);
    if (e.tag != tag && e.tag != alsoTag)
      Fail(pc, std::string(NameOf(pc)) + " of #" + std::to_string(index) + ", " + TagText(e.tag));
    const ConstantInfo& nt = PoolEntry(pc, e.index2);
    if (nt.tag != kNameAndType)
      Fail(pc, std::string(NameOf(pc)) + " of #" + std::to_string(index) + ", whose name and type is " +
                   TagText(nt.tag));
    return {std::string(TextOfEntry(nt.index2)->Text()), std::string(TextOfEntry(nt.index1)->Text())};
  }

  void Field(std::int32_t pc, Frame& f, int op) {
    auto [name, type] = Member(pc, kFieldref, kFieldref);
    if (!IsFieldDescriptor(type)) Fail(pc, std::string(NameOf(pc)) + " of field " + name + " with the type " + type);
    char letter = LetterOf(type[0]);
    switch (op) {
      case 0xb2: Push(pc, f, letter); break;
      case 0xb3: Pop(pc, f, letter); break;
      case 0xb4: Pop(pc, f, 'A'); Push(pc, f, letter); break;
      default: Pop(pc, f, letter); Pop(pc, f, 'A'); break;
    }
  }

  void Invoke(std::int32_t pc, Frame& f, int op) {
    auto [name, type] = op == 0xb9   ? Member(pc, kInterfaceMethodref, kInterfaceMethodref)
                        : op == 0xb6 ? Member(pc, kMethodref, kMethodref)
                                     : Member(pc, kMethodref, kInterfaceMethodref);
    std::string what = std::string(NameOf(pc)) + " of " + name + type;
    if (!IsMethodDescriptor(type)) Fail(pc, what + ", no method descriptor");
    bool init = name == "<init>";
    if (!name.empty() && name[0] == '<' && !(init && op == 0xb7))
      Fail(pc, what + ": only invokespecial calls a constructor, and nothing the class initialiser");
    if (init && type.back() != 'V') Fail(pc, what + ": a constructor returns void");
    std::vector<char> letters;
    int slots = 0;
    for (std::size_t i = 1; type[i] != ')';) {
      letters.push_back(LetterOf(type[i]));
      slots += type[i] == 'J' || type[i] == 'D' ? 2 : 1;
      while (type[i] == '[') ++i;
      if (type[i] == 'L') i = type.find(';', i);
      ++i;
    }
    if (op == 0xb9 && (U1(pc + 3) != slots + 1 || U1(pc + 4) != 0))
      Fail(pc, what + ": its count " + std::to_string(U1(pc + 3)) + " (and " + std::to_string(U1(pc + 4)) +
                   ") is not " + std::to_string(slots + 1) + " (and 0)");
    for (auto it = letters.rbegin(); it != letters.rend(); ++it) Pop(pc, f, *it);
    if (op != 0xb8) {
      Slot receiver = Pop(pc, f, 'A', init);
      if (IsUnconstructed(receiver)) {
        // The constructor ran: every copy of the object is constructed.
        std::replace(f.stack.begin(), f.stack.end(), receiver, kSlotRef);
        for (auto& l : f.locals)
          if (l.second == receiver) l.second = 0;
        f.locals.erase(std::remove_if(f.locals.begin(), f.locals.end(), [](const auto& l) { return l.second == 0; }),
                       f.locals.end());
      }
    }
    char result = type.back();
    if (result != 'V') Push(pc, f, LetterOf(type[type.find(')') + 1]));
  }

  // --- Locals -------------------------------------------------------------------

  void CheckLocal(std::int32_t pc, std::uint32_t n, int slots) const {
    if (n + static_cast<std::uint32_t>(slots) > code_.maxLocals)
      Fail(pc, std::string(NameOf(pc)) + " of local " + std::to_string(n) + ", outside the " +
                   std::to_string(code_.maxLocals) + " locals");
  }

  void Load(std::int32_t pc, Frame& f, char letter, std::uint16_t n) {
    int slots = letter == 'J' || letter == 'D' ? 2 : 1;
    CheckLocal(pc, n, slots);
    Slot held = f.Local(n);
    if (letter == 'A' && held == kSlotReturnAddress) Fail(pc, "aload of local " + std::to_string(n) + ", a return address");
    if (letter == 'A' && IsUnconstructed(held)) PushSlot(pc, f, held);
    else Push(pc, f, letter);
  }

  void Store(std::int32_t pc, Frame& f, char letter, std::uint16_t n) {
    int slots = letter == 'J' || letter == 'D' ? 2 : 1;
    CheckLocal(pc, n, slots);
    Slot value = 0;
    if (letter == 'A') {
      if (f.stack.empty()) Underflow(pc);
      value = f.stack.back();
      if (value != kSlotReturnAddress && !IsUnconstructed(value)) value = Pop(pc, f, 'A');
      else f.stack.pop_back();
    } else {
      Pop(pc, f, letter);
    }
    f.SetLocal(n, value == kSlotRef ? 0 : value);
    if (slots == 2) f.SetLocal(static_cast<std::uint16_t>(n + 1), 0);
  }

  // A load or store of any form: iload 5, wide iload 300, iload_2.
  bool LocalOp(std::int32_t pc, Frame& f, int op, std::uint16_t n) {
    static const char letters[] = "IJFDA";
    if (op >= 0x15 && op <= 0x19) Load(pc, f, letters[op - 0x15], n);
    else if (op >= 0x1a && op <= 0x2d) Load(pc, f, letters[(op - 0x1a) / 4], static_cast<std::uint16_t>((op - 0x1a) % 4));
    else if (op >= 0x36 && op <= 0x3a) Store(pc, f, letters[op - 0x36], n);
    else if (op >= 0x3b && op <= 0x4e) Store(pc, f, letters[(op - 0x3b) / 4], static_cast<std::uint16_t>((op - 0x3b) % 4));
    else if (op == kIinc) {
      CheckLocal(pc, n, 1);
      f.SetLocal(n, 0);
    } else if (op == kRet) {
      CheckLocal(pc, n, 1);
      if (f.Local(n) != kSlotReturnAddress)
        Fail(pc, "ret of local " + std::to_string(n) + ", which holds no return address (no jsr reaches it)");
      return false;
    } else {
      return true;
    }
    return true;
  }

  // --- One instruction ------------------------------------------------------------

  // Runs the instruction at pc on f; answers whether the flow goes on to the
  // next instruction (its other successors are merged here).
  bool Step(std::int32_t pc, Frame& f) {
    int op = U1(pc);
    const Opcode& o = Opcodes().op[static_cast<std::size_t>(op)];
    if (op == kWide) {
      int inner = U1(pc + 1);
      return LocalOp(pc, f, inner, U2(pc + 2));
    }
    if ((op >= 0x15 && op <= 0x4e && !(op >= 0x2e && op <= 0x35)) || op == kIinc || op == kRet) {
      // (Array loads lie between the local loads and the local stores.)
      return LocalOp(pc, f, op, o.length > 1 ? U1(pc + 1) : 0);
    }
    if (o.pops != nullptr) {
      PopLetters(pc, f, o.pops);
      for (const char* p = o.pushes; *p != '\0'; ++p) Push(pc, f, *p);
      std::vector<std::int32_t> targets = Targets(pc);
      for (std::int32_t t : targets) Merge(t, f);
      // goto, goto_w, the switches and athrow end the path.
      return !(op == 0xa7 || op == 0xc8 || op == kTableSwitch || op == kLookupSwitch || op == 0xbf);
    }
    if (op >= 0x57 && op <= 0x5f) {
      SlotOp(pc, f, op);
      return true;
    }
    switch (op) {
      case 0x12: case 0x13: case 0x14:
        Ldc(pc, f, op);
        return true;
      case kJsr: case kJsrW: {
        Frame in = f;
        PushSlot(pc, in, kSlotReturnAddress);
        Merge(Targets(pc).front(), in);
        return true;
      }
      case 0xac: case 0xad: case 0xae: case 0xaf: case 0xb0: case 0xb1: {
        char returns = descriptor_[descriptor_.find(')') + 1];
        char letter = op == 0xb1 ? 'V' : "IJFDA"[op - 0xac];
        if ((returns == 'V' ? 'V' : LetterOf(returns)) != letter)
          Fail(pc, std::string(NameOf(pc)) + " in a method that returns " + descriptor_.substr(descriptor_.find(')') + 1));
        if (letter != 'V') Pop(pc, f, letter);
        return false;
      }
      case 0xb2: case 0xb3: case 0xb4: case 0xb5:
        Field(pc, f, op);
        return true;
      case 0xb6: case 0xb7: case 0xb8: case 0xb9:
        Invoke(pc, f, op);
        return true;
      case 0xbb: {
        std::string name = ClassAt(pc);
        if (!name.empty() && name[0] == '[') Fail(pc, "new of the array class " + name);
        PushSlot(pc, f, static_cast<Slot>(kSlotUnconstructed + pc / 3));
        return true;
      }
      case 0xbc: {
        int type = U1(pc + 1);
        if (type < 4 || type > 11) Fail(pc, "newarray of the element type code " + std::to_string(type));
        Pop(pc, f, 'I');
        Push(pc, f, 'A');
        return true;
      }
      case 0xbd:
        ClassAt(pc);
        Pop(pc, f, 'I');
        Push(pc, f, 'A');
        return true;
      case 0xc0: case 0xc1:
        ClassAt(pc);
        Pop(pc, f, 'A');
        Push(pc, f, op == 0xc0 ? 'A' : 'I');
        return true;
      case 0xc5: {
        std::string name = ClassAt(pc);
        int dims = U1(pc + 3);
        if (dims < 1 || name.find_first_not_of('[') < static_cast<std::size_t>(dims))
          Fail(pc, "multianewarray of " + std::to_string(dims) + " dimensions of " + name);
        for (int k = 0; k < dims; ++k) Pop(pc, f, 'I');
        Push(pc, f, 'A');
        return true;
      }
      default:
        Fail(pc, std::string(NameOf(pc)) + ", which the check does not know");
    }
  }

  const ClassInfo& c_;
  const CodeInfo& code_;
  const std::string& what_;
  std::int32_t length_;
  std::string name_;
  std::string descriptor_;
  bool isStatic_ = false;
  std::vector<std::int32_t> next_;      // per pc: the next instruction's pc; 0: no instruction starts here
  std::vector<bool> joins_;             // per pc: paths join here (a branch target, handler, return point)
  std::vector<std::int32_t> stateOf_;   // per pc: the index of its kept state, -1: none yet
  std::vector<Frame> states_;
  std::vector<std::int32_t> work_;      // join points whose state is new or changed
  std::size_t kept_ = 0;
};

}  // namespace

void CheckCode(const ClassInfo& c, const MemberInfo& m, const CodeInfo& code, const std::string& what) {
  CodeCheck(c, m, code, what).Run();
}

}  // namespace JavaClassParser::detail
