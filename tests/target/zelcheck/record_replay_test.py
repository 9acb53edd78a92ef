#!/usr/bin/env python3
"""Record at the card, replay at the desk: `zelcheck --record` against a
driver, then the recording as the sim's scenario must give the same lines
and the same driver calls, in zelcheck and in zeltest.exe.

Usage: record_replay_test.py --build <win32 build> --program zelcheck.exe
       --second-driver <the second test driver's ZELDRVR.DLL>

Each row of CASES is a driver (the sim under a sample scenario, or the
second test driver, written apart from the sim) and a number of runs. For
each row:

1. zelcheck --json --repeat N --record R against the driver (the sim's
   journal kept); R has CRLF line ends, those of the system it is made on;
2. zelcheck --json --repeat N against the sim with ZELSIM=R: the same JSON
   (lines, repeats, search, unit table, exit code), and the same calls;
3. zeltest.exe, Test > Driver N times, with the driver and with the sim
   under R: the same lines run by run, and the same calls.

"The same calls" compares the call lines of two journals (the sim's), or a
journal with the "# call" lines of the recording (what zelcheck saw the
driver called with, in the journal's notation; a driver other than the sim
keeps no journal). Per call: the name and every argument as passed, exactly;
and what the call wrote, as its effect on the program's buffers: a recording
sees each buffer before and after the call, so where a driver wrote a zero
over a zero the replay writes less and leaves the same bytes. Set=N (which
of the sim's numeric sets) is the sim's bookkeeping and is not compared;
Paused=N (the sim's pause) may differ by 50 ms, the recording keeping the
time the call took. Other journal lines (scenario, silence, unload) are not
calls.
"""

import argparse
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "harness"))
import zelharness as zh  # noqa: E402

SECOND = "second driver"
# Every sample once, but the refused bad_key and unmasked_signalling_nan,
# whose driver returns with another x87 control word: zelcheck names that a
# convention fault (exit 3), and a recording keeps no control word. Those
# whose answers change from run to run, several times.
NOT_REPLAYED = {"bad_key.scn", "unmasked_signalling_nan.scn"}
SAMPLES = sorted(name[:-4] for name in os.listdir(zh.SCENARIOS_DIR)
                 if name.endswith(".scn") and name not in NOT_REPLAYED)
CASES = ([(name, 1) for name in SAMPLES] +
         [("runs", 4), ("stops_mid_run", 2), ("no_delay", 3), (SECOND, 3)])
JSON_KEYS = ["lines", "repeats", "search", "unit_table", "exit_code"]
PAUSE_TOLERANCE_MS = 50


# What a call's out-values held on entry: zelcheck hands the driver a new
# pattern there each call (the driver must not read them), zeltest its own
# variable; neither is part of the call.
OUT_ON_ENTRY = re.compile(r"\b(UnitStatus|InitStatus)=-?\d+|^(Zel_Connect .*CardHandle)=-?\d+")


def entry_text(line):
    """A journal call line up to its arrow: the name and the arguments, the
    out-values' entry bytes left out."""
    arrow = zh._arrow(line)
    text = (line if arrow < 0 else line[:arrow]).rstrip()
    return OUT_ON_ENTRY.sub(lambda m: (m.group(1) or m.group(2)) + "=(out)", text)


def written_effects(entries):
    """For each call entry: the buffers and values it wrote, applied in
    order over zero-filled buffers (so a shorter write of the same bytes
    leaves the same buffer)."""
    state, effects = {}, []
    for entry in entries:
        pause = None
        for name, value in entry.answer.items():
            if name == "Set":
                continue
            if name == "Paused":
                pause = int(value)
            elif value.startswith('"'):
                data = zh.unescape(value.rstrip(".")[1:-1]).encode("latin-1")
                buffer = bytearray(state.get(name, bytes(80)))
                buffer[:len(data)] = data
                state[name] = bytes(buffer)
            elif "," in value or name in ("Values", "Signals", "OnlineTable"):
                items = value.split(",")
                old = list(state.get(name, ("0",) * max(len(items), 20)))
                old[:len(items)] = items
                state[name] = tuple(old)
            else:
                state[name] = value
        effects.append((dict(state), pause, entry.result))
    return effects


def same_state(a, b):
    """Buffers and values alike, a buffer not written yet counting as zeros
    (the program's readings are zero at start, its text buffers cleared
    before the driver writes them)."""
    for name in set(a) | set(b):
        zero = bytes(80) if isinstance(a.get(name, b.get(name)), bytes) else ("0",) * 20
        if a.get(name, zero) != b.get(name, zero):
            return False
    return True


def compare_calls(expected, got, what, effects=True):
    """Problems between two lists of journal entries (calls only); without
    effects, only the names and arguments."""
    problems = []
    expected_effects, got_effects = written_effects(expected), written_effects(got)
    for i in range(max(len(expected), len(got))):
        if i >= len(expected) or i >= len(got):
            extra = got[i] if i < len(got) else expected[i]
            problems.append(f"{what}: call {i + 1}: only one side has {extra.line}")
            break
        if entry_text(expected[i].line) != entry_text(got[i].line):
            problems.append(f"{what}: call {i + 1}:\n    expected {entry_text(expected[i].line)}"
                            f"\n    got      {entry_text(got[i].line)}")
            break
        if not effects:
            continue
        (state_e, pause_e, result_e), (state_g, pause_g, result_g) = (
            expected_effects[i], got_effects[i])
        pause_off = (pause_e is None) != (pause_g is None) or (
            pause_e is not None and abs(pause_e - pause_g) > PAUSE_TOLERANCE_MS)
        if not same_state(state_e, state_g) or result_e != result_g or pause_off:
            problems.append(f"{what}: call {i + 1} wrote otherwise:\n    expected "
                            f"{expected[i].line}\n    got      {got[i].line}")
            break
    return problems


