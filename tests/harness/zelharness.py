"""Drives the real zeltest.exe under Wine from outside.

Used by the end-to-end tests, by scripts/run and by the target tests of
the release and of zelcheck. A Session owns a private X display (Xvfb)
and a Wine desktop of its own, so that windows, focus and keyboard input
of parallel sessions never meet although all of them share the project's
Wine prefix and wineserver. A Program is one start of
zeltest.exe from a raw command line (through zellaunch.exe); what it drew
comes from Wine's relay trace of TextOutA, what it asked the driver from
the simulated driver's journal, what it shows from a screenshot, and its
window is reached through zelprobe.exe.

Every Wine process writes into files, never into a pipe that is waited
on: Wine's background processes inherit the output handles of the program
that started them and would hold a pipe open long after it ended.
"""

import ctypes
import itertools
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
SCENARIOS_DIR = os.path.join(SOURCE_DIR, "sim", "scenarios")

# Menu commands of the main window.
IDM_ABOUT, IDM_DRIVER, IDM_EXIT = 100, 101, 109
IDOK, IDCANCEL = 1, 2

# Functions whose calls by the program the relay trace shows: the report
# lines, and the loading and binding of the driver.
RELAY_INCLUDE = ("gdi32.TextOutA;kernel32.LoadLibraryA;kernel32.LoadLibraryExA;"
                 "kernel32.SetDllDirectoryA;kernel32.GetProcAddress;"
                 "kernel32.FreeLibrary;kernel32.SetErrorMode")

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768


class HarnessError(Exception):
    """Something the harness needs did not happen (not a test verdict)."""


@dataclass
class Paths:
    program: str    # the built zeltest.exe, with the sim's ZELDRVR.DLL beside it
    helpers: str    # folder of zellaunch.exe, zelprobe.exe and zelhook.dll
    variants: str   # the sim's variants, one folder with a ZELDRVR.DLL each
    output: str     # build folder: e2e-artifacts/ and e2e-work/ go here

    @classmethod
    def from_environment(cls):
        try:
            return cls(os.environ["ZEL_E2E_PROGRAM"], os.environ["ZEL_E2E_HELPERS"],
                       os.environ["ZEL_E2E_VARIANTS"], os.environ["ZEL_E2E_OUTPUT"])
        except KeyError as missing:
            raise HarnessError(f"{missing} is not set: run the suite through CTest "
                               "(ctest -R e2e) in a win32 build") from None

    @classmethod
    def for_build(cls, build):
        return cls(os.path.join(build, "src", "shell", "zeltest.exe"),
                   os.path.join(build, "tests", "harness"),
                   os.path.join(build, "sim", "variants"), build)

    @property
    def artifacts(self):
        return os.path.join(self.output, "e2e-artifacts")


def windows_path(path):
    """Wine's name for a Linux path (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def scenario_path(name):
    return os.path.join(SCENARIOS_DIR, name + ".scn")


def wait_until(found, timeout, step=0.05):
    """Polls found() until it gives a true value; returns it, or None."""
    deadline = time.monotonic() + timeout
    while True:
        value = found()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)


# ---------------------------------------------------------------- Wine


_wine_environment = None


def wine_environment():
    """The variables of cmake/wine-env.sh, after its prefix is ready and
    holds the harness's registry values."""
    global _wine_environment
    if _wine_environment is None:
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(
                ["bash", "-c", 'source "$1" && zel_wine_prefix_ready >/dev/null && env -0',
                 "bash", os.path.join(SOURCE_DIR, "cmake", "wine-env.sh")],
                stdout=out, stderr=err, stdin=subprocess.DEVNULL, timeout=600).returncode
            if code != 0:
                # e.g. ZEL_WINEPREFIX names a folder that is not ours: say so.
                err.seek(0)
                raise HarnessError("no Wine prefix: " + err.read().decode(errors="replace").strip())
            out.seek(0)
            pairs = [item.split(b"=", 1) for item in out.read().split(b"\0") if b"=" in item]
        _wine_environment = {k.decode(): v.decode() for k, v in pairs}
        _ensure_prefix_settings(_wine_environment)
    return dict(_wine_environment)


