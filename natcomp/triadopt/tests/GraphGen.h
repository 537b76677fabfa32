// Small well-formed triad graphs made from a string of choices, for the
// simplifier's random-graph test and fuzz target.
//
// A graph is built before SSA form on a fixed set of locals (int and long
// parameters, own int locals, a double parameter), with statements of the
// opcodes the simplifier rewrites (sums with subtracted terms, products,
// quotients and remainders that may trap, bit operations, shifts,
// conversions, floating arithmetic on edge constants) and node ends of
// every kind (returns, gotos, equality and ordering branches, runs of
// equality tests of consecutive constants, parity tests).  Every choice is
// read from the source; an exhausted source answers 0, so any byte string
// makes a graph.
//
// Check runs the simplifier's pass sequence on a graph and compares what
// the interpreter computes before and after, for a few arguments: the
// verifier after every round, the interpreter at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "natcomp/ir/ir.h"

namespace graphgen {

class Choices {
public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // A choice among n (n >= 1).
  std::int32_t Pick(std::int32_t n);

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Builds the procedure on a fresh graph of p.
void Build(ir::Proc& p, Choices& c);

// Runs the pass sequence on the procedure built from the bytes and
// compares; empty when every outcome agreed (or the graph was not usable:
// it ran too long or read an undefined value), else what differed with the
// dumps.  An internal failure of a pass is thrown on.
std::string Check(const std::uint8_t* data, std::size_t size, bool* usable = nullptr);

}  // namespace graphgen
