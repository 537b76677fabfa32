// Exception blocks and monitors: try, catch and finally statements,
// synchronized statements, throws, and the jumps that leave them.
//
// The lowering rests on three mechanisms of the Java run-time library:
//   - a per-thread environment block, reached through the procedure's
//     environment parameter, whose word 0x28 heads a chain of trap frames
//     and lock records living in the frames of the active procedures;
//   - setjmp-style trap frames: a try statement links a 32-byte frame into
//     the chain and calls V2U_setjmp on its jump buffer; a throw returns
//     from that call a second time with a result of 2 or more, the frame
//     already unlinked;
//   - thin locks: a synchronized statement swaps the thread's lock token
//     into the object's lock word with a compare-and-exchange and falls
//     back on JR_LockObj and JR_FreeObj; a lock record in the chain names
//     the object while the lock is held.
//
// Every try or synchronized statement opens a level.  Every jump that
// leaves a level (break, continue, return, goto) goes through the level's
// entry node carrying a completion code; a fi merges the codes there, the
// level's exit work runs once (unlink the trap frame and run the finally
// statements, or unlock), and an o_case on the code sends each jump on to
// where it was going.  Codes of a try with finally statements: 0 normal
// completion, 1 a throw that no clause handled, 2 and up one per jump out.
//
// Before a procedure is translated, the labeller (opTcf_label.cpp, a tree
// iterator of opPrepare) writes into every label and block node the number
// of levels around it, and into every level the number of jumps that leave
// it; a jump leaves (current depth - target's depth) levels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opPrepare.h"
#include "natcomp/model/pcK.h"

namespace opTcf {

using pcK::node_rec;

// Node flags of the exception levels.
enum : std::uint32_t {
  nf_singleLevel = 0x20,  // an nd_block whose body is one statement that opens a level
  nf_noFrame = 0x40,      // an nd_except that needs no trap frame (and opens no level)
};

// Back-end marks word of a procedure: it contains exception blocks.
inline constexpr std::uint32_t kMarkHasExceptionBlocks = 0x40000;

inline constexpr std::int32_t kMaxLevels = 1024;

// A growing list of value locations (the codes arriving at a node).
struct tcf_openarray {
  std::vector<ir::Arg> items;
  std::int16_t count = 0;
};
void oa_append(tcf_openarray& a, const ir::Arg& arg);
void oa_append_code(tcf_openarray& a, std::int32_t code);

// One open level.
struct tcf_rec {
  std::int32_t entry = ir::kNoNode;
  std::int32_t dispatch = ir::kNoNode;
  std::int32_t exc_entry = ir::kNoNode;
  std::int32_t next_code = 0;
  tcf_openarray codes;
  tcf_openarray fin_codes;
  pcK::object_rec* catch_var = nullptr;
  ir::Arg frame;

  void Init();
};

// The levels open while a procedure is translated are counted in the
// procedure (proc.tcfDepth, and proc.tryCount for the try statements) and
// kept in its translation state (opTrans::Translation), as are the
// statement translators that translate the bodies.

// Whether synchronized statements take locks: the option word says the
// program may run several threads.
bool multithreaded();

// node: an nd_except (protected statements left, handler list right);
// finally: the finally statements of an enclosing nd_finally, or NIL.
void gen_try(ir::Proc& proc, node_rec* node, node_rec* finally, bool via_exit);
// node: an nd_synchron (object expression left, body right).
void gen_synchronized(ir::Proc& proc, node_rec* node, bool via_exit);
// Throws the evaluated exception object and closes the node.
void gen_throw(ir::Proc& proc, const xiEnv::TPOS& pos, ir::Arg& exc);
// The number of levels that a jump to a label, or out of a block, leaves.
std::int32_t goto_tcf_levels(const ir::Proc& proc, node_rec* labelled);
// The node a jump leaving k levels towards target goes to.
std::int32_t tcf_exit_target(ir::Proc& proc, std::int32_t k, std::int32_t target);

// Level i of the procedure's level stack (for tests).
tcf_rec& level(ir::Proc& proc, std::int32_t i);

// ---------------------------------------------------------------------------
// The labeller

class tcf_labeler_rec : public opPrepare::tree_iterator_rec {
public:
  std::int32_t depth = 0;
  std::array<std::int32_t, kMaxLevels> counts{};
  bool recording = false;

  void Run(node_rec* root) override;
  void VisitNode(node_rec* n) override;
  virtual void VisitExcept(node_rec* except, node_rec* finally);
  virtual void LeaveLevel(node_rec* n);
  virtual void EnterLevel();

private:
  node_rec* root_ = nullptr;
};

// Whether the node opens a level: nd_except and nd_finally, nd_synchron
// only while multithreaded().
bool is_tcf_node(node_rec* n);
// The integer a labelled node carries in its value; FALSE when it has none.
bool node_depth(node_rec* n, std::int32_t& depth);

void Init();

}  // namespace opTcf
