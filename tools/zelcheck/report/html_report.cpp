/*
 * Builds the HTML page as one string, from the check's counters and series and from the finished
 * text report. HtmlReport renders that text once, then joins the sections in page order; several
 * of them return "" when they have nothing to show, so the page needs no case of its own for that.
 * The plots share one path: a Frame gives the size, XScale and YScale set up the mapping to view
 * box units, and the drawing code places values through Position. The data-entry attributes tie
 * the legend to the drawn series, which the script relies on.
 */
#include "html_report.h"

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "call_trace.h"
#include "driver/driver_table.h"
#include "resource_report.h"
#include "text_report.h"

namespace {

// The plot area inside an SVG's view box, in its own units: small for the
// plots set side by side, wide for the timeline, so that their labels come
// out at about the same size on the page.
const int MarginLeft = 64, MarginBottom = 32, MarginTop = 12, MarginRight = 16;

struct Frame {
  int PlotWidth, PlotHeight;
};

const Frame SmallPlot = {300, 150};
const Frame WidePlot = {640, 200};

int BoxWidth(const Frame &frame) { return MarginLeft + frame.PlotWidth + MarginRight; }
int BoxHeight(const Frame &frame) { return MarginTop + frame.PlotHeight + MarginBottom; }
// Four bins to an octave put an edge at 2^(1/4), about 1.19 times, the one before. MaxBins bounds
// the loop in HistogramBins however long the longest call was.
const int BinsPerOctave = 4, MaxBins = 64;

// The class names here are the ones the functions below write into their markup, so a rename has
// to be made in both. Colours that differ between light and dark go through the variables, which
// the media query sets again.
const char Style[] =
    ":root{color-scheme:light dark;--fg:#1b1f24;--bg:#fff;--muted:#57606a;--grid:#d0d7de;"
    "--ok:#1a7f37;--bad:#cf222e;--card:#f6f8fa}"
    "@media (prefers-color-scheme:dark){:root{--fg:#e6edf3;--bg:#0d1117;--muted:#9198a1;"
    "--grid:#30363d;--ok:#3fb950;--bad:#f85149;--card:#161b22}}"
    "body{margin:0 auto;max-width:1200px;padding:12px;font:15px/1.45 system-ui,sans-serif;"
    "color:var(--fg);background:var(--bg)}"
    "h1{font-size:1.5em;margin:.2em 0}h2{font-size:1.15em;margin:1.2em 0 .4em}"
    "header{border-left:6px solid var(--ok);padding:4px 12px;background:var(--card)}"
    "header.failed{border-color:var(--bad)}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:2px 12px;margin:.5em 0}"
    "dt{color:var(--muted)}dd{margin:0;overflow-wrap:anywhere}"
    "pre{background:var(--card);padding:8px;overflow-x:auto;font-size:13px;margin:.3em 0}"
    ".plots{display:grid;grid-template-columns:repeat(auto-fill,minmax(340px,1fr));gap:12px}"
    "figure{margin:0;background:var(--card);padding:6px}figcaption{font-weight:600}"
    "svg{width:100%;height:auto;display:block}"
    "svg text{fill:var(--muted);font-size:11px}"
    ".axis line,.grid line{stroke:var(--grid)}.bar{fill:#4e79a7}"
    ".series{fill:none;stroke-width:1.2}.slow{fill:var(--bad)}"
    ".verdict-grew{stroke:var(--bad);stroke-dasharray:6 4;stroke-width:2}"
    "table{border-collapse:collapse;font-size:13px}td,th{padding:1px 8px;text-align:right}"
    "th:first-child,td:first-child{text-align:left}"
    ".legend span{cursor:pointer;margin-right:10px;white-space:nowrap}"
    ".legend span.off{opacity:.35}"
    "ul.findings{padding-left:1.2em}ul.findings li{font-family:monospace;white-space:pre-wrap}";

// Legend clicks hide and show a timeline's series; the page marks itself
// ready once the script has run, for whoever checks it.
const char Script[] =
    "document.querySelectorAll('.legend span').forEach(function(item){"
    "item.addEventListener('click',function(){"
    "var fig=item.closest('figure');var on=item.classList.toggle('off');"
    "fig.querySelectorAll('[data-entry=\"'+item.dataset.entry+'\"]').forEach(function(s){"
    "if(s!==item)s.style.display=on?'none':'';});});});"
    "document.documentElement.dataset.ready='1';";

// TimelinePlot picks a colour by entry number modulo 12, the count of colours here, with that 12
// written out, so a change of the list needs a change there.
const char *const SeriesColours[] = {"#4e79a7", "#f28e2b", "#e15759", "#76b7b2",
                                     "#59a14f", "#edc948", "#b07aa1", "#ff9da7",
                                     "#9c755f", "#bab0ac", "#1f77b4", "#8c564b"};

std::string Number(long long value) { return std::to_string(value); }

std::string Fixed(double value) {
  char text[32];
  snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// An axis scale: value to position, linear or base-10 logarithmic.
struct Scale {
  double Low = 0, High = 1;
  bool Log = false;
  // From may exceed To: SVG's y grows downwards, so YScale puts Low at the larger coordinate and
  // Position needs no special case.
  int From = 0, To = 1;  // positions of Low and High
};

// On a logarithmic scale values of 1 and below land at 0, which is log10(1), so a call of 0 us
// sits on the axis instead of at minus infinity.
double Transformed(const Scale &scale, double value) {
  if (!scale.Log) return value;
  return value <= 1 ? 0 : log10(value);
}

// Interpolates between From and To without clamping, so a value beyond Low or High lands outside
// the plot. With Low 0, High 10, From 162 and To 12, the value 5 lands at 162 + 0.5 * (12 - 162) =
// 87. An empty range gives From rather than a division by zero.
double Position(const Scale &scale, double value) {
  double low = Transformed(scale, scale.Low), high = Transformed(scale, scale.High);
  double at = high > low ? (Transformed(scale, value) - low) / (high - low) : 0;
  return scale.From + at * (scale.To - scale.From);
}

std::string Line(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + Fixed(x1) + "\" y1=\"" + Fixed(y1) + "\" x2=\"" + Fixed(x2) +
         "\" y2=\"" + Fixed(y2) + "\"/>";
}

std::string Label(double x, double y, const std::string &anchor, const std::string &text) {
  return "<text x=\"" + Fixed(x) + "\" y=\"" + Fixed(y) + "\" text-anchor=\"" + anchor + "\">" +
         HtmlText(text) + "</text>";
}

// Tick values for a scale: powers of ten for a logarithmic one, else five
// steps of a round size.
std::vector<double> Ticks(const Scale &scale) {
  std::vector<double> ticks;
  if (scale.Log) {
    for (double tick = 1; tick <= scale.High * 1.0001; tick *= 10)
      if (tick >= scale.Low) ticks.push_back(tick);
    return ticks;
  }
  // step grows to the largest power of ten within the span and is then refined: a span of 300 has
  // step 100, 300 / 100 is below 5, so the step is 50; a span of 150 has step 100, 1.5 is below 2,
  // so the step is 20.
  double span = scale.High - scale.Low, step = 1;
  while (step * 10 <= span) step *= 10;
  if (span / step < 2) step /= 5;
  else if (span / step < 5) step /= 2;
  // The labels are printed as whole numbers, so a finer step would repeat them: a span of 1 comes
  // out at 0.2 and is raised to 1.
  if (step < 1) step = 1;
  // Starts at the first multiple of step at or above Low, 40 for a Low of 37 and a step of 10. The
  // extra thousandth of a step lets a last tick through that rounding put just past High.
  for (double tick = ceil(scale.Low / step) * step; tick <= scale.High + step / 1000; tick += step)
    ticks.push_back(tick);
  return ticks;
}

// A tick's label: grouped digits, and in thousands ("9,610k") for large
// round values so that it fits the margin.
std::string TickText(double tick) {
  long long value = (long long)tick;
  // Round thousands alone are shortened, so no digits get lost: 9610000 becomes "9,610k", 123456
  // stays "123,456".
  if (value >= 100000 && value % 1000 == 0) return GroupedDigits(value / 1000) + "k";
  return GroupedDigits(value);
}

// The two axes with their ticks, grid and names.
std::string Axes(const Frame &frame, const Scale &x, const Scale &y, const std::string &xName,
                 const std::string &yName) {
  const int PlotWidth = frame.PlotWidth, PlotHeight = frame.PlotHeight;
  std::string svg = "<g class=\"axis axis-x\">" +
                    Line(MarginLeft, MarginTop + PlotHeight, MarginLeft + PlotWidth,
                         MarginTop + PlotHeight);
  for (double tick : Ticks(x)) {
    double at = Position(x, tick);
    svg += Line(at, MarginTop + PlotHeight, at, MarginTop + PlotHeight + 4) +
           Label(at, MarginTop + PlotHeight + 16, "middle", Number((long long)tick));
  }
  svg += Label(MarginLeft + PlotWidth, BoxHeight(frame) - 2, "end", xName) + "</g>";
  svg += "<g class=\"axis axis-y\">" +
         Line(MarginLeft, MarginTop, MarginLeft, MarginTop + PlotHeight);
  for (double tick : Ticks(y)) {
    double at = Position(y, tick);
    svg += Line(MarginLeft - 4, at, MarginLeft + PlotWidth, at) +
           Label(MarginLeft - 6, at + 4, "end", TickText(tick));
  }
  return svg + Label(4, MarginTop + 8, "start", yName) + "</g>";
}

// Leaves the svg element open, so the caller has to append its end after the shapes. title is
// escaped here and comes in plain.
std::string SvgStart(const Frame &frame, const std::string &title) {
  return "<svg viewBox=\"0 0 " + Number(BoxWidth(frame)) + " " + Number(BoxHeight(frame)) +
         "\" role=\"img\" aria-label=\"" + HtmlText(title) + "\">";
}

Scale XScale(const Frame &frame, double low, double high) {
  Scale scale;
  scale.Low = low;
  // A range without width is widened by 1, so that a single run still gives an axis to draw;
  // YScale does the same for a constant value.
  scale.High = high > low ? high : low + 1;
  scale.From = MarginLeft;
  scale.To = MarginLeft + frame.PlotWidth;
  return scale;
}

Scale YScale(const Frame &frame, double low, double high, bool log) {
  Scale scale;
  scale.Log = log;
  scale.Low = low;
  scale.High = high > low ? high : low + 1;
  scale.From = MarginTop + frame.PlotHeight;
  scale.To = MarginTop;
  return scale;
}

// One bar per bin of BinsPerOctave to a power of two, from the shortest
// call's bin to the longest's (at most MaxBins): calls counted per bin.
struct Bin {
  int64_t Lowest = 0;
  uint64_t Calls = 0;
};

// Lays out the edges first, then adds the histogram's buckets to them, then drops empty bins from
// the end. For calls from 70 to 100 us, start is 64, the largest power of two not above 70, and
// the edges are 64, 76, 90 and 107, where the loop stops because 107 is past the maximum.
std::vector<Bin> HistogramBins(const DurationHistogram &histogram) {
  std::vector<Bin> bins;
  // An empty histogram has no shortest call to start from, and front() below needs a bin.
  if (histogram.Count == 0) return bins;
  int64_t lowest = histogram.Minimum < 1 ? 1 : histogram.Minimum;
  int64_t start = 1;
  while (start * 2 <= lowest) start *= 2;
  for (double edge = (double)start; bins.size() < MaxBins; edge *= pow(2.0, 1.0 / BinsPerOctave)) {
    Bin bin;
    bin.Lowest = (int64_t)edge;
    // Near 1 neighbouring edges truncate to the same microsecond (1, 1.19 and 1.41 all give 1).
    // Skipping the repeats keeps Lowest strictly rising, which the search below and the bar titles
    // depend on.
    if (!bins.empty() && bin.Lowest <= bins.back().Lowest) continue;
    bins.push_back(bin);
    if (bin.Lowest > histogram.Maximum) break;
  }
  // The search below starts at bin 0 without comparing, so this bin also takes what lies below the
  // first edge; its title and label therefore begin at 0.
  bins.front().Lowest = 0;
  for (int bucket = 0; bucket < DurationBucketCount; ++bucket) {
    uint64_t calls = histogram.Buckets[bucket];
    if (calls == 0) continue;
    int64_t value = DurationBucketLowest(bucket);
    size_t at = 0;
    while (at + 1 < bins.size() && bins[at + 1].Lowest <= value) ++at;
    // A bucket goes whole into the bin that holds its lowest value. The bins' total thus equals
    // that of the buckets, but a bucket that spans an edge is not split.
    bins[at].Calls += calls;
  }
  while (bins.size() > 1 && bins.back().Calls == 0) bins.pop_back();
  return bins;
}

std::string HistogramPlot(const DurationHistogram &histogram, const char *entry) {
  const Frame &frame = SmallPlot;
  const int PlotWidth = frame.PlotWidth, PlotHeight = frame.PlotHeight;
  std::vector<Bin> bins = HistogramBins(histogram);
  uint64_t most = 0;
  for (const Bin &bin : bins) most = std::max(most, bin.Calls);
  Scale y = YScale(frame, 0, (double)most, false);
  std::string svg = SvgStart(frame, std::string(entry) + ": calls per duration");
  double width = (double)PlotWidth / (double)bins.size();
  svg += "<g class=\"series bars\" data-entry=\"" + std::string(entry) + "\">";
  for (size_t i = 0; i < bins.size(); ++i) {
    double top = Position(y, (double)bins[i].Calls);
    // The upper bound is exclusive, so the last bar ends at Maximum + 1: with a last bin from 90
    // and a longest call of 100 us it reads "90 to 101 us".
    std::string upTo = i + 1 < bins.size() ? Number(bins[i + 1].Lowest) : Number(histogram.Maximum + 1);
    // The bars share the width evenly by index, not by duration. A gap of one unit on either side
    // parts them; a bar of 2 units or less keeps its full width rather than shrink to nothing.
    svg += "<rect class=\"bar\" x=\"" + Fixed(MarginLeft + i * width + 1) + "\" y=\"" +
           Fixed(top) + "\" width=\"" + Fixed(width > 2 ? width - 2 : width) + "\" height=\"" +
           Fixed(MarginTop + PlotHeight - top) + "\"><title>" + Number(bins[i].Lowest) + " to " +
           upTo + " us: " + Number((long long)bins[i].Calls) + " calls</title></rect>";
  }
  svg += "</g><g class=\"axis axis-x\">" +
         Line(MarginLeft, MarginTop + PlotHeight, MarginLeft + PlotWidth, MarginTop + PlotHeight);
  // Gives at most four labels, so that they do not run into each other: 20 bins make a step of 6
  // and labels at bins 0, 6, 12 and 18.
  size_t step = bins.size() / 4 + 1;
  for (size_t i = 0; i < bins.size(); i += step)
    svg += Label(MarginLeft + i * width, MarginTop + PlotHeight + 16, "start",
                 Number(bins[i].Lowest));
  svg += Label(MarginLeft + PlotWidth, BoxHeight(frame) - 2, "end", "microseconds") + "</g>";
  svg += "<g class=\"axis axis-y\">" + Line(MarginLeft, MarginTop, MarginLeft, MarginTop + PlotHeight);
  for (double tick : Ticks(y))
    svg += Line(MarginLeft - 4, Position(y, tick), MarginLeft, Position(y, tick)) +
           Label(MarginLeft - 6, Position(y, tick) + 4, "end", Number((long long)tick));
  return svg + Label(4, MarginTop + 8, "start", "calls") + "</g></svg>";
}

// The data-key names are those of the members in the JSON report's durations, so the page and the
// document can be compared key by key.
std::string PercentileTable(const DurationRow &row) {
  return "<table class=\"percentiles\" data-entry=\"" + std::string(DriverEntryNames[row.Entry]) +
         "\"><tr><th>calls</th><th>p50</th><th>p95</th><th>p99</th><th>max</th></tr><tr>"
         "<td data-key=\"calls\">" + Number((long long)row.Calls) + "</td><td data-key=\"median_us\">" +
         Number(row.Median) + "</td><td data-key=\"percentile_95_us\">" + Number(row.Percentile95) +
         "</td><td data-key=\"percentile_99_us\">" + Number(row.Percentile99) +
         "</td><td data-key=\"maximum_us\">" + Number(row.Maximum) + "</td></tr></table>";
}

// The points of series as drawn: neighbours merged (the larger value kept)
// until at most DrawnPoints remain, about one per two units of the plot's
// width; more would only blur into each other.
std::vector<SeriesPoint> DrawnPoints(const SoakSeries &series) {
  const size_t most = 320;
  // Rounds up, so the result stays within most: 1000 points give groups of 4 and 250 points, where
  // rounding down would give groups of 3 and 334 points.
  size_t group = (series.Points.size() + most - 1) / most;
  if (group < 2) return series.Points;
  std::vector<SeriesPoint> drawn;
  for (size_t i = 0; i < series.Points.size(); i += group) {
    // The merged point keeps the X of its group's first point and the group's largest Y, so a
    // single slow peak survives the thinning.
    SeriesPoint point = series.Points[i];
    for (size_t j = i + 1; j < i + group && j < series.Points.size(); ++j)
      point.Y = std::max(point.Y, series.Points[j].Y);
    drawn.push_back(point);
  }
  return drawn;
}

std::string Polyline(const SoakSeries &series, const Scale &x, const Scale &y,
                     const std::string &entry, const char *colour) {
  std::string points;
  for (const SeriesPoint &point : DrawnPoints(series)) {
    if (!points.empty()) points += ' ';
    points += Fixed(Position(x, (double)point.X)) + "," + Fixed(Position(y, (double)point.Y));
  }
  return "<polyline class=\"series\" data-entry=\"" + entry + "\" stroke=\"" + colour +
         "\" points=\"" + points + "\"/>";
}

// The latest position among series: the end of the time axis.
int64_t SeriesEnd(const SoakSeries *series, int count) {
  // Looks at the last point of a series alone, which relies on the points being in order of X. The
  // result is 0 when no series has a point.
  int64_t end = 0;
  for (int i = 0; i < count; ++i)
    if (!series[i].Points.empty()) end = std::max(end, series[i].Points.back().X);
  return end;
}

std::string TimelinePlot(const CheckReport &report) {
  int64_t most = 1;
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    most = std::max(most, SeriesMaximum(report.Latency[entry]));
  int64_t end = SeriesEnd(report.Latency, ZelEntryPointCount);
  // A slow call may lie after the last point of the series; without this its mark would fall
  // beyond the right edge.
  for (int64_t at : report.SlowCallsAt) end = std::max(end, at);
  Scale x = XScale(WidePlot, 0, (double)end);
  Scale y = YScale(WidePlot, 1, (double)most, true);
  std::string svg = SvgStart(WidePlot, "the longest call per stretch of time, per entry point") +
                    Axes(WidePlot, x, y, "milliseconds into the check", "us (log)");
  std::string legend = "<p class=\"legend\">";
  for (int entry = 0; entry < ZelEntryPointCount; ++entry) {
    const SoakSeries &series = report.Latency[entry];
    // An entry point without points gets neither a line nor a legend item. Colours go by entry
    // number, so the others keep theirs.
    if (series.Points.empty()) continue;
    const char *colour = SeriesColours[entry % 12];
    svg += Polyline(series, x, y, DriverEntryNames[entry], colour);
    legend += "<span data-entry=\"" + std::string(DriverEntryNames[entry]) + "\" style=\"color:" +
              colour + "\">&#9632; " + DriverEntryNames[entry] + "</span>";
  }
  // SlowCalls and SlowCallsAt run in parallel, call i at time i; stopping at the shorter list
  // keeps the index valid in both.
  for (size_t i = 0; i < report.SlowCalls.size() && i < report.SlowCallsAt.size(); ++i) {
    const CallRecord &call = report.SlowCalls[i];
    svg += "<circle class=\"slow\" data-entry=\"" + std::string(DriverEntryNames[call.Entry]) +
           "\" r=\"4\" cx=\"" + Fixed(Position(x, (double)report.SlowCallsAt[i])) + "\" cy=\"" +
           Fixed(Position(y, (double)std::max<int64_t>(call.Microseconds, 1))) + "\"><title>" +
           HtmlText(SlowCallText(call)) + "</title></circle>";
  }
  return "<figure class=\"plot timeline\"><figcaption>Durations over the check's time (the "
         "longest call of each stretch; slow calls marked)</figcaption>" +
         svg + "</svg>" + legend + "</p></figure>";
}

std::string LatencySection(const CheckReport &report) {
  std::vector<DurationRow> rows = DurationRows(report.Durations, ZelEntryPointCount);
  if (rows.empty()) return "";
  std::string html = "<section id=\"durations\"><h2>Durations per entry point</h2>"
                     "<div class=\"plots\">";
  for (const DurationRow &row : rows) {
    const char *entry = DriverEntryNames[row.Entry];
    html += "<figure class=\"plot histogram\" data-entry=\"" + std::string(entry) +
            "\"><figcaption>" + entry + "</figcaption>" +
            HistogramPlot(report.Durations[row.Entry], entry) + PercentileTable(row) + "</figure>";
  }
  return html + "</div>" + TimelinePlot(report) + "</section>";
}

std::string SlowCallList(const CheckReport &report) {
  // A negative threshold leaves the section out, while a threshold that no call passed still shows
  // it, with a line saying so.
  if (report.Options.SlowMicroseconds < 0) return "";
  std::string html = "<section id=\"slow\"><h2>Slow calls</h2><ul class=\"findings\">";
  for (const CallRecord &call : report.SlowCalls) html += "<li>" + HtmlText(SlowCallText(call)) + "</li>";
  if (report.SlowCalls.empty()) html += "<li>no call took longer</li>";
  if (report.SlowCallsNotNamed > 0)
    html += "<li>" + Number(report.SlowCallsNotNamed) + " more took longer</li>";
  return html + "</ul></section>";
}

// Requires a series with at least one point, which ResourceSectionHtml checks before calling. The
// y axis runs from the lowest to the highest count and need not start at 0, so even a small growth
// uses the full height.
std::string ResourcePlot(const CheckReport &report, int kind) {
  const SoakSeries &series = report.ResourceSeries[kind];
  const ResourceTrack &track = report.Resources.Tracks[kind];
  int64_t low = series.Points.front().Y, high = low;
  for (const SeriesPoint &point : series.Points) {
    low = std::min(low, point.Y);
    high = std::max(high, point.Y);
  }
  Scale x = XScale(SmallPlot, (double)series.Points.front().X, (double)series.Points.back().X);
  Scale y = YScale(SmallPlot, (double)low, (double)high, false);
  // The verdict comes from the track, not from the points drawn; the dashed line then joins the
  // series' first and last points.
  bool grew = GrewSteadily(track);
  std::string verdict = grew ? "grew steadily: a leak" : "no steady growth";
  std::string svg = SvgStart(SmallPlot, std::string(ResourceName(kind)) + " after each run") +
                    Axes(SmallPlot, x, y, "run", ResourceName(kind)) +
                    Polyline(series, x, y, ResourceName(kind), "#4e79a7");
  if (grew)
    svg += "<g class=\"verdict\">" + std::string("<line class=\"verdict-grew\" x1=\"") +
           Fixed(Position(x, (double)series.Points.front().X)) + "\" y1=\"" +
           Fixed(Position(y, (double)series.Points.front().Y)) + "\" x2=\"" +
           Fixed(Position(x, (double)series.Points.back().X)) + "\" y2=\"" +
           Fixed(Position(y, (double)series.Points.back().Y)) + "\"/></g>";
  return "<figure class=\"plot resource\" data-kind=\"" + std::string(ResourceName(kind)) +
         "\" data-verdict=\"" + (grew ? "grew" : "steady") + "\"><figcaption>" +
         ResourceName(kind) + ": " + verdict + "</figcaption>" + svg + "</svg><p>" +
         HtmlText(ResourceLine(track, kind)) + "</p></figure>";
}

std::string ResourceSectionHtml(const CheckReport &report) {
  if (!report.Resources.Taken) return "";
  std::string html = "<section id=\"resources\"><h2>What the process held after each run</h2>"
                     "<div class=\"plots\">";
  std::string uncounted;
  // A kind without points gets a line of text instead of a plot if it is below ResourceKindCount;
  // the kinds from there up are passed over in silence.
  for (int kind = 0; kind < AllResourceKinds; ++kind) {
    if (!report.ResourceSeries[kind].Points.empty())
      html += ResourcePlot(report, kind);
    else if (kind < ResourceKindCount)
      uncounted += "<li>" + HtmlText(std::string(ResourceName(kind)) + ": " +
                                     ResourceLine(report.Resources.Tracks[kind], kind)) + "</li>";
  }
  html += "</div>";
  if (!uncounted.empty()) html += "<ul class=\"findings\">" + uncounted + "</ul>";
  return html + "</section>";
}

// The lines of the text report's section headed heading (without it);
// "" when the report has none.
std::string TextSection(const std::string &text, const std::string &heading) {
  // The heading counts only at the start of a line. A section at the very start of the text has no
  // newline before it, hence the separate compare.
  size_t start = text.find("\n" + heading);
  if (text.compare(0, heading.size(), heading) == 0) start = 0;
  else if (start == std::string::npos) return "";
  else ++start;
  size_t body = text.find('\n', start);
  if (body == std::string::npos) return "";
  size_t end = text.find("\n== ", body);
  // The length keeps the newline that ends the last line: in "== contract\nA\n== result" body is
  // 11 and end is 13, and two characters from 12 give "A\n". If the next heading follows at once,
  // end equals body and the result is empty.
  return text.substr(body + 1, end == std::string::npos ? std::string::npos : end - body);
}

std::string LinesList(const std::string &lines) {
  std::string html = "<ul class=\"findings\">";
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(at, end - at);
    // Indentation is dropped, and a line of nothing but spaces makes no item.
    size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) html += "<li>" + HtmlText(line.substr(first)) + "</li>";
    at = end + 1;
  }
  return html + "</ul>";
}

