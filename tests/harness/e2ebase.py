"""What the end-to-end test modules share (the release's package test takes
the lines): a session per test class, and the checks of a report as drawn
(relay trace) and as seen (screenshot)."""

import os
import unittest

import zelharness as zh

# The lines of the default scenario's healthy card, as drawn.
SEARCHING = "Searching for ZEL Adaptor Card, Please Wait..."
NOT_FOUND = "ERROR - Could Not Locate ZEL Adaptor Card"
FOUND_C800 = "Found ZEL Adaptor Card @C800"
UNIT_3 = "Found ZEL at Address 3"
SENT = "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,"
VERSION = "DLL Version = ZEL Simulated Driver 1.00"
STREAM_3 = ["ZELTEST Stream 3 Return Stat=1,", "ZELSTRING Stat=1, Str=ABC         ,"]
STREAM_0 = ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,", "Chan1=1.5, Sig=0,",
            "Chan20=ERROR, Sig=128,"]

FULL_RUN = ["Connect C800", "Init", "Tx 3 RE;SE;ST;TR 11", "DLLDelay 300", "Test 3 3",
            "String 3 3 13", "Test 3 0", "Numeric 3 0 20", "PowerOff", "Disconnect",
            "DLLVersion"]

# Given fields shown per driver call in a summary, in this order.
_SUMMARY_FIELDS = {
    "Zel_Connect": ["CardAddress"], "Zel_Tx": ["UnitAddress", "Command", "Length"],
    "Zel_DLLDelay": ["Delay"], "Zel_Test": ["UnitAddress", "Stream"],
    "Zel_String": ["UnitAddress", "Stream", "Length"],
    "Zel_Numeric": ["UnitAddress", "Stream", "Count"],
}


def summary(entry):
    """A driver call in short: its name without Zel_ and its key arguments
    ("Connect C800", "Test 3 0": unit 3, stream 0)."""
    values = [entry.given.get(name, "?").strip('"')
              for name in _SUMMARY_FIELDS.get(entry.call, [])]
    return " ".join([entry.call[len("Zel_"):]] + values)


def summaries(journal):
    return [summary(e) for e in zh.driver_calls(journal)]


def search_calls(addresses):
    """The calls of a card search that fails at each of addresses: connect,
    init and disconnect at every one."""
    calls = []
    for address in addresses:
        calls += [f"Connect {address:04X}", "Init", "Disconnect"]
    return calls


class SessionCase(unittest.TestCase):
    """Test cases of one class share one session: a display, a desktop."""

    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.paths = zh.Paths.from_environment()
        cls.session = zh.Session(cls.paths, cls.__name__)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def artifact(self, name):
        return os.path.join(self.paths.artifacts, f"{type(self).__name__}-{name}.png")

    def assertLayout(self, drawn, metrics, texts=None):
        """Each line at x = TextLeft, the first at y = TextTop, each next
        LineHeight lower; the length passed is the text's."""
        dpi_x, dpi_y = metrics["logpixels"]
        height, leading = metrics["font"]
        left, top, step = dpi_x // 4, dpi_y // 8, height + leading
        self.assertGreater(step, 0)
        got = [(line.x, line.y, line.length) for line in drawn]
        want = [(left, top + i * step, len(line.text)) for i, line in enumerate(drawn)]
        self.assertEqual(got, want, "report lines as (x, y, length)")
        if texts is not None:
            self.assertEqual([line.text for line in drawn], texts)

    def assertReportOnScreen(self, image, window, drawn, metrics):
        """The screen shows ink in each line's band, starting at TextLeft,
        in the default colours (black on white, so greys only), and nothing
        above the first line, left of TextLeft or below the last line."""
        cl, ct, cr, cb = window["client"]
        step = sum(metrics["font"])
        left = cl + metrics["logpixels"][0] // 4
        for number, line in enumerate(drawn, 1):
            band = (cl, ct + line.y, cr, min(ct + line.y + step, cb))
            ink = image.dark_points(band)
            with self.subTest(line=number, text=line.text):
                self.assertTrue(ink, f"no text seen in the band of line {number}")
                first = min(x for x, _ in ink)
                self.assertTrue(left <= first < left + step,
                                f"line {number} starts at x={first - cl} of the client "
                                f"area, TextLeft is {left - cl}")
                coloured = [p for p in image.non_white(band) if len(set(image.pixel(*p))) > 1]
                self.assertEqual(coloured[:3], [], f"line {number} drawn in colour")
        top = ct + (drawn[0].y if drawn else cb - ct)
        bottom = ct + drawn[-1].y + step if drawn else ct
        for name, box in [("above the report", (cl, ct, cr, top)),
                          ("left of the report", (cl, ct, left, cb)),
                          ("below the report", (cl, bottom, cr, cb))]:
            with self.subTest(region=name):
                self.assertEqual(image.non_white(box)[:5], [], f"pixels not white {name}")

    def assertClientWhite(self, image, window, why):
        self.assertEqual(image.non_white(window["client"])[:5], [], why)
