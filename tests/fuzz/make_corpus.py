#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into tests/fuzz/corpus/.

The input layouts are described at the top of each target's source and, for
the test run's driver answers, in fuzz_driver.h. Run from anywhere; the
files are committed, so this is needed only when a seed is added.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- fuzz_command_line: lead-byte set, mode, small sizes, start, line -----

def lead_set(ranges):
    bits = bytearray(32)
    for low, high in ranges:
        for b in range(low, high + 1):
            bits[b // 8] |= 1 << (b % 8)
    return bytes(bits)


NO_LEADS = lead_set([])
TWO_BYTE = lead_set([(0x81, 0x9F), (0xE0, 0xFC)])


def command_line(leads, line, mode=0, small_text=40, small_list=3, start=0xC800):
    return (leads + bytes([mode, small_text - 1, small_list - 2])
            + struct.pack("<H", start) + line)


LINES = {
    "plain": b"zeltest.exe",
    "addr": b"zeltest.exe ADDR d000",
    "quoted_name": b'"C:\\Program Files\\zeltest.exe" addr c8 addr',
    "addr_addr": b"zeltest.exe addr addr D000",
    "quoted_pair": b'zeltest.exe "addr D000"',
    "quoted_keyword": b'zeltest.exe "addr" D000',
    "empty_value": b'zeltest.exe addr ""',
    "not_keyword": b"zeltest.exe addr=D000 -addr xyz1",
    "backslashes": b'x a\\\\"b c" d\\"e f\\\\\\"g "h""i" \\\\\\\\',
    "tabs": b"x\taddr\t\t12345\t",
    "blank_start": b" addr ffff",
    "empty": b"",
}
for name, line in LINES.items():
    write("fuzz_command_line", name, command_line(NO_LEADS, line))
write("fuzz_command_line", "two_byte",
      command_line(TWO_BYTE, b'x \x81" addr \x81\\"D000" \xe0 addr \x9f'))
write("fuzz_command_line", "two_byte_last", command_line(TWO_BYTE, b"x addr \x81"))
write("fuzz_command_line", "small_buffers",
      command_line(NO_LEADS, b"abc defgh ij addr D000", small_text=8, small_list=2))
write("fuzz_command_line", "long_blanks", command_line(NO_LEADS, b" a", mode=1))
write("fuzz_command_line", "long_unterminated",
      command_line(TWO_BYTE, b'a "\x81\\" addr', mode=3))

# --- fuzz_reading: 4-byte bit patterns ------------------------------------

READINGS = [
    0x00000000, 0x80000000, 0x3F800000, 0x40A00000, 0xC0200000,  # 0 -0 1 5 -2.5
    0x3DCCCCCD, 0x3DCCCCCC, 0x3D4CCCCD, 0x3C23D70A,  # 0.1, below it, 0.05, 0.01
    0x4A989680, 0xC996B438, 0x4B189680, 0x4B18967F,  # 4999998.5, -1234567.5, 1e7, 9999999
    0x47F12000, 0x4B800000, 0x51BA43B7,  # 123456.25 (approx), 16777216, 1e11
    0x7F7FFFFF, 0x00800000, 0x007FFFFF, 0x00000001, 0x80000001,
    0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000, 0x7F800001, 0xFFC00001,
]
write("fuzz_reading", "edge_cases", b"".join(struct.pack("<I", r) for r in READINGS))
for r in (0x4A989680, 0x3C23D70A, 0xFFC00000):
    write("fuzz_reading", "reading_%08X" % r, struct.pack("<I", r))

# --- fuzz_expectation: the file's text, a zero, the report lines ----------

HEALTHY = [b"Searching for ZEL Adaptor Card, Please Wait...", b"Found ZEL Adaptor Card @C800",
           b"Found ZEL at Address 3", b"ZELTX Sent Command=RE;SE;ST;TR, Len=11, Stat=0,",
           b"ZELTEST Stream 3 Return Stat=1,", b"ZELSTRING Stat=1, Str=ABC         ,",
           b"ZELTEST Stream 0 Return Stat=1,", b"ZELNUMERIC Stat=1,", b"Chan1=1.5, Sig=0,",
           b"Chan20=ERROR, Sig=128,", b"DLL Version = ZEL Simulated Driver 1.00"]


def expectation(lines, report=HEALTHY, end=b"\n"):
    return b"".join(line + end for line in lines) + b"\0" + b"\n".join(report)


write("fuzz_expectation", "healthy", expectation(HEALTHY))
write("fuzz_expectation", "reading_changes",
      expectation([line.replace(b"1.5", b"{*}") for line in HEALTHY]))
write("fuzz_expectation", "crlf_and_empty_end", expectation(HEALTHY + [b"", b""], end=b"\r\n"))
write("fuzz_expectation", "empty_lines_at_end", expectation(HEALTHY[:3] + [b""] * 6))
write("fuzz_expectation", "edges_and_look_alikes",
      expectation([b"{*}", b"{*}{*}", b"a{*}{*}b", b"ab{*}ba", b"{*}aa{*}aa", b"{*", b"*}",
                   b"{{*}}", b"{ * }", b""],
                  report=[b"", b"ab", b"aba", b"abba", b"aaa", b"aaaa", b"{*}", b"{x}"]))
write("fuzz_expectation", "many_wildcards",
      expectation([b"DLL Version = " + b"{*}a" * 12 + b"b"],
                  report=[b"DLL Version = " + b"a" * 65]))
write("fuzz_expectation", "line_too_long", expectation([b"x", b"y" * 1001]))
write("fuzz_expectation", "too_many_lines", expectation([b"x"] * 1001, report=[]))
write("fuzz_expectation", "no_report", HEALTHY[0] + b"\n")

# --- fuzz_pe_image: a library's file ---------------------------------------


def pe_image(machine=0x14C, pe32plus=False, library=True, imports=(b"KERNEL32.dll",),
             sections=1, cut=None):
    """As the PE image test's MakeImage: one section at RVA 0x1000 holding
    the import descriptors, then the names, at file offset 0x200."""
    b = bytearray(0x600)
    b[0:2] = b"MZ"
    pe = 0x80
    struct.pack_into("<I", b, 0x3C, pe)
    b[pe:pe + 4] = b"PE\0\0"
    file, optional = pe + 4, pe + 24
    optional_bytes = 240 if pe32plus else 224
    struct.pack_into("<HH", b, file, machine, sections)
    struct.pack_into("<HH", b, file + 16, optional_bytes, 0x2102 if library else 0x0102)
    struct.pack_into("<H", b, optional, 0x20B if pe32plus else 0x10B)
    count = optional + (108 if pe32plus else 92)
    struct.pack_into("<III", b, count, 16, 0, 0)
    struct.pack_into("<II", b, count + 12, 0x1000, 40)
    section = optional + optional_bytes
    struct.pack_into("<IIII", b, section + 8, 0x400, 0x1000, 0x400, 0x200)
    names = 0x200 + 20 * (len(imports) + 1)
    for i, name in enumerate(imports):
        struct.pack_into("<IIIII", b, 0x200 + 20 * i, 0x1300, 0, 0, 0x1000 + names - 0x200,
                         0x1300)
        b[names:names + len(name)] = name
        names += len(name) + 1
    return bytes(b[:cut] if cut else b)


write("fuzz_pe_image", "i386_library", pe_image(imports=(b"KERNEL32.dll", b"msvcrt.dll")))
write("fuzz_pe_image", "missing_import", pe_image(imports=(b"KERNEL32.dll", b"ZELHWIO.DLL")))
write("fuzz_pe_image", "no_imports", pe_image(imports=()))
write("fuzz_pe_image", "amd64", pe_image(machine=0x8664, pe32plus=True))
write("fuzz_pe_image", "arm", pe_image(machine=0x01C4))
write("fuzz_pe_image", "program", pe_image(library=False))
write("fuzz_pe_image", "import_table_cut", pe_image(imports=(b"A.DLL", b"B.DLL"), cut=0x200 + 30))
write("fuzz_pe_image", "name_too_long", pe_image(imports=(b"N" * 0x380,)))
write("fuzz_pe_image", "name_to_the_end", pe_image(imports=(b"N" * 0x100,), cut=0x228 + 0x100))
write("fuzz_pe_image", "sections_listed_beyond_the_file", pe_image(sections=0xFFFF))
write("fuzz_pe_image", "dos_program", b"MZ" + bytes(0x3A) + struct.pack("<I", 0x40) + b"NE" + bytes(62))
write("fuzz_pe_image", "not_an_image", b"This is not a library.\n")

# --- fuzz_test_run: start, handle before, then the driver's answers --------

def i16(v):
    return struct.pack("<h", v)


def text(data):
    return bytes([len(data)]) + data


def entries(first, values):
    return bytes([first, len(values)]) + b"".join(i16(v) for v in values)


def header(start=0xC800, handle=-1):
    return struct.pack("<H", start) + i16(handle)


CONNECT_1 = bytes([1]) + i16(1)
VERSION = bytes([1]) + text(b"ZEL Fuzz Driver 1.0\0")


def full_run(string=b"ABC" + bytes(9), value_bits=0x3FC00000, signals=(0, 128)):
    return (header() + CONNECT_1
            + bytes([1 | 2]) + i16(0) + entries(0, [0, 0, 1])          # init
            + bytes([1]) + i16(0)                                       # tx
            + bytes([1]) + i16(1)                                       # test 3
            + bytes([1 | 2]) + i16(1) + text(string)                    # string
            + bytes([1]) + i16(1)                                       # test 0
            + bytes([1 | 2 | 4]) + i16(1)                               # numeric
            + bytes([0, 1]) + struct.pack("<I", value_bits)
            + entries(0, [signals[0]] + [0] * 18 + [signals[1]])
            + bytes([0]) + bytes([0])                                   # close
            + VERSION)


write("fuzz_test_run", "eleven_lines", full_run())
write("fuzz_test_run", "no_card", header() + bytes([0]) + VERSION)
write("fuzz_test_run", "search_wraps", header(start=0xFF00) + CONNECT_1
      + bytes([1]) + i16(5))
# Init 1 at C800, then connect, init and disconnect keep it (11 addresses),
# init 0 at D400; Zel_Tx leaves the status at 1.
write("fuzz_test_run", "card_at_D400", header() + CONNECT_1 + bytes([1]) + i16(1)
      + bytes(1 + 3 * 11) + bytes([0, 1]) + i16(0) + bytes([0]) + bytes(2) + VERSION)
write("fuzz_test_run", "no_units", header() + CONNECT_1
      + bytes([1 | 2]) + i16(0) + entries(0, [0] * 50) + bytes(2) + VERSION)
write("fuzz_test_run", "tx_lengthened", header() + CONNECT_1 + bytes([0])
      + bytes([1 | 2 | 4]) + i16(3) + i16(80) + text(b"X" * 80) + bytes(2)
      + bytes([1]) + text(b"V" * 80))
write("fuzz_test_run", "odd_statuses", header() + CONNECT_1 + bytes([0])
      + bytes([0])                                                      # tx leaves 1
      + bytes([0]))
write("fuzz_test_run", "streams", header() + CONNECT_1 + bytes([0])
      + bytes([1]) + i16(0) + bytes([1]) + i16(2) + bytes([1]) + i16(1)
      + bytes([1 | 2 | 4]) + i16(-32768) + bytes([0, 1]) + struct.pack("<I", 0xFFC00000)
      + entries(19, [-1]) + bytes(2) + VERSION)
write("fuzz_test_run", "unterminated_string", full_run(string=b"0123456789ABCDEFG" * 4,
                                                        value_bits=0x00000001,
                                                        signals=(-1, 127)))
write("fuzz_test_run", "scribbles", header(handle=7) + CONNECT_1
      + bytes([1 | 4]) + i16(0) + i16(-3)                               # init, handle
      + bytes([1 | 8 | 16]) + i16(0) + i16(99) + i16(-1)                # tx: unit, handle
      + bytes([1 | 2]) + i16(1) + i16(4)                                # test 3: stream 4
      + bytes([1 | 4]) + i16(1) + i16(-7)                               # string: length
      + bytes([1 | 8]) + i16(1) + i16(12)                               # test 0: handle
      + bytes([1 | 8 | 64]) + i16(1) + i16(0) + i16(-5)                 # numeric
      + bytes([1]) + i16(-9) + bytes([1]) + i16(-10) + VERSION)

# --- fuzz_scenario: scenario texts ------------------------------------------

SCENARIOS = os.path.join(HERE, "..", "..", "sim", "scenarios")
for name in sorted(os.listdir(SCENARIOS)):
    if name.endswith(".scn"):
        with open(os.path.join(SCENARIOS, name), "rb") as f:
            write("fuzz_scenario", name[:-4], f.read())
write("fuzz_scenario", "every_key", b"\n".join([
    b"card_address=d400", b"init_status=5", b"init_status_elsewhere=7",
    b"connect_fails=C900 0xD000", b"handle=9", b"failed_handle=-9", b"online=table:0,5,-1",
    b"tx_status=5", b"tx_command=hex:41 00 42", b"tx_length=untouched",
    b"stream3_status=2", b"stream0_status=3", b"other_stream_status=4",
    b"string=text", b"string_status=6", b"numeric_status=7",
    b"values=2.5,0x7FC00000,1e-45", b"signals=1,-1", b"values.3=0", b"signals.2=9",
    b"numeric_x87_control=0x37F", b"version=V 2", b"card_in_use=4660", b"delay_ms=0",
    b"stop_after=40", b"dead_status=-3", b"fault_write=Zel_Tx.Command:80",
    b"fault_read=Zel_DLLVersion.Version:96", b"fault_state=Zel_Test:ebx",
    b"hang=Zel_Init:2", b"delay.Zel_Numeric=20", b"address.c900.handle=-5",
    b"write_past=Zel_String:67,Zel_Numeric:4", b"values_per_run=0.25",
    b"values_per_unit=-1e-45", b"leak_handles=2", b"leak_memory=65536",
    b"crash=Zel_Tx:2:0xE06D7363", b"crash_attach=divide", b"crash_detach=cxx",
    b"attach_fails=0",
    b"address.C900.init_status=3", b"address.0xC900.online=clear:4"]) + b"\n")
write("fuzz_scenario", "runs_over_addresses", b"".join(
    b"address.%04X.handle=%d\n" % (a, a % 3 - 1) for a in range(0xC800, 0xD000, 0x100))
    + b"run.3.address.C900.init_status=2\nrun.2.tx_status=0\nrun.4.online=none\n"
    + b"run.4.address.D400.online=table:1\nrun.5.tx_command=AB\nrun.6.tx_length=untouched\n")
write("fuzz_scenario", "crlf", b"# CRLF\r\ntx_status = 5 \r\n\r\nrun.2.string=hex:\r\n")
write("fuzz_scenario", "slips", b"tx_stauts=1\nhnag=Zel_Init\nrun.2.strng=x\n"
      b"address.C800.handel=1\ndelay.Zel_Numerc=5\nrun.2.values=1\nvalues.10001=1\nx\n")
write("fuzz_scenario", "long_key", b"run.x." * 700 + b"strng=1\n"
      + b"address." + b"C" * 4000 + b".handel=1\n")
