"""The command line as the program receives it: raw lines handed to
CreateProcessA as they stand, and the card search start address that
results, seen as the first address the driver is asked to connect to (the
card answers nowhere, so that first connect is the only one)."""

import os
import unittest

import zelharness as zh
from e2ebase import SessionCase

NO_CARD = "connect_fails=all\n"

# Text after the quoted program path, the start address, and why.
ARGUMENTS = [
    ("", "C800", "no arguments: the default"),
    ("ADDR d000", "D000", "the keyword and the digits in any letter case"),
    ("aDdR D000", "D000", "mixed case keyword"),
    ("addr c8", "C800", "missing positions count 0"),
    ("addr 12", "1200", "the digits given are the high-order ones"),
    ("addr 12345", "1234", "characters after the fourth are ignored"),
    ("addr xyz1", "0001", "a non-hex position counts 0"),
    ("addr ffff", "FFFF", "the highest address"),
    ("addr C800 addr D000", "D000", "the last addr wins"),
    ("addr addr D000", "D000", "the first takes the second as its value, then the second takes D000"),
    ("addr D000 addr addr", "ADD0", "the value addr is read as A, D, D and a non-digit"),
    ("addr", "C800", "addr as the last argument has no value"),
    ("addr D000 addr", "D000", "a trailing addr changes nothing"),
    ("addr=D000", "C800", "not the keyword"),
    ("-addr D000", "C800", "not the keyword"),
    ('addr ""', "0000", "a pair of quotes is an empty argument"),
    ('"addr D000"', "C800", "one quoted argument, not the keyword"),
    ('"addr" D000', "D000", "the quotes are dropped before the comparison"),
    ('a"dd"r D000', "D000", "a quoted part inside an argument"),
    ('addr "D0"00', "D000", "the argument goes on after its quoted part"),
    ("addr\tD000", "D000", "a tab separates"),
    (" \t addr  \t D000  \t", "D000", "runs of blanks separate"),
    ('addr " D000"', "0D00", "a blank inside quotes belongs to the argument"),
    ('addr "D""1"', "D010", 'two quotes inside a quoted part give one quote'),
    ('addr "D"" 1"', "D000", "... and end the quoted part, so the blank separates"),
    (r"addr \D00", "0D00", "a backslash not before a quote is literal"),
    (r'addr \\"D0"00', "0D00", "2n backslashes and a quote: n backslashes, the quote opens"),
    (r'addr \"D000', "0D00", "2n+1 backslashes and a quote: n backslashes and a literal quote"),
    (r'addr \\\"D00', "00D0", "three backslashes and a quote: one backslash and a literal quote"),
    (r'addr "\"D0"', "0D00", "a literal quote inside a quoted part leaves it open"),
]

# Raw lines where argument 0 is what matters: the line, whether the
# program is given to CreateProcessA apart from it (--app), the address.
PROGRAM_NAMES = [
    ("unquoted program path", "{exe} addr D000", False, "D000"),
    ("no blank after the quoted program path", '"{exe}"addr D000', False, "D000"),
    ("quote inside an unquoted argument 0", 'x"y addr D000', True, "D000"),
    ("backslash before the closing quote of argument 0", '"x\\" addr D000', True, "D000"),
    ("argument 0 without its closing quote", '"x addr D000', True, "C800"),
    ("tab after argument 0", "x\taddr D000", True, "D000"),
    ("empty command line", "", True, "C800"),
]

# The second byte of a two-byte character is no backslash: the same bytes
# split differently under a code page with two-byte characters (932) and
# without (1252). 0x95 0x5C is one character in 932.
TWO_BYTE_LINE = b'addr \x95\x5c\x5c"D000"'
CODE_PAGES = [
    ("ja_JP.UTF-8", "000D", "932: 95 5C is one character, then \\\" gives a literal quote"),
    ("C", "00D0", "1252: 95, then \\\\\" gives one backslash and an opening quote"),
]


class CommandLineTest(SessionCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.scenario = cls.session.write_scenario("no_card", NO_CARD)
        cls.exe = zh.windows_path(cls.paths.program)

    def start_address(self, line, **start):
        """The first card address tried by a run of the program started
        from line; also checks the program then ends with exit code 0."""
        program = self.session.start(line=line, scenario=self.scenario, relay=False, **start)
        try:
            program.probe("send", zh.IDM_DRIVER, "post", zh.IDM_EXIT)
            code = program.exit_code()
        finally:
            program.stop()
        self.assertEqual(code, 0, "exit code")
        connects = [e for e in program.journal() if e.call == "Zel_Connect"]
        self.assertEqual(len(connects), 1, "one connect when the card answers nowhere")
        return connects[0].given["CardAddress"]

    def test_arguments(self):
        for text, address, why in ARGUMENTS:
            with self.subTest(arguments=text, why=why):
                line = f'"{self.exe}"' + (" " + text if text else "")
                self.assertEqual(self.start_address(line), address, f"line {line!r}")

    def test_program_path_with_a_space(self):
        folder = self.session.folder("zel dir with space", driver=os.path.join(
            os.path.dirname(self.paths.program), "ZELDRVR.DLL"))
        line = f'"{zh.windows_path(folder)}\\zeltest.exe" addr D000'
        self.assertEqual(self.start_address(line, folder=folder), "D000", line)

    def test_argument_0(self):
        for name, pattern, apart, address in PROGRAM_NAMES:
            with self.subTest(name):
                line = pattern.format(exe=self.exe)
                app = self.exe if apart else None
                self.assertEqual(self.start_address(line, app=app), address, f"line {line!r}")

    def test_two_byte_characters(self):
        for locale, address, why in CODE_PAGES:
            with self.subTest(locale=locale, why=why):
                line = f'"{self.exe}" '.encode() + TWO_BYTE_LINE
                got = self.start_address(line, env={"LC_ALL": locale})
                self.assertEqual(got, address, f"line {line!r}")

    def test_addr_past_the_first_32767_bytes(self):
        # 20,000 two-byte characters: within the 32,767 characters a command
        # line may hold, but 40,000 bytes of the ANSI line in code page 932.
        line = f'"{self.exe}" '.encode() + b"\x82\xa0" * 20000 + b" addr D400"
        got = self.start_address(line, env={"LC_ALL": "ja_JP.UTF-8"})
        self.assertEqual(got, "D400", "the addr after 40,000 bytes of the line")


if __name__ == "__main__":
    unittest.main()
