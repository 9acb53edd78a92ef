#!/usr/bin/env python3
"""zelcheck.exe under Wine against the simulated driver and its variants:
each outcome with its exit code and its message, in text and in JSON.

Usage: zelcheck_exe_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

Every case is a row of CASES; all rows run (several at a time), and each
failing row is named with its arguments, what was expected and what came.
Wine's output goes through files: its background processes inherit the
output handles and would hold a pipe open.
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from typing import Callable, List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))
SCENARIOS = os.path.join(HERE, "..", "..", "..", "sim", "scenarios")
HEALTHY_LINES_FILE = os.path.join(HERE, "zelcheck_data", "healthy_card.txt")
ENTRY_POINTS = ["Zel_Init", "Zel_Tx", "Zel_Test", "Zel_String", "Zel_Numeric",
                "Zel_ValToByte", "Zel_Connect", "Zel_Disconnect", "Zel_CardInUse",
                "Zel_DLLVersion", "Zel_DLLDelay", "Zel_PowerOff"]
DECORATED = ["Zel_Init@12", "_Zel_Tx@20", "Zel_Test@16", "Zel_String@24",
             "_Zel_Numeric@28", "Zel_ValToByte@4", "Zel_Connect@8", "Zel_Disconnect@4",
             "Zel_CardInUse@0", "Zel_DLLVersion@4", "Zel_DLLDelay@4", "Zel_PowerOff@4"]

# The report lines of the healthy card: the lines zeltest.exe draws for it
# (test_run_window_test draws them from the same sim).
with open(HEALTHY_LINES_FILE, encoding="ascii") as f:
    HEALTHY = f.read().splitlines()

# The sim pauses 300 ms in Zel_DLLDelay unless told otherwise.
FAST = "delay_ms=0\n"


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


@dataclass
class Outcome:
    code: int
    out: str   # stdout, CRLF made LF
    err: str
    journal: List[str]
    case_dir: str

    def section(self, title):
        """The lines of the "== title..." section, without the heading."""
        lines, inside = [], False
        for line in self.out.split("\n"):
            if line.startswith("== "):
                inside = line[3:].startswith(title)
                continue
            if inside:
                lines.append(line)
        return lines

    def json(self):
        return json.loads(self.out)

    def driver_calls(self):
        return [line.split(" ")[0] for line in self.journal if line.startswith("Zel_")]


@dataclass
class Case:
    name: str
    args: List[str]
    code: int
    scenario: Optional[str] = None      # scenario text; None: the built-in card
    files: dict = field(default_factory=dict)  # name -> text, in the case folder
    check: Optional[Callable[["Outcome"], List[str]]] = None  # problems found
    setup: Optional[Callable[[str], dict]] = None  # -> program, cwd and env overrides


class Runner:
    def __init__(self, options, work):
        self.options = options
        self.work = work

    def run(self, case, index):
        case_dir = os.path.join(self.work, f"{index:02d}")
        os.makedirs(case_dir)
        env = dict(os.environ)
        env.pop("ZELSIM", None)
        journal = os.path.join(case_dir, "journal.txt")
        env["ZELSIM_JOURNAL"] = journal
        if case.scenario is not None:
            scenario = os.path.join(case_dir, "card.scn")
            with open(scenario, "w", encoding="latin-1") as f:
                f.write(case.scenario)
            env["ZELSIM"] = scenario
        for name, text in case.files.items():
            with open(os.path.join(case_dir, name), "w", encoding="latin-1", newline="") as f:
                f.write(text)
        where = case.setup(case_dir) if case.setup else {}
        env.update(where.get("env", {}))
        program = where.get("program", self.options.program)
        args = [a.replace("{case}", windows_path(case_dir)) for a in case.args]
        out_path, err_path = os.path.join(case_dir, "out"), os.path.join(case_dir, "err")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            code = subprocess.call(
                ["bash", "-c", 'source "$0" && exec wine "$@"',
                 self.options.wine_env, program] + args,
                stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env,
                cwd=where.get("cwd", case_dir), timeout=120)
        read = lambda p: open(p, "rb").read().decode("latin-1").replace("\r\n", "\n")
        lines = read(journal).splitlines() if os.path.exists(journal) else []
        return Outcome(code, read(out_path), read(err_path), lines, case_dir)


def expect_equal(problems, what, expected, got):
    if expected != got:
        problems.append(f"{what}:\n      expected {expected!r}\n      got      {got!r}")


def expect_in(problems, text, part, where="stdout"):
    if part not in text:
        problems.append(f"{where} lacks {part!r}")


# --- checks, one per kind of outcome -----------------------------------------

def healthy_text(o):
    p = []
    library = [line for line in o.section("binding") if line.startswith("  library ")]
    beside = os.path.join(os.path.dirname(OPTIONS.program), "ZELDRVR.DLL")
    expect_equal(p, "library loaded", ["  library " + windows_path(beside).lower()],
                 [line.lower() for line in library])
    expect_in(p, o.out, "  loaded for ZELDRVR.DLL (by name, current directory not searched)")
    expect_equal(p, "entry points found", ENTRY_POINTS,
                 [line.split()[0] for line in o.section("binding") if line.endswith(" found")
                  and not line.startswith("  12 of")])
    expect_equal(p, "search", ["  C800  handle 1  Zel_Init status 0"], o.section("search"))
    expect_equal(p, "unit table", ["  units  1-10: 0 0 1 1 1 1 1 1 1 1"] +
                 [f"  units {r:2d}-{r + 9:2d}: " + " ".join(["1"] * 10) for r in (11, 21, 31, 41)] +
                 ["  online: 3-50"], o.section("unit table"))
    expect_equal(p, "report lines", HEALTHY, o.section("report"))
    expect_equal(p, "expectation", ["  the report matches"], o.section("expectation"))
    expect_equal(p, "result", ["  exit 0: all as expected", ""], o.section("result"))
    return p


def healthy_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "library loaded", True, doc["library"]["loaded"])
    expect_equal(p, "library path ends", True,
                 doc["library"]["path"].lower().endswith("\\zeldrvr.dll"))
    expect_equal(p, "entry points", [(n, True, []) for n in ENTRY_POINTS],
                 [(e["name"], e["found"], e["near_misses"]) for e in doc["entry_points"]])
    expect_equal(p, "binding complete", True, doc["binding_complete"])
    expect_equal(p, "search", [{"address": "C800", "handle": 1, "init_status": 0}], doc["search"])
    expect_equal(p, "unit table", [0, 0] + [1] * 48, doc["unit_table"]["entries"])
    expect_equal(p, "online", list(range(3, 51)), doc["unit_table"]["online"])
    expect_equal(p, "lines", HEALTHY, doc["lines"])
    expect_equal(p, "contract", ([], []), (doc["contract_faults"], doc["contract_notes"]))
    expect_equal(p, "repeats", {"requested": 1, "completed": 1, "differing": []}, doc["repeats"])
    expect_equal(p, "expectation matched", True, doc["expectation"]["matched"])
    expect_equal(p, "exit", (0, "all as expected"), (doc["exit_code"], doc["exit_meaning"]))
    return p


def search_of(*attempts, start="C800"):
    def check(o):
        p = []
        doc = o.json()
        expect_equal(p, "start address", start, doc["start_address"])
        got = [(a["address"], a["handle"], a["init_status"]) for a in doc["search"]]
        expect_equal(p, "search map", list(attempts), got)
        return p
    return check


def card_at_d400_text(o):
    p = []
    expected = [f"  {a:04X}  handle 1  Zel_Init status 1" for a in range(0xC800, 0xD400, 0x100)]
    expect_equal(p, "search", expected + ["  D400  handle 1  Zel_Init status 0"],
                 o.section("search (start C800)"))
    expect_equal(p, "card line", "Found ZEL Adaptor Card @D400", o.section("report")[1])
    return p


def not_found_everywhere(o):
    p = []
    doc = o.json()
    expect_equal(p, "start", "C850", doc["start_address"])
    expect_equal(p, "addresses", [f"{a:04X}" for a in range(0xC850, 0xDF51, 0x100)],
                 [a["address"] for a in doc["search"]])
    expect_equal(p, "lines", [HEALTHY[0], "ERROR - Could Not Locate ZEL Adaptor Card",
                              HEALTHY[-1]], doc["lines"])
    return p


def no_card_text(o):
    p = []
    expect_equal(p, "search", ["  C800  handle -1  no Zel_Init"], o.section("search"))
    expect_equal(p, "unit table", ["  Zel_Init was not called"], o.section("unit table"))
    expect_equal(p, "report", [HEALTHY[0], "ERROR - Could Not Locate ZEL Adaptor Card",
                               HEALTHY[-1]], o.section("report"))
    return p


def expectation_differs(o):
    p = []
    expect_equal(p, "diff", [
        "--- expected", "+++ actual", "@@ -6,6 +6,6 @@",
        " " + HEALTHY[5], " " + HEALTHY[6], " " + HEALTHY[7],
        "-Chan1=2.5, Sig=0,", "+Chan1=1.5, Sig=0,",
        " " + HEALTHY[9], " " + HEALTHY[10]], o.section("expectation"))
    expect_equal(p, "result", ["  exit 1: the report differs from the expectation or between "
                               "repeats", ""], o.section("result"))
    return p


def bad_usage(message):
    def check(o):
        p = []
        expect_in(p, o.err, "zelcheck: " + message, "stderr")
        expect_in(p, o.err, "usage: zelcheck [--addr HEX]", "stderr")
        expect_equal(p, "stdout", "", o.out)
        expect_equal(p, "driver calls", [], o.journal)
        return p
    return check


def expect_unreadable(o):
    p = []
    expect_in(p, o.err, "zelcheck: cannot read the expectation file", "stderr")
    expect_equal(p, "stdout", "", o.out)
    expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
    return p


def expect_unwritable_recording(o):
    p = []
    expect_in(p, o.err, "zelcheck: cannot write the recording", "stderr")
    expect_equal(p, "stdout", "", o.out)
    expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
    return p


def help_text(o):
    p = []
    expect_in(p, o.out, "usage: zelcheck [--addr HEX] [--dll PATH] [--expect FILE]")
    expect_in(p, o.out, "  3  a contract fault: stack pointer, registers, flags, x87 or SSE state,")
    expect_in(p, o.out, "  --no-contract  check only the stack pointer after each call")
    return p


RUNS_SCENARIO = FAST + (
    "values=1.5\nvalues.2=-2.25\nvalues.3=0.1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1e-5\n"
    "signals.3=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n")


def repeats_differ_text(o):
    p = []
    lines = o.section("repeats")
    expect_equal(p, "heading", True, "== repeats (3 of 3 runs)" in o.out)
    expect_equal(p, "runs named", ["  run 2 differs from run 1:", "  run 3 differs from run 1:"],
                 [line for line in lines if line.startswith("  run")])
    expect_in(p, "\n".join(lines), "--- run 1\n+++ run 2\n@@ -6,6 +6,6 @@")
    expect_in(p, "\n".join(lines), "-Chan1=1.5, Sig=0,\n+Chan1=-2.25, Sig=0,\n")
    expect_in(p, "\n".join(lines), "--- run 1\n+++ run 3\n")
    expect_in(p, "\n".join(lines), "-Chan1=1.5, Sig=0,\n-Chan20=ERROR, Sig=128,\n"
              "+Chan1=0.1, Sig=0,\n+Chan20=1.e-005, Sig=0,\n")
    return p


def repeats_differ_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "completed", 3, doc["repeats"]["completed"])
    expect_equal(p, "differing runs", [2, 3], [d["run"] for d in doc["repeats"]["differing"]])
    expect_equal(p, "first run's lines", "Chan1=1.5, Sig=0,", doc["lines"][8])
    expect_equal(p, "exit", 1, doc["exit_code"])
    return p


def repeats_same(o):
    p = []
    expect_equal(p, "repeats", ["  every run gave the lines of run 1"], o.section("repeats (3 of 3"))
    one_run = ["Zel_Connect", "Zel_Init", "Zel_Tx", "Zel_DLLDelay", "Zel_Test", "Zel_String",
               "Zel_Test", "Zel_Numeric", "Zel_PowerOff", "Zel_Disconnect", "Zel_DLLVersion"]
    expect_equal(p, "driver calls (three full runs)", 3 * one_run, o.driver_calls())
    return p


CDECL_TEST = ("Zel_Test was passed 16 bytes of arguments and removed 0 bytes: "
              "it is built caller-cleans (__cdecl), not __stdcall")


def wrong_convention_text(o):
    p = []
    expect_equal(p, "contract", ["  run 1, call 5, " + CDECL_TEST + "; the run stopped there",
                                 "  1 fault, 0 notes"], o.section("contract"))
    expect_equal(p, "report, cut at the fault", HEALTHY[:4] +
                 ["(run stopped by a contract fault)"], o.section("report"))
    expect_equal(p, "repeats", True, "== repeats (1 of 3 runs)" in o.out)
    # The run stopped at the faulted call: no power-off, disconnect or version.
    expect_equal(p, "driver calls", ["Zel_Connect", "Zel_Init", "Zel_Tx", "Zel_DLLDelay",
                                     "Zel_Test"], o.driver_calls())
    expect_equal(p, "result", ["  exit 3: contract fault", ""], o.section("result"))
    return p


def wrong_convention_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "faults", [{"entry_point": "Zel_Test", "run": 1, "call": 5,
                                "kind": "calling_convention", "subject": "stack pointer",
                                "before": "16", "after": "0", "argument_bytes": 16,
                                "stack_difference": -16, "message": CDECL_TEST,
                                "stopped_run": True}],
                 doc["contract_faults"])
    expect_equal(p, "lines", HEALTHY[:4], doc["lines"])
    expect_equal(p, "exit", 3, doc["exit_code"])
    return p


def decorated_text(o):
    p = []
    forms = {"_": "(stdcall-decorated (_Name@N))", "Z": "(stdcall-decorated (Name@N))"}
    expected = []
    for name, decorated in zip(ENTRY_POINTS, DECORATED):
        expected += [f"  {name:<16}MISSING; the library exports:",
                     f"      {decorated}  {forms[decorated[0]]}"]
    got = [line for line in o.section("binding") if not line.startswith(("  library",
                                                                          "  loaded for"))]
    expect_equal(p, "binding", expected + ["  0 of 12 entry points found"], got)
    expect_equal(p, "no run", False, "== report" in o.out or "== search" in o.out)
    expect_equal(p, "driver calls", [], o.driver_calls())
    expect_equal(p, "result", ["  exit 2: binding failed", ""], o.section("result"))
    return p


def decorated_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "near misses", [[d] for d in DECORATED],
                 [[m["name"] for m in e["near_misses"]] for e in doc["entry_points"]])
    expect_equal(p, "binding complete", False, doc["binding_complete"])
    expect_equal(p, "no run", ([], None, []), (doc["search"], doc["unit_table"], doc["lines"]))
    expect_equal(p, "exit", 2, doc["exit_code"])
    return p


def one_missing(missing):
    def check(o):
        p = []
        got = [line.split(None, 1) for line in o.section("binding")
               if line.split(None, 1)[0] in ENTRY_POINTS]
        expect_equal(p, "entry points", [[n, "MISSING; no near miss exported" if n == missing
                                          else "found"] for n in ENTRY_POINTS], got)
        expect_in(p, o.out, "  11 of 12 entry points found")
        expect_equal(p, "driver calls", [], o.driver_calls())
        return p
    return check


def not_loadable(o):
    p = []
    doc = o.json()
    expect_equal(p, "loaded", (False, None), (doc["library"]["loaded"], doc["library"]["path"]))
    expect_equal(p, "error code", 126, doc["library"]["error"]["code"])
    expect_equal(p, "entry points", [], doc["entry_points"])
    expect_equal(p, "exit", 2, doc["exit_code"])
    return p


def not_from_current_directory(o):
    p = []
    expect_in(p, o.out, "  ZELDRVR.DLL (by name, current directory not searched) could not "
              "be loaded: error 126")
    return p


def from_current_directory(o):
    p = []
    expect_equal(p, "library", ["  library " + windows_path(os.path.join(o.case_dir, "cwd",
                                                                          "ZELDRVR.DLL")).lower()],
                 [line.lower() for line in o.section("binding") if line.startswith("  library")])
    expect_in(p, o.out, "  loaded for ZELDRVR.DLL (path as given)")
    return p


def from_path_folder(o):
    p = []
    expect_equal(p, "library", ["  library " + windows_path(os.path.join(o.case_dir, "on_path",
                                                                          "ZELDRVR.DLL")).lower()],
                 [line.lower() for line in o.section("binding") if line.startswith("  library")])
    expect_in(p, o.out, "  loaded for ZELDRVR.DLL (by name, current directory not searched)")
    return p


def escaped_version(o):
    p = []
    doc = o.json()
    expect_equal(p, "version line", 'DLL Version = "\\\t\u00e9A\x01', doc["lines"][-1])
    return p


def program_alone(case_dir):
    """The program in a folder of its own; the sim's driver in the current one."""
    alone = os.path.join(case_dir, "alone")
    cwd = os.path.join(case_dir, "cwd")
    os.makedirs(alone)
    os.makedirs(cwd)
    shutil.copy(OPTIONS.program, alone)
    shutil.copy(OPTIONS.sim, cwd)
    return {"program": os.path.join(alone, os.path.basename(OPTIONS.program)), "cwd": cwd}


