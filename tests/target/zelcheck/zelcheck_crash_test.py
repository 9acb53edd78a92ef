#!/usr/bin/env python3
"""zelcheck.exe and the exceptions a driver raises, under Wine: the sim
crashes as its crash keys say (crash in a call, crash_attach and
crash_detach in DllMain), and zelcheck must catch each at the call, name it
exactly (the call, the exception, the module and offset, for an access
violation what it touched), stop the run there, still write its whole
report (text, JSON, recording), end with exit 7 in its place among the
other codes, and release the library as zeltest does.

Usage: zelcheck_crash_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh
       --version V --nm NM

NM reads the sim's symbols: an offset named in the sim must lie in the
function of the sim that crashes. The rows run through zelcheck_exe_test's
runner.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import (FAST, FULL_RUN, HEALTHY, Case, expect_equal,  # noqa: E402
                               expect_in, with_variants)

EXIT_7 = "  exit 7: the driver raised an exception"
REMARK = base.CHANNEL_20_REMARK
ABORT = ("called abort(): the C runtime ends the program so on a failed assert, or on a C++ "
         "exception that nothing in the driver caught")
# Where a sim's C++ throw ends: its own runtime's words, on stderr.
TERMINATE = ("terminate called after throwing an instance of 'std::runtime_error'\n"
             "  what():  the sim's crash key\n")
# RaiseException is the system's: the exception is raised there.
SYSTEM = r"(?i:kernelbase\.dll|kernel32\.dll)"


def sim_function_at(offset):
    """The name of the sim's function that holds the byte at offset from its base."""
    out = subprocess.run([base.OPTIONS.nm, base.OPTIONS.sim], capture_output=True, text=True,
                         check=True).stdout
    symbols = [line.split(None, 2) for line in out.splitlines() if len(line.split()) == 3]
    image = next(int(a, 16) for a, _, n in symbols if n == "__image_base__")
    text = sorted((int(a, 16) - image, n) for a, kind, n in symbols if kind in "Tt")
    holding = [name for start, name in text if start <= offset]
    return holding[-1] if holding else None


def message_check(p, what, template, got, function=None):
    """got against template, where {offset} is hex digits; with function, the
    offset must lie in the sim's function of that (part of a) name."""
    pattern = re.escape(template).replace(re.escape("{offset}"), "([0-9A-F]+)")
    pattern = pattern.replace(re.escape("{system}"), SYSTEM)
    match = re.fullmatch(pattern, got or "")
    if match is None:
        p.append(f"{what}:\n      expected {template!r}\n      got      {got!r}")
        return
    if function is not None:
        holder = sim_function_at(int(match.group(1), 16))
        if holder is None or function not in holder:
            p.append(f"{what}: offset 0x{match.group(1)} lies in {holder!r}, not in {function}")


def lines_of_section(o, title):
    return o.section(title)[:-1] if o.section(title)[-1:] == [""] else o.section(title)


# --- crashes in a call: (entry, its first call, report lines made before it,
# the key's kind, the message after "raised "/the call, the sim's function)
CALL = {
    "Zel_Connect": "Zel_Connect(CardAddress=C800) at C800",
    "Zel_Init": "Zel_Init(OnlineTable=[1*50] CardHandle=1) at C800",
    "Zel_Tx": 'Zel_Tx(UnitAddress=3 Command="RE;SE;ST;TR" Length=11 CardHandle=1) at C800',
    "Zel_DLLDelay": "Zel_DLLDelay(Delay=300)",
    "Zel_Test": "Zel_Test(UnitAddress=3 Stream=3 CardHandle=1) at C800",
    "Zel_String": "Zel_String(UnitAddress=3 Stream=3 Length=13 CardHandle=1) at C800",
    "Zel_Numeric": "Zel_Numeric(UnitAddress=3 Stream=0 Count=20 CardHandle=1) at C800",
    "Zel_PowerOff": "Zel_PowerOff(CardHandle=1) at C800",
    "Zel_Disconnect": "Zel_Disconnect(CardHandle=1) at C800",
    "Zel_DLLVersion": "Zel_DLLVersion()",
    "Zel_CardInUse": "Zel_CardInUse()",
}
NUMBER = {name: FULL_RUN.index(name) + 1 for name in FULL_RUN}
LINES_BEFORE = {"Zel_Connect": 1, "Zel_Init": 1, "Zel_Tx": 3, "Zel_DLLDelay": 4, "Zel_Test": 4,
                "Zel_String": 5, "Zel_Numeric": 7, "Zel_PowerOff": 10, "Zel_Disconnect": 10,
                "Zel_DLLVersion": 10}

