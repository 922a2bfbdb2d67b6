#!/usr/bin/env bash
# End-to-end checks of noteflip -m / --map, one case per run:
#   map_option_test.sh NOTEFLIP NOTEMAP CASE
set -u
noteflip=$1
notemap=$2
case_name=$3
source "$(dirname "$0")/../testing/case_helpers.sh"
# No NOTEMAP.DAT of the user's gets into the runs.
export XDG_CONFIG_HOME="$work/config"

# A format 0 song, one track of 24 bytes:
#   00 90 3c 64   note-on C4, channel 1
#   00 99 24 64   note-on 36 (kick drum), channel 10
#   00 e0 00 60   pitch bend 12,288, channel 1
#   60 80 3c 40   note-off C4
#   00 89 24 40   note-off 36
#   00 ff 2f 00   end of track
song() {
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\030' > "$1"
  printf '\0\220\074\144\0\231\044\144\0\340\0\140\140\200\074\100\0\211\044\100\0\377\057\0' >> "$1"
}
# The song through "1: transpose 2" and "10: map 36=38": 3c -> 3e, 24 -> 26,
# the bend mirrored to 4,096 (00 20) as always.
through_map() {
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\030' > "$1"
  printf '\0\220\076\144\0\231\046\144\0\340\0\040\140\200\076\100\0\211\046\100\0\377\057\0' >> "$1"
}
# The song through the built-in map: 3c -> 43, the drum kept.
built_in() {
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\030' > "$1"
  printf '\0\220\103\144\0\231\044\144\0\340\0\040\140\200\103\100\0\211\044\100\0\377\057\0' >> "$1"
}
text_map() { printf '# for the test\n1: transpose 2\n10: map 36=38\n' > "$1"; }

case_text_map() {
  song in.mid; through_map want.mid; text_map map.txt
  "$noteflip" -m map.txt in.mid </dev/null || fail "exit $?"
  same in.MID want.mid
  rm in.MID
  "$noteflip" --map map.txt in.mid </dev/null || fail "--map: exit $?"
  same in.MID want.mid
}

case_binary_map() {
  song in.mid; through_map want.mid; text_map map.txt
  "$notemap" make map.txt -o map.dat >/dev/null || fail "notemap make"
  "$noteflip" -m map.dat in.mid </dev/null || fail "exit $?"
  same in.MID want.mid
  # A binary map made by hand is read as NOTEMAP.DAT is: bit 7 of the rows
  # cleared. Channel 1 maps n to n + 1 with bit 7 set, the rest keep.
  python3 - <<'END' || fail "python3"
rows = bytearray(4096)
for c in range(16):
    for n in range(128):
        rows[c * 128 + n] = (((n + 1) & 0x7F) | 0x80) if c == 0 else n
open("hand.dat", "wb").write(rows)
END
  rm in.MID
  "$noteflip" -m hand.dat in.mid </dev/null || fail "hand.dat: exit $?"
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\030' > want2.mid
  printf '\0\220\075\144\0\231\044\144\0\340\0\040\140\200\075\100\0\211\044\100\0\377\057\0' >> want2.mid
  same in.MID want2.mid
}

case_map_overrides_notemap_dat() {
  # A copy of the program with its own NOTEMAP.DAT beside it.
  mkdir bin; cp "$noteflip" bin/noteflip
  "$notemap" make /dev/stdin -o bin/NOTEMAP.DAT <<<'all: keep' >/dev/null || fail "make"
  song in.mid; text_map map.txt; through_map want.mid; song kept.mid
  bin/noteflip -m map.txt in.mid </dev/null || fail "exit $?"
  same in.MID want.mid
  # Without -m, the NOTEMAP.DAT beside the program: every note kept.
  rm in.MID
  bin/noteflip in.mid </dev/null || fail "exit $?"
  cmp -s in.MID want.mid && fail "NOTEMAP.DAT not used without -m"
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\030' > kept.mid
  printf '\0\220\074\144\0\231\044\144\0\340\0\040\140\200\074\100\0\211\044\100\0\377\057\0' >> kept.mid
  same in.MID kept.mid
}

case_bad_text_map_writes_nothing() {
  song in.mid; printf 'keep me' > in.MID; cp in.MID before
  printf '1: keep\n2: mirrror C4\n17: keep\n' > bad.txt
  "$noteflip" -y -m bad.txt in.mid 2> err; status=$?
  [ "$status" = 1 ] || fail "a bad map should be 1, got $status"
  same in.MID before
  [ "$(wc -l < err)" = 1 ] || fail "one line: $(cat err)"
  grep -qF 'noteflip: bad.txt:2:4: unknown rule' err || fail "message: $(cat err)"
  grep -qF '(and 1 more: notemap check lists them)' err || fail "the rest not counted: $(cat err)"
  # Every file of the run is refused, and none is written.
  song two.mid
  "$noteflip" -m bad.txt in.mid two.mid 2>/dev/null; [ $? = 1 ] || fail "two files"
  [ ! -e two.MID ] || fail "two.MID written"
}

