#!/usr/bin/env bash
# A shift at the desk on a real X display, the way operators work: the simulated camera and scale,
# scans typed at scanner speed. Parcels whose next labels are scanned while the last clip is still
# saving, a stop scanned while the Recordings page is open, and a close of the window while
# recording. Screenshots go to OUTDIR (default: display-check-desk), then the saved rows are listed.
# Runs build/corvanta (build it first) on a private X server.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(realpath -m "${1:-display-check-desk}")"
mkdir -p "$out"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xvfb xdotool imagemagick sqlite3 >/dev/null
fi
[ -x build/corvanta ] || { echo "build/corvanta is missing: cmake --build build --target corvanta" >&2; exit 1; }

. tools/display_check/desk_lib.sh
new_profile simulated
# A common desk screen.
start_display 95 1366x768

dbus-run-session -- build/corvanta >"$out/run.log" 2>&1 &
app=$!

# A keyboard-wedge scanner: characters a few milliseconds apart, then Enter.
scan() { xdotool type --delay 8 "$1"; xdotool key Return; }
# Rail items by their place (the rail is on the left from 960 px).
page() { xdotool mousemove "$RAIL_X" "$1" click 1; }

wait_for_window 240
shot 01-sign-in
xdotool type --delay 20 admin
xdotool key Return
xdotool type --delay 20 "$password"
xdotool key Return
sleep 5
shot 02-signed-in
RAIL_X=${RAIL_X:-40}
RECORD_Y=${RECORD_Y:-48}
RECORDINGS_Y=${RECORDINGS_Y:-115}

# Parcels 1-4: each next pair is scanned at once after the stop, while the clip is saving.
scan SO-1001
scan TH0000000001
sleep 3
scan TH0000000001
scan SO-1002
scan TH0000000002
sleep 1
shot 03-next-parcel-scanned-while-saving
sleep 3
scan TH0000000002
scan SO-1003
scan TH0000000003
sleep 3
# The stop is scanned while the Recordings page is open.
page "$RECORDINGS_Y"
sleep 2
echo "focus after the page change: $(xdotool getwindowfocus) (window $window)"
shot 04-recording-seen-from-recordings
scan TH0000000003
sleep 2
shot 05-stopped-from-recordings
page "$RECORD_Y"
sleep 2
scan SO-1004
scan TH0000000004
sleep 3
shot 06-recording-before-close
# Closing while recording asks first (what a window manager's close button sends).
/usr/bin/python3 - "$window" <<'PY'
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
protocols, delete = d.intern_atom('WM_PROTOCOLS'), d.intern_atom('WM_DELETE_WINDOW')
w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
d.flush()
PY
sleep 2
shot 07-close-asks
xdotool key Escape
sleep 1
scan TH0000000004
sleep 8
shot 08-after-the-shift

db=$(find "$profile" -name '*.db' | head -n 1)
echo "== profile: $profile (left for inspection)"
echo "== rows"
sqlite3 "$db" "SELECT tracking_number, order_number, recording_status, duration_seconds FROM recordings ORDER BY id"
