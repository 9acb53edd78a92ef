// The durations over many runs: nearest-rank percentiles, exact below
// 256 us and within 1/128 above, never above the exact value, in the same
// memory however many calls are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "duration_histogram.h"

namespace {

// Fills duration histograms and checks DurationPercentile twice: against values worked out by
// hand, and against ExactNearestRank, which sorts the same random durations. A percentile is
// answered with the lowest value of the bucket its rank falls in, raised to the exact minimum
// where that is higher. Count, Minimum and Maximum are kept exactly beside the buckets.
DurationHistogram Of(const std::vector<int64_t> &durations) {
  DurationHistogram histogram;
  for (int64_t us : durations) AddDuration(histogram, us);
  return histogram;
}

std::vector<int64_t> OneTo(int count) {
  std::vector<int64_t> values;
  for (int i = 1; i <= count; ++i) values.push_back(i);
  return values;
}

// The definition itself, on every value: rank ceil(p/100 * n), 1-based.
int64_t ExactNearestRank(std::vector<int64_t> values, int percent) {
  std::sort(values.begin(), values.end());
  // Adding 99 before the division rounds up without floating point: 20 values at 95 give 1999 /
  // 100 = 19, 101 values at 99 give 10098 / 100 = 100. The list must not be empty and percent must
  // be at least 1, since rank 0 would index before the first value.
  size_t rank = (values.size() * (size_t)percent + 99) / 100;
  return values[rank - 1];
}

struct PercentileCase {
  std::vector<int64_t> Durations;
  int Percent;
  int64_t Expected;
  const char *Reason;
};

TEST(DurationHistogram, NearestRankPercentiles) {
  // The bucket widths behind these rows are 1/128 of the power of two at or below the value: 2
  // from 256, 2048 from 262144. So 300423 and 300437 share the bucket that starts at 299008.
  const PercentileCase cases[] = {
      {{42}, 50, 42, "one call: every percentile is it"},
      {{42}, 99, 42, "one call, 99th"},
      {{10, 20}, 50, 10, "two: rank ceil(1.0) = 1, the lower"},
      {{10, 20}, 95, 20, "two: rank ceil(1.9) = 2"},
      {{40, 10, 30, 20}, 50, 20, "order of adding does not matter; the lower middle"},
      {OneTo(100), 95, 95, "1..100: rank 95"},
      {OneTo(100), 99, 99, "1..100: rank 99"},
      {OneTo(100), 50, 50, "1..100: rank 50"},
      {OneTo(101), 99, 100, "1..101: rank ceil(99.99) = 100"},
      {OneTo(20), 95, 19, "1..20: rank exactly 19, no rounding up past it"},
      {OneTo(19), 95, 19, "1..19: rank ceil(18.05) = 19"},
      {OneTo(10), 99, 10, "fewer than 100 calls: the 99th is the largest"},
      {{5, 5, 5, 900}, 95, 900, "one slow call among four is the 95th"},
      {{0, 0, 0}, 50, 0, "zero durations"},
      {{-3, 4}, 50, 0, "a negative duration counts 0"},
      {{255}, 50, 255, "the largest exact value"},
      {{100, 257}, 99, 256, "above 255, buckets of two: 257 shows as 256"},
      {{100, 300423}, 99, 299008, "300423 us lies in [299008, 301056): its bucket's lowest"},
      {{300423, 300437}, 50, 300423, "the bucket's lowest is below the minimum: the minimum"},
      {{1, (int64_t)1 << 41}, 99, ((int64_t)255 << 32), "past 2^40 us: the last bucket"},
  };
  for (const PercentileCase &c : cases) {
    DurationHistogram histogram = Of(c.Durations);
    EXPECT_EQ(c.Expected, DurationPercentile(histogram, c.Percent)) << c.Reason;
  }
}

TEST(DurationHistogram, CountMinimumAndMaximumExact) {
  DurationHistogram histogram = Of({300437, 12, 300382, 7000001});
  EXPECT_EQ(4u, histogram.Count);
  EXPECT_EQ(12, histogram.Minimum);
  EXPECT_EQ(7000001, histogram.Maximum);
  EXPECT_EQ(7000001, DurationPercentile(Of({7000001}), 100))
      << "a single value stands for itself whatever its bucket";
}

TEST(DurationHistogram, NeverAboveTheExactValueAndWithinOne128th) {
  // The fixed seed repeats the same draws on each run with the same standard library, so a failing
  // row can be reproduced.
  std::mt19937_64 random(20261218);
  // Spreads from a few microseconds to minutes, as calls of a real driver.
  const int64_t spreads[] = {300, 5000, 400000, 120000000};
  for (int64_t spread : spreads) {
    std::uniform_int_distribution<int64_t> pick(0, spread);
    std::vector<int64_t> values;
    DurationHistogram histogram;
    for (int i = 0; i < 5000; ++i) {
      values.push_back(pick(random));
      AddDuration(histogram, values.back());
    }
    for (int percent : {1, 50, 95, 99, 100}) {
      int64_t exact = ExactNearestRank(values, percent);
      int64_t shown = DurationPercentile(histogram, percent);
      std::string row = "spread " + std::to_string(spread) + ", " + std::to_string(percent) +
                        "th: exact " + std::to_string(exact) + ", shown " + std::to_string(shown);
      EXPECT_LE(shown, exact) << row;
      // Below 128 the quotient exact / 128 is 0, and the strict comparison would fail even for
      // equal values; the exact range is therefore checked for equality.
      if (exact < DurationExactBelow) {
        EXPECT_EQ(exact, shown) << row;
      } else {
        // At 256 the quotient is 2, so the shown value may be at most 1 lower, just what a bucket
        // of two allows.
        EXPECT_LT(exact - shown, exact / 128) << row;
      }
    }
  }
}

TEST(DurationHistogram, MemoryDoesNotGrowWithTheCalls) {
  DurationHistogram histogram;
  AddDuration(histogram, 1);
  size_t buckets = histogram.Buckets.size();
  // Taken after the first AddDuration, so storage set up by that call is allowed. An equal size
  // alone would not show a reallocation; an equal address does.
  const uint64_t *storage = histogram.Buckets.data();
  // The largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int. The remainders
  // spread the durations over 0 to 1000002.
  for (int i = 0; i < 200000; ++i) AddDuration(histogram, i * 7919 % 1000003);
  EXPECT_EQ((size_t)DurationBucketCount, buckets);
  EXPECT_EQ(buckets, histogram.Buckets.size());
  EXPECT_EQ(storage, histogram.Buckets.data()) << "never reallocated";
  EXPECT_EQ(200001u, histogram.Count);
}

}  // namespace
