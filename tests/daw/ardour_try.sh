#!/usr/bin/env bash
# NOTEFLIP's LV2 and VST3 plugins tried in Ardour, headless: Ardour's Lua
# session tool on a private JACK server with no sound card, a MIDI track
# for each format, known cycles played in and what comes out checked
# (ardour_try.py says what). Needs Debian's ardour (scripts/setup.sh
# --ardour) and a build with the plugins.
#
#   tests/daw/ardour_try.sh [BUILD_DIR]     (default: build)
#
# Nothing of the user's is touched: the plugins, Ardour's configuration and
# the session live in a scratch folder, removed at the end (kept with
# NOTEFLIP_KEEP=1, and its path printed). Run as root where it can, it takes
# a /dev/shm of its own, so that no other JACK server's cleanup on the
# machine can take its server's sockets away.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)

if [ -z "${NOTEFLIP_OWN_SHM:-}" ] && [ "$(id -u)" = 0 ] &&
  unshare -m --propagation private true 2>/dev/null; then
  exec env NOTEFLIP_OWN_SHM=1 unshare -m --propagation private \
    sh -c 'mount -t tmpfs tmpfs /dev/shm && exec "$0" "$@"' "$0" "$build"
fi

for tool in ardour7-lua jackd; do
  command -v "$tool" >/dev/null || { echo "ardour_try.sh: no $tool (scripts/setup.sh --ardour)" >&2; exit 1; }
done
# Debian's python3-jack-client is for Debian's Python; another python3 may be first on PATH.
python=
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import jack' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "ardour_try.sh: no python3 with the jack module (python3-jack-client)" >&2; exit 1; }
[ -d "$build/bin/NoteFlip.lv2" ] && [ -d "$build/bin/NoteFlip.vst3" ] ||
  { echo "ardour_try.sh: no plugins in $build/bin (build them first)" >&2; exit 1; }

scratch=$(mktemp -d /tmp/noteflip-ardour.XXXXXX)
jackd_pid=
finish() {
  [ -n "$jackd_pid" ] && { kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; }
  if [ "${NOTEFLIP_KEEP:-0}" = 1 ]; then echo "kept: $scratch"; else rm -rf "$scratch"; fi
}
trap finish EXIT
trap 'exit 1' INT TERM

home=$scratch/home
mkdir -p "$home/.lv2" "$home/.vst3" "$home/.config"
cp -r "$build/bin/NoteFlip.lv2" "$home/.lv2/"
cp -r "$build/bin/NoteFlip.vst3" "$home/.vst3/"
export HOME=$home XDG_CONFIG_HOME=$home/.config
# The user's NOTEMAP.DAT stays out of it: the built-in map plays.
# Ardour loads a VST3 only once its scanner has indexed it, and only while
# the index is newer than the bundle: the scanner dates the index to the
# whole second, so a bundle copied within that second would look changed.
find "$home/.vst3" -exec touch -d '1 minute ago' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/NoteFlip.vst3"
ardour7-new_empty_session "$scratch/try" try >"$scratch/new_session.log" 2>&1

server="noteflip-ardour-$$"
jackd --no-realtime -S -n "$server" -d dummy -r 48000 -p 1024 >"$scratch/jackd.log" 2>&1 &
jackd_pid=$!
export JACK_DEFAULT_SERVER=$server
for _ in $(seq 100); do
  jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
status=0
"$python" "$here/ardour_try.py" "$scratch" || status=$?
[ "$status" = 0 ] || { echo "Ardour's output:"; tail -40 "$scratch/ardour.log"; }
exit "$status"