// Works on the printed text rather than on the report's fields, so the page repeats the findings
// word for word; in return it depends on the two headings staying as they are.
std::string FindingsSection(const std::string &text) {
  std::string contract = TextSection(text, "== contract");
  std::string result = TextSection(text, "== result");
  return "<section id=\"findings\"><h2>Findings</h2>" +
         (contract.empty() ? std::string("<p>no contract fault or note</p>") : LinesList(contract)) +
         "<h2>Result</h2>" + LinesList(result) + "</section>";
}

std::string FirstDiff(const CheckReport &report) {
  std::string diff = report.ExpectDiff;
  std::string what = "the report against " + report.Options.ExpectPath;
  // The diff against the expectation comes first; the first differing run is shown only without
  // one.
  if (diff.empty() && !report.Repeats.empty()) {
    diff = report.Repeats.front().Diff;
    what = "run " + Number(report.Repeats.front().Run) +
           (report.Repeats.front().AgainstExpectation ? " against the expectation" : " against run 1");
  }
  if (diff.empty()) return "";
  return "<section id=\"diff\"><h2>The first difference: " + HtmlText(what) + "</h2><pre>" +
         HtmlText(diff) + "</pre></section>";
}

std::string ReportLines(const CheckReport &report) {
  if (report.RunsDone == 0) return "";
  std::string lines;
  for (const std::string &line : report.FirstRun.Lines) lines += line + "\n";
  return "<section id=\"lines\"><h2>The report lines of run 1, as the window shows them</h2><pre>" +
         HtmlText(lines) + "</pre></section>";
}

