# Shared Wine settings for the build's test runs and scripts (sourced).
: "${ZEL_WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/zeltest-wine}"
# Absolute, links resolved and no trailing slash, so that the lock and a
# prefix in the making sit beside the folder, never inside it.
WINEPREFIX=$(realpath -m -- "$ZEL_WINEPREFIX")
export WINEPREFIX
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: their absence would otherwise prompt for a download.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The set-up a prefix of ours has, by number: 1, Wine's prefix with the
# crash dialog off; 2, Wine's own fonts in its Fonts folder too; 3, the
# test programs' windows unmanaged (ZEL_UNMANAGED_PROGRAMS). .zel-ready
# holds the number a prefix was made or brought up to (empty: 1).
ZEL_PREFIX_SETUP=3
# The test programs that open windows on the test display themselves.
# Wine hands a managed window to the window manager and waits up to 2 s
# for it, which plain Xvfb does not have; an unmanaged window Wine places
# and frames itself, as Windows does, at once. Only these programs: the
# program a user runs, zeltest.exe, stays managed on the user's desktop,
# and the end-to-end and release tests run it on a Wine desktop of its
# own, where Wine frames every window itself (their screenshots).
ZEL_UNMANAGED_PROGRAMS=(driver_binding_test.exe shell_window_test.exe test_run_window_test.exe
  shell_probe.exe)
# Where Debian's fonts-wine puts Wine's own fonts.
: "${ZEL_WINE_FONTS:=/usr/share/wine/fonts}"

# Makes the prefix once, or brings a prefix of ours made by an older set-up
# up to date in place; parallel callers wait on the lock. A folder that is
# there already is used only if it is empty or ours: whatever else the user
# keeps at WINEPREFIX is never touched. Returns 0 when the prefix is ready;
# 1, with the reason on stderr, when the folder is not ours or Wine failed.
zel_wine_prefix_ready() {
  zel_prefix_up_to_date && return 0
  # Refused before anything is made beside it.
  zel_prefix_folder_free || return 1
  mkdir -p -- "$(dirname -- "$WINEPREFIX")" || return 1
  # Appended to, never truncated: a file of that name is left as it was.
  (flock 9 && zel_make_wine_prefix) 9>>"$WINEPREFIX.lock"
}

# Requires the lock. Builds the prefix in a fresh folder beside WINEPREFIX
# and renames it into place once complete, so that an interrupted run never
# leaves a half-made prefix at WINEPREFIX. Returns as zel_wine_prefix_ready.
zel_make_wine_prefix() {
  zel_prefix_up_to_date && return 0
  zel_prefix_folder_free || return 1  # again: it may have been filled meanwhile
  if [ -f "$WINEPREFIX/.zel-ready" ]; then
    zel_update_prefix "$WINEPREFIX"
    return
  fi
  zel_discard_unfinished_prefixes
  local fresh
  fresh=$(mktemp -d -- "$WINEPREFIX.new.XXXXXX") || return 1
  touch "$fresh/.zel-unfinished"
  if ! zel_boot_prefix "$fresh"; then
    echo "wine-env: Wine could not make a prefix (wineboot in $fresh, now removed); nothing was put at $WINEPREFIX" >&2
    zel_discard_prefix "$fresh"
    return 1
  fi
  echo 1 >"$fresh/.zel-ready"
  zel_update_prefix "$fresh"
  # rename(2): replaces WINEPREFIX only while it is absent or an empty folder.
  if ! mv -T -- "$fresh" "$WINEPREFIX"; then
    echo "wine-env: could not move the new prefix to $WINEPREFIX (did something appear there?); it was left as it is" >&2
    zel_discard_prefix "$fresh"
    return 1
  fi
  rm -f -- "$WINEPREFIX/.zel-unfinished"
}

# Returns the set-up number in the prefix folder $1's .zel-ready (1 when it
# is empty or not a number; 0 when there is none).
zel_prefix_setup_of() {
  local number
  [ -f "$1/.zel-ready" ] || { echo 0; return; }
  number=$(head -c 16 -- "$1/.zel-ready" 2>/dev/null | tr -d '[:space:]')
  case $number in '' | *[!0-9]*) echo 1 ;; *) echo "$number" ;; esac
}

# Returns 0 when WINEPREFIX is a prefix of ours with this set-up (or a newer one).
zel_prefix_up_to_date() {
  [ "$(zel_prefix_setup_of "$WINEPREFIX")" -ge "$ZEL_PREFIX_SETUP" ]
}

# Requires the lock, or $1 to be a folder nobody else uses yet. Takes the
# prefix folder $1 from the set-up in its .zel-ready to this one, step by
# step, and records each step done. Returns 0 (a step that cannot be done
# yet is left for a later run, and said on stderr).
zel_update_prefix() {
  if [ "$(zel_prefix_setup_of "$1")" -lt 2 ]; then
    zel_copy_wine_fonts "$1" || return 0
    zel_record_prefix_setup "$1" 2
  fi
  if [ "$(zel_prefix_setup_of "$1")" -lt 3 ]; then
    zel_unmanage_test_windows "$1" || return 0
    zel_record_prefix_setup "$1" 3
  fi
}

