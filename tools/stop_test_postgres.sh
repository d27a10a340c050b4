#!/bin/sh
# Stops any test PostgreSQL server a crashed test left running below the given folder, then
# removes the folder. The servers run as "nobody" when the tests run as root; then their folders
# sit below /tmp, named from the configured folder (tests/support/postgres_server.cpp).
set -u
root=$(realpath -s -m "$1")
# pg_ctl changes back to its working folder, which the server's user may not enter (ctest starts
# this script in the build folder, maybe in a private home).
cd /
for bin in /usr/lib/postgresql/15/bin /usr/lib/postgresql/16/bin; do
  [ -x "$bin/pg_ctl" ] && break
done

stop_below() {
  [ -d "$1" ] || return 0
  for data in "$1"/*/data; do
    [ -f "$data/postmaster.pid" ] || continue
    if [ "$(id -u)" -eq 0 ]; then
      runuser -u nobody -- "$bin/pg_ctl" -D "$data" -m immediate -w stop || true
    else
      "$bin/pg_ctl" -D "$data" -m immediate -w stop || true
    fi
  done
  rm -rf "$1"
}

stop_below "$root"
if [ "$(id -u)" -eq 0 ]; then
  stop_below "/tmp/corvanta-pg-tests-$(printf %s "$root" | md5sum | cut -c1-12)"
fi
