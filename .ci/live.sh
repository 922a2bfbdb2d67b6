#!/usr/bin/env bash
# CI: noteflip-live end to end against a private JACK server (the dummy
# backend: no sound card, no real-time rights), stopped again however the
# tests end. The server's name is this run's own, so a JACK server of the
# machine's user is never touched.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NOTEFLIP_LIVE_BUILD:-build}

bash scripts/setup.sh --linux-only
# A build folder already there (CI's, or a sanitizer build) keeps its settings.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j 4 --target noteflip-live notemap core_tests
ctest --test-dir "$build" --output-on-failure -j 4 -R '^Live'
mandoc -T lint live/noteflip-live.1

# Debian's python3-jack-client is for Debian's Python; another python3 may be first on PATH.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import jack' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "live.sh: no python3 with the jack module (python3-jack-client)" >&2; exit 1; }

# A JACK server that was killed outright leaves its entry in the machine's
# JACK registry (/dev/shm), and once eight such entries are there every new
# server stops with "Too many servers already active". With no JACK server
# running at all, nothing in the registry is alive: start it afresh.
if ! pgrep -x jackd >/dev/null; then
  rm -f /dev/shm/jack-shm-registry /dev/shm/jack-[0-9]*-[0-9]* /dev/shm/jack_sem.*
fi

server="noteflip-ci-$$"
# -S: the server waits for every client each cycle, so a loaded machine
# delays a cycle rather than letting a late client's events slip into the next.
jackd --no-realtime -S -n "$server" -d dummy -r 48000 -p 1024 >"$build/jackd.log" 2>&1 &
jackd_pid=$!
stop_server() {
  kill "$jackd_pid" 2>/dev/null || true
  wait "$jackd_pid" 2>/dev/null || true
}
trap stop_server EXIT
trap 'exit 1' INT TERM # through the EXIT trap
export JACK_DEFAULT_SERVER=$server
# No note map of the user's own (~/.config/noteflip) may change the runs.
XDG_CONFIG_HOME="$(cd "$build" && pwd)/no-config"
export XDG_CONFIG_HOME
for _ in $(seq 100); do
  jack_lsp >/dev/null 2>&1 && break
  kill -0 "$jackd_pid" 2>/dev/null || { cat "$build/jackd.log" >&2; exit 1; }
  sleep 0.1
done
jack_lsp >/dev/null 2>&1 || { echo "live.sh: the JACK server did not start" >&2; cat "$build/jackd.log" >&2; exit 1; }

"$python" tests/live/live_e2e.py "$build"
