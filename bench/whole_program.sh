#!/usr/bin/env bash
# The program's speed where users meet it, in one run: the whole program on
# the 2 MB song of 32 tracks (process_bench.sh) and a batch of 1,075 songs
# (batch_bench.sh), each on tmpfs and on the disk, side by side with what
# copying the same bytes costs there:
#   bash bench/whole_program.sh BUILD [DISK_FOLDER] [TMPFS_FOLDER] [ROUNDS]
# BUILD is the build folder (noteflip, bench/job_bench, bench/durable_copy);
# DISK_FOLDER (default: BUILD) is a folder on the disk to measure, and
# TMPFS_FOLDER (default: /dev/shm) one on tmpfs; ROUNDS (default 5) is the
# rounds of each. The machine may be busy with other work: each figure is a
# median with the range of the rounds. The lines to read are the ones that
# start with "median" or "medians", and the peak memory.
set -euo pipefail
build=$(realpath "$1")
disk=$(realpath "${2:-$1}")
tmpfs=${3:-/dev/shm}
rounds=${4:-5}
bench=$(dirname "$(realpath "$0")")

for place in "$tmpfs" "$disk"; do
  kind=$(df -T "$place" | awk 'NR == 2 { print $2 }')
  echo "== one song, $kind ($place): the program against cp and the durable replace"
  # A run on a disk takes its syncs' time: fewer runs a round there.
  runs=40
  [ "$kind" = tmpfs ] || runs=15
  bash "$bench/process_bench.sh" "$build" "$place" "$rounds" "$runs"
  echo "== a batch of 1,075 songs, $kind ($place): against cp -r and one sync"
  bash "$bench/batch_bench.sh" "$build/noteflip" "$place" "$rounds"
done
