#!/usr/bin/env bash
# Runs a Windows program of the cross-build under Wine: a private Wine prefix per build folder,
# the dependency cache's DLLs on the program's path, the offscreen Qt platform unless one is set.
# Used by ctest as the cross-compiling emulator and by scripts/windows.
set -euo pipefail
: "${CORVANTA_WINDOWS_DEPS:?the dependency cache (scripts/windows deps)}"
: "${CORVANTA_WINDOWS_BUILD:?the Windows build folder}"
export WINEPREFIX="${WINEPREFIX:-$CORVANTA_WINDOWS_BUILD/wineprefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # One prefix set-up at a time (ctest runs tests in parallel).
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # The band's default font is the Windows folder's Tahoma; Wine's own stands in for it (it has
    # no Thai glyphs, unlike Windows' Tahoma).
    cp -n /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # Wine links the user's Documents, Desktop and the like to the Unix home: a program's library would
    # land in this machine's home. Each becomes a folder of the prefix's own.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm "$link" && mkdir -p "$link"; fi
    done
  fi
  flock -u 9
fi
# Wine hands a program no QT_* variable of the Unix environment: the offscreen platform and a font
# folder for it come from the prefix's own environment instead.
if [ ! -f "$WINEPREFIX/.qt-environment-4" ]; then
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.qt-environment-4" ]; then
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'C:\windows\Fonts' /f >/dev/null 2>&1
    # What the program sets for itself at start (PlatformInfo::prepareProcess), for test programs.
    wine reg add 'HKCU\Environment' /v QT_ENABLE_REGEXP_JIT /d 0 /f >/dev/null 2>&1
    # Windows ships the program's families (Segoe UI; Leelawadee UI and Tahoma's Thai letters);
    # Wine has none of them: a Latin and a Thai family of this machine stand in.
    cp -n /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/truetype/tlwg/Waree*.ttf \
      "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    touch "$WINEPREFIX/.qt-environment-4"
  fi
  flock -u 9
fi
mingw_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread_runtime=/usr/x86_64-w64-mingw32/lib
export WINEPATH="$(winepath -w "$CORVANTA_WINDOWS_DEPS/bin" 2>/dev/null);$(winepath -w "$mingw_runtime" 2>/dev/null);$(winepath -w "$pthread_runtime" 2>/dev/null);$(winepath -w "$CORVANTA_WINDOWS_BUILD" 2>/dev/null)"
export QT_PLUGIN_PATH="$(winepath -w "$CORVANTA_WINDOWS_DEPS/plugins" 2>/dev/null)"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Under Wine a test program's standard output has no console to go to and QtTest's log is lost:
# test programs write it to a file, shown once they end.
if [[ "$(basename "$1")" == tst_*.exe ]]; then
  log=$(mktemp --suffix=.txt)
  # Wine's server and services, started by the first program that needs them, outlive it and keep
  # what it had open: had that been ctest's pipe, the test would not end for ctest until its
  # time-out. Wine's own output goes to a file, shown with the log.
  wine_output=$(mktemp --suffix=.wine.txt)
  wine "$@" -o "$(winepath -w "$log")",txt </dev/null >"$wine_output" 2>&1 &
  pid=$!
  # A program that crashes under Wine can hang in Wine's crash handler (the thread-exit crashes
  # that once did so are mended). Once the log says the tests finished, the program gets 10 s to
  # end; a program still there is stopped, said so, and judged by its log.
  while kill -0 "$pid" 2>/dev/null; do
    if grep -q '^\*\*\*\*\*\*\*\*\* Finished testing' "$log" 2>/dev/null; then
      for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
      if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        cat "$log"
        cat "$wine_output" >&2
        echo "wine_run: $(basename "$1") did not exit within 10 s of finishing its tests; stopped" >&2
        status=1
        grep -q '^Totals: .*, 0 failed,' "$log" && status=0
        rm -f "$log" "$wine_output"
        exit "$status"
      fi
      break
    fi
    sleep 0.5
  done
  status=0
  wait "$pid" || status=$?
  cat "$log"
  cat "$wine_output" >&2
  rm -f "$log" "$wine_output"
  exit "$status"
fi
exec wine "$@"
