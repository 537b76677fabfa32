// The text dump of a procedure's triad graph, and the observer of the dump
// points that --dump-ir and --verify-ir install.
//
// The form is deterministic (no addresses) and fixed; later back-end work
// may add tokens but not change these:
//
//   == <letter> <procedure> <label>     (letter "-" for a point without one)
// then, for every point but 'S' (after instruction selection):
//   node <n> pred <list> succ <list> [idom <n>] [loop <l> depth <d>] [handler]
//     [<res> =] <opname> <type>[><type>] <operands> [{<bits>}] [proto <p>] [@<line>]
//   loop <l> header <h> preheader <p> back <arc> nodes <list>
//   proto <p> lang <n> push <0|1> extra <n> res <type>@0x<loc> params <type>@<offset>,...
//
// Lists are comma-separated in list order, "-" when empty.  A type is the
// class name and the size ("int4", "float8", "ref4", "void0"), with ">" and
// the result type when it differs.  Results are v<n> (variables) or l<n>
// (locals).  Operands, separated by ", ": "_" none, "#<value>:<type>"
// constants, "&l<n>+<off>" or "&<object>+<off>" addresses (a string
// constant's address shows its text in double quotes), "l<n>", "v<n>",
// "proc<n>:<external name>", "spec:<name>"; "-" before an operand with flag
// byte 1, "!<hex>" after one with another flag byte.  Triad flags are the
// decimal numbers of their bits.  "idom" appears while the dominators are
// valid (read from the sets), "loop" while the loops are.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "natcomp/ir/ir.h"

namespace irDump {

// The dump of the procedure at a dump point; reads and changes nothing.
// Procedures and prototypes show as the procedure's callees describe them
// (without a description: "?" and no prototype lines).
std::string Render(const ir::Proc& p, char letter, std::string_view label);

// The dump-point letters: those of the pass list, "0" for the unreachable
// code point; "*" stands for all.  False, with the offending letter in
// `bad`, when a letter is unknown.
bool ValidLetters(std::string_view letters, char& bad);

// Installs the observer of the dump points (or removes it when neither is
// asked for): the dump of the selected points on standard error, and with
// `verify` the invariant checker and CheckCorrectness at every point (only
// the invariant checker at "0", where an unreachable node is being
// removed), a violation failing with the letter.  A local reported as
// loaded before any store fails the verification unless `allowWrongLoads`.
//
// `spec` selects the points: comma-separated items, each the name of an
// entry of the pass list (one of `entries`, which the pass list's owner
// gives: the point after it) or a run of letters (every point of each
// letter), e.g. "ConvertToSSA,fl".
using Entries = std::span<const std::string_view>;
void Configure(std::string_view spec, Entries entries, bool verify, bool allowWrongLoads = false);

// Whether every item of a selection names one of the entries or holds only
// dump-point letters; false with the first other item in `bad`.
bool ValidSelection(std::string_view spec, Entries entries, std::string& bad);

// Whether the verification of every dump point is on: passes with checks
// of their own results (too costly for plain runs) run them then.
bool Verifying();

// Whether the dump of a point is asked for.
bool Wants(char letter);

// A dump point whose text is not the graph's: its renderer gives what
// follows the header line (the selection's 'S' point, whose trees live in
// the back end above).
using Renderer = std::string (*)(const ir::Proc& p);
void SetRenderer(char letter, Renderer renderer);

// Reads NATCOMP_DUMP_IR and NATCOMP_VERIFY_IR (set and not "0") and calls
// Configure; false when NATCOMP_DUMP_IR holds an item that is no entry
// name nor letters (then nothing is installed), that item in `unknown`.
bool ConfigureFromEnvironment(Entries entries, std::string* unknown = nullptr);

void Init();

}  // namespace irDump
