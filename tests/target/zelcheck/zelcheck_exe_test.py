#!/usr/bin/env python3
"""zelcheck.exe under Wine against the simulated driver and its variants:
each outcome with its exit code and its message, in text and in JSON.

Usage: zelcheck_exe_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh
       --version VERSION [--nm NM]

Every case is a row of CASES; all rows run (several at a time), and each
failing row is named with its arguments, what was expected and what came.
Wine's output goes through files: its background processes inherit the
output handles and would hold a pipe open.
"""

import argparse
import concurrent.futures
import json
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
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

# A version line of twelve wildcards that the version "a" * 65 does not
# match: a matcher that tries each wildcard at each place would take hours.
LONG_VERSION = "DLL Version = " + "a" * 65
MANY_WILDCARDS = "DLL Version = " + "{*}a" * 12 + "b"

# The sim pauses 300 ms in Zel_DLLDelay unless told otherwise.
FAST = "delay_ms=0\n"
# The driver calls of a healthy run, in order.
FULL_RUN = ["Zel_Connect", "Zel_Init", "Zel_Tx", "Zel_DLLDelay", "Zel_Test", "Zel_String",
            "Zel_Test", "Zel_Numeric", "Zel_PowerOff", "Zel_Disconnect", "Zel_DLLVersion"]


# The result's line naming the fill pattern's seed, as Outcome.section
# gives it: every report of a run with the contract checked holds it.
SEED_PATTERN = re.compile(r"  fill pattern seed \d+ \(--seed \d+ fills alike\)")
SEED = "  fill pattern seed S (--seed S fills alike)"


def without_seed(text):
    return SEED_PATTERN.sub(SEED, text)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


@dataclass
class Outcome:
    code: int
    out: str   # stdout, CRLF made LF
    err: str   # stderr; from a terminal (stderr_terminal) without its escape sequences
    journal: List[str]
    case_dir: str
    # (runs begun, resident kB) while it ran, and the peak resident kB of
    # the whole process (sample_memory)
    memory: List[tuple] = field(default_factory=list)
    peak_kb: int = 0

    def section(self, title):
        """The lines of the "== title..." section, without the heading; the
        fill pattern's seed, which changes from run to run, as S."""
        lines, inside = [], False
        for line in without_seed(self.out).split("\n"):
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
    # Texts that stdout must show while the program still runs (a call
    # hangs, --timeout 0); the program is then ended and code is None.
    while_running: Optional[List[str]] = None
    # Run through cmake/wine-run --console, as docs/zelcheck.md says, with a
    # display set that does not exist: any use of X would complain.
    via_wine_run: bool = False
    # stdout and stderr into one file, in the order a terminal shows them
    # (out then holds both, err nothing).
    merged: bool = False
    # stderr is a terminal (a pseudo-terminal the test reads), not a file.
    stderr_terminal: bool = False
    # The process's resident memory is sampled while it runs, with the runs
    # begun so far (the journal's Zel_Connect lines), and its peak taken.
    sample_memory: bool = False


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
        read = lambda p: open(p, "rb").read().decode("latin-1").replace("\r\n", "\n")
        command = ["bash", "-c", 'source "$0" && exec wine "$@"',
                   self.options.wine_env, program] + args
        if case.via_wine_run:
            wine_run = os.path.join(os.path.dirname(self.options.wine_env), "wine-run")
            command = ["bash", wine_run, "--console", program] + args
            env["DISPLAY"] = ":987"
        terminal = TerminalReader() if case.stderr_terminal else None
        memory, peak = [], 0
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            process = subprocess.Popen(
                command,
                stdout=out, stderr=terminal.slave if terminal else out if case.merged else err,
                stdin=subprocess.DEVNULL, env=env, cwd=where.get("cwd", case_dir))
            if terminal:
                terminal.started()
            if case.sample_memory:
                memory, code, peak = sample_memory(process, journal)
            elif case.while_running is None:
                code = process.wait(timeout=120)
            else:
                code = wait_for_output(process, out_path, case.while_running, read)
        lines = read(journal).splitlines() if os.path.exists(journal) else []
        err_text = terminal.text() if terminal else read(err_path)
        return Outcome(code, read(out_path), err_text, lines, case_dir, memory, peak)


class TerminalReader:
    """A pseudo-terminal for a program's stderr, read on a thread until it
    closes. Wine's console writes escape sequences: the cursor hidden and
    shown around each character, and a blank over an empty cell as "erase
    to the end of the line, one step right"; text() gives the characters,
    such a step as the blank it stands for."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.data = b""
        self.thread = threading.Thread(target=self.read_all, daemon=True)

    def started(self):
        os.close(self.slave)  # the program holds its own copy
        self.thread.start()

    def read_all(self):
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # every writer has closed it
                break
            if not chunk:
                break
            self.data += chunk

    def text(self):
        self.thread.join(timeout=10)
        os.close(self.master)
        text = self.data.decode("latin-1")
        text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
        return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)


def sample_memory(process, journal, seconds=300):
    """Resident memory of process (Wine runs the program in the process it
    was started as) ten times a second until it ends, each with the runs
    begun by then as the journal counts them. Counted in runs, not seconds,
    so that a busy machine only samples fewer runs apart. Returns the
    samples [(runs, kB)], the exit code and the peak resident kB."""
    samples, runs, offset = [], 0, 0
    deadline = time.monotonic() + seconds
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            process.returncode = os.waitstatus_to_exitcode(status)
            return samples, process.returncode, usage.ru_maxrss
        if time.monotonic() > deadline:
            process.kill()
        try:
            with open(journal, "rb") as f:
                f.seek(offset)
                chunk = f.read()
            complete = chunk.rfind(b"\n") + 1
            runs += (b"\n" + chunk[:complete]).count(b"\nZel_Connect ")  # whole lines
            offset += complete
        except OSError:
            pass
        try:
            with open(f"/proc/{process.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        samples.append((runs, int(line.split()[1])))
        except OSError:
            pass
        time.sleep(0.1)


def wait_for_output(process, out_path, texts, read, seconds=60):
    """Waits until stdout holds every text while process runs, then ends it.
    Returns None when it was still running, else its exit code."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and process.poll() is None:
        if all(t in read(out_path) for t in texts):
            break
        time.sleep(0.2)
    if process.poll() is not None:
        return process.returncode
    process.kill()
    process.wait()
    return None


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
    expect_equal(p, "shutdown", ["  Zel_CardInUse gave 0: the card is not in use: zeltest would "
                                 "release the library",
                                 "  released the library (FreeLibrary), as zeltest does"],
                 o.section("shutdown"))
    expect_equal(p, "the journal ends with the release", "unloaded FreeLibrary",
                 o.journal[-1] if o.journal else None)
    expect_equal(p, "result", [CHANNEL_20_REMARK, SEED, "  exit 0: all as expected", ""],
                 o.section("result"))
    expect_equal(p, "no trace unless asked", False, "== trace" in o.out)
    return p


CHANNEL_20_REMARK = "  channel 20 is marked not valid (signal 128)"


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
    expect_equal(p, "repeats", {"requested": 1, "duration_seconds": None, "completed": 1,
                                "elapsed_seconds": None, "failed_count": 0, "differing_count": 0,
                                "stopped_at_difference": False, "differing": []}, doc["repeats"])
    expect_equal(p, "no --unit, no --slow", (None, None), (doc["unit"], doc["slow_calls"]))
    expect_equal(p, "expectation matched", True, doc["expectation"]["matched"])
    expect_equal(p, "version", OPTIONS.version, doc["version"])
    expect_equal(p, "lines in hex", [" ".join(f"{ord(c):02X}" for c in line) for line in HEALTHY],
                 doc["lines_hex"])
    expect_equal(p, "shutdown", {"card_in_use": 0, "zeltest_keeps_library": False, "note": None,
                                 "released": True}, doc["shutdown"])
    expect_equal(p, "no exception", None, doc["driver_exception"])
    expect_equal(p, "outcome", (None, None, [], ["channel 20 is marked not valid (signal 128)"]),
                 (doc["hung_call"], doc["failed_run"], doc["test_failures"], doc["remarks"]))
    expect_equal(p, "no calls unless traced", False, "calls" in doc)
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
    expect_equal(p, "result", ["  run 1 did not get through:",
                               '    the report says "ERROR - Could Not Locate ZEL Adaptor Card"',
                               SEED, "  exit 5: the driver test did not get through", ""],
                 o.section("result"))
    return p


