#!/usr/bin/env python3
"""zelcheck.exe's runs under Wine against the sim: every run against the
expectation, the soak (--duration) with its terminal line and its memory,
the timing (percentiles, --slow, --trace of the runs that differ), every
unit (--unit N, --unit all) and fractional timeouts.

Usage: zelcheck_runs_exe_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner (several at a time; each
failing row is named with what was expected and what came).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, FULL_RUN, HEALTHY, Case, expect_equal, expect_in  # noqa: E402

HEALTHY_TEXT = "\n".join(HEALTHY) + "\n"
# The healthy lines with a wildcard for channel 1's reading.
ANY_READING = HEALTHY_TEXT.replace("Chan1=1.5, Sig=0,", "Chan1={*}, Sig=0,")
# Channel 1 reads 1.5, -2.25, then 7 for ever: every run's reading differs
# from run 1's, none from ANY_READING.
CHANGING = FAST + "values=1.5\nvalues.2=-2.25\nvalues.3=7\n"
SOAK_LINE = re.compile(r"zelcheck: \d+ runs?, 0 failed, [\d.]+ runs/s, \d+:\d\d left")


def soak_heading(o):
    """(runs, seconds, of seconds, failed) of the "== soak (...)" heading, or None."""
    m = re.search(r"^== soak \((\d+) runs in (\d+\.\d) s of (\d+) s, (\d+) failed\)$", o.out, re.M)
    return tuple(float(g) if "." in g else int(g) for g in m.groups()) if m else None


def readings(o):
    """Channel 1's reading of each Zel_Numeric call, from the journal."""
    return [re.search(r" Values=([^,]+),", l).group(1) for l in o.journal
            if l.startswith("Zel_Numeric")]


def after_heading(o, heading):
    """The lines after the line heading of stdout, up to the next "== " line;
    the fill pattern's seed as S."""
    text = base.without_seed(o.out).split("\n" + heading + "\n", 1)
    return text[1].split("\n== ")[0].split("\n") if len(text) == 2 else []


def runs_named(lines):
    return [int(m.group(1)) for m in (re.match(r"  run (\d+) differs from", l) for l in lines) if m]


# --- every run against the expectation ----------------------------------------

def all_match_the_expectation(o):
    p = []
    expect_equal(p, "expectation", ["  the report matches"], o.section("expectation"))
    expect_equal(p, "repeats", ["  every run after run 1 matches the expectation"],
                 o.section("repeats (5 of 5 runs)"))
    expect_equal(p, "channel 1 changed (so run 1 would not have done)",
                 ["1.5", "-2.25", "7", "7", "7"], readings(o))
    return p


def run_three_breaks_it(o):
    p = []
    lines = o.section("repeats (5 of 5 runs)")
    expect_equal(p, "runs named", [3, 4, 5], runs_named(lines))
    text = "\n".join(lines)
    expect_in(p, text, "  run 3 differs from the expectation:\n--- expected\n+++ run 3\n")
    expect_in(p, text, "-ZELSTRING Stat=1, Str=ABC         ,\n+ZELSTRING Stat=1, Str=XYZ         ,\n")
    expect_equal(p, "run 1 matched", ["  the report matches"], o.section("expectation"))
    return p


def run_three_breaks_it_json(o):
    p = []
    r = o.json()["repeats"]
    expect_equal(p, "differing", [(3, "expectation"), (4, "expectation"), (5, "expectation")],
                 [(d["run"], d["compared_with"]) for d in r["differing"]])
    expect_equal(p, "counts", (3, 3), (r["differing_count"], r["failed_count"]))
    expect_equal(p, "diff names the run", True, "+++ run 3\n" in r["differing"][0]["diff"])
    return p


def until_fail_at_run_three(o):
    p = []
    expect_in(p, o.out, "== repeats (3 of 10000 runs)\n  run 3 differs from the expectation:\n")
    expect_in(p, o.out, "  stopped at run 3 (--until-fail)\n")
    expect_equal(p, "three runs made", 3, o.driver_calls().count("Zel_Connect"))
    return p


def run_one_named(o):
    p = []
    expect_equal(p, "expectation: run 1 named", ["--- expected", "+++ run 1"],
                 o.section("expectation")[:2])
    expect_equal(p, "run 2 against the expectation too", [2], runs_named(o.section("repeats")))
    return p


# --- the soak ------------------------------------------------------------------

