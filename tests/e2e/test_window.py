"""The main window and the About box, driven by posted commands: the menu
bar, the About box's content, layout and closing, the exit code, runs in a
row, what erases the report, and the mouse capture and wait cursor of a
run."""

import time
import unittest

import zelharness as zh
from e2ebase import SessionCase

SEARCHING = "Searching for ZEL Adaptor Card, Please Wait..."
VERSION = "DLL Version = ZEL Simulated Driver 1.00"
WS_POPUP, WS_CAPTION, WS_SYSMENU = 0x80000000, 0x00C00000, 0x00080000
WS_CHILD, WS_VISIBLE, WS_GROUP, WS_TABSTOP = 0x40000000, 0x10000000, 0x00020000, 0x00010000
DS_MODALFRAME, SS_CENTER, BS_DEFPUSHBUTTON = 0x80, 0x1, 0x1
SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE, SW_RESTORE = 2, 3, 6, 7, 9
WM_COMMAND = 0x0111
WM_CLOSE = "close"

MENU_BAR = [("&File", [("E&xit", zh.IDM_EXIT)]),
            ("&Test", [("&Driver", zh.IDM_DRIVER)]),
            ("&Help", [("&About Test DLL...", zh.IDM_ABOUT)])]

# The About box's controls as the template gives them: class, text, id,
# x, y, width, height (dialog units), style bits that must be set.
ABOUT_CONTROLS = [
    ("Static", "Korvane", 0xFFFF, 0, 5, 144, 8, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER),
    ("Static", "ZEL DLL Test Program", 0xFFFF, 0, 14, 144, 8,
     WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER),
    ("Static", "Version 1.2", 0xFFFF, 0, 34, 144, 8, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER),
    ("Button", "OK", zh.IDOK, 53, 59, 32, 14,
     WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON),
]


def mul_div(a, b, c):
    """Windows' MulDiv for non-negative values: a * b / c, halves up."""
    return (2 * a * b + c) // (2 * c)


def channel_lines(chan1, chan20):
    return ["ZELTEST Stream 0 Return Stat=1,", "ZELNUMERIC Stat=1,", chan1, chan20]


RUN_HEAD = [SEARCHING, "Found ZEL Adaptor Card @C800", "Found ZEL at Address 3",
            "ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,", "ZELTEST Stream 3 Return Stat=1,",
            "ZELSTRING Stat=1, Str=ABC         ,"]
# sim/scenarios/runs.scn: three runs with their own readings, then the third again.
RUNS = [
    RUN_HEAD + channel_lines("Chan1=1.5, Sig=0,", "Chan20=20., Sig=0,") + [VERSION],
    RUN_HEAD + channel_lines("Chan1=-2.25, Sig=0,", "Chan20=4999999, Sig=0,") + [VERSION],
    RUN_HEAD + channel_lines("Chan1=0.1, Sig=0,", "Chan20=ERROR, Sig=128,") + [VERSION],
    RUN_HEAD + channel_lines("Chan1=0.1, Sig=0,", "Chan20=ERROR, Sig=128,") + [VERSION],
]


