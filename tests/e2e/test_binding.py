"""Binding the driver at start-up, seen from outside: the message box of a
failed binding (text, caption, icon, button, owner), the names looked up
and in which order (relay trace of the program's own calls), the greyed
Test > Driver that then draws nothing, and what shutdown asks the driver
and whether it releases the library (the sim journals its unload)."""

import os
import re
import shutil
import unittest

import zelharness as zh
from e2ebase import SessionCase

ENTRY_POINTS = ["Zel_Init", "Zel_Tx", "Zel_Test", "Zel_String", "Zel_Numeric", "Zel_ValToByte",
                "Zel_Connect", "Zel_Disconnect", "Zel_CardInUse", "Zel_DLLVersion",
                "Zel_DLLDelay", "Zel_PowerOff"]
SEM_NOOPENFILEERRORBOX = 0x8000
MF_GRAYED = 0x1
NOT_LOADED = "Could Not Load ZELDRVR.DLL"
NOT_BOUND = "Could Not Initialise ZELDRVR.DLL"
RELEASED, KEPT, EITHER = "unloaded FreeLibrary", "unloaded process-exit", "either"
LOAD_WITH_ALTERED_SEARCH_PATH = "00000008"

# name, the library beside the program ("sim", a variant's folder name, or
# "garbage"; None for none), a scenario, the message box text (None: no
# box), the names looked up (the last one not found when binding failed),
# the driver calls at shutdown, and how the library ends.
CASES = [
    ("missing", None, None, NOT_LOADED, [], [], None),
    ("garbage", "garbage", None, NOT_LOADED, [], [], None),
    ("no Zel_Init", "no_Zel_Init", None, NOT_BOUND, ENTRY_POINTS[:1], [], EITHER),
    ("no Zel_ValToByte", "no_Zel_ValToByte", None, NOT_BOUND, ENTRY_POINTS[:6], [], EITHER),
    ("decorated names only", "decorated", None, NOT_BOUND, ENTRY_POINTS[:1], [], EITHER),
    ("no Zel_PowerOff, card free", "no_Zel_PowerOff", None, NOT_BOUND, ENTRY_POINTS,
     ["Zel_CardInUse"], RELEASED),
    ("no Zel_PowerOff, card in use", "no_Zel_PowerOff", "card_in_use", NOT_BOUND, ENTRY_POINTS,
     ["Zel_CardInUse"], KEPT),
    ("all twelve, card free", "sim", None, None, ENTRY_POINTS, ["Zel_CardInUse"], RELEASED),
    ("all twelve, card in use", "sim", "card_in_use", None, ENTRY_POINTS, ["Zel_CardInUse"], KEPT),
]