def soak_in_a_file(o):
    p = []
    heading = soak_heading(o)
    expect_equal(p, "soak heading", True, heading is not None)
    if heading:
        runs, seconds, asked, failed = heading
        expect_equal(p, "asked, failed", (2, 0), (asked, failed))
        # How long past its time the last run ends depends on the machine.
        expect_equal(p, "ran for the time asked", True, 2.0 <= seconds)
        expect_equal(p, "every run made, then the shutdown question",
                     runs * FULL_RUN + ["Zel_CardInUse"], o.driver_calls())
        expect_equal(p, "more than one run", True, runs > 1)
    expect_equal(p, "soak's lines", ["  every run gave the lines of run 1"], o.section("soak"))
    expect_equal(p, "nothing on stderr in a file", "", o.err)
    return p


def soak_json(o):
    p = []
    r = o.json()["repeats"]
    expect_equal(p, "requested, duration", (None, 1), (r["requested"], r["duration_seconds"]))
    expect_equal(p, "completed: every run made", o.driver_calls().count("Zel_DLLVersion"),
                 r["completed"])
    expect_equal(p, "failed, stopped", (0, False), (r["failed_count"], r["stopped_at_difference"]))
    expect_equal(p, "elapsed at least the time asked", True, 1 <= r["elapsed_seconds"])
    return p


def soak_until_fail(o):
    p = []
    heading = soak_heading(o)
    expect_equal(p, "4 runs of 60 s asked, 1 failed", (4, 60, 1),
                 heading and (heading[0], heading[2], heading[3]))
    expect_equal(p, "stopped early", True, heading is not None and heading[1] < 30)
    expect_in(p, o.out, "  run 4 differs from run 1:\n")
    expect_in(p, o.out, "  stopped at run 4 (--until-fail)\n")
    expect_in(p, o.out, "  run 4 did not get through:\n")
    return p


def soak_on_a_terminal(o):
    p = []
    shown = [part for part in o.err.split("\r") if part.strip()]
    expect_equal(p, "progress lines", True, len(shown) >= 1 and
                 all(SOAK_LINE.fullmatch(part.rstrip(" ")) for part in shown))
    expect_equal(p, "the line blanked at the end", True,
                 re.search(r"\r +\r$", o.err) is not None)
    expect_equal(p, "no line end: one line, updated", False, "\n" in o.err)
    expect_equal(p, "the summary on stdout", True, soak_heading(o) is not None)
    return p


def no_line_without_soak(o):
    return [] if o.err == "" else [f"stderr: {o.err!r}"]


# Memory is judged after this many runs (the heap and the kept differences
# settle in the first few hundred), over the rest of MEMORY_RUNS.
WARM_UP_RUNS = 1000
MEMORY_RUNS = 10000


