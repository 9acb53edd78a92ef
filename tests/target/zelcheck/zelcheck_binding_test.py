#!/usr/bin/env python3
"""zelcheck.exe under Wine against the sim's variants that make one binding
mistake each, and the findings that depend on how a call is made: each
named with its call, its exit code, its JSON and its JUnit entries.

- exports by ordinal only (ordinal_only), an export that is data
  (data_export), a helper beside the driver whose own import is missing
  (helper_needs_missing), the debug runtimes (debug_runtime), an export
  directory that points past the image (bogus_exports);
- the stack as Windows gives it: from run 2 on every call is made with ESP
  at another multiple of 4 (run 2 at 4 mod 16), so an entry point that
  needs 16 bytes (needs_aligned_stack) faults and is named so;
- out-parameters pattern-filled: a status left unwritten (leaves_status)
  is a note and the trace says "left"; a text written after stale bytes
  (appends_text) and one that reads on past its buffer looking for its end
  are named as appends;
- the release: a card in use keeps the library loaded, which is noted
  with how to check the release anyway (--release-anyway), and a fault in
  the shutdown question is named "at the end".

Usage: zelcheck_binding_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner, the JUnit report is read
with zelcheck_junit_test's parser.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
import zelcheck_junit_test as junit  # noqa: E402
from zelcheck_exe_test import FAST, Case, expect_equal, expect_in, with_variants  # noqa: E402

ENTRY_POINTS = base.ENTRY_POINTS
JUNIT = ["--junit", "{case}\\report.xml"]
EXIT_2 = "  exit 2: binding failed"


def junit_report(o):
    """The report's root; a report that is missing or not of the schema fails."""
    root, problems = junit.junit(o)
    if root is None or problems:
        raise ValueError("the JUnit report: " + "; ".join(problems))
    return root


def find_case_of(root, element):
    """The name of the test case that holds element."""
    for case in root.iter("testcase"):
        if element in list(case):
            return case.get("name")
    return None



def junit_outcomes(o, classname="zelcheck.binding"):
    return {name: result for cls, name, result in junit.cases_of(junit_report(o))
            if cls == classname}


def entry_lines(o):
    return [line for line in o.section("binding") if line.split()[:1] and
            line.split()[0] in ENTRY_POINTS]


# --- exported by ordinal only

ORDINAL_FINDING = ("the library exports 12 functions by ordinal only (ordinals 1-12), with no "
                   "name, and zeltest looks every entry point up by name: export each by name in "
                   "the .def file (a line Zel_Init, not Zel_Init @1 NONAME)")


def ordinal_text(o):
    p = []
    expect_equal(p, "entry lines", [f"  {n:<16}MISSING; not exported by name" for n in ENTRY_POINTS],
                 entry_lines(o))
    expect_in(p, o.out, "  0 of 12 entry points found\n  => " + ORDINAL_FINDING + "\n")
    expect_equal(p, "result", [EXIT_2, ""], o.section("result"))
    outcomes = junit_outcomes(o)
    expect_equal(p, "JUnit library case", "failed: ordinal_only", outcomes.get("library"))
    expect_equal(p, "JUnit entry cases", ["failed: missing_entry_point"] * 12,
                 [outcomes.get(n) for n in ENTRY_POINTS])
    case = junit.find_case(junit_report(o), "Zel_Init", "zelcheck.binding")
    expect_equal(p, "JUnit Zel_Init message", "Zel_Init is not exported by name",
                 case.find("failure").get("message"))
    return p


def ordinal_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "entry points", [(n, False) for n in ENTRY_POINTS],
                 [(e["name"], e["found"]) for e in doc["entry_points"]])
    expect_equal(p, "binding findings",
                 [{"kind": "ordinal_only", "entry_point": None, "message": ORDINAL_FINDING}],
                 doc.get("binding_findings"))
    expect_equal(p, "exit", 2, doc["exit_code"])
    return p


# --- an entry point exported as data

def data_finding(message):
    return message.startswith("Zel_DLLDelay is exported as data: its address (RVA 0x") and \
        message.endswith(") lies in section .data, which holds no code; a call would run it as "
                         "code and die there: export the function itself (its line in the .def "
                         "file without DATA)")


