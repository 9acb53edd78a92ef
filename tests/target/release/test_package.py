"""The release zip as a user gets it: unpacked into a folder whose name has a
space, its files exactly those listed, the texts for Windows with CRLF line
ends, the programs within their sizes, no path of the build machine inside
a binary, demo\\zeltest.exe under Wine drawing the default scenario's
report, demo\\run.cmd naming its scenarios, and zelcheck.exe --version.

Environment: ZEL_PACKAGE_ZIP (the zip), ZEL_VERSION, ZEL_E2E_HELPERS (the
e2e helper programs), ZEL_E2E_OUTPUT (the build folder, for work files);
run from tests/e2e's folder or with it on PYTHONPATH.
"""

import os
import re
import shutil
import unittest
import zipfile

import zelharness as zh
from e2ebase import FOUND_C800, SEARCHING, SENT, STREAM_0, STREAM_3, UNIT_3, VERSION

SOURCE_DIR = zh.SOURCE_DIR
DEFAULT_LINES = [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 + STREAM_0 + [VERSION]


def package_files(version, scenarios):
    top = f"zeltest-{version}-win32/"
    names = ["zeltest.exe", "zelcheck.exe", "README.txt", "LICENSE", "demo/zeltest.exe",
             "demo/ZELDRVR.DLL", "demo/run.cmd"] + [f"demo/scenarios/{s}" for s in scenarios]
    return sorted(top + n for n in names)


def window_process(session):
    """The process of the program window on the session's desktop, or None."""
    code, out, _ = zh.run_to_files(
        ["wine", os.path.join(session.paths.helpers, "zelprobe.exe"), "--desktop",
         session.desktop, "--timeout", "2", "window"],
        dict(session.env, DISPLAY=session.display.name, WINEDEBUG="-all"), 30)
    found = re.search(r"^window \S+ pid (\d+)\r?$", out, re.M) if code == 0 else None
    return int(found.group(1)) if found else None


class Package(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.zip_path = os.environ["ZEL_PACKAGE_ZIP"]
        cls.version = os.environ["ZEL_VERSION"]
        output = os.environ["ZEL_E2E_OUTPUT"]
        cls.unpacked = os.path.join(output, "release-test", "unpacked package")
        shutil.rmtree(os.path.dirname(cls.unpacked), ignore_errors=True)
        with zipfile.ZipFile(cls.zip_path) as archive:
            cls.names = sorted(archive.namelist())
            archive.extractall(cls.unpacked)
        cls.root = os.path.join(cls.unpacked, f"zeltest-{cls.version}-win32")
        cls.paths = zh.Paths(os.path.join(cls.root, "demo", "zeltest.exe"),
                             os.environ["ZEL_E2E_HELPERS"], "", os.path.dirname(cls.unpacked))

    def file(self, name):
        return os.path.join(self.root, *name.split("/"))

    def test_files_are_exactly_the_package_list(self):
        scenarios = sorted(n for n in os.listdir(os.path.join(SOURCE_DIR, "sim", "scenarios"))
                           if n.endswith(".scn"))
        self.assertEqual(self.names, package_files(self.version, scenarios))
        with open(self.zip_path + ".sha256") as f:
            self.assertRegex(f.read(), rf"^[0-9a-f]{{64}}  zeltest-{self.version}-win32\.zip\n$")

    def test_programs_are_within_their_sizes(self):
        # (file, most bytes, why that bound)
        limits = [("zeltest.exe", 48 * 1024, "a small program for a PC at the card"),
                  ("zelcheck.exe", 512 * 1024, "a console tool without the C++ streams")]
        for name, most, reason in limits:
            with self.subTest(name, reason=reason):
                self.assertLessEqual(os.path.getsize(self.file(name)), most)

    def test_texts_for_windows_have_crlf_line_ends(self):
        for name in ["README.txt", "LICENSE", "demo/run.cmd"]:
            with self.subTest(name), open(self.file(name), "rb") as f:
                text = f.read()
                self.assertTrue(text.endswith(b"\r\n"), "last line not ended by CRLF")
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "an LF without CR")
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), "a CR without LF")
        with open(self.file("README.txt"), "rb") as f:
            readme = f.read().decode("ascii")
        self.assertIn(f"zeltest {self.version}", readme)
        self.assertIsNone(re.search(r"@[A-Z_]+@", readme), "a placeholder left unfilled")

    def test_no_binary_holds_a_path_of_the_build_machine(self):
        places = {os.path.realpath(SOURCE_DIR), os.path.realpath(os.environ["ZEL_E2E_OUTPUT"]),
                  os.path.expanduser("~")}
        needles = []
        for place in places:
            for form in (place, "Z:" + place.replace("/", "\\")):
                needles += [form.encode(), form.encode("utf-16-le")]
        for name in self.names:
            if not name.lower().endswith((".exe", ".dll")):
                continue
            with self.subTest(name), open(self.file(name.split("/", 1)[1]), "rb") as f:
                data = f.read()
                self.assertEqual([n for n in needles if n in data], [])

    def test_demo_program_draws_the_default_scenario(self):
        scenario = self.file("demo/scenarios/default.scn")
        with zh.Session(self.paths, "package-demo") as session:
            program = session.start(scenario=scenario)
            lines = [line.text for line in program.run_test()]
            program.probe("post", zh.IDM_EXIT)
            code = program.exit_code()
        self.assertEqual(lines, DEFAULT_LINES)
        self.assertEqual(code, 0)

    def test_run_cmd_starts_the_demo_against_the_named_scenario(self):
        run_cmd = zh.windows_path(self.file("demo/run.cmd"))
        with zh.Session(self.paths, "package-run-cmd") as session:
            journal = os.path.join(session.work, "run-cmd.journal")
            env = dict(session.env, WINEDEBUG="+pid,+relay", ZELSIM_JOURNAL=journal)
            env.pop("ZELSIM", None)
            launcher = session._launch(f'cmd /c "{run_cmd}" card_at_D400 addr D400',
                                       "run-cmd", env, 60, cwd=self.root)
            session.programs.append(launcher)
            launcher.wait_started()
            # The launcher started cmd; the program is the one whose window
            # stands on this session's desktop.
            launcher.pid = zh.wait_until(lambda: window_process(session), 30)
            self.assertIsNotNone(launcher.pid, "no window of zeltest.exe appeared")
            lines = [line.text for line in launcher.run_test()]
            launcher.probe("post", zh.IDM_EXIT)
            code = launcher.exit_code()
            with open(journal, encoding="latin-1") as f:
                first = f.readline().rstrip("\n")
        self.assertEqual(lines, [SEARCHING, "Found ZEL Adaptor Card @D400", UNIT_3, SENT]
                         + STREAM_3 + STREAM_0 + [VERSION])
        self.assertEqual(code, 0)
        self.assertEqual(first, "scenario " + run_cmd.rsplit("\\", 1)[0]
                         + "\\scenarios\\card_at_D400.scn")

    def test_run_cmd_lists_the_scenarios_for_an_unknown_name(self):
        env = dict(zh.wine_environment(), DISPLAY="")
        code, out, err = zh.run_to_files(
            ["wine", "cmd", "/c", zh.windows_path(self.file("demo/run.cmd")), "no_such"],
            env, 120, cwd=self.root)
        self.assertEqual(code, 2, out + err)
        self.assertIn("there is no scenario no_such", out)
        for name in ["default", "no_card", "card_at_D400"]:
            self.assertRegex(out, rf"(?m)^  {name}\r?$")

    def test_zelcheck_prints_its_version(self):
        env = dict(zh.wine_environment(), DISPLAY="")
        code, out, err = zh.run_to_files(["wine", self.file("zelcheck.exe"), "--version"],
                                         env, 120, cwd=self.root)
        self.assertEqual((code, out.replace("\r\n", "\n")), (0, f"zelcheck {self.version}\n"), err)


if __name__ == "__main__":
    unittest.main()
