#!/usr/bin/env python3
"""zelcheck.exe and a driver that takes its process down, under Wine: the
sim ends the process (exit_N) in a call, in DllMain at load and at
release, hangs or sleeps in DllMain, overruns a heap block in a call,
leaves a thread running after the release; and the worker is killed
mid-run. Each time zelcheck must name what happened (the step, the call
with its arguments and card address, the exit code), end with its own exit
code (9 the process ended, 6 a step that did not finish, 7 an exception,
3 the heap's damage), and still write its whole report: the result section
in text, a JSON document that parses, a JUnit file that parses and names
the error, and the recording up to the call.

Usage: zelcheck_worker_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh
       --version V [--nm NM]

The rows run through zelcheck_exe_test's runner.
"""

import glob
import os
import signal
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, Case, expect_equal, expect_in, with_variants  # noqa: E402

INIT = "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at C800"
EXIT_9 = "  exit 9: the driver ended the process that ran it"
EXIT_6 = "  exit 6: a driver call did not return in time"
EXIT_7 = "  exit 7: the driver raised an exception"
FILES = ["--junit", "{case}\\report.xml", "--record", "{case}\\card.rec"]


def result_lines(o):
    """The result section, without the fill pattern's seed (whose line the
    other tests check)."""
    return [line for line in o.section("result") if line and line != base.SEED]


def junit_errors(o):
    """(type, message) of every error in the JUnit file, which must parse."""
    root = ElementTree.parse(os.path.join(o.case_dir, "report.xml")).getroot()
    return [(e.get("type"), e.get("message")) for e in root.iter("error")]


def whole(expected_result, error_type, error_message, recorded=None):
    """The result section is expected_result; the JUnit file holds an error of
    error_type with error_message; with recorded, the recording ends at that
    call's key and the sim reads it."""
    def check(o):
        p = []
        expect_equal(p, "the result section", expected_result, result_lines(o))
        try:
            errors = junit_errors(o)
            if (error_type, error_message) not in errors:
                p.append(f"JUnit lacks the error {(error_type, error_message)!r}: {errors!r}")
        except (OSError, ElementTree.ParseError) as e:
            p.append(f"the JUnit file is not whole: {e}")
        if recorded is not None:
            path = os.path.join(o.case_dir, "card.rec")
            text = open(path, encoding="latin-1").read() if os.path.exists(path) else ""
            expect_in(p, text, recorded, "the recording")
        return p
    return check


def json_names(step, message, code):
    def check(o):
        p = []
        try:
            doc = o.json()
        except ValueError as e:
            return [f"the JSON does not parse: {e}"]
        expect_equal(p, "exit_code", code, doc.get("exit_code"))
        if code == 9:
            ended = doc.get("process_ended") or {}
            expect_equal(p, "process_ended.step", step, ended.get("step"))
            expect_equal(p, "process_ended.message", message, ended.get("message"))
        else:
            hung = doc.get("hung_call") or {}
            expect_equal(p, "hung_call.step", step, hung.get("step"))
            expect_equal(p, "hung_call.message", message, hung.get("message"))
        return p
    return check