def data_text(o):
    p = []
    lines = entry_lines(o)
    expect_equal(p, "Zel_DLLDelay's line", "  Zel_DLLDelay    EXPORTED AS DATA (section .data)",
                 lines[10] if len(lines) > 10 else None)
    expect_equal(p, "the others found", 11, sum(line.endswith(" found") for line in lines))
    findings = [line[5:] for line in o.section("binding") if line.startswith("  => ")]
    expect_equal(p, "one finding, the data export", [True], [data_finding(f) for f in findings])
    expect_equal(p, "Zel_DLLDelay never called", False, "Zel_DLLDelay" in o.driver_calls())
    # Zel_CardInUse is bound, so the shutdown question ran in guarded memory.
    expect_equal(p, "result", [base.SEED, EXIT_2, ""], o.section("result"))
    outcomes = junit_outcomes(o)
    expect_equal(p, "JUnit", ("passed", "failed: data_export"),
                 (outcomes.get("library"), outcomes.get("Zel_DLLDelay")))
    return p


def data_json(o):
    p = []
    doc = o.json()
    findings = doc.get("binding_findings") or []
    expect_equal(p, "finding", [("data_export", "Zel_DLLDelay", True)],
                 [(f["kind"], f["entry_point"], data_finding(f["message"])) for f in findings])
    expect_equal(p, "Zel_DLLDelay not bound", False, doc["entry_points"][10]["found"])
    expect_equal(p, "binding", (False, 2), (doc["binding_complete"], doc["exit_code"]))
    return p


# --- a helper beside the driver whose own import is missing

def helper_text(o):
    p = []
    folder = base.windows_path(os.path.join(base.OPTIONS.variants, "helper_needs_missing"))
    dll = base.variant("helper_needs_missing")
    lines = o.section("binding")
    expect_in(p, "\n".join(lines),
              f"  {dll} imports:\n    KERNEL32.dll: loaded already\n    msvcrt.dll: loaded already\n"
              f"    ZELAUX.DLL: {folder} (the library's folder)\n"
              "      ZELHWIO.DLL: NOT FOUND (imported by ZELAUX.DLL)\n", "binding")
    expect_in(p, o.out, f"  => ZELAUX.DLL, which {dll} needs, imports ZELHWIO.DLL, which is in "
                        "none of the folders searched: install ZELHWIO.DLL beside it or build "
                        "ZELAUX.DLL without it\n")
    expect_equal(p, "result", [EXIT_2, ""], o.section("result"))
    expect_equal(p, "JUnit library case", "failed: not_loaded", junit_outcomes(o).get("library"))
    case = junit.find_case(junit_report(o), "library", "zelcheck.binding")
    expect_in(p, case.find("failure").text or "", "ZELHWIO.DLL: NOT FOUND (imported by ZELAUX.DLL)",
              "the library case's text")
    return p


def helper_json(o):
    p = []
    diagnosis = o.json()["library"]["diagnosis"]
    expect_equal(p, "direct imports", [("KERNEL32.dll", True), ("msvcrt.dll", True),
                                       ("ZELAUX.DLL", True)],
                 [(i["name"], i["found"]) for i in diagnosis["imports"]])
    expect_equal(p, "imports of imports",
                 [{"name": "ZELHWIO.DLL", "imported_by": "ZELAUX.DLL", "found": False,
                   "where": None}], diagnosis.get("imports_of_imports"))
    expect_equal(p, "findings name ZELHWIO.DLL and ZELAUX.DLL", [True],
                 [f.startswith("ZELAUX.DLL, which ") and "imports ZELHWIO.DLL" in f
                  for f in diagnosis["findings"]])
    return p


# --- the debug runtimes

def debug_text(o):
    p = []
    dll = base.variant("debug_runtime")
    expect_in(p, o.out, "    VCRUNTIME140D.dll: NOT FOUND (a debug runtime)\n"
                        "    ucrtbased.dll: NOT FOUND (a debug runtime)\n")
    for name in ("VCRUNTIME140D.dll", "ucrtbased.dll"):
        expect_in(p, o.out, f"  => {dll} imports {name}, a debug build of the compiler's runtime, "
                            "which only a machine with the compiler's debugging tools has and "
                            "which may not be shipped: build the driver in its release "
                            "configuration\n")
    expect_equal(p, "result", [EXIT_2, ""], o.section("result"))
    return p


def debug_json(o):
    p = []
    findings = o.json()["library"]["diagnosis"]["findings"]
    expect_equal(p, "findings", [True, True],
                 ["a debug build of the compiler's runtime" in f for f in findings])
    return p


# --- an export directory that points past the image

BOGUS = ("the library's export directory is damaged: the export directory (40 bytes at RVA "
         "0x{at:X}) runs past the end of the 0x{size:X}-byte image; no entry point was looked "
         "up, since the lookup would read outside the library: rebuild the library")


def bogus_message(message):
    """message with the image's size read from it matches BOGUS."""
    try:
        size = int(message.split("-byte image")[0].rsplit("0x", 1)[1], 16)
    except (IndexError, ValueError):
        return False
    return message == BOGUS.format(at=size - 8, size=size)