def expectation_differs(o):
    p = []
    expect_equal(p, "diff", [
        "--- expected", "+++ actual", "@@ -6,6 +6,6 @@",
        " " + HEALTHY[5], " " + HEALTHY[6], " " + HEALTHY[7],
        "-Chan1=2.5, Sig=0,", "+Chan1=1.5, Sig=0,",
        " " + HEALTHY[9], " " + HEALTHY[10]], o.section("expectation"))
    expect_equal(p, "result", [CHANNEL_20_REMARK, SEED, "  exit 1: the report differs from the "
                               "expectation or between repeats", ""], o.section("result"))
    return p


def bad_usage(message):
    def check(o):
        p = []
        expect_equal(p, "stderr, one line", 1, len(o.err.splitlines()))
        expect_in(p, o.err, "zelcheck: " + message, "stderr")
        expect_in(p, o.err, "; zelcheck --help for usage\n", "stderr")
        expect_equal(p, "stdout", "", o.out)
        expect_equal(p, "driver calls", [], o.journal)
        return p
    return check


def expect_unreadable(o):
    p = []
    expect_equal(p, "stderr", f"zelcheck: cannot read the expectation file {windows_path(o.case_dir)}"
                 "\\none.txt: No such file or directory\n", o.err)
    expect_equal(p, "stdout", "", o.out)
    expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
    return p


def expect_unwritable(o):
    """Found at the start, before the driver loads: the system's reason."""
    p = []
    expect_equal(p, "stderr", f"zelcheck: cannot write the expectation file {windows_path(o.case_dir)}"
                 "\\no such folder\\e.txt: Path not found (error 3)\n", o.err)
    expect_equal(p, "stdout", "", o.out)
    expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
    return p


def bad_expectation(message):
    """The expectation file refused before the driver loads: exit 4 and
    exactly message on stderr ({case}: the case's folder, as zelcheck
    names it)."""
    def check(o):
        p = []
        expect_equal(p, "stderr", f"zelcheck: {message}\n".replace(
            "{case}", windows_path(o.case_dir)), o.err)
        expect_equal(p, "stdout", "", o.out)
        expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
        return p
    return check


def many_wildcards_differ(o):
    """Twelve wildcards on the version line that does not match: the diff,
    at once."""
    p = []
    expect_equal(p, "diff", [
        "--- expected", "+++ actual", "@@ -8,4 +8,4 @@",
        " " + HEALTHY[7], " " + HEALTHY[8], " " + HEALTHY[9],
        "-" + MANY_WILDCARDS, "+" + LONG_VERSION], o.section("expectation"))
    return p


def expect_unwritable_recording(o):
    p = []
    expect_equal(p, "stderr", f"zelcheck: cannot write the recording {windows_path(o.case_dir)}"
                 "\\no such folder\\r.scn: Path not found (error 3)\n", o.err)
    expect_equal(p, "stdout", "", o.out)
    expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
    return p


def recorded_after_the_result(o):
    """The note comes last, after the result, not amid the report lines;
    the recording has the line ends of the system it was made on."""
    p = []
    expect_equal(p, "report", HEALTHY, o.section("report"))
    lines = o.out.rstrip("\n").split("\n")
    expect_equal(p, "the last two lines", ["  exit 0: all as expected",
                                           f"zelcheck: recorded 1 run in {windows_path(o.case_dir)}"
                                           "\\card.scn"], lines[-2:])
    with open(os.path.join(o.case_dir, "card.scn"), "rb") as f:
        recording = f.read()
    expect_equal(p, "recording's lines ending in LF alone", 0,
                 recording.count(b"\n") - recording.count(b"\r\n"))
    expect_equal(p, "recording's last line ends in CRLF", True, recording.endswith(b"\r\n"))
    return p


# --- recordings of runs that stopped ----------------------------------------

def replay(o, recording, args):
    """zelcheck with the recording (in the case folder) as the sim's scenario."""
    with open(os.path.join(o.case_dir, recording), encoding="latin-1") as f:
        text = f.read()
    return Runner(OPTIONS, o.case_dir).run(Case("replay", args, 0, scenario=text), 99)


def recording_stderr(runs, partial, not_replayed):
    """The stderr lines of a recording: where it went, that it is partial, what it lacks."""
    def check(o):
        p = []
        path = windows_path(os.path.join(o.case_dir, "r.scn"))
        lines = [f"zelcheck: recorded {runs} run{'s' if runs > 1 else ''} in {path}"]
        lines += [f"zelcheck: the recording is partial: {partial}"] if partial else []
        lines += [f"zelcheck: not replayed: {n}" for n in not_replayed]
        expect_equal(p, "stderr", lines, o.err.splitlines())
        return p
    return check


def replays_as(code, hang_key, result_head, args=()):
    """The recording names the sim's hang, and its replay (--timeout 1 and
    args) ends with code and the result section starting as given."""
    def check(o):
        p = []
        with open(os.path.join(o.case_dir, "r.scn"), encoding="latin-1") as f:
            keys = [line for line in f.read().splitlines() if line.startswith("hang=")]
        expect_equal(p, "the recording's hang", [hang_key] if hang_key else [], keys)
        again = replay(o, "r.scn", ["--timeout", "1"] + list(args))
        expect_equal(p, "replay's exit code", code, again.code)
        expect_equal(p, "replay's result", result_head,
                     again.section("result")[:len(result_head)])
        return p
    return check


PARTIAL = "the runs stopped at {}: {}; replayed, the sim stops answering at that call"
SETS_LIMIT = "the sim reads at most 10000 sets of readings (values.N, signals.N)"
SETS_CUT = (f"the recording ends at run 10001, call 1 (Zel_Connect): {SETS_LIMIT}; replayed, "
            "the sim stops answering at that call")
SETS_CUT_NOTE = (f"run 10001, call 1 (Zel_Connect): {SETS_LIMIT}: runs 10001 to 10002 are not "
                 "recorded; the sim hangs there instead")
CDECL_STOP = ("run 1, call 5 (Zel_Test): a contract fault stopped the run there; the sim hangs "
              "there instead")


def help_text(o):
    p = []
    expect_in(p, o.out, "usage: zelcheck [--addr HEX] [--dll PATH] [--unit N|all] [--expect FILE]")
    expect_in(p, o.out, "  3  a contract fault: stack pointer, registers, flags, x87 or SSE state,")
    expect_in(p, o.out, "  --no-contract        check only the stack pointer after each call")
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
    expect_equal(p, "driver calls (three full runs, then the shutdown question)",
                 3 * one_run + ["Zel_CardInUse"], o.driver_calls())
    return p


CDECL_TEST = ("Zel_Test was passed 16 bytes of arguments and removed 0 bytes: "
              "it is built caller-cleans (__cdecl), not __stdcall: declare it __stdcall and "
              "export the bare name through a .def file")


def wrong_convention_text(o):
    p = []
    expect_equal(p, "contract", ["  run 1, call 5, " + CDECL_TEST + "; the run stopped there",
                                 "  1 fault, 0 notes"], o.section("contract"))
    expect_equal(p, "report, cut at the fault", HEALTHY[:4] +
                 ["(run stopped by a contract fault)"], o.section("report"))
    expect_equal(p, "repeats", True, "== repeats (1 of 3 runs)" in o.out)
    # The run stopped at the faulted call: no power-off, disconnect or version.
    # The run stopped at the faulted call: no further driver call, the
    # shutdown question included.
    expect_equal(p, "driver calls", ["Zel_Connect", "Zel_Init", "Zel_Tx", "Zel_DLLDelay",
                                     "Zel_Test"], o.driver_calls())
    expect_equal(p, "result", [SEED, "  exit 3: contract fault", ""], o.section("result"))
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


