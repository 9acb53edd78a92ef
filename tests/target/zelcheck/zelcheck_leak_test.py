#!/usr/bin/env python3
"""zelcheck.exe's leak check under Wine: the sim leaks handles or memory at
each Zel_Connect (scenario keys leak_handles, leak_memory) and zelcheck must
name the growth per run and the runs it grew over, with exit code 3; a sim
that leaks nothing, over a thousand runs whose lines change, must never be
flagged; and the check stays out of one run and of --no-leak-check.

Usage: zelcheck_leak_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner (several at a time; each
failing row is named with what was expected and what came).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, Case, expect_equal, expect_in  # noqa: E402
import zelcheck_junit_test as junit  # noqa: E402

HEADING = "== resources (the process's, right before and after each run)"
# Under Wine GetGuiResources counts nothing, and the sim loads no user32.dll.
NOT_COUNTED = junit.GUI_NOT_COUNTED
NUMBER = r"[0-9][0-9,]*"


def growth_fault(subject, first, last, grown, growth):
    """The JSON fault of a growth: no entry point, no call."""
    def check(o):
        p = []
        faults = [f for f in o.json()["contract_faults"] if f["kind"] == "resource_growth"]
        got = [{k: f.get(k) for k in ("entry_point", "call", "subject", "first_run", "run",
                                      "runs_grown", "growth", "stopped_run")} for f in faults]
        expect_equal(p, "growth faults", [{
            "entry_point": None, "call": None, "subject": subject, "first_run": first,
            "run": last, "runs_grown": grown, "growth": growth, "stopped_run": False}], got)
        return p
    return check


def contract_line(pattern):
    """The == contract section: the growth's line (a regex), then the count."""
    def check(o):
        p = []
        lines = [line for line in o.section("contract") if line]
        if len(lines) != 2 or not re.fullmatch(pattern, lines[0]):
            p.append(f"contract section:\n      expected {pattern!r}\n      got      {lines!r}")
        expect_equal(p, "count line", "  1 fault, 0 notes", lines[-1] if lines else None)
        return p
    return check


def resources(handles, memory):
    """The == resources section: the handles' and memory's lines (regexes),
    GDI and USER not counted."""
    def check(o):
        p = []
        expect_in(p, o.out, HEADING + "\n")
        lines = o.section("resources")
        expected = ["  handles         " + handles, "  private memory  " + memory,
                    "  GDI objects     " + NOT_COUNTED, "  USER objects    " + NOT_COUNTED]
        got = lines[:4]
        if len(got) != 4 or not all(re.fullmatch(e, g) for e, g in zip(expected, got)):
            p.append(f"resources section:\n      expected {expected!r}\n      got      {lines!r}")
        return p
    return check


def no_resources(o):
    p = []
    expect_equal(p, "no resources section", False, HEADING in o.out)
    return p


def no_growth_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "contract faults", [], doc["contract_faults"])
    counts = {c["name"]: c for c in doc["resources"]["counts"]}
    for name in ("handles", "private memory"):
        expect_equal(p, f"{name} counted", True, counts[name]["counted"])
        expect_equal(p, f"{name} steady growth", False, counts[name]["steady_growth"])
    expect_equal(p, "handles grew within no run", 0, counts["handles"]["runs_grown"])
    expect_equal(p, "later runs", 999, counts["handles"]["later_runs"])
    return p


def handles_never_grew(o):
    """Every unit's handles line: no run grew. The count after a run stands
    for the next run's before, so a handle zelcheck kept between runs would
    show here as growth."""
    p = []
    lines = [l for l in o.out.split("\n") if l.startswith("  handles ")]
    expect_equal(p, "handles lines", True, len(lines) >= 1)
    for line in lines:
        if not re.search(r"; grew within 0 of runs 2-\d+$", line):
            p.append(f"handles grew: {line!r}")
    return p


def quiet(o):
    p = []
    expect_equal(p, "stderr", "", o.err)
    expect_in(p, o.out, HEADING + "\n")
    return p


def both(*checks):
    return lambda o: [problem for check in checks for problem in check(o)]


