#!/usr/bin/env python3
"""Writes OUTPUT_DIR/NAME.zip and NAME.zip.sha256 from a manifest: lines of
"place in the zip<TAB>file", with a third field "text" for a text file,
which the zip holds with CRLF line ends.

    make_package.py --manifest FILE --name NAME --output-dir DIR --source-dir DIR

Reproducible: the zip records nothing of the builder. Its entries stand in
sorted order under the folder NAME/, each with the time of the last commit
(SOURCE_DATE_EPOCH, or taken from git in the source folder) in UTC, mode
0644, no owner and no extra fields, whatever the umask, the user, the time
zone or the files' own times.
"""

import argparse
import hashlib
import os
import subprocess
import sys
import time
import zipfile

MODE = 0o100644  # a regular file, rw-r--r--
UNIX = 3         # "made by" system: the mode above is a Unix one


def commit_time(source_dir):
    """SOURCE_DATE_EPOCH, or the time of the last commit in source_dir."""
    given = os.environ.get("SOURCE_DATE_EPOCH", "")
    if given:
        return int(given)
    try:
        text = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True).stdout.strip()
        return int(text)
    except (OSError, subprocess.CalledProcessError, ValueError):
        sys.exit(f"make_package: no SOURCE_DATE_EPOCH, and no git commit in {source_dir} "
                 "to take it from")


def read_manifest(path):
    """The entries as (place, file, is_text), sorted by place."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            fields = line.split("\t")
            if len(fields) not in (2, 3) or (len(fields) == 3 and fields[2] != "text"):
                sys.exit(f"make_package: {path}:{number}: not place<TAB>file[<TAB>text]")
            entries.append((fields[0], fields[1], len(fields) == 3))
    return sorted(entries)


def with_crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def write_zip(zip_path, name, entries, epoch):
    # The zip's times are DOS times, which hold no zone and start in 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
        for place, source, is_text in entries:
            with open(source, "rb") as f:
                data = f.read()
            info = zipfile.ZipInfo(f"{name}/{place}", stamp)
            info.create_system = UNIX
            info.external_attr = MODE << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, with_crlf(data) if is_text else data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--manifest", "--name", "--output-dir", "--source-dir"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()
    epoch = commit_time(options.source_dir)
    entries = read_manifest(options.manifest)
    zip_path = os.path.join(options.output_dir, options.name + ".zip")
    partial = zip_path + ".partial"
    try:
        write_zip(partial, options.name, entries, epoch)
    except OSError as error:
        if os.path.exists(partial):
            os.remove(partial)
        sys.exit(f"make_package: writing {zip_path} failed: {error}")
    os.replace(partial, zip_path)
    with open(zip_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    with open(zip_path + ".sha256", "w", encoding="ascii", newline="\n") as f:
        f.write(f"{digest}  {options.name}.zip\n")
    print(f"{zip_path}: sha256 {digest}")


if __name__ == "__main__":
    main()
