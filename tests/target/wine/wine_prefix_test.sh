#!/usr/bin/env bash
# cmake/wine-env.sh makes a Wine prefix only where nothing of anyone else's
# is. A folder or file already there is refused, with the reason on stderr,
# and left exactly as it was; an empty folder is used; parallel callers make
# one prefix; a Wine that fails leaves nothing behind; a prefix of ours
# made by an older set-up is brought up to date in place; and an absent
# folder gets a working prefix, with Wine's own fonts in it, although an
# interrupted run left a half-made one beside it. Only that last case runs the real Wine (wineboot is slow); the
# others run a stand-in Wine that leaves the files the real one leaves.
#
#   wine_prefix_test.sh WINE_ENV WORK_PARENT
set -uo pipefail
wine_env=$(realpath "${1:?usage: wine_prefix_test.sh WINE_ENV WORK_PARENT}")
mkdir -p "${2:?usage: wine_prefix_test.sh WINE_ENV WORK_PARENT}"
work=$(mktemp -d "$(realpath "$2")/wine-prefix-test.XXXXXX") || exit 1
real_prefix=$work/real/prefix
cleanup() {
  WINEPREFIX=$real_prefix wineserver -k >/dev/null 2>&1 </dev/null
  rm -rf -- "$work"
}
trap cleanup EXIT

failures=0
case_name=
fail() { echo "FAIL $case_name: $*"; failures=$((failures + 1)); }
pass() { echo "ok   $case_name"; }

# ready PREFIX: zel_wine_prefix_ready in a shell of its own with
# ZEL_WINEPREFIX=PREFIX; its stderr in $work/err. Returns its status.
ready() {
  ZEL_WINEPREFIX=$1 bash -c 'source "$0" && zel_wine_prefix_ready' "$wine_env" \
    >/dev/null 2>"$work/err" </dev/null
}

# State of a folder or file, its contents and times included: any change
# made in it (a file written, even if removed again) changes this.
snapshot() {
  find "$1" -printf '%p %y %s %m %T@\n' | sort
  find "$1" -type f -exec md5sum {} + | sort
}

# Names beside PREFIX that the making of a prefix uses for its new folder.
new_folders() { compgen -G "$1.new.*" || true; }

# The stand-in Wine: wineboot makes what the checks look for (or, with
# ZEL_TEST_WINE=broken, nothing; with ZEL_TEST_WINE=slow it then waits);
# every boot is counted in $ZEL_TEST_BOOTS.
stand_in=$work/stand-in
mkdir -p "$stand_in"
cat >"$stand_in/wineboot" <<'EOF'
#!/bin/sh
echo "$WINEPREFIX" >>"$ZEL_TEST_BOOTS"
[ "${ZEL_TEST_WINE:-}" = broken ] && exit 1
mkdir -p "$WINEPREFIX/drive_c/windows/system32" && : >"$WINEPREFIX/system.reg"
if [ "${ZEL_TEST_WINE:-}" = slow ]; then sleep 60; fi
sleep 1
EOF
cat >"$stand_in/wine" <<'EOF'
#!/bin/sh
# Asked only for `wine reg add ... ShowCrashDialog ... /d 0` and for
# `wine reg add KEY /v Managed ...`, which it notes as "unmanaged KEY".
[ "${ZEL_TEST_WINE:-}" = broken ] && exit 1
case "$*" in
  *ShowCrashDialog*) echo '"ShowCrashDialog"=dword:00000000' >>"$WINEPREFIX/user.reg" ;;
  *"/v Managed /t REG_SZ /d N"*) printf "unmanaged %s\n" "$3" >>"$WINEPREFIX/user.reg" ;;
