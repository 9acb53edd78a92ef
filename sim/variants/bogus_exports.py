#!/usr/bin/env python3
"""Writes a copy of a built ZELDRVR.DLL whose export directory entry points
at the image's last 8 bytes: the library still loads (the loader reads no
exports of a library it loads), but an export directory of 40 bytes there
runs past the end of the image.

Usage: bogus_exports.py SOURCE.DLL TARGET.DLL
"""

import struct
import sys


def main(source, target):
    data = bytearray(open(source, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 4 + 20
    if data[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", data, optional)[0] != 0x10B:
        sys.exit(f"{source}: not a 32-bit PE image")
    size_of_image = struct.unpack_from("<I", data, optional + 56)[0]
    struct.pack_into("<II", data, optional + 96, size_of_image - 8, 40)
    with open(target, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
