#!/usr/bin/env python3
"""zelcheck.exe --html under Wine, each page opened in headless Chromium:
it loads from the file with the network closed and says nothing on the
console; after its script ran, each plot has its axes and its series; the
verdict and the findings are the text report's. A screenshot of each page,
at a desk's size and at a phone's width, light and dark, is saved in the
folder html-pages beside zelcheck.exe, to look at.

Usage: zelcheck_html_test.py --program zelcheck.exe --sim ZELDRVR.DLL
       --variants <folder of variant folders> --wine-env cmake/wine-env.sh

The rows run through zelcheck_exe_test's runner.
"""

import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zelcheck_exe_test as base  # noqa: E402
from zelcheck_exe_test import FAST, Case  # noqa: E402

PAGE = "page.html"
HTML = ["--html", "{case}\\" + PAGE]
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
VIEWS = [("desk", "1280,800", "light"), ("phone", "390,844", "light"), ("desk-dark", "1280,800", "dark")]


class Dom(html.parser.HTMLParser):
    """The elements of a page after its script ran: tag, attributes and the
    chain of figures each sits in."""

    def __init__(self):
        super().__init__()
        self.root = {"tag": "document", "attrs": {}, "children": [], "text": ""}
        self.stack = [self.root]

    def handle_starttag(self, tag, attrs):
        node = {"tag": tag, "attrs": dict(attrs), "children": [], "text": ""}
        self.stack[-1]["children"].append(node)
        if tag not in ("meta", "br", "img", "input", "link", "rect", "line", "polyline",
                       "circle", "path"):
            self.stack.append(node)

    def handle_startendtag(self, tag, attrs):
        self.stack[-1]["children"].append({"tag": tag, "attrs": dict(attrs), "children": [],
                                           "text": ""})

    def handle_endtag(self, tag):
        for i in range(len(self.stack) - 1, 0, -1):
            if self.stack[i]["tag"] == tag:
                del self.stack[i:]
                return

    def handle_data(self, data):
        self.stack[-1]["text"] += data


def walk(node):
    yield node
    for child in node["children"]:
        yield from walk(child)


def classes(node):
    return node["attrs"].get("class", "").split()


def text_of(node):
    return node["text"] + "".join(text_of(c) for c in node["children"])


def chromium(page, *flags):
    """Runs headless Chromium on page with the network closed; returns its
    stdout and the console lines it logged."""
    with tempfile.TemporaryDirectory(prefix="zelcheck-chromium-") as profile:
        run = subprocess.run(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--user-data-dir=" + profile, "--host-resolver-rules=MAP * ~NOTFOUND",
             "--enable-logging=stderr", "--v=0", *flags, "file://" + page],
            stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    err = run.stderr.decode("utf-8", "replace")
    console = [l for l in err.splitlines() if ":CONSOLE" in l]
    return run.stdout.decode("windows-1252", "replace"), console


def plot_problems(dom):
    """Each plot's axes and series, as the DOM holds them."""
    problems = []
    figures = [n for n in walk(dom.root) if n["tag"] == "figure" and "plot" in classes(n)]
    if not figures:
        problems.append("no plot on the page")
    for figure in figures:
        name = " ".join(classes(figure)) + " " + figure["attrs"].get("data-entry", "") + \
            figure["attrs"].get("data-kind", "")
        inside = list(walk(figure))
        if not any(n["tag"] == "svg" for n in inside):
            problems.append(f"{name}: no svg")
        for axis in ("axis-x", "axis-y"):
            if not any(axis in classes(n) and any(c["tag"] == "line" for c in n["children"])
                       for n in inside):
                problems.append(f"{name}: no {axis} with its line")
        drawn = [n for n in inside if "series" in classes(n) and
                 (n["attrs"].get("points", "").strip() or
                  any(c["tag"] == "rect" for c in n["children"]))]
        if not drawn:
            problems.append(f"{name}: no series drawn")
    return problems


