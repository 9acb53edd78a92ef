"""A test run as the program draws it and as the driver sees it: for each
scenario of the simulated card, the exact report lines with their layout,
the sequence of driver calls, and a screenshot kept for a person."""

import unittest

import zelharness as zh
from e2ebase import (FOUND_C800, FULL_RUN, SEARCHING, SENT, STREAM_0, STREAM_3, UNIT_3,
                     VERSION, SessionCase, search_calls, summaries)

DEFAULT_LINES = [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 + STREAM_0 + [VERSION]
AFTER_SEND = ["DLLDelay 300", "Test 3 3", "String 3 3 13", "Test 3 0", "Numeric 3 0 20",
              "PowerOff", "Disconnect", "DLLVersion"]


class Bounded:
    """A line whose form is the program's choice: it begins with prefix,
    stays within the 79 characters of the line buffer and holds printable
    characters only (nothing read past a buffer)."""

    def __init__(self, prefix):
        self.prefix = prefix

    def matches(self, text):
        return (text.startswith(self.prefix) and len(text) <= 79
                and all(" " <= c <= "~" for c in text))

    def __repr__(self):
        return f"<{self.prefix!r}..., at most 79 printable characters>"


def zeros_but(first, last, size=20):
    return ",".join([first] + ["0"] * (size - 2) + [last])


# name, scenario (a file of sim/scenarios, or key=value text), the lines of
# one run, the driver calls of that run, and why the row is here.
SCENARIOS = [
    ("default", "default", DEFAULT_LINES, FULL_RUN,
     "the worked example: unit 3 first online, ABC and nine zeros, channel 20 invalid"),
    ("no_card", "no_card",
     [SEARCHING, "ERROR - Could Not Locate ZEL Adaptor Card", VERSION],
     ["Connect C800", "DLLVersion"],
     "negative handle at the first address: one connect, no init, no disconnect, no power-off"),
    ("card_at_D400", "card_at_D400",
     [SEARCHING, "Found ZEL Adaptor Card @D400", UNIT_3, SENT] + STREAM_3 + STREAM_0 + [VERSION],
     search_calls(range(0xC800, 0xD400, 0x100)) + ["Connect D400", "Init"] + FULL_RUN[2:],
     "twelve failed addresses, each connected, initialised and disconnected"),
    ("no_units", "no_units",
     [SEARCHING, FOUND_C800, "ERROR - No ZELs Online", VERSION],
     ["Connect C800", "Init", "PowerOff", "Disconnect", "DLLVersion"],
     "card found, every unit offline: power-off and disconnect still follow"),
    ("tx_status_5", "tx_status_5",
     [SEARCHING, FOUND_C800, UNIT_3, "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=5,", VERSION],
     ["Connect C800", "Init", "Tx 3 RE;SE;ST;TR 11", "PowerOff", "Disconnect", "DLLVersion"],
     "a failed send goes straight to power-off"),
    ("stream3_idle", "stream3_idle",
     [SEARCHING, FOUND_C800, UNIT_3, SENT, "ZELTEST Stream 3 Return Stat=0,"] + STREAM_0 + [VERSION],
     FULL_RUN[:5] + FULL_RUN[6:],
     "stream 3 without data: no string line, the numeric lines follow"),
    ("stream0_idle", "stream0_status=0\n",
     [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 +
     ["ZELTEST Stream 0 Return Stat=0,", VERSION],
     FULL_RUN[:7] + FULL_RUN[8:],
     "stream 0 without data: no numeric call and no channel lines"),
    ("odd_statuses", "odd_statuses",
     [SEARCHING, FOUND_C800, UNIT_3, SENT, "ZELTEST Stream 3 Return Stat=2,",
      "ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=32767,", "Chan1=1.5, Sig=0,",
      "Chan20=ERROR, Sig=128,", VERSION],
     FULL_RUN[:5] + FULL_RUN[6:],
     "stream 3 status 2 is not 1; the numeric status is shown, not acted on"),
    ("signals", "signals",
     [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 +
     ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,", "Chan1=2.5, Sig=-1,",
      "Chan20=-7.25, Sig=127,", VERSION],
     FULL_RUN, "signal -1 is valid (signed comparison), 127 the highest valid code"),
    ("unusual_readings", "unusual_readings",
     [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 +
     ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,", "Chan1=1.#QNAN, Sig=0,",
      "Chan20=-1.#QNAN, Sig=0,", VERSION],
     FULL_RUN, "NaN readings: the quiet one and one with a payload and the sign set"),
    ("readings_status_0",
     f"numeric_status=0\nvalues={zeros_but('123456.25', '0.01')}\nsignals=0\n",
     [SEARCHING, FOUND_C800, UNIT_3, SENT] + STREAM_3 +
     ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=0,", "Chan1=123456.3, Sig=0,",
      "Chan20=1.e-002, Sig=0,", VERSION],
     FULL_RUN, "numeric status 0 still shows both channels; seven digits, exponent form"),
    ("string_cut",
     "string=hex:41 00 42 43 44 45 46 47 48 49 4A 4B 4C 4D 00\nstring_status=4\n",
     [SEARCHING, FOUND_C800, UNIT_3, SENT, "ZELTEST Stream 3 Return Stat=1,",
      "ZELSTRING Stat=4, Str=A BCDEFGHIJK,"] + STREAM_0 + [VERSION],
     FULL_RUN, "an embedded zero shows as a space, the 13th character is cut off"),
    ("untouched_table", "online=untouched\nhandle=7\n",
     [SEARCHING, FOUND_C800, "Found ZEL at Address 1",
      "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,"] + STREAM_3 + STREAM_0 + [VERSION],
     ["Connect C800", "Init", "Tx 1 RE;SE;ST;TR 11", "DLLDelay 300", "Test 1 3",
      "String 1 3 13", "Test 1 0", "Numeric 1 0 20", "PowerOff", "Disconnect", "DLLVersion"],
     "a table left all 1 picks unit 1; the connect's handle 7 goes to every call"),
    ("lengthened_command", "lengthened_command",
     [SEARCHING, FOUND_C800, UNIT_3, Bounded("ZELTX Sent Command=RE;SE;ST;TR")] + STREAM_3 +
     STREAM_0 + [VERSION],
     FULL_RUN, "80 command bytes without a zero written back: the line stays in its buffer"),
    ("long_version", "long_version",
     DEFAULT_LINES[:-1] + [Bounded("DLL Version = ZEL Simulated Driver 1.00 with a version")],
     FULL_RUN, "a version text of 69 characters, more than the 65 that fit"),
    ("unterminated_version", "unterminated_version",
     DEFAULT_LINES[:-1] + [Bounded("DLL Version = ZEL Simulated Driver 1.00 unterminated")],
     FULL_RUN, "80 version bytes and no terminating zero"),
    ("stops_answering", "stops_answering",
     [SEARCHING, FOUND_C800, UNIT_3, "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=-3,",
      Bounded("DLL Version = ")],
     ["Connect C800", "Init", "Tx 3 RE;SE;ST;TR 11", "PowerOff", "Disconnect", "DLLVersion"],
     "the card goes silent after the init: the send's status -3 ends the run"),
]


class ReportTest(SessionCase):

    def assertLines(self, got, want):
        matched = len(got) == len(want) and all(
            w.matches(g) if isinstance(w, Bounded) else g == w for g, w in zip(got, want))
        self.assertTrue(matched, "report lines differ\nexpected:\n  " +
                        "\n  ".join(map(repr, want)) + "\ngot:\n  " + "\n  ".join(map(repr, got)))

    def assertHandlesPassed(self, journal):
        """Every call after a connect gets the handle that connect wrote."""
        handle = None
        for entry in zh.driver_calls(journal):
            if entry.call == "Zel_Connect":
                handle = entry.answer["CardHandle"]
            elif "CardHandle" in entry.given:
                self.assertEqual(entry.given["CardHandle"], handle, entry.line)

    def test_scenarios(self):
        for name, source, lines, calls, why in SCENARIOS:
            with self.subTest(scenario=name, why=why):
                scenario = (self.session.write_scenario(name, source) if "=" in source
                            else zh.scenario_path(source))
                program = self.session.start(scenario=scenario)
                try:
                    metrics = program.metrics()
                    window = program.window()
                    drawn = program.run_test()
                    image = self.session.display.capture(self.artifact(name))
                    journal = program.journal()
                finally:
                    program.stop()
                self.assertLines([line.text for line in drawn], lines)
                self.assertLayout(drawn, metrics)
                self.assertEqual(summaries(journal), calls, "driver calls of the run")
                for first_init in [e for e in journal if e.call == "Zel_Init"][:1]:
                    self.assertEqual(first_init.given["OnlineTable"], ",".join(["1"] * 50),
                                     "the online table is set to all 1 before the search")
                    self.assertEqual(first_init.given["InitStatus"], "0")
                self.assertHandlesPassed(journal)
                self.assertReportOnScreen(image, window, drawn, metrics)


if __name__ == "__main__":
    unittest.main()