std::string VersionText(const CheckReport &report) {
  const std::string start = "DLL Version = ";
  for (const std::string &line : report.FirstRun.Lines)
    if (line.compare(0, start.size(), start) == 0) return line.substr(start.size());
  return "";
}

// name goes in unescaped and has to be plain text of the program's own; value is escaped and may
// hold driver text.
std::string Fact(const std::string &name, const std::string &value) {
  return "<dt>" + name + "</dt><dd>" + HtmlText(value) + "</dd>";
}

std::string DurationOfRuns(const CheckReport &report) {
  char text[64];
  // Cuts down to whole milliseconds without rounding: 12345678 us prints "12.345 s".
  snprintf(text, sizeof text, "%lld.%03lld s", (long long)(report.ElapsedMicroseconds / 1000000),
           (long long)(report.ElapsedMicroseconds / 1000 % 1000));
  return text;
}

std::string Verdict(const CheckReport &report, const HtmlOrigin &origin) {
  const BindingReport &binding = report.Binding;
  std::string exit = "exit " + Number(report.ExitCode) + ": " + ExitCodeMeaning(report.ExitCode);
  std::string html = "<header class=\"" + std::string(report.ExitCode == ExitAsExpected ? "passed" : "failed") +
                     "\"><h1 id=\"verdict\" data-exit=\"" + Number(report.ExitCode) + "\">" +
                     HtmlText(exit) + "</h1><dl>";
  html += Fact("driver", binding.Loaded ? binding.LoadedPath : binding.Requested);
  if (origin.LibraryBytes >= 0) html += Fact("size", GroupedDigits(origin.LibraryBytes) + " bytes");
  std::string version = VersionText(report);
  if (!version.empty()) html += Fact("version", version);
  html += Fact("search from", Hex4(report.StartAddress));
  // The unit that was tested wins over the one in Unit; with neither above 0 the line is left out.
  if (report.UnitTested > 0 || report.Unit > 0)
    html += Fact("unit", Number(report.UnitTested > 0 ? report.UnitTested : report.Unit));
  html += Fact("runs", Number(report.RunsDone) + ", " + Number(report.FailedRuns) + " failed");
  html += Fact("took", DurationOfRuns(report));
  if (report.PatternFilled)
    html += Fact("fill pattern seed", Number(report.PatternSeed) + " (--seed " +
                                          Number(report.PatternSeed) + " fills alike)");
  if (!origin.WrittenAt.empty()) html += Fact("written", origin.WrittenAt);
  return html + "</dl></header>";
}

}  // namespace