class BindingTest(SessionCase):

    def folder_for(self, name, driver):
        if driver is None:
            return self.session.folder(name)
        if driver == "garbage":
            path = os.path.join(self.session.work, "garbage.dll")
            with open(path, "wb") as f:
                f.write(b"MZ this is no library\n" * 64)
        elif driver == "sim":
            path = os.path.join(os.path.dirname(self.paths.program), "ZELDRVR.DLL")
        else:
            path = os.path.join(self.paths.variants, driver, "ZELDRVR.DLL")
        return self.session.folder(name, driver=path)

    def assertBindingCalls(self, calls, lookups, bound, loaded_file):
        """Error mode set, the current folder out of the dll search, the
        library found loaded by its full path (loaded_file, None when no
        folder holds it), the names looked up in order, the error mode
        restored."""
        modes = [c for c in calls if c.function == "SetErrorMode"]
        self.assertEqual(len(modes), 2, "SetErrorMode before and after binding")
        self.assertEqual(int(modes[0].arguments.split(")")[0], 16), SEM_NOOPENFILEERRORBOX)
        self.assertEqual(int(modes[1].arguments.split(")")[0], 16), modes[0].result,
                         "the previous error mode is restored")
        dll_directories = [c for c in calls if c.function == "SetDllDirectoryA"]
        self.assertEqual([c.text for c in dll_directories], [""], 'SetDllDirectoryA("") once')
        self.assertEqual([c for c in calls if c.function == "LoadLibraryA"], [],
                         "nothing loaded by bare name")
        loads = [c for c in calls if c.function == "LoadLibraryExA"]
        self.assertEqual([(c.text.lower(), re.search(r",([0-9a-f]+)\) ret=", c.arguments)[1])
                          for c in loads],
                         [(loaded_file.lower(), LOAD_WITH_ALTERED_SEARCH_PATH)]
                         if loaded_file else [],
                         "the file found, loaded by its full path with the altered search")
        looked_up = [c for c in calls if c.function == "GetProcAddress"
                     and c.text.startswith("Zel_")]
        self.assertEqual([c.text for c in looked_up], lookups, "names looked up, in order")
        found = [c.result != 0 for c in looked_up]
        self.assertEqual(found, [True] * len(lookups) if bound or not lookups
                         else [True] * (len(lookups) - 1) + [False],
                         "found, up to the one missing")
        if loads:
            self.assertEqual(loads[0].result != 0, bool(lookups), "the library loaded")
        order = [calls.index(c) for c in [modes[0]] + dll_directories + loads + looked_up
                 + [modes[1]]]
        self.assertEqual(order, sorted(order),
                         "error mode, dll directory, load, lookups, restore")

    def test_binding(self):
        for name, driver, scenario, box, lookups, shutdown, ending in CASES:
            with self.subTest(name):
                folder = self.folder_for(name.replace(" ", "_").replace(",", ""), driver)
                program = self.session.start(
                    folder=folder, scenario=scenario and zh.scenario_path(scenario),
                    wait_ready=False)
                try:
                    window = program.window()
                    if box is not None:
                        dialog = program.dialog(dismiss=zh.IDOK)
                        self.assertMessageBox(dialog, box, window)
                    program.probe("ready")
                    self.assertEqual(program.dialogs(), [], "no other dialog")
                    driver_item = next(item for popup in program.menu() for item in popup.items
                                       if item.id == zh.IDM_DRIVER)
                    greyed = box is not None
                    self.assertEqual(bool(driver_item.state_by_command & MF_GRAYED), greyed,
                                     "Test > Driver greyed")
                    drawn = program.run_test()
                    if greyed:
                        self.assertEqual(drawn, [], "command 101 draws nothing")
                    else:
                        self.assertEqual(len(drawn), 11, "a whole run")
                    self.assertEqual(program.dialogs(), [], "no dialog after the run either")
                    program.probe("post", zh.IDM_EXIT)
                    code = program.exit_code()
                finally:
                    program.stop()
                self.assertEqual(code, 0, "exit code")
                _, calls, _ = program.relay()
                self.assertBindingCalls(calls, lookups, bound=box is None,
                                        loaded_file=driver and zh.windows_path(
                                            os.path.join(folder, "ZELDRVR.DLL")))
                journal = program.journal()
                if driver in (None, "garbage"):
                    self.assertEqual(journal, [], "the sim was never loaded")
                    continue
                calls_made = [e.call for e in zh.driver_calls(journal)]
                if greyed:
                    self.assertEqual(calls_made, shutdown, "driver calls: the shutdown's only")
                else:
                    self.assertEqual(calls_made[-1:], shutdown, "driver calls at shutdown")
                unloads = [e.line for e in journal if e.call == "unloaded"]
                freed = [c for c in calls if c.function == "FreeLibrary"]
                if ending == EITHER:
                    self.assertIn(unloads, [[RELEASED], [KEPT]])
                else:
                    self.assertEqual(unloads, [ending], "how the library ended")
                self.assertEqual(len(freed), 1 if unloads == [RELEASED] else 0,
                                 "FreeLibrary calls")

    def test_driver_only_in_the_current_folder_is_not_loaded(self):
        # The library is looked for where it is installed: beside the
        # program, in the system folders and on PATH; one planted in the
        # folder the program is started from is never loaded, nor looked for.
        program_folder = self.session.folder("program_alone")
        current = os.path.join(self.session.work, "current_folder")
        os.makedirs(current, exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(self.paths.program), "ZELDRVR.DLL"), current)
        program = self.session.start(folder=program_folder, cwd=current, wait_ready=False)
        try:
            window = program.window()
            dialog = program.dialog(dismiss=zh.IDOK)
            program.probe("ready")
            program.probe("post", zh.IDM_EXIT)
            code = program.exit_code()
        finally:
            program.stop()
        self.assertMessageBox(dialog, NOT_LOADED, window)
        self.assertEqual(code, 0, "exit code")
        self.assertEqual(program.journal(), [], "the planted library was never loaded")
        _, calls, _ = program.relay()
        self.assertEqual([c.text for c in calls if c.function.startswith("LoadLibrary")], [],
                         "no load was tried")

    def assertMessageBox(self, dialog, text, window):
        self.assertEqual(dialog.caption, "Test ZEL DLL ERROR")
        texts = [c.text for c in dialog.controls if c.cls.lower() == "static" and c.text]
        self.assertEqual(texts, [text])
        self.assertEqual([c.icon for c in dialog.controls if c.icon != "none"], ["exclamation"])
        buttons = [(c.id, c.text) for c in dialog.controls if c.cls.lower() == "button"]
        self.assertEqual(buttons, [(zh.IDOK, "OK")], "one OK button")
        self.assertEqual(dialog.owner, window["hwnd"], "owned by the main window")


if __name__ == "__main__":
    unittest.main()
