"""The library search's system folders: a ZELDRVR.DLL installed in the
system folder, the 16-bit system folder or the Windows folder is found, in
that order, after the program's own folder and before PATH.

These folders belong to the Wine prefix, and a driver placed there would
be found by every other test using it, so this test keeps a prefix of its
own (the project's prefix name with "-system-folders" added, made on first
use) and runs the binding probe there, one row at a time, under a lock.
Only the copies it places are removed again."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "harness"))
import zelharness as zh  # noqa: E402

NOT_LOADED = "Could Not Load ZELDRVR.DLL"

# name, the folders holding a ZELDRVR.DLL ("garbage:" before a folder: a
# file that is no library), whether PATH names path1, the message box
# (None: bound), and the folder the bound driver came from.
CASES = [
    ("only in the system folder", ["system"], False, None, "system"),
    ("only in the 16-bit system folder", ["system16"], False, None, "system16"),
    ("only in the Windows folder", ["windows"], False, None, "windows"),
    ("the program's folder before the system folder", ["program", "system"], False, None,
     "program"),
    ("the system folder before the 16-bit one", ["system", "system16"], False, None, "system"),
    ("the 16-bit system folder before the Windows folder", ["system16", "windows"], False,
     None, "system16"),
    ("the Windows folder before PATH", ["windows", "path1"], True, None, "windows"),
    ("a copy in the system folder that does not load ends the search",
     ["garbage:system", "windows"], False, NOT_LOADED, "none"),
]


def private_prefix():
    base = os.environ.get("ZEL_WINEPREFIX") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "zeltest-wine")
    return base + "-system-folders"


class SystemFoldersTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.probe = os.environ["ZEL_PROBE"]
        cls.driver = os.environ["ZEL_SIM_DRIVER"]
        cls.prefix = private_prefix()
        os.makedirs(os.path.dirname(cls.prefix), exist_ok=True)
        cls.lock = open(cls.prefix + ".test.lock", "w")
        fcntl.flock(cls.lock, fcntl.LOCK_EX)
        env = dict(os.environ, ZEL_WINEPREFIX=cls.prefix)
        subprocess.run(["bash", "-c", 'source "$1" && zel_wine_prefix_ready',
                        "bash", os.path.join(SOURCE_DIR, "cmake", "wine-env.sh")],
                       env=env, check=True, stdout=subprocess.DEVNULL, timeout=600)
        cls.env = dict(env, WINEPREFIX=cls.prefix, WINEARCH="win32", WINEDEBUG="-all",
                       WINEDLLOVERRIDES="mscoree,mshtml=")
        cls.display = None
        if not os.environ.get("DISPLAY"):
            cls.display = zh.Display()
            cls.env["DISPLAY"] = cls.display.name
        windows = os.path.join(cls.prefix, "drive_c", "windows")
        cls.system_folders = {"system": os.path.join(windows, "system32"),
                              "system16": os.path.join(windows, "system"),
                              "windows": windows}
        for folder in cls.system_folders.values():
            if not os.path.isdir(folder):
                raise AssertionError(f"the prefix lacks the folder {folder}")
        cls.remove_placed()
        cls.work = tempfile.mkdtemp(prefix="zel-system-folders-")

    @classmethod
    def tearDownClass(cls):
        cls.remove_placed()
        shutil.rmtree(cls.work, ignore_errors=True)
        if cls.display:
            cls.display.close()
        cls.lock.close()

    @classmethod
    def remove_placed(cls):
        for folder in cls.system_folders.values():
            path = os.path.join(folder, "ZELDRVR.DLL")
            if os.path.exists(path):
                os.remove(path)

    def run_probe(self, name, holders, on_path):
        """Runs the probe from a fresh program folder with the copies
        placed; returns its report and the folders by their Windows names."""
        root = os.path.join(self.work, name.replace(" ", "_").replace("'", ""))
        folders = {n: os.path.join(root, n) for n in ("program", "current", "path1")}
        for folder in folders.values():
            os.makedirs(folder)
        folders.update(self.system_folders)
        for holder in holders:
            garbage = holder.startswith("garbage:")
            target = os.path.join(folders[holder.split(":")[-1]], "ZELDRVR.DLL")
            if garbage:
                with open(target, "wb") as f:
                    f.write(b"MZ but no library at all\r\n")
            else:
                shutil.copy(self.driver, target)
        shutil.copy(self.probe, folders["program"])
        env = dict(self.env, ZELSIM_JOURNAL=os.path.join(root, "journal.txt"))
        env.pop("ZELSIM", None)
        env.pop("WINEPATH", None)
        if on_path:
            env["WINEPATH"] = zh.windows_path(folders["path1"])
        try:
            code, out, err = zh.run_to_files(
                ["wine", os.path.join(folders["program"], os.path.basename(self.probe))],
                env, 180, cwd=folders["current"])
        finally:
            self.remove_placed()
        self.assertEqual(code, 0, f"probe exit code; {out} {err[-2000:]}")
        report = {}
        with open(os.path.join(folders["program"], "probe-report.txt"), encoding="latin-1") as f:
            for line in f:
                key, _, value = line.rstrip("\r\n").partition("=")
                report[key] = value
        windows_names = {n: ("C:\\windows\\" + {"system": "system32", "system16": "System",
                                                "windows": ""}[n]).rstrip("\\")
                         if n in self.system_folders else zh.windows_path(f)
                         for n, f in folders.items()}
        journal_path = os.path.join(root, "journal.txt")
        journal = ""
        if os.path.exists(journal_path):
            with open(journal_path, encoding="latin-1") as f:
                journal = f.read()
        return report, windows_names, journal

    def test_system_folders(self):
        for name, holders, on_path, box, expected_from in CASES:
            with self.subTest(name):
                report, names, journal = self.run_probe(name, holders, on_path)
                loaded = report.get("library_path", "").lower()
                got_from = next((n for n, f in names.items()
                                 if loaded == (f + "\\ZELDRVR.DLL").lower()),
                                loaded or "none")
                self.assertEqual(got_from, expected_from, f"the driver bound; report {report}")
                self.assertEqual(report.get("boxes"), "1" if box else "0", "message boxes")
                if box:
                    self.assertEqual(report.get("box_text"), box)
                self.assertEqual(report.get("bound"), "0" if box else "1")
                if expected_from == "none":
                    self.assertEqual(journal, "", "no copy of the sim was ever loaded")


if __name__ == "__main__":
    unittest.main()
