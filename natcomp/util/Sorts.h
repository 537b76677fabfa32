// Sorting through the caller's compare and swap procedures.
//
// The sorts never see the elements: they number them 0 .. n-1 and ask the
// caller to compare two of them by index and to swap two of them.  They
// call the procedures only with indexes in that range, allocate nothing,
// and do nothing for n <= 1.
#pragma once

#include <cstdint>
#include <functional>

namespace Sorts {

// compare (i, j): whether the elements at i and j are out of order (for
// ShellSort and InsertionSort: whether element i must go behind element j).
using CompareProc = std::function<bool(std::int32_t, std::int32_t)>;
// swap (i, j): exchanges the elements at i and j.
using SwapProc = std::function<void(std::int32_t, std::int32_t)>;

// Shell sort with the gaps n/2, n/4, ..., 1.  Afterwards compare (k, k+1)
// is FALSE for every neighbouring pair: with a compare that answers whether
// element i is greater than element j the result is ascending.
void ShellSort(std::int32_t n, const CompareProc& compare, const SwapProc& swap);

// Insertion sort; same order as ShellSort, and stable for a strict compare.
void InsertionSort(std::int32_t n, const CompareProc& compare, const SwapProc& swap);

// Quicksort with the first element of each range as pivot.  It orders
// opposite to the two above: afterwards compare (k+1, k) is FALSE for
// neighbours, so a "greater than" compare gives descending order.
// Recursion depth stays logarithmic.
void QuickSort(std::int32_t n, const CompareProc& compare, const SwapProc& swap);

void Init();

}  // namespace Sorts