case_unreadable_map() {
  song in.mid
  "$noteflip" -m none.txt in.mid 2> err; status=$?
  [ "$status" = 1 ] || fail "a missing map should be 1, got $status"
  grep -qF 'noteflip: none.txt: cannot open' err || fail "message: $(cat err)"
  [ ! -e in.MID ] || fail "in.MID written"
  mkdir folder.txt
  "$noteflip" -m folder.txt in.mid 2> err; [ $? = 1 ] || fail "a folder should be 1"
  grep -qxF 'noteflip: folder.txt: a folder, not a map file; nothing was written' err ||
    fail "message: $(cat err)"
  [ ! -e in.MID ] || fail "in.MID written"
}

# A map that is no regular file is refused at once with a line that says
# what it is; a FIFO never holds a run (each run under a timeout: a hang
# fails as 124 rather than block the suite). The copy of the program has
# the thing as its NOTEMAP.DAT too.
no_wait() { timeout 10 "$@"; }
refused() { # WHAT STATUS WANT-LINE-REGEX
  [ "$2" != 124 ] || fail "$1: it waited"
  [ "$2" = 1 ] || fail "$1: exit $2: $(cat err)"
  grep -qE -- "$3" err || fail "$1: said: $(cat err)"
  [ ! -e in.MID ] || fail "$1: in.MID written"
}
case_map_not_a_file() {
  song in.mid
  mkdir bin; cp "$noteflip" bin/noteflip
  mkfifo pipe.txt
  no_wait "$noteflip" -m pipe.txt in.mid 2> err < /dev/null
  refused "-m FIFO" $? '^noteflip: pipe.txt: not a regular file \(a FIFO, a device or a socket\)'
  no_wait "$notemap" show pipe.txt > /dev/null 2> err
  refused "show FIFO" $? '^notemap: pipe.txt: not a regular file'
  mkfifo bin/NOTEMAP.DAT
  no_wait bin/noteflip in.mid 2> err < /dev/null
  refused "NOTEMAP.DAT FIFO" $? '^noteflip: .*/bin/NOTEMAP.DAT: not a regular file.*; nothing was written$'
  no_wait "$notemap" show bin/NOTEMAP.DAT > /dev/null 2> err
  refused "show NOTEMAP.DAT FIFO" $? '^notemap: bin/NOTEMAP.DAT: not a regular file'
  rm bin/NOTEMAP.DAT; mkdir bin/NOTEMAP.DAT
  no_wait bin/noteflip in.mid 2> err < /dev/null
  refused "NOTEMAP.DAT folder" $? '^noteflip: .*/bin/NOTEMAP.DAT: a folder, not a map file; nothing was written$'
  rmdir bin/NOTEMAP.DAT; ln -s NOTEMAP.DAT bin/NOTEMAP.DAT
  no_wait bin/noteflip in.mid 2> err < /dev/null
  refused "NOTEMAP.DAT link loop" $? '^noteflip: .*/bin/NOTEMAP.DAT: cannot open: Too many levels of symbolic links; nothing was written$'
  ln -s loop.txt loop.txt
  no_wait "$noteflip" -m loop.txt in.mid 2> err < /dev/null
  refused "-m link loop" $? '^noteflip: loop.txt: cannot open: Too many levels of symbolic links'
  # Standard input named as such stays a way to hand over a map.
  no_wait "$noteflip" -m /dev/stdin in.mid <<<'all: keep' 2> err || fail "-m /dev/stdin: $(cat err)"
  [ "$(od -An -tx1 -j 24 -N 1 in.MID | tr -d ' ')" = 3c ] || fail "the map on standard input not used"
}

# A text saved as NOTEMAP.DAT with one mistake (the readme's example with
# "bends: kep"), or as UTF-16 by Notepad, is refused: its bytes as notes
# would be a wrong flip. The first problem is told where it is.
case_notemap_dat_text_mistake() {
  song in.mid
  mkdir bin; cp "$noteflip" bin/noteflip
  printf '# mine\r\n1-5: mirror 63.5\r\nbends: kep\r\n' > bin/NOTEMAP.DAT
  no_wait bin/noteflip -y in.mid 2> err < /dev/null
  refused "a mistake" $? '^noteflip: .*/bin/NOTEMAP.DAT:3:8: not a pitch-bend choice \(bends: mirror, keep or follow\): "kep"; nothing was written$'
  [ "$(wc -l < err)" = 1 ] || fail "one line: $(cat err)"
  printf '\377\376\061\000\072\000\040\000\153\000\145\000\145\000\160\000\015\000\012\000' > bin/NOTEMAP.DAT
  no_wait bin/noteflip -y in.mid 2> err < /dev/null
  refused "UTF-16" $? '^noteflip: .*/bin/NOTEMAP.DAT: UTF-16 text: save it as UTF-8; nothing was written$'
  cp bin/NOTEMAP.DAT utf16.txt
  no_wait "$noteflip" -m utf16.txt in.mid 2> err < /dev/null
  refused "-m UTF-16" $? '^noteflip: utf16.txt: UTF-16 text: save it as UTF-8; nothing was written$'
}

case_missing_file_argument() {
  "$noteflip" -m 2> err; [ $? = 2 ] || fail "-m without FILE should be 2"
  grep -qF "option requires an argument -- 'm'" err || fail "message: $(cat err)"
  "$noteflip" in.mid --map 2> err; [ $? = 2 ] || fail "--map without FILE should be 2"
  "$noteflip" --help | grep -qF -- '--map=FILE' || fail "help"
}

"case_$case_name"
