// Throughput of the tree optimiser, in tree nodes per second.
//
// Builds a class of 2,000 static methods whose bodies mix counting loops,
// WHILE loops with exits, IF statements with constant and variable
// conditions, known values and dead stores, runs OptimiseUnit over it with
// constant propagation and statement optimisation on, and prints how many
// nodes of the original trees were optimised per second.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcO.h"
#include "natcomp/model/tests/pcStandIns.h"
#include "natcomp/model/pcVisIR.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/pcMix.h"

using namespace pcK;

namespace {

constexpr int kMethods = 2000;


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
  pcStandIns::SetParser();
  code->Ini();
  pcO::Init();
  pcO::Reset();
  pcO::InitObjectStore(3, NoPosition);
}

node_rec* N(std::uint8_t mode, struct_rec* type, int line) { return pcMix::NewNode(TPOS(line, 0, 1), mode, type); }

node_rec* Int(std::int32_t v) {
  node_rec* n = N(nd_value, pcO::java.intType, 1);
  n->val = nc::Nil(value)->new_value(NullPos(), pcO::java.intType);
  n->val->set_integer(v);
  return n;
}

node_rec* Var(object_rec* o) {
  node_rec* n = N(nd_var, o->type, 1);
  n->obj = o;
  return n;
}

node_rec* Bin(std::uint8_t sub, struct_rec* t, node_rec* l, node_rec* r) {
  node_rec* n = N(nd_binary, t, 1);
  n->sub = sub;
  n->l = l;
  n->r = r;
  return n;
}

node_rec* Set(object_rec* v, node_rec* e) {
  node_rec* n = N(nd_assign, pcO::java.voidType, 1);
  n->obj = v;
  n->r = e;
  return n;
}

node_rec* Chain(std::initializer_list<node_rec*> list) {
  node_rec* head = nullptr;
  node_rec* tail = nullptr;
  for (node_rec* n : list) {
    if (tail == nullptr) head = n;
    else tail->next = n;
    tail = n;
  }
  return head;
}

object_rec* Local(const char* name, object_rec* p) {
  object_rec* o = nullptr;
  pcO::NewObject(o, ob_var);
  o->name = nc::StrOf(name);
  o->type = pcO::java.intType;
  o->host = p->type;
  o->mno = p->mno;
  o->lev = 1;
  o->next = p->type->locals;
  p->type->locals = o;
  return o;
}

// A static method int m(int a) of the class with a body of mixed loops
// and branches.
object_rec* Method(object_rec* m, int k) {
  object_rec* p = nullptr;
  pcO::NewObject(p, ob_proc);
  p->name = nc::StrOf("m" + std::to_string(k));
  p->mno = m->mno;
  p->xtags = 0x8;
  p->host = m->type;
  struct_rec* pt = nullptr;
  pcO::NewStructE(pt, ty_proctype);
  pt->mno = m->mno;
  pt->obj = p;
  pt->base = pcO::java.intType;
  pt->len = -1;
  p->type = pt;
  pcO::enter_scope(pt);
  object_rec* tail = nullptr;
  object_rec* a = nullptr;
  pcO::NewObject(a, ob_var);
  a->name = nc::StrOf("a");
  a->type = pcO::java.intType;
  a->tags |= 0x2;
  pcO::AddParam(a, pt, tail);
  pcO::exit_scope();
  object_rec* r = Local("r", p);
  object_rec* i = Local("i", p);
  object_rec* x = Local("x", p);
  node_rec* proc = N(nd_proc, pt, 1);
  proc->obj = p;
  node_rec* block = N(nd_block, pcO::java.voidType, 1);
  block->obj = p;
  proc->r = block;
  p->val = proc;
  node_rec* loop = N(nd_for, pcO::java.voidType, 3);
  loop->obj = i;
  loop->l = N(nd_node, nullptr, 3);
  loop->l->val = Int(1 + k % 3)->val;
  loop->l->l = Int(0);
  loop->l->r = Var(a);
  loop->r = Set(r, Bin(sb_plus, pcO::java.intType, Bin(sb_mul, pcO::java.intType, Var(r), Int(31)), Var(i)));
  node_rec* w = N(nd_while, pcO::java.voidType, 4);
  w->l = Bin(sb_gtr, pcO::java.booleanType, Var(x), Int(0));
  node_rec* cond = N(nd_if, pcO::java.voidType, 5);
  cond->l = Bin(sb_equ, pcO::java.booleanType, Var(x), Int(k % 7));
  cond->r = N(nd_node, nullptr, 5);
  node_rec* exit = N(nd_exit, pcO::java.voidType, 5);
  exit->r = w;
  cond->r->l = exit;
  w->r = Chain({cond, Set(x, Bin(sb_minus, pcO::java.intType, Var(x), Int(1)))});
  node_rec* known = N(nd_if, pcO::java.voidType, 6);
  known->l = Bin(sb_lss, pcO::java.booleanType, Int(k), Int(1000));
  known->r = N(nd_node, nullptr, 6);
  known->r->l = Set(r, Bin(sb_plus, pcO::java.intType, Var(r), Int(1)));
  known->r->r = Set(r, Bin(sb_minus, pcO::java.intType, Var(r), Int(1)));
  node_rec* ret = N(nd_return, pcO::java.voidType, 7);
  ret->l = Bin(sb_plus, pcO::java.intType, Var(r), Var(x));
  ret->r = block;
  block->r = Chain({Set(r, Int(7)), Set(x, Var(a)), loop, w, known, ret});
  return p;
}

}  // namespace

int main() {
  SetUp();
  object_rec* m = pcO::NewModule(nc::Chars("bench/Generated"));
  cur_mod = m->mno;
  object_rec** at = &m->type->members;
  while (*at != nullptr) at = &(*at)->next;
  for (int k = 0; k < kMethods; ++k) {
    object_rec* p = Method(m, k);
    *at = p;
    at = &p->next;
  }
  long nodes = 0;
  for (object_rec* o = m->type->members; o != nullptr; o = o->next)
    if (o->mode == ob_proc && o->val != nullptr)
      pcMix::AllNodesSatisfy(o->val, [&nodes](node_rec*) {
        ++nodes;
        return true;
      });
  auto start = std::chrono::steady_clock::now();
  const_->OptimiseUnit(m);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("OptimiseUnit over %d methods: %ld tree nodes in %.3f s, %.0f nodes/s\n", kMethods, nodes, seconds,
              seconds > 0 ? nodes / seconds : 0.0);
  return 0;
}
