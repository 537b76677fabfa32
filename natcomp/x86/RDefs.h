// Instruction trees and variable locations: the records the x86 selector
// shares.
//
// Before selection every flow-graph node's triads become a forest of trees
// (DAG.h): one root per triad, with the single-use values computed just
// before folded in as subtrees.  The labeller gives every tree a cost and a
// rule per nonterminal, the reducer reduces each root to its goal, and the
// register allocator records where values are.  Every SSA variable has a
// Location that says where its value lives during selection (a register, the
// registers of an address expression, its memory home, the x87 stack).
//
// The tables below belong to the procedure being generated and live in its
// generation context: the instruction DAG makes them (InitLocations,
// MakeDAG) and the generation driver forgets them all at once when the
// procedure is done (ForgetTrees, and the location table with it).  Trees
// are never freed one by one.
#pragma once

#include <cstdint>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/util/Heap.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/RDefs_D.h"

namespace RDefs {

// ---------------------------------------------------------------------------
// Nonterminals: a tree's goal and a variable's location kind use the same
// numbers.

enum : std::uint8_t {
  nt_none = 0,
  nt_stmt = 1,
  nt_reg = 2,     // a general register
  nt_ri = 3,      // a register or an immediate
  nt_rmi = 4,     // a register, memory or an immediate
  nt_mem = 5,     // a memory operand
  nt_base = 6,    // a base register of an address
  nt_index = 7,   // a scaled index of an address
  nt_addr = 8,    // an address expression
  nt_val = 9,     // the value in its memory home
  nt_freg = 10,   // the x87 register stack
  nt_imm = 11,    // an immediate
  nt_unused = 12,
};
inline constexpr int kNonterminals = 13;

// Costs are signed 16-bit; this one means "cannot be derived".
inline constexpr std::int16_t kImpossible = 0x7FFF;

// ---------------------------------------------------------------------------
// Trees

// One node of an instruction forest.  A root stands for one triad of its
// flow-graph node (roots are linked in triad order); a kid is the tree of an
// operand: a leaf for the operand itself, or the folded defining tree of a
// single-use variable.
struct TREE : RDefs_D::TREE {
  // A triad opcode or a tree-only operation (o_arglist, o_leaf, o_shift,
  // o_logic, o_farith, o_ffunc, o_fifle, o_fifeq, o_argend, o_fbinfunc).
  std::uint8_t op = 0;
  TREE* kid[2] = {nullptr, nullptr};   // left and right operand trees; none for leaves
  TREE* prevRoot = nullptr;            // neighbours in the node's forest (roots only)
  TREE* nextRoot = nullptr;
  TREE* parent = nullptr;              // the tree that holds this one as a kid; none for roots
  ir::Param* operand = nullptr;        // the operand a leaf stands for
  ir::Triade* triad = nullptr;         // the triad computed (the call or list triad of an
                                       // argument list); none for leaves
  std::uint8_t goal = nt_none;         // what a root is reduced to (0 until set)
  std::uint8_t size = 0;               // bytes of the tree's value
  std::int16_t cost[kNonterminals] = {};
  std::uint16_t rule[kNonterminals] = {};
  std::uint8_t forbid[kNonterminals] = {};

