#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, so that the
# Secret Service is there for it. The keyring lives in a throw-away home; the daemon is started
# in the foreground of this script and stopped by its own process id when the command ends.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
dbus-run-session -- sh -c '
  printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 $keyring 2>/dev/null; then
      echo "with_secret_service: the keyring did not start" >&2
      kill $keyring 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill $keyring 2>/dev/null || true
  wait $keyring 2>/dev/null || true
  exit $status
' sh "$@"