def bogus_text(o):
    p = []
    expect_equal(p, "entry lines", [f"  {n:<16}not looked up" for n in ENTRY_POINTS],
                 entry_lines(o))
    findings = [line[5:] for line in o.section("binding") if line.startswith("  => ")]
    expect_equal(p, "the finding", [True], [bogus_message(f) for f in findings])
    expect_equal(p, "no shutdown question", False, "== shutdown" in o.out)
    expect_equal(p, "result", [EXIT_2, ""], o.section("result"))
    outcomes = junit_outcomes(o)
    expect_equal(p, "JUnit", ["failed: export_directory"] +
                 ["skipped: not looked up: the export directory is damaged"] * 12,
                 [outcomes.get("library")] + [outcomes.get(n) for n in ENTRY_POINTS])
    return p


def bogus_json(o):
    p = []
    doc = o.json()
    findings = doc.get("binding_findings") or []
    expect_equal(p, "finding", [("export_directory", None, True)],
                 [(f["kind"], f["entry_point"], bogus_message(f["message"])) for f in findings])
    expect_equal(p, "loaded, nothing found", (True, [False] * 12, 2),
                 (doc["library"]["loaded"], [e["found"] for e in doc["entry_points"]],
                  doc["exit_code"]))
    return p


def binding_rows():
    rows = []
    for variant, text, json_check in (("ordinal_only", ordinal_text, ordinal_json),
                                      ("data_export", data_text, data_json),
                                      ("helper_needs_missing", helper_text, helper_json),
                                      ("debug_runtime", debug_text, debug_json),
                                      ("bogus_exports", bogus_text, bogus_json)):
        dll = ["--dll", "{variant:%s}" % variant]
        rows.append(Case(f"{variant}: text and JUnit", dll + JUNIT, 2, scenario=FAST, check=text))
        rows.append(Case(f"{variant}: JSON", dll + ["--json"], 2, scenario=FAST, check=json_check))
    return rows


# --- the stack's alignment over the runs

ALIGNED = ("Zel_Numeric faulted with ESP = 4 mod 16: it needs a 16-byte aligned stack; Windows "
           "guarantees 4")


def misaligned_text(o):
    p = []
    result = o.section("result")
    expect_equal(p, "the exception, named with its call and the alignment", True,
                 bool(result) and result[0].startswith(
                     "  run 2, call 8, Zel_Numeric(UnitAddress=3 Stream=0 Count=20 CardHandle=1) "
                     "at C800 raised exception 0xC0000005 (access violation) at ZELDRVR.DLL+0x")
                 and result[0].endswith(", reading address 0xFFFFFFFF; " + ALIGNED))
    expect_equal(p, "exit", "  exit 7: the driver raised an exception", result[-2] if result else None)
    root = junit_report(o)
    errors = [e for e in root.iter("error") if ALIGNED in (e.get("message") or "")]
    expect_equal(p, "JUnit: run 2's case errs with it", [("exception", "run 2 against run 1")],
                 [(e.get("type"), find_case_of(root, e)) for e in errors])
    return p


def misaligned_json(o):
    p = []
    raised = o.json()["driver_exception"]
    expect_equal(p, "exception", ("call", 2, "Zel_Numeric", 4, "0xFFFFFFFF", True),
                 (raised["where"], raised["run"], raised["entry_point"], raised.get("esp_mod_16"),
                  raised["access_address"], raised["message"].endswith(ALIGNED)))
    return p


def not_put_on_alignment(o):
    p = []
    doc = o.json()
    raised = doc["driver_exception"]
    expect_equal(p, "a bad pointer in run 2 is no alignment fault",
                 (2, None, False), (raised["run"], raised.get("esp_mod_16"),
                                    "aligned stack" in raised["message"]))
    return p


def alignment_rows():
    aligned = ["--dll", "{variant:needs_aligned_stack}"]
    return [
        Case("needs a 16-byte aligned stack: run 2 faults, named", aligned + ["--repeat", "4"] +
             JUNIT, 7, scenario=FAST, check=misaligned_text),
        Case("needs a 16-byte aligned stack: JSON", aligned + ["--repeat", "4", "--json"], 7,
             scenario=FAST, check=misaligned_json),
        Case("needs a 16-byte aligned stack: one run calls as zeltest does", aligned, 0,
             scenario=FAST),
        Case("the healthy sim at every offset", ["--repeat", "8"], 0, scenario=FAST),
        Case("a bad pointer in a misaligned run is not put on the stack",
             ["--repeat", "4", "--json"], 7, scenario=FAST + "crash=Zel_Numeric:2:write\n",
             check=not_put_on_alignment),
    ]


