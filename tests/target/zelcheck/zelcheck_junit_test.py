#!/usr/bin/env python3
"""zelcheck.exe --junit under Wine: the XML it writes is parsed (xml.etree,
which refuses anything that is not well-formed XML 1.0) and checked against
the element and attribute structure of the JUnit schema that CI servers
read; then each row checks which test cases fail, err or are skipped, with
which type and message, also when a hang or a contract fault ends the run.

Usage: zelcheck_junit_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner (several at a time; each
failing row is named with what was expected and what came).
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, HEALTHY, Case, expect_equal, expect_in  # noqa: E402

ENTRY_POINTS = base.ENTRY_POINTS
KINDS_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                            "tools", "zelcheck", "guard", "contract_faults.h")


def contract_kind_rows():
    """The rows of ZEL_CONTRACT_KINDS as the source writes them: (JSON name,
    KindFault or KindNote), in order."""
    with open(KINDS_HEADER) as header:
        text = header.read()
    rows = re.findall(r'X\(Contract\w+, "(\w+)", (KindFault|KindNote), Kind\w+,', text)
    if not rows:
        raise SystemExit("no ZEL_CONTRACT_KINDS rows in " + KINDS_HEADER)
    return rows


# The contract cases, one per kind but a growth (the leak check's cases tell it).
CONTRACT_KINDS = [name for name, _ in contract_kind_rows() if name != "resource_growth"]
REPORT = "report.xml"
JUNIT = ["--junit", "{case}\\" + REPORT]

# --- the schema ---------------------------------------------------------------
# The JUnit schema as the common CI servers read it (the widely used
# junit-10 schema): each element's attributes and their types, the
# attributes zelcheck promises (stricter than the schema, which requires
# only a suite's name and tests and a case's name), and its children in
# order, each with its least and most count (None: unbounded). "text": the
# element holds text. testsuites has no skipped attribute in that schema;
# the suite inside has it.
DECIMAL = re.compile(r"\d+(\.\d+)?")
COUNT = re.compile(r"\d+")
TIMESTAMP = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d")
ANY = re.compile(r"(?s).*")

SCHEMA = {
    "testsuites": {
        "attributes": {"name": ANY, "time": DECIMAL, "tests": COUNT, "failures": COUNT,
                       "disabled": COUNT, "errors": COUNT},
        "promised": ["name", "tests", "failures", "errors", "time"],
        "children": [("testsuite", 1, None)]},
    "testsuite": {
        "attributes": {"name": ANY, "tests": COUNT, "failures": COUNT, "errors": COUNT,
                       "time": DECIMAL, "disabled": COUNT, "skipped": COUNT,
                       "timestamp": TIMESTAMP, "hostname": ANY, "id": ANY, "package": ANY,
                       "file": ANY, "log": ANY, "url": ANY, "version": ANY},
        "promised": ["name", "tests", "failures", "errors", "skipped", "time", "timestamp",
                     "hostname"],
        "children": [("properties", 0, 1), ("testcase", 0, None), ("system-out", 0, 1),
                     ("system-err", 0, 1)]},
    "properties": {"attributes": {}, "promised": [], "children": [("property", 1, None)]},
    "property": {"attributes": {"name": ANY, "value": ANY}, "promised": ["name", "value"],
                 "children": []},
    "testcase": {
        "attributes": {"name": ANY, "assertions": ANY, "time": DECIMAL, "classname": ANY,
                       "status": ANY},
        "promised": ["classname", "name", "time"],
        "children": [("skipped", 0, 1), ("error", 0, None), ("failure", 0, None),
                     ("system-out", 0, None), ("system-err", 0, None)]},
    "skipped": {"attributes": {"message": ANY}, "promised": ["message"], "children": [],
                "text": True},
    "error": {"attributes": {"message": ANY, "type": ANY}, "promised": ["message", "type"],
              "children": [], "text": True},
    "failure": {"attributes": {"message": ANY, "type": ANY}, "promised": ["message", "type"],
                "children": [], "text": True},
    "system-out": {"attributes": {}, "promised": [], "children": [], "text": True},
    "system-err": {"attributes": {}, "promised": [], "children": [], "text": True},
}


def schema_problems(element, where=""):
    """Every way element and what it holds leave the schema."""
    where = f"{where}/{element.tag}"
    rule = SCHEMA.get(element.tag)
    if rule is None:
        return [f"{where}: no such element in the schema"]
    p = []
    for name, value in element.attrib.items():
        kind = rule["attributes"].get(name)
        if kind is None:
            p.append(f"{where}: attribute {name} is not in the schema")
        elif not kind.fullmatch(value):
            p.append(f"{where}: {name}={value!r} is not of its type")
    for name in rule["promised"]:
        if name not in element.attrib:
            p.append(f"{where}: attribute {name} missing")
    if not rule.get("text") and (element.text or "").strip():
        p.append(f"{where}: holds text {element.text[:40]!r}")
    p += sequence_problems(rule["children"], [child.tag for child in element], where)
    for child in element:
        if (child.tail or "").strip():
            p.append(f"{where}: text after {child.tag}")
        p += schema_problems(child, where)
    return p


def sequence_problems(allowed, tags, where):
    """The children's tags against the schema's sequence of (tag, least, most)."""
    at = 0
    for tag, least, most in allowed:
        count = 0
        while at < len(tags) and tags[at] == tag:
            at, count = at + 1, count + 1
        if count < least or (most is not None and count > most):
            return [f"{where}: {count} {tag} where the schema allows {least} to {most}"]
    return [] if at == len(tags) else [f"{where}: {tags[at]} out of the schema's order"]


def count_problems(suites):
    """The counts on both elements against the cases they hold."""
    p = []
    totals = {"tests": 0, "failures": 0, "errors": 0}
    for suite in suites.findall("testsuite"):
        cases = suite.findall("testcase")
        got = {"tests": len(cases),
               "failures": sum(1 for c in cases if c.find("failure") is not None
                               and c.find("error") is None),
               "errors": sum(1 for c in cases if c.find("error") is not None),
               "skipped": sum(1 for c in cases if c.find("skipped") is not None)}
        for name, value in got.items():
            expect_equal(p, f"testsuite {name}", str(value), suite.get(name))
            totals[name] = totals.get(name, 0) + value
        for c in cases:
            if c.find("error") is not None and c.find("failure") is not None:
                p.append(f"case {c.get('name')} holds an error and failures")
        case_time = sum(float(c.get("time", "0")) for c in cases)
        if case_time > float(suite.get("time", "0")) + 1e-6:
            p.append(f"cases take {case_time} s, more than the suite's {suite.get('time')} s")
    for name in ("tests", "failures", "errors"):
        expect_equal(p, f"testsuites {name}", str(totals[name]), suites.get(name))
    expect_equal(p, "suite and suites time", suites.findall("testsuite")[0].get("time"),
                 suites.get("time"))
    return p


# --- reading the report --------------------------------------------------------

def junit(o):
    """The parsed report: (root element, problems found in its form)."""
    path = os.path.join(o.case_dir, REPORT)
    if not os.path.exists(path):
        return None, ["no JUnit report written"]
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'):
        return None, [f"the report starts {data[:60]!r}"]
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        return None, [f"the report is not well-formed XML: {error}"]
    if root.tag != "testsuites":
        return None, [f"the root element is {root.tag}"]
    form = schema_problems(root)
    return root, form or count_problems(root)


def outcome(case):
    """'passed', 'skipped: why', 'failed: type,type' or 'error: type'."""
    skipped = case.find("skipped")
    if skipped is not None:
        return "skipped: " + skipped.get("message")
    for kind, word in (("error", "error"), ("failure", "failed")):
        problems = case.findall(kind)
        if problems:
            return word + ": " + ",".join(e.get("type") for e in problems)
    return "passed"


def cases_of(root):
    return [(c.get("classname"), c.get("name"), outcome(c)) for c in root.iter("testcase")]


def find_case(root, name, classname=None):
    for c in root.iter("testcase"):
        if c.get("name") == name and classname in (None, c.get("classname")):
            return c
    return None


def report_check(expected_cases, *more):
    """The report is well-formed and of the schema; its cases are exactly
    expected_cases (a list of (classname, name, outcome)); then each of more
    (root, o) -> problems."""
    def check(o):
        root, p = junit(o)
        if root is None:
            return p
        got = cases_of(root)
        if got != expected_cases:
            lines = []
            for i in range(max(len(got), len(expected_cases))):
                e = expected_cases[i] if i < len(expected_cases) else None
                g = got[i] if i < len(got) else None
                if e != g:
                    lines.append(f"      case {i + 1}: expected {e!r}\n"
                                 f"               got      {g!r}")
            p.append("cases:\n" + "\n".join(lines))
        for extra in more:
            p += extra(root, o)
        return p
    return check


# --- the cases a report should hold ---------------------------------------------

def binding_cases(missing=(), loaded=True):
    if not loaded:
        return [("zelcheck.binding", "library", "failed: not_loaded")] + [
            ("zelcheck.binding", n, "skipped: the library did not load") for n in ENTRY_POINTS]
    return [("zelcheck.binding", "library", "passed")] + [
        ("zelcheck.binding", n, "failed: missing_entry_point" if n in missing else "passed")
        for n in ENTRY_POINTS]


def contract_cases(failed=None, skip_all=None, no_contract=False):
    failed = failed or {}
    rows = []
    for kind in CONTRACT_KINDS:
        if skip_all:
            result = "skipped: " + skip_all
        elif no_contract and kind != "calling_convention":
            result = "skipped: --no-contract: only the stack pointer is checked"
        else:
            result = failed.get(kind, "passed")
        rows.append(("zelcheck.contract", kind, result))
    return rows


# Under Wine GetGuiResources counts nothing, and the sim loads no user32.dll.
GUI_NOT_COUNTED = "not counted: user32.dll, which counts them, is not loaded"


def resource_cases(runs):
    """The leak check's cases after a healthy run of runs runs: one run
    counts nothing, two are too few to judge, GDI and USER are not counted."""
    names = ["handles", "private memory", "GDI objects", "USER objects"]
    if runs <= 1:
        return [("zelcheck.resources", n, "skipped: one run: counted only across runs")
                for n in names]
    judged = "passed" if runs >= 3 else "skipped: too few runs to judge: 3 or more are needed"
    return [("zelcheck.resources", n, judged) for n in names[:2]] + [
        ("zelcheck.resources", n, "skipped: " + GUI_NOT_COUNTED) for n in names[2:]]


def run_cases(outcomes, expected=False):
    """outcomes: the outcome of run 1, 2, ... in order."""
    rows = []
    for run, result in enumerate(outcomes, 1):
        name = f"run {run}" + (" against run 1" if run > 1 else
                               " against the expectation" if expected else "")
        rows.append(("zelcheck.runs", name, result))
    return rows


def shutdown_cases(card_in_use="passed", release="passed"):
    return [("zelcheck.shutdown", "Zel_CardInUse", card_in_use),
            ("zelcheck.shutdown", "release", release)]


NOT_ANSWERED = "skipped: the shutdown question was not answered"


def healthy_cases(runs):
    return (binding_cases() + contract_cases() + resource_cases(runs) +
            run_cases(["passed"] * runs) + shutdown_cases())


# --- checks of what the cases say --------------------------------------------------

def system_out_is_stdout(root, o):
    """The suite's system-out is the text report, as printed without --json."""
    p = []
    text = root.find("testsuite").find("system-out").text
    expect_equal(p, "system-out is the text report", o.out, text)
    return p


