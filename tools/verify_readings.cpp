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
// that no text depends on it. Exit code 1 on any difference.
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

#include "reading_reference.h"
#include "test/reading_format.h"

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
const unsigned char Marker = 0xA5;
const int DifferencesShown = 10;

// Shared by the workers.
std::atomic<uint64_t> NextPattern;
std::atomic<uint64_t> DifferenceCount;
std::mutex ShownLock;
std::vector<std::string> ShownDifferences;
std::string ModeReport;  // what the first worker saw of the rounding mode

// Returns an empty string when bits formats right, else what is wrong.
std::string CheckPattern(uint32_t bits) {
  unsigned char buffer[32];
  std::memset(buffer, Marker, sizeof buffer);
  float reading;
  std::memcpy(&reading, &bits, sizeof reading);
  FormatReading(reading, reinterpret_cast<char *>(buffer));
  size_t length = 0;
  while (length < sizeof buffer && buffer[length] != 0) ++length;
  std::string got(reinterpret_cast<char *>(buffer), length);
  std::string expected = ReferenceReadingText(bits);
  std::string fault;
  if (length < 2 || length > ReadingTextSize - 1)
    fault += " length " + std::to_string(length);
  for (size_t i = length + 1; i < sizeof buffer; ++i)
    if (buffer[i] != Marker) {
      fault += " byte " + std::to_string(i) + " written";
      break;
    }
  if (fault.empty() && got == expected) return "";
  char text[96];
  std::snprintf(text, sizeof text, "0x%08X: expected \"%s\", got \"%s\"",
                unsigned(bits), expected.c_str(), got.c_str());
  return text + fault;
}

uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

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
    if (first > options.To) return;
    uint64_t last = first + ChunkSize - 1;
    if (last > options.To) last = options.To;
    for (uint64_t bits = first; bits <= last; ++bits) {
      std::string difference = CheckPattern(uint32_t(bits));
      if (difference.empty()) continue;
      if (DifferenceCount.fetch_add(1) < DifferencesShown) {
        std::lock_guard<std::mutex> hold(ShownLock);
        ShownDifferences.push_back(difference);
      }
    }
  }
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
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i)
    workers.emplace_back(Worker, std::cref(options), i == 0);
  for (std::thread &worker : workers) worker.join();
  double seconds = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start).count();

  uint64_t checked = options.To - options.From + 1;
  uint64_t differences = DifferenceCount;
  std::printf("rounding mode in the workers: %s\n", ModeReport.c_str());
  for (const std::string &shown : ShownDifferences)
    std::printf("  %s\n", shown.c_str());
  std::printf("checked %llu patterns, %llu differences, %.1f s\n",
              (unsigned long long)checked, (unsigned long long)differences,
              seconds);
  return differences == 0 ? 0 : 1;
}
