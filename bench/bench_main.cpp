// The benchmark runner: Google Benchmark's console output, then one table of ratios (our median CPU time
// / the peer's) for every registered pair that ran.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio.h"

namespace norvex_bench {

std::vector<RatioPair>& RatioPairs() {
  static std::vector<RatioPair> pairs;
  return pairs;
}

namespace {

// Keeps each benchmark's median CPU time (or its one time when it ran without repetitions): on a shared
// machine it leaves out the time the benchmark waited for a processor. Every pair is single-threaded.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal, so that piped output reads as plain columns.
  MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") median_[name] = Seconds(run);
      } else if (median_.count(name) == 0) {
        single_[name] = Seconds(run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool Time(const std::string& name, double* t) const {
    if (auto m = median_.find(name); m != median_.end()) return *t = m->second, true;
    if (auto s = single_.find(name); s != single_.end()) return *t = s->second, true;
    return false;
  }

 private:
  static double Seconds(const Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  std::map<std::string, double> median_, single_;
};

// A time in the unit that keeps three or four digits: "1.23 ms".
std::string Duration(double seconds) {
  const char* unit = "s";
  double v = seconds;
  if (v < 1e-6)
    v *= 1e9, unit = "ns";
  else if (v < 1e-3)
    v *= 1e6, unit = "us";
  else if (v < 1)
    v *= 1e3, unit = "ms";
  char text[32];
  std::snprintf(text, sizeof text, v < 10 ? "%.2f %s" : v < 100 ? "%.1f %s" : "%.0f %s", v, unit);
  return text;
}

}  // namespace
}  // namespace norvex_bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  norvex_bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-52s %10s  %-50s %10s %6s\n", "ours", "time", "peer", "time", "ratio");
  for (const auto& pair : norvex_bench::RatioPairs()) {
    double ours = 0, peer = 0;
    if (!reporter.Time(pair.ours, &ours) || !reporter.Time(pair.peer, &peer) || peer <= 0) continue;
    std::printf("%-52s %10s  %-50s %10s %6.2f\n", pair.ours.c_str(), norvex_bench::Duration(ours).c_str(),
                pair.peer.c_str(), norvex_bench::Duration(peer).c_str(), ours / peer);
  }
  benchmark::Shutdown();
  return 0;
}