def system_out_has(*parts):
    def check(root, o):
        p = []
        text = root.find("testsuite").find("system-out").text or ""
        for part in parts:
            expect_in(p, text, part, "the suite's system-out")
        return p
    return check


def problem(case_name, kind, message, *in_text, classname=None):
    """The case's first failure or error (kind) has message (a regex) and
    its text holds each of in_text."""
    def check(root, o):
        p = []
        case = find_case(root, case_name, classname)
        element = case.find(kind) if case is not None else None
        if element is None:
            return [f"{case_name}: no {kind}"]
        if not re.fullmatch(message, element.get("message")):
            p.append(f"{case_name} {kind} message:\n      expected {message!r}\n"
                     f"      got      {element.get('message')!r}")
        for part in in_text:
            expect_in(p, element.text or "", part, f"the text of {case_name}'s {kind}")
        return p
    return check


def properties(**expected):
    def check(root, o):
        p = []
        got = {e.get("name"): e.get("value") for e in root.iter("property")}
        for name, value in expected.items():
            expect_equal(p, f"property {name}", value, got.get(name))
        return p
    return check


def one_case_per_run(root, o):
    """A soak: as many run cases as runs made, each named by its run."""
    p = []
    runs = int({e.get("name"): e.get("value") for e in root.iter("property")}["runs"])
    names = [c.get("name") for c in root.iter("testcase") if c.get("classname") == "zelcheck.runs"]
    expect_equal(p, "run cases", ["run 1"] + [f"run {n} against run 1" for n in range(2, runs + 1)],
                 names)
    if runs < 2:
        p.append(f"a soak of one second made {runs} run")
    return p


