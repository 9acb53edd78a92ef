"""The shipped binaries against windows_imports.tsv, the evidence for the
oldest Windows the package runs on: every function they import is in the
table with a Windows version no newer than that one, the table lists
nothing they no longer import, its run-time rows are never imported, and
no PE header asks for a newer Windows.

    test_imports.py --objdump OBJDUMP BINARY...
"""

import argparse
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "windows_imports.tsv")

# Windows NT versions in order; the oldest the package supports, and its
# version number as a PE header gives it.
VERSIONS = ["NT 3.1", "NT 3.5", "NT 3.51", "NT 4.0", "2000", "XP", "Vista", "7", "8", "10"]
OLDEST = "2000"
OLDEST_NUMBER = (5, 0)

OBJDUMP = None
BINARIES = []


def read_table(path=TABLE):
    """Returns {(dll, function): (first_windows, how)}; dll in lower case."""
    rows = {}
    with open(path, encoding="ascii") as f:
        lines = [line.rstrip("\n") for line in f if not line.startswith("#")]
    header, body = lines[0].split("\t"), lines[1:]
    assert header[:4] == ["dll", "function", "first_windows", "how"], header
    for number, line in enumerate(body, 2):
        dll, function, first, how = line.split("\t")[:4]
        assert first in VERSIONS, f"line {number}: unknown Windows version {first!r}"
        assert how in ("import", "run time"), f"line {number}: how is {how!r}"
        assert (dll, function) not in rows, f"line {number}: {dll} {function} twice"
        rows[(dll.lower(), function)] = (first, how)
    return rows


def objdump(binary):
    return subprocess.run([OBJDUMP, "-p", binary], check=True, capture_output=True,
                          text=True).stdout


def imports_of(dump):
    """The (dll, function) pairs of an objdump -p listing; an import by
    ordinal has the function "#ordinal"."""
    found, dll = set(), None
    for line in dump.splitlines():
        name = re.match(r"\s*DLL Name: (\S+)", line)
        if name:
            dll = name.group(1).lower()
            continue
        if not line.strip():
            dll = None
        entry = re.match(r"\t[0-9a-f]+\t +(\d+)(?: +(\S+))?\s*$", line)
        if dll and entry:
            found.add((dll, entry.group(2) or "#" + entry.group(1)))
    return found


def header_versions(dump):
    """{"OSystem": (major, minor), "Subsystem": (major, minor)} of the PE header."""
    values = {(part, kind): int(number) for part, kind, number in
              re.findall(r"^(Major|Minor)(OSystem|Subsystem)Version\s+(\d+)", dump, re.M)}
    return {kind: (values[("Major", kind)], values[("Minor", kind)])
            for kind in ("OSystem", "Subsystem")}


def faults(imports_by_binary, table, oldest=OLDEST):
    """The table's faults against the imports, one text each."""
    limit = VERSIONS.index(oldest)
    found = []
    for binary, imports in sorted(imports_by_binary.items()):
        for dll, function in sorted(imports):
            row = table.get((dll, function))
            if row is None:
                found.append(f"{binary}: imports {dll} {function}, which the table lacks")
            elif row[1] == "run time":
                found.append(f"{binary}: imports {dll} {function}, which must be looked up at run time")
            elif VERSIONS.index(row[0]) > limit:
                found.append(f"{binary}: imports {dll} {function}, first in Windows {row[0]}, "
                             f"newer than {oldest}")
    everything = set().union(*imports_by_binary.values())
    for (dll, function), (_, how) in sorted(table.items()):
        if how == "import" and (dll, function) not in everything:
            found.append(f"table: {dll} {function} is imported by none of the binaries")
    return found


class ImportTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.table = read_table()
        cls.dumps = {os.path.basename(b): objdump(b) for b in BINARIES}
        cls.imports = {name: imports_of(dump) for name, dump in cls.dumps.items()}

    def test_every_import_listed_and_no_newer_than_the_oldest_windows(self):
        for name, imports in self.imports.items():
            self.assertTrue(imports, f"{name}: no imports read from objdump")
        self.assertEqual(faults(self.imports, self.table), [])

    def test_headers_ask_for_no_newer_windows(self):
        for name, dump in self.dumps.items():
            for kind, version in header_versions(dump).items():
                with self.subTest(binary=name, field=kind):
                    self.assertLessEqual(version, OLDEST_NUMBER)

    def test_faults_are_found(self):
        zeltest = self.imports["zeltest.exe"]
        a_function = ("gdi32.dll", "TextOutA")
        self.assertIn(a_function, zeltest)
        cases = [
            # (what the table is changed to, a fault text it must give, reason)
            ({k: v for k, v in self.table.items() if k != a_function},
             "zeltest.exe: imports gdi32.dll TextOutA, which the table lacks",
             "a function missing from the table"),
            (self.table | {a_function: ("XP", "import")},
             "zeltest.exe: imports gdi32.dll TextOutA, first in Windows XP, newer than 2000",
             "a function newer than the oldest Windows"),
            (self.table | {a_function: ("NT 3.1", "run time")},
             "zeltest.exe: imports gdi32.dll TextOutA, which must be looked up at run time",
             "a run-time function imported after all"),
            (self.table | {("kernel32.dll", "NoSuchFunction"): ("NT 3.1", "import")},
             "table: kernel32.dll NoSuchFunction is imported by none of the binaries",
             "a row that nothing imports any more"),
        ]
        for table, expected, reason in cases:
            with self.subTest(reason):
                self.assertIn(expected, faults(self.imports, table))

    def test_ordinal_imports_are_named_by_number(self):
        dump = "\tDLL Name: USER32.dll\n\tvma:  Hint/Ord Member-Name Bound-To\n\t2710\t  42\n"
        self.assertEqual(imports_of(dump), {("user32.dll", "#42")})


def main():
    global OBJDUMP, BINARIES
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", required=True)
    parser.add_argument("binaries", nargs="+")
    options, rest = parser.parse_known_args()
    OBJDUMP, BINARIES = options.objdump, options.binaries
    for binary in BINARIES:
        if not os.path.isfile(binary):
            sys.exit(f"test_imports: {binary} is not built")
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