KINDS = [
    # entry, kind, what the message says it raised, the sim's function, why
    ("Zel_Init", "write", "exception 0xC0000005 (access violation) at ZELDRVR.DLL+0x{offset}, "
     "writing address 0x00000000", "CommitCrash", "a write through a null pointer"),
    ("Zel_Tx", "read", "exception 0xC0000005 (access violation) at ZELDRVR.DLL+0x{offset}, "
     "reading address 0x00000010", "CommitCrash", "a read through a bad pointer"),
    ("Zel_Test", "divide", "exception 0xC0000094 (integer division by zero) at "
     "ZELDRVR.DLL+0x{offset}", "CommitCrash", "a division by zero"),
    ("Zel_String", "illegal", "exception 0xC000001D (illegal instruction) at "
     "ZELDRVR.DLL+0x{offset}", "CommitCrash", "an undefined instruction"),
    ("Zel_Numeric", "stack_overflow", "exception 0xC00000FD (stack overflow) at "
     "ZELDRVR.DLL+0x{offset}", "RecurseWithoutEnd", "recursion without end"),
    ("Zel_Disconnect", "breakpoint", "exception 0x80000003 (breakpoint) at "
     "ZELDRVR.DLL+0x{offset}", "CommitCrash", "int3"),
    ("Zel_Connect", "cxx", "exception 0xE06D7363 (C++ exception) at {system}+0x{offset}", None,
     "a C++ throw as compilers that throw through the system's exceptions raise it; the search "
     "line names the call"),
    ("Zel_DLLVersion", "0xE0000001", "exception 0xE0000001 (a code of the driver's own) at "
     "{system}+0x{offset}", None, "RaiseException with a code of the application's own"),
    ("Zel_DLLDelay", "0x00000001", "exception 0x00000001 (a code unknown to zelcheck) at "
     "{system}+0x{offset}", None, "RaiseException with a code of no known name"),
    ("Zel_PowerOff", "throw", ABORT, None,
     "the sim's own C++ throw, which its runtime ends in abort()"),
]


def crash_in_call(entry, kind, raised, function, seed=True):
    """The text report of a run stopped where entry raised: the lines so far,
    the message, the fill pattern's seed (none with --no-contract), exit 7;
    the journal: no driver call after it, the library held to the process's
    end."""
    def check(o):
        p = []
        stopped = f"(run stopped: {entry} raised an exception)"
        expect_equal(p, "report", HEALTHY[:LINES_BEFORE[entry]] + [stopped], o.section("report"))
        result = lines_of_section(o, "result")
        said = f"run 1, call {NUMBER[entry]}, {CALL[entry]} " + (
            raised if raised == ABORT else "raised " + raised)
        message_check(p, "message", "  " + said, result[0] if result else None, function)
        remarks = [REMARK] if NUMBER[entry] > NUMBER["Zel_Numeric"] else []
        expect_equal(p, "result after the message",
                     remarks + ([base.SEED] if seed else []) + [EXIT_7], result[1:])
        if entry in ("Zel_Connect", "Zel_Init"):
            expect_equal(p, "search", ["  C800  handle 1  (Zel_Init raised an exception)"
                                       if entry == "Zel_Init" else
                                       "  C800  (Zel_Connect raised an exception)"],
                         o.section("search"))
        if entry == "Zel_Init":
            expect_equal(p, "unit table", ["  Zel_Init did not complete"], o.section("unit table"))
        expect_equal(p, "driver calls: none after it", FULL_RUN[:NUMBER[entry]], o.driver_calls())
        expect_equal(p, "the crash journalled", True,
                     any(line.startswith(entry) and line.endswith(" -> crashes: " + kind)
                         for line in o.journal))
        expect_equal(p, "no release after a crash", "unloaded process-exit",
                     o.journal[-1] if o.journal else None)
        expect_equal(p, "stderr", TERMINATE if kind == "throw" else "", o.err)
        expect_equal(p, "no shutdown section", False, "== shutdown" in o.out)
        return p
    return check


