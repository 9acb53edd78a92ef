#!/usr/bin/env python3
"""zelcheck.exe's contract checks under Wine: for each kind of fault the sim
is made to commit it (scenario key fault_write; fault_state in the
breaks_state variant), and zelcheck must name it exactly, stop the run or go
on as the kind demands, and find nothing in a healthy driver.

Usage: zelcheck_contract_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner (several at a time; each
failing row is named with what was expected and what came).
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, FULL_RUN, HEALTHY, Case, expect_equal, with_variants  # noqa: E402

# After the runs zelcheck asks Zel_CardInUse, as zeltest does when its
# window closes, unless a fault stopped a run: then nothing more is called.
AT_END = ["Zel_CardInUse"]


def calls_then_shutdown(calls, stopped):
    return calls + ([] if stopped else AT_END)
REGISTER = re.compile(r"0x[0-9A-F]{8}")
# A byte of the pattern that guard bytes hold (0x80 and up; it changes
# from call to call), never the 0x5A that the sim's fault_write writes.
PATTERN_BYTE = re.compile(r"[89A-F][0-9A-F]")
FIELDS = ("entry_point", "call", "kind", "subject", "before", "after", "message", "stopped_run")


def finding(entry, call, kind, subject, before, after, message, stopped=False):
    """An expected fault or note; before, after and message may be regexes."""
    return dict(zip(FIELDS, (entry, call, kind, subject, before, after, message, stopped)))


def matches(expected, got):
    if isinstance(expected, re.Pattern):
        return isinstance(got, str) and expected.fullmatch(got) is not None
    return expected == got


def expect_findings(p, what, expected, got):
    """Each finding of got against expected, field by field, run 1 only."""
    shown = [{k: g.get(k) for k in FIELDS} for g in got]
    ok = len(expected) == len(got) and all(
        g.get("run") == 1 and all(matches(e[k], g.get(k)) for k in FIELDS)
        for e, g in zip(expected, got))
    if not ok:
        p.append(f"{what}:\n      expected {expected!r}\n      got      {shown!r}")


def contract_json(faults, notes=(), lines=HEALTHY, calls=FULL_RUN):
    """The JSON report: exactly these findings, these lines, these driver calls."""
    def check(o):
        p = []
        doc = o.json()
        expect_findings(p, "contract_faults", list(faults), doc["contract_faults"])
        expect_findings(p, "contract_notes", list(notes), doc["contract_notes"])
        expect_equal(p, "lines", lines, doc["lines"])
        stopped = any(f["stopped_run"] for f in doc["contract_faults"])
        expect_equal(p, "driver calls", calls_then_shutdown(calls, stopped), o.driver_calls())
        return p
    return check


def contract_text(section, report=HEALTHY, calls=FULL_RUN):
    """The text report: the == contract section's lines exactly (regexes allowed)."""
    def check(o):
        p = []
        got = o.section("contract")[:-1] if o.section("contract")[-1:] == [""] else \
            o.section("contract")
        if len(got) != len(section) or not all(matches(e, g) for e, g in zip(section, got)):
            p.append(f"contract section:\n      expected {section!r}\n      got      {got!r}")
        expect_equal(p, "report", report, o.section("report"))
        stopped = "; the run stopped there" in o.out
        expect_equal(p, "driver calls", calls_then_shutdown(calls, stopped), o.driver_calls())
        return p
    return check


def after_flipped(bits):
    """A word whose after is its before with bits flipped (the variant's rounding change)."""
    def check(o):
        p = []
        faults = o.json()["contract_faults"]
        if len(faults) != 1:
            return [f"one fault expected, got {faults!r}"]
        before, after = int(faults[0]["before"], 16), int(faults[0]["after"], 16)
        expect_equal(p, "after", before ^ bits, after)
        return p
    return check


def both(*checks):
    return lambda o: [problem for check in checks for problem in check(o)]


def fault_stream_not_copied_back(o):
    """Zel_String is handed the program's stream 3, not the 90 Zel_Test wrote."""
    strings = [line for line in o.journal if line.startswith("Zel_String")]
    return [] if strings and " Stream=3 " in strings[0] else [f"Zel_String journal: {strings!r}"]


def stopped_at_the_write(o):
    """The fault's journal line is the last: no driver call after the stopped one."""
    last = o.journal[-1] if o.journal else ""
    rest = [line for line in o.journal if line.startswith(("Zel_", "fault_write"))]
    return [] if rest and rest[-1].startswith("fault_write") else [f"journal ends {last!r}"]