def program_alone_and_on_path(case_dir):
    """As program_alone, and another copy of the driver in a folder on PATH."""
    where = program_alone(case_dir)
    on_path = os.path.join(case_dir, "on_path")
    os.makedirs(on_path)
    shutil.copy(OPTIONS.sim, on_path)
    where["env"] = {"WINEPATH": windows_path(on_path)}
    return where


def variant(name):
    return windows_path(os.path.join(OPTIONS.variants, name, "ZELDRVR.DLL"))


def cases():
    healthy = "\n".join(HEALTHY) + "\n"
    changed = healthy.replace("Chan1=1.5", "Chan1=2.5")
    crlf = healthy.replace("\n", "\r\n")
    return [
        Case("healthy card by name from the program's folder, as expected", ["--expect",
             "{case}\\healthy.txt"], 0, files={"healthy.txt": healthy}, check=healthy_text),
        Case("healthy card as JSON", ["--json", "--expect", "{case}\\healthy.txt"], 0,
             files={"healthy.txt": healthy}, check=healthy_json),
        Case("CRLF transcript matches", ["--expect", "{case}\\crlf.txt"], 0,
             files={"crlf.txt": crlf},
             check=lambda o: [] if o.section("expectation") == ["  the report matches"]
             else ["expectation: " + repr(o.section("expectation"))]),
        Case("card at D400: twelve addresses fail first", [], 0,
             scenario=FAST + "card_address=D400\n", check=card_at_d400_text),
        Case("--addr D4: a short text fills the high-order digits", ["--addr", "D4", "--json"], 0,
             scenario=FAST + "card_address=D400\n", check=search_of(("D400", 1, 0), start="D400")),
        Case("--addr dZ: a non-hex position counts 0", ["--json", "--addr=dZ"], 0,
             scenario=FAST + "card_address=D400\n",
             check=search_of(("D000", 1, 1), ("D100", 1, 1), ("D200", 1, 1), ("D300", 1, 1),
                             ("D400", 1, 0), start="D000")),
        Case("--addr C85: off the page, the card is never met", ["--addr", "C85", "--json"], 0,
             scenario=FAST + "card_address=D400\n", check=not_found_everywhere),
        Case("no card: one connect, no init", [], 0, scenario=FAST + "connect_fails=all\n",
             check=no_card_text),
        Case("report differs from the expectation", ["--expect", "{case}\\changed.txt"], 1,
             files={"changed.txt": changed}, check=expectation_differs),
        Case("expectation file missing", ["--expect", "{case}\\none.txt"], 4,
             check=expect_unreadable),
        Case("recording into a folder that does not exist",
             ["--record", "{case}\\no such folder\\r.scn"], 4, check=expect_unwritable_recording),
        Case("--repeat 0", ["--repeat", "0"], 4, check=bad_usage("--repeat needs a whole number")),
        Case("unknown option", ["--bogus"], 4, check=bad_usage("unknown option --bogus")),
        Case("positional argument", ["ZELDRVR.DLL"], 4,
             check=bad_usage("unexpected argument ZELDRVR.DLL")),
        Case("--help", ["--help"], 0, check=help_text),
        Case("repeats that differ", ["--repeat", "3"], 1, scenario=RUNS_SCENARIO,
             check=repeats_differ_text),
        Case("repeats that differ, JSON", ["--repeat", "3", "--json"], 1, scenario=RUNS_SCENARIO,
             check=repeats_differ_json),
        Case("repeats that agree", ["--repeat", "3"], 0, scenario=FAST, check=repeats_same),
        Case("Zel_Test built __cdecl", ["--dll", variant("wrong_convention"), "--repeat", "3"], 3,
             check=wrong_convention_text),
        Case("Zel_Test built __cdecl, JSON", ["--json", "--dll", variant("wrong_convention")], 3,
             check=wrong_convention_json),
        Case("decorated names", ["--dll", variant("decorated")], 2, check=decorated_text),
        Case("decorated names, JSON", ["--dll", variant("decorated"), "--json"], 2,
             check=decorated_json),
        Case("no Zel_Init", ["--dll", variant("no_Zel_Init")], 2, check=one_missing("Zel_Init")),
        Case("no Zel_ValToByte", ["--dll", variant("no_Zel_ValToByte")], 2,
             check=one_missing("Zel_ValToByte")),
        Case("no Zel_PowerOff", ["--dll", variant("no_Zel_PowerOff")], 2,
             check=one_missing("Zel_PowerOff")),
        Case("--dll of a file that is not there", ["--dll", "{case}\\none\\ZELDRVR.DLL", "--json"],
             2, check=not_loadable),
        Case("by name: a driver in the current directory is not loaded", [], 2,
             setup=program_alone, check=not_from_current_directory),
        Case("by name: a copy in the current directory and one on PATH: the PATH one", [], 0,
             setup=program_alone_and_on_path, check=from_path_folder),
        Case("--dll ZELDRVR.DLL: the name as given, searched as usual", ["--dll", "ZELDRVR.DLL"], 0,
             setup=program_alone, check=from_current_directory),
        Case("driver text with quote, backslash, tab and code page bytes, JSON", ["--json"], 0,
             scenario=FAST + "version=hex:22 5C 09 E9 41 01 00\n", check=escaped_version),
    ]


