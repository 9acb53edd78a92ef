#!/usr/bin/env bash
# zelscn check from outside: exit codes, every refusal with its suggestion,
# and the key listing of a good file. One row per case; all rows run.
#
#   zelscn_test.sh ZELSCN SCENARIOS_DIR WORK_DIR [RUNNER...]
#
# RUNNER (the target build's emulator) runs the program when given.
set -uo pipefail
program=$1 scenarios=$2 work=$3
shift 3
runner=("$@")
mkdir -p "$work"
printf 'tx_stauts=3\nstring=ok\nrun.2.delay_ms=0\n' >"$work/two_errors.scn"
printf 'tx_status=5\nrun.2.tx_status=0\n' >"$work/good.scn"
# An unknown key of 11,000 run.x. segments (a 66 KB line), and 150 lines
# without =.
{ for _ in $(seq 11000); do printf 'run.x.'; done; printf 'strng=1\n'; } >"$work/long_key.scn"
for _ in $(seq 150); do echo x; done >"$work/many_refusals.scn"
# A zero byte in a key, a UTF-8 byte-order mark, CR line ends.
printf 'ke\0y=1\n' >"$work/zero_in_key.scn"
printf '\357\273\277delay_ms=0\n' >"$work/bom.scn"
printf '# recorded\rtx_status=5\r' >"$work/cr_only.scn"
failed=0

# row NAME EXPECTED_EXIT EXPECTED_TEXT ARGS...: the output (stdout and
# stderr) must hold EXPECTED_TEXT, a fixed string.
row() {
  local name=$1 expected=$2 text=$3
  shift 3
  local out code
  out=$("${runner[@]}" "$program" "$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
  code=$?
  if [ "$code" != "$expected" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: expected exit $expected and \"$text\"; got exit $code:"
    sed 's/^/    /' <<<"$out"
    failed=$((failed + 1))
  else
    echo "ok   $name"
  fi
}

row "no arguments: usage" 2 "usage: zelscn check FILE"
row "not check: usage" 2 "usage: zelscn check FILE" list "$scenarios/default.scn"
row "missing file" 2 "missing.scn: cannot open" check "$work/missing.scn"
row "sample refused, key named" 1 "bad_key.scn:4: unknown key \"colour\"" check "$scenarios/bad_key.scn"
row "every refusal, not the first only" 1 "two_errors.scn:3: key \"run.2.delay_ms\"" \
  check "$work/two_errors.scn"
row "a suggestion for a mistyped key" 1 "two_errors.scn:1: unknown key \"tx_stauts\" (did you mean \"tx_status\"?)" \
  check "$work/two_errors.scn"
row "the refusals counted" 1 "two_errors.scn: refused (2)" check "$work/two_errors.scn"
row "a default key's value" 0 "default card_address=C800" check "$work/good.scn"
row "a given key's value" 0 "given   tx_status=5" check "$work/good.scn"
row "a run key's value" 0 "given   run.2.tx_status=0" check "$work/good.scn"
row "a line past the bound, its key named" 1 \
  "long_key.scn:1: key \"run.x.run.x.run.x.run.x.run.x.run.x.run....\": line of 66007 bytes, more than 4096" \
  check "$work/long_key.scn"
row "the first 100 refusals, then how many more" 1 "many_refusals.scn: 50 more refusals not shown" \
  check "$work/many_refusals.scn"
row "every refusal counted" 1 "many_refusals.scn: refused (150)" check "$work/many_refusals.scn"
row "a sample's numeric set" 0 "given   values.2=-2.25,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4999998.5" \
  check "$scenarios/runs.scn"
row "a zero byte in a key: the message whole, the byte escaped" 1 \
  'zero_in_key.scn:1: unknown key "ke\x00y"' check "$work/zero_in_key.scn"
row "a byte-order mark named" 1 "bom.scn:1: the file begins with a UTF-8 byte-order mark (bytes EF BB BF)" \
  check "$work/bom.scn"
row "CR line ends named" 1 "cr_only.scn:1: the file's lines end in CR alone (no LF)" \
  check "$work/cr_only.scn"
exit $((failed > 0))
