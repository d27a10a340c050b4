#!/usr/bin/env bash
# The installer under Wine, on a machine of its own (a fresh Wine prefix): a silent install, the
# installed program's evidence check on an empty library, an update over it that keeps the user's
# accounts and clips, and an uninstall that removes the program and leaves the library.
# Usage: installer_test.sh BUILD_DIR DEPS_DIR
set -euo pipefail
BUILD=$1
DEPS=$2
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

fail() { echo "FAIL: $*" >&2; exit 1; }

setup=$(bash "$ROOT/packaging/windows/package.sh" "$BUILD" "$DEPS" | tail -1)
[ -f "$setup" ] || fail "no installer was made"
echo "installer: $setup ($(du -m "$setup" | cut -f1) MB)"

work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export QT_QPA_PLATFORM=offscreen
wineboot -i >/dev/null 2>&1
wineserver -w
cp -n /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
# Wine links the user's Documents, Desktop and the like to the Unix home: a program's library would
# land in this machine's home. Each becomes a folder of the prefix's own.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir -p "$link"; fi
done
# Wine passes no QT_* variable from the Unix environment; the prefix's own environment has them.
wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'C:\windows\Fonts' /f >/dev/null 2>&1

program_dir="$WINEPREFIX/drive_c/Program Files/Corvanta"
program='C:\Program Files\Corvanta\corvanta.exe'
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/ | grep -v Public | head -1)
app_data="$user_dir/AppData/Roaming/corvanta"
library="$user_dir/Documents/Velmora"

install() {
  wine "$(winepath -w "$setup")" /S
  wineserver -w
}

echo "== silent install"
install
[ -f "$program_dir/corvanta.exe" ] || fail "corvanta.exe is not under Program Files"
[ -f "$program_dir/ffmpeg.exe" ] || fail "ffmpeg.exe was not installed"
[ -f "$program_dir/platforms/qwindows.dll" ] || fail "the Windows platform plug-in was not installed"
[ -f "$program_dir/assets/branding/corvanta_logo_overlay.png" ] || fail "the band's logo was not installed"
[ -f "$program_dir/Uninstall.exe" ] || fail "no uninstaller"
ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvanta/"*.lnk >/dev/null 2>&1 \
  || fail "no Start-menu entry"

echo "== the installed program checks an empty library"
set +e
wine "$program" --verify > "$work/verify.txt" 2>&1
code=$?
set -e
cat "$work/verify.txt"
[ "$code" -eq 0 ] || fail "corvanta.exe --verify exited $code on an empty library"

echo "== first start makes the accounts"
printf '[accounts]\r\ninitial_admin_password = Installer-Test-1\r\n[camera]\r\nbackend = simulated\r\n' \
  > "$program_dir/corvanta.conf"
wine "$program" > "$work/first-start.txt" 2>&1 &
station=$!
for _ in $(seq 1 240); do
  grep -qs '^app_users_v1=' "$app_data/preferences.ini" && break
  sleep 0.5
done
kill "$station" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wait "$station" 2>/dev/null || true
grep -qs '^app_users_v1=' "$app_data/preferences.ini" || { cat "$work/first-start.txt"; fail "the first start made no accounts"; }

# A clip in the library, as a station leaves it.
mkdir -p "$library/2026/12/16/TH1"
head -c 300000 /dev/urandom > "$library/2026/12/16/TH1/TH1_20261216_101500.mp4"
before=$(cd "$user_dir" && find AppData/Roaming/corvanta Documents/Velmora -type f -print0 | sort -z | xargs -0 sha256sum)

echo "== update: the same installer over the installed program"
install
after=$(cd "$user_dir" && find AppData/Roaming/corvanta Documents/Velmora -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "the update changed the user's data: $(diff <(echo "$before") <(echo "$after"))"
[ -f "$program_dir/corvanta.conf" ] || fail "the update removed the administrator's corvanta.conf"
[ -f "$program_dir/corvanta.exe" ] || fail "the update left no program"

echo "== uninstall"
wine "C:\\Program Files\\Corvanta\\Uninstall.exe" /S
wineserver -w
for _ in $(seq 1 60); do [ -f "$program_dir/corvanta.exe" ] || break; sleep 0.5; done
[ ! -f "$program_dir/corvanta.exe" ] || fail "the uninstaller left corvanta.exe"
[ ! -f "$program_dir/Qt6Core.dll" ] || fail "the uninstaller left Qt"
after_uninstall=$(cd "$user_dir" && find AppData/Roaming/corvanta Documents/Velmora -type f -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after_uninstall" ] || fail "the uninstaller touched the user's data"
echo "installer: all checks passed"