def parse_options():
    """The command line of this script (and of the others that use its table runner)."""
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("--program", "--sim", "--variants", "--wine-env"):
        parser.add_argument(name, required=True)
    OPTIONS = parser.parse_args()
    return OPTIONS


def run_cases(rows):
    """Runs every row (several at a time) and prints each; returns the exit status."""
    # The Wine prefix once, before the cases: one that cannot be made (e.g. a
    # ZEL_WINEPREFIX of someone else's folder) stops the test with its reason.
    if subprocess.call(["bash", "-c", 'source "$0" && zel_wine_prefix_ready', OPTIONS.wine_env],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL) != 0:
        print("no Wine prefix; the reason is above", file=sys.stderr)
        return 1
    failed = 0
    with tempfile.TemporaryDirectory(prefix="zelcheck-test-") as work:
        runner = Runner(OPTIONS, work)
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            outcomes = list(pool.map(runner.run, rows, range(len(rows))))
        for case, outcome in zip(rows, outcomes):
            problems = []
            expect_equal(problems, "exit code", case.code, outcome.code)
            if case.check:
                try:
                    problems += case.check(outcome)
                except (ValueError, KeyError, IndexError, TypeError) as error:
                    problems.append(f"{type(error).__name__}: {error}")
            if problems:
                failed += 1
                print(f"FAIL {case.name}\n  arguments: {case.args}")
                for problem in problems:
                    print("  " + problem)
                print("  stdout:\n" + "".join("    | " + l + "\n" for l in outcome.out.split("\n")))
                if outcome.err:
                    print("  stderr:\n" + "".join("    | " + l + "\n" for l in outcome.err.split("\n")))
            else:
                print(f"ok   {case.name}")
    print(f"{len(rows) - failed} of {len(rows)} cases passed")
    return 1 if failed else 0


def main():
    parse_options()
    return run_cases(cases())


OPTIONS = None

if __name__ == "__main__":
    sys.exit(main())