def memory_flat_over_runs(o):
    p = []
    lines = o.section("repeats")
    expect_in(p, o.out, f"== repeats ({MEMORY_RUNS} of {MEMORY_RUNS} runs)\n")
    expect_equal(p, "the first ten runs that differ shown", list(range(2, 12)), runs_named(lines))
    expect_equal(p, "the rest counted",
                 f"  {MEMORY_RUNS - 11} more runs differ (the first 10 are shown)",
                 lines[-1] if lines else None)
    expect_in(p, o.out, f"== trace (runs 1, {', '.join(map(str, range(2, 11)))} and 11 of "
                        f"{MEMORY_RUNS}; ")
    settled = [kb for runs, kb in o.memory if WARM_UP_RUNS <= runs <= MEMORY_RUNS // 2]
    expect_equal(p, f"memory sampled between runs {WARM_UP_RUNS} and {MEMORY_RUNS // 2} "
                    f"({o.memory[:3]}...{o.memory[-3:]})", True, len(settled) >= 1)
    # The kernel's peak and the samples' highest: the end of the runs is
    # in the one, whichever counts a little more in the other.
    top = max([o.peak_kb] + [kb for _, kb in o.memory])
    if settled:
        expect_equal(p, f"the most resident memory within 1 MB of run {WARM_UP_RUNS}'s "
                        f"({settled[0]} kB, most {top} kB)", True, top - settled[0] <= 1024)
    return p


# --- timing --------------------------------------------------------------------

def slow_calls_text(o):
    p = []
    # The library's load and release are named too when they take longer,
    # as they may on a busy machine; the calls are what this checks.
    lines = [l for l in o.section("slow calls (longer than 100 ms; notes, the exit code stays)")
             if not l.startswith("  the library's")]
    expect_equal(p, "where", ["  run 1, call 5, Zel_Test(UnitAddress=3 Stream=3 CardHandle=1)",
                              "  run 1, call 7, Zel_Test(UnitAddress=3 Stream=0 CardHandle=1)",
                              "  run 2, call 5, Zel_Test(UnitAddress=3 Stream=3 CardHandle=1)",
                              "  run 2, call 7, Zel_Test(UnitAddress=3 Stream=0 CardHandle=1)",
                              "  at the end, Zel_CardInUse()"],
                 [l.split(" took ")[0] for l in lines])
    # The sim waits 120 ms; how much longer the call takes depends on the machine.
    took = [re.search(r" took (\d+(\.\d{1,3})?) ms$", l) for l in lines]
    expect_equal(p, "milliseconds, longer than the threshold", True,
                 all(t and float(t.group(1)) > 100 for t in took))
    return p


def slow_calls_json(o):
    p = []
    s = o.json()["slow_calls"]
    expect_equal(p, "threshold, not named", (100, 0), (s["longer_than_ms"], s["not_named"]))
    expect_equal(p, "calls", [(1, 5, "Zel_Test"), (1, 7, "Zel_Test")],
                 [(c["run"], c["call"], c["entry_point"]) for c in s["calls"]])
    expect_equal(p, "over 100 ms", True, all(c["microseconds"] > 100000 for c in s["calls"]))
    expect_equal(p, "message", True, s["calls"][0]["message"].startswith(
        "run 1, call 5, Zel_Test(UnitAddress=3 Stream=3 CardHandle=1) took "))
    return p


def slow_calls_capped(o):
    p = []
    s = o.json()["slow_calls"]
    expect_equal(p, "named", 100, len(s["calls"]))
    expect_equal(p, "in order: the first hundred", True,
                 [(c["run"], c["call"]) for c in s["calls"]] ==
                 sorted((c["run"], c["call"]) for c in s["calls"]))
    expect_equal(p, "the rest counted (120 Zel_Test calls of 2 ms at least)", True,
                 s["not_named"] >= 20)
    return p


def traced_runs_text(o):
    p = []
    lines = o.section("trace")
    expect_equal(p, "heading", True,
                 "== trace (runs 1, 2 and 3 of 3; arguments on entry, what the call wrote back, "
                 "result, duration)" in o.out)
    expect_equal(p, "run headings", ["  run 2 (differs from run 1):", "  run 3 (differs from run 1):"],
                 [l for l in lines if l.startswith("  run ")])
    at = lines.index("  run 2 (differs from run 1):") if "  run 2 (differs from run 1):" in lines else 0
    expect_equal(p, "run 2's calls, numbered 1 to 11", [f"  {n}. {name}(" for n, name in
                                                       enumerate(FULL_RUN, 1)],
                 [l[:l.index("(") + 1] for l in lines[at + 1:at + 12] if "(" in l])
    expect_in(p, "\n".join(lines), "Values=[-2.25 0*19]")
    return p


def traced_runs_json(o):
    p = []
    calls = o.json()["calls"]
    expect_equal(p, "runs", [1] * 11 + [2] * 11 + [3] * 11 + [0], [c["run"] for c in calls])
    return p


def only_run_one_traced(o):
    p = []
    expect_in(p, o.out, "== trace (run 1 of 3; ")
    expect_equal(p, "no later run", [], [l for l in o.section("trace") if l.startswith("  run ")])
    return p


def percentiles_json(o):
    p = []
    rows = o.json()["durations"]
    keys = ["minimum_us", "median_us", "percentile_95_us", "percentile_99_us", "maximum_us"]
    expect_equal(p, "every row ordered minimum to maximum", True,
                 all([r[k] for k in keys] == sorted(r[k] for k in keys) for r in rows))
    tx = next((r for r in rows if r["entry_point"] == "Zel_Tx"), {})
    expect_equal(p, "Zel_Tx: 4 calls, 95th and 99th at least 50 ms", (4, True),
                 (tx.get("calls"), min(tx.get("percentile_95_us", 0),
                                       tx.get("percentile_99_us", 0)) >= 50000))
    return p


# --- units ---------------------------------------------------------------------

def unit_seven(o):
    p = []
    expect_equal(p, "report", HEALTHY[:2] + ["Found ZEL at Address 7"] + HEALTHY[3:],
                 o.section("report (unit 7)"))
    expect_equal(p, "every per-unit call for unit 7", True,
                 all("UnitAddress=7 " in l for l in o.journal
                     if l.startswith(("Zel_Tx", "Zel_Test", "Zel_String", "Zel_Numeric"))))
    return p


def unit_offline(o):
    p = []
    expect_equal(p, "report, as zeltest's with no unit", [HEALTHY[0], HEALTHY[1],
                                                          "ERROR - No ZELs Online", HEALTHY[-1]],
                 o.section("report (unit 2)"))
    return p


def every_unit(o):
    p = []
    expect_equal(p, "unit 3", HEALTHY, o.section("report (unit 3)"))
    expect_equal(p, "unit 7, its own reading", HEALTHY[:2] + ["Found ZEL at Address 7"] +
                 HEALTHY[3:8] + ["Chan1=2.5, Sig=0,"] + HEALTHY[9:], o.section("report (unit 7)"))
    expect_equal(p, "unit 7's own result", ["  channel 20 is marked not valid (signal 128)",
                                            "  exit 0: all as expected"],
                 after_heading(o, "== result (unit 7)"))
    expect_equal(p, "result", ["  units 3 7: exit 0: all as expected", base.SEED,
                               "  exit 0: all as expected", ""], after_heading(o, "== result"))
    expect_equal(p, "two runs, the shutdown question once", 2 * FULL_RUN + ["Zel_CardInUse"],
                 o.driver_calls())
    return p


def every_unit_one_fails(o):
    p = []
    expect_equal(p, "result", ["  unit 3: exit 0: all as expected",
                               "  unit 7: exit 5: the driver test did not get through",
                               base.SEED, "  exit 5: the driver test did not get through", ""],
                 after_heading(o, "== result"))
    expect_equal(p, "unit 7's own result", ["  run 1 did not get through:",
                                            "    Zel_Tx gave status 5, not 0: the command was not sent",
                                            "  exit 5: the driver test did not get through"],
                 after_heading(o, "== result (unit 7)"))
    return p


def every_unit_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "unit asked", "all", doc["unit"])
    units = doc["units"]
    expect_equal(p, "units", [3, 7], [u["unit"] for u in units])
    expect_equal(p, "lines of unit 7", "Found ZEL at Address 7", units[1]["lines"][2] if
                 len(units) > 1 else None)
    expect_equal(p, "exit codes", [0, 5, 5], [u["exit_code"] for u in units] + [doc["exit_code"]])
    expect_equal(p, "unit 7 failed its run 1", 1, units[1]["failed_run"] if len(units) > 1 else None)
    expect_equal(p, "no single-unit members at the top", False, "lines" in doc or "search" in doc)
    return p