def recorded_calls(path):
    """The "# call" lines of a recording, as journal entries."""
    entries = []
    with open(path, encoding="latin-1") as f:
        for line in f.read().splitlines():
            if line.startswith("# call "):
                head, _, rest = line[len("# call "):].partition(" ")
                entries.append(zh.JournalEntry(head, {}, {}, "", line[len("# call "):]))
    return entries


def calls_only(path):
    return zh.driver_calls(zh.read_journal(path))


def run_zelcheck(options, session, arguments, scenario, journal):
    env = dict(session.env, WINEDEBUG="-all", ZELSIM_JOURNAL=journal)
    env.pop("ZELSIM", None)
    if scenario:
        env["ZELSIM"] = scenario
    code, out, err = zh.run_to_files(["wine", options.program, "--json"] + arguments, env, 300)
    try:
        return code, json.loads(out), err
    except json.JSONDecodeError:
        raise zh.HarnessError(f"zelcheck {arguments} gave {code}: {out.strip()} {err.strip()}")


def zeltest_runs(session, runs, **start):
    """Lines of each Test > Driver, and the journal's calls before exit."""
    program = session.start(**start)
    lines = [[line.text for line in program.run_test()] for _ in range(runs)]
    calls = zh.driver_calls(program.journal())
    program.stop()
    return lines, calls


def check_case(options, session, name, runs):
    problems = []
    work = os.path.join(session.work, name.replace(" ", "_") + f"_{runs}")
    os.makedirs(work, exist_ok=True)
    recording = os.path.join(work, "recorded.scn")
    original_journal = os.path.join(work, "original.journal")
    replay_journal = os.path.join(work, "replay.journal")
    for path in (original_journal, replay_journal):
        if os.path.exists(path):
            os.remove(path)
    sim = name != SECOND
    scenario = zh.scenario_path(name) if sim else None
    driver = [] if sim else ["--dll", zh.windows_path(options.second_driver)]
    repeat = ["--repeat", str(runs), "--record", zh.windows_path(recording)]
    code, original, err = run_zelcheck(options, session, driver + repeat, scenario,
                                       original_journal)
    if not os.path.exists(recording) or "recorded" not in err:
        return [f"no recording (exit {code}): {err.strip()}"]
    with open(recording, "rb") as f:
        text = f.read()
    if text.count(b"\n") != text.count(b"\r\n") or not text.endswith(b"\r\n"):
        problems.append("the recording's line ends are not all CRLF, those of the system "
                        "it was made on")
    code, replayed, err = run_zelcheck(options, session, ["--repeat", str(runs)], recording,
                                       replay_journal)
    for key in JSON_KEYS:
        if original.get(key) != replayed.get(key):
            problems.append(f"zelcheck {key}:\n    recorded {original.get(key)}\n"
                            f"    replayed {replayed.get(key)}")
    seen = recorded_calls(recording)
    if sim:
        problems += compare_calls(calls_only(original_journal), calls_only(replay_journal),
                                  "zelcheck journal")
    problems += compare_calls(seen, calls_only(replay_journal), "recorded calls vs replay",
                              effects=False)
    if sim:
        source_lines, source_calls = zeltest_runs(session, runs, scenario=scenario)
    else:
        folder = session.folder("second_driver", driver=options.second_driver)
        source_lines, source_calls = zeltest_runs(session, runs, folder=folder)
    replay_lines, replay_calls = zeltest_runs(session, runs, scenario=recording)
    if source_lines != replay_lines:
        problems.append(f"zeltest lines:\n    recorded {source_lines}\n    replayed {replay_lines}")
    # zelcheck's JSON gives each line as what its bytes mean in Windows-1252
    # and its bytes in hex; zeltest's lines are read byte for byte.
    zelcheck_lines = [bytes.fromhex(h).decode("latin-1") for h in original["lines_hex"]]
    if replay_lines[0] != zelcheck_lines:
        problems.append(f"zeltest and zelcheck lines:\n    zeltest  {replay_lines[0]}\n"
                        f"    zelcheck {zelcheck_lines}")
    if sim:
        problems += compare_calls(source_calls, replay_calls, "zeltest journal")
    else:
        # zelcheck ends with the shutdown question; zeltest asks it only as
        # its window closes, after its journal was read.
        runs_only = seen[:-1] if seen and seen[-1].call == "Zel_CardInUse" else seen
        problems += compare_calls(runs_only, replay_calls, "recorded calls vs zeltest replay",
                                  effects=False)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--second-driver", required=True)
    options = parser.parse_args()
    options.program = os.path.abspath(options.program)
    options.second_driver = os.path.abspath(options.second_driver)
    failed = 0
    paths = zh.Paths.for_build(os.path.abspath(options.build))
    with zh.Session(paths, "record_replay") as session:
        for name, runs in CASES:
            try:
                problems = check_case(options, session, name, runs)
            except zh.HarnessError as error:
                problems = [f"harness: {error}"]
            if problems:
                failed += 1
                print(f"FAIL {name} x{runs}")
                for problem in problems:
                    print("  " + problem)
            else:
                print(f"ok   {name} x{runs}")
    print(f"{len(CASES) - failed} of {len(CASES)} recordings replay alike")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