def stopped_in_the_search(o):
    """A run stopped in its first Zel_Init: the live search line shows what
    the call wrote, the search map, worked out from the run's calls, leaves
    the stopped call out (the program never went on with it)."""
    p = []
    if o.out.startswith("{"):
        doc = o.json()
        expect_equal(p, "search", [{"address": "C800", "handle": 1, "init_status": None}],
                     doc["search"])
        expect_equal(p, "unit table", None, doc["unit_table"])
        expect_equal(p, "lines", HEALTHY[:1], doc["lines"])
    else:
        expect_equal(p, "search", ["  C800  handle 1  Zel_Init status 0"], o.section("search"))
        expect_equal(p, "report", HEALTHY[:1] + ["(run stopped by a contract fault)"],
                     o.section("report"))
    return p + stopped_at_the_write(o)


def register_rows():
    rows = []
    for register in ("ebx", "esi", "edi", "ebp"):
        name = register.upper()
        rows.append(Case(
            f"Zel_Numeric leaves {name} changed: named, put right, the run goes on",
            ["--json", "--dll", "{variant:breaks_state}"], 3,
            scenario=FAST + f"fault_state=Zel_Numeric:{register}\n",
            check=contract_json([finding(
                "Zel_Numeric", 8, "register", name, REGISTER, "0x5A5A5A5A",
                re.compile(f"Zel_Numeric changed {name}: before 0x[0-9A-F]{{8}}, "
                           "after 0x5A5A5A5A"))])))
    return rows