def every_unit_expected(o):
    p = []
    blocks = o.out.split("== report (unit ")[1:]
    expect_equal(p, "two units", ["3", "7"], [b.split(")")[0] for b in blocks])
    for block in blocks:
        expect_in(p, block, "== expectation (")
        expect_in(p, block, "  the report matches\n")
        expect_in(p, block, "== repeats (2 of 2 runs)\n  every run after run 1 matches the "
                  "expectation\n")
    return p


def no_unit_online(o):
    p = []
    expect_equal(p, "report", [HEALTHY[0], HEALTHY[1], "ERROR - No ZELs Online", HEALTHY[-1]],
                 o.section("report (no unit online)"))
    expect_equal(p, "result", ["  no unit online: exit 5: the driver test did not get through",
                               base.SEED, "  exit 5: the driver test did not get through", ""],
                 after_heading(o, "== result"))
    return p


def no_card_found(o):
    p = []
    expect_equal(p, "one report", 1, o.out.count("== report"))
    expect_equal(p, "report", [HEALTHY[0], "ERROR - Could Not Locate ZEL Adaptor Card", HEALTHY[-1]],
                 o.section("report (no card found)"))
    expect_equal(p, "result", ["  no card found: exit 5: the driver test did not get through",
                               base.SEED, "  exit 5: the driver test did not get through", ""],
                 after_heading(o, "== result"))
    return p


def binding_failed_alone(o):
    p = []
    expect_equal(p, "no unit's result", False, "== result (" in o.out)
    expect_equal(p, "result", ["  exit 2: binding failed", ""], o.section("result"))
    return p


