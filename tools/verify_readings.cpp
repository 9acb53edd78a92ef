// verify_readings: compares FormatReading with the exact reference over
// every 32-bit pattern, or a range of them, on all cores.
//
//   verify_readings [--from HEX] [--to HEX] [--threads N]
//                   [--rounding nearest|upward|downward|towardzero]
//
// Each text must equal the reference's, be 2 to 14 characters long, and
// leave every byte of a marker-filled 32-byte buffer after its terminating
// zero untouched. --rounding sets the FPU rounding mode in every worker
// (fesetround: SSE and, on the 32-bit target, the x87 control word) to show
// that no text depends on it. Exit code 1 on any difference. On a terminal,
// stderr shows the patterns done, the rate and the time left as it runs.
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "reading_check.h"

namespace {

struct RoundingMode {
  const char *Name;
  int Mode;
};
const RoundingMode RoundingModes[] = {{"nearest", FE_TONEAREST},
                                      {"upward", FE_UPWARD},
                                      {"downward", FE_DOWNWARD},
                                      {"towardzero", FE_TOWARDZERO}};

struct Options {
  uint64_t From = 0;
  uint64_t To = 0xFFFFFFFFu;  // inclusive
  unsigned Threads = 0;       // 0: one per core
  const RoundingMode *Rounding = nullptr;  // nullptr: leave the default
};

const uint64_t ChunkSize = 1 << 16;
const int DifferencesShown = 10;

// Shared by the workers.
std::atomic<uint64_t> NextPattern;
std::atomic<uint64_t> PatternsDone;  // for the progress line
std::atomic<unsigned> WorkersRunning;
std::atomic<uint64_t> DifferenceCount;
std::mutex ShownLock;
std::vector<std::string> ShownDifferences;
std::string ModeReport;  // what the first worker saw of the rounding mode

// Describes the rounding mode in effect: fegetround, the x87 control word
// where there is one, and 1/3 and -1/3 as this thread's FPU rounds them.
std::string DescribeRoundingMode() {
  std::string text = "fegetround ";
  int mode = std::fegetround();
  for (const RoundingMode &known : RoundingModes)
    if (known.Mode == mode) text += known.Name;
#if defined(__GNUC__) && defined(__i386__)
  unsigned short controlWord = 0;
  __asm__ volatile("fnstcw %0" : "=m"(controlWord));
  char word[48];
  std::snprintf(word, sizeof word, ", x87 control word 0x%04X",
                unsigned(controlWord));
  text += word;
#endif
  volatile float one = 1, three = 3;
  char probe[96];
  std::snprintf(probe, sizeof probe,
                ", 1/3 = 0x%08X, -1/3 = 0x%08X (to nearest: 0x3EAAAAAB, "
                "0xBEAAAAAB)",
                unsigned(FloatBits(one / three)),
                unsigned(FloatBits(-one / three)));
  return text + probe;
}

void Worker(const Options &options, bool reportMode) {
  if (options.Rounding != nullptr &&
      std::fesetround(options.Rounding->Mode) != 0) {
    std::fprintf(stderr, "verify_readings: fesetround(%s) failed\n",
                 options.Rounding->Name);
    std::exit(2);
  }
  if (reportMode) ModeReport = DescribeRoundingMode();
  for (;;) {
    uint64_t first = NextPattern.fetch_add(ChunkSize);
    if (first > options.To) break;
    uint64_t last = first + ChunkSize - 1;
    if (last > options.To) last = options.To;
    for (uint64_t bits = first; bits <= last; ++bits) {
      std::string difference = ReadingDifference(uint32_t(bits));
      if (difference.empty()) continue;
      if (DifferenceCount.fetch_add(1) < DifferencesShown) {
        std::lock_guard<std::mutex> hold(ShownLock);
        ShownDifferences.push_back(difference);
      }
    }
    PatternsDone += last - first + 1;
  }
  --WorkersRunning;
}

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// "1234567890 of 4294967296 patterns, 21.5 M/s, 2 min 10 s left", over
// the terminal line's last text.
void ShowProgress(uint64_t total, double seconds) {
  uint64_t done = PatternsDone;
  double rate = seconds > 0 ? double(done) / seconds : 0;
  double left = rate > 0 ? double(total - done) / rate : 0;
  std::fprintf(stderr, "\r%llu of %llu patterns, %.1f M/s, %d min %02d s left  ",
               (unsigned long long)done, (unsigned long long)total, rate / 1e6,
               int(left) / 60, int(left) % 60);
  std::fflush(stderr);
}

// Shows the progress twice a second until the workers end, then clears the
// line; requires the workers to be started.
void ShowProgressUntilDone(uint64_t total,
                           std::chrono::steady_clock::time_point start) {
  while (WorkersRunning > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ShowProgress(total, std::chrono::duration<double>(
                            std::chrono::steady_clock::now() - start).count());
  }
  std::fprintf(stderr, "\r%70s\r", "");
  std::fflush(stderr);
}

bool ParseHex(const char *text, uint64_t *value) {
  char *end = nullptr;
  unsigned long long parsed = std::strtoull(text, &end, 16);
  if (end == text || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  *value = parsed;
  return true;
}

bool ParseOptions(int argc, char **argv, Options *options) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const char *value = argv[++i];
    if (name == "--from") {
      if (!ParseHex(value, &options->From)) return false;
    } else if (name == "--to") {
      if (!ParseHex(value, &options->To)) return false;
    } else if (name == "--threads") {
      options->Threads = unsigned(std::atoi(value));
      if (options->Threads == 0) return false;
    } else if (name == "--rounding") {
      options->Rounding = nullptr;
      for (const RoundingMode &known : RoundingModes)
        if (known.Name == std::string(value)) options->Rounding = &known;
      if (options->Rounding == nullptr) return false;
    } else {
      return false;
    }
  }
  return options->From <= options->To;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: verify_readings [--from HEX] [--to HEX] [--threads N]"
                 " [--rounding nearest|upward|downward|towardzero]\n");
    return 2;
  }
  unsigned threads = options.Threads;
  if (threads == 0) threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  std::printf("verify_readings: patterns 0x%08X..0x%08X, %u threads, "
              "rounding %s\n",
              unsigned(options.From), unsigned(options.To), threads,
              options.Rounding ? options.Rounding->Name : "as started");
  std::fflush(stdout);

  NextPattern = options.From;
  WorkersRunning = threads;
  uint64_t checked = options.To - options.From + 1;
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i)
    workers.emplace_back(Worker, std::cref(options), i == 0);
  if (StderrIsTerminal()) ShowProgressUntilDone(checked, start);
  for (std::thread &worker : workers) worker.join();
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start).count();

  uint64_t differences = DifferenceCount;
  std::printf("rounding mode in the workers: %s\n", ModeReport.c_str());
  for (const std::string &shown : ShownDifferences)
    std::printf("  %s\n", shown.c_str());
  std::printf("checked %llu patterns, %llu differences, %.1f s\n",
              (unsigned long long)checked, (unsigned long long)differences,
              seconds);
  return differences == 0 ? 0 : 1;
}
