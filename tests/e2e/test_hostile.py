"""A misbehaving driver, end to end: statuses outside the expected values, a
card that stops answering in the middle of a run, texts without a zero,
format directives and control bytes in texts. For each, zeltest.exe must
draw exactly the lines written out here, on two runs in a row in one
process, make exactly the driver calls listed, still answer afterwards and
exit with 0 on File > Exit."""

import unittest

import zelharness as zh
from e2ebase import (FOUND_C800, FULL_RUN, NOT_FOUND, SEARCHING, SENT, STREAM_0, STREAM_3,
                     UNIT_3, VERSION, SessionCase, summaries)

HEALTHY_START = [SEARCHING, FOUND_C800, UNIT_3, SENT]

NO_CARD_CALLS = ["Connect C800", "DLLVersion"]
AFTER_FAILED_SEND = ["Connect C800", "Init", "Tx 3 RE;SE;ST;TR 11", "PowerOff", "Disconnect",
                     "DLLVersion"]
WITHOUT_STRING = FULL_RUN[:5] + FULL_RUN[6:]

# The texts the scenarios write, as the sim holds them.
LONG_COMMAND = "RE;SE;ST;TR;" * 6 + "RE;SE;ST"                         # 80 bytes, no zero
TX_COMMAND = "TX" * 40                                                 # 80 bytes, no zero
LONG_VERSION = "ZEL Simulated Driver 1.00 with a version text that is too long to fit"
UNTERMINATED_VERSION = ("ZEL Simulated Driver 1.00 unterminated "
                        "01234567890123456789012345678901234567890")  # 80 bytes, no zero
LONG_STRING = ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
               "!$&()*+-./:;<=>?@[")                                   # 80 bytes, no zero


def sent_line(command, length, status):
    """The send line as the program draws it: the command cut so that the
    length and status after it fit the 79 characters whole."""
    tail = f", Len={length}, Stat={status},"
    head = "ZELTX Sent Command="
    return head + command[:79 - len(head) - len(tail)] + tail