def near_miss_of(missing, export, reason):
    """missing is MISSING with export named as its near miss, for reason."""
    def check(o):
        p = []
        got = [line for line in o.section("binding") if not line.startswith(("  library",
                                                                              "  loaded for"))]
        expected = []
        for name in ENTRY_POINTS:
            if name == missing:
                expected += [f"  {name:<16}MISSING; the library exports:",
                             f"      {export}  ({reason})"]
            else:
                expected.append(f"  {name:<16}found")
        expect_equal(p, "binding", expected + ["  11 of 12 entry points found"], got)
        expect_equal(p, "result", ["  exit 2: binding failed", ""], o.section("result")[-2:])
        return p
    return check


def one_missing(missing):
    def check(o):
        p = []
        got = [line.split(None, 1) for line in o.section("binding")
               if line.split(None, 1)[0] in ENTRY_POINTS]
        expect_equal(p, "entry points", [[n, "MISSING; no near miss exported" if n == missing
                                          else "found"] for n in ENTRY_POINTS], got)
        expect_in(p, o.out, "  11 of 12 entry points found")
        # zeltest's binding stops at the first missing name; it asks
        # Zel_CardInUse at shutdown only when it got that far.
        asked = ENTRY_POINTS.index(missing) > ENTRY_POINTS.index("Zel_CardInUse")
        expect_equal(p, "driver calls", ["Zel_CardInUse"] if asked else [], o.driver_calls())
        expect_equal(p, "shutdown section", asked, "== shutdown" in o.out)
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


def loaded_from(o, folder, how):
    """The binding names the copy in folder (of the case) and how it was asked for."""
    p = []
    expect_equal(p, "library", ["  library " + windows_path(os.path.join(o.case_dir, folder,
                                                                          "ZELDRVR.DLL")).lower()],
                 [line.lower() for line in o.section("binding") if line.startswith("  library")])
    expect_in(p, o.out, "  loaded for ZELDRVR.DLL (" + how + ")")
    return p


def from_current_directory(o):
    return loaded_from(o, "cwd", "path as given")


def from_path_folder(o):
    return loaded_from(o, "on_path", "by name, current directory not searched")


def escaped_version(o):
    p = []
    doc = o.json()
    expect_equal(p, "version line", 'DLL Version = "\\\t\u00e9A\x01', doc["lines"][-1])
    return p


# A version text that sets the colour and a stream text that sets the
# terminal's title (ESC ] ... BEL).
ESCAPE_SEQUENCES = "version=hex:1B 5B 33 31 6D 52 45 44 1B 5B 30 6D 00\nstring=hex:1B 5D 30 3B 58 07 41 00\n"


def escape_sequences_shown(o):
    """The text report shows the driver's control bytes as \\xNN, never raw."""
    p = []
    expect_in(p, o.out, "\nZELSTRING Stat=1, Str=\\x1B]0;X\\x07A     ,\n", "the stream text")
    expect_in(p, o.out, "\nDLL Version = \\x1B[31mRED\\x1B[0m\n", "the version text")
    expect_equal(p, "control bytes on stdout", [],
                 sorted({c for c in o.out if ord(c) < 0x20 and c != "\n"}))
    return p



def not_loadable_says_missing(o):
    p = not_loadable(o)
    d = o.json()["library"]["diagnosis"]
    expect_equal(p, "file exists", False, d["file_exists"])
    expect_equal(p, "finding", [d["file"] + " does not exist"], d["findings"])
    return p


NEEDS_32 = "zeltest.exe and zelcheck.exe are 32-bit programs and need a 32-bit ZELDRVR.DLL"


def sixty_four_bit_by_path(o):
    p = []
    path = variant("x64")
    line = [l for l in o.section("binding") if "could not be loaded" in l]
    expect_equal(p, "load line", [f"  {path} (path as given) could not be loaded: error 193 "
                                  f"Bad EXE format for {path}."], line)
    expect_equal(p, "no unfilled insert", False, "%1" in o.out)
    expect_in(p, o.out, f"  => {path} is a 64-bit library for AMD64 (64-bit x86): {NEEDS_32}\n")
    expect_equal(p, "result", ["  exit 2: binding failed", ""], o.section("result"))
    return p


def sixty_four_bit_by_name(o):
    """The program's folder holds the 64-bit build; the current one a good copy."""
    p = []
    d = o.json()["library"]["diagnosis"]
    alone = windows_path(os.path.join(o.case_dir, "alone"))
    folders = d["folders_searched"]
    expect_equal(p, "one folder: the search ends at the copy that does not load",
                 [[alone.lower(), "program's folder", True,
                   "a 64-bit library for AMD64 (64-bit x86), which did not load (error 193)"]],
                 [[f["folder"].lower(), f["role"], f["holds_driver"], f["what"]] for f in folders])
    expect_equal(p, "copy in the current folder skipped",
                 windows_path(os.path.join(o.case_dir, "cwd", "ZELDRVR.DLL")).lower(),
                 (d["skipped_in_current_folder"] or "").lower())
    expect_equal(p, "machine", ("AMD64 (64-bit x86)", True), (d["machine"], d["is_64_bit"]))
    expect_equal(p, "finding", True, d["findings"][0].endswith(NEEDS_32))
    expect_equal(p, "error text filled", False, "%1" in o.json()["library"]["error"]["text"])
    return p


def sixty_four_bit_by_name_text(o):
    p = []
    lines = o.section("binding")
    expect_equal(p, "folders heading", "  folders searched, in order:", lines[1])
    expect_equal(p, "first folder", True, lines[2].lower().startswith(
        "    1. " + windows_path(os.path.join(o.case_dir, "alone")).lower() +
        " (program's folder): zeldrvr.dll, a 64-bit library for amd64"))
    expect_equal(p, "the search ends there", "    (the search ends at the first copy it finds)",
                 lines[3])
    expect_equal(p, "skipped copy", True, lines[4].endswith(
        "ZELDRVR.DLL is not loaded on purpose: the current folder is kept out of the search, "
        "as zeltest keeps it"))
    return p


def missing_import(o):
    p = []
    path = variant("missing_import")
    expect_in(p, o.out, f"  {path} imports:\n")
    expect_in(p, o.out, "    ZELHWIO.DLL: NOT FOUND\n  folders searched for the libraries it "
              f"imports, in order:\n    1. {path.rsplit(chr(92), 1)[0]} (the library's folder)\n")
    expect_in(p, o.out, f"  => {path} imports ZELHWIO.DLL, which is in none of the folders "
              "searched: install ZELHWIO.DLL or build the driver without it\n")
    found = [l for l in o.section("binding") if l.lower().startswith("    kernel32.dll: ")]
    expect_equal(p, "kernel32 found", ["    KERNEL32.dll: loaded already"], found)
    return p


def not_a_library(o):
    p = []
    d = o.json()["library"]["diagnosis"]
    expect_equal(p, "windows library", False, d["windows_library"])
    expect_equal(p, "finding", [d["file"] + " is not a Windows library: it does not begin with "
                                "the MZ header of a Windows program or library"], d["findings"])
    return p


def version_line(o):
    p = []
    expect_equal(p, "stdout", f"zelcheck {OPTIONS.version}\n", o.out)
    expect_equal(p, "stderr", "", o.err)
    expect_equal(p, "driver not loaded", [], o.journal)
    return p


