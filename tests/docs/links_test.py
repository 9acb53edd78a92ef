#!/usr/bin/env python3
"""Every relative link in README.md and docs/*.md resolves: the file or
folder it names exists, and an anchor (#heading) names a heading of that
file, as a Markdown renderer makes anchors of headings. Links to web
addresses are left alone.

Usage: links_test.py --source DIR
"""

import argparse
import os
import re
import sys

LINK = re.compile(r"!?\[([^\]]*)\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def anchor_of(heading):
    """The anchor a renderer gives a heading: lower case, punctuation but
    hyphens and underscores dropped, blanks made hyphens."""
    text = re.sub(r"`", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose(text):
    """text without code: indented blocks and fenced blocks dropped, inline
    code spans blanked."""
    kept, fenced = [], False
    for line in text.split("\n"):
        if line.startswith("```"):
            fenced = not fenced
            continue
        if fenced or line.startswith("    ") or line.startswith("\t"):
            kept.append("")
            continue
        kept.append(re.sub(r"`[^`]*`", "``", line))
    return "\n".join(kept)


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = prose(f.read())
    found = set()
    for line in text.split("\n"):
        match = HEADING.match(line)
        if match:
            found.add(anchor_of(match.group(1)))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    source = parser.parse_args().source
    docs = [os.path.join(source, "README.md")] + sorted(
        os.path.join(source, "docs", n) for n in os.listdir(os.path.join(source, "docs"))
        if n.endswith(".md"))
    checked, problems = 0, []
    for path in docs:
        with open(path, encoding="utf-8") as f:
            text = prose(f.read())
        for match in LINK.finditer(text):
            target = match.group(2)
            if re.match(r"^[a-z]+:", target):
                continue
            checked += 1
            line = text.count("\n", 0, match.start()) + 1
            where = f"{os.path.relpath(path, source)}:{line}: ({target})"
            file_part, _, anchor = target.partition("#")
            linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
                if file_part else path
            if not os.path.exists(linked):
                problems.append(f"{where}: no file {os.path.relpath(linked, source)}")
            elif anchor and (not linked.endswith(".md") or anchor not in anchors(linked)):
                problems.append(f"{where}: no heading #{anchor} in "
                                f"{os.path.relpath(linked, source)}")
    for problem in problems:
        print("FAIL " + problem)
    print(f"{checked - len(problems)} of {checked} relative links resolve")
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