esac
EOF
printf '#!/bin/sh\nexit 0\n' >"$stand_in/wineserver"
chmod +x "$stand_in"/*
real_path=$PATH
# The set-up number that wine-env.sh gives a prefix now.
ZEL_PREFIX_SETUP_NOW=$(bash -c 'source "$0" && echo "$ZEL_PREFIX_SETUP"' "$wine_env")
# The test programs whose windows the prefix has unmanaged.
mapfile -t UNMANAGED < <(bash -c 'source "$0" && printf "%s\n" "${ZEL_UNMANAGED_PROGRAMS[@]}"' "$wine_env")
[ "${#UNMANAGED[@]}" -ge 1 ] || { echo "FAIL: no ZEL_UNMANAGED_PROGRAMS in $wine_env"; exit 1; }
# unmanaged_in PREFIX: the stand-in's notes, one key a line, in order.
unmanaged_in() { sed -n 's/^unmanaged //p' "$1/user.reg" 2>/dev/null; }
unmanaged_keys() {
  local program
  for program in "${UNMANAGED[@]}"; do echo "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver"; done
}
export ZEL_TEST_BOOTS=$work/boots
boots() { [ -f "$ZEL_TEST_BOOTS" ] && wc -l <"$ZEL_TEST_BOOTS" || echo 0; }
# Wine's own fonts, stand-ins too (the real Wine's cases take the real ones).
fonts=$work/wine-fonts
mkdir -p "$fonts" && echo marlett >"$fonts/marlett.ttf" && echo vgasys >"$fonts/vgasys.fon"
export ZEL_WINE_FONTS=$fonts

# ---- refused: what is there already survives untouched, alone in its
# folder (stand-in Wine, so a wrong acceptance costs no wineboot).
refused_rows=(
  # name | how the place @ is made | ZEL_WINEPREFIX given as
  "a folder with a file|mkdir @ && echo 'keep me' >@/notes.txt|@"
  "a folder with only a hidden file|mkdir @ && echo 'x=1' >@/.settings|@"
  "a folder with an empty folder in it|mkdir -p @/sub|@"
  "a file, not a folder|echo 'keep me' >@|@"
  "a folder with a file, named with a trailing slash|mkdir @ && echo 'keep me' >@/notes.txt|@/"
  "a folder that is a Wine prefix not made here|mkdir -p @/drive_c && : >@/system.reg|@"
)
PATH=$stand_in:$real_path
row=0
for entry in "${refused_rows[@]}"; do
  IFS='|' read -r case_name make given <<<"$entry"
  was=$failures
  row=$((row + 1))
  place=$work/refused$row/place
  mkdir -p "$(dirname "$place")"
  eval "${make//@/\"\$place\"}"
  before=$(snapshot "$(dirname "$place")")
  : >"$ZEL_TEST_BOOTS"
  if ready "${given//@/$place}"; then
    fail "accepted"
  else
    grep -qF "$place is there already" "$work/err" || fail "no reason on stderr: $(cat "$work/err")"
    grep -q "left untouched" "$work/err" || fail "stderr does not say it is left alone"
  fi
  # Nothing changed there, and nothing was made beside it (not even a lock).
  [ "$(snapshot "$(dirname "$place")")" = "$before" ] || fail "the place or its folder changed"
  [ "$(boots)" -eq 0 ] || fail "Wine booted $(boots) times"
  [ "$failures" -eq "$was" ] && pass
done

# ---- the stand-in Wine: the other paths of making a prefix.
expect_made() {  # expect_made PREFIX BOOTS
  [ -f "$1/.zel-ready" ] || fail "no .zel-ready in the prefix"
  [ ! -e "$1/.zel-unfinished" ] || fail ".zel-unfinished left in the prefix"
  [ -z "$(new_folders "$1")" ] || fail "left beside it: $(new_folders "$1")"
  [ "$(boots)" -eq "$2" ] || fail "Wine booted $(boots) times, not $2"
}

case_name="an empty folder is used"
was=$failures
mkdir -p "$work/empty/prefix"
: >"$ZEL_TEST_BOOTS"
ready "$work/empty/prefix" || fail "refused ($?): $(cat "$work/err")"
expect_made "$work/empty/prefix" 1
[ "$failures" -eq "$was" ] && pass; was=$failures

case_name="two callers at once make one prefix"
: >"$ZEL_TEST_BOOTS"
ready "$work/two/prefix" & first=$!
ready "$work/two/prefix" || fail "second caller failed ($?)"
wait "$first" || fail "first caller failed ($?)"
expect_made "$work/two/prefix" 1
[ "$failures" -eq "$was" ] && pass; was=$failures

case_name="a Wine that fails leaves nothing"
: >"$ZEL_TEST_BOOTS"
if ZEL_TEST_WINE=broken ready "$work/broken/prefix"; then fail "reported ready"; fi
grep -q "Wine could not make a prefix" "$work/err" || fail "no reason on stderr: $(cat "$work/err")"
[ ! -e "$work/broken/prefix" ] || fail "something was left at the prefix"
[ -z "$(new_folders "$work/broken/prefix")" ] || fail "left: $(new_folders "$work/broken/prefix")"
[ "$failures" -eq "$was" ] && pass; was=$failures

# ---- set-ups: a prefix of ours made by an older set-up is brought up to
# date in place, keeping what the user put there and without a new boot;
# one of a newer set-up is taken as it is. A made prefix that lacks
# Wine's fonts still works, and gets them once they are there.
setup_rows=(
  # name | .zel-ready holds | then holds | Wine's fonts copied | test windows unmanaged
  "a prefix of the first set-up (empty marker)||3|yes|yes"
  "a prefix whose marker is no number|ready|3|yes|yes"
  "a prefix of the second set-up (fonts)|2|3|no|yes"
  "a prefix of a newer set-up|9|9|no|no"
)
row=0
for entry in "${setup_rows[@]}"; do
  IFS='|' read -r case_name marker after copied unmanaged <<<"$entry"
  was=$failures
  row=$((row + 1))
  place=$work/setup$row/prefix
  mkdir -p "$place/drive_c/windows/system32" "$place/drive_c/windows/Fonts"
  printf '%s' "$marker" >"$place/.zel-ready"
  echo 'a real driver' >"$place/drive_c/windows/system32/ZELDRVR.DLL"
  : >"$ZEL_TEST_BOOTS"
  ready "$place" || fail "refused ($?): $(cat "$work/err")"
  [ "$(cat "$place/.zel-ready")" = "$after" ] || fail ".zel-ready holds '$(cat "$place/.zel-ready")', not '$after'"
  if [ "$copied" = yes ]; then
    cmp -s "$fonts/marlett.ttf" "$place/drive_c/windows/Fonts/marlett.ttf" || fail "marlett.ttf not copied"
    cmp -s "$fonts/vgasys.fon" "$place/drive_c/windows/Fonts/vgasys.fon" || fail "vgasys.fon not copied"
  else
    [ -z "$(ls -A "$place/drive_c/windows/Fonts")" ] || fail "fonts copied again or into a newer prefix"
  fi
  if [ "$unmanaged" = yes ]; then
    [ "$(unmanaged_in "$place")" = "$(unmanaged_keys)" ] ||
      fail "unmanaged: '$(unmanaged_in "$place" | tr '\n' ' ')'"
  else
    [ -z "$(unmanaged_in "$place")" ] || fail "Managed set in a newer prefix"
  fi
  [ "$(cat "$place/drive_c/windows/system32/ZELDRVR.DLL")" = "a real driver" ] ||
    fail "the user's file in the prefix changed"
  [ "$(boots)" -eq 0 ] || fail "Wine booted $(boots) times"
  [ "$failures" -eq "$was" ] && pass
done

case_name="a prefix made without Wine's fonts gets them later"
was=$failures
: >"$ZEL_TEST_BOOTS"
ZEL_WINE_FONTS=$work/no-fonts ready "$work/later/prefix" || fail "refused ($?): $(cat "$work/err")"
grep -qF "Wine's own fonts are not in $work/no-fonts" "$work/err" || fail "no reason on stderr: $(cat "$work/err")"
[ "$(cat "$work/later/prefix/.zel-ready")" = 1 ] || fail "without the fonts, .zel-ready holds '$(cat "$work/later/prefix/.zel-ready")'"
ready "$work/later/prefix" || fail "refused with the fonts ($?): $(cat "$work/err")"
[ "$(cat "$work/later/prefix/.zel-ready")" = "$ZEL_PREFIX_SETUP_NOW" ] || fail "with the fonts, .zel-ready holds '$(cat "$work/later/prefix/.zel-ready")'"
[ -f "$work/later/prefix/drive_c/windows/Fonts/marlett.ttf" ] || fail "marlett.ttf not copied"
expect_made "$work/later/prefix" 1
[ "$failures" -eq "$was" ] && pass; was=$failures
unset ZEL_WINE_FONTS

# ---- the real Wine: an absent folder, beside a half-made prefix of a run
# killed while Wine was booting, and beside a folder of the same kind of
# name that is not ours.
case_name="an interrupted run leaves its half-made prefix beside the folder"
mkdir -p "$work/real"
set -m  # the run in a process group of its own, to be killed whole
ZEL_TEST_WINE=slow ZEL_WINEPREFIX=$real_prefix \
  bash -c 'source "$0" && zel_wine_prefix_ready' "$wine_env" >/dev/null 2>&1 </dev/null &
interrupted=$!
set +m
for _ in $(seq 100); do
  [ -n "$(compgen -G "$real_prefix.new.*/drive_c")" ] && break
  sleep 0.1