def rows():
    leak2 = FAST + "leak_handles=2\n"
    changing = FAST + "values=1.5\nvalues.2=-2.25\nvalues.3=0.1\nvalues.4=7\n"
    return [
        Case("two handles leaked per connection over 40 runs: exit 3, named", ["--repeat", "40"],
             3, scenario=leak2,
             check=both(contract_line(
                 r"  runs 2-40, handles grew within 39 of the 39 runs after run 1, by 78 in all, "
                 r"2 a run: (\d+) after run 1, \d+ after run 40"),
                 resources(r"\d+ before run 1, \d+ after it, \d+ after run 40; grew within 39 of "
                           r"runs 2-40",
                           NUMBER + r" bytes before run 1, " + NUMBER + " after it, " + NUMBER +
                           r" after run 40; grew within [01] of runs 2-40"))),
        Case("the same, JSON: a fault of no entry point and no call", ["--repeat", "40", "--json"],
             3, scenario=leak2, check=growth_fault("handles", 2, 40, 39, 78)),
        Case("the same, JUnit: the handles' case fails", ["--repeat", "40"] + junit.JUNIT, 3,
             scenario=leak2,
             check=junit.report_check(
                 junit.binding_cases() + junit.contract_cases() +
                 [("zelcheck.resources", "handles", "failed: resource_growth"),
                  ("zelcheck.resources", "private memory", "passed"),
                  ("zelcheck.resources", "GDI objects", "skipped: " + NOT_COUNTED),
                  ("zelcheck.resources", "USER objects", "skipped: " + NOT_COUNTED)] +
                 junit.run_cases(["passed"] * 40) + junit.shutdown_cases(),
                 junit.problem("handles", "failure",
                               r"runs 2-40, handles grew within 39 of the 39 runs after run 1, .*",
                               "counted with each handle value tried in turn"))),
        Case("13 connects a run, a handle each", ["--repeat", "5", "--json"], 3,
             scenario=FAST + "card_address=D400\nleak_handles=1\n",
             check=growth_fault("handles", 2, 5, 4, 52)),
        Case("a page of memory per connection", ["--repeat", "10", "--json"], 3,
             scenario=FAST + "leak_memory=4096\n",
             check=lambda o: growth_fault("private memory", 2, 10, 9,
                                          o.json()["contract_faults"][0]["growth"])(o) +
             ([] if o.json()["contract_faults"][0]["growth"] >= 9 * 4096 else
              ["memory grew less than the leak"])),
        Case("nothing leaked, a thousand runs whose lines change: never flagged",
             ["--repeat", "1000", "--json"], 1, scenario=changing, check=no_growth_json),
        Case("the lines change and handles leak: 3 before 1", ["--repeat", "4"], 3,
             scenario=changing + "leak_handles=1\n"),
        Case("two runs: counted, too few to judge", ["--repeat", "2"], 0, scenario=leak2,
             check=lambda o: [] if "  growth is judged from 3 runs on" in o.section("resources")
             else ["no note on too few runs: " + repr(o.section("resources"))]),
        Case("one run: nothing counted", [], 0, scenario=leak2, check=no_resources),
        Case("--no-leak-check: nothing counted, nothing flagged",
             ["--repeat", "40", "--no-leak-check", "--json"], 0, scenario=leak2,
             check=lambda o: [] if o.json()["resources"] is None else ["resources counted"]),
        Case("a hang in run 5 of 6: the growth of runs 2-4 is still named, 6 before 3",
             ["--repeat", "6", "--timeout", "1", "--json"], 6,
             scenario=leak2 + "hang=Zel_Tx:5\n", check=growth_fault("handles", 2, 4, 3, 6)),
        Case("counting through wine-run --console: nothing on stderr", ["--repeat", "3"], 0,
             scenario=FAST, via_wine_run=True, check=quiet),
    ] + between_runs_rows(changing)


def between_runs_rows(changing):
    """What zelcheck does between runs, each with a sim that leaks nothing:
    no run's handles grow."""
    expect = "\n".join(base.HEALTHY) + "\n"
    return [Case(name, args, code, scenario=scenario, files=files,
                 stderr_terminal=terminal, check=handles_never_grew)
            for name, args, code, scenario, files, terminal in [
                ("between runs: lines that differ shown, traced", ["--repeat", "200", "--trace"],
                 1, changing, {}, False),
                ("between runs: every call recorded", ["--repeat", "200", "--record",
                                                       "{case}\\runs.scn"], 1, changing, {}, False),
                ("between runs: slow calls named", ["--repeat", "100", "--slow", "0"], 0, FAST,
                 {}, False),
                ("between runs: a soak's line on a terminal", ["--duration", "2s"], 0, FAST, {},
                 True),
                ("between runs: against an expectation, with JUnit",
                 ["--repeat", "100", "--expect", "{case}\\card.txt"] + junit.JUNIT, 1, changing,
                 {"card.txt": expect}, False),
                ("between runs: every unit in turn", ["--unit", "all", "--repeat", "20"], 0,
                 FAST + "online=3,7\n", {}, False),
            ]]


def main():
    base.parse_options()
    return base.run_cases(rows())


if __name__ == "__main__":
    sys.exit(main())
