// One procedure's translation from trees into triads: the state that the
// statement, expression and exception-block translators keep while the
// procedure's body is translated (the labels of statements, the
// temporaries in use, the environment local, the class-initialisation and
// inlined-body scopes, the side-effect mode, the open exception levels, the
// operand tables of string concatenations, the tree the pre-pass walked).
// It is owned by the procedure (ir::Proc::translation), so that it lives
// exactly as long as the procedure and nothing of it is left in module
// state; it is made on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "natcomp/codegen/ClassGeneration.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opTcf.h"
#include "natcomp/ir/ir.h"
#include "natcomp/model/pcK.h"

namespace opTrans {

// A statement translator that expression and exception-block translation
// call back (the code generator's stat_seq and gen_stat).
using StatementHook = void (*)(ir::Proc& proc, pcK::node_rec* stmts, bool via_exit, bool not_last);

// One operand of the string concatenation being translated.
struct ConcatArg {
  char kind = 'i';
  bool sideEffect = false;
  bool stable = false;
};

// A class whose initialisation an enclosing inlined body guarantees, and
// the nesting level of that body.
struct ClinitScope {
  pcK::struct_rec* rec = nullptr;
  std::int32_t level = 0;
};

struct Translation final : ir::Proc::TranslateState {
  Translation();
  Translation(const Translation&) = delete;
  Translation& operator=(const Translation&) = delete;

  // The statement translators: the code generator's own; the tests of
  // expression translation record the statements instead.
  StatementHook statSeq;
  StatementHook genStat;

  // Temporaries: those the statements being translated hold, and those
  // given back, free for the next statement.
  opDef::TMP_VAR_REC* busyTemps = nullptr;
  opDef::TMP_VAR_REC* freeTemps = nullptr;

  // The label table: `labels.size()` is its capacity, doubled when full;
  // the entries below labelsUsed are in use.  Usable between ini_labels and
  // exit_labels.
  std::vector<opE::label_rec> labels;
  std::size_t labelsUsed = 0;
  bool labelsMade = false;
  // Each labelled statement's first entry in the table, so that a label is
  // found without a search of the table.
  std::unordered_map<const pcK::node_rec*, std::size_t> labelIndex;

  // The local of the environment parameter (-1: none).
  std::int32_t envLocal = -1;

  // The classes known to be initialised in the inlined bodies around the
  // current point, and the host classes of those bodies, outermost first.
  std::vector<ClinitScope> clinitScopes;
  std::vector<pcK::struct_rec*> hostRecords;

  // Inside an operator expression with side effects every read of a
  // variable that may change is captured where it is read: the mode, and
  // the depth of operator expressions being translated.
  bool sideEffectMode = false;
  std::int32_t operatorDepth = 0;

  // The exception levels: entries 0 .. proc.tcfDepth-1 are open; an entry
  // is made anew when its level opens.  A deque, so that a level held by
  // reference stays in place while inner levels open.
  std::deque<opTcf::tcf_rec> levels;

  // The operand table of the concatenation being translated (NIL outside
  // one); a concatenation inside an operand has its own.
  std::vector<ConcatArg>* concatTable = nullptr;

  // The procedure's tree that the pre-pass walked last (NIL before).
  pcK::node_rec* root = nullptr;

  // The class module the procedure is generated for, its object and its
  // number: the unit's module when the procedure's generation begins
  // (Begin); none for a procedure translated alone.
  pcK::object_rec* module = nullptr;
  std::int32_t moduleNo = -1;

  // The generation of the class the procedure belongs to, which the
  // class's generation hands over when the procedure's generation begins
  // (Begin); until then, and for a procedure translated alone, the
  // procedure is a class of its own.
  opCode::ClassGeneration alone;
  opCode::ClassGeneration* generation = &alone;
};

// The translation state of the procedure, made when it has none.
Translation& Of(ir::Proc& proc);
// The procedure's generation begins as one of the class that generation
// keeps: its translation state, made now, takes the unit's module and the
// class's generation.
Translation& Begin(ir::Proc& proc, opCode::ClassGeneration& generation);
// The unit the procedure's class is generated in (an internal failure for
// a procedure translated alone).
opAttrs::UnitState& Unit(ir::Proc& proc);
// The number that an information attribute made now for the procedure
// carries: that of the procedure of its class begun last; -1 without a
// procedure.
std::int16_t AttrProcNo(ir::Proc* proc);
// The translation state of a procedure that has one (an internal failure
// otherwise).
const Translation& Of(const ir::Proc& proc);
// The translation state of the procedure; NIL when it has none yet.
const Translation* Find(const ir::Proc& proc);
// The tree the pre-pass walked for the procedure; NIL before any.
pcK::node_rec* tree_root(const ir::Proc& proc);

// The tree pre-pass of a procedure: the iterators of opPrepare and opTcf
// walk root in turn (exception levels, stack allocation, the list check,
// side effects); nothing for NIL.
void prepare_tree(ir::Proc& proc, pcK::node_rec* root);

}  // namespace opTrans
