#!/usr/bin/env bash
# End-to-end checks of a run of many FILEs: its workers, its grouped saves
# and what becomes of them when a rename, a sync or a save fails or the
# run is interrupted. One case per run:
#   batch_test.sh NOTEFLIP CASE [FAULT_SHIM]
set -u
noteflip=$1
case_name=$2
source "$(dirname "$0")/../testing/case_helpers.sh"
# No user's map of this machine gets into the runs.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"

case_with_workers() {
  # 40 different songs, a broken one and a name that does nothing among them,
  # one by one and then with workers: the same files, the same lines.
  python3 - <<'PY' || fail "cannot make the songs"
import random, struct
rng = random.Random(7)
for i in range(40):
    body = b''.join(bytes([rng.randrange(100), 0x90 | rng.randrange(16), rng.randrange(128), 1 + rng.randrange(127),
                           0, 0xE0 | rng.randrange(16), rng.randrange(128), rng.randrange(128)])
                    for _ in range(rng.randrange(1, 400))) + b'\x00\xff\x2f\x00'
    song = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(body)) + body
    open(f's{i:02}.mid', 'wb').write(song)
PY
  mkdir one many
  for f in s*.mid; do cp "$f" one/; mv "$f" many/; done
  for folder in one many; do
    printf 'junk junk junk junk junk junk' > $folder/s20.mid
    printf 'x' > $folder/notes.txt
  done
  ( cd one && for f in s*.mid notes.txt; do "$noteflip" "$f"; done ) 2> one.err < /dev/null
  # Grouped saves in this process (-j 1), with as many workers as processors
  # (no -j, -j alone), and numbers glued or in the next word.
  for jobs in "-j 8" "" "-j 1" "-j" "--jobs 3" "-j5" "--jobs=2"; do
    rm -f many/*.MID
    # shellcheck disable=SC2086 # the option's words
    ( cd many && "$noteflip" $jobs s*.mid notes.txt ) 2> many.err < /dev/null
    [ $? = 1 ] || fail "'$jobs': the broken song is 1"
    same one.err many.err
    for f in one/*.MID; do same "$f" "many/${f#one/}"; done
    [ "$(ls many/*.MID | wc -l)" = 39 ] || fail "'$jobs': outputs: $(ls many)"
    [ -z "$(find many -name '.noteflip-*')" ] || fail "'$jobs': temporary files left"
  done
  # A question still comes, in the files' order, and is answered there.
  rm many/*.MID; printf 'old' > many/s05.MID; printf 'old' > many/s30.MID
  ( cd many && printf 'n\ny\n' | "$noteflip" -j 8 s0*.mid s3*.mid ) 2> asked.err
  [ "$(cat many/s05.MID)" = old ] || fail "s05.MID replaced on No"
  same many/s30.MID one/s30.MID
  want=""
  for i in 00 01 02 03 04 05 06 07 08 09 30 31 32 33 34 35 36 37 38 39; do
    case $i in 05) want+="s05.MID: " ;; *) want+="s$i.mid " ;; esac
  done
  [ "$(grep -E ' -> |: kept' asked.err | cut -d' ' -f1 | tr '\n' ' ')" = "$want" ] \
    || fail "order: $(cat asked.err)"
  for bad in 0 65 -1 x; do
    "$noteflip" --jobs="$bad" many/s01.mid 2> err; [ $? = 2 ] || fail "-j $bad"
  done
  line_is err "noteflip: --jobs takes a number from 1 to 64, not 'x'"
}

# A tree of several folders, more songs than one group holds, each song
# different: with workers taking the songs folder by folder in turn, every
# song is flipped once, into its own output, and told in the order of the
# files, as the program's own thread alone does it (-j 1).
case_folders_with_workers() {
  python3 - <<'PY' || fail "cannot make the songs"
import os, random, struct
rng = random.Random(11)
for folder in range(7):
    os.makedirs(f'tree/f{folder}')
    for i in range(rng.randrange(20, 70)):
        body = b''.join(bytes([rng.randrange(100), 0x90 | rng.randrange(16), rng.randrange(128), 1 + rng.randrange(127)])
                        for _ in range(rng.randrange(1, 60))) + b'\x00\xff\x2f\x00'
        song = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(body)) + body
        open(f'tree/f{folder}/s{i:02}.mid', 'wb').write(song)
PY
  count=$(find tree -name '*.mid' | wc -l)
  [ "$count" -gt 256 ] || fail "only $count songs"
  "$noteflip" -r -j 1 -o out/ tree 2> alone.err < /dev/null || fail "-j 1: exit $?"
  mv out alone
  for jobs in "-j 3" "-j 8" ""; do
    rm -rf out
    # shellcheck disable=SC2086 # the option's words
    timeout 120 "$noteflip" -r $jobs -o out/ tree 2> out.err < /dev/null || fail "'$jobs': exit $?"
    same alone.err out.err
    [ "$(find out -name '*.MID' | wc -l)" = "$count" ] || fail "'$jobs': $(find out | wc -l) files"
    for f in $(cd alone && find . -name '*.MID'); do same "alone/$f" "out/$f"; done
  done
  [ "$(grep -c ' -> ' alone.err)" = "$count" ] || fail "lines: $(head alone.err)"
}

# A batch's renames are made by the program that runs the workers: a failed
# one keeps that file's old bytes and says so; the others go ahead.
case_one_map_per_run() {
  # The note map is read once for the whole run, whatever the number of
  # songs or workers: every song plays the same map, and NOTEMAP.DAT's note
  # is told once.
  command -v strace > /dev/null || fail "no strace (scripts/setup.sh installs it)"
  mkdir -p "$XDG_CONFIG_HOME/noteflip" songs
  for name in a b c d; do song songs/$name.mid; done
  # A run traced into trace.log (LeakSanitizer cannot work under a tracer),
  # and how many times it opened a file named NAME.
  traced() { ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat -o trace.log "$@"; }
  opens() { grep -cE "open(at)?\(.*$1\"" trace.log; }
  # 100 bytes over the built-in rows: told, and read once.
  printf '%0100d' 0 > "$XDG_CONFIG_HOME/noteflip/NOTEMAP.DAT"
  for jobs in "-j 1" "-j 4" ""; do
    rm -f songs/*.MID
    # shellcheck disable=SC2086 # the option's words
    traced "$noteflip" $jobs songs/*.mid 2> err < /dev/null || fail "'$jobs': $(cat err)"
    [ "$(opens NOTEMAP.DAT)" = 1 ] || fail "'$jobs': NOTEMAP.DAT opened $(opens NOTEMAP.DAT) times"
    [ "$(grep -c 'NOTEMAP.DAT is 100 bytes' err)" = 1 ] || fail "'$jobs': $(cat err)"
    for name in b c d; do same songs/a.MID songs/$name.MID; done
  done
  # A map named with -m: read once too, and every song flipped by it.
  printf '1: transpose 2\n' > up2.txt
  rm -f songs/*.MID
  traced "$noteflip" -j 4 -m up2.txt songs/*.mid 2> err < /dev/null || fail "-m: $(cat err)"
  [ "$(opens up2.txt)" = 1 ] || fail "-m: up2.txt opened $(opens up2.txt) times"
  [ "$(opens NOTEMAP.DAT)" = 0 ] || fail "-m: NOTEMAP.DAT opened too"
  "$noteflip" -m up2.txt -o want.mid songs/a.mid 2> /dev/null || fail "-m -o: no flip"
  for name in a b c d; do same want.mid songs/$name.MID; done
  # One that cannot be used fails each song that loads, as it is told, and
  # writes nothing.
  printf '1: transpoze 2\n' > bad.txt
  rm -f songs/*.MID
  "$noteflip" -m bad.txt songs/*.mid 2> err < /dev/null; [ $? = 1 ] || fail "bad map: $(cat err)"
  [ "$(grep -c '^noteflip: bad.txt:1:4: unknown rule' err)" = 4 ] || fail "bad map: $(cat err)"
  [ -z "$(ls songs/*.MID 2> /dev/null)" ] || fail "bad map: written $(ls songs)"
}

case_commit_fails() {
  shim=$3
  mirrored want.mid
  # With workers, and grouped in this process.
  for jobs in "-j 2" "-j 1" ""; do
    for i in 1 2 3; do song s$i.mid; printf 'old' > s$i.MID; done
    # shellcheck disable=SC2086 # the option's words
    LD_PRELOAD=$shim NOTEFLIP_FAULT=rename:1:EIO "$noteflip" -y $jobs s1.mid s2.mid s3.mid 2> err
    [ $? = 1 ] || fail "'$jobs': a failed rename is 1"
    [ "$(cat s1.MID)" = old ] || fail "'$jobs': s1.MID replaced"
    same s2.MID want.mid
    same s3.MID want.mid
    line_is err 'noteflip: s1.MID: could not save: cannot replace the output: Input/output error; nothing was changed'
    line_is err 's2.mid -> s2.MID: track 1 mirrored (1 note, 1 bend)'
    [ -z "$(find . -name '.noteflip-*')" ] || fail "temporary files left: $(find . -name '.noteflip-*')"
  done
  # The group's one sync before its renames fails: nothing is renamed; the
  # one after fails: the songs are in place and that is told.
  while IFS='|' read -r rule status kept text; do
    for i in 1 2 3; do song s$i.mid; printf 'old' > s$i.MID; done
    LD_PRELOAD=$shim NOTEFLIP_FAULT=$rule "$noteflip" -y -j 2 s1.mid s2.mid s3.mid 2> err; got=$?
    [ "$got" = "$status" ] || fail "$rule: exit $got: $(cat err)"
    for i in 1 2 3; do
      if [ "$kept" = kept ]; then [ "$(cat s$i.MID)" = old ] || fail "$rule: s$i.MID replaced"
      else same s$i.MID want.mid; fi
    done
    line_is err "$text"
    [ -z "$(find . -name '.noteflip-*')" ] || fail "$rule: temporary files left"
  done <<'TABLE'
syncfs:1:EIO|1|kept|noteflip: s3.MID: could not save: flush failed: Input/output error; nothing was changed
syncfs:2:EIO|1|new|noteflip: s3.MID: saved, but its folder could not be synced: Input/output error (until it is, a crash may bring the old file back)
TABLE
}

# A job whose save cannot begin in the middle of a batch with workers (no
# temporary file can be made for it): it is told and changes nothing, the
# others are saved, and no temporary file stays. The program killed outright
# there (no handler runs) leaves every output the old file or the whole song.
case_worker_cannot_save() {
  shim=$3
  mirrored want.mid
  for i in 1 2 3; do song s$i.mid; printf 'old' > s$i.MID; done
  LD_PRELOAD=$shim NOTEFLIP_FAULT=mkstemp:2:ENOSPC "$noteflip" -y -j 2 s1.mid s2.mid s3.mid 2> err
  [ $? = 1 ] || fail "a job that cannot save is 1"
  [ "$(grep -c ': could not save: cannot create a temporary file beside it: No space left on device; nothing was changed$' err)" = 1 ] \
    || fail "told: $(cat err)"
  lost=$(sed -n 's/^noteflip: \(s[123]\)\.MID: could not save.*/\1/p' err)
  for i in 1 2 3; do
    if [ "s$i" = "$lost" ]; then [ "$(cat s$i.MID)" = old ] || fail "s$i.MID replaced"
    else same s$i.MID want.mid; line_is err "s$i.mid -> s$i.MID: track 1 mirrored (1 note, 1 bend)"; fi
  done
  [ -z "$(find . -name '.noteflip-*')" ] || fail "temporary files left: $(find . -name '.noteflip-*')"
  for i in 1 2 3; do song s$i.mid; printf 'old' > s$i.MID; done
  LD_PRELOAD=$shim NOTEFLIP_FAULT=mkstemp:2:kill "$noteflip" -y -j 2 s1.mid s2.mid s3.mid 2> err
  [ $? = 137 ] || fail "not killed: $(cat err)"
  for i in 1 2 3; do
    [ "$(cat s$i.MID)" = old ] || same s$i.MID want.mid
  done
}

