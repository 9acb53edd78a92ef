// The HTML page: a series that stays bounded however long the soak, texts
// that cannot make markup, and the page's figures read back against the
// JSON document of the same report. How the page loads and draws in a
// browser is checked on the target (tests/target/zelcheck/zelcheck_html_test.py).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/driver_table.h"
#include "html_report.h"
#include "json_report.h"
#include "soak_series.h"

namespace {

// Checks the thinning of a long series from its outside properties: the number of points, the
// spacing, the peak, and what the last point covers.
TEST(SoakSeries, StaysWithinItsPointsAndKeepsEveryPeak) {
  const uint64_t samples[] = {1, 1999, 2000, 2001, 4001, 1000000, 3000017};
  for (uint64_t count : samples) {
    SoakSeries series;
    // One sample in the whole series is a spike of 999999, a third of the way in, while the rest
    // stay between 0 and 6. With a count of 1 the only sample is the spike.
    for (uint64_t i = 0; i < count; ++i)
      AddSample(series, (int64_t)i, i == count / 3 ? 999999 : (int64_t)(i % 7));
    EXPECT_LE(series.Points.size(), (size_t)MaxSeriesPoints) << count;
    // A short series keeps a point for every sample. A longer one may be merged, but never to
    // fewer than half the limit, so the drawing stays fine enough.
    EXPECT_GE(series.Points.size(), count < MaxSeriesPoints ? count : MaxSeriesPoints / 2) << count;
    EXPECT_EQ(count, series.Samples);
    EXPECT_EQ(999999, SeriesMaximum(series)) << count << " samples: the peak is never averaged away";
    // Each point stands for Stride samples, the last for the rest of them.
    uint64_t covered = (series.Points.size() - 1) * series.Stride + series.InLast;
    EXPECT_EQ(count, covered) << count;
    EXPECT_EQ(0, series.Points.front().X);
    // X is the number of the first sample in a point, so evenly merged points start at multiples
    // of Stride. ASSERT stops at the first wrong one, which spares the log thousands of failures.
    for (size_t i = 1; i < series.Points.size(); ++i)
      ASSERT_EQ((int64_t)(i * series.Stride), series.Points[i].X) << count << " point " << i;
    // Works out the last value added in the same way as the loop above. For 1999 samples that is
    // 1998 % 7 = 3; for a single sample it is the spike.
    int64_t last = count - 1 == count / 3 ? 999999 : (int64_t)((count - 1) % 7);
    // The newest value must survive as it was, even when it shares a point with earlier ones.
    EXPECT_EQ(last, series.Points.back().Last) << count;
  }
}

// std::string and not a C string, because one input holds a NUL in its middle.
struct TextCase {
  std::string Input;
  std::string Html;
  const char *Reason;
};

// Markup characters become entities, while control bytes become visible text such as \x1B, four
// plain characters. The row with the NUL gives its length, 4, since a literal read as a C string
// would end after the "a".
TEST(HtmlText, NoDriverTextMakesMarkup) {
  const TextCase cases[] = {
      {"plain", "plain", "nothing to do"},
      {"<script>a&b</script>", "&lt;script&gt;a&amp;b&lt;/script&gt;", "markup"},
      {"say \"x\" 'y'", "say &quot;x&quot; &#39;y&#39;", "quotes close attributes"},
      {"a\tb\nc", "a\tb\nc", "tab and line feed stand"},
      {"\x1B[31mred", "\\x1B[31mred", "an escape sequence shown, not obeyed"},
      {std::string("a\0b\r", 4), "a\\x00b\\x0D", "NUL and CR"},
      {"\x7F\x80\xE9", "\\x7F\x80\xE9", "DEL escaped; Windows-1252 bytes as the page's code page reads them"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(c.Html, HtmlText(c.Input)) << c.Reason;
}

// A soak's report: two entry points' durations, handles counted flat and
// private memory growing a page a run.
CheckReport SoakReport(int runs) {
  CheckReport report;
  report.Options.DurationSeconds = 60;
  report.Binding.Requested = "ZELDRVR.DLL";
  report.Binding.Loaded = true;
  // The angle brackets are there for the page test, which looks for them in escaped form.
  report.Binding.LoadedPath = "C:\\zel\\<ZELDRVR>.DLL";
  for (const char *name : DriverEntryNames) {
    EntryBinding entry;
    entry.Name = name;
    entry.Found = true;
    report.Binding.Entries.push_back(entry);
  }
  report.RunsDone = runs;
  report.FirstRun.Lines = {"Searching for ZEL Adaptor Card, Please Wait...",
                           "DLL Version = ZEL \x1B[31m1.00"};
  report.Resources.Taken = true;
  for (int kind : {ResourceHandles, ResourcePrivateBytes}) report.Resources.Tracks[kind].Counted = true;
  for (int run = 1; run <= runs; ++run) {
    for (int entry : {(int)Zel_InitIndex, (int)Zel_TxIndex}) {
      // The durations spread over 97 values, and the run in the middle takes 50,000 more. For 5000
      // runs that is run 2500: 2500 % 97 = 75, so its time is entry * 100 + 50,075.
      int64_t took = entry * 100 + run % 97 + (run == runs / 2 ? 50000 : 0);
      // The same duration goes to two places: the counts behind the percentiles and the series
      // behind the curve. A test that fed one alone would leave tables and drawing at odds.
      AddDuration(report.Durations[entry], took);
      AddSample(report.Latency[entry], run * 3, took);
    }
    ResourceSample before, after;
    for (int kind : {ResourceHandles, ResourcePrivateBytes}) before.Counted[kind] = after.Counted[kind] = true;
    before.Value[ResourceHandles] = after.Value[ResourceHandles] = 40;
    // Memory after a run equals memory before the next, so the page is gained inside the run:
    // 1,000,000 before run 1, 1,004,096 after it and before run 2.
    before.Value[ResourcePrivateBytes] = 1000000 + (run - 1) * 4096;
    after.Value[ResourcePrivateBytes] = before.Value[ResourcePrivateBytes] + 4096;
    NoteRunResources(report.Resources, run, before, after);
    for (int kind : {ResourceHandles, ResourcePrivateBytes})
      AddSample(report.ResourceSeries[kind], run, after.Value[kind]);
  }
  for (const ContractFault &finding : ResourceFindings(report.Resources))
    report.Contract.push_back(finding);
  // Must come after the findings are added, since the exit code is decided from the report as it
  // stands. Earlier, the leak would not count.
  report.ExitCode = DecideExitCode(report);
  return report;
}

// The percentiles of each entry point: from the JSON's durations array,
// and from the page's percentile tables.
std::map<std::string, std::map<std::string, long long>> JsonDurations(const std::string &json) {
  std::map<std::string, std::map<std::string, long long>> rows;
  // The pattern fixes the order of the keys. The minimum is matched but not captured, so that it
  // stays out of the comparison with the page.
  std::regex row("\"entry_point\": \"(\\w+)\",\\s*\"calls\": (\\d+),\\s*\"minimum_us\": \\d+,"
                 "\\s*\"median_us\": (\\d+),\\s*\"percentile_95_us\": (\\d+),"
                 "\\s*\"percentile_99_us\": (\\d+),\\s*\"maximum_us\": (\\d+)");
  for (std::sregex_iterator it(json.begin(), json.end(), row), end; it != end; ++it) {
    std::map<std::string, long long> &r = rows[(*it)[1]];
    r["calls"] = std::stoll((*it)[2]);
    r["median_us"] = std::stoll((*it)[3]);
    r["percentile_95_us"] = std::stoll((*it)[4]);
    r["percentile_99_us"] = std::stoll((*it)[5]);
    r["maximum_us"] = std::stoll((*it)[6]);
  }
  return rows;
}

// Reads the page back through its data attributes and not its visible headings, so a change of
// wording does not break the comparison. The keys must be spelled as in the JSON document for the
// two maps to be equal.
std::map<std::string, std::map<std::string, long long>> PageDurations(const std::string &html) {
  std::map<std::string, std::map<std::string, long long>> rows;
  // The lazy match ends a table at its own closing tag. A dot does not match a line break in this
  // grammar, so a table has to stand on one line to be found.
  std::regex table("<table class=\"percentiles\" data-entry=\"(\\w+)\">(.*?)</table>");
  std::regex cell("<td data-key=\"(\\w+)\">(\\d+)</td>");
  for (std::sregex_iterator it(html.begin(), html.end(), table), end; it != end; ++it) {
    // A named copy, because the inner iterator keeps pointing into the string it searches; a
    // temporary would be gone by the first step.
    std::string cells = (*it)[2];
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c)
      rows[(*it)[1]][(*c)[1]] = std::stoll((*c)[2]);
  }
  return rows;
}

TEST(HtmlReport, ItsFiguresAreTheJsonDocumentsFigures) {
  CheckReport report = SoakReport(5000);
  report.Options.Trace = true;  // the JSON document holds the durations with --trace
  std::string html = HtmlReport(report, HtmlOrigin());
  auto fromJson = JsonDurations(JsonReport(report));
  // Without this, two empty maps would be equal and the test would pass with neither pattern
  // matching anything.
  ASSERT_EQ(2u, fromJson.size());
  EXPECT_EQ(fromJson, PageDurations(html));
  EXPECT_EQ(5000, fromJson["Zel_Init"]["calls"]);
  EXPECT_LE(50000, fromJson["Zel_Init"]["maximum_us"]) << "the soak's one slow call is the maximum";
}

// A soak of 300 runs with steady handles and growing memory, so that the page has one verdict of
// each sort to show.
TEST(HtmlReport, VerdictFirstAndTheLeakDrawnAsSuch) {
  CheckReport report = SoakReport(300);
  std::string html = HtmlReport(report, HtmlOrigin());
  // The number stands both in the attribute, for scripts, and in the heading, for readers. It is
  // the code SoakReport got from DecideExitCode.
  size_t verdict = html.find("<h1 id=\"verdict\" data-exit=\"3\">exit 3: ");
  ASSERT_NE(std::string::npos, verdict)
      << "private memory grew a page a run: a contract fault; the page says "
      << html.substr(html.find("<h1"), 80);
  EXPECT_LT(verdict, html.find("id=\"findings\""));
  EXPECT_NE(std::string::npos, html.find("data-kind=\"private memory\" data-verdict=\"grew\""));
  EXPECT_NE(std::string::npos, html.find("data-kind=\"handles\" data-verdict=\"steady\""));
  EXPECT_NE(std::string::npos, html.find("private memory grew within"))
      << "the finding as the text report words it";
  EXPECT_NE(std::string::npos, html.find("C:\\zel\\&lt;ZELDRVR&gt;.DLL"));
  EXPECT_NE(std::string::npos, html.find("ZEL \\x1B[31m1.00"));
  // The lookups before this one find the escaped form; this one makes sure that no raw escape byte
  // is left anywhere else in the page.
  EXPECT_EQ(std::string::npos, html.find('\x1B'));
  // Strings by which a page could load something from outside. None may occur, so the report can
  // be read from a bench machine without a network.
  for (const char *outside : {"http:", "https:", "src=", "@import", "url("})
    EXPECT_EQ(std::string::npos, html.find(outside)) << outside << ": the page fetches nothing";
}

// The report is filled directly, with no findings or verdict, because the size of the page is all
// that is judged.
TEST(HtmlReport, ATwoHourSoaksPageStaysSmall) {
  // About 2 million runs at today's rate, every entry point called in each.
  CheckReport report;
  report.Resources.Taken = true;
  const int runs = 2000000;
  for (int run = 1; run <= runs; ++run) {
    for (int entry = 0; entry < ZelEntryPointCount; ++entry) {
      // Durations from 5 to 304, shifted from one entry point to the next. The product reaches
      // about 14 million, well within an int.
      int64_t took = 5 + (run * 7 + entry) % 300;
      AddDuration(report.Durations[entry], took);
      // At 280 runs to the second, X ends at 2,000,000 / 280 = 7,142 seconds, about two hours.
      AddSample(report.Latency[entry], run / 280, took);
    }
    // The values swing between five levels and do not climb, so the series has something to draw
    // at any scale.
    for (int kind : {ResourceHandles, ResourcePrivateBytes})
      AddSample(report.ResourceSeries[kind], run, 9000000 + run % 5 * 4096);
  }
  report.RunsDone = runs;
  std::string html = HtmlReport(report, HtmlOrigin());
  EXPECT_LT(html.size(), 1000000u);
  // The reason the page stays small: the number of points has a ceiling that does not depend on
  // the number of runs.
  for (int entry = 0; entry < ZelEntryPointCount; ++entry)
    EXPECT_LE(report.Latency[entry].Points.size(), (size_t)MaxSeriesPoints);
  // Puts the size in the test's own result file as well, where it can be followed from build to
  // build.
  RecordProperty("page_bytes", (int)html.size());
  printf("a page of %d runs: %zu bytes\n", runs, html.size());
}

}  // namespace
