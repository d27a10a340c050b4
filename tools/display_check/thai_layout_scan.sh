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

. tools/display_check/desk_lib.sh
new_profile simulated
start_display 96 1440x900

dbus-run-session -- scripts/run >"$out/run.log" 2>&1 &
app=$!

wait_for_window 1200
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
