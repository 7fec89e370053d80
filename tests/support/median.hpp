#pragma once
// The median of the benchmarks' round times.
#include <algorithm>
#include <vector>

namespace zarnwick::test {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace zarnwick::test
