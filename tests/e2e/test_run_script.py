"""scripts/run as a newcomer meets it: its help with the exit codes, a
scenario by name or by a path relative to the current folder, the
screenshot's path in full when started from another folder, and a scenario
that the simulated driver refuses, printed with its message and a non-zero
exit code. The cases that start the program go through zelrun.py,
scripts/run's headless part, on this build."""

import os
import subprocess
import sys
import tempfile
import unittest

import zelharness as zh
from e2ebase import FOUND_C800, NOT_FOUND, SEARCHING, VERSION

RUN = os.path.join(zh.SOURCE_DIR, "scripts", "run")
ZELRUN = os.path.join(zh.HERE, "zelrun.py")


def run(args, cwd=None):
    process = subprocess.run(args, cwd=cwd or zh.SOURCE_DIR, capture_output=True, text=True,
                             stdin=subprocess.DEVNULL, timeout=240,
                             env=dict(os.environ, DISPLAY=""))
    return process.returncode, process.stdout, process.stderr


class RunScript(unittest.TestCase):
    maxDiff = None

    def test_help_and_scenarios_that_do_not_exist(self):
        # (arguments, current folder, exit code, text expected on stdout or stderr, reason)
        cases = [
            (["--help"], None, 0, "usage: scripts/run [SCENARIO] [-- ARGS...]", "the help"),
            (["--help"], None, 0, "\n  1  the build failed (its output is shown), or the program "
             "ended with\n     another code", "the help explains exit code 1"),
            (["--help"], None, 0, "\n  2  no such scenario, or an unknown option\n",
             "the help explains exit code 2"),
            (["--help"], None, 0, "\n  3  the simulated driver refused the scenario",
             "the help explains exit code 3"),
            (["no_such"], os.path.join(zh.SOURCE_DIR, "tests"), 2,
             "run: no scenario named no_such; the scenarios by name are: ",
             "a name, from another folder"),
            (["no_such"], None, 2, "run: no scenario named no_such; the scenarios by name are: ",
             "a name that sim/scenarios lacks"),
            (["sub/x.scn"], os.path.join(zh.SOURCE_DIR, "tests"), 2,
             "run: no scenario file sub/x.scn;", "a path, taken from the current folder"),
            (["--colour"], None, 2, "run: unknown option --colour", "an option it does not know"),
        ]
        for args, cwd, code, text, reason in cases:
            with self.subTest(reason):
                got_code, out, err = run([RUN] + args, cwd)
                self.assertEqual(got_code, code, out + err)
                self.assertIn(text, out + err)
        _, _, err = run([RUN, "no_such"])
        self.assertIn(" no_card ", err, "the names listed")
        self.assertTrue(err.endswith(" unusual_readings\n"), "the last name ends the line: " + err)

    def test_refused_scenario_is_named_with_its_message(self):
        build = zh.Paths.from_environment().output
        # (scenario file, exit code, lines, refusal expected on stderr, reason)
        cases = [
            ("default.scn", 0, [SEARCHING, FOUND_C800], None, "the healthy card"),
            ("bad_key.scn", 3, [SEARCHING, NOT_FOUND, VERSION],
             'bad_key.scn:4: unknown key "colour"', "refused: the card stays absent"),
        ]
        for name, code, lines, refusal, reason in cases:
            with self.subTest(reason), tempfile.TemporaryDirectory() as elsewhere:
                scenario = os.path.join(zh.SCENARIOS_DIR, name)
                # Started from a folder that is not the checkout: the
                # screenshot's path printed must still name the file.
                got_code, out, err = run([sys.executable, ZELRUN, "--build", build,
                                          "--scenario", scenario], cwd=elsewhere)
                self.assertEqual(got_code, code, out + err)
                self.assertEqual(out.splitlines()[:len(lines)], lines)
                shot = [line[len("screenshot: "):] for line in out.splitlines()
                        if line.startswith("screenshot: ")]
                self.assertEqual(len(shot), 1, out)
                self.assertTrue(os.path.isabs(shot[0]), shot[0])
                self.assertTrue(os.path.isfile(shot[0]), shot[0])
                if refusal is None:
                    self.assertNotIn("refused", err)
                else:
                    self.assertIn("run: the simulated driver refused the scenario: ", err)
                    self.assertIn(refusal, err)


    def test_driver_texts_shown_as_the_window_shows_them(self):
        # An escape sequence that sets the colour around a euro sign (0x80 in
        # Windows-1252), and a stream text that would set the terminal's title.
        scenario_text = ("delay_ms=0\n"
                         "version=hex:1B 5B 33 31 6D 80 1B 5B 30 6D 81 00\n"
                         "string=hex:1B 5D 30 3B 58 07 41 00\n")
        build = zh.Paths.from_environment().output
        with tempfile.TemporaryDirectory() as folder:
            scenario = os.path.join(folder, "escapes.scn")
            with open(scenario, "w") as f:
                f.write(scenario_text)
            code, out, err = run([sys.executable, ZELRUN, "--build", build,
                                  "--scenario", scenario], cwd=folder)
        self.assertEqual(code, 0, out + err)
        lines = out.splitlines()
        self.assertIn("ZELSTRING Stat=1, Str=\\x1B]0;X\\x07A     ,", lines)
        self.assertIn("DLL Version = \\x1B[31m\u20ac\\x1B[0m\\x81", lines)
        self.assertEqual([], [c for c in out + err if ord(c) < 0x20 and c != "\n"],
                         "no control byte reaches the terminal")


if __name__ == "__main__":
    unittest.main()
