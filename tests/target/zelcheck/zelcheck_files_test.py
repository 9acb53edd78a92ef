#!/usr/bin/env python3
"""The files zelcheck.exe writes (--record, --junit, --write-expect) under
Wine: each whole or not at all. A path that cannot be written is refused at
the start, in one message for all three, before the driver loads and
without emptying the file there; relative paths are made full against the
folder zelcheck started in; a full disk, two zelchecks writing one path and
a run killed mid-way leave either the new file whole or the earlier one as
it was, and no temporary file; a standard output that fails is exit 4.

Usage: zelcheck_files_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The table's rows run through zelcheck_exe_test's runner; the rows that need
their own standard output, a full disk or two processes at once run after
them, each failing one named with what was expected and what came.

A full disk is a small tmpfs, mounted where the machine lets this test
mount (as root); elsewhere the process's file size limit (RLIMIT_FSIZE)
makes every write past 200 bytes fail instead, which Wine reports as a general
failure rather than a full disk.
"""

import glob
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, HEALTHY, Case, expect_equal, expect_in, windows_path  # noqa: E402

ROLES = {"--record": "the recording", "--junit": "the JUnit report",
         "--write-expect": "the expectation file"}
OLD = "the earlier file, as it was\n"
# The second driver built to move the current folder at each connect.
WANDERING = None


def temporaries(folder):
    """The temporary files zelcheck left in folder."""
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(folder, "zelcheck-*.tmp")))


def refused(option, name, reason):
    """Refused at the start: exit 4's message for the full path
    ({case}/name), nothing printed, the driver not loaded, nothing left."""
    def check(o):
        p = []
        path = windows_path(o.case_dir) + "\\" + name
        expect_equal(p, "stderr", f"zelcheck: cannot write {ROLES[option]} {path}: {reason}\n", o.err)
        expect_equal(p, "stdout", "", o.out)
        expect_equal(p, "journal (the driver is not loaded)", [], o.journal)
        expect_equal(p, "temporary files left", [], temporaries(o.case_dir))
        return p
    return check


def written(names, note_path=None, lines=HEALTHY):
    """Each file written whole (an expectation file with lines, unless
    None), nothing temporary left; with note_path the recording's note
    names it in full."""
    def check(o):
        p = []
        for name in names:
            path = os.path.join(o.case_dir, name)
            size = os.path.getsize(path) if os.path.exists(path) else None
            expect_equal(p, f"{name[-40:]} written", True, bool(size))
            if name.endswith(".txt") and size and lines is not None:
                with open(path, "rb") as f:
                    expect_equal(p, "expectation lines", lines, f.read().decode("latin-1").split("\r\n")[:-1])
            if name.endswith(".xml") and size:
                ET.parse(path)  # a whole XML file, else the check raises
        for folder, _, _ in os.walk(o.case_dir):
            expect_equal(p, f"temporary files in {folder}", [], temporaries(folder))
        if note_path:
            expect_in(p, o.err, f"zelcheck: recorded 1 run in {windows_path(o.case_dir)}\\{note_path}\n",
                      "stderr")
        return p
    return check


def unchanged(names):
    """The earlier files as they were, and nothing temporary left."""
    def check(o):
        p = []
        for name in names:
            with open(os.path.join(o.case_dir, name), encoding="latin-1") as f:
                expect_equal(p, name, OLD, f.read())
        expect_equal(p, "temporary files left", [], temporaries(o.case_dir))
        return p
    return check


def wine_prefix():
    return subprocess.check_output(["bash", "-c", 'source "$0" && printf %s "$WINEPREFIX"',
                                    base.OPTIONS.wine_env]).decode()


def not_in_windows_folder(names):
    """None of names in the Windows folder, where the wandering driver moves
    the current folder."""
    folder = os.path.join(wine_prefix(), "drive_c", "windows")
    return [f"{name} written in the Windows folder" for name in names
            if os.path.exists(os.path.join(folder, name))]


