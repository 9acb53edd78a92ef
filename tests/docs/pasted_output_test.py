#!/usr/bin/env python3
"""The docs' pasted outputs, run again: every indented block that follows a
line `<!-- pasted -->` in README.md and docs/*.md is a transcript. Its lines
that begin with `$ ` are commands (`$ #` a comment), run one by one with
bash from a folder that stands for the checkout (its cmake/ and sim/, and
build/win32 for the build under test; one folder for a document, its
blocks run in order); the lines after a command are what
it printed, stdout and stderr together. A line `...` (indented or not)
stands for any lines,
none included. Before they are compared, the output and the pasted text
have their times, durations, memory figures, code offsets and the
checkout's path masked alike.

Usage: pasted_output_test.py --source DIR --build WIN32_BUILD [--show]
  --show  print each command's output (the checkout's path as <checkout>),
          to paste
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

MARKER = "<!-- pasted -->"
ELLIPSIS = "..."

# (pattern, replacement): what differs from run to run or machine to machine.
MASKS = [
    (re.compile(r"; result (-?\d+); \d+ us$"), r"; result \1; N us"),
    (re.compile(r"^(\s+Zel_\w+)((\s+\d+){6})$"), r"\1 N N N N N N"),
    (re.compile(r"took [\d.]+ ms"), "took N ms"),
    (re.compile(r"runs in [\d.]+ s of"), "runs in N s of"),
    (re.compile(r"(ZELDRVR\.DLL|kernelbase\.dll)\+0x[0-9A-F]+"), r"\1+0xN"),
    (re.compile(r'\b(time|timestamp|hostname)="[^"]*"'), r'\1="N"'),
    (re.compile(r"^# recorded .* UTC by"), "# recorded N UTC by"),
    (re.compile(r"\b\d{1,3}(,\d{3})+\b"), "N"),
    (re.compile(r"\b\d+ (before run|after it|after run)"), r"N \1"),
    (re.compile(r"\b\d+ bytes, version"), "N bytes, version"),
    # The fill pattern's seed comes from the clock unless --seed gives it.
    (re.compile(r"fill pattern seed \d+ \(--seed \d+ fills alike\)"),
     "fill pattern seed N (--seed N fills alike)"),
    (re.compile(r'"pattern_seed": \d+'), '"pattern_seed": N'),
    # Private memory may grow by a page within a run of a driver that leaks
    # nothing (the heap's own growth): how many runs it grew in varies.
    (re.compile(r"^(\s+private memory .*grew within )\d+"), r"\1N"),
]


# The library's load and release are named among the slow calls when they
# take longer than --slow, which depends on how busy the machine is.
SLOW_STEP = re.compile(r"^\s+the library's (load|release) \(.*\) took [\d.]+ ms$")


def masked(line, checkout):
    line = line.replace("Z:" + checkout.replace("/", "\\"), "Z:<checkout>")
    line = line.replace(checkout, "<checkout>")
    for pattern, replacement in MASKS:
        line = pattern.sub(replacement, line)
    return line.rstrip()


def pasted_blocks(path):
    """(line number, [lines]) of each marked block, its indent taken off."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks = []
    for index, line in enumerate(lines):
        if line.strip() != MARKER:
            continue
        start = index + 1
        while start < len(lines) and not lines[start].strip():
            start += 1
        end = start
        while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
            end += 1
        block = [l[4:] for l in lines[start:end]]
        while block and not block[-1].strip():
            block.pop()
        blocks.append((start + 1, block))
    return blocks


def commands(block):
    """(command, [expected lines]) of a transcript."""
    found = []
    for line in block:
        if line.startswith("$ "):
            found.append((line[2:], []))
        elif found:
            found[-1][1].append(line)
        elif line.strip():
            raise ValueError(f"output before the first command: {line!r}")
    result = []
    for command, expected in found:
        while expected and not expected[-1].strip():
            expected.pop()
        if not command.startswith("#"):
            result.append((command, expected))
    return result


def matches(expected, actual):
    """True when actual is expected, each `...` standing for any lines."""
    parts, part = [], []
    for line in expected:
        if line.strip() == ELLIPSIS:
            parts.append(part)
            part = []
        else:
            part.append(line)
    parts.append(part)
    if len(parts) == 1:
        return expected == actual
    first, last, middle = parts[0], parts[-1], parts[1:-1]
    if actual[:len(first)] != first:
        return False
    at = len(first)
    for part in middle:
        found = next((i for i in range(at, len(actual) - len(part) + 1)
                      if actual[i:i + len(part)] == part), None)
        if found is None:
            return False
        at = found + len(part)
    return len(actual) - at >= len(last) and (not last or actual[-len(last):] == last)


def checkout_folder(source, build):
    """A folder that stands for the checkout: the docs' commands write into
    its build/, never into the real one."""
    folder = tempfile.mkdtemp(prefix="zel-docs-")
    os.symlink(os.path.join(source, "cmake"), os.path.join(folder, "cmake"))
    os.symlink(os.path.join(source, "sim"), os.path.join(folder, "sim"))
    os.mkdir(os.path.join(folder, "build"))
    os.symlink(build, os.path.join(folder, "build", "win32"))
    return folder


def decoded(line):
    """A line as the docs show it: UTF-8 (the JUnit file), else Windows-1252
    (zelcheck's console output)."""
    try:
        return line.decode("utf-8")
    except UnicodeDecodeError:
        return line.decode("cp1252", errors="backslashreplace")


def run(command, folder, previous):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZELSIM")}
    process = subprocess.run(["bash", "-c", f"(exit {previous}); {command}"], cwd=folder,
                             env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=300)
    lines = [decoded(line) for line in process.stdout.replace(b"\r\n", b"\n").split(b"\n")]
    while lines and not lines[-1].strip():
        lines.pop()
    return process.returncode, lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--show", action="store_true")
    options = parser.parse_args()
    source = os.path.realpath(options.source)
    docs = [os.path.join(source, "README.md")] + sorted(
        os.path.join(source, "docs", name) for name in os.listdir(os.path.join(source, "docs"))
        if name.endswith(".md"))
    checked = failed = 0
    for path in docs:
        # One folder for a document's blocks, run in order: a later block
        # may use a file that an earlier one wrote, as a reader would.
        folder = checkout_folder(source, os.path.realpath(options.build))
        for line_number, block in pasted_blocks(path):
            previous = 0
            for command, expected in commands(block):
                previous, actual = run(command, folder, previous)
                got = [masked(l, folder) for l in actual if not SLOW_STEP.match(l)]
                want = [masked(l, folder) for l in expected]
                where = f"{os.path.relpath(path, source)}:{line_number}: $ {command}"
                checked += 1
                if options.show:
                    print(f"== {where}\n" + "\n".join(
                        l.replace("Z:" + folder.replace("/", "\\"), "Z:<checkout>")
                        .replace(folder, "<checkout>") for l in actual))
                if matches(want, got):
                    print(f"ok   {where}")
                    continue
                failed += 1
                print(f"FAIL {where}\n  pasted:\n" + "".join(f"    {l}\n" for l in want) +
                      "  printed (masked):\n" + "".join(f"    {l}\n" for l in got))
        shutil.rmtree(folder)
    print(f"{checked - failed} of {checked} pasted commands print what the docs show")
    if checked == 0:
        print("no pasted block found: the marker is " + MARKER)
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