def kind_rows():
    return [Case(f"{kind} in {entry}: {why}", [], 7, scenario=FAST + f"crash={entry}:{kind}\n",
                 check=crash_in_call(entry, kind, raised, function))
            for entry, kind, raised, function, why in KINDS]


def json_crash(expected, lines, calls_traced=None):
    """The JSON document: driver_exception as expected (message and address
    regexes allowed), the lines so far, exit 7."""
    def check(o):
        p = []
        doc = o.json()
        got = doc["driver_exception"] or {}
        for key, value in expected.items():
            if isinstance(value, re.Pattern):
                if not isinstance(got.get(key), str) or not value.fullmatch(got[key]):
                    p.append(f"driver_exception.{key}: {got.get(key)!r} does not match "
                             f"{value.pattern!r}")
            else:
                expect_equal(p, "driver_exception." + key, value, got.get(key))
        expect_equal(p, "lines", lines, doc["lines"])
        expect_equal(p, "exit", (7, "the driver raised an exception"),
                     (doc["exit_code"], doc["exit_meaning"]))
        expect_equal(p, "no shutdown", None, doc["shutdown"])
        if calls_traced is not None:
            expect_equal(p, "calls traced", calls_traced,
                         [(c["entry_point"], c["returned"], c["raised"]) for c in doc["calls"]])
        return p
    return check


def offset_agrees(o):
    """The offset given as a number is the one in the address text."""
    raised = o.json()["driver_exception"]
    return [] if raised["address"] == "ZELDRVR.DLL+0x%X" % raised["offset"] else \
        [f"address {raised['address']!r} against offset {raised['offset']!r}"]


def both(*checks):
    return lambda o: [problem for check in checks for problem in check(o)]


INIT_WRITE = re.compile(re.escape("run 1, call 2, Zel_Init(OnlineTable=[1*50] CardHandle=1) at "
                                  "C800 raised exception 0xC0000005 (access violation) at "
                                  "ZELDRVR.DLL+0x") + "[0-9A-F]+" +
                        re.escape(", writing address 0x00000000"))


def json_rows():
    return [
        Case("a write in Zel_Init, JSON: the exception and its call, traced", ["--json", "--trace"],
             7, scenario=FAST + "crash=Zel_Init:write\n",
             check=both(offset_agrees, json_crash(
                 {"where": "call", "run": 1, "entry_point": "Zel_Init", "abort": False,
                  "code": 0xC0000005, "code_hex": "0xC0000005", "name": "access violation",
                  "address": re.compile(r"ZELDRVR\.DLL\+0x[0-9A-F]+"), "module": "ZELDRVR.DLL",
                  "access": "write", "access_address": "0x00000000",
                  "caught_before_zelcheck": False, "message": INIT_WRITE},
                 HEALTHY[:1], [("Zel_Connect", True, False), ("Zel_Init", False, True)]),
                 lambda o: [] if (o.json()["driver_exception"]["call"] or {}).get("raised")
                 else ["driver_exception.call is not the raising call"])),
        Case("abort() in Zel_PowerOff, JSON: no code, no address", ["--json"], 7,
             scenario=FAST + "crash=Zel_PowerOff:throw\n",
             check=json_crash({"where": "call", "run": 1, "entry_point": "Zel_PowerOff",
                               "abort": True, "code": None, "code_hex": None, "name": None,
                               "address": None, "module": None, "offset": None, "access": None,
                               "message": "run 1, call 9, Zel_PowerOff(CardHandle=1) at C800 " +
                               ABORT}, HEALTHY[:10])),
    ]


