#!/usr/bin/env bash
# The whole program on the job benchmark's 2 MB song (32 tracks, the first
# rebuilt), against cp and against the least a safe save must do (durable_copy:
# read, write a temporary file beside the target, sync, rename, sync the
# folder), each started as a process, in the same folder:
#   bash bench/process_bench.sh BUILD [FOLDER] [ROUNDS] [RUNS]
# BUILD is the build folder (build/noteflip, build/bench/job_bench and
# build/bench/durable_copy); FOLDER (default: the current one) is on the disk
# to measure, /dev/shm for tmpfs. Each round runs every way RUNS times
# (default 40), the ways taking turns, and prints the mean time of a run of
# each and the program's time against the other two.
set -euo pipefail
build=$(realpath "$1")
base=${2:-.}
rounds=${3:-5}
runs=${4:-40}
work=$(mktemp -d "$base/process-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/job_bench" --write-song song.mid
cp song.mid copy.mid

# Microseconds now, without starting a process.
now() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }

ms() { printf '%d.%02d' $(($1 / 1000)) $((($1 % 1000) / 10)); }

echo "song: $(stat -c %s song.mid) bytes; folder: $(df -T . | awk 'NR == 2 { print $2 }'); $runs runs a round"
printf '%-6s %10s %10s %10s %14s %14s\n' round cp durable noteflip 'noteflip/cp' 'noteflip/dur.'
ratios_cp=() ratios_durable=()
for ((round = 1; round <= rounds; round++)); do
  copy=0 durable=0 flip=0
  # The three ways take turns run by run, so that a burst of other work
  # falls on all of them alike.
  for ((i = 0; i < runs; i++)); do
    t0=$(now); cp song.mid copy.mid
    t1=$(now); "$build/bench/durable_copy" song.mid copy.mid
    t2=$(now); "$build/noteflip" -y -q song.mid
    t3=$(now)
    copy=$((copy + t1 - t0)) durable=$((durable + t2 - t1)) flip=$((flip + t3 - t2))
  done
  printf '%-6s %10s %10s %10s %14s %14s\n' "$round" "$(ms $((copy / runs))) ms" \
    "$(ms $((durable / runs))) ms" "$(ms $((flip / runs))) ms" "$(ms $((flip * 1000 / copy)))" \
    "$(ms $((flip * 1000 / durable)))"
  ratios_cp+=("$(ms $((flip * 1000 / copy)))") ratios_durable+=("$(ms $((flip * 1000 / durable)))")
done
# The median of the rounds' ratios, and their range.
summary() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {printf "%s (%s-%s)", v[int((NR + 1) / 2)], v[1], v[NR]}'; }
echo "median of $rounds rounds: $(summary "${ratios_cp[@]}") times cp, $(summary "${ratios_durable[@]}") times the durable replace"
# The program's peak resident memory, in KiB.
/usr/bin/time -f 'noteflip peak memory: %M KiB' "$build/noteflip" -y -q song.mid