# Where no worker thread can be started, the program's own thread runs the
# jobs, still grouped: the same files and the same lines, for any -j.
case_no_thread_starts() {
  shim=$3
  mirrored want.mid
  for i in 1 2 3 4 5; do song s$i.mid; done
  printf 'junk junk junk junk junk junk' > s3.mid
  "$noteflip" -j 4 s*.mid 2> threads.err < /dev/null
  [ $? = 1 ] || fail "with threads: the broken song is 1"
  for jobs in "-j 4" "-j 1"; do
    rm -f ./*.MID calls.log
    # shellcheck disable=SC2086 # the option's words
    LD_PRELOAD=$shim NOTEFLIP_FAULT=pthread_create:1:EAGAIN:always NOTEFLIP_FAULT_LOG=calls.log \
      timeout 60 "$noteflip" $jobs s*.mid 2> err < /dev/null
    [ $? = 1 ] || fail "'$jobs': the broken song is 1"
    grep -qx 'pthread_create [1-9][0-9]*' calls.log || fail "'$jobs': no thread was asked for: $(cat calls.log)"
    same threads.err err
    for i in 1 2 4 5; do same s$i.MID want.mid; done
    [ ! -e s3.MID ] || fail "'$jobs': the broken song was written"
    [ -z "$(find . -name '.noteflip-*')" ] || fail "'$jobs': temporary files left"
  done
}

# A batch stopped by a signal at several moments: every output is missing or
# whole, and no temporary file stays once its workers are gone.
case_interrupted() {
  python3 - <<'PY' || fail "cannot make the songs"
import struct
body = b''.join(bytes([0, 0x90, 40 + i % 40, 100, 10, 0x80, 40 + i % 40, 64]) for i in range(3000)) + b'\x00\xff\x2f\x00'
song = b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(body)) + body
for i in range(800):
    open(f's{i:03}.mid', 'wb').write(song)
PY
  "$noteflip" -o whole.mid s000.mid 2>/dev/null </dev/null || fail "exit $?"
  while read -r signal delay jobs; do
    rm -rf out
    # shellcheck disable=SC2086 # the option's words
    "$noteflip" -q $jobs -o out/ s*.mid </dev/null & pid=$!
    sleep "$delay"; kill -"$signal" "$pid" 2>/dev/null; wait "$pid"
    for _ in $(seq 50); do
      [ -z "$(find out -name '.noteflip-*' 2>/dev/null)" ] && break
      sleep 0.1
    done
    [ -z "$(find out -name ".noteflip-*" 2>/dev/null)" ] || fail "$signal after $delay s ($jobs): temporary files left: $(find out -name ".noteflip-*" | head -3)"
    for f in out/*.MID; do
      if [ -e "$f" ]; then cmp -s "$f" whole.mid || fail "$f is torn"; fi
    done
    [ "$(md5sum s*.mid | cut -d' ' -f1 | sort -u)" = "$(md5sum < s000.mid | cut -d' ' -f1)" ] \
      || fail "$signal after $delay s: an input changed"
  done <<'TABLE'
INT 0.01 -j 4
INT 0.05 -j 4
TERM 0.1 -j 4
HUP 0.15 -j 4
INT 0.05 -j 1
TERM 0.2 -j 1
INT 0.05
TERM 0.15
TABLE
}

"case_$case_name" "$@"
