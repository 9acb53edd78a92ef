// bench_readings: the time of one FormatReading call against
// snprintf("%.7g") and std::to_chars(general, 7), on the same fixed inputs,
// then the ratios. Host build only.
//
//   bench_readings [Google Benchmark options]
//
// Each benchmark runs 7 times, the repetitions of all of them interleaved at
// random, and the summary takes the best time of each: on a shared machine
// that is the figure least disturbed by other work.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "test/reading_format.h"

namespace {

const size_t InputCount = 4096;

// Finite bit patterns of every magnitude, from a fixed seed.
std::vector<float> RandomFiniteReadings() {
  std::mt19937 generator(20240611u);
  std::vector<float> readings;
  while (readings.size() < InputCount) {
    uint32_t bits = uint32_t(generator());
    if (((bits >> 23) & 0xFF) == 0xFF) continue;  // infinity or NaN
    float value;
    std::memcpy(&value, &bits, sizeof value);
    readings.push_back(value);
  }
  return readings;
}

// Typical readings, uniform in [-1e4, 1e4], from a fixed seed.
std::vector<float> TypicalReadings() {
  std::mt19937 generator(7u);
  std::vector<float> readings;
  for (size_t i = 0; i < InputCount; ++i)
    readings.push_back(float(-1e4 + 2e4 * (double(generator()) / 4294967296.0)));
  return readings;
}

const std::vector<float> &Inputs(int set) {
  static const std::vector<float> random = RandomFiniteReadings();
  static const std::vector<float> typical = TypicalReadings();
  return set == 0 ? random : typical;
}

const char *const SetNames[] = {"random", "typical"};

void FormatWithFormatReading(float value, char *text) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  FormatReading(bits, text);
}

void FormatWithSnprintf(float value, char *text) {
  std::snprintf(text, 32, "%.7g", double(value));
}

void FormatWithToChars(float value, char *text) {
  *std::to_chars(text, text + 31, value, std::chars_format::general, 7).ptr =
      '\0';
}

template <void (*Format)(float, char *)>
void Measure(benchmark::State &state) {
  const std::vector<float> &inputs = Inputs(int(state.range(0)));
  char text[32];
  for (auto _ : state) {
    for (float value : inputs) {
      Format(value, text);
      benchmark::DoNotOptimize(text);
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * inputs.size()));
  state.SetLabel(SetNames[state.range(0)]);
}

BENCHMARK_TEMPLATE(Measure, FormatWithFormatReading)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(Measure, FormatWithSnprintf)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(Measure, FormatWithToChars)->Arg(0)->Arg(1);

// The console report of the aggregates over the repetitions, plus the
// best time per call of each benchmark, for the summary.
struct SummaryReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> NanosecondsPerCall;  // by run name
  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> aggregates;  // the console shows mean, median, ...
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate) aggregates.push_back(run);
    if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
      double perCall = run.real_accumulated_time * 1e9 /
                       double(run.iterations) / double(InputCount);
      auto known = NanosecondsPerCall.find(run.run_name.function_name + "/" +
                                           run.run_name.args);
      if (known == NanosecondsPerCall.end())
        NanosecondsPerCall[run.run_name.function_name + "/" +
                           run.run_name.args] = perCall;
      else if (perCall < known->second)
        known->second = perCall;
    }
  }
};

double PerCall(const SummaryReporter &reporter, const char *format, int set) {
  std::string name = std::string("Measure<") + format + ">/" +
                     std::to_string(set);
  auto found = reporter.NanosecondsPerCall.find(name);
  return found == reporter.NanosecondsPerCall.end() ? 0 : found->second;
}

void PrintSummary(const SummaryReporter &reporter) {
  std::printf("\nbest per call, ns     FormatReading  snprintf %%.7g  "
              "to_chars  | snprintf/ours  to_chars/ours\n");
  for (int set = 0; set < 2; ++set) {
    double ours = PerCall(reporter, "FormatWithFormatReading", set);
    double printed = PerCall(reporter, "FormatWithSnprintf", set);
    double converted = PerCall(reporter, "FormatWithToChars", set);
    if (ours <= 0 || printed <= 0 || converted <= 0) continue;  // filtered out
    std::printf("%-20s %14.1f %14.1f %9.1f  | %12.1fx %13.1fx\n",
                SetNames[set], ours, printed, converted, printed / ours,
                converted / ours);
  }
  std::printf("goal: at least 15x snprintf and 6x to_chars\n");
}

}  // namespace

int main(int argc, char **argv) {
  // Defaults first, so that options given on the command line win.
  std::vector<char *> arguments = {argv[0]};
  char repetitions[] = "--benchmark_repetitions=7";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  arguments.push_back(repetitions);
  arguments.push_back(interleaving);
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  argc = int(arguments.size());
  arguments.push_back(nullptr);
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary(reporter);
  return 0;
}
