// The durations of one entry point's calls over any number of runs, kept
// in a fixed number of buckets so that a soak of hours holds no more than
// a single run: exact below 256 us, above that each bucket 1/128 of its
// lowest value wide; the count, minimum and maximum exact.
#ifndef ZELCHECK_DURATION_HISTOGRAM_H
#define ZELCHECK_DURATION_HISTOGRAM_H

#include <stdint.h>

#include <vector>

enum {
  DurationSubBucketBits = 7,  // 128 buckets per power of two above the exact range
  DurationExactBelow = 2 << DurationSubBucketBits,  // 256 us: one bucket per value
  DurationTopBit = 40,        // durations from 2^40 us (12.7 days) share the last bucket
  DurationBucketCount =
      DurationExactBelow + (DurationTopBit - DurationSubBucketBits - 1) * (1 << DurationSubBucketBits),
};

struct DurationHistogram {
  uint64_t Count = 0;
  int64_t Minimum = 0, Maximum = 0;  // microseconds; valid when Count > 0
  std::vector<uint64_t> Buckets;     // DurationBucketCount, made with the first duration
};

// Adds one call's duration in microseconds (a negative one counts 0).
void AddDuration(DurationHistogram &histogram, int64_t microseconds);

// Returns the nearest-rank percentile: the duration of rank
// ceil(percent / 100 * Count) in ascending order, so that at least percent
// per cent of the calls took no longer. Exact below 256 us; above, the
// lowest value of that duration's bucket, but not below Minimum (so never
// above the exact value, and less than 1/128 of it below). Requires
// Count > 0 and percent from 1 to 100.
int64_t DurationPercentile(const DurationHistogram &histogram, int percent);

// Returns the lowest duration that falls in bucket (0 to DurationBucketCount - 1).
int64_t DurationBucketLowest(int bucket);

#endif