std::string HtmlText(const std::string &text) {
  std::string html;
  // unsigned matters: as a signed char, a byte from 0x80 up would be negative, pass the test for
  // control bytes and be written as an escape, though the page's Windows-1252 has a character for
  // it.
  for (unsigned char c : text) {
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default:
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
          char escaped[8];
          snprintf(escaped, sizeof escaped, "\\x%02X", c);
          html += escaped;
        } else {
          html += (char)c;
        }
    }
  }
  return html;
}

std::string HtmlReport(const CheckReport &report, const HtmlOrigin &origin) {
  // Rendered once and used twice, for the findings and for the whole text at the page's end, so
  // the two agree.
  std::string text = WholeTextReport(report);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"windows-1252\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>zelcheck: exit " + Number(report.ExitCode) + "</title><style>" + Style +
      "</style></head><body>\n";
  html += Verdict(report, origin) + "\n" + FindingsSection(text) + "\n" + LatencySection(report) +
          "\n" + SlowCallList(report) + "\n" + ResourceSectionHtml(report) + "\n" +
          FirstDiff(report) + "\n" + ReportLines(report) + "\n";
  html += "<section id=\"text\"><h2>The text report</h2><details><summary>as zelcheck printed it"
          "</summary><pre>" + HtmlText(text) + "</pre></details></section>\n";
  // The script comes after the sections because it looks up the legend's spans as it runs, and
  // they have to exist by then.
  return html + "<script>" + Script + "</script>\n</body></html>\n";
}
