#!/usr/bin/env bash
# A batch of 1,075 songs (43 generated songs of realistic size, 25 copies of
# each, in 25 folders) flipped in one call, against copying the same tree
# with cp -r and one sync -f, on the same disk, in the same run:
#   bash bench/batch_bench.sh NOTEFLIP [FOLDER] [ROUNDS]
# FOLDER (default: the current one) must be on the disk to measure; the
# songs go to a new folder in it, removed at the end (BENCH_KEEP=1 keeps it).
# Each round times every way once, in an order that turns from round to
# round: the copy, noteflip as typed (no -j), and with -j 1, 4, 8 and as many
# as the processors. Every noteflip run must write the same bytes. At the
# end, each way's median and range, and its median ratio to the copy of
# the same round.
set -euo pipefail
noteflip=$(realpath "$1")
base=${2:-.}
rounds=${3:-5}
py=${PYTHON:-/usr/bin/python3} # Debian's, with mido
work=$(mktemp -d "$base/batch-bench.XXXXXX")
[ -n "${BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT # BENCH_KEEP=1 keeps the songs
cd "$work"

# 43 songs of 4 to 16 tracks and a few thousand to tens of thousands of
# events each, as real format 1 songs are: a conductor track, then parts.
"$py" - <<'PY'
import os, random
import mido
rng = random.Random(43)
os.makedirs('songs/00')
for s in range(43):
    song = mido.MidiFile(type=1, ticks_per_beat=480)
    conductor = mido.MidiTrack([mido.MetaMessage('set_tempo', tempo=rng.randrange(400000, 700000))])
    song.tracks.append(conductor)
    for part in range(rng.randrange(3, 16)):
        track = mido.MidiTrack()
        channel = part % 16
        for _ in range(rng.randrange(200, 1500)):
            note = rng.randrange(30, 90)
            track.append(mido.Message('note_on', channel=channel, note=note, velocity=90,
                                      time=rng.choice([0, 120, 240])))
            if rng.random() < 0.1:
                track.append(mido.Message('pitchwheel', channel=channel,
                                          pitch=rng.randrange(-8192, 8192), time=10))
            track.append(mido.Message('note_off', channel=channel, note=note, time=rng.choice([60, 120])))
        song.tracks.append(track)
    song.save(f'songs/00/song{s:02}.mid')
PY
for copy in $(seq -w 1 24); do cp -r songs/00 "songs/$copy"; done
files=$(find songs -name '*.mid' | wc -l)
bytes=$(du -sb songs | cut -f1)
echo "$files songs, $bytes bytes, on $(df -T . | awk 'NR==2 {print $2}') at $work"

now() { date +%s%N; }
ms() { echo $(( ($(now) - $1) / 1000000 )); }
cores=$(nproc)
ways=(copy default "-j 1" "-j 4" "-j 8" "-j $cores")
declare -A times ratios
digest() { (cd "$1" && find . -type f -exec md5sum {} + | sort); }

run_way() { # way, output folder
  if [ "$1" = copy ]; then cp -r songs "$2"; sync -f "$2"; return; fi
  if [ "$1" = default ]; then "$noteflip" -q -r -o "$2/" songs; return; fi
  # shellcheck disable=SC2086 # the option's words
  "$noteflip" -q -r $1 -o "$2/" songs
}

for round in $(seq 1 "$rounds"); do
  line="round $round:"
  declare -A took=()
  for k in $(seq 0 $(( ${#ways[@]} - 1 ))); do
    way=${ways[$(( (k + round) % ${#ways[@]} ))]}
    rm -rf out; sync -f .
    start=$(now); run_way "$way" out; took[$way]=$(ms "$start")
    if [ "$way" != copy ]; then
      if [ -e want.md5 ]; then cmp -s want.md5 <(digest out) || { echo "outputs differ: $way"; exit 1; }
      else digest out > want.md5; fi
    fi
  done
  rm -rf out
  for way in "${ways[@]}"; do
    times[$way]+="${took[$way]} "
    ratios[$way]+="$(awk -v a="${took[$way]}" -v b="${took[copy]}" 'BEGIN {printf "%.2f", a / b}') "
    line+=" $way ${took[$way]} ms;"
  done
  echo "$line"
done

# The median of the numbers given, and their range.
summary() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR] = $1} END {printf "%s (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR]}'; }
echo "medians of $rounds rounds, $cores processors:"
for way in "${ways[@]}"; do
  printf '  %-8s %s ms, %s times the copy\n' "$way" "$(summary <<< "${times[$way]}")" \
    "$(summary <<< "${ratios[$way]}")"
done
