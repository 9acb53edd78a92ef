#!/usr/bin/env python3
"""bench_soak: the soak's runs a second under Wine, for the default, for
--no-leak-check and for the floor (--no-leak-check --timeout 0: no leak
check, no watchdog), measured in one invocation in alternating rounds, so
that a change in the machine's load touches all three alike. A benchmark,
not a test: it prints figures and judges nothing.

Usage: bench_soak.py --program zelcheck.exe [--scenario FILE] [--seconds N]
                     [--rounds N] [--wine-env cmake/wine-env.sh]

Each round soaks each configuration for --seconds (default 5) against the
simulated driver beside the program with --scenario (default the sim's
no_delay.scn), in an order that turns by one each round; the rate is the
runs over the run time that zelcheck's own "== soak" heading gives (the
start of Wine and the binding are left out). The summary gives each
configuration's median, the floor over each, and the machine and its load.
One wineserver is kept up for the whole benchmark.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIGURATIONS = [
    ("default", []),
    ("--no-leak-check", ["--no-leak-check"]),
    ("floor (--no-leak-check --timeout 0)", ["--no-leak-check", "--timeout", "0"]),
]
SOAK_HEADING = re.compile(r"^== soak \((\d+) runs in (\d+\.\d) s of \d+ s, (\d+) failed\)", re.M)


def wine_command(wine_env, program, args):
    return ["bash", "-c", 'source "$0" && exec wine "$@"', wine_env, program] + args


def soak_rate(options, args):
    """(runs, seconds) of one soak with args, or None with the reason printed."""
    env = dict(os.environ, ZELSIM=options.scenario)
    env.pop("ZELSIM_JOURNAL", None)
    done = subprocess.run(wine_command(options.wine_env, options.program,
                                       ["--duration", f"{options.seconds}s"] + args),
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          stdin=subprocess.DEVNULL, env=env)
    text = done.stdout.decode("latin-1")
    match = SOAK_HEADING.search(text)
    if match is None or done.returncode != 0:
        print(f"  {' '.join(args) or 'default'}: exit {done.returncode}, no soak heading",
              file=sys.stderr)
        return None
    return int(match.group(1)), float(match.group(2))


def machine():
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical processors"


def load():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


def keep_wineserver_up(wine_env):
    """Starts a wineserver that stays up while the benchmark runs (none is
    started when one runs already); returns it, or None."""
    server = subprocess.Popen(["bash", "-c", 'source "$0" && exec wineserver -f -p', wine_env],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    if server.poll() is not None:
        return None  # one is running already
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="zelcheck.exe")
    parser.add_argument("--scenario", default=os.path.join(HERE, "..", "sim", "scenarios",
                                                           "no_delay.scn"))
    parser.add_argument("--seconds", type=int, default=5, help="of each soak")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--wine-env", default=os.path.join(HERE, "..", "cmake", "wine-env.sh"))
    options = parser.parse_args()
    options.scenario = os.path.abspath(options.scenario)

    print(f"bench_soak: {os.path.basename(options.program)}, {options.rounds} rounds of "
          f"{options.seconds} s each, scenario {os.path.basename(options.scenario)}")
    print(f"machine: {machine()}; load average before: {load()}")
    server = keep_wineserver_up(options.wine_env)
    rates = {name: [] for name, _ in CONFIGURATIONS}
    try:
        subprocess.run(wine_command(options.wine_env, options.program, ["--help"]),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)  # Wine warmed up
        for round_number in range(options.rounds):
            turn = round_number % len(CONFIGURATIONS)
            order = CONFIGURATIONS[turn:] + CONFIGURATIONS[:turn]
            shown = []
            for name, args in order:
                measured = soak_rate(options, args)
                if measured is None:
                    return 1
                runs, seconds = measured
                rate = runs / seconds
                rates[name].append(rate)
                shown.append(f"{name} {rate:,.0f}")
            print(f"round {round_number + 1}: " + ", ".join(shown) + " runs/s")
    finally:
        if server is not None:
            server.terminate()
            server.wait()
    print(f"load average after: {load()}")
    floor = statistics.median(rates[CONFIGURATIONS[-1][0]])
    for name, _ in CONFIGURATIONS:
        median = statistics.median(rates[name])
        print(f"  {name:<38} {median:>9,.0f} runs/s (median)  floor / this: {floor / median:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
