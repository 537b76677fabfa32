#include "natcomp/util/Sorts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

namespace {

using SortProc = void (*)(std::int32_t, const Sorts::CompareProc&, const Sorts::SwapProc&);

struct Algorithm {
  const char* name;
  SortProc sort;
  bool descending;  // with a "greater than" compare
};

const Algorithm kAlgorithms[] = {
    {"ShellSort", Sorts::ShellSort, false},
    {"InsertionSort", Sorts::InsertionSort, false},
    {"QuickSort", Sorts::QuickSort, true},
};

// Sorts the data with a "greater than" compare, failing on any index
// outside 0 .. n-1.
void SortData(const Algorithm& alg, std::vector<int>& data) {
  const auto n = static_cast<std::int32_t>(data.size());
  auto check = [n](std::int32_t i) {
    EXPECT_TRUE(i >= 0 && i < n) << i;
    return i >= 0 && i < n;
  };
  alg.sort(
      n,
      [&](std::int32_t i, std::int32_t j) {
        return check(i) && check(j) && data[static_cast<std::size_t>(i)] > data[static_cast<std::size_t>(j)];
      },
      [&](std::int32_t i, std::int32_t j) {
        if (check(i) && check(j)) std::swap(data[static_cast<std::size_t>(i)], data[static_cast<std::size_t>(j)]);
      });
}

std::vector<int> Expected(const Algorithm& alg, std::vector<int> data) {
  if (alg.descending) {
    std::sort(data.begin(), data.end(), std::greater<int>());
  } else {
    std::sort(data.begin(), data.end());
  }
  return data;
}

TEST(Sorts, NothingHappensForZeroOrOneElement) {
  for (const Algorithm& alg : kAlgorithms) {
    for (std::int32_t n : {-3, 0, 1}) {
      int calls = 0;
      alg.sort(
          n, [&](std::int32_t, std::int32_t) { ++calls; return true; },
          [&](std::int32_t, std::int32_t) { ++calls; });
      EXPECT_EQ(calls, 0) << alg.name << " n=" << n;
    }
  }
}

TEST(Sorts, RandomArraysMatchStdSort) {
  std::mt19937 rng(99);
  for (const Algorithm& alg : kAlgorithms) {
    for (int round = 0; round < 200; ++round) {
      const std::size_t n = rng() % (round < 100 ? 12 : 600);
      const int range = round % 3 == 0 ? 4 : 1000;  // many equal keys, or few
      std::vector<int> data(n);
      for (int& x : data) x = static_cast<int>(rng() % static_cast<unsigned>(range));
      std::vector<int> want = Expected(alg, data);
      SortData(alg, data);
      ASSERT_EQ(data, want) << alg.name << " round " << round;
    }
  }
}

TEST(Sorts, OrderedAndUniformInputs) {
  for (const Algorithm& alg : kAlgorithms) {
    std::vector<std::vector<int>> inputs;
    std::vector<int> up(1500);
    std::iota(up.begin(), up.end(), 0);
    inputs.push_back(up);
    inputs.emplace_back(up.rbegin(), up.rend());
    inputs.emplace_back(1500, 7);
    std::vector<int> organ(up);
    std::reverse(organ.begin() + 750, organ.end());
    inputs.push_back(organ);
    for (std::vector<int>& data : inputs) {
      std::vector<int> want = Expected(alg, data);
      SortData(alg, data);
      ASSERT_EQ(data, want) << alg.name;
    }
  }
}

// Quicksort recurses into the smaller side only: on input where every
// pivot is the extreme of its range the stack stays shallow.
TEST(Sorts, QuickSortRecursionStaysShallow) {
  std::vector<int> data(3000);
  std::iota(data.rbegin(), data.rend(), 0);  // descending: each pivot is the largest
  const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  std::uintptr_t deepest = top;
  Sorts::QuickSort(
      static_cast<std::int32_t>(data.size()),
      [&](std::int32_t i, std::int32_t j) {
        deepest = std::min(deepest, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
        return data[static_cast<std::size_t>(i)] > data[static_cast<std::size_t>(j)];
      },
      [&](std::int32_t i, std::int32_t j) { std::swap(data[static_cast<std::size_t>(i)], data[static_cast<std::size_t>(j)]); });
  EXPECT_TRUE(std::is_sorted(data.rbegin(), data.rend()));
  EXPECT_LT(top - deepest, 32u * 1024u);  // a linear recursion would take well over 100 KB
}

TEST(Sorts, InsertionSortIsStable) {
  std::mt19937 rng(5);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::pair<int, int>> data(rng() % 300);  // (key, original place)
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = {static_cast<int>(rng() % 10), static_cast<int>(k)};
    std::vector<std::pair<int, int>> want = data;
    std::stable_sort(want.begin(), want.end(), [](auto& x, auto& y) { return x.first < y.first; });
    Sorts::InsertionSort(
        static_cast<std::int32_t>(data.size()),
        [&](std::int32_t i, std::int32_t j) { return data[static_cast<std::size_t>(i)].first > data[static_cast<std::size_t>(j)].first; },
        [&](std::int32_t i, std::int32_t j) { std::swap(data[static_cast<std::size_t>(i)], data[static_cast<std::size_t>(j)]); });
    ASSERT_EQ(data, want);
  }
}

}  // namespace
