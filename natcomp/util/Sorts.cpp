#include "natcomp/util/Sorts.h"

#include "natcomp/util/Module.h"

namespace Sorts {

void ShellSort(std::int32_t n, const CompareProc& compare, const SwapProc& swap) {
  for (std::int32_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::int32_t i = gap; i < n; ++i) {
      for (std::int32_t j = i - gap; j >= 0 && compare(j, j + gap); j -= gap) swap(j, j + gap);
    }
  }
}

void InsertionSort(std::int32_t n, const CompareProc& compare, const SwapProc& swap) {
  for (std::int32_t i = 1; i < n; ++i) {
    for (std::int32_t j = i; j > 0 && compare(j - 1, j); --j) swap(j - 1, j);
  }
}

namespace {

// Sorts lo .. hi: partitions around the element at lo, recurses into the
// smaller side and loops on the larger one.
void QuickSortRange(std::int32_t lo, std::int32_t hi, const CompareProc& compare,
                    const SwapProc& swap) {
  while (lo < hi) {
    std::int32_t i = lo + 1;
    std::int32_t j = hi;
    for (;;) {
      while (i <= j && !compare(lo, i)) ++i;
      while (j >= i && compare(lo, j)) --j;
      if (j < i) break;
      if (i != j) swap(i, j);
      ++i;
      --j;
    }
    // The pivot goes to j: before it the elements x with compare (pivot, x)
    // FALSE, after it the others.
    if (j != lo) swap(j, lo);
    if (static_cast<std::int64_t>(lo) + hi >= 2 * static_cast<std::int64_t>(j)) {
      QuickSortRange(lo, j - 1, compare, swap);
      lo = j + 1;
    } else {
      QuickSortRange(j + 1, hi, compare, swap);
      hi = j - 1;
    }
  }
}

}  // namespace

void QuickSort(std::int32_t n, const CompareProc& compare, const SwapProc& swap) {
  if (n <= 0) return;
  QuickSortRange(0, n - 1, compare, swap);
}

void Init() { NC_INIT_ONCE(); }

}  // namespace Sorts