done
kill -KILL -- "-$interrupted" 2>/dev/null
wait "$interrupted" 2>/dev/null
half_made=$(new_folders "$real_prefix")
if [ -z "$half_made" ] || [ ! -f "$half_made/.zel-unfinished" ]; then
  fail "no half-made prefix marked .zel-unfinished: '$half_made'"
fi
[ ! -e "$real_prefix" ] || fail "the interrupted run left something at the prefix"
[ "$failures" -eq "$was" ] && pass; was=$failures

case_name="the next run makes a working prefix with the real Wine"
lookalike=$real_prefix.new.Keep01
mkdir -p "$lookalike" && echo 'keep me' >"$lookalike/notes.txt"
PATH=$real_path
ready "$real_prefix" || fail "failed ($?): $(cat "$work/err")"
[ -f "$real_prefix/.zel-ready" ] || fail "no .zel-ready in the prefix"
[ ! -e "$real_prefix/.zel-unfinished" ] || fail ".zel-unfinished left in the prefix"
[ -z "$half_made" ] || [ ! -e "$half_made" ] || fail "the half-made prefix is still there"
[ "$(cat "$lookalike/notes.txt" 2>/dev/null)" = "keep me" ] || fail "the folder not ours was touched"
[ "$(new_folders "$real_prefix")" = "$lookalike" ] ||
  fail "beside the prefix: $(new_folders "$real_prefix" | tr '\n' ' ')"
