// Local variables of the method being translated: the records made from
// the signature or the LocalVariableTable, the choice of the variable that
// a store or load stands for, the loads that fold the statement before
// them, the type knowledge that uses and stores add (ranges, requirements,
// assigned types), and the settling and naming of the variables once the
// method has been interpreted.
//
// The records of one slot form a ring through `nextInSlot`; vars[slot] is
// the slot's current record.  "The current pc" of a store or load is the
// offset after its instruction (st.pc once the handler has read its
// operands): a LocalVariableTable entry starts at the instruction after
// the store that initialises its variable.
#include <string>

#include "natcomp/env/xiEnv.h"
#include "natcomp/translate/DataFlow.h"
#include "natcomp/translate/DataFlow_internal.h"

namespace DataFlow {

namespace {

std::string_view TextOf(const nc::String& s) { return s == nullptr ? std::string_view() : s->Text(); }

bool SameText(const nc::String& a, const nc::String& b) {
  return a != nullptr && b != nullptr && a->Text() == b->Text();
}

char FirstChar(const nc::String& s) { return s != nullptr && s->TextLength() > 0 ? s->Text()[0] : '\0'; }

bool OptionOn(const char* name) { return nc::Nil(xiEnv::config)->OptionValue(nc::Chars(name)); }

// The ring's record before r.
VarDesc* RingPred(VarDesc* r) {
  VarDesc* p = r;
  while (nc::Nil(p->nextInSlot) != r) p = p->nextInSlot;
  return p;
}

void LinkBefore(VarDesc* v, VarDesc* r) {
  VarDesc* p = RingPred(r);
  p->nextInSlot = v;
  v->nextInSlot = r;
}

// With names from the LocalVariableTable: the slot's current record moves
// on along the ring while the next record starts later than the current
// one and the current pc has reached its start in block order.
void AdvanceByPc(MethodState& st, std::int32_t slot) {
  VarDesc*& cur = st.vars[static_cast<std::size_t>(slot)];
  while (true) {
    VarDesc* next = nc::Nil(cur->nextInSlot);
    if (next->fromPc <= cur->fromPc || !BlockOrderGE(st, st.pc, next->fromPc)) return;
    cur = next;
  }
}

// A record made while the method is interpreted.
VarDesc* NewVar(const nc::String& sig) {
  auto* v = New<VarDesc>();
  v->sig = sig;
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records of a slot

AssignUseDesc* WebOf(AssignUseDesc* store) { return nc::Nil(store)->leader != nullptr ? store->leader : store; }

VarDesc* FirstRecord(MethodState& st, std::int32_t slot, const nc::String& sig) {
  VarDesc*& place = st.vars[static_cast<std::size_t>(nc::Idx(slot, st.vars.size()))];
  NC_ASSERT(place == nullptr);  // the slot has no record yet
  VarDesc* v = NewVar(sig);
  v->slot = slot;
  v->nextInSlot = v;
  place = v;
  return v;
}

void InsertRecord(MethodState& st, std::int32_t slot, VarDesc* v) {
  VarDesc*& cur = st.vars[static_cast<std::size_t>(nc::Idx(slot, st.vars.size()))];
  v->slot = slot;
  v->isParam = false;
  if (cur == nullptr) {
    v->nextInSlot = v;
  } else if (st.debugNames) {
    // Before the first record from the current one on that starts at or
    // after the current pc; before the ring's last record when none does.
    v->fromPc = st.pc;
    VarDesc* r = cur;
    VarDesc* at = nullptr;
    do {
      if (r->fromPc >= st.pc) {
        at = r;
        break;
      }
      r = nc::Nil(r->nextInSlot);
    } while (r != cur);
    LinkBefore(v, at != nullptr ? at : RingPred(cur));
  } else {
    v->nextInSlot = cur->nextInSlot;
    cur->nextInSlot = v;
  }
  cur = v;
}

void RecordWebVariable(MethodState& st, std::int32_t slot) {
  if (!st.HasWebs()) return;
  AssignUseDesc* next = st.assignHeads[static_cast<std::size_t>(nc::Idx(slot, st.assignHeads.size()))];
  if (next != nullptr && next->pc == st.pc) WebOf(next)->var = st.vars[static_cast<std::size_t>(slot)];
}

// ---------------------------------------------------------------------------
// The variables of the signature or of the LocalVariableTable

void ReadLocalVarTable(MethodState& st) {
  ClassInfo* cls = nc::Nil(st.cls);
  auto& method = cls->methods[static_cast<std::size_t>(nc::Idx(st.methodIndex, cls->methods.size()))];
  AttributeInfo* table = nullptr;
  st.debugNames = false;
  if (OptionOn("UseDbgInfo")) {
    table = FindLocalVarTable(cls, st.methodIndex);
    st.debugNames = table != nullptr;
  }
  const nc::String descriptor = GetCPValue(cls, method.descriptorIndex);
  const std::string_view d = descriptor->Text();
  const std::size_t close = d.rfind(')');
  NC_ASSERT(close != std::string_view::npos);  // a method descriptor
  st.retSig = nc::StrOf(d.substr(close + 1));
  st.lastTemp = nullptr;
  const bool isStatic = (method.accessFlags & 0x0008) != 0;
  const std::vector<std::string_view> params = ParamSigs(descriptor);
  std::int32_t slots = isStatic ? 0 : 1;
  for (std::string_view p : params) slots += IsWideSig(p[0]) ? 2 : 1;
  // The parameters must fit the locals the method declares.
  const std::int32_t maxLocals = st.MaxLocals();
  NC_ASSERT(slots <= maxLocals);
  st.paramSlots = slots;
  st.vars.assign(static_cast<std::size_t>(maxLocals), nullptr);
  if (maxLocals == 0) return;

  if (table != nullptr) {
    for (const JavaClassParser::LocalVariable& e : table->localVariables) {
      const std::int32_t slot = nc::Idx<std::int32_t>(e.index, maxLocals);
      VarDesc* v = NewVar(nc::StrOf(GetCPValue(cls, e.descriptorIndex)->Text()));
      v->name = nc::StrOf(GetCPValue(cls, e.nameIndex)->Text());
      v->slot = slot;
      v->isParam = slot < st.paramSlots;
      v->fromPc = e.startPc;
      VarDesc*& first = st.vars[static_cast<std::size_t>(slot)];
      if (first == nullptr) {
        v->nextInSlot = v;
        first = v;
        continue;
      }
      VarDesc* last = RingPred(first);
      if (SameText(last->name, v->name) && SameText(last->sig, v->sig)) continue;
      last->nextInSlot = v;
      v->nextInSlot = first;
    }
    return;
  }
  std::int32_t slot = 0;
  if (!isStatic) {
    VarDesc* self = FirstRecord(st, 0, ClassDescriptor(ClassNameAt(cls, cls->thisClass)));
    self->name = nc::StrOf("this");
    self->isParam = true;
    slot = 1;
  }
  for (std::string_view p : params) {
    VarDesc* v = FirstRecord(st, slot, nc::StrOf(p));
    v->isParam = true;
    v->range = RangeOfSig(v->sig);
    slot += IsWideSig(p[0]) ? 2 : 1;
  }
}

// ---------------------------------------------------------------------------
// The variable of a store or load

void SelectVariable(MethodState& st, std::int32_t slot, const nc::String& sig) {
  const std::size_t s = static_cast<std::size_t>(nc::Idx(slot, st.vars.size()));
  // A store of a web that already has its variable takes it.
  if (st.HasWebs()) {
    AssignUseDesc* next = st.assignHeads[s];
    if (next != nullptr && next->pc == st.pc) {
      VarDesc* v = WebOf(next)->var;
      if (v != nullptr) {
        st.vars[s] = v;
        if (sig != nullptr) {
          if (v->sig == nullptr) v->sig = sig;
          else if (!v->isParam) v->sig = next->leader == nullptr ? sig : CommonSuperSig(st.module, v->sig, sig);
        }
        return;
      }
    }
  }
  VarDesc*& cur = st.vars[s];
  if (cur == nullptr) {
    FirstRecord(st, slot, sig);
  } else if (st.debugNames) {
    AdvanceByPc(st, slot);
    if (sig != nullptr) {
      const nc::String& have = cur->sig;
      const char h = FirstChar(have);
      const bool fits = have == nullptr || SameText(have, sig) ||
                        (h == 'L' && FirstChar(sig) == 'L' && SigAssignable(st.module, sig, have)) ||
                        (TextOf(sig) == "I" && h != 'L' && h != '[' && h != 'F' && h != 'D');
      if (!fits) InsertRecord(st, slot, NewVar(sig));
    }
  } else if (sig != nullptr) {
    VarDesc* r = cur;
    VarDesc* found = nullptr;
    do {
      if (SameText(r->sig, sig) || (IsIntSig(r->sig) && IsIntSig(sig))) {
        found = r;
        break;
      }
      r = nc::Nil(r->nextInSlot);
    } while (r != cur);
    if (found != nullptr) cur = found;
    else InsertRecord(st, slot, NewVar(sig));
  } else {
    InsertRecord(st, slot, NewVar(nullptr));
  }
  RecordWebVariable(st, slot);
}

void LoadLocal(MethodState& st, std::int32_t slot, std::int32_t typeCode) {
  CheckLocal(st, slot, typeCode);
  const std::size_t s = static_cast<std::size_t>(slot);
  if (st.HasWebs()) {
    LoadUseDesc*& load = st.loadHeads[s];
    while (load != nullptr && load->pc < st.pc) load = load->nextOfSlot;
    NC_ASSERT(load != nullptr && load->pc == st.pc);  // the scan saw this load
  }
  if (typeCode != kRefType) {
    // A parameter is its own variable (a table may lack one: it gets one).
    if (slot >= st.paramSlots || st.vars[s] == nullptr) SelectVariable(st, slot, TypeOfCode(typeCode));
  } else {
    if (st.vars[s] != nullptr && st.debugNames) AdvanceByPc(st, slot);
    if (st.vars[s] != nullptr && st.HasWebs()) {
      // The slot's current record is the variable of the store last met
      // in code order; the load reads that of the store that reaches it
      // (the other arm of an if may have stored last).
      AssignUseDesc* reaching = st.loadHeads[s]->reaching;
      if (reaching != nullptr && WebOf(reaching)->var != nullptr) st.vars[s] = WebOf(reaching)->var;
    }
    if (st.vars[s] == nullptr) {
      VarDesc* first = FirstRecord(st, slot, nullptr);
      first->startPc = st.pc;
      ValueDesc* refined = first;
      RefineType(st, refined, ObjectSig);
      VarDesc* v = nc::Guard<VarDesc>(refined);
      st.vars[s] = v;
      v->sig = nullptr;
    }
  }
  VarDesc* v = nc::Nil(st.vars[s]);
  const nc::String sig = v->sig != nullptr ? v->sig : TypeOfCode(typeCode);

  // A load right after an increment or an assignment of the same variable
  // makes the statement a value.
  if (CanFoldLast(st, st.stmtStart)) {
    OperatorDesc* last = nc::Nil(st.opTail);
    if (auto* inc = nc::Cast<IncOpDesc>(last); inc != nullptr && inc->var == v) {
      auto* value = New<IncValDesc>();
      value->sig = sig;
      value->var = v;
      value->amount = inc->amount;
      CutListBefore(st, last);
      // The value's code begins at the increment (the variable's own
      // stamps are those of its last plain load, anywhere before).
      st.startStamp = inc->pc;
      PushValue(st, value);
      st.stmtStart = inc->pc;
      return;
    }
    if (auto* a = nc::Cast<AssignOperatorDesc>(last); a != nullptr && a->var == v && a->value != nullptr &&
                                                          !nc::Is<ExcepValDesc>(a->value) &&
                                                          !st.jumpTargets.Get(a->pc) &&
                                                          !(nc::Is<NewArrValDesc>(a->value) && FirstChar(v->sig) == '[' &&
                                                            (nc::Nil(xiEnv::config)->flags & 0x400) != 0) &&
                                                          NextOpcode(st) != op::kIinc) {
      auto* value = New<AssignValDesc>();
      value->sig = sig;
      value->var = v;
      value->value = a->value;
      CutListBefore(st, last);
      st.startStamp = a->value->startPc;
      st.stmtStart = a->pc;
      PushValue(st, value);
      return;
    }
  }
  PushValue(st, v);
}

// ---------------------------------------------------------------------------
// Ranges and requirements

RangeDesc* RangeOfSig(const nc::String& sig) {
  auto range = [](std::int32_t lo, std::int32_t hi) {
    auto* r = New<RangeDesc>();
    r->narrowable = true;
    r->lo = lo;
    r->hi = hi;
    return r;
  };
  switch (FirstChar(sig)) {
    case 'Z': return range(0, 1);
    case 'B': return range(-128, 127);
    case 'C': return range(0, 65535);  // every char value
    case 'S': return range(-32768, 32767);
    case 'I': return New<RangeDesc>();
    default: return nullptr;
  }
}

void AddAssignedSig(VarDesc* v, ValueDesc* value) {
  nc::Nil(v);
  if (auto* c = nc::Cast<IfExprDesc>(value)) {
    AddAssignedSig(v, c->thenVal);
    AddAssignedSig(v, c->elseVal);
    return;
  }
  nc::String s = ValueSig(value);
  if (!IsRefSig(s)) return;
  OVRangeDesc* r = ObjectRange(v);
  auto* entry = New<SigListDesc>();
  entry->sig = s;
  entry->next = r->assigned;
  r->assigned = entry;
}

OVRangeDesc* ObjectRange(VarDesc* v) {
  if (nc::Nil(v)->range == nullptr) {
    auto* r = New<OVRangeDesc>();
    r->narrowable = true;
    v->range = r;
  }
  return nc::Guard<OVRangeDesc>(v->range);
}

namespace {

// The variable's uses need type x.
void RequireSig(pcK::object_rec* cls, VarDesc* v, const nc::String& x) {
  if (v->sig == nullptr) v->sig = x;
  if (!IsRefSig(x)) return;
  OVRangeDesc* r = ObjectRange(v);
  if (r->required == nullptr) {
    r->required = x;
  } else if (r->narrowable && !SigAssignable(cls, r->required, x)) {
    if (SigAssignable(cls, x, r->required)) r->required = x;
    else r->narrowable = false;
  }
}

}  // namespace

void RefineType(MethodState& st, ValueDesc*& value, const nc::String& required) {
  if (auto* c = nc::Cast<IfExprDesc>(value)) {
    RefineType(st, c->thenVal, required);
    RefineType(st, c->elseVal, required);
  } else if (auto* e = nc::Cast<ArrElemValDesc>(value)) {
    if (required != nullptr) RefineType(st, e->array, nc::StrOf("[" + std::string(required->Text())));
  } else if (auto* a = nc::Cast<AssignValDesc>(value)) {
    if (required != nullptr && TextOf(required) != "Ljava/lang/Object;") {
      RequireSig(st.module, nc::Nil(a->var), required);
      if (a->sig == nullptr) a->sig = required;
    }
  } else if (auto* t = nc::Cast<TempVarDesc>(value); t != nullptr && t->sig == nullptr) {
    // A saved null takes the type its use wants.
    if (IsRefSig(required)) t->sig = required;
  } else if (auto* v = nc::Cast<VarDesc>(value); v != nullptr && IsRefSig(required) && st.HasWebs()) {
    // The variable of the web whose store reaches the slot's current load.
    const std::size_t s = static_cast<std::size_t>(nc::Idx(v->slot, st.loadHeads.size()));
    LoadUseDesc* load = st.loadHeads[s];
    AssignUseDesc* reaching = load != nullptr ? load->reaching : nullptr;
    if (reaching != nullptr) {
      AssignUseDesc* web = WebOf(reaching);
      if (v->sig != nullptr && (!SameText(v->sig, required) || reaching != st.assignHeads[s])) {
        if (web->var == nullptr) {
          VarDesc* fresh = NewVar(nullptr);
          InsertRecord(st, v->slot, fresh);
          web->var = fresh;
        }
        value = web->var;
      } else if (v->sig == nullptr && web->var == nullptr) {
        web->var = v;
      }
    }
  }
  if (auto* v = nc::Cast<VarDesc>(value); v != nullptr && required != nullptr &&
                                                TextOf(required) != "Ljava/lang/Object;")
    RequireSig(st.module, v, required);
}

// ---------------------------------------------------------------------------
// Settling and naming

namespace {

nc::String MergeSig(pcK::object_rec* cls, const nc::String& a, const nc::String& b) {
  if (a == nullptr || a == ObjectSig2) return b;
  if (b == nullptr || b == ObjectSig2) return a;
  return CommonSuperSig(cls, a, b);
}

// The narrowest int-like signature that holds the range.
nc::String NarrowestSig(const RangeDesc& r) {
  auto within = [&r](std::int32_t lo, std::int32_t hi) { return r.lo >= lo && r.hi <= hi; };
  if (within(0, 1)) return TypeOfCode(kBooleanType);
  if (within(-128, 127)) return TypeOfCode(kByteType);
  if (within(0, 65535)) return TypeOfCode(kCharType);
  if (within(-32768, 32767)) return TypeOfCode(kShortType);
  return TypeOfCode(kIntType);
}

// A reference variable takes the type its uses require when every value
// assigned to it fits, then the common type of the variables copied into it.
void SettleReference(pcK::object_rec* cls, VarDesc* v) {
  auto* r = nc::Guard<OVRangeDesc>(v->range);
  if (r->narrowable && r->required != nullptr) {
    bool fits = true;
    for (SigListDesc* a = r->assigned; a != nullptr && fits; a = a->next) fits = SigAssignable(cls, a->sig, r->required);
    if (fits && (v->sig == nullptr || !SigAssignable(cls, v->sig, r->required))) v->sig = r->required;
  }
  nc::String s = v->sig;
  for (VarListDesc* m = r->members; m != nullptr; m = m->next) s = MergeSig(cls, s, nc::Nil(m->var)->sig);
  v->sig = s;
  for (VarListDesc* m = r->members; m != nullptr; m = m->next)
    if (m->var->sig == nullptr || m->var->sig == ObjectSig2) m->var->sig = s;
}

// The records of a slot's ring, from its current one.
std::vector<VarDesc*> Ring(VarDesc* first) {
  std::vector<VarDesc*> ring;
  if (first == nullptr) return ring;
  VarDesc* r = first;
  do {
    ring.push_back(r);
    r = nc::Nil(r->nextInSlot);
  } while (r != first);
  return ring;
}

bool IsStatic(const MethodState& st) {
  return (st.cls->methods[static_cast<std::size_t>(st.methodIndex)].accessFlags & 0x0008) != 0;
}

}  // namespace

void SettleSignatures(MethodState& st) {
  std::size_t first = 0;
  if (!IsStatic(st)) {
    first = 1;
    if (!st.vars.empty() && st.vars[0] != nullptr) st.vars[0]->name = nc::StrOf("this");
  }
  for (std::size_t slot = first; slot < st.vars.size(); ++slot) {
    VarDesc*& cur = st.vars[slot];
    if (cur == nullptr) continue;
    if (cur->sig == nullptr) {
      cur->sig = ObjectSig2;
      // The return address of a subroutine is no variable of its own where
      // the slot holds others.
      if (nc::Is<RetVarDesc>(cur) && cur->nextInSlot != cur) {
        std::vector<VarDesc*> kept;
        for (VarDesc* r : Ring(cur))
          if (!nc::Is<RetVarDesc>(r)) kept.push_back(r);
        if (!kept.empty()) {
          for (std::size_t i = 0; i < kept.size(); ++i) kept[i]->nextInSlot = kept[(i + 1) % kept.size()];
          cur = kept.front();
        }
      }
    }
    for (VarDesc* v : Ring(cur)) {
      if (v->range == nullptr || v->isParam) continue;
      if (v->sig != nullptr && !IsRefSig(v->sig)) {
        if (v->range->narrowable) v->sig = NarrowestSig(*v->range);
      } else {
        SettleReference(st.module, v);
      }
    }
  }
}

namespace {

// One counter per signature text among the unnamed variables.
struct Counter {
  std::string sig;
  std::int32_t count = 0;
  std::int32_t nextNumber = 1;
};

// The name base of a reference signature: the simple class name, or "arr"
// and the element's simple name or letter.
std::string ReferenceBase(std::string_view sig) {
  std::string base;
  if (sig.starts_with('[')) {
    base = "arr";
    sig.remove_prefix(sig.find_first_not_of('[') == std::string_view::npos ? sig.size() : sig.find_first_not_of('['));
    if (!sig.starts_with('L')) return base + std::string(sig.substr(0, 1));
  }
  std::string_view name = sig.substr(1);
  if (name.ends_with(';')) name.remove_suffix(1);
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return base + std::string(name);
}

}  // namespace

void NameVariables(MethodState& st) {
  if (st.vars.empty()) return;
  SettleSignatures(st);
  const std::size_t first = IsStatic(st) ? 0 : 1;
  std::vector<VarDesc*> unnamed;
  for (std::size_t slot = first; slot < st.vars.size(); ++slot)
    for (VarDesc* v : Ring(st.vars[slot]))
      if (v->name == nullptr) unnamed.push_back(v);
  std::vector<Counter> counters;
  auto counterOf = [&counters](std::string_view sig) -> Counter* {
    for (Counter& c : counters)
      if (c.sig == sig) return &c;
    return nullptr;
  };
  for (VarDesc* v : unnamed) {
    if (v->sig == nullptr) v->sig = ObjectSig2;
    if (Counter* c = counterOf(v->sig->Text())) ++c->count;
    else counters.push_back({std::string(v->sig->Text()), 1, 1});
  }
  for (VarDesc* v : unnamed) {
    const std::string_view sig = v->sig->Text();
    Counter* c = nc::Nil(counterOf(sig));
    const std::string prefix = v->isParam ? "p_" : "l_";
    std::string base;
    switch (FirstChar(v->sig)) {
      case 'Z': base = "flag"; break;
      case 'B': base = "b"; break;
      case 'C': base = "ch"; break;
      case 'D': base = "d"; break;
      case 'F': base = "f"; break;
      case 'I': base = "i"; break;
      case 'J': base = "j"; break;
      case 'S': base = "s"; break;
      case 'L':
      case '[': base = ReferenceBase(sig); break;
      default:
        if (xiEnv::info != nullptr)
          xiEnv::info->InfoPrint(nc::Chars("New sig: %s, var = %d, len of sig = %d\n"),
                                 {v->sig, v->slot, v->sig->TextLength()});
        NC_FAIL(nc::kAssertDefault);  // no variable has such a signature
    }
    std::string name = prefix + base;
    if (c->count != 1) name += std::to_string(c->nextNumber++);
    v->name = nc::StrOf(name);
  }
}

}  // namespace DataFlow