def recording_written(o):
    """The recording ends at the raising call, partial, and makes the sim
    stop answering there."""
    p = []
    path = os.path.join(o.case_dir, "crash.scn")
    text = open(path, encoding="latin-1").read() if os.path.exists(path) else ""
    raised = (r"it raised exception 0xC0000005 \(access violation\) at ZELDRVR\.DLL\+0x[0-9A-F]+, "
              r"writing address 0x00000000")
    note = r"not replayed: run 1, call 3 \(Zel_Tx\): " + raised + "; the sim hangs there instead"
    stderr = (re.escape(f"zelcheck: recorded 1 run in {base.windows_path(path)}\n") +
              r"zelcheck: the recording is partial: the runs stopped at run 1, call 3 \(Zel_Tx\): " +
              raised + r"; replayed, the sim stops answering at that call\n" +
              "zelcheck: " + note + "\n")
    if not re.fullmatch(stderr, o.err):
        p.append(f"stderr: {o.err!r}")
    if not re.search("^# " + note + "$", text, re.M):
        p.append("the recording lacks its not replayed line")
    expect_in(p, text, '# call Zel_Tx UnitAddress=3 Command="RE;SE;ST;TR"', "the recording")
    expect_in(p, text, "address.C800.init_status=0\n", "the recording")
    expect_in(p, text, "\nhang=Zel_Tx:1\n", "the recording")
    expect_equal(p, "report still whole", [base.SEED, EXIT_7, ""], o.section("result")[1:])
    return p


def later_run(o):
    p = []
    expect_equal(p, "report of run 1, whole", HEALTHY, o.section("report"))
    expect_equal(p, "repeats", ["  run 2 did not end: Zel_Tx raised an exception",
                                "  every run that ended gave the lines of run 1"],
                 lines_of_section(o, "repeats (2 of 3 runs)"))
    result = o.section("result")
    message_check(p, "message", "  run 2, call 3, " + CALL["Zel_Tx"] + " raised exception "
                  "0xC0000005 (access violation) at ZELDRVR.DLL+0x{offset}, writing address "
                  "0x00000000", result[0] if result else None, "CommitCrash")
    expect_equal(p, "driver calls", FULL_RUN + FULL_RUN[:3], o.driver_calls())
    trace = o.section("trace")
    expect_equal(p, "the raising call traced", True, any(
        line.startswith("  run 2: Zel_Tx(") and line.endswith(" raised an exception")
        for line in trace))
    return p


def shutdown_raised(o):
    p = []
    expect_equal(p, "shutdown", ["  Zel_CardInUse raised an exception"],
                 lines_of_section(o, "shutdown"))
    result = o.section("result")
    message_check(p, "message", "  at the end, Zel_CardInUse() raised exception 0xC0000005 "
                  "(access violation) at ZELDRVR.DLL+0x{offset}, writing address 0x00000000",
                  result[0] if result else None, "CommitCrash")
    expect_equal(p, "not released", "unloaded process-exit", o.journal[-1] if o.journal else None)
    expect_in(p, o.out, "  at the end: Zel_CardInUse() raised an exception\n")
    return p


def call_rows():
    return [
        Case("--record: the recording is still written, the raising call noted",
             ["--record", "{case}\\crash.scn"], 7, scenario=FAST + "crash=Zel_Tx:write\n",
             check=recording_written),
        Case("a write in run 2 of 3: run 1 whole, the repeats stop there",
             ["--repeat", "3", "--trace"], 7, scenario=FAST + "crash=Zel_Tx:2:write\n",
             check=later_run),
        Case("the shutdown question raises: no release", ["--trace"], 7,
             scenario=FAST + "crash=Zel_CardInUse:write\n", check=shutdown_raised),
        Case("--no-contract: still caught", ["--no-contract"], 7,
             scenario=FAST + "crash=Zel_Init:write\n",
             check=crash_in_call("Zel_Init", "write", KINDS[0][2], "CommitCrash", seed=False)),
    ]