def help_lists_exit_codes(o):
    p = help_text(o)
    for line in ("  5  the driver test did not get through", "  6  a driver call, the load or the release did not return",
                 "  7  the driver raised an exception: in a call, or in its DllMain as the\n"
                 "     library was loaded or released\n",
                 "  8  zelcheck itself failed",
                 "  9  the driver ended the process that ran it",
                 "exit codes (when several apply, the first of 8, 4, 9, 7, 2, 6, 3, 5, 1):",
                 "  --seed N ", "--timeout",
                 "--trace", "--until-fail", "--write-expect FILE", "--version",
                 "  --duration TIME ", "  --slow MS ", "  --unit N ", "0.5)"):
        expect_in(p, o.out, line)
    return p


def test_failed(report, reasons):
    def check(o):
        p = []
        expect_equal(p, "report", report, o.section("report"))
        expect_equal(p, "result", ["  run 1 did not get through:"] +
                     ["    " + r for r in reasons] +
                     [SEED, "  exit 5: the driver test did not get through", ""], o.section("result"))
        return p
    return check


def stream3_idle(o):
    p = []
    expect_equal(p, "result", ["  stream 3 gave status 0, not 1: it was not read",
                               CHANNEL_20_REMARK, SEED, "  exit 0: all as expected", ""],
                 o.section("result"))
    return p


def hung(message, report_tail, run=1):
    def check(o):
        p = []
        result = o.section("result")
        expect_equal(p, "result: the hung call first, exit 6 last",
                     ["  " + message, "  exit 6: a driver call did not return in time", ""],
                     result[:1] + result[-2:])
        if report_tail is not None:
            expect_equal(p, "report ends", report_tail, o.section("report")[-len(report_tail):])
        expect_equal(p, "journal: the call hung", True,
                     any(l.endswith(" hangs") for l in o.journal))
        return p
    return check


HUNG_INIT = "Zel_Init(OnlineTable=[1*50] CardHandle=1) at C900 has not returned after 1 s"


def hung_init_text(o):
    p = hung(HUNG_INIT, [HEALTHY[0], "(run stopped: Zel_Init has not returned)"])(o)
    expect_equal(p, "search", ["  C800  handle 1  Zel_Init status 1",
                               "  C900  handle 1  (Zel_Init has not returned)"],
                 o.section("search"))
    expect_equal(p, "unit table as the first Zel_Init left it", "  online: 1-50",
                 o.section("unit table")[-1])
    return p


def hung_init_json(o):
    p = []
    doc = o.json()
    h = doc["hung_call"]
    expect_equal(p, "hung call", ("Zel_Init", 1, 1, HUNG_INIT),
                 (h["entry_point"], h["run"], h["timeout_seconds"], h["message"]))
    expect_equal(p, "hung call's record", (False, None, None),
                 (h["call"]["returned"], h["call"]["result"], h["call"]["microseconds"]))
    expect_equal(p, "exit", (6, "a driver call did not return in time"),
                 (doc["exit_code"], doc["exit_meaning"]))
    expect_equal(p, "search so far", [("C800", 1, 1), ("C900", 1, None)],
                 [(a["address"], a["handle"], a["init_status"]) for a in doc["search"]])
    expect_equal(p, "calls traced", ["Zel_Connect", "Zel_Init", "Zel_Disconnect", "Zel_Connect",
                                     "Zel_Init"], [c["entry_point"] for c in doc["calls"]])
    expect_equal(p, "the last not returned", False, doc["calls"][-1]["returned"])
    return p


def trace_text(o):
    p = []
    lines = o.section("trace")
    expect_equal(p, "calls, then the shutdown question", 12, len(lines))
    expect_equal(p, "first call", "  1. Zel_Connect(CardAddress=C800) wrote CardHandle=1; "
                 "result 0; ", lines[0][:lines[0].rfind(";") + 2] if lines else "")
    expect_equal(p, "Zel_Init", True, lines[1].startswith(
        "  2. Zel_Init(OnlineTable=[1*50] CardHandle=1) wrote OnlineTable=[0 0 1*48] "
        "InitStatus=0; result 0; "))
    expect_equal(p, "Zel_Tx", True, lines[2].startswith(
        '  3. Zel_Tx(UnitAddress=3 Command="RE;SE;ST;TR" Length=11 CardHandle=1) wrote '
        'UnitStatus=0; result 0; '))
    expect_equal(p, "Zel_Numeric", True, lines[7].startswith(
        "  8. Zel_Numeric(UnitAddress=3 Stream=0 Count=20 CardHandle=1) wrote UnitStatus=1 "
        "Values=[1.5 0*19] Signals=[0*19 128]; result 1; "))
    expect_equal(p, "shutdown call", True, lines[11].startswith(
        "  at the end: Zel_CardInUse() wrote nothing; result 0; "))
    expect_equal(p, "durations in us", True, all(l.endswith(" us") for l in lines))
    return p


def trace_json(o):
    p = []
    calls = o.json()["calls"]
    expect_equal(p, "entry points", ["Zel_Connect", "Zel_Init", "Zel_Tx", "Zel_DLLDelay",
                                     "Zel_Test", "Zel_String", "Zel_Test", "Zel_Numeric",
                                     "Zel_PowerOff", "Zel_Disconnect", "Zel_DLLVersion",
                                     "Zel_CardInUse"], [c["entry_point"] for c in calls])
    expect_equal(p, "runs (0: the shutdown question)", [1] * 11 + [0], [c["run"] for c in calls])
    tx = calls[2]
    expect_equal(p, "Zel_Tx arguments", [
        {"name": "UnitAddress", "on_entry": "3", "on_return": "3"},
        {"name": "Command", "on_entry": '"RE;SE;ST;TR"', "on_return": '"RE;SE;ST;TR"'},
        {"name": "UnitStatus", "on_entry": "1", "on_return": "0"},
        {"name": "Length", "on_entry": "11", "on_return": "11"},
        {"name": "CardHandle", "on_entry": "1", "on_return": "1"}],
        [{k: v for k, v in a.items() if not k.endswith("_hex")} for a in tx["arguments"]])
    expect_equal(p, "command bytes", "52 45 3B 53 45 3B 53 54 3B 54 52 00",
                 tx["arguments"][1]["on_entry_hex"][:35])
    delay = calls[3]
    expect_equal(p, "Zel_DLLDelay took the sim's pause", True, delay["microseconds"] >= 40000)
    expect_equal(p, "all returned, stack kept", True,
                 all(c["returned"] and c["stack_difference"] == 0 for c in calls))
    return p


def durations(o):
    p = []
    rows = {}
    lines = o.section("trace")
    heading = ("  durations over 3 runs, microseconds (calls, minimum, median, 95th and 99th "
               "percentile by nearest rank, maximum):")
    at = [i for i, l in enumerate(lines) if l == heading]
    expect_equal(p, "durations heading", 1, len(at))
    for line in lines[at[0] + 1:] if at else []:
        name, calls, low, median, p95, p99, high = line.split()
        rows[name] = (int(calls), int(low), int(median), int(high))
        expect_equal(p, name + ": minimum <= median <= 95th <= 99th <= maximum", True,
                     int(low) <= int(median) <= int(p95) <= int(p99) <= int(high))
    expect_equal(p, "entry points timed", sorted(["Zel_Connect", "Zel_Init", "Zel_Tx",
                                                  "Zel_DLLDelay", "Zel_Test", "Zel_String",
                                                  "Zel_Numeric", "Zel_PowerOff", "Zel_Disconnect",
                                                  "Zel_DLLVersion"]), sorted(rows))
    expect_equal(p, "Zel_Test twice a run", 6, rows.get("Zel_Test", (0,))[0])
    tx = rows.get("Zel_Tx", (0, 0, 0, 0))
    expect_equal(p, "Zel_Tx: 3 calls of at least 50 ms (delay.Zel_Tx)", True,
                 tx[0] == 3 and 50000 <= tx[1] <= tx[2] <= tx[3])
    expect_equal(p, "Zel_Connect quick", True, rows.get("Zel_Connect", (0, 0, 0, 10**9))[3] < 50000)
    return p