def state_rows():
    return [
        Case("Zel_String leaves the direction flag set", ["--json", "--dll", "{variant:breaks_state}"],
             3, scenario=FAST + "fault_state=Zel_String:direction_flag\n",
             check=contract_json([finding("Zel_String", 6, "direction_flag", "direction flag",
                                          "clear", "set", "Zel_String left the direction flag set")])),
        Case("Zel_Tx changes the x87 control word's rounding",
             ["--json", "--dll", "{variant:breaks_state}"], 3,
             scenario=FAST + "fault_state=Zel_Tx:x87_control_word\n",
             check=both(after_flipped(0x0C00), contract_json([finding(
                 "Zel_Tx", 3, "x87_control_word", "x87 control word", re.compile("0x[0-9A-F]{4}"),
                 re.compile("0x[0-9A-F]{4}"),
                 re.compile(r"Zel_Tx changed the x87 control word: before 0x[0-9A-F]{4}, "
                            r"after 0x[0-9A-F]{4} \(rounding to nearest, now toward zero\)"))]))),
        Case("Zel_DLLVersion changes MXCSR's rounding", ["--json", "--dll", "{variant:breaks_state}"],
             3, scenario=FAST + "fault_state=Zel_DLLVersion:mxcsr\n",
             check=both(after_flipped(0x6000), contract_json([finding(
                 "Zel_DLLVersion", 11, "mxcsr", "MXCSR", re.compile("0x[0-9A-F]{4}"),
                 re.compile("0x[0-9A-F]{4}"),
                 re.compile(r"Zel_DLLVersion changed the MXCSR: before 0x[0-9A-F]{4}, "
                            r"after 0x[0-9A-F]{4} \(rounding to nearest, now toward zero\)"))]))),
        Case("Zel_Numeric leaves a value on the x87 stack; the readings still format",
             ["--json", "--dll", "{variant:breaks_state}"], 3,
             scenario=FAST + "fault_state=Zel_Numeric:x87_stack\n",
             check=contract_json([finding(
                 "Zel_Numeric", 8, "x87_stack", "x87 register stack", "0", "1",
                 "Zel_Numeric left 1 value on the x87 register stack (0 before the call; "
                 "tag word 0x3FFF)")])),
        Case("everything broken in one call, text", ["--dll", "{variant:breaks_state}"], 3,
             scenario=FAST + "fault_state=Zel_Numeric:ebx Zel_Numeric:esi Zel_Numeric:edi "
             "Zel_Numeric:ebp Zel_Numeric:direction_flag Zel_Numeric:x87_control_word "
             "Zel_Numeric:mxcsr Zel_Numeric:x87_stack\n",
             check=contract_text(
                 [re.compile(r"  run 1, call 8, Zel_Numeric changed " + r +
                             r": before 0x[0-9A-F]{8}, after 0x5A5A5A5A")
                  for r in ("EBX", "ESI", "EDI", "EBP")] +
                 ["  run 1, call 8, Zel_Numeric left the direction flag set",
                  re.compile(r"  run 1, call 8, Zel_Numeric changed the x87 control word: "
                             r"before 0x[0-9A-F]{4}, after 0x[0-9A-F]{4} "
                             r"\(rounding to nearest, now toward zero\)"),
                  re.compile(r"  run 1, call 8, Zel_Numeric changed the MXCSR: "
                             r"before 0x[0-9A-F]{4}, after 0x[0-9A-F]{4} "
                             r"\(rounding to nearest, now toward zero\)"),
                  "  run 1, call 8, Zel_Numeric left 1 value on the x87 register stack "
                  "(0 before the call; tag word 0x3FFF)",
                  "  8 faults, 0 notes"])),
        Case("Zel_Numeric unmasks x87 exceptions: which ones, by field",
             ["--json"], 3,
             scenario=open(os.path.join(base.SCENARIOS, "unmasked_signalling_nan.scn")).read(),
             check=lambda o: contract_json([finding(
                 "Zel_Numeric", 8, "x87_control_word", "x87 control word",
                 re.compile("0x[0-9A-F]{4}"), "0x1372",
                 re.compile(r"Zel_Numeric changed the x87 control word: before 0x[0-9A-F]{4}, "
                            r"after 0x1372 \((precision [^;]*; )?unmasked: invalid operation, "
                            r"zero divide, overflow; infinity control set\)"))],
                 lines=o.json()["lines"])(o)),
        Case("the thunks alone: a healthy driver, no finding",
             ["--json", "--dll", "{variant:breaks_state}"], 0, scenario=FAST,
             check=contract_json([])),
        Case("a register fault ends the repeats after its run",
             ["--repeat", "3", "--dll", "{variant:breaks_state}"], 3,
             scenario=FAST + "fault_state=Zel_Numeric:ebx\n",
             check=lambda o: [] if "== repeats (1 of 3 runs)" in o.out and
             o.driver_calls() == FULL_RUN + AT_END else ["repeats went on: " + repr(o.driver_calls())]),
        Case("--no-contract: state faults unchecked (and still put right)",
             ["--json", "--no-contract", "--dll", "{variant:breaks_state}"], 0,
             scenario=FAST + "fault_state=Zel_Tx:x87_control_word Zel_Numeric:ebx\n",
             check=contract_json([])),
        Case("--no-contract keeps the stack check", ["--no-contract", "--dll",
                                                     "{variant:wrong_convention}"], 3,
             check=contract_text([
                 "  run 1, call 5, " + base.CDECL_TEST + "; the run stopped there",
                 "  1 fault, 0 notes"], report=HEALTHY[:4] + ["(run stopped by a contract fault)"],
                 calls=FULL_RUN[:5])),
    ]


# What the sim journals of each call of the healthy run, up to its arrow:
# the arguments as the driver read them: what it reads as zeltest passes
# them; a status or handle it only writes ({pattern}) as the pattern, which
# is two bytes of 0x80 or more, so a negative 16-bit value.
HEALTHY_ENTRIES = [
    "Zel_Connect CardAddress=C800 CardHandle={pattern}",
    "Zel_Init OnlineTable=" + ",".join(["1"] * 50) + " InitStatus={pattern} CardHandle=1",
    'Zel_Tx UnitAddress=3 Command="RE;SE;ST;TR" UnitStatus={pattern} Length=11 CardHandle=1',
    "Zel_DLLDelay Delay=300",
    "Zel_Test UnitAddress=3 Stream=3 UnitStatus={pattern} CardHandle=1",
    "Zel_String UnitAddress=3 Stream=3 Length=13 UnitStatus={pattern} CardHandle=1",
    "Zel_Test UnitAddress=3 Stream=0 UnitStatus={pattern} CardHandle=1",
    "Zel_Numeric UnitAddress=3 Stream=0 Count=20 UnitStatus={pattern} CardHandle=1",
    "Zel_PowerOff CardHandle=1", "Zel_Disconnect CardHandle=1", "Zel_DLLVersion",
    "Zel_CardInUse"]


def pattern_value(text):
    """True for a 16-bit value made of two pattern bytes (0x80 to 0xFE)."""
    value = int(text) & 0xFFFF
    return 0x80 <= value & 0xFF <= 0xFE and 0x80 <= value >> 8 <= 0xFE