# Desktops of the sessions: each a Wine virtual desktop as large as the
# screen, so Wine draws every window with its frame and caption itself and
# hides windows without waiting on a window manager that Xvfb lacks.
DESKTOP_SLOTS = 32


def _desktop_name(slot):
    return f"zel-e2e-{slot}"


def _prefix_settings():
    """The registry values the harness relies on, as a .reg file's text."""
    desktops = "".join(f'"{_desktop_name(n)}"="{SCREEN_WIDTH}x{SCREEN_HEIGHT}"\n'
                       for n in range(1, DESKTOP_SLOTS + 1))
    return ("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\n"
            f'"RelayInclude"="{RELAY_INCLUDE}"\n\n'
            "[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n" + desktops)


def _settings_present(prefix):
    """True when the prefix holds the harness's values: seen in user.reg,
    or imported since the wineserver last wrote user.reg (it writes it
    lazily), as the marker file of the last import tells."""
    registry = os.path.join(prefix, "user.reg")
    marker = os.path.join(prefix, ".zel-e2e-settings")
    try:
        with open(registry, encoding="utf-8", errors="replace") as f:
            text = f.read()
        written = os.path.getmtime(registry)
    except OSError:
        return False
    last = _desktop_name(DESKTOP_SLOTS)
    if (f'"RelayInclude"="{RELAY_INCLUDE}"' in text
            and f'"{last}"="{SCREEN_WIDTH}x{SCREEN_HEIGHT}"' in text):
        return True
    try:
        with open(marker) as f:
            return f.read() == _prefix_settings() and os.path.getmtime(marker) >= written
    except OSError:
        return False


def _ensure_prefix_settings(env):
    """Imports the harness's registry values into the prefix unless they are
    there. RelayInclude acts only on processes with WINEDEBUG=+relay; the
    desktops only on programs started on them."""
    prefix = env["WINEPREFIX"]
    if _settings_present(prefix):
        return
    import fcntl
    with open(prefix + ".e2e.lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if _settings_present(prefix):
            return
        with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False) as reg:
            reg.write(_prefix_settings())
        try:
            code, out, err = run_to_files(["wine", "reg", "import", windows_path(reg.name)],
                                          env=dict(env, WINEDEBUG="-all", DISPLAY=""),
                                          timeout=120)
        finally:
            os.remove(reg.name)
        if code != 0:
            raise HarnessError(f"wine reg import failed ({code}): {out} {err}")
        with open(os.path.join(prefix, ".zel-e2e-settings"), "w") as f:
            f.write(_prefix_settings())


def take_desktop_slot():
    """Reserves a free desktop for this process; returns (name, lock file),
    the lock to be kept open while the desktop is in use."""
    import fcntl
    prefix = wine_environment()["WINEPREFIX"]
    deadline = time.monotonic() + 60
    while True:
        for slot in range(1, DESKTOP_SLOTS + 1):
            # Appended to, never truncated, like every lock beside the prefix.
            lock = open(f"{prefix}.e2e-desktop-{slot}.lock", "a")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return _desktop_name(slot), lock
            except OSError:
                lock.close()
        if time.monotonic() > deadline:
            raise HarnessError("no free desktop slot")
        time.sleep(0.5)


