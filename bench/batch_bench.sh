#!/usr/bin/env bash
# A batch of 1,075 songs (43 generated songs of realistic size, 25 copies of
# each, in 25 folders) flipped in one call, against copying the same tree
# with cp -r and one sync -f, on the same disk, in the same run:
#   bash bench/batch_bench.sh NOTEFLIP [FOLDER] [ROUNDS]
# FOLDER (default: the current one) must be on the disk to measure; the
# songs go to a new folder in it, removed at the end (BENCH_KEEP=1 keeps it).
# Each round times every way once: the copy, noteflip one file after the
# other, and noteflip with JOBS workers (default 8). The outputs of both
# noteflip runs must be the same bytes.
set -euo pipefail
noteflip=$(realpath "$1")
base=${2:-.}
rounds=${3:-3}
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

# Seconds since a start taken with now, to the millisecond.
now() { date +%s%N; }
seconds() { local end; end=$(now); printf '%d.%03d' $(( (end - $1) / 1000000000 )) $(( (end - $1) / 1000000 % 1000 )); }
workers=${JOBS:-8}

for round in $(seq 1 "$rounds"); do
  rm -rf copy out1 outj
  sync -f .
  start=$(now); cp -r songs copy; sync -f copy; copy_time=$(seconds "$start")
  sync -f .
  start=$(now); "$noteflip" -q -r -o out1/ songs; one_time=$(seconds "$start")
  sync -f .
  start=$(now); "$noteflip" -q -r -j "$workers" -o outj/ songs; j_time=$(seconds "$start")
  cmp -s <(cd out1 && find . -type f -exec md5sum {} + | sort) \
         <(cd outj && find . -type f -exec md5sum {} + | sort) || { echo "outputs differ"; exit 1; }
  echo "round $round: cp -r + sync -f ${copy_time} s; noteflip -r ${one_time} s;" \
       "noteflip -r -j $workers ${j_time} s"
done