def driver_read_what_the_program_passed(o):
    entries = [line.split(" ->")[0] for line in o.journal if line.startswith("Zel_")]
    p = []
    shapes = [re.sub(r"(CardHandle|InitStatus|UnitStatus)=(-?\d+)",
                     lambda m: m.group(1) + "=" + m.group(2) if "{pattern}" not in expected
                     or m.group(1) + "={pattern}" not in expected or not pattern_value(m.group(2))
                     else m.group(1) + "={pattern}", entry)
              for entry, expected in zip(entries, HEALTHY_ENTRIES)]
    expect_equal(p, "the driver's arguments on entry", HEALTHY_ENTRIES, shapes)
    return p


def pattern_rows():
    """Buffers filled with a pattern before each call: zeros written over
    it are seen, what the driver reads is what the program passes, and the
    program keeps its own bytes past what the driver wrote."""
    zeros_past = "hex:41 42 43" + " 00" * 77
    return [
        Case("strncpy(buffer, text, 80) into the 13 bytes Zel_String is given", [], 3,
             scenario=FAST + f"string={zeros_past}\n",
             check=contract_text([
                 "  run 1, call 6, Zel_String was given 13 and changed bytes 13..79 of its "
                 "80-byte buffer", "  1 fault, 0 notes"])),
        Case("a version copied without its zero: a fault; the program reads it as zeltest does",
             [], 3, scenario=FAST + "version=hex:5A 45 4C 20 31 2E 30\n",
             check=contract_text([
                 "  run 1, call 11, Zel_DLLVersion left its 80-byte buffer without a terminating "
                 "zero: a program that does not clear the buffer first reads past it",
                 "  1 fault, 0 notes"], report=HEALTHY[:-1] + ["DLL Version = ZEL 1.0"])),
        Case("a stream text of 12 letters without its zero: a note; cut at 12 as always", [], 0,
             scenario=FAST + "string=hex:41 42 43 44 45 46 47 48 49 4A 4B 4C\n",
             check=contract_text([
                 "  notes (the program shows these safely):",
                 "  run 1, call 6, Zel_String left its 80-byte buffer without a terminating zero "
                 "in the 13 bytes it was given", "  0 faults, 1 note"],
                 report=HEALTHY[:5] + ["ZELSTRING Stat=1, Str=ABCDEFGHIJKL,"] + HEALTHY[6:])),
        Case("the driver reads what the program passes, the pattern nowhere in it", [], 0,
             scenario=FAST, check=driver_read_what_the_program_passed),
    ]