# --- out-parameters: a status left unwritten, a text appended

LEFT = ("Zel_String left its UnitStatus unwritten: the caller reads whatever it held before "
        "the call")
APPENDED = ("Zel_String wrote its text after 3 bytes of its 80-byte buffer it left as they were "
            "(bytes 0..2): it appends to what the buffer held (strcat for strcpy), so the "
            "caller's text begins with stale bytes")


def left_text(o):
    p = []
    expect_equal(p, "contract", ["  notes (the program shows these safely):",
                                 "  run 1, call 6, " + LEFT, "  0 faults, 1 note"],
                 o.section("contract"))
    traced = [line for line in o.section("trace") if line.startswith("  6. ")]
    expect_equal(p, "the trace says left", True, len(traced) == 1 and traced[0].startswith(
        '  6. Zel_String(UnitAddress=3 Stream=3 Length=13 CardHandle=1) wrote Text="ABC"; left '
        'UnitStatus unwritten; result 1; '))
    expect_equal(p, "no value given for UnitStatus in call 6", False,
                 any("UnitStatus=" in line for line in traced))
    case = junit.find_case(junit_report(o), "unwritten_status", "zelcheck.contract")
    expect_equal(p, "JUnit: a note in its case's output", ("passed", "run 1, call 6, " + LEFT + "\n"),
                 (junit.outcome(case), case.findtext("system-out")) if case is not None else None)
    return p


def left_json(o):
    p = []
    doc = o.json()
    expect_equal(p, "notes", [("Zel_String", 1, 6, "unwritten_status", "UnitStatus", LEFT)],
                 [(n["entry_point"], n["run"], n["call"], n["kind"], n["subject"], n["message"])
                  for n in doc["contract_notes"]])
    expect_equal(p, "no fault, exit 0", ([], 0), (doc["contract_faults"], doc["exit_code"]))
    return p


def appended_text(o):
    p = []
    faults = o.section("contract")
    expect_equal(p, "the append named", True, "  run 1, call 6, " + APPENDED in faults)
    case = junit.find_case(junit_report(o), "appended_text", "zelcheck.contract")
    failure = case.find("failure") if case is not None else None
    expect_equal(p, "JUnit failure", ("appended_text", "run 1, call 6, " + APPENDED),
                 (failure.get("type"), failure.get("message")) if failure is not None else None)
    return p


def appended_json(o):
    p = []
    faults = o.json()["contract_faults"]
    expect_equal(p, "fault", [("Zel_String", 6, "Text", APPENDED)],
                 [(f["entry_point"], f["call"], f["subject"], f["message"]) for f in faults
                  if f["kind"] == "appended_text"])
    return p


def read_on_past(o):
    p = []
    expect_in(p, o.out, "  run 1, call 11, Zel_DLLVersion read past the end of its 80-byte "
                        "buffer, at byte 96: it reads a buffer it only writes, looking for the "
                        "end of a text there as an append does (strcat for strcpy); the run "
                        "stopped there\n")
    return p


def healthy_junit_unchanged(o):
    p = []
    names = [name for cls, name, _ in junit.cases_of(junit_report(o)) if cls == "zelcheck.contract"]
    expect_equal(p, "no case for checks that found nothing", False,
                 "unwritten_status" in names or "appended_text" in names)
    return p


def out_parameter_rows():
    return [
        Case("Zel_String leaves its UnitStatus: a note, the trace says left",
             ["--dll", "{variant:leaves_status}", "--trace"] + JUNIT, 0, scenario=FAST,
             check=left_text),
        Case("Zel_String leaves its UnitStatus: JSON", ["--dll", "{variant:leaves_status}",
                                                        "--json"], 0, scenario=FAST,
             check=left_json),
        Case("Zel_String appends its text after 3 stale bytes", ["--dll", "{variant:appends_text}"] +
             JUNIT, 3, scenario=FAST, check=appended_text),
        Case("Zel_String appends: JSON", ["--dll", "{variant:appends_text}", "--json"], 3,
             scenario=FAST, check=appended_json),
        Case("a read on past a buffer it only writes: an append looking for the end", [], 3,
             scenario=FAST + "fault_read=Zel_DLLVersion.Version:96\n", check=read_on_past),
        Case("the healthy sim: no case for the new checks", JUNIT, 0, scenario=FAST,
             check=healthy_junit_unchanged),
    ]


# --- the release, and the shutdown question at the end

UNCHECKED = base.RELEASE_UNCHECKED
IN_USE = "  Zel_CardInUse gave 1: the card is in use: zeltest would keep the library loaded"


