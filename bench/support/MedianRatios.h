#pragma once

// Ratios between benchmarks as medians of repetitions.
//
// CMedianRatioReporter is the console reporter that also keeps each benchmark's wall time per
// iteration for every repetition (or, when only aggregates are reported, the "median" aggregate)
// and, after the run, prints for each pair "<label>: <subject> / <baseline> = <ratio>x" from the
// two medians. A pair of which a side did not run (filtered out, or stopped with an error) prints
// nothing.
//
// RunWithMedianRatios is a benchmark main: it adds --benchmark_repetitions=<repetitions> unless
// the command line chooses a number itself, runs the benchmarks through the reporter and prints
// the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

struct RatioPair {
  std::string label;
  std::string subject;   // a benchmark's full name, as printed (without "_median" and the like)
  std::string baseline;  // the same
};

class CMedianRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit CMedianRatioReporter(std::vector<RatioPair> pairs) : _pairs(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const std::string name = run.run_name.str();
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (run.run_type == Run::RT_Iteration)
        _times[name].push_back(seconds);
      else if (run.aggregate_name == "median")
        _reportedMedians[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioPair& pair : _pairs) {
      const double subject = Median(pair.subject), baseline = Median(pair.baseline);
      if (subject > 0 && baseline > 0)
        std::printf("%s: %s / %s = %.2fx (medians of repetitions)\n", pair.label.c_str(),
                    pair.subject.c_str(), pair.baseline.c_str(), subject / baseline);
    }
    std::fflush(stdout);
  }

  // The median wall time per iteration in seconds of the benchmark `name`; 0 when it did not run.
  double Median(const std::string& name) const {
    auto found = _times.find(name);
    if (found != _times.end() && !found->second.empty()) {
      std::vector<double> times = found->second;
      std::sort(times.begin(), times.end());
      const size_t n = times.size();
      return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }
    auto reported = _reportedMedians.find(name);
    return reported != _reportedMedians.end() ? reported->second : 0.0;
  }

 private:
  std::vector<RatioPair> _pairs;
  std::map<std::string, std::vector<double>> _times;
  std::map<std::string, double> _reportedMedians;
};

inline int RunWithMedianRatios(int argc, char** argv, std::vector<RatioPair> pairs, int repetitions = 5) {
  std::vector<char*> args(argv, argv + argc);
  bool chosen = false;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) chosen = true;
  std::string flag = "--benchmark_repetitions=" + std::to_string(repetitions);
  if (!chosen) args.push_back(flag.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  CMedianRatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport
