"""The release zip as a user gets it: unpacked into a folder whose name has a
space, its files exactly those listed, every text with CRLF line ends, no
text (nor a recording made with it) naming a file the zip lacks, the text
of the scenario keys against the sim's own list, the same bytes whatever
the builder's umask, the programs within their sizes, no path of the build
machine inside a binary, demo\\zeltest.exe under Wine drawing the default
scenario's report, demo\\run.cmd naming its scenarios, and zelcheck.exe
--version.

Environment: ZEL_PACKAGE_ZIP (the zip), ZEL_PACKAGE_MANIFEST (what it was
made from), ZEL_ZELSCN (the scenario checker of the build), ZEL_VERSION,
ZEL_E2E_HELPERS (the harness's helper programs), ZEL_E2E_OUTPUT (the build
folder, for work files); with tests/harness on PYTHONPATH.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest
import zipfile

import zelharness as zh
from e2ebase import FOUND_C800, SEARCHING, SENT, STREAM_0, STREAM_3, UNIT_3, VERSION

SOURCE_DIR = zh.SOURCE_DIR
DEFAULT_LINES = [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 + STREAM_0 + [VERSION]


def package_files(version, scenarios):
    top = f"zeltest-{version}-win32/"
    names = ["zeltest.exe", "zelcheck.exe", "README.txt", "LICENSE", "demo/zeltest.exe",
             "demo/ZELDRVR.DLL", "demo/run.cmd", "demo/scenarios/keys.txt"] + [
                 f"demo/scenarios/{s}" for s in scenarios]
    return sorted(top + n for n in names)


def is_text(name):
    return not name.lower().endswith((".exe", ".dll"))


def line_end_faults(data):
    """What is wrong with the line ends of a text for Windows: [] for CRLF."""
    faults = []
    if not data.endswith(b"\r\n"):
        faults.append("last line not ended by CRLF")
    if data.count(b"\n") != data.count(b"\r\n"):
        faults.append("an LF without CR")
    if data.count(b"\r") != data.count(b"\r\n"):
        faults.append("a CR without LF")
    return faults


# Words standing for a name the user picks, in paths a text shows.
PLACEHOLDERS = ("NAME",)


def files_named_but_not_held(text, held):
    """The files of the repository a text names (a .md file), and the
    paths under demo\\ it names that are not among held (lower-case paths
    with /, files and folders), placeholders aside."""
    missing = re.findall(r"[\w./\\-]+\.md\b", text)
    for path in re.findall(r"\bdemo\\[\w\\.-]*\w", text):
        if not any(word in path for word in PLACEHOLDERS) and \
                path.replace("\\", "/").lower() not in held:
            missing.append(path)
    return missing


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

    def held(self):
        """Every file and folder of the package, lower case, as demo/run.cmd."""
        held = set()
        for name in self.names:
            parts = name.split("/")[1:]
            held.update("/".join(parts[:n]).lower() for n in range(1, len(parts) + 1))
        return held

    def work_folder(self, name):
        folder = os.path.join(os.path.dirname(self.unpacked), name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        return folder

    def test_files_are_exactly_the_package_list(self):
        scenarios = sorted(n for n in os.listdir(os.path.join(SOURCE_DIR, "sim", "scenarios"))
                           if n.endswith(".scn"))
        self.assertEqual(self.names, package_files(self.version, scenarios))
        with open(self.zip_path + ".sha256") as f:
            self.assertRegex(f.read(), rf"^[0-9a-f]{{64}}  zeltest-{self.version}-win32\.zip\n$")

    def test_programs_are_within_their_sizes(self):
        # (file, most bytes, why that bound)
        limits = [("zeltest.exe", 48 * 1024, "a small program for a PC at the card"),
                  ("zelcheck.exe", 640 * 1024, "a console tool without the C++ streams")]
        for name, most, reason in limits:
            with self.subTest(name, reason=reason):
                self.assertLessEqual(os.path.getsize(self.file(name)), most)

    def test_every_text_has_crlf_line_ends(self):
        texts = [n.split("/", 1)[1] for n in self.names if is_text(n)]
        self.assertIn("demo/scenarios/default.scn", texts)
        for name in texts:
            with self.subTest(name), open(self.file(name), "rb") as f:
                self.assertEqual(line_end_faults(f.read()), [])
        with open(self.file("README.txt"), "rb") as f:
            readme = f.read().decode("ascii")
        self.assertIn(f"zeltest {self.version}", readme)
        self.assertIsNone(re.search(r"@[A-Z_]+@", readme), "a placeholder left unfilled")

    def test_no_text_names_a_file_the_zip_lacks(self):
        held = self.held()
        for name in self.names:
            if is_text(name):
                with self.subTest(name), open(self.file(name.split("/", 1)[1]),
                                              encoding="latin-1") as f:
                    self.assertEqual(files_named_but_not_held(f.read(), held), [])

    def test_a_recording_names_only_files_the_zip_holds(self):
        # Made by the package's zelcheck.exe against the demo's driver.
        work = self.work_folder("package-recording")
        recording = os.path.join(work, "card.scn")
        env = dict(zh.wine_environment(), DISPLAY="")
        env.pop("ZELSIM", None)
        env.pop("ZELSIM_JOURNAL", None)
        code, out, err = zh.run_to_files(
            ["wine", self.file("zelcheck.exe"), "--dll", r"demo\ZELDRVR.DLL",
             "--record", zh.windows_path(recording)], env, 120, cwd=self.root)
        self.assertEqual(code, 0, out + err)
        with open(recording, "rb") as f:
            data = f.read()
        self.assertEqual(line_end_faults(data), [], "the line ends of the system it ran on")
        comments = "".join(line for line in data.decode("latin-1").splitlines(True)
                           if line.startswith("#") and not line.startswith("# library "))
        self.assertIn("keys.txt", comments, "the header names the text of the keys")
        self.assertEqual(files_named_but_not_held(comments, self.held()), [])

    def test_scenario_keys_text_names_every_key_with_its_default(self):
        # zelscn check of an empty scenario lists every key the sim has a
        # default for; keys.txt must name each (delay.<entry point> as
        # delay.NAME) and, where it shows key=value, give that default.
        work = self.work_folder("package-keys")
        empty = os.path.join(work, "empty.scn")
        open(empty, "w").close()
        env = dict(zh.wine_environment(), DISPLAY="")
        code, out, err = zh.run_to_files(
            ["wine", os.environ["ZEL_ZELSCN"], "check", zh.windows_path(empty)], env, 120)
        self.assertEqual(code, 0, out + err)
        defaults = dict(line.split(None, 1)[1].split("=", 1) for line in out.splitlines()
                        if line.startswith("default "))
        self.assertIn("card_address", defaults, out)
        with open(self.file("demo/scenarios/keys.txt"), encoding="ascii") as f:
            text = f.read().replace("\r\n", "\n")
        shown = dict(re.findall(r"(?m)^  ([a-z][\w.]*)=(.+?)(?: {2,}|$)", text))
        for key, value in defaults.items():
            named = re.sub(r"^delay\.Zel_\w+$", "delay.NAME", key)
            with self.subTest(key):
                self.assertRegex(text, rf"(?<![\w.]){re.escape(named)}(?![\w.])", "not named")
                if named in shown:
                    self.assertEqual(shown[named], value, "another default")
        self.assertEqual(sorted(set(shown) - {re.sub(r"^delay\.Zel_\w+$", "delay.NAME", k)
                                              for k in defaults}), [],
                         "key=value shown for a key the sim lists no default for")

    def test_same_bytes_whatever_the_builders_umask(self):
        # Made again from copies of its files as builds under umask 0022 and
        # 0002 leave them (and, as root, with another owner), at other file
        # times: the zip records none of that, so the bytes are the same.
        with open(os.environ["ZEL_PACKAGE_MANIFEST"], encoding="utf-8") as f:
            rows = [line.split("\t") for line in f.read().splitlines()]
        name = self.names[0].split("/", 1)[0]
        made = []
        for umask, owner in [(0o022, None), (0o002, 4242 if os.geteuid() == 0 else None)]:
            work = self.work_folder(f"package-umask-{umask:04o}")
            copies = []
            for number, row in enumerate(rows):
                copy = os.path.join(work, f"{number:02d}-{os.path.basename(row[1])}")
                shutil.copyfile(row[1], copy)
                # A linker makes a program executable; other files are not.
                os.chmod(copy, (0o777 if not is_text(row[0]) else 0o666) & ~umask)
                if owner is not None:
                    os.chown(copy, owner, owner)
                copies.append("\t".join([row[0], copy] + row[2:]))
            manifest = os.path.join(work, "manifest.txt")
            with open(manifest, "w", encoding="utf-8") as f:
                f.write("\n".join(copies) + "\n")
            process = subprocess.run(
                [sys.executable, os.path.join(SOURCE_DIR, "release", "make_package.py"),
                 "--manifest", manifest, "--name", name, "--output-dir", work,
                 "--source-dir", SOURCE_DIR],
                capture_output=True, text=True, env=dict(os.environ, SOURCE_DATE_EPOCH="1700000000"),
                preexec_fn=lambda: os.umask(umask))
            self.assertEqual(process.returncode, 0, process.stdout + process.stderr)
            with open(os.path.join(work, name + ".zip"), "rb") as f:
                made.append(f.read())
        self.assertEqual(made[0], made[1], "the umask or the owner reached the zip")
        with zipfile.ZipFile(self.zip_path) as package, \
                zipfile.ZipFile(os.path.join(work, name + ".zip")) as again:
            self.assertEqual([(i.filename, package.read(i)) for i in package.infolist()],
                             [(i.filename, again.read(i)) for i in again.infolist()])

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
