"""scripts/run without a display: starts zeltest.exe on a private X display
against the simulated driver, runs Test > Driver once, prints the report
lines (from the relay trace of TextOutA) as the window shows them, saves a
screenshot of the window and closes the program. Uses the end-to-end tests'
harness.

    zelrun.py --build BUILD --scenario FILE [-- ARGS...]
"""

import argparse
import os
import subprocess
import sys

import zelharness as zh


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the win32 build folder")
    parser.add_argument("--scenario", required=True, help="the sim's scenario file")
    parser.add_argument("arguments", nargs="*", help="arguments for zeltest.exe")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    paths = zh.Paths.for_build(build)
    name = os.path.splitext(os.path.basename(options.scenario))[0]
    shot = os.path.join(build, "run", f"zeltest-{name}.png")

    with zh.Session(paths, "run") as session:
        journal = {k: v for k, v in os.environ.items() if k == "ZELSIM_JOURNAL"}
        known = journal_size(journal.get("ZELSIM_JOURNAL"))
        program = session.start(scenario=os.path.abspath(options.scenario),
                                arguments=subprocess.list2cmdline(options.arguments),
                                wait_ready=False, env=journal)
        frame = program.window()["frame"]
        program.probe("ready")
        # A binding that failed shows its message box before anything else.
        for _ in program.dialogs():
            box = program.dialog(dismiss=zh.IDOK)
            print("message box:", shown(box.caption), "-",
                  " ".join(shown(c.text) for c in box.controls
                           if c.cls.lower() == "static" and c.text))
        lines = program.run_test()
        screen = session.display.capture(shot + ".screen.png")
        left, top, right, bottom = frame
        session.display.run("convert", screen.path, "-crop",
                            f"{right - left}x{bottom - top}+{left}+{top}", "+repage", shot)
        os.remove(screen.path)
        program.probe("post", zh.IDM_EXIT)
        code = program.exit_code()
        refusals = journal_errors(journal.get("ZELSIM_JOURNAL", program.base + ".journal"),
                                  known)

    for line in lines:
        print(shown(line.text))
    if not lines:
        print("(no report lines: Test > Driver drew nothing)")
    # In full: right from whatever folder scripts/run was started in.
    print(f"screenshot: {shot}")
    print(f"exit code: {code}")
    for message in refusals:
        print(f"run: the simulated driver refused the scenario: {shown(message)}",
              file=sys.stderr)
    if refusals:
        return 3
    return 0 if code == 0 else 1


def shown(text):
    """A text the program handed to the system, one character per byte, as
    the window draws it: each byte as Windows-1252 means it (0x80 is the
    euro sign), but control bytes, and the five bytes that code page leaves
    undefined (they would stand for C1 controls), as \\xNN, so that no text
    of the driver's can drive the terminal."""
    parts = []
    for char in text:
        code = ord(char)
        if code > 0xFF:
            parts.append(char)
        elif code < 0x20 or code == 0x7F:
            parts.append(f"\\x{code:02X}")
        else:
            try:
                parts.append(bytes([code]).decode("cp1252"))
            except UnicodeDecodeError:
                parts.append(f"\\x{code:02X}")
    return "".join(parts)


def journal_size(path):
    """Bytes already in a journal that the user keeps (0 for none)."""
    try:
        return os.path.getsize(path) if path else 0
    except OSError:
        return 0


def journal_errors(path, start):
    """The messages of the journal's "error" lines written from byte start on."""
    try:
        with open(path, "rb") as f:
            f.seek(start)
            text = f.read().decode("latin-1")
    except OSError:
        return []
    return [line[len("error "):] for line in text.splitlines() if line.startswith("error ")]


if __name__ == "__main__":
    # Whatever the terminal's encoding, a character it lacks is shown escaped.
    sys.stdout.reconfigure(errors="backslashreplace")
    sys.stderr.reconfigure(errors="backslashreplace")
    sys.exit(main())