# --- DllMain, at load and at release
RELEASED = ["  Zel_CardInUse gave 0: the card is not in use: zeltest would release the library"]


def at_load(o):
    p = []
    load = [line for line in o.section("binding") if "could not be loaded" in line]
    expect_equal(p, "binding", ["  ZELDRVR.DLL (by name, current directory not searched) could "
                                "not be loaded: error 998 No access to memory location."], load)
    result = o.section("result")
    message_check(p, "message", "  the driver's DllMain raised exception 0xC0000005 (access "
                  "violation) at ZELDRVR.DLL+0x{offset}, writing address 0x00000000, as the "
                  "library was loaded; it was caught before it reached zelcheck",
                  result[0] if result else None, "CommitCrash")
    expect_equal(p, "result after the message", [EXIT_7, ""], result[1:])
    expect_equal(p, "no driver call", [], o.driver_calls())
    expect_equal(p, "the crash journalled", True, "attach crashes: write" in o.journal)
    return p


def at_release(message, function, journal_end, caught_first=True):
    """The run whole, then the release, whose DllMain raised: message, with
    the sim's function holding the offset (None: no offset)."""
    def check(o):
        p = []
        expect_equal(p, "report whole", HEALTHY, o.section("report"))
        expect_equal(p, "shutdown", RELEASED + ["  released the library (FreeLibrary), as zeltest "
                                                "does: its DllMain raised an exception"],
                     lines_of_section(o, "shutdown"))
        result = o.section("result")
        message_check(p, "message", "  the driver's DllMain " + message + " as the library was "
                      "released (FreeLibrary)" +
                      ("; it was caught before it reached zelcheck" if caught_first else ""),
                      result[0] if result else None, function)
        expect_equal(p, "result after the message", [REMARK, base.SEED, EXIT_7, ""], result[1:])
        expect_equal(p, "driver calls", FULL_RUN + ["Zel_CardInUse"], o.driver_calls())
        expect_equal(p, "journal ends", journal_end, o.journal[-2:])
        return p
    return check


def at_release_json(o):
    p = []
    doc = o.json()
    raised = doc["driver_exception"] or {}
    expect_equal(p, "where, caught first", ("release", None, None, True),
                 (raised.get("where"), raised.get("run"), raised.get("entry_point"),
                  raised.get("caught_before_zelcheck")))
    expect_equal(p, "shutdown", {"card_in_use": 0, "zeltest_keeps_library": False, "note": None,
                                 "released": True}, doc["shutdown"])
    expect_equal(p, "exit", 7, doc["exit_code"])
    return p


def kept_to_the_end(o):
    """Card in use: not released; DllMain's crash as the process ends is not
    zelcheck's to name, and its exit code stays its own."""
    p = []
    expect_equal(p, "shutdown", ["  Zel_CardInUse gave 1: the card is in use: zeltest would keep "
                                 "the library loaded"], lines_of_section(o, "shutdown"))
    expect_equal(p, "journal ends", ["unloaded process-exit", "detach crashes: write"],
                 o.journal[-2:])
    expect_equal(p, "stderr", "", o.err)
    return p


def odd_answer(o):
    p = []
    expect_equal(p, "shutdown", ["  Zel_CardInUse gave 4660: the card is in use: zeltest would "
                                 "keep the library loaded",
                                 "  note: the answer is neither 0 nor 1; zeltest reads every "
                                 "answer but 0 as in use"], lines_of_section(o, "shutdown"))
    expect_equal(p, "kept", "unloaded process-exit", o.journal[-1] if o.journal else None)
    return p