def long_folder(case_dir):
    """Two nested folders that make {case}\\<150 c>\\<130 d> about 300 characters."""
    os.makedirs(os.path.join(case_dir, "c" * 150))
    return {}


def damaged_imports(case_dir):
    """A copy of the sim whose import directory points far past the image:
    the loader faults reading it."""
    with open(base.OPTIONS.sim, "rb") as f:
        image = bytearray(f.read())
    header = struct.unpack_from("<I", image, 0x3C)[0]
    struct.pack_into("<I", image, header + 24 + 96 + 8, 0x7FFF0000)  # import directory RVA
    with open(os.path.join(case_dir, "damaged.dll"), "wb") as f:
        f.write(image)
    return {}


def loader_raised(o):
    p = []
    result = o.section("result")
    message = result[0] if result else ""
    if not re.fullmatch(r"  the system's loader raised exception 0xC0000005 \(access violation\) at "
                        r"ntdll\.dll\+0x[0-9A-F]+, reading address 0x[0-9A-F]{8}, as the library "
                        r"was loaded: the library's headers or import table may be damaged", message):
        p.append(f"result's message: {message!r}")
    return p


def rows():
    long_name = "a" * 300
    deep = "c" * 150 + "\\" + "d" * 130
    table = []
    for option in ROLES:
        table += [
            Case(f"{option} into a folder that does not exist", [option, "{case}\\none\\f"], 4,
                 scenario=FAST, check=refused(option, "none\\f", "Path not found (error 3)")),
            Case(f"{option} naming a folder", [option, "{case}\\folder"], 4, scenario=FAST,
                 setup=lambda d: os.makedirs(os.path.join(d, "folder")) or {},
                 check=refused(option, "folder", "it is a folder")),
            # Wine finds no such file where Windows says the name is too long;
            # either way the system's words, the same for the three.
            Case(f"{option} with a 300-character name", [option, "{case}\\" + long_name], 4,
                 scenario=FAST, check=refused(option, long_name, "File not found (error 2)")),
            Case(f"{option} into a path of 300 characters: written",
                 [option, "{case}\\" + deep], 0, scenario=FAST, setup=long_folder,
                 check=written([deep.replace("\\", os.sep)])),
            # Before, the start's check emptied it; the JUnit report is
            # written for a driver that did not load too.
            Case(f"{option} over an earlier file, the driver not loaded: the file stays",
                 [option, "{case}\\old", "--dll", "{case}\\none.dll"], 2, files={"old": OLD},
                 check=written(["old"]) if option == "--junit" else unchanged(["old"])),
        ]
    return table + [
        Case("relative paths: written in the folder zelcheck started in, named in full",
             ["--record", "r.scn", "--junit", "sub\\j.xml", "--write-expect", "e.txt"], 0,
             scenario=FAST, setup=lambda d: os.makedirs(os.path.join(d, "sub")) or {},
             check=written(["r.scn", os.path.join("sub", "j.xml"), "e.txt"], note_path="r.scn")),
        Case("relative paths, a driver that moves the current folder: written where zelcheck started",
             ["--dll", windows_path(WANDERING), "--record", "wandered.scn", "--junit", "wandered.xml",
              "--write-expect", "wandered.txt"], 3,
             check=lambda o: written(["wandered.scn", "wandered.xml", "wandered.txt"], lines=None)(o) +
             not_in_windows_folder(
                 ["wandered.scn", "wandered.xml", "wandered.txt"])),
        Case("killed in run 2: the earlier files as they were, nothing temporary left",
             ["--repeat", "3", "--timeout", "100", "--record", "{case}\\r.scn", "--junit",
              "{case}\\j.xml", "--write-expect", "{case}\\e.txt"], None,
             scenario=FAST + "hang=Zel_Tx:2\n", files={n: OLD for n in ("r.scn", "j.xml", "e.txt")},
             while_running=["DLL Version = "],
             check=lambda o: unchanged(["r.scn", "j.xml", "e.txt"])(o) +
             ([] if o.code is None else [f"ended by itself with {o.code}"])),
        Case("--dll naming a folder: said to be one", ["--dll", "{case}"], 2,
             check=lambda o: [] if o.section("binding")[-1:] == [
                 f"  => {windows_path(o.case_dir)} is a folder: --dll names the driver's file"]
             else [f"binding: {o.section('binding')!r}"]),
        Case("a damaged import table: the loader raised, not DllMain",
             ["--dll", "{case}\\damaged.dll"], 7, setup=damaged_imports, check=loader_raised),
    ]