def until_fail(o):
    p = []
    expect_in(p, o.out, "== repeats (2 of 10000 runs)\n")
    expect_in(p, o.out, "  run 2 differs from run 1:\n")
    expect_in(p, o.out, "  stopped at run 2 (--until-fail)\n")
    expect_equal(p, "two runs made", 2, o.driver_calls().count("Zel_Connect"))
    return p


def until_fail_none(o):
    p = []
    expect_equal(p, "repeats", ["  every run gave the lines of run 1"], o.section("repeats (4 of 4"))
    return p


# The note under a shutdown question whose answer kept the library loaded.
RELEASE_UNCHECKED = ("the library was not released, so its release and its DllMain at detach "
                     "were not checked: --release-anyway releases it after the question "
                     "whatever the answer")


def shutdown_in_use(o):
    p = []
    expect_equal(p, "shutdown", ["  Zel_CardInUse gave 1: the card is in use: zeltest would keep "
                                 "the library loaded", "  note: " + RELEASE_UNCHECKED],
                 o.section("shutdown"))
    expect_equal(p, "the library held to the end", "unloaded process-exit",
                 o.journal[-1] if o.journal else None)
    return p


def written_expectation(o):
    p = []
    with open(os.path.join(o.case_dir, "written.txt"), "rb") as f:
        # The line ends of the system it runs on: CRLF under Wine.
        expect_equal(p, "file", ("\r\n".join(HEALTHY) + "\r\n").encode("latin-1"), f.read())
    return p


def again(o, args, scenario, index):
    """zelcheck once more, in a folder inside the case's."""
    return Runner(OPTIONS, o.case_dir).run(Case("again", args, 0, scenario=scenario), index)


CONTROL_BYTES = os.path.join(SCENARIOS, "control_bytes.scn")


def written_matches_its_report(o):
    """A file --write-expect wrote is plain ASCII, and --expect with it
    against the same card finds the report matches."""
    p = []
    path = os.path.join(o.case_dir, "w.txt")
    with open(path, "rb") as f:
        data = f.read()
    expect_equal(p, "only printable ASCII and CRLF", True,
                 all(32 <= b < 127 or b in (13, 10) for b in data))
    expect_in(p, data.decode("ascii", "replace"),
              'ZELSTRING Stat=1, Str={x09}{x0D}{x0A}{x1B}{x7F}{x80}{xE9}{xFF}"\\A ,\r\n', "the file")
    with open(CONTROL_BYTES, encoding="latin-1") as f:
        scenario = FAST + f.read()
    compared = again(o, ["--expect", windows_path(path)], scenario, 91)
    expect_equal(p, "exit code against its own report", 0, compared.code)
    expect_equal(p, "expectation", ["  the report matches"], compared.section("expectation"))
    return p


def refused_expectation(message):
    """Refused before the driver loads, with message, exit 4, nothing on stdout."""
    def check(o):
        p = []
        expect_equal(p, "stderr", "zelcheck: " + message.replace(
            "{case}", windows_path(o.case_dir)) + "\n", o.err)
        expect_equal(p, "stdout", "", o.out)
        expect_equal(p, "driver not loaded", [], o.journal)
        return p
    return check


def run_one_written_after_hang(o):
    """A hang in run 2: the result says so, and run 1's lines are written."""
    p = []
    expect_equal(p, "result ends", ["  exit 6: a driver call did not return in time", ""],
                 o.section("result")[-2:])
    path = os.path.join(o.case_dir, "w.txt")
    written = open(path, "rb").read() if os.path.exists(path) else b""
    expect_equal(p, "run 1's lines", ("\r\n".join(HEALTHY) + "\r\n").encode("latin-1"), written)
    return p


SEED_FAULT = FAST + "fault_write=Zel_DLLVersion.Version:80\n"


def guard_finding(o):
    """The guard bytes finding: its before (the pattern byte) and after."""
    return [f for f in o.json()["contract_faults"] if f["kind"] == "guard_bytes"]


def seed_reproduces(o):
    """--seed 7 names seed 7 and fills alike each time; the seed a run
    without --seed names, given to --seed, fills as that run did."""
    p = []
    doc = o.json()
    expect_equal(p, "pattern_seed", 7, doc["pattern_seed"])
    first = guard_finding(o)
    expect_equal(p, "one guard bytes finding", 1, len(first))
    same = again(o, ["--json", "--seed", "7"], SEED_FAULT, 91)
    expect_equal(p, "the same seed, the same pattern", first, guard_finding(same))
    free = again(o, [], SEED_FAULT, 92)
    lines = [l for l in free.out.split("\n") if l.startswith("  fill pattern seed ")]
    expect_equal(p, "the seed named once in the text", 1, len(lines))
    seed = lines[0].split()[3] if lines else "0"
    expect_equal(p, "its line", f"  fill pattern seed {seed} (--seed {seed} fills alike)",
                 lines[0] if lines else None)
    repeated = again(o, ["--seed", seed], SEED_FAULT, 93)
    expect_equal(p, "--seed of the seed named: the same findings", free.section("contract"),
                 repeated.section("contract"))
    expect_equal(p, "a finding to compare", True, len(free.section("contract")) > 1)
    no_contract = again(o, ["--json", "--no-contract"], FAST, 94)
    expect_equal(p, "no guarded memory, no seed", None, no_contract.json()["pattern_seed"])
    return p


def expectation_matches(o):
    p = []
    expect_equal(p, "expectation", ["  the report matches"], o.section("expectation"))
    return p


def trailing_blanks_shown(o):
    p = []
    expect_in(p, "\n".join(o.section("expectation")), "-Chan1=1.5, Sig=0,[2 blanks at the end]\n"
              "+Chan1=1.5, Sig=0,\n")
    return p


def address_note(note, start):
    def check(o):
        p = []
        doc = o.json()
        expect_equal(p, "note", note, doc["start_address_note"])
        expect_equal(p, "start", start, doc["start_address"])
        return p
    return check


def address_note_text(o):
    p = []
    expect_equal(p, "search heading and note", ["  note: --addr \"dZ\": a text of fewer than four "
                                                "characters fills the high-order positions; 'Z' "
                                                "is not a hex digit and counts 0: the search "
                                                "starts at D000"], o.section("search")[:1])
    return p


def code_page_text(o):
    p = []
    doc = o.json()
    raw = json.loads(o.out.encode("latin-1").decode("ascii"))  # pure ASCII on the wire
    expect_equal(p, "version line", "DLL Version = \u20ac\u00e9\u2122\u0081", doc["lines"][-1])
    expect_equal(p, "its bytes", "44 4C 4C 20 56 65 72 73 69 6F 6E 20 3D 20 80 E9 99 81",
                 raw["lines_hex"][-1])
    expect_equal(p, "stdout is ASCII", True, all(ord(c) < 128 for c in o.out))
    return p


def quiet(o):
    p = []
    expect_equal(p, "stderr", "", o.err)
    expect_in(p, o.out, "== result\n")
    return p


def shows_while_hung(o):
    p = []
    expect_equal(p, "still running when seen", None, o.code)
    return p


def sim_listing_sections(count):
    """A copy of the sim's driver in the case folder whose file header lists
    count sections: it does not load, and its headers are read up to the
    bound of the section table."""
    def setup(case_dir):
        with open(OPTIONS.sim, "rb") as f:
            image = bytearray(f.read())
        header = struct.unpack_from("<I", image, 0x3C)[0]
        struct.pack_into("<H", image, header + 6, count)  # NumberOfSections
        with open(os.path.join(case_dir, "ZELDRVR.DLL"), "wb") as f:
            f.write(image)
        return {}
    return setup


def finding(text):
    """The binding section ends with the finding text ({case}: the case's
    folder, as zelcheck names it)."""
    def check(o):
        p = []
        expect_equal(p, "last line of == binding", "  => " + text.replace(
            "{case}", windows_path(o.case_dir)), o.section("binding")[-1])
        return p
    return check


