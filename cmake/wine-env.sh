# Shared Wine settings for the build's test runs and scripts (sourced).
: "${ZEL_WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/zeltest-wine}"
export WINEPREFIX="$ZEL_WINEPREFIX"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko: their absence would otherwise prompt for a download.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# Creates the prefix once; parallel callers wait on the lock.
zel_wine_prefix_ready() {
  [ -f "$WINEPREFIX/.zel-ready" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.zel-ready" ]; then
    rm -rf "$WINEPREFIX"
    DISPLAY= wineboot --init >/dev/null 2>&1 || true
    # A crash must fail the test, not wait on a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.zel-ready"
  fi
  flock -u 9
  exec 9>&-
}
