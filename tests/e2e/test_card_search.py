"""The card search from the start address the command line gives: every
address tried, in order, as the driver's journal shows it, where the card
answers at none of them (each connects, fails its init and is
disconnected), and where it answers at the start address itself."""

import unittest

from e2ebase import SessionCase, search_calls, summaries

NOWHERE = "card_address=0001\ninit_status_elsewhere=1\n"
SEARCHING = "Searching for ZEL Adaptor Card, Please Wait..."
NOT_FOUND = [SEARCHING, "ERROR - Could Not Locate ZEL Adaptor Card",
             "DLL Version = ZEL Simulated Driver 1.00"]


# Arguments, the addresses tried, and why.
SEARCHES = [
    ("", list(range(0xC800, 0xDF01, 0x100)), "from C800: 24 addresses up to DF00"),
    ("addr C850", list(range(0xC850, 0xDF51, 0x100)), "not a multiple of 0x100: C850 to DF50"),
    ("addr DEE0", [0xDEE0, 0xDFE0], "DFE0, the last address allowed, is tried"),
    ("addr DF00", [0xDF00], "one attempt: E000 is past DFE0"),
    ("addr E000", [0xE000], "above the bound: the start address only"),
    ("addr FE00", [0xFE00], "the last start below FF00 with one attempt"),
    ("addr FF00", [0xFF00] + list(range(0x0000, 0xDF01, 0x100)),
     "FF00 + 0x100 wraps to 0000, then upwards to DF00"),
    ("addr FFFF", [0xFFFF] + list(range(0x00FF, 0xDF00, 0x100)),
     "FFFF wraps to 00FF, then up to DEFF"),
]


class CardSearchTest(SessionCase):

    def search(self, arguments, scenario):
        program = self.session.start(scenario=scenario, arguments=arguments)
        try:
            drawn = program.run_test()
            journal = program.journal()
        finally:
            program.stop()
        return [line.text for line in drawn], journal

    def test_search_finds_nothing(self):
        scenario = self.session.write_scenario("nowhere", NOWHERE)
        for arguments, addresses, why in SEARCHES:
            with self.subTest(arguments=arguments, why=why):
                lines, journal = self.search(arguments, scenario)
                self.assertEqual(lines, NOT_FOUND)
                self.assertEqual(summaries(journal), search_calls(addresses) + ["DLLVersion"])

    def test_card_at_the_start_address(self):
        scenario = self.session.write_scenario("at_C850", "card_address=C850\n")
        lines, journal = self.search("addr C850", scenario)
        self.assertEqual(lines[:2], [SEARCHING, "Found ZEL Adaptor Card @C850"])
        self.assertEqual(len(lines), 11)
        self.assertEqual(summaries(journal)[:2], ["Connect C850", "Init"])


if __name__ == "__main__":
    unittest.main()
