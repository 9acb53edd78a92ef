"""Endurance: one zeltest.exe runs Test > Driver many times in a row against
the simulated card without its pause (sim/scenarios/no_delay.scn).
zelsoak.exe sends the commands, checks after every run that no window holds
the mouse capture, and samples the process's GDI and USER objects and its
memory (it fails on growth after the warm-up). Here: every run made its
eleven lines and its driver calls, the last run's lines are exact and laid
out from the top again, and the program still answers and exits with 0.

    ZEL_SOAK_RUNS=1000 ctest --preset win32 -R e2e_soak -V

The samples go to the test's output and to e2e-artifacts/soak-samples.txt
in the build."""

import os
import sys
import unittest

import zelharness as zh
from e2ebase import FULL_RUN, SessionCase, summaries

RUNS = int(os.environ.get("ZEL_SOAK_RUNS", "1000"))

HEALTHY_RUN = [
    "Searching for ZEL Adaptor Card, Please Wait...",
    "Found ZEL Adaptor Card @C800",
    "Found ZEL at Address 3",
    "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
    "ZELTEST Stream 3 Return Stat=1,",
    "ZELSTRING Stat=1, Str=ABC         ,",
    "ZELTEST Stream 0 Return Stat=1,",
    "ZELNUMERIC Stat=1,",
    "Chan1=1.5, Sig=0,",
    "Chan20=ERROR, Sig=128,",
    "DLL Version = ZEL Simulated Driver 1.00",
]


class SoakTest(SessionCase):

    def soak(self, program, runs):
        """Runs zelsoak.exe on program; returns (exit code, output)."""
        env = dict(self.session.env, DISPLAY=self.session.display.name, WINEDEBUG="-all",
                   ZEL_E2E_TAG=program.tag)
        args = ["wine", os.environ["ZEL_E2E_SOAK"], "--desktop",
                program.desktop, "--pid", str(program.pid), "--runs", str(runs),
                "--timeout", "30"]
        code, out, err = zh.run_to_files(args, env, timeout=60 + runs)
        return code, out + err

    def test_many_runs_in_one_process(self):
        program = self.session.start(scenario=zh.scenario_path("no_delay"),
                                     timeout=120 + RUNS)
        try:
            metrics = program.metrics()
            code, output = self.soak(program, RUNS)
            answered = program.probe("ready")
            drawn = program.drawn()
            journal = program.journal()
            program.probe("post", zh.IDM_EXIT)
            exit_code = program.exit_code()
        finally:
            program.stop()

        samples = [line for line in output.splitlines() if line.startswith(("sample", "time"))]
        os.makedirs(self.paths.artifacts, exist_ok=True)
        with open(os.path.join(self.paths.artifacts, "soak-samples.txt"), "w") as f:
            f.write(f"runs {RUNS}\n" + "\n".join(samples) + "\n")
        sys.stderr.write("\n".join(samples) + "\n")

        self.assertEqual(code, 0, f"zelsoak:\n{output}")
        self.assertIn(f"ok {RUNS}", output.splitlines())
        self.assertEqual(answered, ["ready"], "the window answers after the runs")
        self.assertEqual(exit_code, 0, "exit code after File > Exit")

        self.assertEqual(len(drawn), RUNS * len(HEALTHY_RUN), "lines drawn in all runs")
        last = drawn[-len(HEALTHY_RUN):]
        self.assertEqual([line.text for line in last], HEALTHY_RUN, "the last run's lines")
        self.assertLayout(last, metrics)
        calls = summaries(journal)
        self.assertEqual(len(calls), RUNS * len(FULL_RUN), "driver calls of all runs")
        for run in range(RUNS):
            got = calls[run * len(FULL_RUN):(run + 1) * len(FULL_RUN)]
            self.assertEqual(got, FULL_RUN, f"the driver calls of run {run + 1}")


if __name__ == "__main__":
    unittest.main()
