#!/usr/bin/env python3
"""The references say what zelcheck.exe does: the synopsis, the options and
the exit codes of docs/zelcheck.md and of the package's README.txt against
`zelcheck --help`, and the table of contract findings in docs/zelcheck.md
against ZEL_CONTRACT_KINDS in the source.

Usage: zelcheck_docs_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

Through zelcheck_exe_test's runner; each row names what a text lacks or
holds beyond the help.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
import zelcheck_junit_test as junit  # noqa: E402
from zelcheck_exe_test import Case, expect_equal  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
REFERENCE = os.path.join(SOURCE, "docs", "zelcheck.md")
PACKAGE_README = os.path.join(SOURCE, "release", "README.txt.in")
SYNOPSIS_WORD = re.compile(r"\[(--[a-z-]+(?: [^\]]+)?)\]")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def block_from(text, start):
    """The lines of text from the first that starts with start, up to a blank line."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.startswith(start):
            block = []
            for later in lines[i:]:
                if not later.strip():
                    break
                block.append(later)
            return "\n".join(block)
    return ""


def order_of(text, lead):
    """The codes in the sentence that begins with lead: "7, 2, 6, 3, 5 and 1"."""
    match = re.search(re.escape(lead) + r"([\d,\sand]+)", text)
    return re.findall(r"\d", match.group(1)) if match else []


class Help:
    """What --help says: the synopsis' words, the options it explains, the
    exit codes in order and the order when several apply."""

    def __init__(self, text):
        self.synopsis = SYNOPSIS_WORD.findall(block_from(text, "usage: zelcheck "))
        options = text.split("\n\n")[2] if text.count("\n\n") >= 3 else ""
        self.options = sorted({m.group(1) for m in re.finditer(r"^  (--[a-z-]+)", options, re.M)})
        codes = text.split("exit codes", 1)[-1]
        self.codes = re.findall(r"^  (\d)  ", codes, re.M)
        self.order = order_of(text, "when several apply, the first of ")


def between(text, start, end):
    """The part of text after start and before end that follows it."""
    after = text.split(start, 1)[1] if start in text else ""
    return after.split(end, 1)[0]


def against_help(reference, synopsis_start, options_end, option_pattern, codes_pattern,
                 codes_after, order_lead):
    def check(o):
        p = []
        shown = Help(o.out)
        if not (shown.synopsis and shown.options and shown.codes and shown.order):
            return ["--help did not parse: " + repr(o.out[:200])]
        text = read(reference)
        name = os.path.relpath(reference, SOURCE)
        expect_equal(p, f"{name}: the synopsis", shown.synopsis,
                     SYNOPSIS_WORD.findall(block_from(text, synopsis_start)))
        explained = sorted(set(re.findall(option_pattern,
                                          between(text, synopsis_start, options_end), re.M)))
        expect_equal(p, f"{name}: the options explained", shown.options, explained)
        expect_equal(p, f"{name}: the exit codes", shown.codes,
                     re.findall(codes_pattern, between(text, codes_after, order_lead), re.M))
        expect_equal(p, f"{name}: the order when several apply", shown.order,
                     order_of(text, order_lead))
        return p
    return check


def contract_table(o):
    """Each row of the reference's table of findings is a kind of the source's
    table, fault or note and stopping the run or not as the source says."""
    p = []
    rows = re.findall(r"^\| [^|]+ \| `(\w+)` \| (fault|note) \| (stops at the call|goes on)",
                      read(REFERENCE), re.M)
    documented = {name: (severity, run) for name, severity, run in rows}
    source = {}
    with open(junit.KINDS_HEADER) as header:
        for name, severity, run in re.findall(
                r'X\(Contract\w+, "(\w+)", (KindFault|KindNote), (KindStopsRun|KindGoesOn),',
                header.read()):
            source[name] = ("fault" if severity == "KindFault" else "note",
                            "stops at the call" if run == "KindStopsRun" else "goes on")
    expect_equal(p, "one row per kind", len(source), len(rows))
    expect_equal(p, "the findings' table", source, documented)
    return p


def rows():
    return [
        Case("docs/zelcheck.md: synopsis, options and exit codes as --help says", ["--help"], 0,
             check=against_help(REFERENCE, "    zelcheck [", "\n## ", r"^- `(--[a-z-]+)",
                                r"^\| (\d) \| ", "Exit codes (also in `--help`):",
                                "When several apply, the code is the first that applies of ")),
        Case("README.txt: synopsis, options and exit codes as --help says", ["--help"], 0,
             check=against_help(PACKAGE_README, "  zelcheck [", "Exit codes:", r"^  (--[a-z-]+)",
                                r"^  (\d)   ", "Exit codes:",
                                "When several apply, the code is the first that applies of ")),
        Case("docs/zelcheck.md: the findings' table as ZEL_CONTRACT_KINDS says", ["--help"], 0,
             check=contract_table),
    ]


def main():
    base.parse_options()
    return base.run_cases(rows())


if __name__ == "__main__":
    sys.exit(main())