def run_times_measured(root, o):
    """Each run's time is its own: the sim's 50 ms in Zel_DLLDelay shows."""
    p = []
    for c in root.iter("testcase"):
        if c.get("classname") == "zelcheck.runs" and not 0.05 <= float(c.get("time")):
            p.append(f"{c.get('name')} took {c.get('time')} s")
    return p


def unwritable(o):
    p = []
    expect_equal(p, "stderr", 1, len(o.err.splitlines()))
    expect_in(p, o.err, "zelcheck: cannot write the JUnit report ", "stderr")
    expect_in(p, o.err, "no such folder\\report.xml: Path not found (error 3)\n", "stderr")
    expect_equal(p, "stdout", "", o.out)
    expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
    return p


CONTROL_VERSION = "version=hex:01 1F 0B 80 3C 26 22 0D 41 E9 00\n"
# What the line shows after the parse: the control bytes as the text report
# prints them (\xNN), the rest as Windows-1252 means it. (The control
# pictures for what XML cannot carry are the unit test's.)
CONTROL_SHOWN = "DLL Version = \\x01\\x1F\\x0B\u20ac<&\"\\x0DA\u00e9"


def rows():
    variant = base.variant
    healthy = "\n".join(HEALTHY) + "\n"
    hung_init = ("Zel_Init\\(OnlineTable=\\[1\\*50\\] CardHandle=1\\) at C900 has not returned "
                 "after 1 s")
    cdecl = re.escape(base.CDECL_TEST)
    return [
        Case("healthy, three runs: every case passes; system-out is the text report",
             ["--repeat", "3"] + JUNIT, 0, scenario="delay_ms=50\n",
             check=report_check(healthy_cases(3), system_out_is_stdout, run_times_measured,
                                properties(runs="3", exit_code="0", start_address="C800"))),
        Case("--json on stdout, the report beside it", ["--json", "--repeat", "2"] + JUNIT, 0,
             scenario=FAST,
             check=lambda o: report_check(healthy_cases(2), system_out_has(
                 "== binding\n", "== report\n" + "\n".join(HEALTHY) + "\n"))(o) +
             ([] if o.json()["exit_code"] == 0 else ["stdout is not the JSON report"])),
        Case("runs that differ: a failure on each, the diff as its text",
             ["--repeat", "3"] + JUNIT, 1, scenario=base.RUNS_SCENARIO,
             check=report_check(
                 binding_cases() + contract_cases() + resource_cases(3) +
                 run_cases(["passed", "failed: differs", "failed: differs"]) + shutdown_cases(),
                 problem("run 2 against run 1", "failure", "run 2 differs from run 1",
                         "--- run 1\n+++ run 2\n", "-Chan1=1.5, Sig=0,\n+Chan1=-2.25, Sig=0,\n"))),
        Case("the expectation differs; its file's name escaped in the message",
             ["--expect", "{case}\\a&b 'c'.txt"] + JUNIT, 1,
             files={"a&b 'c'.txt": healthy.replace("Chan1=1.5", "Chan1=2.5")},
             check=report_check(
                 binding_cases() + contract_cases() + resource_cases(1) +
                 run_cases(["failed: differs"], expected=True) + shutdown_cases(),
                 problem("run 1 against the expectation", "failure",
                         r"run 1 differs from the expectation \(.*\\a&b 'c'\.txt\)",
                         "-Chan1=2.5, Sig=0,\n+Chan1=1.5, Sig=0,\n"))),
        Case("no card: run 1 did not get through", JUNIT, 5,
             scenario=FAST + "connect_fails=all\n",
             check=report_check(
                 binding_cases() + contract_cases() + resource_cases(1) +
                 run_cases(["failed: did_not_get_through"]) + shutdown_cases(),
                 problem("run 1", "failure", 'run 1 did not get through: the report says '
                         '"ERROR - Could Not Locate ZEL Adaptor Card"',
                         "ERROR - Could Not Locate ZEL Adaptor Card\n"))),
        Case("Zel_Init hangs: written as the watchdog ends the process",
             ["--timeout", "1"] + JUNIT, 6,
             scenario=FAST + "card_address=C900\nhang=Zel_Init:2\n",
             check=report_check(
                 binding_cases() + contract_cases() + resource_cases(1) +
                 run_cases(["error: hung_call"]) +
                 shutdown_cases("skipped: not asked: a driver call has not returned",
                                NOT_ANSWERED),
                 problem("run 1", "error", hung_init, "the call: Zel_Init(",
                         "the report:\n" + HEALTHY[0] + "\n"),
                 properties(exit_code="6"), system_out_is_stdout)),
        Case("Zel_Connect hangs: the text report as printed, the open attempt closed",
             ["--timeout", "1"] + JUNIT, 6,
             scenario=FAST + "card_address=C900\nhang=Zel_Connect:2\n",
             check=report_check(
                 binding_cases() + contract_cases() + resource_cases(1) +
                 run_cases(["error: hung_call"]) +
                 shutdown_cases("skipped: not asked: a driver call has not returned",
                                NOT_ANSWERED),
                 system_out_has("  C900  (Zel_Connect has not returned)\n"),
                 system_out_is_stdout)),
        Case("an exception in run 2 of 3: that run errs, nothing is asked after it",
             ["--repeat", "3"] + JUNIT, 7, scenario=FAST + "crash=Zel_Numeric:2:write\n",
             check=report_check(
                 binding_cases() + contract_cases() + resource_cases(2) +
                 run_cases(["passed", "error: exception"]) +
                 shutdown_cases("skipped: not asked: an exception stopped the runs",
                                NOT_ANSWERED),
                 problem("run 2 against run 1", "error",
                         r"run 2, call 8, Zel_Numeric\(.*\) at C800 raised exception 0xC0000005 "
                         r"\(access violation\) at ZELDRVR\.DLL\+0x[0-9A-F]+, writing address "
                         r"0x00000000", "the call: Zel_Numeric(UnitAddress=3 Stream=0"))),
        Case("an exception in DllMain as the library loads: the library's case errs",
             JUNIT, 7, scenario=FAST + "crash_attach=write\n",
             check=report_check(
                 [("zelcheck.binding", "library", "error: exception")] +
                 binding_cases(loaded=False)[1:] +
                 contract_cases(skip_all="no driver call was made") + resource_cases(1) +
                 run_cases(["skipped: binding failed: no run was made"]) +
                 shutdown_cases("skipped: not asked: the library did not load", NOT_ANSWERED),
                 problem("library", "error", r"the driver's DllMain raised exception 0xC0000005 "
                         r".* as the library was loaded.*"))),
        Case("an exception in DllMain as the library is released: the release errs",
             JUNIT, 7, scenario=FAST + "crash_detach=write\n",
             check=report_check(
                 healthy_cases(1)[:-1] + [("zelcheck.shutdown", "release", "error: exception")],
                 problem("release", "error", r".* as the library was released \(FreeLibrary\).*"))),
        Case("--unit all: each unit's counts and runs, named by unit; the text as printed",
             ["--unit", "all", "--repeat", "3"] + JUNIT, 0, scenario=FAST + "online=3,7\n",
             check=report_check(
                 binding_cases() + contract_cases() +
                 [(c, f"unit {u}, " + n, r) for u in (3, 7) for c, n, r in resource_cases(3)] +
                 [(c, f"unit {u}, " + n, r) for u in (3, 7)
                  for c, n, r in run_cases(["passed"] * 3)] + shutdown_cases(),
                 system_out_is_stdout, properties(runs="6"))),
        Case("a soak of a second: a case for every run it made",
             ["--duration", "1s"] + JUNIT, 0, scenario=FAST, check=lambda o: (
                 lambda root, p: p + (one_case_per_run(root, o) if root is not None else []))(
                 *junit(o))),
        Case("the shutdown question hangs", ["--timeout", "1"] + JUNIT, 6,
             scenario=FAST + "hang=Zel_CardInUse\n",
             check=report_check(
                 healthy_cases(1)[:-2] + shutdown_cases("error: hung_call", NOT_ANSWERED),
                 problem("Zel_CardInUse", "error", r"Zel_CardInUse\(\) has not returned after 1 s",
                         "the call: Zel_CardInUse() has not returned",
                         classname="zelcheck.shutdown"))),
        Case("Zel_Test built __cdecl: the check fails, the run errs, nothing more is asked",
             ["--dll", variant("wrong_convention"), "--repeat", "3"] + JUNIT, 3,
             check=report_check(
                 binding_cases() +
                 contract_cases({"calling_convention": "failed: calling_convention"}) +
                 resource_cases(2) + run_cases(["error: stopped"]) +
                 shutdown_cases("skipped: not asked: a contract fault stopped the runs",
                                NOT_ANSWERED),
                 problem("calling_convention", "failure", "run 1, call 5, " + cdecl,
                         "the call: Zel_Test(UnitAddress=3 Stream=3 CardHandle=1)",
                         "the run stopped there"),
                 problem("run 1", "error", "run 1 stopped at call 5 by a contract fault: " +
                         cdecl))),
        Case("Zel_Numeric leaves EBX changed: a failure, the run ends and is the last",
             ["--dll", variant("breaks_state"), "--repeat", "2"] + JUNIT, 3,
             scenario=FAST + "fault_state=Zel_Numeric:ebx\n",
             check=report_check(
                 binding_cases() + contract_cases({"register": "failed: register"}) +
                 resource_cases(2) + run_cases(["passed"]) + shutdown_cases(),
                 problem("register", "failure",
                         r"run 1, call 8, Zel_Numeric changed EBX: before 0x[0-9A-F]{8}, "
                         r"after 0x5A5A5A5A",
                         "EBX: before 0x", "the call: Zel_Numeric(UnitAddress=3 Stream=0 "
                         "Count=20 CardHandle=1) wrote "))),
        Case("a version text without its zero: the contract case fails, as the exit code says",
             JUNIT, 3,
             scenario=open(os.path.join(base.SCENARIOS, "unterminated_version.scn")).read() +
             "delay_ms=0\n",
             check=report_check(
                 binding_cases() +
                 contract_cases({"unterminated_version": "failed: unterminated_version"}) +
                 resource_cases(1) + run_cases(["passed"]) + shutdown_cases(),
                 problem("unterminated_version", "failure", r"run 1, call \d+, Zel_DLLVersion.*"))),
        Case("--no-contract: the checks left out are skipped",
             ["--no-contract", "--repeat", "2"] + JUNIT, 0, scenario=FAST,
             check=report_check(binding_cases() + contract_cases(no_contract=True) +
                                resource_cases(2) + run_cases(["passed", "passed"]) +
                                shutdown_cases())),
        Case("a driver that imports a missing library: why, and nothing else ran",
             ["--dll", variant("missing_import")] + JUNIT, 2,
             check=report_check(
                 binding_cases(loaded=False) +
                 contract_cases(skip_all="no driver call was made") + resource_cases(1) +
                 run_cases(["skipped: binding failed: no run was made"]) +
                 shutdown_cases("skipped: not asked: the library did not load", NOT_ANSWERED),
                 problem("library", "failure",
                         r".*missing_import\\ZELDRVR\.DLL \(path as given\) could not be "
                         r"loaded: error 126 .*", "    ZELHWIO.DLL: NOT FOUND\n"))),
        Case("decorated names: each entry point fails with what the library exports",
             ["--dll", variant("decorated")] + JUNIT, 2,
             check=report_check(
                 binding_cases(missing=ENTRY_POINTS) +
                 contract_cases(skip_all="no driver call was made") + resource_cases(1) +
                 run_cases(["skipped: binding failed: no run was made"]) +
                 shutdown_cases("skipped: not asked: binding stopped before Zel_CardInUse, "
                                "as zeltest's does", NOT_ANSWERED),
                 problem("Zel_Tx", "failure",
                         re.escape("Zel_Tx is not exported; the library exports _Zel_Tx@20")))),
        Case("control bytes in a driver text: shown escaped, as stdout shows them",
             JUNIT, 0, scenario=FAST + CONTROL_VERSION,
             check=report_check(healthy_cases(1), system_out_has(CONTROL_SHOWN + "\n"))),
        Case("the card in use at the end: zeltest would keep the library", JUNIT, 0,
             scenario=FAST + "card_in_use=1\n",
             check=report_check(healthy_cases(1)[:-1] + [(
                 "zelcheck.shutdown", "release",
                 "skipped: the card is in use: zeltest would keep the library loaded")])),
        Case("--junit into a folder that does not exist: bad usage, before the driver loads",
             ["--junit", "{case}\\no such folder\\" + REPORT], 4, check=unwritable),
    ]


def main():
    base.parse_options()
    return base.run_cases(rows())


if __name__ == "__main__":
    sys.exit(main())