# Writes the set-up number $2 into the prefix folder $1's .zel-ready, whole
# or not at all.
zel_record_prefix_setup() {
  echo "$2" >"$1/.zel-ready.new" && mv -f -- "$1/.zel-ready.new" "$1/.zel-ready"
}

# Copies Wine's own fonts into the prefix folder $1's Fonts folder. Wine as
# Debian builds it (8.0) looks for them at its data folder joined with
# "\../fonts", a name that mixes separators and is never found (WINEDEBUG=+file
# shows the lookup fail), so installing fonts-wine alone changes nothing:
# without the symbol font Marlett the caption buttons show as the letters
# "0 1 r", and the System font is replaced by another. Wine does load every
# font in the prefix's Fonts folder. Returns 1, saying so on stderr, when
# the fonts are not there.
zel_copy_wine_fonts() {
  if [ ! -f "$ZEL_WINE_FONTS/marlett.ttf" ]; then
    echo "wine-env: Wine's own fonts are not in $ZEL_WINE_FONTS (Debian's fonts-wine;" \
      "scripts/bootstrap installs it): caption buttons show as letters until they are" >&2
    return 1
  fi
  mkdir -p -- "$1/drive_c/windows/Fonts" &&
    cp -- "$ZEL_WINE_FONTS"/*.ttf "$ZEL_WINE_FONTS"/*.fon "$1/drive_c/windows/Fonts/"
}

# Sets the windows of each of ZEL_UNMANAGED_PROGRAMS unmanaged in the
# prefix folder $1 (winex11's per-program Managed=N). Where no wineserver
# runs for the folder, the one started here is waited for until it has
# written the registry and ended, so that the Wine processes it started
# without a display are gone before a program wants a window (and a new
# prefix is renamed only then). Wine's processes are kept from the lock
# (fd 9). Returns 1, saying so on stderr, when Wine refused.
zel_unmanage_test_windows() {
  local program own=0
  # Succeeds only where none runs yet; then it ends 1 s after its last process.
  WINEPREFIX=$1 wineserver -p1 >/dev/null 2>&1 </dev/null 9>&- && own=1
  for program in "${ZEL_UNMANAGED_PROGRAMS[@]}"; do
    if ! WINEPREFIX=$1 DISPLAY= wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" \
      /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null 9>&-; then
      echo "wine-env: Wine could not set $program's windows unmanaged in $1: its tests wait for a window manager" >&2
      return 1
    fi
  done
  if [ $own -eq 1 ] || [ "$1" != "$WINEPREFIX" ]; then
    WINEPREFIX=$1 wineserver -w >/dev/null 2>&1 </dev/null 9>&- || true
  fi
}

# Returns 0 when WINEPREFIX is absent, an empty folder or a prefix of ours
# (one may have been renamed into place since the caller looked); otherwise
# says on stderr why it is refused and returns 1.
zel_prefix_folder_free() {
  [ -e "$WINEPREFIX" ] || return 0
  [ -f "$WINEPREFIX/.zel-ready" ] && return 0
  local entries
  if [ -d "$WINEPREFIX" ] && entries=$(ls -A -- "$WINEPREFIX") && [ -z "$entries" ]; then
    return 0
  fi
  {
    echo "wine-env: $WINEPREFIX is there already and is not a Wine prefix made by this project"
    echo "wine-env: (not an empty folder, and no .zel-ready in it); it is left untouched."
    echo "wine-env: Set ZEL_WINEPREFIX to a folder that does not exist yet, or to an empty one."
  } >&2
  return 1
}

# Removes what an interrupted run left beside WINEPREFIX: folders of the
# name mktemp gave it that still carry its .zel-unfinished. Requires the
# lock, so none of them is still being made.
zel_discard_unfinished_prefixes() {
  local left
  for left in "$WINEPREFIX".new.*; do
    if [ -d "$left" ] && [ ! -L "$left" ] && [ -f "$left/.zel-unfinished" ]; then
      zel_discard_prefix "$left"
    fi
  done
}

# Stops any wineserver of the prefix folder $1, then removes the folder.
# Requires $1 to be a folder this file made. (Each step may fail harmlessly,
# e.g. when no wineserver runs; callers may have set -e.)
zel_discard_prefix() {
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 </dev/null || true
  WINEPREFIX=$1 wineserver -w >/dev/null 2>&1 </dev/null || true
  rm -rf -- "$1"
}

# Makes a Wine prefix in the folder $1 and waits until its wineserver has
# written the registry and ended: Wine writes user.reg lazily, and no Wine
# process may still run on $1 once it is renamed. Returns 0 when the
# registry holds the setting made here (what each step returned is not
# asked: the files it left are the test).
zel_boot_prefix() (
  exec 9>&-  # the lock: Wine's background processes must not hold it
  export WINEPREFIX=$1
  DISPLAY= wineboot --init >/dev/null 2>&1 </dev/null || true
  # A crash must fail the test, not wait on a dialog.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1 </dev/null || true
  wineserver -w >/dev/null 2>&1 </dev/null || true
  [ -d "$1/drive_c/windows/system32" ] && [ -f "$1/system.reg" ] &&
    grep -q '^"ShowCrashDialog"=dword:00000000' "$1/user.reg" 2>/dev/null
)