def program_alone(case_dir):
    """The program in a folder of its own; the sim's driver in the current one."""
    alone = os.path.join(case_dir, "alone")
    cwd = os.path.join(case_dir, "cwd")
    os.makedirs(alone)
    os.makedirs(cwd)
    shutil.copy(OPTIONS.program, alone)
    shutil.copy(OPTIONS.sim, cwd)
    return {"program": os.path.join(alone, os.path.basename(OPTIONS.program)), "cwd": cwd}


def program_alone_with(driver):
    """The program alone with driver beside it; the sim's driver in the current folder."""
    def setup(case_dir):
        where = program_alone(case_dir)
        shutil.copy(driver(), os.path.dirname(where["program"]))
        return where
    return setup


def program_alone_and_on_path(case_dir):
    """As program_alone, and another copy of the driver in a folder on PATH."""
    where = program_alone(case_dir)
    on_path = os.path.join(case_dir, "on_path")
    os.makedirs(on_path)
    shutil.copy(OPTIONS.sim, on_path)
    where["env"] = {"WINEPATH": windows_path(on_path)}
    return where


def driver_with_helper(beside):
    """The helper_beside variant, which imports ZELAUX.DLL, in a folder of
    its own, with the helper beside it or not."""
    def setup(case_dir):
        folder = os.path.join(case_dir, "driver")
        os.makedirs(folder)
        built = os.path.join(OPTIONS.variants, "helper_beside")
        shutil.copy(os.path.join(built, "ZELDRVR.DLL"), folder)
        if beside:
            shutil.copy(os.path.join(built, "ZELAUX.DLL"), folder)
        return {}
    return setup


def helper_beside_loads(o):
    p = []
    path = windows_path(os.path.join(o.case_dir, "driver", "ZELDRVR.DLL"))
    expect_equal(p, "binding", [f"  library {path}", f"  loaded for {path} (path as given)"],
                 o.section("binding")[:2])
    expect_equal(p, "report", HEALTHY, o.section("report"))
    return p


def helper_not_beside(o):
    """The import diagnosis looks in the driver's folder first and lists every folder."""
    p = []
    path = windows_path(os.path.join(o.case_dir, "driver", "ZELDRVR.DLL"))
    lines = o.section("binding")
    expect_equal(p, "load line", f"  {path} (path as given) could not be loaded: error 126 "
                 "Module not found.", lines[0])
    expect_in(p, o.out, "    ZELAUX.DLL: NOT FOUND\n"
              "  folders searched for the libraries it imports, in order:\n"
              f"    1. {path.rsplit(chr(92), 1)[0]} (the library's folder)\n"
              "    2. C:\\windows\\system32 (system folder)\n"
              "    3. C:\\windows\\SYSTEM (16-bit system folder)\n"
              "    4. C:\\windows (Windows folder)\n")
    expect_equal(p, "finding", f"  => {path} imports ZELAUX.DLL, which is in none of the "
                 "folders searched: install ZELAUX.DLL or build the driver without it",
                 lines[-1])
    return p


REFUSED = ("'s DllMain returned FALSE at load (DLL_PROCESS_ATTACH): the driver refused to load "
           "and the system unloaded it; what DllMain checks as it starts (the card, a setting, "
           "a file) failed here")


def dllmain_refused(o):
    p = []
    path = windows_path(OPTIONS.sim)
    expect_equal(p, "binding", [
        f"  {path} (path as given) could not be loaded: error 1114 DLL initialization failed.",
        f"  {path} imports:", "    KERNEL32.dll: loaded already", "    msvcrt.dll: loaded already",
        f"  => {path}{REFUSED}"], o.section("binding"))
    expect_equal(p, "DllMain ran", ["attach fails: DllMain returns FALSE"],
                 [line for line in o.journal if line.startswith("attach")])
    return p


def dllmain_refused_by_name(o):
    p = []
    folder = windows_path(os.path.dirname(OPTIONS.program))
    lines = o.section("binding")
    # Wine may name the folder in another letter case.
    expect_equal(p, "the folder that held it", f"    1. {folder} (program's folder): ZELDRVR.DLL, "
                 "a 32-bit x86 library, which did not load (error 1114)".lower(),
                 lines[2].lower() if len(lines) > 2 else None)
    expect_equal(p, "finding", f"  => {folder}\\ZELDRVR.DLL{REFUSED}".lower(), lines[-1].lower())
    return p


def variant(name):
    return windows_path(os.path.join(OPTIONS.variants, name, "ZELDRVR.DLL"))