# name, scenario file of sim/scenarios, the lines of run 1 and of run 2 (one
# process), the driver calls of both runs, and why the row is here.
SCENARIOS = [
    ("odd_statuses",
     HEALTHY_START + ["ZELTEST Stream 3 Return Stat=2,", "ZELTEST Stream 0 Return Stat=1,",
                      "ZELNUMERIC Stat=32767,", "Chan1=1.5, Sig=0,", "Chan20=ERROR, Sig=128,",
                      VERSION],
     None, WITHOUT_STRING * 2,
     "stream 3 status 2 skips the string; status 32767 of the readings is shown only"),
    ("stops_answering",
     [SEARCHING, FOUND_C800, UNIT_3, "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=-3,", VERSION],
     [SEARCHING, NOT_FOUND, VERSION], AFTER_FAILED_SEND + NO_CARD_CALLS,
     "silent after the init: the send's -3 ends the run; the next run finds no card"),
    ("stops_mid_run",
     HEALTHY_START + ["ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=            ,",
                      "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
                      "Chan1=0., Sig=0,", "Chan20=0., Sig=0,", VERSION],
     [SEARCHING, NOT_FOUND, VERSION], FULL_RUN + NO_CARD_CALLS,
     "silent after stream 3 with status 1: nothing written, the empty text and the "
     "untouched readings of a fresh process show"),
    ("lengthened_command",
     HEALTHY_START[:3] + [sent_line(LONG_COMMAND, 80, 0)] + STREAM_3 + STREAM_0 + [VERSION],
     None, FULL_RUN * 2, "80 command bytes without a zero and length 80 written back"),
    ("tx_extremes",
     HEALTHY_START[:3] + [sent_line(TX_COMMAND, -32768, -32768), VERSION],
     None, AFTER_FAILED_SEND * 2,
     "the longest send tail, with an unterminated command: the tail stays whole"),
    ("long_version",
     HEALTHY_START + STREAM_3 + STREAM_0 + ["DLL Version = " + LONG_VERSION[:65]],
     None, FULL_RUN * 2, "69 version characters: cut to the 79 of the line"),
    ("unterminated_version",
     HEALTHY_START + STREAM_3 + STREAM_0 + ["DLL Version = " + UNTERMINATED_VERSION[:65]],
     None, FULL_RUN * 2, "80 version bytes and no zero: nothing read past the buffer"),
    ("extreme_values",
     HEALTHY_START + ["ZELTEST Stream 3 Return Stat=1,",
                      "ZELSTRING Stat=-32768, Str=" + LONG_STRING[:12] + ",",
                      "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=-32768,",
                      "Chan1=3.402823e+038, Sig=-32768,", "Chan20=ERROR, Sig=32767,", VERSION],
     None, FULL_RUN * 2,
     "lowest statuses and signal codes, the largest reading, an 80-byte stream text"),
    ("unusual_readings",
     HEALTHY_START + STREAM_3 + ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
                                 "Chan1=1.#QNAN, Sig=0,", "Chan20=-1.#QNAN, Sig=0,", VERSION],
     None, FULL_RUN * 2, "a quiet NaN and a negative NaN with a payload"),
    ("unmasked_signalling_nan",
     HEALTHY_START + STREAM_3 + ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,",
                                 "Chan1=1.#QNAN, Sig=0,", "Chan20=2.5, Sig=0,", VERSION],
     None, FULL_RUN * 2,
     "a signalling NaN, and Zel_Numeric returns with x87 invalid operation unmasked: "
     "the reading is never loaded into the FPU, so the run goes on to its end"),
    ("format_texts",
     HEALTHY_START + ["ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=%n%s%n%s%d%%,"]
     + STREAM_0 + ["DLL Version = %s%n%p%08X%%%c%ls%S"],
     None, FULL_RUN * 2, "format directives in driver texts show as they are"),
    ("control_bytes",
     HEALTHY_START + ["ZELTEST Stream 3 Return Stat=1,",
                      'ZELSTRING Stat=1, Str=\t\r\n\x1b\x7f\x80\xe9\xff"\\A ,']
     + STREAM_0 + ["DLL Version = \xc4\xd6\xdc\xe4\xf6\xfc\xdf \xb0\xb5"],
     None, FULL_RUN * 2, "control, quote, backslash and high bytes pass unchanged"),
]


class HostileDriverTest(SessionCase):

    def assertLines(self, got, want, what):
        self.assertEqual(got, want, f"{what}\nexpected:\n  " + "\n  ".join(map(repr, want))
                         + "\ngot:\n  " + "\n  ".join(map(repr, got)))

    def test_scenarios(self):
        for name, first, second, calls, why in SCENARIOS:
            with self.subTest(scenario=name, why=why):
                scenario = zh.scenario_path(name)
                program = self.session.start(scenario=scenario)
                try:
                    run1 = program.run_test()
                    run2 = program.run_test()
                    answered = program.probe("ready")
                    journal = program.journal()
                    program.probe("post", zh.IDM_EXIT)
                    code = program.exit_code()
                finally:
                    program.stop()
                self.assertEqual(journal[0].line if journal else None, f"scenario {scenario}",
                                 "the sim read the scenario")
                self.assertLines([line.text for line in run1], first, "run 1")
                self.assertLines([line.text for line in run2], second or first, "run 2")
                for line in run1 + run2:
                    self.assertEqual(line.length, len(line.text), repr(line.text))
                    self.assertLessEqual(line.length, 79, repr(line.text))
                self.assertEqual(summaries(journal), calls, "driver calls of both runs")
                self.assertEqual(answered, ["ready"], "the window answers after the runs")
                self.assertEqual(code, 0, "exit code after File > Exit")


if __name__ == "__main__":
    unittest.main()
