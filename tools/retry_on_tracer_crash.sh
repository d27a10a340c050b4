#!/usr/bin/env bash
# Sanitizer build: runs a test once more only when LeakSanitizer's own stop-the-world tracer
# crashed at exit ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal error").
# That crash says nothing about the program: the leak check never ran. It strikes by chance in
# programs whose media threads are still winding down at exit (seen once in a CI run, after every
# test function had passed). A leak report, a failed check or any other abort fails at once.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] && exit 0
  grep -q "^Tracer caught signal" "$log" && grep -q "LeakSanitizer has encountered a fatal error" "$log" \
    && ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log" && ! grep -q "^FAIL!" "$log" \
    || exit "$status"
  echo "retry_on_tracer_crash: attempt $attempt: the leak checker's tracer crashed; running again" >&2
done
exit "$status"
