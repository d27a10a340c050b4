# Shared by the display checks (sourced, not run): a fresh profile whose configuration names the
# first administrator's password and the camera backend, a private X server, and the program's
# window once it shows.

# new_profile BACKEND: sets profile and password and points the program at them.
new_profile() {
  profile="$(mktemp -d)"
  password='Desk-Check-2026'
  cat >"$profile/corvanta.conf" <<CONF
[accounts]
initial_admin_password = $password
[camera]
backend = $1
CONF
  export HOME="$profile/home" XDG_DATA_HOME="$profile/home/.local/share" XDG_CONFIG_HOME="$profile/home/.config"
  export XDG_RUNTIME_DIR="$profile/run" CORVANTA_CONFIG="$profile/corvanta.conf"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM
}

# start_display NUMBER WIDTHxHEIGHT: a private X server, stopped (with the program) on exit.
start_display() {
  Xvfb ":$1" -screen 0 "$2x24" -nolisten tcp &
  xvfb=$!
  export DISPLAY=":$1"
  trap stop_display EXIT INT TERM
}
stop_display() {
  kill -TERM "${app:-0}" 2>/dev/null || true
  sleep 1
  kill -TERM "$xvfb" 2>/dev/null || true
}

shot() { import -window root "$out/$1.png"; echo "screenshot $out/$1.png"; }

# wait_for_window TRIES: sets window to the program's visible window (half a second per try).
wait_for_window() {
  window=
  for _ in $(seq 1 "$1"); do
    window=$(xdotool search --onlyvisible --name '^Corvanta$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { echo "no Corvanta window appeared; see $out/run.log" >&2; exit 1; }
  sleep 3
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}
