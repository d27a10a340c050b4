#!/usr/bin/env bash
# Keyboard-only check on a real X display: start the program with scripts/run on a fresh profile
# and the simulated camera (CAMERA=platform: the platform camera path over the fake GStreamer
# camera of the test fixtures, offering raw YUY2 at Full HD first and I420 second), sign in, record three parcels the way a scanner types, then list the
# clips, their metadata files and their rows. Screenshots go to OUTDIR (default: display-check).
# Needs Xvfb, xdotool and ImageMagick (installed below when missing); runs a private X server.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="$(realpath -m "${1:-display-check}")"
mkdir -p "$out"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xvfb xdotool imagemagick >/dev/null
fi

. tools/display_check/desk_lib.sh
new_profile "${CAMERA:-simulated}"
if [ "${CAMERA:-simulated}" = platform ]; then
  export GST_PLUGIN_PATH="$PWD/build/gst-fake-camera" GST_REGISTRY="$profile/gst-registry.bin"
  export CORVANTA_FAKE_CAMERA_NAMES="Corvanta Fake Webcam"
  export CORVANTA_FAKE_CAMERA_CAPS="video/x-raw,format=YUY2,width=1920,height=1080,framerate=30/1;video/x-raw,format=I420,width=1280,height=720,framerate=30/1"
fi
start_display 97 1440x900

dbus-run-session -- scripts/run >"$out/run.log" 2>&1 &
app=$!

# Types like a keyboard-wedge scanner: characters in quick succession, then Enter.
scan() { xdotool type --delay 15 "$1"; xdotool key Return; }

# scripts/run builds first; then the start-up view appears and becomes the sign-in screen.
wait_for_window 1200
shot 01-login
xdotool type --delay 20 admin
xdotool key Return
xdotool type --delay 20 "$password"
xdotool key Return
sleep 4
shot 02-signed-in

for n in 1 2 3; do
  scan "SO-2026-00$n"
  scan "th-1234 5$n"
  sleep 2.5
  shot "0$((n + 2))-parcel-$n-recording"
  scan "TH12345$n"
  # The band is burned while recording; saving only finishes the file and registers it.
  sleep 8
  shot "0$((n + 2))-parcel-$n-saved"
done
sleep 20
shot 06-after-three

db=$(find "$profile" -name velmora.db | head -n 1)
echo "== profile: $profile (left for inspection)"
echo "== clips"
find "$profile" -name '*.mp4' -printf '%P %s bytes\n' | sort
echo "== metadata"
find "$profile" -name '*.metadata.json' -printf '%P\n' | sort
echo "== rows"
sqlite3 "$db" "SELECT tracking_number, order_number, recording_status, duration_seconds, file_size FROM recordings ORDER BY id"
