"""The program as a person drives it: real key presses and mouse clicks on
the X display (xdotool), reaching the program through Wine as they would
from a keyboard and a mouse. Test > Driver from the menu bar by mouse and
by keyboard, the About box opened and closed with Enter, Escape, its OK
button and its close box, and the program ended by File > Exit (keys and
mouse) and by its close box."""

import unittest

import zelharness as zh
from e2ebase import SessionCase

ELEVEN = 11   # lines of a complete run of the default scenario


def middle(box):
    left, top, right, bottom = box
    return ((left + right) // 2, (top + bottom) // 2)


class UserTest(SessionCase):

    def start(self):
        program = self.session.start(scenario=zh.scenario_path("default"))
        self.addCleanup(program.stop)
        self.session.focus()
        return program

    def popup(self, program, text):
        return next(p for p in program.menu() if p.text == text)

    def open_popup(self, program, text):
        """Clicks text on the menu bar; returns the pop-up, now shown."""
        self.session.display.click(*middle(self.popup(program, text).box))
        popup = zh.wait_until(lambda: [p for p in program.menu()
                                       if p.text == text and p.items[0].box], 10)
        self.assertTrue(popup, f"the {text} pop-up opened")
        return popup[0]

    def wait_lines(self, program, count):
        drawn = zh.wait_until(lambda: len(program.drawn()) >= count and program.drawn(), 20)
        self.assertTrue(drawn, f"{count} lines drawn")
        program.probe("ready")
        return program.drawn()

    def close_box(self, program, dialog=False):
        lines = program.probe(*(["dialog"] if dialog else []), "closebox")
        x, y = lines[-1].split()[1:]
        return int(x), int(y)

    def test_driver_by_mouse(self):
        program = self.start()
        popup = self.open_popup(program, "&Test")
        self.assertEqual(popup.items[0].text, "&Driver")
        self.session.display.click(*middle(popup.items[0].box))
        drawn = self.wait_lines(program, ELEVEN)
        self.session.display.capture(self.artifact("driver-by-mouse"))
        self.assertEqual(len(drawn), ELEVEN)
        self.assertEqual(drawn[-1].text, "DLL Version = ZEL Simulated Driver 1.00")

    def test_driver_by_keyboard(self):
        program = self.start()
        self.session.display.key("alt+t", "d")
        drawn = self.wait_lines(program, ELEVEN)
        self.assertEqual(len(drawn), ELEVEN)
        # Twice: the second run replaces the first.
        self.session.display.key("alt+t", "d")
        drawn = self.wait_lines(program, 2 * ELEVEN)
        self.assertEqual([line.y for line in drawn[ELEVEN:]], [line.y for line in drawn[:ELEVEN]])

    def test_about_box_closing(self):
        program = self.start()
        ways = [("Enter", lambda about: self.session.display.key("Return")),
                ("Escape", lambda about: self.session.display.key("Escape")),
                ("OK clicked", lambda about: self.session.display.click(*about.screen_center(
                    next(c for c in about.controls if c.id == zh.IDOK)))),
                ("close box clicked", lambda about: self.session.display.click(
                    *self.close_box(program, dialog=True)))]
        for name, close in ways:
            with self.subTest(name):
                self.session.display.key("alt+h", "a")
                about = program.dialog()
                self.assertEqual(about.caption, "About Test DLL")
                close(about)
                self.assertTrue(zh.wait_until(lambda: program.dialogs() == [], 10),
                                f"the About box closed by {name}")
                self.assertEqual(program.window()["enabled"], 1)
        self.assertEqual(program.drawn(), [], "the About box runs no test")

    def test_exit(self):
        ways = [("File > Exit by keys", lambda program: self.session.display.key("alt+f", "x")),
                ("File > Exit by mouse", lambda program: self.session.display.click(
                    *middle(self.open_popup(program, "&File").items[0].box))),
                ("close box", lambda program: self.session.display.click(
                    *self.close_box(program)))]
        for name, leave in ways:
            with self.subTest(name):
                program = self.start()
                leave(program)
                self.assertEqual(program.exit_code(), 0)
                self.assertEqual(program.journal()[-1].line, "unloaded FreeLibrary")


if __name__ == "__main__":
    unittest.main()
