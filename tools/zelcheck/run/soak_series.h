// A series of values over a soak of any length, kept in a fixed number of
// points: each point stands for a stretch of consecutive samples (its
// first sample's position, and the largest value in it, so a spike is never
// averaged away). When the points run out, neighbours are merged in pairs
// and each later point stands for twice as many samples.
#ifndef ZELCHECK_SOAK_SERIES_H
#define ZELCHECK_SOAK_SERIES_H

#include <stdint.h>

#include <vector>

enum { MaxSeriesPoints = 2000 };  // even: points are merged in pairs

struct SeriesPoint {
  int64_t X = 0;  // the first sample's position: milliseconds into the runs, or a run number
  int64_t Y = 0;  // the largest value among the samples it stands for
  int64_t Last = 0;  // the last sample's value
};

struct SoakSeries {
  std::vector<SeriesPoint> Points;  // at most MaxSeriesPoints
  uint64_t Samples = 0;             // all samples added
  uint64_t Stride = 1;              // samples per point
  uint64_t InLast = 0;              // samples in the last point so far
};

// Adds one sample at position x (never before the last one's).
void AddSample(SoakSeries &series, int64_t x, int64_t y);

// Returns the largest value in the series; 0 when it is empty.
int64_t SeriesMaximum(const SoakSeries &series);

#endif
