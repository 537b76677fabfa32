// Liveness of locals and construction of static single-assignment form.
//
// Before ConvertToSSA every assignment to a local is a triad whose result is
// the local (tag 7) and every use of a local is a local operand (kind 7).
// After it, every such definition defines a fresh variable whose origin is
// the local, every use is a use of the variable that reaches it, with fi
// triads at the merge points of the iterated dominance frontier (minimal
// SSA, not pruned); a local stays only where its memory home is meant (the
// operand of o_load, the result of o_store, address operands); and every
// triad carries its read and write sets of locals.  The loads and stores
// that keep the homes in step are inserted on the way (ssa_loadstore.cpp).
//
// Requires: unreachable nodes removed, the heap pseudo-locals made, the
// tracked-locals count in setWidth.  Keeps the liveness of locals at node
// tops and bottoms (Proc::liveIn, liveOut) until FreeLiveAtTop.  Breaks
// every derived graph information that depends on triads (none of the
// graph's own).
#pragma once

#include "natcomp/ir/ir.h"

namespace ssa {

void ConvertToSSA(ir::Proc& p);
// Forgets liveIn and liveOut.
void FreeLiveAtTop(ir::Proc& p);
// liveIn and liveOut of every reachable node; empty tables without locals.
void CalcLiveness(ir::Proc& p);
// The read set of the run-time calls that lowering makes (shared, not copied).
BitVect::BitVect CallReadSet(const ir::Proc& p);

// A triad may trap: a trap flag or an opcode that can fail or throw.
bool MayTrap(const ir::Triade* t);
// A trapping triad that a handler of this procedure may catch.
bool ReachesHandler(const ir::Triade* t);
// A local of the procedure being compiled (not an outer local, not a heap
// pseudo-local).
bool IsOwnLocal(const ir::Proc& p, std::int32_t l);

// Triad flag bits this module and its neighbours share.
inline constexpr std::uint64_t tf_pass = 1ull << 2;          // a pass's own mark (renaming: pushed a version)
inline constexpr std::uint64_t tf_useful = 1ull << 3;        // dead-code removal's mark
inline constexpr std::uint64_t tf_untracked = 1ull << 4;     // a memory access that touches no tracked local
inline constexpr std::uint64_t tf_keep = 1ull << 10;         // keep as written (reloads at handler entries)
inline constexpr std::uint64_t tf_trapsDontKeep = 1ull << 11;
inline constexpr std::uint64_t tf_writesNothing = 1ull << 14;
inline constexpr std::uint64_t tf_outsideTry = 1ull << 18;
inline constexpr std::uint64_t tf_readsAllOuter = 1ull << 20;
inline constexpr std::uint64_t tf_alwaysKept = 1ull << 32;

// The phase that places loads and stores of locals around SSA form
// (ssa_loadstore.cpp); called by ConvertToSSA between the access sets and
// the fi placement.
void MakeLoadsStores(ir::Proc& p);

void Init();

}  // namespace ssa