grep -q '^"ShowCrashDialog"=dword:00000000' "$real_prefix/user.reg" 2>/dev/null ||
  fail "user.reg lacks the crash dialog setting"
[ "$(cat "$real_prefix/.zel-ready")" = "$ZEL_PREFIX_SETUP_NOW" ] ||
  fail ".zel-ready holds '$(cat "$real_prefix/.zel-ready")', not $ZEL_PREFIX_SETUP_NOW"
[ -f "$real_prefix/drive_c/windows/Fonts/marlett.ttf" ] ||
  fail "no marlett.ttf in the prefix's Fonts folder (the caption buttons' font)"
# Each test program's windows unmanaged, as Wine wrote it before the rename.
for program in "${UNMANAGED[@]}"; do
  grep -A3 -F "[Software\\\\Wine\\\\AppDefaults\\\\$program\\\\X11 Driver]" "$real_prefix/user.reg" 2>/dev/null |
    grep -q '^"Managed"="N"' || fail "user.reg does not set $program's windows unmanaged"
done
# No Wine process may still run on the folder it was made in.
for environ in /proc/[0-9]*/environ; do
  if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qF "WINEPREFIX=$real_prefix.new."; then
    fail "a process still runs on the folder it was made in: ${environ%/environ}"
  fi
done
# Wine works in the prefix where it now is.
(source "$wine_env" && export WINEPREFIX=$real_prefix &&
   DISPLAY= wine cmd /c echo ok >"$work/out" 2>"$work/err" </dev/null)
[ "$(tr -d '\r' <"$work/out")" = "ok" ] ||
  fail "wine cmd /c echo ok printed '$(cat "$work/out")' ($(cat "$work/err"))"
ready "$real_prefix" || fail "a ready prefix is not taken as ready"
[ "$failures" -eq "$was" ] && pass

[ "$failures" -eq 0 ] && echo "all cases passed" || echo "$failures failures"
[ "$failures" -eq 0 ]