def ending_rows():
    ended_init = INIT + " ended the process (exit code 3)"
    load_ended = "the driver's DllMain ended the process (exit code 4) as the library was loaded"
    release_ended = ("the driver's DllMain ended the process (exit code 5) as the library was "
                     "released (FreeLibrary)")
    load_hung = "the library's load (LoadLibrary, its DllMain at attach) has not finished after 10 s"
    release_hung = ("the library's release (FreeLibrary, its DllMain at detach) has not finished "
                    "after 10 s")
    heap = ("run 1, call 2, Zel_Init damaged the heap at 0x{address}: the system's check of it "
            "failed right after the call")
    return [
        Case("exit(3) in Zel_Init: exit 9 naming the call, the report and files whole",
             FILES, 9, scenario=FAST + "crash=Zel_Init:exit_3\n",
             check=whole(["  " + ended_init, EXIT_9], "process_ended", ended_init,
                         recorded="# call Zel_Init")),
        Case("exit(0) in Zel_Init is no pass", FILES, 9, scenario=FAST + "crash=Zel_Init:exit_0\n",
             check=lambda o: [] if "(run stopped: Zel_Init ended the process)" in o.out else
             ["the report does not say where the run stopped"]),
        Case("exit(3) in Zel_Init, JSON", ["--json"], 9, scenario=FAST + "crash=Zel_Init:exit_3\n",
             check=json_names("call", ended_init, 9)),
        Case("ExitProcess in DllMain at load: exit 9 naming the load", FILES, 9,
             scenario=FAST + "crash_attach=exit_4\n",
             check=whole(["  " + load_ended, EXIT_9], "process_ended", load_ended)),
        Case("ExitProcess in DllMain at release: exit 9 naming the release", FILES, 9,
             scenario=FAST + "crash_detach=exit_5\n",
             check=whole(["  " + release_ended, "  channel 20 is marked not valid (signal 128)",
                          EXIT_9], "process_ended", release_ended)),
        Case("DllMain deadlocks at load: exit 6 naming the load", ["--timeout", "2"] + FILES, 6,
             scenario=FAST + "crash_attach=hang\n",
             check=whole(["  " + load_hung, EXIT_6], "hung_step", load_hung)),
        Case("DllMain sleeps at load past --timeout, JSON", ["--timeout", "2", "--json"], 6,
             scenario=FAST + "crash_attach=sleep_20000\n", check=json_names("load", load_hung, 6)),
        Case("DllMain deadlocks at release: exit 6 naming the release",
             ["--timeout", "2"] + FILES, 6, scenario=FAST + "crash_detach=hang\n",
             check=whole(["  " + release_hung, "  channel 20 is marked not valid (signal 128)",
                          EXIT_6], "hung_step", release_hung)),
        Case("DllMain sleeps at load and at release, --slow: both steps named, exit 0",
             ["--slow", "500"], 0, scenario=FAST + "crash_attach=sleep_800\ncrash_detach=sleep_600\n",
             check=slow_steps_named),
        Case("a heap block overrun in Zel_Init: exit 3 naming Zel_Init", FILES, 3,
             scenario=FAST + "crash=Zel_Init:heap_overrun\n",
             check=lambda o: [] if any(heap.split("{address}")[0] in line and
                                       heap.split("{address}")[1][8:] in line
                                       for line in o.section("contract")) else
             [f"the contract section does not name Zel_Init's heap damage: {o.section('contract')}"]),
        Case("a thread left running crashes after the release: exit 7, never after exit 0",
             FILES, 7, scenario=FAST + "crash=Zel_Connect:left_thread\n",
             check=left_thread_named),
    ]


def slow_steps_named(o):
    steps = [line.split(" took ")[0] for line in o.section("slow calls") if " took " in line]
    expected = ["  the library's load (LoadLibrary, its DllMain at attach)",
                "  the library's release (FreeLibrary, its DllMain at detach)"]
    return [] if steps == expected else [f"the slow steps: {steps}"]


def left_thread_named(o):
    p = []
    lines = result_lines(o)
    expect_equal(p, "the result's last line", EXIT_7, lines[-1] if lines else None)
    if not any("after the library was released (FreeLibrary): a thread of the driver's was "
               "still running" in line for line in lines):
        p.append(f"the result does not name the crash after the release: {lines}")
    if "exit 0" in o.out:
        p.append("stdout says exit 0")
    return p


# --- the worker killed mid-run

def worker_of(journal):
    """The pid of the worker process whose environment names journal."""
    for status in glob.glob("/proc/[0-9]*/cmdline"):
        folder = os.path.dirname(status)
        try:
            command = open(status, "rb").read()
            environment = open(os.path.join(folder, "environ"), "rb").read()
        except OSError:
            continue
        if b"--zelcheck-worker" in command and journal.encode() in environment:
            return int(os.path.basename(folder))
    return None


def kill_worker_when_hanging(case_dir):
    """Kills this case's worker once the sim's journal says its call hangs."""
    journal = os.path.join(case_dir, "journal.txt")

    def kill():
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            hanging = os.path.exists(journal) and " hangs" in open(journal, errors="replace").read()
            pid = worker_of(journal) if hanging else None
            if pid is not None:
                os.kill(pid, signal.SIGKILL)
                return
            time.sleep(0.1)

    threading.Thread(target=kill, daemon=True).start()
    return {}


def killed_rows():
    delay = "Zel_DLLDelay(Delay=300) ended the process"
    return [
        Case("the worker killed in a call that hangs: exit 9 naming the call, files whole",
             ["--timeout", "0"] + FILES, 9, scenario=FAST + "hang=Zel_DLLDelay\n",
             setup=kill_worker_when_hanging,
             check=lambda o: ([] if any(delay in line for line in result_lines(o)) and
                              result_lines(o)[-1] == EXIT_9 and
                              any(t == "process_ended" for t, _ in junit_errors(o))
                              else [f"the kill is not named: {result_lines(o)}"])),
    ]


def main():
    base.parse_options()
    return base.run_cases(with_variants(ending_rows() + killed_rows()))


if __name__ == "__main__":
    sys.exit(main())
