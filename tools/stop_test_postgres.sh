#!/bin/sh
# Stops any test PostgreSQL server a crashed test left running below the given folder, then
# removes the folder. The servers run as "nobody" when the tests run as root.
set -u
root=$1
[ -d "$root" ] || exit 0
for bin in /usr/lib/postgresql/15/bin /usr/lib/postgresql/16/bin; do
  [ -x "$bin/pg_ctl" ] && break
done
for data in "$root"/*/data; do
  [ -f "$data/postmaster.pid" ] || continue
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$bin/pg_ctl" -D "$data" -m immediate -w stop || true
  else
    "$bin/pg_ctl" -D "$data" -m immediate -w stop || true
  fi
done
rm -rf "$root"