def run_to_files(args, env, timeout, cwd=None):
    """Runs a command to its end with its output in files; returns
    (exit code, stdout text, stderr text). A command that overruns is
    killed and counts as exit code None."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen(args, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                   env=env, cwd=cwd, start_new_session=True)
        try:
            code = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            code = None
        out.seek(0)
        err.seek(0)
        return (code, out.read().decode("latin-1"), err.read().decode("latin-1"))


def _die_with_parent():
    # The display must not outlive a test process that is killed.
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


# ---------------------------------------------------------------- X display


class Display:
    """A private Xvfb; Xvfb picks the free display number itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 1)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        if not number.strip().isdigit():
            self.process.kill()
            raise HarnessError("Xvfb did not start")
        self.name = ":" + number.strip().decode()

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def run(self, *args, timeout=30):
        code, out, err = run_to_files(list(args), dict(os.environ, DISPLAY=self.name), timeout)
        if code != 0:
            raise HarnessError(f"{' '.join(args)} failed ({code}): {err.strip()}")
        return out

    def xdotool(self, *args):
        return self.run("xdotool", *map(str, args))

    def click(self, x, y):
        """Moves the pointer to (x, y) of the screen and clicks button 1."""
        self.xdotool("mousemove", "--sync", x, y)
        time.sleep(0.1)
        self.xdotool("click", 1)

    def key(self, *keys):
        for key in keys:
            self.xdotool("key", "--delay", 50, key)
            time.sleep(0.2)

    def focus_window(self, title):
        """Gives the X input focus to the top-level window with this title."""
        env = dict(os.environ, DISPLAY=self.name)
        ids = wait_until(lambda: run_to_files(["xdotool", "search", "--name", title],
                                              env, 10)[1].split(), 10)
        if not ids:
            raise HarnessError(f"no X window named {title!r}")
        self.xdotool("windowfocus", "--sync", ids[0])
        time.sleep(0.2)

    def capture(self, path):
        """Saves the screen as a PNG at path; returns it as an Image."""
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.run("import", "-window", "root", path)
        raw = path + ".rgb"
        self.run("convert", path, "-depth", "8", "rgb:" + raw)
        with open(raw, "rb") as f:
            pixels = f.read()
        os.remove(raw)
        return Image(SCREEN_WIDTH, SCREEN_HEIGHT, pixels, path)