def with_variants(rows):
    """Puts the variant paths into the rows' arguments ({variant:NAME})."""
    for row in rows:
        row.args = [re.sub(r"\{variant:(\w+)\}", lambda m: variant(m.group(1)), a)
                    for a in row.args]
    return rows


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
        Case("--addr C85: off the page, the card is never met", ["--addr", "C85", "--json"], 5,
             scenario=FAST + "card_address=D400\n", check=not_found_everywhere),
        Case("no card: one connect, no init", [], 5, scenario=FAST + "connect_fails=all\n",
             check=no_card_text),
        Case("report differs from the expectation", ["--expect", "{case}\\changed.txt"], 1,
             files={"changed.txt": changed}, check=expectation_differs),
        Case("expectation file missing", ["--expect", "{case}\\none.txt"], 4,
             check=expect_unreadable),
        Case("expectation line of twelve wildcards that does not match: at once",
             ["--expect", "{case}\\many.txt"], 1, scenario=FAST + "version=" + "a" * 65 + "\n",
             files={"many.txt": healthy.replace(HEALTHY[-1], MANY_WILDCARDS)},
             check=many_wildcards_differ),
        Case("expectation file of 1001 lines", ["--expect", "{case}\\long.txt"], 4,
             files={"long.txt": "x\n" * 1001}, check=bad_expectation(
                 "the expectation file {case}\\long.txt holds more than 1000 lines")),
        Case("expectation line of 1001 bytes", ["--expect", "{case}\\wide.txt"], 4,
             files={"wide.txt": "x\n" + "x" * 1001 + "\n"}, check=bad_expectation(
                 "line 2 of the expectation file {case}\\wide.txt holds more than 1000 bytes")),
        Case("expectation file of more than 1 MiB", ["--expect", "{case}\\big.txt"], 4,
             files={"big.txt": healthy + "\n" * (1 << 20)}, check=bad_expectation(
                 "the expectation file {case}\\big.txt holds more than 1048576 bytes")),
        Case("--record: the note after the result", ["--record", "{case}\\card.scn"], 0,
             scenario=FAST, merged=True, check=recorded_after_the_result),
        Case("recording into a folder that does not exist",
             ["--record", "{case}\\no such folder\\r.scn"], 4, check=expect_unwritable_recording),
        Case("--timeout 1 --record: a hang recorded up to the hung call, replayed as a hang",
             ["--timeout", "1", "--record", "{case}\\r.scn"], 6,
             scenario=FAST + "card_address=C900\nhang=Zel_Init:2\n",
             check=lambda o: recording_stderr(1, PARTIAL.format(
                 "run 1, call 5 (Zel_Init)", "it had not returned after 1 s"), [])(o) +
             replays_as(6, "hang=Zel_Init:2", ["  " + HUNG_INIT])(o)),
        Case("--record: a hang in run 2 of 3, counted over the runs",
             ["--timeout", "1", "--repeat", "3", "--record", "{case}\\r.scn"], 6,
             scenario=FAST + "hang=Zel_Tx:2\n",
             check=lambda o: recording_stderr(2, PARTIAL.format(
                 "run 2, call 3 (Zel_Tx)", "it had not returned after 1 s"), [])(o) +
             replays_as(6, "hang=Zel_Tx:2", ['  Zel_Tx(UnitAddress=3 Command="RE;SE;ST;TR" '
                                             'Length=11 CardHandle=1) at C800 has not returned '
                                             'after 1 s'], ["--repeat", "3"])(o)),
        Case("--record: a run a contract fault stopped is partial, and its replay stops there",
             ["--dll", variant("wrong_convention"), "--record", "{case}\\r.scn"], 3,
             check=lambda o: recording_stderr(1, PARTIAL.format(
                 "run 1, call 5 (Zel_Test)", "a contract fault stopped the run there"),
                 [CDECL_STOP, f'run 1, call 5 (Zel_Test): the contract fault "{CDECL_TEST}"; '
                              "the sim keeps the contract"])(o) +
             replays_as(6, "hang=Zel_Test:1", ["  Zel_Test(UnitAddress=3 Stream=3 CardHandle=1) "
                                               "at C800 has not returned after 1 s"])(o)),
        Case("--record: a register fault is named as not replayed", ["--dll",
             variant("breaks_state"), "--record", "{case}\\r.scn"], 3,
             scenario=FAST + "fault_state=Zel_Numeric:ebx\n",
             check=lambda o: [] if re.fullmatch(
                 r"zelcheck: recorded 1 run in .*\nzelcheck: not replayed: run 1, call 8 "
                 r'\(Zel_Numeric\): the contract fault "Zel_Numeric changed EBX: before '
                 r'0x[0-9A-F]{8}, after 0x5A5A5A5A"; the sim keeps the contract\n', o.err)
             else [f"stderr: {o.err!r}"]),
        # Readings that change every run, two units: 10002 runs, one numeric
        # set each, where the sim reads 10000 sets. The recording keeps the
        # runs the sim can read, ends where it could not, and the sim reads
        # it whole: its replay gets through, and stops at run 10001.
        Case("--unit all --repeat 5001 --record: written only as far as the sim reads",
             ["--unit", "all", "--repeat", "5001", "--record", "{case}\\r.scn"], 1,
             scenario=FAST + "online=3,7\nvalues_per_run=1\n",
             check=lambda o: recording_stderr(10000, SETS_CUT, [SETS_CUT_NOTE])(o) +
             replays_as(0, "hang=Zel_Connect:10001",
                        [CHANNEL_20_REMARK, SEED, "  exit 0: all as expected"])(o)),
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
        Case("a misspelt export named as a likely misspelling",
             ["--dll", variant("misspelled_Zel_PowerOff")], 2,
             check=near_miss_of("Zel_PowerOff", "Zel_Powroff", "likely a misspelling: 1 edit from "
                                "Zel_PowerOff, letter case aside")),
        Case("Zel_ValToByte@8: no argument size claimed for the driver's own choice",
             ["--dll", variant("decorated_Zel_ValToByte")], 2,
             check=near_miss_of("Zel_ValToByte", "Zel_ValToByte@8", "stdcall-decorated (Name@N)")),
        Case("no Zel_Init", ["--dll", variant("no_Zel_Init")], 2, check=one_missing("Zel_Init")),
        Case("no Zel_ValToByte", ["--dll", variant("no_Zel_ValToByte")], 2,
             check=one_missing("Zel_ValToByte")),
        Case("no Zel_PowerOff", ["--dll", variant("no_Zel_PowerOff")], 2,
             check=one_missing("Zel_PowerOff")),
        Case("--dll of a file listing 1100 sections: read up to the bound, and said",
             ["--dll", "{case}\\ZELDRVR.DLL"], 2, setup=sim_listing_sections(1100),
             check=finding("{case}\\ZELDRVR.DLL was not read whole: its section table "
                           "lists 1100 sections, more than 1024")),
        Case("--dll of a file that is not there", ["--dll", "{case}\\none\\ZELDRVR.DLL", "--json"],
             2, check=not_loadable),
        Case("by name: a driver in the current directory is not loaded", [], 2,
             setup=program_alone, check=not_from_current_directory),
        Case("by name: a copy in the current directory and one on PATH: the PATH one", [], 0,
             setup=program_alone_and_on_path, check=from_path_folder),
        Case("--dll ZELDRVR.DLL: the file in the current folder, by its full path",
             ["--dll", "ZELDRVR.DLL"], 0, setup=program_alone, check=from_current_directory),
        Case("--dll: a helper library beside the driver is found, as zeltest finds it",
             ["--dll", "{case}\\driver\\ZELDRVR.DLL"], 0, scenario=FAST,
             setup=driver_with_helper(True), check=helper_beside_loads),
        Case("--dll: no helper beside the driver: every folder looked in, the driver's first",
             ["--dll", "{case}\\driver\\ZELDRVR.DLL"], 2, setup=driver_with_helper(False),
             check=helper_not_beside),
        Case("driver text with quote, backslash, tab and code page bytes, JSON", ["--json"], 0,
             scenario=FAST + "version=hex:22 5C 09 E9 41 01 00\n", check=escaped_version),
        Case("driver texts with escape sequences: the text report shows them escaped", [], 0,
             scenario=FAST + ESCAPE_SEQUENCES, check=escape_sequences_shown),
        # --- conventions
        Case("--version", ["--version"], 0, check=version_line),
        Case("--version through wine-run --console: nothing on stderr", ["--version"], 0,
             via_wine_run=True, check=version_line),
        Case("a whole run through wine-run --console: nothing on stderr", [], 0, scenario=FAST,
             via_wine_run=True, check=quiet),
        Case("--help names every option and exit code", ["--help"], 0, check=help_lists_exit_codes),
        Case("--timeout with four decimals", ["--timeout", "0.0005"], 4,
             check=bad_usage('--timeout needs a number of seconds from 0 to 86400 with up to '
                             'three decimals, not "0.0005"')),
        Case("--addr dZ: the note names the address used", ["--addr", "dZ"], 0,
             scenario=FAST + "card_address=D000\n", check=address_note_text),
        Case("--addr C8001: five characters", ["--addr", "C8001", "--json"], 0, scenario=FAST,
             check=address_note('--addr "C8001": only its first four characters are read: the '
                                'search starts at C800', "C800")),
        Case("--addr C800: no note", ["--addr", "C800", "--json"], 0, scenario=FAST,
             check=address_note(None, "C800")),
        Case("code page bytes: what they mean in Windows-1252, and the raw bytes", ["--json"], 0,
             scenario=FAST + "version=hex:80 E9 99 81 00\n", check=code_page_text),
        # --- the driver test did not get through: exit 5; remarks leave the code alone
        Case("no units online", [], 5, scenario=FAST + "online=none\n",
             check=test_failed([HEALTHY[0], HEALTHY[1], "ERROR - No ZELs Online", HEALTHY[-1]],
                               ['the report says "ERROR - No ZELs Online"'])),
        Case("Zel_Tx status 5", [], 5, scenario=FAST + "tx_status=5\n",
             check=test_failed(HEALTHY[:3] + ["ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=5,",
                                              HEALTHY[-1]],
                               ["Zel_Tx gave status 5, not 0: the command was not sent"])),
        Case("no card, against a healthy expectation: 5 before 1", ["--expect", "{case}\\h.txt"], 5,
             scenario=FAST + "connect_fails=all\n", files={"h.txt": healthy}),
        Case("stream 3 idle: a remark, exit 0", [], 0, scenario=FAST + "stream3_status=0\n",
             check=stream3_idle),
        # --- timeout: exit 6, the hung call named, output complete
        Case("Zel_Init hangs at the second address", ["--timeout", "1"], 6,
             scenario=FAST + "card_address=C900\nhang=Zel_Init:2\n", check=hung_init_text),
        Case("Zel_Init hangs, JSON stays whole", ["--timeout=1", "--json", "--trace"], 6,
             scenario=FAST + "card_address=C900\nhang=Zel_Init:2\n", check=hung_init_json),
        Case("Zel_Numeric hangs: the lines before it stay", ["--timeout", "1"], 6,
             scenario=FAST + "hang=Zel_Numeric\n",
             check=hung("Zel_Numeric(UnitAddress=3 Stream=0 Count=20 CardHandle=1) at C800 has not "
                        "returned after 1 s", HEALTHY[:7] + ["(run stopped: Zel_Numeric has not "
                                                             "returned)"])),
        Case("Zel_DLLVersion hangs: no card address for a call that takes none",
             ["--timeout", "1"], 6, scenario=FAST + "hang=Zel_DLLVersion\n",
             check=hung("Zel_DLLVersion() has not returned after 1 s", None)),
        Case("Zel_Tx hangs in run 2 of 3", ["--timeout", "1", "--repeat", "3"], 6,
             scenario=FAST + "hang=Zel_Tx:2\n",
             check=lambda o: hung("Zel_Tx(UnitAddress=3 Command=\"RE;SE;ST;TR\" Length=11 "
                                  "CardHandle=1) at C800 has not returned after 1 s",
                                  HEALTHY[-2:])(o) +
             ([] if o.section("repeats (2 of 3") == [
                 "  run 2 did not end: Zel_Tx has not returned",
                 "  every run that ended gave the lines of run 1"] else
              ["repeats: " + repr(o.section("repeats"))])),
        Case("the shutdown question hangs", ["--timeout", "1"], 6,
             scenario=FAST + "hang=Zel_CardInUse\n",
             check=hung("Zel_CardInUse() has not returned after 1 s", HEALTHY[-2:])),
        Case("binding failed outranks a hang (2 before 6)", ["--timeout", "1", "--dll",
             variant("no_Zel_PowerOff")], 2, scenario=FAST + "hang=Zel_CardInUse\n"),
        Case("a hang outranks a contract fault (6 before 3)", ["--timeout", "1", "--dll",
             variant("breaks_state")], 6,
             scenario=FAST + "fault_state=Zel_Numeric:ebx\nhang=Zel_CardInUse\n",
             check=hung("Zel_CardInUse() has not returned after 1 s", None)),
        Case("the same driver without the hang: exit 3", ["--dll", variant("breaks_state")], 3,
             scenario=FAST + "fault_state=Zel_Numeric:ebx\n"),
        Case("delay.Zel_Test 1500 ms against --timeout 1", ["--timeout", "1"], 6,
             scenario=FAST + "delay.Zel_Test=1500\n"),
        Case("delay.Zel_Test 1500 ms with --timeout 0: waits", ["--timeout", "0"], 0,
             scenario=FAST + "delay.Zel_Test=1500\n"),
        # --- as it happens: seen while the call still hangs
        Case("search lines printed while Zel_Init hangs", ["--timeout", "0"], None,
             scenario=FAST + "card_address=C900\nhang=Zel_Init:2\n",
             while_running=["  C800  handle 1  Zel_Init status 1\n  C900  handle 1"],
             check=shows_while_hung),
        Case("report lines printed while Zel_Numeric hangs", ["--timeout", "0"], None,
             scenario=FAST + "hang=Zel_Numeric\n",
             while_running=["== report\n" + "\n".join(HEALTHY[:7]) + "\n"], check=shows_while_hung),
        # --- trace
        Case("--trace", ["--trace"], 0, scenario="delay_ms=50\n", check=trace_text),
        Case("--trace, JSON", ["--trace", "--json"], 0, scenario="delay_ms=50\n", check=trace_json),
        Case("--trace --repeat 3: durations", ["--trace", "--repeat", "3"], 0,
             scenario=FAST + "delay.Zel_Tx=50\n", check=durations),
        Case("--until-fail stops at the first run that differs", ["--until-fail"], 1,
             scenario=RUNS_SCENARIO, check=until_fail),
        Case("--until-fail --repeat 4, runs that agree", ["--until-fail", "--repeat", "4"], 0,
             scenario=FAST, check=until_fail_none),
        # --- why the library will not load
        Case("--dll of a file that is not there: said so", ["--dll", "{case}\\none\\ZELDRVR.DLL",
             "--json"], 2, check=not_loadable_says_missing),
        Case("64-bit driver by path", ["--dll", variant("x64")], 2, check=sixty_four_bit_by_path),
        Case("64-bit driver by name, a copy in the current folder", ["--json"], 2,
             setup=program_alone_with(lambda: os.path.join(OPTIONS.variants, "x64", "ZELDRVR.DLL")),
             check=sixty_four_bit_by_name),
        Case("64-bit driver by name, text", [], 2,
             setup=program_alone_with(lambda: os.path.join(OPTIONS.variants, "x64", "ZELDRVR.DLL")),
             check=sixty_four_bit_by_name_text),
        Case("--dll of a driver whose DllMain returns FALSE", ["--dll", windows_path(OPTIONS.sim)],
             2, scenario=FAST + "attach_fails=1\n", check=dllmain_refused),
        Case("by name: a driver whose DllMain returns FALSE", [], 2,
             scenario=FAST + "attach_fails=1\n", check=dllmain_refused_by_name),
        Case("driver imports a library that exists nowhere", ["--dll", variant("missing_import")],
             2, check=missing_import),
        Case("a text file as the driver", ["--dll", "{case}\\notes.txt", "--json"], 2,
             files={"notes.txt": "not a library\n"}, check=not_a_library),
        # --- the shutdown question
        Case("card in use at the end", [], 0, scenario=FAST + "card_in_use=1\n",
             check=shutdown_in_use),
        # --- expectations
        Case("--write-expect writes the lines", ["--write-expect", "{case}\\written.txt"], 0,
             scenario=FAST, check=written_expectation),
        Case("--write-expect into a folder that does not exist",
             ["--write-expect", "{case}\\no such folder\\e.txt"], 4, scenario=FAST,
             check=expect_unwritable),
        Case("--expect with {*} for a reading and empty lines at the end",
             ["--expect", "{case}\\any.txt"], 0, scenario=FAST + "values=3.25\n",
             files={"any.txt": healthy.replace("Chan1=1.5, Sig=0,", "Chan1={*}, Sig=0,") + "\n\n"},
             check=expectation_matches),
        Case("--write-expect of control and high bytes: the file matches its own report",
             ["--write-expect", "{case}\\w.txt"], 0,
             scenario=FAST + open(CONTROL_BYTES, encoding="latin-1").read(),
             check=written_matches_its_report),
        Case("--expect of UTF-16 text with its mark: refused, not read up to a zero byte",
             ["--expect", "{case}\\u.txt"], 4,
             files={"u.txt": "\xff\xfe" + "".join(c + "\0" for c in HEALTHY[0] + "\r\n")},
             check=refused_expectation("the expectation file {case}\\u.txt is UTF-16 text (it "
                                       "starts FF FE): save it as ANSI text, or write it with "
                                       "--write-expect")),
        Case("--expect with a zero byte in a line: refused, the line named",
             ["--expect", "{case}\\z.txt"], 4, files={"z.txt": healthy.replace("Chan1", "Ch\0n1")},
             check=refused_expectation("line 9 of the expectation file {case}\\z.txt holds a zero "
                                       "byte (UTF-16 text?): write it as {x00}, or the file with "
                                       "--write-expect")),
        Case("--write-expect with a hang in run 2: run 1's lines are still written",
             ["--repeat", "3", "--timeout", "1", "--write-expect", "{case}\\w.txt"], 6,
             scenario=FAST + "hang=Zel_Numeric:2\n", check=run_one_written_after_hang),
        Case("--seed: the seed named, and the same seed fills alike",
             ["--json", "--seed", "7"], 3, scenario=SEED_FAULT, check=seed_reproduces),
        Case("--expect: blanks at a line's end shown in the diff", ["--expect", "{case}\\b.txt"], 1,
             scenario=FAST, files={"b.txt": healthy.replace("Chan1=1.5, Sig=0,", "Chan1=1.5, Sig=0,  ")},
             check=trailing_blanks_shown),
    ]


def parse_options():
    """The command line of this script (and of the others that use its table runner)."""
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("--program", "--sim", "--variants", "--wine-env", "--version"):
        parser.add_argument(name, required=True)
    parser.add_argument("--nm", help="the target toolchain's nm, for the sim's symbols")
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
            if case.while_running is None:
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
