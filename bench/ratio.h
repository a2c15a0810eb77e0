// Pairs of benchmarks whose median times `make bench` sets side by side at the end of a run: our
// routine against its peer (libjpeg-turbo, libyuv) or against memcpy of the same output bytes.
#pragma once

#include <string>
#include <vector>

namespace norvex_bench {

struct RatioPair {
  std::string ours, peer;  // full benchmark names, arguments included
};

std::vector<RatioPair>& RatioPairs();

// Registers a pair at static initialisation: `static const bool kPairs = AddRatio(...)`.
inline bool AddRatio(const std::string& ours, const std::string& peer) {
  RatioPairs().push_back({ours, peer});
  return true;
}

}  // namespace norvex_bench
