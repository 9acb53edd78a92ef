"""The driver test's code holds no floating-point instruction.

A driver may return with x87 exceptions unmasked and hand back a signalling
NaN as a reading; a single x87 load of that reading (or an SSE conversion)
would then end the program. The run copies readings as bit patterns, and
this check keeps it so: it disassembles the given objects or archives and
fails on every x87 or SSE floating-point instruction, naming the function.

    no_float_instructions.py OBJDUMP FILE... [--expect FUNCTION...]

Each FUNCTION given after --expect must appear in the disassembly, so that
a change of objdump's output cannot make the check pass on nothing.
"""

import re
import subprocess
import sys

# x87: every mnemonic that starts with f (fld, fstp, fild, fnstcw, fwait...).
_X87 = re.compile(r"^f[a-z0-9]*$")
# SSE and AVX floating point: scalar and packed single and double forms
# (addss, movsd, cvtss2sd, ucomiss, movaps...), the conversions, the MXCSR
# and every VEX-encoded instruction. Packed integer mnemonics start with p
# (pminsd ends in sd but is an integer instruction); lss loads a far pointer.
_SSE = re.compile(r"^(?!p)(?!lss$)[a-z0-9]*(ss|sd|ps|pd)$|^cvt|^(ld|st)mxcsr$|^v[a-z]")

# (mnemonic, floating point?) for the classification itself.
_CLASSIFIED = [
    ("flds", True), ("fstps", True), ("fildll", True), ("fnstcw", True), ("fldcw", True),
    ("fwait", True), ("movss", True), ("movsd", True), ("cvttss2si", True),
    ("ucomiss", True), ("addsd", True), ("movaps", True), ("ldmxcsr", True),
    ("vmovss", True), ("movl", False), ("movsl", False), ("movzbl", False),
    ("imul", False), ("lss", False), ("pminsd", False), ("pshufd", False),
    ("movd", False), ("shrd", False), ("bsr", False), ("lea", False),
]

_FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
# Without raw bytes an instruction line is "  addr:\tmnemonic operands".
_INSTRUCTION = re.compile(r"^\s+[0-9a-f]+:\s+([a-z][a-z0-9]*)\b(.*)$")


def is_float(mnemonic):
    return bool(_X87.match(mnemonic) or _SSE.match(mnemonic))


def findings(objdump, path):
    """(functions seen, [(function, instruction)]) of one object or archive."""
    listing = subprocess.run([objdump, "-d", "-C", "--no-show-raw-insn", path],
                             check=True, capture_output=True, text=True).stdout
    functions, found, current = set(), [], "?"
    for line in listing.splitlines():
        start = _FUNCTION.match(line)
        if start:
            current = start.group(1)
            functions.add(current.split("(")[0])
            continue
        instruction = _INSTRUCTION.match(line)
        if instruction and is_float(instruction.group(1)):
            found.append((current, (instruction.group(1) + instruction.group(2)).strip()))
    return functions, found


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    wrong = [m for m, expected in _CLASSIFIED if is_float(m) != expected]
    if wrong:
        print("misclassified mnemonics: " + ", ".join(wrong), file=sys.stderr)
        return 1
    arguments = argv[2:]
    expected = []
    if "--expect" in arguments:
        at = arguments.index("--expect")
        arguments, expected = arguments[:at], arguments[at + 1:]
    seen, faults = set(), []
    for path in arguments:
        functions, found = findings(argv[1], path)
        seen |= functions
        faults += [(path, function, text) for function, text in found]
    missing = [name for name in expected if name not in seen]
    for name in missing:
        print(f"function {name} not found in the disassembly")
    for path, function, text in faults:
        print(f"{path}: {function}: {text}")
    if faults or missing:
        print(f"{len(seen)} functions, {len(faults)} floating-point instructions")
        return 1
    print(f"no floating-point instruction in {len(seen)} functions")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
