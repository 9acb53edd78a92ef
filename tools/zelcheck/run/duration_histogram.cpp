/*
 * Sorts call durations into numbered buckets and reads percentiles back from the counts.
 * AddDuration picks the bucket through BucketOf; DurationPercentile walks the buckets upwards and
 * turns the one it stops at back into a duration through DurationBucketLowest. The two mappings
 * must agree, so a change to one needs the matching change in the other.
 */
#include "duration_histogram.h"

#include <assert.h>

namespace {

int HighestBit(uint64_t value) {
  int bit = 0;
  while (value >> (bit + 1)) ++bit;
  return bit;
}

// Below DurationExactBelow the value itself; above, per power of two 2^k,
// 128 buckets of 2^(k-7) values each.
int BucketOf(int64_t microseconds) {
  uint64_t value = microseconds < 0 ? 0 : (uint64_t)microseconds;
  if (value < (uint64_t)DurationExactBelow) return (int)value;
  int bit = HighestBit(value);
  // Caught before the index is worked out, which would otherwise run past the end of Buckets.
  if (bit >= DurationTopBit) return DurationBucketCount - 1;
  int shift = bit - DurationSubBucketBits;
  // For 1000, bit is 9 and shift 2, so sub is 250 - 128 = 122 and the bucket 256 + 128 + 122 =
  // 506, shared by 1000 to 1003.
  int sub = (int)(value >> shift) - (1 << DurationSubBucketBits);
  return DurationExactBelow + (bit - DurationSubBucketBits - 1) * (1 << DurationSubBucketBits) + sub;
}

}  // namespace

int64_t DurationBucketLowest(int bucket) {
  if (bucket < DurationExactBelow) return bucket;
  int above = bucket - DurationExactBelow;
  int bit = above / (1 << DurationSubBucketBits) + DurationSubBucketBits + 1;
  int sub = above % (1 << DurationSubBucketBits);
  return (int64_t)((1 << DurationSubBucketBits) + sub) << (bit - DurationSubBucketBits);
}

void AddDuration(DurationHistogram &histogram, int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  if (histogram.Buckets.empty()) histogram.Buckets.assign(DurationBucketCount, 0);
  if (histogram.Count == 0 || microseconds < histogram.Minimum) histogram.Minimum = microseconds;
  if (histogram.Count == 0 || microseconds > histogram.Maximum) histogram.Maximum = microseconds;
  ++histogram.Count;
  ++histogram.Buckets[BucketOf(microseconds)];
}

int64_t DurationPercentile(const DurationHistogram &histogram, int percent) {
  assert(histogram.Count > 0 && percent >= 1 && percent <= 100);
  // Adding 99 rounds up: 95 per cent of 10 calls gives 1049 / 100, rank 10.
  uint64_t rank = (histogram.Count * (uint64_t)percent + 99) / 100;
  uint64_t seen = 0;
  for (int bucket = 0; bucket < DurationBucketCount; ++bucket) {
    seen += histogram.Buckets[bucket];
    if (seen < rank) continue;
    int64_t lowest = DurationBucketLowest(bucket);
    return lowest < histogram.Minimum ? histogram.Minimum : lowest;
  }
  return histogram.Maximum;
}