  bool IsLeaf() const { return op == ir::o_leaf; }
  bool IsRoot() const { return parent == nullptr; }
  // The root of the forest tree this one is folded into (itself for a root).
  TREE* Root() {
    TREE* t = this;
    while (t->parent != nullptr) t = t->parent;
    return t;
  }
  const TREE* Root() const { return const_cast<TREE*>(this)->Root(); }
  // The variable the tree's triad defines, -1 when it defines none.
  std::int32_t DefinedVar() const {
    return triad != nullptr && triad->tag == ir::tag_var ? triad->res : -1;
  }
};

// The trees of one procedure: handed out from chunks that grow with the
// procedure (a tree's address stays while more are made), all forgotten at
// once.
class TreeStore {
public:
  // A new tree with every field at its default.
  TREE* Make();
  void Clear();

private:
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::size_t used_ = 0;       // trees made in the last chunk
  std::size_t capacity_ = 0;   // trees the last chunk holds
};

// ---------------------------------------------------------------------------
// Variable locations

// Where one variable's value lives during selection.
struct Location {
  // A nonterminal: nt_reg a register; nt_mem, nt_base, nt_index, nt_addr the
  // registers of the address mode of the defining tree (an address
  // expression used in place); nt_val its memory home; nt_freg the x87
  // stack; a folded variable may also take nt_ri or nt_rmi from its user.
  std::uint8_t kind = nt_reg;
  std::uint8_t reg = Emit::kNoReg;     // for 8-byte values 0 stands for EDX:EAX
  std::int32_t local = -1;             // the home local, -1 none
  std::int32_t offset = 0;             // byte offset inside the home local
  std::uint8_t folded = 0;             // the defining tree is folded into its user's tree
  std::uint8_t passMark = 0;           // a per-pass mark of the x86 rules
  std::int32_t lender = -1;            // with passMark: the variable whose register this one
                                       // took in passing, and whose use of it this one's
                                       // last use gives back; -1 none
  std::int32_t profit = 0;             // the selection heuristics'
  std::uint8_t hooked = 0;             // the selection heuristics'
  std::uint8_t spillRequest = 0;       // given up by the register allocator in a trial pass
  std::int32_t owner = -1;             // the variable this one was hooked to, or whose
                                       // address mode holds its register; -1 none
};

// ---------------------------------------------------------------------------
// The tables of the procedure being generated

// The trees and tables of one procedure's selection, kept in its
// generation context (x86::ProcGen) and reached through Trees(p).
struct TreeState {
  // Per flow-graph node, the first root of its forest (none for an empty
  // forest or a node not reached).
  std::vector<TREE*> forests;
  // Per variable, the tree made for its defining triad (none for a variable
  // defined by a fi); it stays the defining tree when folded and split again.
  std::vector<TREE*> defTrees;
  // Per variable, its location; empty when the procedure has no variables.
  std::vector<Location> locations;
  // Per variable, the variables that must not share a register with it: a
  // copy of its interference set at the start of every selection pass, which
  // the selection heuristics extend (Heuristics.h).  Empty when the procedure
  // has no variables.
  std::vector<Color::VarSet> hookSets;
  // The variables related to an 8-byte integer variable, made anew for every
  // selection pass (the heuristics and the register allocator read it).
  Color::VarSet passHookSet;
  // The trees of the procedure.
  TreeStore store;
  // The fi triad whose other operands were last searched for a source
  // position for its copies, its operand count then, and the operand found
  // (-1: none): each predecessor of a join copies one operand of each of
  // its fi triads, and a join of thousands of them is searched once.
  const ir::Triade* fiPosTriad = nullptr;
  std::int32_t fiPosCount = 0;
  std::int32_t fiPosOperand = -1;
};

// The tree tables of the procedure, made with its generation context.
TreeState& Trees(ir::Proc& p);

// The register allocator gave variables up in a trial pass: the pass is
// abandoned where it stands and another one follows.  The selection pass
// (Iselect_I) catches it.
class RegAllocSource : public std::exception {
public:
  const char* what() const noexcept override { return "register allocation asks for another pass"; }
};

// ---------------------------------------------------------------------------
// The node register state (x86 implementation: RDefs_I.h)

class RDefs_IDB_Rec : public nc::Managed {
public:
  // Makes the output emitter for the class module (once per class);
  // none here.
  virtual Emit::SelfRec* InitOutput(opAttrs::UnitState* unit);
  // AssignReg with the same arguments.
  virtual bool AssignVarReg(ir::Proc& p, std::int32_t v, ir::Param* q);
  // Gives v a register if it is a register variable without one, then
  // answers whether q already is in v's location; abstract.
  virtual bool AssignReg(ir::Proc& p, std::int32_t v, ir::Param* q);
  // After t, which defines a variable, has been reduced; abstract.
  virtual void StoreResult(ir::Proc& p, TREE* t);
  // Rotates the values of vars[0 .. n-1] by one; abstract.
  virtual void RotateVars(ir::Proc& p, const std::vector<std::int32_t>& vars, std::int32_t n);
  // Emits the copy of q into v's location; abstract.
  virtual void EmitMove(ir::Proc& p, std::int32_t v, ir::Param* q);
  // v's register is free and allowed; abstract.
  virtual void CheckReg(ir::Proc& p, std::int32_t v);
  // The end and the start of a node's code; abstract.
  virtual void EndNode(ir::Proc& p, std::int32_t n);
  virtual void BeginNode(ir::Proc& p, std::int32_t n, bool first);
};

// The current implementation object.
extern RDefs_IDB_Rec* hook;

// A new tree with every field at its default, owned by the procedure's
// tree store.
TREE* NewTreeNode(ir::Proc& p);
// Forgets every tree, the forests, the defining trees and the locations.
void ForgetTrees(ir::Proc& p);

// Checked access to the tables.
Location& Loc(ir::Proc& p, std::int32_t v);
TREE* DefTree(ir::Proc& p, std::int32_t v);
TREE* Forest(ir::Proc& p, std::int32_t node);

void Init();

}  // namespace RDefs
