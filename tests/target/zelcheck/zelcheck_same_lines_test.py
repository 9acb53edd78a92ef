#!/usr/bin/env python3
"""zelcheck prints the lines zeltest.exe draws: for a few scenarios of the
simulated card, the lines of `zelcheck --json` are the texts that a run of
the real zeltest.exe hands to TextOutA (its relay trace, through the
harness), in the same order.

Usage: zelcheck_same_lines_test.py --build <win32 build> --program zelcheck.exe
"""

import argparse
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "harness"))
import zelharness as zh  # noqa: E402

# The healthy card, and those whose lines depend most on what the driver
# wrote: bounded texts and special readings; with zelcheck's exit code (a
# version without its zero is a contract fault).
SCENARIOS = [("default", 0), ("lengthened_command", 0), ("unterminated_version", 3),
             ("unusual_readings", 0)]


def zelcheck_lines(program, scenario, env, expected_code):
    code, out, err = zh.run_to_files(["wine", program, "--json"],
                                     dict(env, ZELSIM=scenario, WINEDEBUG="-all"), 120)
    if code != expected_code:
        raise zh.HarnessError(f"zelcheck gave {code}: {out.strip()} {err.strip()}")
    return json.loads(out)["lines"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    failed = 0
    with zh.Session(zh.Paths.for_build(os.path.abspath(options.build)), "zelcheck_same_lines") as session:
        for name, code in SCENARIOS:
            scenario = zh.scenario_path(name)
            program = session.start(scenario=scenario)
            drawn = [line.text for line in program.run_test()]
            program.stop()
            printed = zelcheck_lines(os.path.abspath(options.program), scenario, session.env,
                                     code)
            if drawn == printed and drawn:
                print(f"ok   {name}: {len(drawn)} lines")
                continue
            failed += 1
            print(f"FAIL {name}: zeltest drew / zelcheck printed")
            for index in range(max(len(drawn), len(printed))):
                d = drawn[index] if index < len(drawn) else "(none)"
                p = printed[index] if index < len(printed) else "(none)"
                print(f"  {'  ' if d == p else '>>'} {index}: {d!r}\n"
                      f"        {p!r}")
    print(f"{len(SCENARIOS) - failed} of {len(SCENARIOS)} scenarios alike")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