class WindowTest(SessionCase):

    def start(self, scenario="default", **options):
        program = self.session.start(scenario=zh.scenario_path(scenario), **options)
        self.addCleanup(program.stop)
        return program

    def test_menu_bar(self):
        program = self.start()
        window = program.window()
        self.assertEqual(window["title"], "ZEL DLL Test Program")
        menu = program.menu()
        got = [(p.text, [(i.text, i.id) for i in p.items]) for p in menu]
        self.assertEqual(got, MENU_BAR)
        states = {i.text: i.state for p in menu for i in p.items}
        self.assertEqual(states, {text: 0 for _, items in MENU_BAR for text, _ in items},
                         "every item enabled with a bound driver")

    def test_about_box(self):
        program = self.start()
        main = program.window()
        program.probe("post", zh.IDM_ABOUT)
        about = program.dialog()
        self.assertEqual(about.caption, "About Test DLL")
        self.assertEqual(about.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
                         WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, f"style {about.style:#x}")
        self.assertEqual(about.owner, main["hwnd"], "owned by the main window")
        bx, by = about.units[0], about.units[1]
        self.assertEqual(about.client[:2], (mul_div(144, bx, 4), mul_div(75, by, 8)),
                         "client area 144 x 75 dialog units")
        self.assertEqual(about.origin, (about.owner_origin[0] + mul_div(22, bx, 4),
                                        about.owner_origin[1] + mul_div(17, by, 8)),
                         "at (22, 17) dialog units from the owner's client area")
        self.assertEqual(len(about.controls), len(ABOUT_CONTROLS))
        for control, (cls, text, ident, x, y, cx, cy, style) in zip(about.controls, ABOUT_CONTROLS):
            with self.subTest(control=text):
                left, top = mul_div(x, bx, 4), mul_div(y, by, 8)
                box = (left, top, left + mul_div(cx, bx, 4), top + mul_div(cy, by, 8))
                self.assertEqual((control.cls.lower(), control.text, control.id & 0xFFFF,
                                  control.box), (cls.lower(), text, ident, box))
                self.assertEqual(control.style & style, style, f"style {control.style:#x}")
        self.assertEqual(about.focus, zh.IDOK, "the focus on OK")

    def test_about_box_closes(self):
        # IDOK is what OK and Enter send, IDCANCEL what Escape sends, and
        # WM_CLOSE what the close box sends.
        program = self.start()
        main = program.window()
        program.run_test()
        before = self.session.display.capture(self.artifact("about-before"))
        for how in [zh.IDOK, zh.IDCANCEL, WM_CLOSE]:
            with self.subTest(closed_by=how):
                program.probe("post", zh.IDM_ABOUT)
                about = program.dialog()
                self.assertEqual(program.window()["enabled"], 0, "the main window waits (modal)")
                shown = self.session.display.capture(self.artifact(f"about-shown-{how}"))
                self.assertNotEqual(shown.region(main["client"]), before.region(main["client"]),
                                    "the About box is seen over the report")
                if how == WM_CLOSE:
                    program.probe("dialog", "closedialog")
                else:
                    program.probe("dialog", "dismiss", how)
                self.assertEqual(program.dialogs(), [], "the About box is gone")
                window = program.window()
                self.assertEqual((window["enabled"], window["client"]), (1, main["client"]))
                after = self.session.display.capture(self.artifact(f"about-closed-{how}"))
                kept = after.region(main["client"]) == before.region(main["client"])
                erased = not after.non_white(main["client"])
                self.assertTrue(kept or erased, "the report stays as it was, or a repaint "
                                "erased it all")
                before = after
        self.assertEqual(len(program.drawn()), 11, "nothing drawn again")

    def test_show_state(self):
        # The show state of STARTUPINFO reaches ShowWindow; a window first
        # shown minimised lays its report out once restored and painted.
        for show, state in [(None, "normal"), (SW_SHOWMAXIMIZED, "zoomed"),
                            (SW_SHOWMINIMIZED, "iconic"), (SW_SHOWMINNOACTIVE, "iconic")]:
            with self.subTest(show=show):
                program = self.start(show=show)
                self.assertEqual(program.window()["state"], state)
                if state == "iconic":
                    program.probe("show", SW_RESTORE, "ready")
                drawn = program.run_test()
                self.assertEqual(len(drawn), 11)
                self.assertLayout(drawn, program.metrics())
                program.stop()

    def test_commands_compare_whole_values(self):
        # The main window compares the whole message number and the whole
        # wParam: a command with anything in the high word is no command.
        program = self.start()
        for message, wparam, why in [
                (WM_COMMAND, 0x10000 | zh.IDM_DRIVER, "Test > Driver with 1 in the high word"),
                (WM_COMMAND, 0x10000 | zh.IDM_ABOUT, "About with 1 in the high word"),
                (WM_COMMAND, 0x10000 | zh.IDM_EXIT, "Exit with 1 in the high word"),
                (WM_COMMAND, 102, "no command of the menu"),
                (0x10000 | WM_COMMAND, zh.IDM_DRIVER, "WM_COMMAND plus 0x10000 is another message")]:
            with self.subTest(message=hex(message), wparam=hex(wparam), why=why):
                program.probe("message", message, wparam)
                self.assertEqual((program.drawn(), program.dialogs(), program.running()),
                                 ([], [], True), "nothing happens")

    def test_about_box_compares_low_message_bits(self):
        # The About box compares only the low 16 bits of the message number,
        # but the whole wParam.
        program = self.start()
        for message, wparam, closes, why in [
                (WM_COMMAND, 0x10000 | zh.IDOK, False, "IDOK with 1 in the high word"),
                (WM_COMMAND, 3, False, "neither IDOK nor IDCANCEL"),
                (0x10000 | WM_COMMAND, zh.IDOK, True, "the low 16 bits are WM_COMMAND"),
                (0x70000 | WM_COMMAND, zh.IDCANCEL, True, "the low 16 bits are WM_COMMAND")]:
            with self.subTest(message=hex(message), wparam=hex(wparam), why=why):
                if not program.dialogs():
                    program.probe("post", zh.IDM_ABOUT)
                program.probe("dialog", "message", message, wparam)
                if closes:
                    self.assertTrue(zh.wait_until(lambda: program.dialogs() == [], 10),
                                    "the About box closed")
                else:
                    program.probe("ready")
                    time.sleep(0.5)
                    self.assertEqual(program.dialogs(), ["About Test DLL"], "still open")

    def test_exit(self):
        for how in ["post 109", WM_CLOSE]:
            with self.subTest(how):
                program = self.start()
                program.run_test()
                program.probe(*how.split())
                self.assertEqual(program.exit_code(), 0)
                journal = program.journal()
                self.assertEqual([e.call for e in zh.driver_calls(journal)][-1], "Zel_CardInUse")
                self.assertEqual([e.line for e in journal][-1], "unloaded FreeLibrary")

    def test_runs_in_a_row(self):
        program = self.start("runs")
        metrics = program.metrics()
        for number, lines in enumerate(RUNS, 1):
            with self.subTest(run=number):
                drawn = program.run_test()
                self.assertLayout(drawn, metrics, lines)
        connects = [e.given["CardAddress"] for e in program.journal() if e.call == "Zel_Connect"]
        self.assertEqual(connects, ["C800"] * len(RUNS), "each run searches afresh")

    def test_second_run_erases_the_first(self):
        # The first run writes five lines, the second (the card silent) three.
        program = self.start("stops_answering")
        metrics, window = program.metrics(), program.window()
        first = program.run_test()
        second = program.run_test()
        self.assertEqual((len(first), len(second)), (5, 3))
        self.assertEqual(second[1].text, "ERROR - Could Not Locate ZEL Adaptor Card")
        self.assertLayout(second, metrics)
        image = self.session.display.capture(self.artifact("second-run"))
        self.assertReportOnScreen(image, window, second, metrics)

    def test_repaint_erases_the_report(self):
        program = self.start()
        metrics = program.metrics()
        for name, commands in [("smaller", ["resize", 600, 400]),
                               ("larger", ["resize", 900, 650]),
                               ("minimised and restored", ["show", SW_MINIMIZE, "show", SW_RESTORE])]:
            with self.subTest(name):
                drawn = program.run_test()
                self.assertLayout(drawn, metrics)
                self.assertEqual(len(drawn), 11)
                count = len(program.drawn())
                program.probe(*commands)
                program.probe("ready")
                window = program.window()
                image = self.session.display.capture(self.artifact(f"repainted-{name}"))
                self.assertClientWhite(image, window, "no report left after the repaint")
                self.assertEqual(len(program.drawn()), count, "nothing drawn again")

    def test_capture_and_cursor_during_a_run(self):
        program = self.session.start(scenario=self.session.write_scenario("slow", "delay_ms=3000\n"))
        self.addCleanup(program.stop)
        main = program.window()["hwnd"]
        cursors = dict(item.split("=") for item in program.probe("cursors")[0].split()[1:])

        def thread_state():
            capture, cursor = program.probe("guiinfo")[0].split()[1::2]
            return capture, cursor

        before = thread_state()
        program.probe("post", zh.IDM_DRIVER)
        self.assertTrue(zh.wait_until(lambda: any(e.call == "Zel_Tx" for e in program.journal()), 20))
        self.assertEqual(thread_state(), (main, cursors["wait"]), "capture and wait cursor")
        self.assertTrue(zh.wait_until(
            lambda: any(e.call == "Zel_DLLVersion" for e in program.journal()), 20))
        program.probe("ready")
        self.assertEqual(thread_state(), ("00000000", before[1]),
                         "capture released, the cursor of before back")


if __name__ == "__main__":
    unittest.main()