# --- the rows that need a process of their own --------------------------------

CLOSED = "closed"  # start()'s stdout: none at all


def start(args, cwd, stdout, limit_file_size=False, scenario=FAST):
    """zelcheck under Wine with args in cwd, its stdout as given (CLOSED:
    closed before it starts), stderr to a pipe; the card FAST unless
    scenario says otherwise."""
    card = cwd.rstrip(os.sep) + ".scn"  # beside cwd, which may be a full disk
    with open(card, "w") as f:
        f.write(scenario)
    env = dict(os.environ, ZELSIM=card)
    env.pop("ZELSIM_JOURNAL", None)

    def limit():
        if limit_file_size:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # a failed write, not a signal
            resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))

    close = "exec 1>&- && " if stdout is CLOSED else ""
    return subprocess.Popen(["bash", "-c", 'source "$0" && ' + close + 'exec wine "$@"',
                             base.OPTIONS.wine_env, base.OPTIONS.program] + args, cwd=cwd, env=env,
                            stdout=subprocess.DEVNULL if stdout is CLOSED else stdout,
                            stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, preexec_fn=limit)


def finish(process):
    _, err = process.communicate(timeout=120)
    return process.returncode, err.decode("latin-1").replace("\r\n", "\n")


def mount_full_disk(folder):
    """A 64 KiB tmpfs at folder; False where mounting is not allowed."""
    os.makedirs(folder)
    if subprocess.call(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0:
        return False
    return True


def fill(folder):
    """Writes into folder until its disk takes no more."""
    try:
        with open(os.path.join(folder, "filler"), "wb") as f:
            while True:
                f.write(b"\0" * 4096)
                f.flush()
    except OSError:
        pass


def full_disk(work):
    """Every file into a full disk: exit 4, each file named with the
    system's reason, the earlier files as they were, nothing temporary."""
    p = []
    folder = os.path.join(work, "full")
    mounted = mount_full_disk(folder)
    try:
        names = ["r.scn", "j.xml", "e.txt"]
        for name in names:
            with open(os.path.join(folder, name), "w") as f:
                f.write(OLD)
        if mounted:
            fill(folder)
        reason = "Disk full (error 112)" if mounted else "General failure (error 31)"
        args = ["--repeat", "20", "--record", "r.scn", "--junit", "j.xml", "--write-expect", "e.txt"]
        code, err = finish(start(args, folder, subprocess.DEVNULL, limit_file_size=not mounted))
        expect_equal(p, "exit code", 4, code)
        where = windows_path(folder)
        expect_equal(p, "stderr", [f"zelcheck: cannot write the expectation file {where}\\e.txt: {reason}",
                                   f"zelcheck: cannot write the JUnit report {where}\\j.xml: {reason}",
                                   f"zelcheck: cannot write the recording {where}\\r.scn: {reason}"],
                     err.splitlines())
        for name in names:
            with open(os.path.join(folder, name)) as f:
                expect_equal(p, name, OLD, f.read())
        expect_equal(p, "temporary files left", [], temporaries(folder))
    finally:
        if mounted:
            subprocess.call(["umount", folder])
    print(f"   (the full disk: {'a tmpfs' if mounted else 'the file size limit'})")
    return p


def two_at_once(work):
    """Two zelchecks recording to one path at once, three times: each time
    the files are one run's whole, never a mix, and nothing is left."""
    p = []
    folder = os.path.join(work, "two")
    os.makedirs(folder)
    for attempt in range(3):
        started = []
        for repeat in (150, 151):
            cwd = os.path.join(folder, f"{attempt}-{repeat}")
            os.makedirs(cwd)
            args = ["--repeat", str(repeat), "--record", windows_path(os.path.join(folder, "r.scn")),
                    "--junit", windows_path(os.path.join(folder, "j.xml"))]
            started.append(start(args, cwd, subprocess.DEVNULL))
        for process in started:
            code, err = finish(process)
            expect_equal(p, f"attempt {attempt + 1}: exit code and stderr", (0, []),
                         (code, [l for l in err.splitlines() if "recorded" not in l]))
        with open(os.path.join(folder, "r.scn"), "rb") as f:
            recording = f.read().decode("latin-1")
        runs = int(re.search(r"^# (\d+) runs, ", recording, re.M).group(1))
        expect_equal(p, f"attempt {attempt + 1}: the recording's runs, one of the two's", True,
                     runs in (150, 151))
        expect_equal(p, f"attempt {attempt + 1}: every run's heading, once, in order",
                     list(range(1, runs + 1)),
                     [int(n) for n in re.findall(r"^# run (\d+): ", recording, re.M)])
        expect_equal(p, f"attempt {attempt + 1}: no NUL byte", False, "\0" in recording)
        expect_equal(p, f"attempt {attempt + 1}: ends with its line end", True,
                     recording.endswith("\r\n"))
        suites = ET.parse(os.path.join(folder, "j.xml")).getroot()
        runs_listed = sum(1 for c in suites.iter("testcase") if c.get("classname") == "zelcheck.runs")
        expect_equal(p, f"attempt {attempt + 1}: the JUnit report's runs, one of the two's", True,
                     runs_listed in (150, 151))
        expect_equal(p, f"attempt {attempt + 1}: temporary files left", [], temporaries(folder))
    return p


def failing_stdout(work):
    """A standard output that is closed, full (/dev/full) or a pipe whose
    reader has gone: exit 4 and the system's reason, for the text report,
    --json and --version."""
    p = []
    folder = os.path.join(work, "stdout")
    os.makedirs(folder)
    for args in ([], ["--json"], ["--version"]):
        for kind in ("closed", "full", "pipe closed early"):
            if kind == "full":
                with open("/dev/full", "wb") as out:
                    code, err = finish(start(args, folder, out))
                reason = "Disk full (error 112)"
            elif kind == "closed":
                code, err = finish(start(args, folder, CLOSED))
                reason = "Invalid handle (error 6)"
            else:
                read, write = os.pipe()
                os.close(read)
                process = start(args, folder, write)
                os.close(write)
                code, err = finish(process)
                reason = "Pipe not connected (error 233)"
            what = f"{' '.join(args) or 'text'}, stdout {kind}"
            expect_equal(p, f"{what}: exit code", 4, code)
            expect_equal(p, f"{what}: stderr",
                         f"zelcheck: cannot write the standard output: {reason}\n", err)
    return p


def run_own(work):
    failed = 0
    for name, test in (("a full disk", full_disk), ("two zelchecks to one path", two_at_once),
                       ("a standard output that fails", failing_stdout)):
        problems = test(work)
        if problems:
            failed += 1
            print(f"FAIL {name}")
            for problem in problems:
                print("  " + problem)
        else:
            print(f"ok   {name}")
    return failed


def main():
    global WANDERING
    base.parse_options()
    WANDERING = os.path.join(os.path.dirname(base.OPTIONS.program), "wandering", "ZELDRVR.DLL")
    status = base.run_cases(rows())
    with tempfile.TemporaryDirectory(prefix="zelcheck-files-") as work:
        failed = run_own(work)
    print(f"{3 - failed} of 3 own cases passed")
    return 1 if status or failed else 0


if __name__ == "__main__":
    sys.exit(main())
