#include "soak_series.h"

#include <stddef.h>

namespace {

// Merges each pair of neighbouring points into one: the first's position,
// the larger value, the second's last value.
void HalvePoints(SoakSeries &series) {
  std::vector<SeriesPoint> &points = series.Points;
  size_t kept = 0;
  for (size_t i = 0; i < points.size(); i += 2) {
    SeriesPoint merged = points[i];
    if (i + 1 < points.size()) {
      if (points[i + 1].Y > merged.Y) merged.Y = points[i + 1].Y;
      merged.Last = points[i + 1].Last;
    }
    points[kept++] = merged;
  }
  points.resize(kept);
  series.Stride *= 2;
  series.InLast = series.Stride;  // halved only when full and even: the last point is full
}

}  // namespace

void AddSample(SoakSeries &series, int64_t x, int64_t y) {
  ++series.Samples;
  std::vector<SeriesPoint> &points = series.Points;
  if (!points.empty() && series.InLast < series.Stride) {
    SeriesPoint &last = points.back();
    if (y > last.Y) last.Y = y;
    last.Last = y;
    ++series.InLast;
    return;
  }
  if (points.size() == MaxSeriesPoints) HalvePoints(series);
  SeriesPoint point;
  point.X = x;
  point.Y = y;
  point.Last = y;
  points.push_back(point);
  series.InLast = 1;
}

int64_t SeriesMaximum(const SoakSeries &series) {
  int64_t most = 0;
  for (const SeriesPoint &point : series.Points)
    if (point.Y > most) most = point.Y;
  return most;
}
