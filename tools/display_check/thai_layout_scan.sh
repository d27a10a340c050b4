#!/usr/bin/env bash
# A scan with the Thai keyboard layout active, on a real X display: start the program with
# scripts/run on a fresh profile and the simulated camera, sign in, switch the layout to Thai
# (setxkbmap th), then send the raw key codes of a scan through XTEST as a scanner does: an order
# number, the tracking number to start, and the same number to stop. Passes when the saved row
# carries the Latin codes. Screenshots and the program's log go to OUTDIR (default:
# display-check-thai). Runs a private X server.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(realpath -m "${1:-display-check-thai}")"
mkdir -p "$out"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v setxkbmap >/dev/null ||
   ! command -v import >/dev/null || ! /usr/bin/python3 -c 'import Xlib.ext.xtest' 2>/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    xvfb xdotool x11-xkb-utils imagemagick python3-xlib sqlite3 >/dev/null
fi

profile="$(mktemp -d)"
password='Desk-Check-2026'
cat >"$profile/corvanta.conf" <<CONF
[accounts]
initial_admin_password = $password
[camera]
backend = simulated
CONF
export HOME="$profile/home" XDG_DATA_HOME="$profile/home/.local/share" XDG_CONFIG_HOME="$profile/home/.config"
export XDG_RUNTIME_DIR="$profile/run" CORVANTA_CONFIG="$profile/corvanta.conf"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

display=:96
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp &
xvfb=$!
export DISPLAY=$display
cleanup() {
  kill -TERM "${app:-0}" 2>/dev/null || true
  sleep 1
  kill -TERM "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT INT TERM

dbus-run-session -- scripts/run >"$out/run.log" 2>&1 &
app=$!

shot() { import -window root "$out/$1.png"; echo "screenshot $out/$1.png"; }

window=
for _ in $(seq 1 1200); do
  window=$(xdotool search --onlyvisible --name '^Corvanta$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "no Corvanta window appeared; see $out/run.log" >&2; exit 1; }
sleep 3
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
# Signing in is typed by hand; the operator then switches to Thai for the day.
setxkbmap us
xdotool type --delay 20 admin
xdotool key Return
xdotool type --delay 20 "$password"
xdotool key Return
sleep 4
setxkbmap th
echo "layout: $(setxkbmap -query | tr '\n' ' ')"
sleep 1
shot 01-signed-in-thai-layout

tools/display_check/xtest_scan.py SO-2026-0042 EF123456789TH
sleep 3
shot 02-recording
tools/display_check/xtest_scan.py EF123456789TH
db=
for _ in $(seq 1 60); do
  db=$(find "$profile" -name velmora.db | head -n 1)
  if [ -n "$db" ] && [ "$(sqlite3 "$db" 'SELECT count(*) FROM recordings' 2>/dev/null || echo 0)" -ge 1 ]; then break; fi
  sleep 0.5
done
shot 03-saved

echo "== profile: $profile (left for inspection)"
echo "== clips"
find "$profile" -name '*.mp4' -printf '%P %s bytes\n' | sort
echo "== rows"
rows=$([ -n "$db" ] && sqlite3 "$db" "SELECT tracking_number, order_number, duration_seconds, file_size FROM recordings ORDER BY id" || true)
echo "$rows"
if [[ "$rows" == "EF123456789TH|SO-2026-0042|"* ]]; then
  echo "PASS: the scan read right with the Thai layout"
else
  echo "FAIL: expected one row EF123456789TH|SO-2026-0042" >&2
  exit 1
fi
