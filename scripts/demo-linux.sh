#!/usr/bin/env bash
# TOLLSPOT on Linux against modemsim, the project's modem simulator, on a
# pty: first the modem rings during the wait, then it stays silent.
# From a terminal, the keys work too (space: hurry up, any other: abort).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh
build=build/host
if [[ ! -x $build/tollspot || ! -x $build/tools/modemsim/modemsim ]]; then
  step "host build: configuring and compiling tollspot and modemsim"
  cmake --preset host >/dev/null
  cmake --build --preset host --target tollspot modemsim
fi

work=$(mktemp -d)
modem_pid=
cleanup() {
  [[ -n $modem_pid ]] && kill "$modem_pid" 2>/dev/null && wait "$modem_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Starts modemsim with the given options; sets $device to its pty.
start_modem() {
  mkfifo "$work/first-line"
  $build/tools/modemsim/modemsim --pty --log "$work/modem.log" "$@" >"$work/first-line" &
  modem_pid=$!
  read -r _ device <"$work/first-line"
  rm "$work/first-line"
}

stop_modem() {
  kill "$modem_pid" 2>/dev/null || true
  wait "$modem_pid" 2>/dev/null || true
  modem_pid=
  echo "--- what the modem saw and did ---"
  sed 's/^/  /' "$work/modem.log"
  rm -f "$work/modem.log"
}

run_tollspot() {
  echo "\$ TOLLSPOT_COM2=$device tollspot 2 19200"
  status=0
  TOLLSPOT_COM2=$device TOLLSPOT_LOCK_DIR=$work $build/tollspot 2 19200 || status=$?
  echo "=== exit status $status ==="
}

step "TOLLSPOT on Linux: the modem rings 2 s into the wait"
start_modem --first-ring 2
run_tollspot
stop_modem

step "TOLLSPOT on Linux: a quiet line (the full 7-second wait)"
start_modem --no-ring
run_tollspot
stop_modem
