#!/usr/bin/env bash
# Runs a QtTest program; runs it once more only when QtTest's watchdog stopped a test function that
# hung. Used for the real-camera test: Qt 6.4's GStreamer capture pipeline can deadlock the UI
# thread inside a state change when its video surface failed to start (seen about once in three
# clean runs). Any other failure, assertion or sanitizer report fails at once.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] && exit 0
  grep -q "Test function timed out" "$log" || exit "$status"
  echo "retry_on_hang: attempt $attempt hung inside the media layer" >&2
done
exit "$status"