def page_check(*wanted, plots=None, resources=None):
    """Opens the case's page; wanted: texts the page shows; plots: the plot
    kinds it must have; resources: kind -> verdict drawn."""
    def check(o):
        page = os.path.join(o.case_dir, PAGE)
        if not os.path.exists(page):
            return [f"no page at {PAGE}"]
        with open(page, "rb") as f:
            source = f.read()
        problems = []
        for outside in (b"http:", b"https:", b" src=", b"@import", b"url("):
            if outside in source:
                problems.append(f"the page would fetch something: {outside!r}")
        dom_text, console = chromium(page, "--dump-dom")
        problems += [f"console: {line}" for line in console]
        dom = Dom()
        dom.feed(dom_text)
        html_node = next((n for n in walk(dom.root) if n["tag"] == "html"), None)
        if html_node is None or html_node["attrs"].get("data-ready") != "1":
            problems.append("the page's script did not run to its end (no data-ready)")
        problems += plot_problems(dom)
        verdict = next((n for n in walk(dom.root) if n["attrs"].get("id") == "verdict"), None)
        exit_line = re.search(r"exit \d+: [^\n]*", o.out)
        if verdict is None or exit_line is None or text_of(verdict) != exit_line.group(0):
            problems.append(f"verdict {verdict and text_of(verdict)!r} is not the text report's "
                            f"{exit_line and exit_line.group(0)!r}")
        shown = text_of(dom.root)
        for text in wanted:
            if text not in shown:
                problems.append(f"the page does not show {text!r}")
        kinds = {c for n in walk(dom.root) if n["tag"] == "figure" for c in classes(n)}
        for kind in plots or []:
            if kind not in kinds:
                problems.append(f"no {kind} plot")
        for kind, drawn in (resources or {}).items():
            figure = [n for n in walk(dom.root) if n["attrs"].get("data-kind") == kind]
            if not figure or figure[0]["attrs"].get("data-verdict") != drawn:
                problems.append(f"{kind}: not drawn as {drawn}")
        shots = os.path.join(os.path.dirname(base.OPTIONS.program), "html-pages")
        os.makedirs(shots, exist_ok=True)
        name = os.path.basename(o.case_dir)
        shutil.copy(page, os.path.join(shots, name + ".html"))
        for view, size, scheme in VIEWS:
            flags = ["--window-size=" + size, "--hide-scrollbars",
                     "--screenshot=" + os.path.join(shots, f"{name}-{view}.png")]
            if scheme == "dark":
                flags.append("--blink-settings=preferredColorScheme=0")
            _, console = chromium(page, *flags)
            problems += [f"console ({view}): {line}" for line in console]
        return problems
    return check


def rows():
    slow = "delay.Zel_Numeric=30\n"
    return [
        Case("a healthy soak: every entry point's histogram and the timeline; nothing leaks",
             ["--repeat", "200"] + HTML, 0, scenario=FAST,
             check=page_check("exit 0: all as expected", "channel 20 is marked not valid",
                              "ZEL Simulated Driver 1.00",
                              plots=["histogram", "timeline", "resource"],
                              resources={"handles": "steady"})),
        Case("slow calls marked on the timeline and listed with their run and call",
             ["--repeat", "12", "--slow", "20"] + HTML, 0, scenario=FAST + slow,
             check=page_check("run 12, call 8, Zel_Numeric(UnitAddress=3 Stream=0 Count=20 "
                              "CardHandle=1) took", plots=["histogram", "timeline"])),
        Case("a leaking driver: the handles drawn as growing, the finding named",
             ["--repeat", "40"] + HTML, 3, scenario=FAST + "leak_handles=2\n",
             check=page_check("handles grew within 39 of the 39 runs after run 1",
                              plots=["histogram", "resource"], resources={"handles": "grew"})),
        Case("a crash in Zel_Init: the page written, the exception named",
             HTML, 7, scenario=FAST + "crash=Zel_Init:write\n",
             check=page_check("raised exception 0xC0000005", plots=["histogram"])),
        Case("a hang in run 2: the page written when the timeout ends it, run 1 plotted",
             ["--repeat", "3", "--timeout", "1"] + HTML, 6, scenario=FAST + "hang=Zel_Numeric:2\n",
             check=page_check("has not returned after 1 s", plots=["histogram"])),
    ]


def main():
    base.parse_options()
    if CHROMIUM is None:
        print("chromium is not installed (scripts/bootstrap installs it)", file=sys.stderr)
        return 1
    return base.run_cases(rows())


if __name__ == "__main__":
    sys.exit(main())