@dataclass
class Image:
    width: int
    height: int
    pixels: bytes   # RGB, row by row
    path: str

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def _rows(self, box):
        left, top, right, bottom = box
        left, right = max(left, 0), min(right, self.width)
        for y in range(max(top, 0), min(bottom, self.height)):
            yield y, left, self.pixels[3 * (y * self.width + left):3 * (y * self.width + right)]

    def dark_points(self, box):
        """Points of box (left, top, right, bottom; right and bottom
        excluded) that are far from white: text."""
        points = []
        for y, left, row in self._rows(box):
            if row and min(row) < 128:
                points += [(left + i // 3, y) for i in range(0, len(row), 3)
                           if row[i] + row[i + 1] + row[i + 2] < 3 * 128]
        return points

    def non_white(self, box):
        """Points of box that are not pure white."""
        points = []
        for y, left, row in self._rows(box):
            if row.count(255) != len(row):
                points += [(left + i // 3, y) for i in range(0, len(row), 3)
                           if row[i:i + 3] != b"\xff\xff\xff"]
        return points

    def region(self, box):
        left, top, right, bottom = box
        return b"".join(self.pixels[3 * (y * self.width + left):3 * (y * self.width + right)]
                        for y in range(top, bottom))


# ---------------------------------------------------------------- traces


@dataclass
class DrawnLine:
    x: int
    y: int
    text: str
    length: int     # the length the program passed to TextOutA


_ESCAPE = re.compile(r'\\(x[0-9a-fA-F]{2}|u[0-9a-fA-F]{4}|[0-7]{1,3}|.)')
_SIMPLE_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\", "a": "\a",
                   "b": "\b", "f": "\f", "v": "\v"}


def unescape(text):
    """Reverses the escaping of Wine's debug strings and of the journal."""
    def one(match):
        code = match.group(1)
        if code[0] in "xu" and len(code) > 1:
            return chr(int(code[1:], 16))
        if code[0] in "01234567":
            return chr(int(code, 8))
        return _SIMPLE_ESCAPES.get(code, code)
    return _ESCAPE.sub(one, text)


_RELAY_LINE = re.compile(r"^([0-9a-f]{4}):([0-9a-f]{4}):(Call|Ret ) (\w+)\.(\w+)\((.*)$")
_TEXTOUT_ARGS = re.compile(r'^([0-9a-f]+),([0-9a-f]+),([0-9a-f]+),([0-9a-f]+) "(.*)"(\.\.\.)?,'
                           r'([0-9a-f]+)\) ret=[0-9a-f]+$')
_STRING_ARG = re.compile(r'"((?:[^"\\]|\\.)*)"')  # the first string argument
_RETVAL = re.compile(r"retval=([0-9a-f]+)")


@dataclass
class RelayCall:
    function: str       # e.g. "GetProcAddress"
    text: str           # the call's first string argument, "" when it has none
    result: int = None  # the returned value, once its Ret line is read
    arguments: str = ""


def signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value


def read_relay(path, pid):
    """The relay trace of process pid (lines of WINEDEBUG=+pid,+relay):
    (TextOutA calls as DrawnLines, other traced calls as RelayCalls, and
    whether the trace was on in that process at all)."""
    drawn, calls, traced = [], [], False
    wanted = f"{pid:04x}"
    pending = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.startswith(wanted + ":"):
                continue
            if "trace:relay:load_list" in line and "RelayInclude" in line:
                traced = True
                continue
            match = _RELAY_LINE.match(line)
            if not match:
                continue
            _, thread, kind, _, function, rest = match.groups()
            if kind == "Call" and function == "TextOutA":
                args = _TEXTOUT_ARGS.match(rest)
                if not args:
                    raise HarnessError(f"cannot read the relay line {line!r}")
                _, x, y, _, text, cut, length = args.groups()
                if cut:
                    raise HarnessError(f"relay cut the text of {line!r}")
                drawn.append(DrawnLine(signed32(int(x, 16)), signed32(int(y, 16)),
                                       unescape(text), int(length, 16)))
            elif kind == "Call":
                args = _STRING_ARG.search(rest)
                call = RelayCall(function, unescape(args.group(1)) if args else "",
                                 arguments=rest)
                calls.append(call)
                pending[(thread, function)] = call
            elif kind == "Ret " and (thread, function) in pending:
                value = _RETVAL.search(rest)
                if value:
                    pending.pop((thread, function)).result = int(value.group(1), 16)
    return drawn, calls, traced


@dataclass
class JournalEntry:
    call: str       # "Zel_Connect", or the first word of a line that is no call
    given: dict     # field name -> text, as the program passed it
    answer: dict    # field name -> text, as the driver wrote it back ("->")
    result: str     # text after "->" that is no field (Zel_CardInUse's value)
    line: str


_FIELD = re.compile(r'(\w+)(?:\[\d+\])?=("(?:[^"\\]|\\.)*"(?:\.\.\.)?|[^ ]+)')


def read_journal(path):
    """The sim's journal as entries, one per line."""
    try:
        with open(path, encoding="latin-1") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    entries = []
    for line in lines:
        head, _, rest = line.partition(" ")
        arrow = _arrow(rest)
        before, after = (rest, "") if arrow < 0 else (rest[:arrow], rest[arrow + 2:])
        given = dict(_FIELD.findall(before))
        answer = dict(_FIELD.findall(after))
        result = after.strip() if arrow >= 0 and not answer else ""
        entries.append(JournalEntry(head, given, answer, result, line))
    return entries


def _arrow(text):
    """Where "->" stands outside the quoted texts of a journal line, or -1."""
    quoted = False
    i = 0
    while i < len(text):
        if text[i] == "\\" and quoted:
            i += 2
            continue
        if text[i] == '"':
            quoted = not quoted
        elif not quoted and text.startswith("->", i):
            return i
        i += 1
    return -1


def driver_calls(journal):
    return [e for e in journal if e.call.startswith("Zel_")]


# ---------------------------------------------------------------- sessions


class ProbeError(HarnessError):
    pass


class Session:
    """One display, one Wine desktop, one scratch folder; programs started
    in it one after another (or side by side)."""

    _counter = itertools.count(1)

    def __init__(self, paths, name, display=None):
        self.paths = paths
        self.name = name
        self.env = wine_environment()
        self.own_display = display is None
        self.display = display or Display()
        self.desktop, self._desktop_lock = take_desktop_slot()
        self.work = os.path.join(paths.output, "e2e-work", name)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.programs = []
        self._hold()

    def _hold(self):
        """Keeps the desktop in use between programs: Wine closes a desktop
        (and its explorer) a second after its last user ends, and a program
        started just then would meet a desktop on its way out."""
        self._hold_file = os.path.join(self.work, "desktop.hold")
        open(self._hold_file, "w").close()
        probe = windows_path(os.path.join(self.paths.helpers, "zelprobe.exe"))
        self._holder = self._launch(f'"{probe}" hold "{windows_path(self._hold_file)}"',
                                    "hold", dict(self.env, WINEDEBUG="-all"), 3700)
        self._holder.wait_started()

    def close(self):
        for program in self.programs:
            program.stop()
        os.remove(self._hold_file)
        try:
            self._holder.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._holder.kill()
        if self.own_display:
            self.display.close()
        # The desktop's explorer started with the first program and carries
        # its tag; it must be gone before another session takes the slot.
        for program in self.programs:
            kill_tagged(program.tag)
        self._desktop_lock.close()

    def focus(self):
        """Gives the X input focus to this session's desktop, so that keys
        typed with xdotool reach its active window."""
        self.display.focus_window(f"{self.desktop} - Wine desktop")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def folder(self, name, driver=None, program=None):
        """A fresh folder holding a copy of zeltest.exe and, if given, the
        file driver as its ZELDRVR.DLL."""
        folder = os.path.join(self.work, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy(program or self.paths.program, folder)
        if driver is not None:
            shutil.copy(driver, os.path.join(folder, "ZELDRVR.DLL"))
        return folder

    def write_scenario(self, name, text):
        path = os.path.join(self.work, name + ".scn")
        with open(path, "w") as f:
            f.write(text)
        return path

    def start(self, line=None, scenario=None, folder=None, arguments="", app=None,
              relay=True, wait_ready=True, timeout=60, desktop=None, env=None, cwd=None,
              show=None):
        """Starts zeltest.exe from the raw command line line (text or bytes;
        by default the program's Windows path, quoted, and arguments) in
        folder (by default the build's own; also the current folder unless
        cwd is given), with app as the application name if given and env
        added to the environment, and show as STARTUPINFO's show state if
        given. Returns the Program once its main window is up (and, with
        wait_ready, answering)."""
        name = f"run{next(self._counter)}"
        program_file = os.path.join(folder, "zeltest.exe") if folder else self.paths.program
        if line is None:
            line = f'"{windows_path(program_file)}"' + (" " + arguments if arguments else "")
        extra = env or {}
        env = dict(self.env, ZELSIM_JOURNAL=os.path.join(self.work, name + ".journal"),
                   WINEDEBUG="+pid,+relay" if relay else "-all")
        env.pop("ZELSIM", None)
        if scenario is not None:
            env["ZELSIM"] = scenario
        env.update(extra)
        program = self._launch(line, name, env, timeout,
                               cwd or folder or os.path.dirname(program_file), app, desktop, show)
        self.programs.append(program)
        program.wait_started()
        if wait_ready:
            program.probe("window", "ready")
        return program

    def _launch(self, line, name, env, timeout, cwd=None, app=None, desktop=None, show=None):
        """Starts zellaunch.exe with line on this session's desktop (or
        desktop); its files are work/name.*. The processes it starts carry
        a tag of their own in their environment, to be found if they hang."""
        base = os.path.join(self.work, name)
        tag = f"{self.desktop}-{os.getpid()}-{name}"
        with open(base + ".line", "wb") as f:
            f.write(line if isinstance(line, bytes) else line.encode("latin-1"))
        args = ["wine", os.path.join(self.paths.helpers, "zellaunch.exe"),
                "--desktop", desktop or self.desktop, "--timeout", str(timeout)]
        if app is not None:
            args += ["--app", app]
        if show is not None:
            args += ["--show", str(show)]
        args.append(windows_path(base + ".line"))
        with open(base + ".out", "wb") as out, open(base + ".err", "wb") as err:
            process = subprocess.Popen(args, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                       env=dict(env, DISPLAY=self.display.name, ZEL_E2E_TAG=tag),
                                       cwd=cwd or self.work, start_new_session=True)
        return Program(self, process, base, tag, desktop or self.desktop, timeout)


class Program:
    """One start of zeltest.exe through zellaunch.exe."""

    def __init__(self, session, process, base, tag, desktop, timeout):
        self.session = session
        self.process = process
        self.base = base
        self.tag = tag
        self.desktop = desktop
        self.timeout = timeout
        self.pid = None
        self._exit = None

    def _launcher_output(self):
        with open(self.base + ".out", encoding="latin-1") as f:
            return f.read()

    def wait_started(self):
        def started():
            out = self._launcher_output()
            match = re.search(r"^pid (\d+)$", out, re.M)
            if match:
                return int(match.group(1))
            if re.search(r"^error ", out, re.M) or self.process.poll() is not None:
                with open(self.base + ".err", encoding="latin-1") as f:
                    err = f.read()[-1000:]
                raise HarnessError(f"zellaunch did not start the program (exit code "
                                   f"{self.process.poll()}): {out.strip()} {err.strip()}")
            return None
        self.pid = wait_until(started, 60)
        if self.pid is None:
            self.stop()
            raise HarnessError("zellaunch did not report the program's start")

    def probe(self, *commands, timeout=20, check=True):
        """Runs zelprobe.exe on this program; returns its output lines. A
        failing probe raises ProbeError unless check is false."""
        env = dict(self.session.env, DISPLAY=self.session.display.name, WINEDEBUG="-all",
                   ZEL_E2E_TAG=self.tag)
        args = ["wine", os.path.join(self.session.paths.helpers, "zelprobe.exe"),
                "--desktop", self.desktop, "--pid", str(self.pid), "--timeout", str(timeout)]
        code, out, err = run_to_files(args + [str(c) for c in commands], env, timeout + 30)
        lines = out.splitlines()
        if check and code != 0:
            raise ProbeError(f"zelprobe {' '.join(map(str, commands))} gave {code}: "
                             f"{out.strip()} {err.strip()[-500:]}")
        return lines

    # What the program did, read from outside.

    def relay(self):
        return read_relay(self.base + ".err", self.pid)

    def drawn(self):
        """Every TextOutA call of the program so far, in order."""
        drawn, _, traced = self.relay()
        if not traced:
            raise HarnessError("the relay trace is not active in the program")
        return drawn

    def journal(self):
        return read_journal(self.base + ".journal")

    def window(self):
        """The main window: {'frame': (l, t, r, b), 'client': (l, t, r, b)}
        in screen coordinates, 'title', 'hwnd', 'enabled' (0 or 1) and
        'state' ("normal", "zoomed" or "iconic")."""
        info = {}
        for line in self.probe("window"):
            key, _, value = line.partition(" ")
            if key in ("frame", "client"):
                info[key] = tuple(int(v) for v in value.split())
            elif key == "enabled":
                info[key] = int(value)
            elif key == "state":
                info[key] = value
            elif key == "title":
                info[key] = value
            elif key == "window":
                info["hwnd"] = value.split()[0]
        return info

    def metrics(self):
        """The window's device context: logpixels x, y; font height and
        external leading."""
        values = {}
        for line in self.probe("metrics"):
            key, *numbers = line.split()
            values[key] = tuple(int(n) for n in numbers)
        return values

    def menu(self):
        return parse_menu(self.probe("menu"))

    def dialog(self, dismiss=None, timeout=20):
        """Waits for a dialog of the program and describes it; with dismiss,
        then posts WM_COMMAND dismiss to it and waits until it is gone."""
        commands = ["dialog"] + (["dismiss", dismiss] if dismiss is not None else [])
        return parse_dialog(self.probe(*commands, timeout=timeout))

    def dialogs(self):
        """Captions of the dialogs the program shows now."""
        lines = self.probe("dialogs")
        return [line.split(" ", 2)[2] if line.count(" ") >= 2 else ""
                for line in lines if line.startswith("dialog ")]

    def run_test(self):
        """Test > Driver, by a sent WM_COMMAND 101: returns when the run has
        ended; gives the lines it drew."""
        before = len(self.drawn())
        self.probe("send", IDM_DRIVER, timeout=60)
        return self.drawn()[before:]

    def exit_code(self, timeout=30):
        """Waits for the program's end and gives its exit code. A program
        that does not end in time, or that the launcher had to end, is an
        error."""
        if self._exit is None:
            try:
                self.process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                state = " ".join(self.probe("window", "dialogs", timeout=2, check=False))
                journal = [e.line for e in self.journal()][-3:]
                self.kill()
                raise HarnessError(f"the program did not end within {timeout} s; "
                                   f"it showed: {state}; journal ends: {journal}") from None
            out = self._launcher_output()
            match = re.search(r"^exit (\d+)$", out, re.M)
            if not match:
                raise HarnessError(f"the program did not end by itself: {out.strip()}")
            self._exit = int(match.group(1))
        return self._exit

    def running(self):
        return self.process.poll() is None

    def stop(self):
        """Ends the program if it still runs: File > Exit first, then by
        force (only the processes started for this program)."""
        if self.process.poll() is not None:
            return
        try:
            self.probe("post", IDM_EXIT, timeout=5, check=False)
            self.process.wait(timeout=10)
            return
        except (subprocess.TimeoutExpired, HarnessError):
            pass
        self.kill()

    def kill(self):
        kill_tagged(self.tag)
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


def kill_tagged(tag):
    """Kills the processes whose environment carries ZEL_E2E_TAG=tag: the
    launcher, the program and what they started, nothing else."""
    marker = f"ZEL_E2E_TAG={tag}".encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    os.kill(int(entry), signal.SIGKILL)
        except (OSError, ProcessLookupError):
            pass


# ---------------------------------------------------------------- probe output


def _quoted(text):
    match = re.search(r'text=("(?:[^"\\]|\\.)*")$', text)
    return unescape(match.group(1)[1:-1]) if match else None


def _box(value):
    return None if value == "-" else tuple(int(v) for v in value.split(","))


@dataclass
class MenuItem:
    text: str
    id: int
    state: int          # GetMenuState by position
    state_by_command: int
    box: tuple          # screen rectangle while shown, else None


@dataclass
class Popup:
    text: str
    state: int
    box: tuple
    items: list = field(default_factory=list)


def parse_menu(lines):
    popups = []
    for line in lines:
        words = dict(re.findall(r"(\w+)=(\S+)", line.split(" text=")[0]))
        if line.startswith("popup "):
            popups.append(Popup(_quoted(line), int(words["state"], 16), _box(words["box"])))
        elif line.startswith("item "):
            popups[-1].items.append(MenuItem(_quoted(line), int(words["id"]),
                                             int(words["state"], 16),
                                             int(words["bycommand"], 16), _box(words["box"])))
    return popups


@dataclass
class Control:
    cls: str
    id: int
    style: int
    visible: bool
    box: tuple      # in the dialog's client coordinates
    icon: str
    text: str


@dataclass
class Dialog:
    caption: str = ""
    style: int = 0
    exstyle: int = 0
    frame: tuple = ()
    client: tuple = ()
    units: tuple = ()
    origin: tuple = ()
    owner: str = ""             # the owner window's handle, as zelprobe prints it
    owner_origin: tuple = ()    # its client area's origin on the screen
    focus: int = 0              # id of the control with the focus
    controls: list = field(default_factory=list)

    def screen_center(self, control):
        left, top, right, bottom = control.box
        return (self.origin[0] + (left + right) // 2, self.origin[1] + (top + bottom) // 2)


def parse_dialog(lines):
    dialog = Dialog()
    for line in lines:
        key, _, value = line.partition(" ")
        if key == "caption":
            dialog.caption = unescape(value[1:-1])
        elif key == "style":
            style, exstyle = re.findall(r"0x([0-9A-F]+)", value)
            dialog.style, dialog.exstyle = int(style, 16), int(exstyle, 16)
        elif key in ("frame", "client", "units", "origin"):
            setattr(dialog, key, tuple(int(v) for v in value.split()))
        elif key == "focus":
            dialog.focus = int(value)
        elif key == "owner":
            owner, x, y = value.split()
            dialog.owner, dialog.owner_origin = owner, (int(x), int(y))
        elif key == "control":
            words = dict(re.findall(r"(\w+)=(\S+)", value.split(" text=")[0]))
            dialog.controls.append(Control(words["class"], int(words["id"]),
                                           int(words["style"], 16), words["visible"] == "1",
                                           _box(words["box"]), words["icon"], _quoted(line)))
    return dialog