def memory_rows():
    write = lambda target: FAST + f"fault_write={target}\n"
    return [
        Case("a write into the page after the version buffer stops the run there", [], 3,
             scenario=write("Zel_DLLVersion.Version:96"),
             check=both(stopped_at_the_write, contract_text([
                 "  run 1, call 11, Zel_DLLVersion wrote past the end of its 80-byte buffer, "
                 "at byte 96; the run stopped there", "  1 fault, 0 notes"],
                 report=HEALTHY[:-1] + ["(run stopped by a contract fault)"]))),
        Case("a write past the command stops the run at Zel_Tx, and the repeats",
             ["--json", "--repeat", "2"], 3, scenario=write("Zel_Tx.Command:96"),
             check=both(stopped_at_the_write, contract_json(
                 [finding("Zel_Tx", 3, "out_of_bounds", "Command", "", "byte 96",
                          "Zel_Tx wrote past the end of its 80-byte buffer, at byte 96", True)],
                 lines=HEALTHY[:3], calls=FULL_RUN[:3]))),
        Case("a read past the end of the command stops the run at Zel_Tx", ["--json"], 3,
             scenario=FAST + "fault_read=Zel_Tx.Command:100\n",
             check=contract_json(
                 [finding("Zel_Tx", 3, "out_of_bounds", "Command", "", "byte 100",
                          "Zel_Tx read past the end of its 80-byte buffer, at byte 100", True)],
                 lines=HEALTHY[:3], calls=FULL_RUN[:3])),
        Case("a write into the guard bytes after the version buffer", ["--json"], 3,
             scenario=write("Zel_DLLVersion.Version:85"),
             check=contract_json([finding(
                 "Zel_DLLVersion", 11, "guard_bytes", "Version", PATTERN_BYTE, "5A",
                 "Zel_DLLVersion wrote past the end of its 80-byte buffer: byte 85 changed")])),
        Case("a write just before the online table", ["--json"], 3,
             scenario=write("Zel_Init.OnlineTable:-1"),
             check=contract_json([finding(
                 "Zel_Init", 2, "guard_bytes", "OnlineTable", PATTERN_BYTE, "5A",
                 "Zel_Init wrote before the start of its 50-entry online table: byte -1 changed")])),
        Case("a write into the page after the online table stops the run in the search",
             [], 3, scenario=write("Zel_Init.OnlineTable:116"), check=stopped_in_the_search),
        Case("the same, JSON: the stopped Zel_Init is not in the search map", ["--json"], 3,
             scenario=write("Zel_Init.OnlineTable:116"), check=stopped_in_the_search),
        Case("a write past a 16-bit status", ["--json"], 3, scenario=write("Zel_Tx.UnitStatus:2"),
             check=contract_json([finding(
                 "Zel_Tx", 3, "guard_bytes", "UnitStatus", PATTERN_BYTE, "5A",
                 "Zel_Tx wrote past the end of its 16-bit UnitStatus: byte 2 changed")])),
        Case("Zel_String given 13 writes byte 79", ["--json"], 3,
             scenario=write("Zel_String.Text:79"),
             check=contract_json([finding(
                 "Zel_String", 6, "beyond_length", "Text", "13", "byte 79",
                 "Zel_String was given 13 and changed byte 79 of its 80-byte buffer")])),
        Case("Zel_String given 13 writes byte 12: inside, no fault", ["--json"], 0,
             scenario=write("Zel_String.Text:12"), check=contract_json([])),
        Case("Zel_Test changes the stream it only reads; the program keeps its own", ["--json"], 3,
             scenario=write("Zel_Test.Stream:0"),
             check=both(fault_stream_not_copied_back, contract_json([
                 finding("Zel_Test", 5, "changed_input", "Stream", "3", "90",
                         "Zel_Test changed Stream, which it only reads: before 3, after 90"),
                 finding("Zel_Test", 7, "changed_input", "Stream", "0", "90",
                         "Zel_Test changed Stream, which it only reads: before 0, after 90")]))),
        Case("Zel_Connect changes the card address", ["--json"], 3,
             scenario=write("Zel_Connect.CardAddress:1"),
             check=contract_json([finding(
                 "Zel_Connect", 1, "changed_input", "CardAddress", "C800", "5A00",
                 "Zel_Connect changed CardAddress, which it only reads: before C800, after 5A00")])),
        Case("Zel_Numeric changes the unit address", ["--json"], 3,
             scenario=write("Zel_Numeric.UnitAddress:0"),
             check=contract_json([finding(
                 "Zel_Numeric", 8, "changed_input", "UnitAddress", "3", "90",
                 "Zel_Numeric changed UnitAddress, which it only reads: before 3, after 90")])),
        Case("Zel_PowerOff changes the handle", ["--json"], 3,
             scenario=write("Zel_PowerOff.CardHandle:1"),
             check=contract_json([finding(
                 "Zel_PowerOff", 9, "changed_input", "CardHandle", "1", "23041",
                 "Zel_PowerOff changed CardHandle, which it only reads: before 1, after 23041")])),
        Case("a lengthened, unterminated command: notes only", ["--json"], 0,
             scenario=open(os.path.join(base.SCENARIOS, "lengthened_command.scn")).read(),
             check=lambda o: contract_json([], notes=[
                 finding("Zel_Tx", 3, "unterminated_text", "Command", "", "",
                         "Zel_Tx left its 80-byte buffer without a terminating zero"),
                 finding("Zel_Tx", 3, "lengthened_command", "Command", "11", "80",
                         "Zel_Tx lengthened the command from 11 to 80 characters")],
                 lines=o.json()["lines"])(o)),
        Case("an unterminated version: a fault, text", [], 3,
             scenario=FAST + open(os.path.join(base.SCENARIOS, "unterminated_version.scn")).read(),
             check=lambda o: contract_text([
                 "  run 1, call 11, Zel_DLLVersion left its 80-byte buffer without a terminating "
                 "zero: a program that does not clear the buffer first reads past it",
                 "  1 fault, 0 notes"], report=o.section("report"))(o)),
    ]



def main():
    base.parse_options()
    return base.run_cases(with_variants(register_rows() + state_rows() + memory_rows() + pattern_rows()))


if __name__ == "__main__":
    sys.exit(main())