def kept_unchecked(o):
    p = []
    expect_equal(p, "shutdown", [IN_USE, "  note: " + UNCHECKED], o.section("shutdown"))
    expect_equal(p, "kept to the end", "unloaded process-exit", o.journal[-1] if o.journal else None)
    case = junit.find_case(junit_report(o), "release", "zelcheck.shutdown")
    expect_equal(p, "JUnit release", "the card is in use: zeltest would keep the library loaded; " +
                 UNCHECKED, case.find("skipped").get("message") if case is not None else None)
    return p


def kept_unchecked_json(o):
    p = []
    expect_equal(p, "shutdown", {"card_in_use": 1, "zeltest_keeps_library": True, "note": None,
                                 "released": False, "release_note": UNCHECKED},
                 o.json()["shutdown"])
    return p


def released_anyway(o):
    p = []
    expect_equal(p, "shutdown", [IN_USE, "  released the library anyway (FreeLibrary, "
                                 "--release-anyway)"], o.section("shutdown"))
    expect_equal(p, "released", "unloaded FreeLibrary", o.journal[-1] if o.journal else None)
    case = junit.find_case(junit_report(o), "release", "zelcheck.shutdown")
    expect_equal(p, "JUnit release", ("passed", "released the library anyway (FreeLibrary, "
                                      "--release-anyway)\n"),
                 (junit.outcome(case), case.findtext("system-out")) if case is not None else None)
    return p


def released_anyway_json(o):
    p = []
    expect_equal(p, "shutdown", {"card_in_use": 1, "zeltest_keeps_library": True, "note": None,
                                 "released": True}, o.json()["shutdown"])
    return p


def detach_checked(o):
    p = []
    expect_equal(p, "shutdown", [IN_USE, "  released the library anyway (FreeLibrary, "
                                 "--release-anyway): its DllMain raised an exception"],
                 o.section("shutdown"))
    expect_equal(p, "the detach's crash in the result", True,
                 any(line.startswith("  the driver's DllMain raised exception 0xC0000005") and
                     "as the library was released (FreeLibrary)" in line
                     for line in o.section("result")))
    return p


AT_THE_END = "at the end (the shutdown question), Zel_CardInUse changed EBX: before 0x"


def fault_at_the_end(o):
    p = []
    faults = o.section("contract")
    expect_equal(p, "the fault", [True, False],
                 [faults[0].startswith("  " + AT_THE_END) and faults[0].endswith(
                     ", after 0x5A5A5A5A") if faults else False, "run 0" in o.out])
    case = junit.find_case(junit_report(o), "register", "zelcheck.contract")
    failure = case.find("failure") if case is not None else None
    expect_equal(p, "JUnit register failure", True,
                 failure is not None and failure.get("message").startswith(AT_THE_END))
    return p


def fault_at_the_end_json(o):
    p = []
    faults = o.json()["contract_faults"]
    expect_equal(p, "fault", [("Zel_CardInUse", 0, "register", True)],
                 [(f["entry_point"], f["run"], f["kind"],
                   f["message"].startswith("Zel_CardInUse changed EBX: before 0x"))
                  for f in faults])
    return p


def release_rows():
    in_use = FAST + "card_in_use=1\n"
    breaks = ["--dll", "{variant:breaks_state}"]
    at_end = FAST + "fault_state=Zel_CardInUse:ebx\n"
    return [
        Case("card in use: kept, the release noted as not checked", JUNIT, 0, scenario=in_use,
             check=kept_unchecked),
        Case("card in use: kept, JSON", ["--json"], 0, scenario=in_use, check=kept_unchecked_json),
        Case("card in use, --release-anyway: released", ["--release-anyway"] + JUNIT, 0,
             scenario=in_use, check=released_anyway),
        Case("card in use, --release-anyway: released, JSON", ["--release-anyway", "--json"], 0,
             scenario=in_use, check=released_anyway_json),
        Case("card in use, --release-anyway: the detach's crash is seen", ["--release-anyway"], 7,
             scenario=in_use + "crash_detach=write\n", check=detach_checked),
        Case("a fault in the shutdown question is at the end", breaks + JUNIT, 3, scenario=at_end,
             check=fault_at_the_end),
        Case("a fault in the shutdown question is at the end, JSON", breaks + ["--json"], 3,
             scenario=at_end, check=fault_at_the_end_json),
    ]


def main():
    base.parse_options()
    return base.run_cases(with_variants(binding_rows() + alignment_rows() + out_parameter_rows() +
                                             release_rows()))


if __name__ == "__main__":
    sys.exit(main())
