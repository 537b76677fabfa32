// Throughput of the whole-program stage, in classes per second.
//
// Builds a program of 500 classes in 50 inheritance chains of 10: every
// class has a static counter it reads and writes, a static variable it
// only writes, a virtual method step() that allocates the next class of
// its chain and calls its step() through dispatch, and a method nothing
// calls.  The usage list names the first class of every chain and its
// step() (a library's roots); the stage then runs its two passes with the
// tree optimiser over the program, and the classes analysed per second
// are printed.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/pcStandIns.h"
#include "natcomp/model/pcVisIR.h"
#include "natcomp/treeopt/Reviz.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcMix.h"

using namespace pcK;

namespace {

constexpr int kChains = 50;
constexpr int kDepth = 10;


void NoPosition(TPOS& pos) { pos = TPOS(); }

void SetUp() {
  xmConfig::Init();
  xmConfig::SetManagers();
  pcNum::Init();
  pcStandIns::Init();
  pcVisIR::Init();
  xiEnv::errors = nc::New<bench::QuietErrors>();
  RegisterBackend(pcStandIns::SetCode, nc::Chars("X86"));
  pcNum::Set();
  CreatePrimitiveTypes();
  pcConst::Init();
  pcConst::Set();
  Reviz::Init();
  Reviz::Set();
  pcStandIns::SetParser();
  code->Ini();
  pcO::Init();
  pcO::Reset();
  pcO::InitObjectStore(3, NoPosition);
  xiEnv::config->NewOption(nc::Chars("GENDLL"), true, -1);
  xiEnv::config->SetOption(nc::Chars("GENDLL"), true);
}

node_rec* N(std::uint8_t mode, struct_rec* type) { return pcMix::NewNode(TPOS(1, 0, 1), mode, type); }

node_rec* Int(std::int32_t v) {
  node_rec* n = N(nd_value, pcO::java.intType);
  n->val = nc::Nil(value)->new_value(NullPos(), pcO::java.intType);
  n->val->set_integer(v);
  return n;
}

node_rec* Var(object_rec* o) {
  node_rec* n = N(nd_var, o->type);
  n->obj = o;
  return n;
}

node_rec* Assign(object_rec* v, node_rec* e) {
  node_rec* n = N(nd_assign, pcO::java.voidType);
  n->obj = v;
  n->r = e;
  return n;
}

struct Class {
  object_rec* module;
  struct_rec* record;
  object_rec* counter;
  object_rec* written;
  object_rec* step;
};

object_rec* StaticVar(object_rec* m, const char* name) {
  object_rec* v = nullptr;
  pcO::NewObject(v, ob_var);
  pcO::DupName(v, nc::Chars(name));
  nc::Guard<pcO::eobject_rec>(v)->descriptor = nc::StrOf("I");
  v->mno = m->mno;
  v->xtags = 0x8;
  v->type = pcO::java.intType;
  v->host = m->type;
  pcO::DeclareObject(m->type, v);
  v->next = m->type->members;
  m->type->members = v;
  return v;
}

// A public instance method "name()V" of the class, without body.
object_rec* Method(const Class& c, const char* name) {
  object_rec* p = nullptr;
  pcO::NewObject(p, ob_xproc);
  pcO::DupName(p, nc::Chars(name));
  nc::Guard<pcO::eobject_rec>(p)->descriptor = nc::StrOf("()V");
  p->mno = c.module->mno;
  p->xtags = 0x1;
  pcO::DeclareObject(c.record, p);
  struct_rec* pt = nullptr;
  pcO::NewStructE(pt, ty_proctype);
  pt->mno = c.module->mno;
  pt->obj = p;
  pt->base = std_types.void_type;
  pt->len = -1;
  p->type = pt;
  // The receiver and the hidden environment parameter, as the class
  // builder gives every instance method.
  object_rec* self = nullptr;
  pcO::NewObject(self, ob_var);
  pcO::DupName(self, nc::Chars("this"));
  self->tags |= pcO::tag_param;
  self->type = pcO::ClassPointerTypeOf(c.module->mno);
  pcO::enter_scope(pt);
  object_rec* tail = nullptr;
  pcO::AddParam(self, pt, tail);
  pcO::exit_scope();
  pcO::AddMethod(p, c.record);
  pcO::AddEnvParam(p);
  return p;
}

// counter := counter + 1; written := counter; NEW(next).step(); RETURN
void SetStepBody(const Class& c, const Class* next) {
  object_rec* p = c.step;
  node_rec* proc = N(nd_proc, p->type);
  proc->obj = p;
  node_rec* block = N(nd_block, pcO::java.voidType);
  block->obj = p;
  proc->r = block;
  p->val = proc;
  node_rec* sum = N(nd_binary, pcO::java.intType);
  sum->sub = sb_plus;
  sum->l = Var(c.counter);
  sum->r = Int(1);
  node_rec* last = Assign(c.written, Var(c.counter));
  block->r = Assign(c.counter, sum);
  block->r->next = last;
  if (next != nullptr) {
    node_rec* alloc = N(nd_sproc, pcO::ClassPointerTypeOf(next->module->mno));
    alloc->sub = sp_jnew;
    node_rec* designator = N(nd_method, next->step->type);
    designator->obj = next->step;
    designator->l = alloc;
    node_rec* call = N(nd_call, std_types.void_type);
    call->l = designator;
    last->next = call;
    last = call;
  }
  node_rec* ret = N(nd_return, pcO::java.voidType);
  ret->r = block;
  last->next = ret;
}

}  // namespace