def hang_in_unit_seven(o):
    p = []
    expect_equal(p, "unit 7's report, cut", HEALTHY[:2] + ["Found ZEL at Address 7",
                                                          "(run stopped: Zel_Tx has not returned)"],
                 o.section("report (unit 7)"))
    expect_equal(p, "result", ['  Zel_Tx(UnitAddress=7 Command="RE;SE;ST;TR" Length=11 CardHandle=1) '
                               "at C800 has not returned after 0.5 s",
                               "  unit 3: exit 0: all as expected",
                               "  unit 7: exit 6: a driver call did not return in time",
                               base.SEED, "  exit 6: a driver call did not return in time", ""],
                 after_heading(o, "== result"))
    return p


# --- timeouts ------------------------------------------------------------------

def hung_after(message):
    def check(o):
        p = []
        expect_equal(p, "result", ["  " + message, base.SEED, "  exit 6: a driver call did not return in time", ""],
                     o.section("result"))
        return p
    return check


def hung_half_second_json(o):
    p = []
    h = o.json()["hung_call"]
    expect_equal(p, "timeout, message", (0.5, "Zel_Test(UnitAddress=3 Stream=3 CardHandle=1) at C800 "
                                               "has not returned after 0.5 s"),
                 (h["timeout_seconds"], h["message"]))
    return p


