#!/usr/bin/env python3
"""zelcheck.exe's watches on what the driver does to the process, under
Wine: the sim is made to change the process state at load or in a call,
to free a block twice, close a handle twice, return holding a lock, leave
a thread or heap blocks behind, or leak per connection; zelcheck must name
each with its place, its exit code and its JSON and JUnit entries; a
healthy sim and one that starts and joins a thread per connection stay
quiet over 500 runs; --fail-alloc refuses the allocation asked for.

Usage: zelcheck_watch_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner (several at a time; each
failing row is named with what was expected and what came).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, Case, expect_equal, with_variants  # noqa: E402
import zelcheck_junit_test as junit  # noqa: E402

AT_LOAD, AT_RELEASE = "at load (DllMain at attach)", "at release (DllMain at detach)"
HEX = r"0x[0-9A-F]{8}"

# Each fault: its scenario key, where it is found (the text's place, the
# JSON's entry point, call and when), its kind and its message (a regex);
# DLL_ARGS names the rows that need a variant of the sim.
MESSAGE_BOX = "a message box shown"
DLL_ARGS = {MESSAGE_BOX: ["--dll", "{variant:message_box}"]}
FAULTS = [
    ("x87 control word unmasked at load", "attach_x87_control=1332", AT_LOAD, None, None, "load",
     "x87_control_word",
     r"DllMain changed the x87 control word from 0x037F to 0x1372 \(unmasked: invalid operation, "
     r"zero divide, overflow; infinity control set\); zelcheck set it back"),
    ("flush-to-zero set at load", "attach_mxcsr=9FC0", AT_LOAD, None, None, "load", "mxcsr",
     r"DllMain changed MXCSR from 0x1F80 to 0x9FC0 \(flush-to-zero set; denormals-are-zero set\);"
     r" zelcheck set it back"),
    ("the driver's folder made current", "change_directory=Zel_Init", "run 1, call 2",
     "Zel_Init", 2, None, "current_directory",
     r"Zel_Init changed the current directory from .*\\\d\d to .*\\tools: the caller's relative "
     r"paths would now lead there; zelcheck set it back"),
    ("error boxes hidden", "set_error_mode=Zel_Init", "run 1, call 2", "Zel_Init", 2, None,
     "error_mode",
     r"Zel_Init changed the process's error mode from 0 to SEM_FAILCRITICALERRORS \| "
     r"SEM_NOGPFAULTERRORBOX \| SEM_NOOPENFILEERRORBOX: .*; zelcheck set it back"),
    ("a block freed twice", "double_free=Zel_PowerOff", "run 1, call 9", "Zel_PowerOff", 9,
     None, "double_free",
     r"Zel_PowerOff freed the heap block at " + HEX +
     r" a second time \(free\): the second free was not handed on"),
    ("heap blocks held at release", "leak_memory=2048", AT_RELEASE, "Zel_Connect", None,
     "release", "heap_held",
     r"1 heap block, 2,048 bytes, allocated by Zel_Connect, still held after the release: the "
     r"library did not free it"),
    ("handles open at release", "leak_handles=2", AT_RELEASE, "Zel_Connect", None, "release",
     "handles_held",
     r"2 handles, opened by Zel_Connect, still open after the release: the library did not "
     r"close them"),
    ("a handle closed twice", "close_twice=Zel_Disconnect", "run 1, call 10", "Zel_Disconnect",
     10, None, "handle_close",
     r"Zel_Disconnect closed the handle " + HEX +
     r" a second time \(CloseHandle\): the second close was not handed on"),
    ("a lock held on return", "hold_lock=Zel_Connect", "run 1, call 1", "Zel_Connect", 1, None,
     "lock_held",
     r"Zel_Connect returned with the critical section at " + HEX +
     r" entered and not left \(EnterCriticalSection without its LeaveCriticalSection\)"),
    ("a thread left at release", "leak_threads=1", AT_RELEASE, "Zel_Connect", None, "release",
     "threads_left",
     r"1 thread, started by Zel_Connect, still running after the release: it runs on where the "
     r"library's code was"),
    (MESSAGE_BOX, "message_box=Zel_Init", "run 1, call 2", "Zel_Init", 2, None,
     "dangerous_call",
     r'Zel_Init showed a message box \(MessageBoxA, "ZEL driver": "The card does not '
     r'answer\."\): a driver call must not wait for a user; zelcheck did not show it and '
     r"answered IDCANCEL"),
]
# The kinds that existed before the watches have a JUnit case in every
# report; a watch's kind only where it was found.
ALWAYS_A_CASE = {"x87_control_word", "mxcsr"}


def named_in_text(place, message, stopped=False):
    def check(o):
        p = []
        lines = [line for line in o.section("contract") if line]
        pattern = "  " + re.escape(place) + ", " + message + ("; the run stopped there" if stopped
                                                              else "")
        if len(lines) != 2 or not re.fullmatch(pattern, lines[0]):
            p.append(f"contract section:\n      expected {pattern!r}\n      got      {lines!r}")
        expect_equal(p, "count line", "  1 fault, 0 notes", lines[-1] if lines else None)
        return p
    return check


def noted(kind, entry, message):
    def check(o):
        p = []
        doc = o.json()
        expect_equal(p, "faults", [], doc["contract_faults"])
        got = [(n["kind"], n["entry_point"], n["message"]) for n in doc["contract_notes"]]
        expect_equal(p, "notes", [(kind, entry, message)], got)
        return p
    return check


def named_in_json_and_junit(entry, call, when, kind, message):
    def check(o):
        p = []
        doc = o.json()
        faults = doc["contract_faults"]
        got = [{k: f.get(k) for k in ("entry_point", "call", "when", "kind")} for f in faults]
        expect_equal(p, "JSON faults", [{"entry_point": entry, "call": call, "when": when,
                                         "kind": kind}], got)
        if faults and not re.fullmatch(message, faults[0]["message"]):
            p.append(f"JSON message:\n      expected {message!r}\n      got      "
                     f"{faults[0]['message']!r}")
        expect_equal(p, "JSON notes", [], doc["contract_notes"])
        root, form = junit.junit(o)
        if root is None:
            return p + form
        p += form
        cases = [c for c in junit.cases_of(root) if c[0] == "zelcheck.contract"]
        expected = [("zelcheck.contract", k, "failed: " + k if k == kind else "passed")
                    for k in junit.CONTRACT_KINDS]
        if kind not in ALWAYS_A_CASE:
            expected.append(("zelcheck.contract", kind, "failed: " + kind))
        expect_equal(p, "JUnit contract cases", expected, cases)
        return p + junit.problem(kind, "failure", r".*" + message, classname="zelcheck.contract")(
            root, o)
    return check


def quiet_json(runs):
    def check(o):
        p = []
        doc = o.json()
        expect_equal(p, "faults", [], doc["contract_faults"])
        expect_equal(p, "notes", [], doc["contract_notes"])
        expect_equal(p, "runs completed", runs, doc["repeats"]["completed"])
        return p
    return check


def growth_named(subject, holders, not_named=("private memory",)):
    """The --json report: one growth, of subject, its message ending in
    holders (a regex); none of not_named."""
    def check(o):
        p = []
        growths = [f for f in o.json()["contract_faults"] if f["kind"] == "resource_growth"]
        expect_equal(p, "growths", [subject], [f["subject"] for f in growths])
        if growths and not re.fullmatch(r".*" + holders, growths[0]["message"]):
            p.append(f"growth message:\n      expected ...{holders!r}\n      got      "
                     f"{growths[0]['message']!r}")
        for name in not_named:
            if any(f["subject"] == name for f in growths):
                p.append(f"{name} named")
        return p
    return check


def refused(number, later):
    def check(o):
        p = []
        notes = o.json()["contract_notes"]
        got = [(n["kind"], n["entry_point"]) for n in notes]
        expect_equal(p, "notes", [("allocation_failed", "Zel_Connect")], got)
        text = f"its heap allocation number {number}" + (", and every one after it" if later
                                                          else "")
        if notes and text not in notes[0]["message"]:
            p.append(f"note {notes[0]['message']!r} does not say {text!r}")
        return p
    return check


def rows():
    cases = []
    for name, key, place, entry, call, when, kind, message in FAULTS:
        scenario = FAST + key + "\n"
        dll = DLL_ARGS.get(name, [])
        cases.append(Case(name + ": text", dll, 3, scenario=scenario,
                          check=named_in_text(place, message)))
        cases.append(Case(name + ": JSON and JUnit", dll + ["--json"] + junit.JUNIT, 3,
                          scenario=scenario,
                          check=named_in_json_and_junit(entry, call, when, kind, message)))
    cases += [
        Case("ExitProcess in a call: the process ends, and the supervisor names the call", [], 9,
             scenario=FAST + "exit_process=Zel_Init\n",
             check=lambda o: [] if "run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at "
                                   "C800 ended the process (exit code 3)" in o.out
             else ["the result does not name Zel_Init's end of the process"]),
        Case("MessageBoxA looked up with GetProcAddress: a note that it is not watched",
             ["--json"], 0, scenario=FAST + "message_box=Zel_Init\n",
             check=noted("not_watched", "Zel_Init",
                         "Zel_Init looked up MessageBoxA itself (GetProcAddress): its calls "
                         "through what it got are not watched")),
        Case("the healthy sim, 500 runs: quiet", ["--repeat", "500", "--json"], 0,
             scenario=FAST, check=quiet_json(500)),
        Case("a thread started and joined per connection, 500 runs: quiet",
             ["--repeat", "500", "--json"], 0, scenario=FAST + "joined_threads=1\n",
             check=quiet_json(500)),
        Case("a handle a connection: named as handles", ["--repeat", "40", "--json"], 3,
             scenario=FAST + "leak_handles=1\n", check=growth_named("handles", r" after run 40")),
        Case("2 KB of heap a connection: named as the driver's heap, with who allocated it",
             ["--repeat", "40", "--json"], 3, scenario=FAST + "leak_memory=2048\n",
             check=growth_named("the driver's heap blocks",
                                r"by 79,872 bytes in all, 2,048 a run: 2,048 bytes after run 1, "
                                r"81,920 after run 40; 40 blocks, 81,920 bytes, allocated by "
                                r"Zel_Connect")),
        Case("a thread a connection: named as threads, not as their stacks",
             ["--repeat", "40", "--json"], 3, scenario=FAST + "leak_threads=1\n",
             check=growth_named("threads the driver started",
                                r"by 39 in all, 1 a run: 1 after run 1, 40 after run 40; "
                                r"40 threads, started by Zel_Connect")),
        Case("the driver's folder made current: a relative --junit file lands where asked",
             ["--junit", junit.REPORT], 3, scenario=FAST + "change_directory=Zel_Init\n",
             check=lambda o: junit.junit(o)[1]),
        Case("--no-watch: a handle closed twice goes unseen", ["--no-watch"], 0,
             scenario=FAST + "close_twice=Zel_Disconnect\n"),
        Case("--fail-alloc 1: the sim's first allocation refused, and it crashes",
             ["--fail-alloc", "1", "--json"], 7, scenario=FAST, check=refused(1, False)),
        Case("--fail-alloc 3+: the third and every later one", ["--fail-alloc", "3+", "--json"], 7,
             scenario=FAST, check=refused(3, True)),
        Case("--fail-alloc past every allocation: nothing refused",
             ["--fail-alloc", "1000000", "--json"], 0, scenario=FAST, check=quiet_json(1)),
    ]
    return with_variants(cases)


def main():
    base.parse_options()
    return base.run_cases(rows())


if __name__ == "__main__":
    sys.exit(main())