int main() {
  SetUp();
  object_rec* object = pcO::NewModule(nc::Chars("java/lang/Object"));
  std::vector<Class> classes;
  for (int chain = 0; chain < kChains; ++chain) {
    for (int k = 0; k < kDepth; ++k) {
      std::string name = "bench/C" + std::to_string(chain) + "_" + std::to_string(k);
      object_rec* m = pcO::NewModule(nc::Chars(name.c_str()));
      cur_mod = m->mno;
      Class c{m, pcO::ClassRecordOf(m->mno), nullptr, nullptr, nullptr};
      c.record->base = k == 0 ? pcO::ClassRecordOf(object->mno) : classes.back().record;
      c.counter = StaticVar(m, "counter");
      c.written = StaticVar(m, "written");
      Method(c, "unused");
      c.step = Method(c, "step");
      classes.push_back(c);
    }
  }
  for (int chain = 0; chain < kChains; ++chain)
    for (int k = 0; k < kDepth; ++k)
      SetStepBody(classes[static_cast<std::size_t>(chain * kDepth + k)],
                  k + 1 < kDepth ? &classes[static_cast<std::size_t>(chain * kDepth + k + 1)] : nullptr);
  for (std::int32_t m = 0; m < mod_cnt; ++m) pcO::ClassRecordOf(m)->flags &= ~0x800000ull;
  for (std::int32_t m = 0; m < mod_cnt; ++m) Reviz::NumberMethods(pcO::ClassRecordOf(m));
  for (int chain = 0; chain < kChains; ++chain) {
    std::string first = "bench/C" + std::to_string(chain) + "_0";
    Reviz::AddUsage(first, Reviz::kUseInstantiated);
    Reviz::AddUsage(first + ".step()", Reviz::kUseDispatched);
  }
  Reviz::LoadModuleHook = nullptr;
  auto start = std::chrono::steady_clock::now();
  Reviz::Do();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int live = 0;
  for (const Class& c : classes) live += (Reviz::LivenessOf(c.module->mno) & Reviz::kLive) != 0 ? 1 : 0;
  const int total = kChains * kDepth;
  std::printf("Reviz.Do over %d classes (%d live): %.3f s, %.0f classes/s\n", total, live, seconds,
              seconds > 0 ? total / seconds : 0.0);
  return live == total ? 0 : 1;
}