def rows():
    any_reading = {"any.txt": ANY_READING}
    return [
        # --- every run against the expectation
        Case("--expect with {*} holds for every repeat of a changing reading",
             ["--expect", "{case}\\any.txt", "--repeat", "5"], 0, scenario=CHANGING,
             files=any_reading, check=all_match_the_expectation),
        Case("--expect: the runs that break it are named, each against the expectation",
             ["--expect", "{case}\\any.txt", "--repeat", "5"], 1,
             scenario=CHANGING + "run.3.string=XYZ\n", files=any_reading, check=run_three_breaks_it),
        Case("--expect: the runs that break it, JSON", ["--json", "--expect", "{case}\\any.txt",
             "--repeat", "5"], 1, scenario=CHANGING + "run.3.string=XYZ\n", files=any_reading,
             check=run_three_breaks_it_json),
        Case("--expect --until-fail stops at the first run that breaks it",
             ["--expect", "{case}\\any.txt", "--until-fail"], 1,
             scenario=CHANGING + "run.3.string=XYZ\n", files=any_reading,
             check=until_fail_at_run_three),
        Case("--expect --repeat 2: run 1 that differs is named run 1", ["--expect", "{case}\\e.txt",
             "--repeat", "2"], 1, scenario=FAST,
             files={"e.txt": HEALTHY_TEXT.replace("Chan1=1.5", "Chan1=2.5")}, check=run_one_named),
        # --- the soak
        Case("--duration 2s into a file: runs until the time is up, no progress line",
             ["--duration", "2s"], 0, scenario=FAST, check=soak_in_a_file),
        Case("--duration 1s, JSON", ["--duration=1s", "--json"], 0, scenario=FAST, check=soak_json),
        Case("--duration --until-fail stops at the first run that fails",
             ["--duration", "60s", "--until-fail"], 5, scenario=FAST + "run.4.tx_status=5\n",
             check=soak_until_fail),
        Case("--duration on a terminal: one updating line on stderr", ["--duration", "2s"], 0,
             scenario=FAST, stderr_terminal=True, check=soak_on_a_terminal),
        Case("--repeat on a terminal: no progress line", ["--repeat", "3"], 0, scenario=FAST,
             stderr_terminal=True, check=no_line_without_soak),
        Case(f"{MEMORY_RUNS} runs, every one differs: memory stays, ten runs shown and traced",
             ["--repeat", str(MEMORY_RUNS), "--trace"], 1, scenario=FAST + "values.2=2.5\n",
             sample_memory=True, check=memory_flat_over_runs),
        # --- timing
        Case("--slow 100: the calls that took longer, with run and call", ["--slow", "100",
             "--repeat", "2"], 0, scenario=FAST + "delay.Zel_Test=120\ndelay.Zel_CardInUse=120\n",
             check=slow_calls_text),
        Case("--slow, JSON", ["--slow", "100", "--json"], 0, scenario=FAST + "delay.Zel_Test=120\n",
             check=slow_calls_json),
        Case("--slow with no slow call", ["--slow", "100"], 0, scenario=FAST,
             check=lambda o: [] if [l for l in o.section("slow calls")
                                    if not l.startswith("  the library's")]
             in ([], ["  no call took longer"]) else [f"slow calls: {o.section('slow calls')!r}"]),
        Case("--slow: the first hundred named, the rest counted", ["--slow", "0.5", "--repeat", "60",
             "--json"], 0, scenario=FAST + "delay.Zel_Test=2\n", check=slow_calls_capped),
        Case("--trace --repeat 3: run 1 and each run that differs", ["--trace", "--repeat", "3"], 1,
             scenario=base.RUNS_SCENARIO, check=traced_runs_text),
        Case("--trace --repeat 3, JSON: the calls of runs 1, 2 and 3", ["--trace", "--repeat", "3",
             "--json"], 1, scenario=base.RUNS_SCENARIO, check=traced_runs_json),
        Case("--trace --repeat 3, runs that agree: run 1 alone", ["--trace", "--repeat", "3"], 0,
             scenario=FAST, check=only_run_one_traced),
        Case("percentiles in JSON: ordered, and a 50 ms call's 95th and 99th", ["--trace",
             "--repeat", "4", "--json"], 0, scenario=FAST + "delay.Zel_Tx=50\n",
             check=percentiles_json),
        # --- units
        Case("--unit 7: the run tests unit 7", ["--unit", "7"], 0, scenario=FAST, check=unit_seven),
        Case("--unit 2, not online: reported as zeltest reports no unit", ["--unit", "2"], 5,
             scenario=FAST, check=unit_offline),
        Case("--unit 9 of a card whose units are 3 and 7, JSON", ["--unit", "9", "--json"], 5,
             scenario=FAST + "online=3,7\n",
             check=lambda o: [] if (o.json()["unit"], o.json()["lines"][2]) == (9, "ERROR - No ZELs Online")
             else [f"unit, line 3: {o.json()['unit']!r}, {o.json()['lines'][2:3]!r}"]),
        Case("--unit all: every unit online in turn, each with its reading", ["--unit", "all"], 0,
             scenario=FAST + "online=3,7\nvalues.2=2.5\n", check=every_unit),
        Case("--unit all: the exit code covers every unit", ["--unit", "all"], 5,
             scenario=FAST + "online=3,7\nrun.2.tx_status=5\n", check=every_unit_one_fails),
        Case("--unit all, JSON", ["--unit", "all", "--json"], 5,
             scenario=FAST + "online=3,7\nrun.2.tx_status=5\n", check=every_unit_json),
        Case("--unit all --repeat 2 --expect: each unit's runs against the expectation",
             ["--unit", "all", "--repeat", "2", "--expect", "{case}\\units.txt"], 0,
             scenario=FAST + "online=3,7\n",
             files={"units.txt": HEALTHY_TEXT.replace("Found ZEL at Address 3",
                                                      "Found ZEL at Address {*}")},
             check=every_unit_expected),
        Case("--unit all, no unit online", ["--unit", "all"], 5, scenario=FAST + "online=none\n",
             check=no_unit_online),
        # Zel_Init at the card fails but fills the table (units 3 to 50): the
        # card is not found, so no unit of that table is tested.
        Case("--unit all, no card found: one report", ["--unit", "all"], 5,
             scenario=FAST + "init_status=-1\n", check=no_card_found),
        Case("--unit all, binding failed: the result alone, as without --unit",
             ["--unit", "all", "--dll", base.variant("no_Zel_Init")], 2, check=binding_failed_alone),
        Case("--unit all: a hang in unit 7 ends the report of every unit so far",
             ["--unit", "all", "--timeout", "0.5"], 6, scenario=FAST + "online=3,7\nhang=Zel_Tx:2\n",
             check=hang_in_unit_seven),
        # --- timeouts
        Case("--timeout 0.5: a call that hangs is given up after half a second",
             ["--timeout", "0.5"], 6, scenario=FAST + "hang=Zel_Numeric\n",
             check=hung_after("Zel_Numeric(UnitAddress=3 Stream=0 Count=20 CardHandle=1) at C800 "
                              "has not returned after 0.5 s")),
        # A margin that a busy machine does not use up.
        Case("--timeout 1.5 and a call of 100 ms: no hang", ["--timeout", "1.5"], 0,
             scenario=FAST + "delay.Zel_Test=100\n"),
        Case("--timeout 0.5 and a call of 900 ms: a hang, JSON", ["--timeout", "0.5", "--json"], 6,
             scenario=FAST + "delay.Zel_Test=900\n", check=hung_half_second_json),
    ]


def main():
    base.parse_options()
    return base.run_cases(rows())


if __name__ == "__main__":
    sys.exit(main())
