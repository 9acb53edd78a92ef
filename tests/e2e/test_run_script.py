"""scripts/run as a newcomer meets it: its help, a scenario by name or by a
path relative to the current folder, and a scenario that the simulated
driver refuses, printed with its message and a non-zero exit code. The
cases that start the program go through zelrun.py, scripts/run's headless
part, on this build."""

import os
import subprocess
import sys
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

    def test_refused_scenario_is_named_with_its_message(self):
        build = zh.Paths.from_environment().output
        # (scenario file, exit code, lines, refusal expected on stderr, reason)
        cases = [
            ("default.scn", 0, [SEARCHING, FOUND_C800], None, "the healthy card"),
            ("bad_key.scn", 3, [SEARCHING, NOT_FOUND, VERSION],
             'bad_key.scn:4: unknown key "colour"', "refused: the card stays absent"),
        ]
        for name, code, lines, refusal, reason in cases:
            with self.subTest(reason):
                scenario = os.path.join(zh.SCENARIOS_DIR, name)
                got_code, out, err = run([sys.executable, ZELRUN, "--build", build,
                                          "--scenario", scenario])
                self.assertEqual(got_code, code, out + err)
                self.assertEqual(out.splitlines()[:len(lines)], lines)
                if refusal is None:
                    self.assertNotIn("refused", err)
                else:
                    self.assertIn("run: the simulated driver refused the scenario: ", err)
                    self.assertIn(refusal, err)


if __name__ == "__main__":
    unittest.main()