def odd_answer_json(o):
    p = []
    expect_equal(p, "shutdown", {"card_in_use": 4660, "zeltest_keeps_library": True,
                                 "note": "the answer is neither 0 nor 1; zeltest reads every "
                                 "answer but 0 as in use", "released": False},
                 o.json()["shutdown"])
    return p


def refused_load(o):
    p = []
    doc = o.json()
    expect_equal(p, "load error", 1114, (doc["library"]["error"] or {}).get("code"))
    expect_equal(p, "no exception", None, doc["driver_exception"])
    return p


def dllmain_rows():
    return [
        Case("a write in DllMain at load", [], 7, scenario=FAST + "crash_attach=write\n",
             check=at_load),
        Case("a write in DllMain at release", [], 7, scenario=FAST + "crash_detach=write\n",
             check=at_release("raised exception 0xC0000005 (access violation) at "
                              "ZELDRVR.DLL+0x{offset}, writing address 0x00000000,",
                              "CommitCrash", ["unloaded FreeLibrary", "detach crashes: write"])),
        Case("a stack overflow in DllMain at release: the module still named",
             [], 7, scenario=FAST + "crash_detach=stack_overflow\n",
             check=at_release("raised exception 0xC00000FD (stack overflow) at "
                              "ZELDRVR.DLL+0x{offset},", "RecurseWithoutEnd",
                              ["unloaded FreeLibrary", "detach crashes: stack_overflow"])),
        Case("abort() in DllMain at release: it reached zelcheck", [], 7,
             scenario=FAST + "crash_detach=throw\n",
             check=at_release("called abort()", None,
                              ["unloaded FreeLibrary", "detach crashes: throw"],
                              caught_first=False)),
        Case("a write in DllMain at release, JSON", ["--json"], 7,
             scenario=FAST + "crash_detach=write\n", check=at_release_json),
        Case("card in use: kept, DllMain's crash at the process's end leaves the code", [], 0,
             scenario=FAST + "card_in_use=1\ncrash_detach=write\n", check=kept_to_the_end),
        Case("Zel_CardInUse answers 4660: in use, noted", [], 0,
             scenario=FAST + "card_in_use=4660\n", check=odd_answer),
        Case("Zel_CardInUse answers 4660, JSON", ["--json"], 0,
             scenario=FAST + "card_in_use=4660\n", check=odd_answer_json),
        Case("DllMain refuses the load: binding failed, no exception", ["--json"], 2,
             scenario=FAST + "attach_fails=1\n", check=refused_load),
    ]


# --- exit 7 before every other code
def order_rows():
    return [
        Case("7 before 3: a register fault, then a crash", ["--dll", "{variant:breaks_state}"], 7,
             scenario=FAST + "fault_state=Zel_Tx:ebx\ncrash=Zel_Numeric:write\n",
             check=lambda o: [] if "  1 fault, 0 notes" in o.out else ["the fault not shown"]),
        Case("7 before 5: the send fails, then DllMain raises at release", [], 7,
             scenario=FAST + "tx_status=5\ncrash_detach=write\n",
             check=lambda o: [] if "  run 1 did not get through:" in o.out else
             ["the failed test not shown"]),
        Case("7 before 2: Zel_PowerOff missing, the shutdown question raises",
             ["--dll", "{variant:no_Zel_PowerOff}"], 7,
             scenario=FAST + "crash=Zel_CardInUse:write\n"),
        Case("7 before 1: the report differs from --expect, then DllMain raises at release",
             ["--expect", "{case}\\other.txt"], 7, files={"other.txt": "another card\n"},
             scenario=FAST + "crash_detach=write\n",
             check=lambda o: [] if o.section("expectation")[:2] == ["--- expected", "+++ actual"]
             else ["the difference not shown"]),
    ]



def main():
    base.parse_options()
    if not base.OPTIONS.nm:
        print("--nm is needed: the sim's symbols", file=sys.stderr)
        return 2
    return base.run_cases(with_variants(kind_rows() + json_rows() + call_rows() +
                                        dllmain_rows() + order_rows()))


if __name__ == "__main__":
    sys.exit(main())
