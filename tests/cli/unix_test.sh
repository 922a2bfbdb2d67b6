#!/usr/bin/env bash
# End-to-end checks of the command line as Unix users use it: what it says,
# where the output goes, pipes, folders, options and the user's note map
# (batches are batch_test.sh's). One case per run:
#   unix_test.sh NOTEFLIP NOTEMAP EXAMPLE_MAPS CASE
set -u
noteflip=$1
notemap=$2
maps=$3
case_name=$4
source "$(dirname "$0")/../testing/case_helpers.sh"
# No user's map of this machine gets into the runs.
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
unset POSIXLY_CORRECT

# A format 1 song: a conductor track (a tempo only), then tracks of notes on
# channels 1 and 2, as sequencers save them; count notes in all.
format1() {
  python3 - "$1" "$2" <<'PY' || fail "cannot make the song"
import struct, sys
path, count = sys.argv[1], int(sys.argv[2])
def chunk(body):
    return b'MTrk' + struct.pack('>I', len(body)) + body
conductor = chunk(b'\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00')
def notes(channel, n):
    return chunk(b''.join(bytes([0, 0x90 | channel, 60, 100, 10, 0x80 | channel, 60, 64])
                          for _ in range(n)) + b'\x00\xff\x2f\x00')
first = count // 2
song = (b'MThd' + struct.pack('>IHHH', 6, 1, 3, 96) + conductor + notes(0, first)
        + notes(1, count - first))
open(path, 'wb').write(song)
PY
}

case_says_what_it_did() {
  song one.mid; format1 many.mid 2548; format1 few.mid 1
  "$noteflip" one.mid many.mid few.mid notes.kar 2> err || fail "exit $?"
  line_is err 'one.mid -> one.MID: track 1 mirrored (1 note, 1 bend)'
  line_is err 'many.mid -> many.MID: track 1 mirrored (0 notes, 0 bends); 2 other tracks (2,548 notes) left as they are; -a mirrors them'
  line_is err 'few.mid -> few.MID: track 1 mirrored (0 notes, 0 bends); 1 other track (1 note) left as they are; -a mirrors them'
  line_is err 'notes.kar: skipped (not a .mid name)'
  [ "$(wc -l < err)" = 4 ] || fail "one line for each FILE: $(cat err)"
  "$noteflip" -a -y many.mid 2> err || fail "exit $?"
  line_is err 'many.mid -> many.MID: all 3 tracks mirrored (2,548 notes, 0 bends)'
  # Kept files: answered No, or never asked with -n.
  printf 'n\n' | "$noteflip" one.mid 2> err || fail "exit $?"
  line_is err 'one.MID: kept (answered No)'
  cp one.MID before
  "$noteflip" -n one.mid 2> err < /dev/null || fail "exit $?"
  line_is err 'one.MID: kept (--no-clobber)'
  grep -q 'Replace' err && fail "-n asked: $(cat err)"
  same one.MID before
  "$noteflip" -y -n one.mid 2> err; [ $? = 2 ] || fail "-y with -n is a usage error"
}

# A first track whose third event (a text of 127 bytes) runs past its chunk:
# the notes before it are mirrored, the rest is saved as it was, and the line
# says how far the mirror got, even with -q; the exit status is 1. A second
# track with a note is left alone, and the line says so too.
case_tells_a_track_cut_short() {
  printf 'MThd\0\0\0\6\0\1\0\2\0\140MTrk\0\0\0\015\0\220\074\144\0\220\076\144\0\377\001\177\101MTrk\0\0\0\010\0\221\074\144\0\377\057\0' > cut.mid
  "$noteflip" cut.mid 2> err; [ $? = 1 ] || fail "exit $?"
  line_is err 'cut.mid -> cut.MID: track 1 mirrored up to byte 8 of 13 (2 notes, 0 bends); the rest could not be read and is left as it was; 1 other track (1 note) left as they are; -a mirrors them'
  python3 - cut.mid cut.MID <<'PY' || fail "the saved song differs beyond the notes"
import sys
a, b = (open(p, 'rb').read() for p in sys.argv[1:])
assert len(a) == len(b) and a[:22] == b[:22] and a[30:] == b[30:], (a, b)
assert b[22:30] == bytes([0, 0x90, 67, 100, 0, 0x90, 65, 100]), b[22:30]
PY
  "$noteflip" -q -y -a cut.mid 2> err; [ $? = 1 ] || fail "-q: exit $?"
  line_is err 'cut.mid -> cut.MID: all 2 tracks mirrored (3 notes, 0 bends); track 1 only up to byte 8 of 13; the rest could not be read and is left as it was'
  # A later track cut short, whose last whole event the first track is lined
  # up with: told, even with -q, and exit 1, as the song's end may be wrong.
  #   MTrk 00000004  00 ff 2f 00
  #   MTrk 0000000b  00 90 3c 40  60 80 3c 40  60 90 3e   (no velocity in the last)
  printf 'MThd\0\0\0\6\0\1\0\2\0\140MTrk\0\0\0\4\0\377\057\0MTrk\0\0\0\013\0\220\074\100\140\200\074\100\140\220\076' > broken2.mid
  "$noteflip" -q broken2.mid 2> err; [ $? = 1 ] || fail "a later track cut short: exit $?"
  line_is err "broken2.mid -> broken2.MID: track 1 mirrored (0 notes, 0 bends); 1 other track (1 note) left as they are; -a mirrors them; track 2 could not be read past byte 8 of 11, and the song's end was taken from what could be read"
  # An independent reader sees the first track end at tick 96.
  midicsv broken2.MID 2>/dev/null | grep -q '^1, 96, End_track' || fail "first track's end: $(midicsv broken2.MID 2>&1 | head -5)"
}

case_quiet_keeps_only_failures() {
  song one.mid; printf 'junk junk junk junk junk junk' > bad.mid
  "$noteflip" -q one.mid bad.mid x.kar 2> err; [ $? = 1 ] || fail "a failure is 1"
  [ "$(cat err)" = "noteflip: bad.mid: not a Standard MIDI File (no MThd header)" ] \
    || fail "only the failure: $(cat err)"
  "$noteflip" -q -y one.mid 2> err || fail "exit $?"
  [ ! -s err ] || fail "-q said: $(cat err)"
}

case_verbose_names_the_map() {
  song one.mid
  mkdir bin; cp "$noteflip" bin/noteflip
  bin/noteflip -v -y one.mid 2> err || fail "exit $?"
  line_is err 'noteflip: note map: built-in; bends: mirror'
  "$notemap" make "$maps/drum-remap.txt" -o bin/NOTEMAP.DAT > /dev/null || fail "make"
  bin/noteflip -v -y --bends=keep one.mid 2> err || fail "exit $?"
  line_is err "noteflip: note map: NOTEMAP.DAT at $work/bin/NOTEMAP.DAT; bends: keep"
  bin/noteflip -v -y -m "$maps/d-dorian.txt" one.mid 2> err || fail "exit $?"
  line_is err "noteflip: note map: $maps/d-dorian.txt (-m); bends: as the map says, else mirror"
  bin/noteflip -v -y --bends=follow -m "$maps/d-dorian.txt" one.mid 2> err || fail "exit $?"
  line_is err "noteflip: note map: $maps/d-dorian.txt (-m); bends: follow"
}

case_answers_and_prompt() {
  song in.mid; mirrored want.mid
  for answer in "${yes_answers[@]}"; do
    printf 'old' > in.MID
    printf '%s\n' "$answer" | "$noteflip" in.mid 2>/dev/null || fail "exit $?"
    same in.MID want.mid
  done
  for answer in "${no_answers[@]}"; do
    printf 'old' > in.MID
    printf '%s\n' "$answer" | "$noteflip" in.mid 2>/dev/null || fail "exit $?"
    [ "$(cat in.MID)" = old ] || fail "'$answer' was taken for Yes"
  done
  # At the end of input the prompt's line is ended.
  "$noteflip" in.mid < /dev/null 2> err || fail "exit $?"
  grep -qxF 'Replace file ? [y/N] ' err || fail "the prompt line is not ended: $(od -c err | tail -3)"
  # -y prints no question.
  printf 'n\n' | "$noteflip" -y in.mid 2> err || fail "exit $?"
  same in.MID want.mid
  grep -q 'Replace' err && fail "-y asked: $(cat err)"
  return 0
}

case_output_file() {
  song in.mid; mirrored want.mid
  "$noteflip" -o out.mid in.mid 2> err < /dev/null || fail "exit $?"
  same out.mid want.mid
  [ ! -e in.MID ] || fail "in.MID written too"
  line_is err 'in.mid -> out.mid: track 1 mirrored (1 note, 1 bend)'
  # An existing output is still asked about, -n keeps it, -y replaces it.
  printf 'old' > out.mid
  printf 'n\n' | "$noteflip" --output=out.mid in.mid 2> err || fail "exit $?"
  [ "$(cat out.mid)" = old ] || fail "replaced on No"
  grep -qF 'Replace file ?' err || fail "no question: $(cat err)"
  "$noteflip" -n --output out.mid in.mid 2>/dev/null || fail "exit $?"
  [ "$(cat out.mid)" = old ] || fail "replaced with -n"
  "$noteflip" -y --output out.mid in.mid 2>/dev/null || fail "exit $?"
  same out.mid want.mid
  song two.mid
  "$noteflip" -o out.mid in.mid two.mid 2> err; [ $? = 2 ] || fail "-o FILE with two FILEs"
  grep -qF -- '-o FILE takes one FILE' err || fail "message: $(cat err)"
  no_temp_left() { [ -z "$(find . -name '.noteflip-*')" ] || fail "temporary file left"; }
  no_temp_left
  # -o FILE names the output: the song's name decides nothing. A RIFF MIDI
  # file (RIFF, RMID, its "data" chunk the song) is saved as the plain song.
  cp in.mid song.kar; cp in.mid song.midi
  python3 -c "import struct,sys; s=open('in.mid','rb').read(); d=b'data'+struct.pack('<I',len(s))+s; open('song.rmi','wb').write(b'RIFF'+struct.pack('<I',4+len(d))+b'RMID'+d)"
  for name in song.kar song.midi song.rmi; do
    rm -f out.mid
    "$noteflip" -o out.mid "$name" 2> err < /dev/null || fail "-o out.mid $name: exit $?"
    same out.mid want.mid
    line_is err "$name -> out.mid: track 1 mirrored (1 note, 1 bend)"
  done
  "$noteflip" -o - song.kar 2>/dev/null > piped.mid || fail "-o - song.kar: exit $?"
  same piped.mid want.mid
  # -o DIR/ makes the output's name from the song's: the rules stand there.
  "$noteflip" -o dir/ song.kar 2> err < /dev/null || fail "-o dir/ song.kar: exit $?"
  line_is err 'song.kar: skipped (not a .mid name)'
  [ ! -e dir/song.MID ] || fail "-o dir/ flipped a .kar"
  # A folder is still told as one.
  mkdir songs
  "$noteflip" -o out.mid songs 2> err < /dev/null || fail "-o out.mid songs: exit $?"
  line_is err 'songs: skipped (a folder; -r flips the .mid files below it)'
}

case_output_folder() {
  song a.mid; song b.Mid; mirrored want.mid
  "$noteflip" -o new/deeper/ a.mid b.Mid 2> err < /dev/null || fail "exit $?"
  same new/deeper/a.MID want.mid
  same new/deeper/b.MID want.mid
  line_is err 'b.Mid -> new/deeper/b.MID: track 1 mirrored (1 note, 1 bend)'
  # An existing folder needs no slash; inputs from elsewhere land in it by base name.
  mkdir there sub; mv a.mid sub/
  "$noteflip" -o there sub/a.mid 2> err < /dev/null || fail "exit $?"
  same there/a.MID want.mid
  [ ! -e sub/a.MID ] || fail "written beside the input too"
}

case_pipes() {
  # The example song, through the file route and through the pipes.
  python3 - <<'PY' || fail "cannot make the song"
import struct
body = b''.join(bytes([0, 0x90 | (i % 16), 30 + i % 90, 100, 5, 0xE0 | (i % 16), i % 128, (i * 7) % 128,
                       5, 0x80 | (i % 16), 30 + i % 90, 64]) for i in range(300)) + b'\x00\xff\x2f\x00'
open('in.mid', 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(body)) + body)
PY
  "$noteflip" in.mid 2>/dev/null < /dev/null || fail "file route: exit $?"
  "$noteflip" - < in.mid 2> err | cat > piped.mid; [ "${PIPESTATUS[0]}" = 0 ] || fail "stdin to stdout"
  same piped.mid in.MID
  line_is err 'standard input -> standard output: track 1 mirrored (300 notes, 300 bends)'
  cat in.mid | "$noteflip" -o - - 2>/dev/null | cat > piped2.mid
  same piped2.mid in.MID
  "$noteflip" -o - in.mid 2>/dev/null | cat > piped3.mid
  same piped3.mid in.MID
  "$noteflip" -o from-stdin.mid - < in.mid 2>/dev/null || fail "stdin to a file"
  same from-stdin.mid in.MID
  # A socket as standard input, as Node and other spawners hand a child its input.
  python3 - "$noteflip" <<'PY' || fail "stdin as a socket"
import socket, subprocess, sys
ours, theirs = socket.socketpair()
ours.sendall(open('in.mid', 'rb').read())
ours.shutdown(socket.SHUT_WR)
sys.exit(subprocess.run([sys.argv[1], '-o', 'from-socket.mid', '-'], stdin=theirs).returncode)
PY
  same from-socket.mid in.MID
  # Nothing but the song goes to standard output, even with -v.
  "$noteflip" -v -o - in.mid 2>/dev/null > only.mid
  same only.mid in.MID
  # A song where a path was expected.
  "$noteflip" < in.mid > out 2> err; [ $? = 1 ] || fail "a song on standard input must be 1"
  grep -qF 'use: noteflip - < in.mid > out.mid' err || fail "no hint: $(cat err)"
  [ ! -s out ] || fail "something on standard output"
  # A broken song from standard input writes nothing.
  printf 'junk junk junk junk junk junk' | "$noteflip" - > out 2> err; [ $? = 1 ] || fail "junk"
  grep -qxF 'noteflip: standard input: not a Standard MIDI File (no MThd header)' err || fail "$(cat err)"
  [ ! -s out ] || fail "junk gave output"
  # A song is never read from or written to a terminal (script gives one).
  for command in "$noteflip -o - in.mid" "$noteflip - < /dev/tty > /dev/null"; do
    script -qec "$command" /dev/null < /dev/null > out; status=$?
    [ "$status" = 2 ] || fail "$command on a terminal: exit $status"
    grep -qF 'is a terminal' out || fail "$command: $(cat out)"
  done
  "$noteflip" -o dir/ - < in.mid 2> err; [ $? = 2 ] || fail "- with -o DIR/"
  "$noteflip" -o - in.mid in.mid 2> err; [ $? = 2 ] || fail "-o - with two FILEs"
}

case_recursive() {
  mkdir -p lib/b/c lib/e; song lib/b/x.mid; song lib/b/c/Y.MId; song lib/top.MID
  printf 'text' > lib/b/notes.txt; song lib/e/z.kar; mirrored want.mid
  ln -s .. lib/b/loop
  "$noteflip" -r -o out/ lib 2> err < /dev/null || fail "exit $?"
  same out/b/x.MID want.mid
  same out/b/c/Y.MID want.mid
  same out/top.MID want.mid
  [ "$(find out -type f | wc -l)" = 3 ] || fail "other files: $(find out -type f)"
  # In name order, one line each.
  [ "$(cut -d' ' -f1 err | tr '\n' ' ')" = "lib/b/c/Y.MId lib/b/x.mid lib/top.MID " ] \
    || fail "order: $(cat err)"
  # Without -o, beside each song; without -r, a folder is only told about.
  "$noteflip" --recursive lib/b 2>/dev/null < /dev/null || fail "exit $?"
  same lib/b/x.MID want.mid
  same lib/b/c/Y.MID want.mid
  # Again: the outputs beside their songs are not songs of their own, so only
  # the songs are asked about; a lone NAME.MID is one, whose output would be
  # itself: it is skipped, not asked about.
  printf 'n\nn\n' | "$noteflip" -r lib 2> err || fail "exit $?"
  [ "$(grep -c 'kept (answered No)' err)" = 2 ] || fail "asked: $(cat err)"
  grep -qF 'lib/b/x.MID: kept' err || fail "x.mid not asked about: $(cat err)"
  line_is err 'lib/top.MID: skipped (its output would be the song itself; -o names another file)'
  "$noteflip" lib 2> err || fail "exit $?"
  line_is err 'lib: skipped (a folder; -r flips the .mid files below it)'
}

# A song whose output would be the song itself (UP.MID, as old collections
# and some programs name them) is never replaced by its own flip: not in a
# plain run, not with -y, not on every run of -r. -o FILE naming it does.
case_song_never_its_own_output() {
  song UP.MID; cp UP.MID before; mirrored want.mid
  local skipped='UP.MID: skipped (its output would be the song itself; -o names another file)'
  "$noteflip" UP.MID 2> err < /dev/null || fail "plain: exit $?"
  same UP.MID before; line_is err "$skipped"
  [ "$(wc -l < err)" = 1 ] || fail "more than the line: $(cat err)"
  "$noteflip" -y UP.MID 2> err || fail "-y: exit $?"
  same UP.MID before; line_is err "$skipped"
  "$noteflip" -q -y UP.MID 2> err || fail "-q: exit $?"
  [ ! -s err ] || fail "-q said: $(cat err)"
  # -o DIR/ naming the song's own folder derives the same file.
  "$noteflip" -y -o ./ UP.MID 2> err || fail "-o ./: exit $?"
  same UP.MID before; line_is err "$skipped"
  # Under -r, twice: the song is the same after both runs.
  mkdir -p tree/sub; cp before tree/sub/LONE.MID; song tree/a.mid
  for run in 1 2; do
    "$noteflip" -r -y tree 2> err < /dev/null || fail "-r run $run: exit $?"
    same tree/sub/LONE.MID before
    line_is err 'tree/sub/LONE.MID: skipped (its output would be the song itself; -o names another file)'
    same tree/a.MID want.mid
  done
  # The same file under another name (a hard link, as a file system that
  # ignores letter case has song.mid and song.MID): skipped too. A link at
  # the output's name is replaced itself, so that one is flipped.
  song hard.mid; ln hard.mid hard.MID
  "$noteflip" -y hard.mid 2> err || fail "hard link: exit $?"
  same hard.mid before; line_is err 'hard.mid: skipped (its output would be the song itself; -o names another file)'
  song soft.mid; ln -s soft.mid soft.MID
  "$noteflip" -y soft.mid 2> err || fail "symbolic link: exit $?"
  same soft.mid before; same soft.MID want.mid
  # Named plainly with -o, the song is replaced: that was asked for.
  "$noteflip" -y -o UP.MID UP.MID 2> err || fail "-o UP.MID: exit $?"
  same UP.MID want.mid
  line_is err 'UP.MID -> UP.MID: track 1 mirrored (1 note, 1 bend)'
}

# -r tells each entry it cannot look at, and ends in 1: a folder past the
# system's limit for a path (made with relative steps, as a tree unpacked
# from elsewhere can be), a song's link that loops, one that leads nowhere.
# The songs it can reach are flipped all the same.
case_recursive_tells_what_it_cannot_read() {
  mkdir tree; song tree/near.mid; mirrored want.mid
  local name; name=$(printf 'd%.0s' $(seq 200))
  ( cd tree && for i in $(seq 25); do mkdir "$name" && cd "$name" || exit 1; done && song far.mid ) \
    || fail "cannot make the deep tree"
  ln -s loop.mid tree/loop.mid
  ln -s "$work/nowhere.mid" tree/gone.mid
  "$noteflip" -r -y tree 2> err < /dev/null; status=$?
  [ "$status" = 1 ] || fail "exit $status: $(cut -c1-200 err)"
  same tree/near.MID want.mid
  line_is err 'noteflip: tree/loop.mid: cannot read: Too many levels of symbolic links'
  line_is err 'noteflip: tree/gone.mid: cannot read: No such file or directory'
  # The first folder whose path is 4,096 bytes or more: 20 folders of 201
  # bytes after "tree" fit, the 21st does not.
  local deep=tree; for i in $(seq 21); do deep=$deep/$name; done
  line_is err "noteflip: $deep: cannot read: File name too long"
  [ "$(grep -c 'cannot read' err)" = 3 ] || fail "told: $(cut -c1-200 err)"
  grep -qF 'near.mid -> tree/near.MID' err || fail "near.mid not told: $(cut -c1-200 err)"
}

case_bends_each_way() {
  # 00 90 3c 64   note-on C4, channel 1
  # 00 99 26 64   note-on 38 (acoustic snare), channel 10
  # 00 e0 00 60   pitch bend 12,288, channel 1
  # 00 e9 00 60   pitch bend 12,288, channel 10
  # 60 80 3c 40   note-off C4
  # 00 89 26 40   note-off 38
  # 00 ff 2f 00   end of track
  # The drum remap keeps the built-in rows elsewhere: channel 1 mirrored
  # (3c -> 43), the snare remapped (26 -> 28). A mirrored bend is 4,096 (00 20).
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\034\0\220\074\144\0\231\046\144\0\340\0\140\0\351\0\140\140\200\074\100\0\211\046\100\0\377\057\0' > in.mid
  while read -r choice bend1 bend10; do
    rm -f in.MID
    if [ "$choice" = default ]; then option=(); else option=(--bends="$choice"); fi
    "$noteflip" -m "$maps/drum-remap.txt" "${option[@]}" in.mid 2>/dev/null </dev/null \
      || fail "$choice: exit $?"
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\034\0\220\103\144\0\231\050\144\0\340\0'"$bend1"'\0\351\0'"$bend10"'\140\200\103\100\0\211\050\100\0\377\057\0' > want.mid
    same in.MID want.mid
  done <<'TABLE'
mirror \040 \040
keep   \140 \140
follow \040 \140
default \040 \040
TABLE
  # A transposition runs upward: with follow its bends stay.
  printf '1: transpose 2\n' > up.txt
  song two.mid
  "$noteflip" -m up.txt --bends=follow two.mid 2>/dev/null </dev/null || fail "exit $?"
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\020\0\220\076\144\0\340\0\140\140\200\076\100\0\377\057\0' > want.mid
  same two.MID want.mid
  "$noteflip" --bends=sideways two.mid 2> err; [ $? = 2 ] || fail "a bad choice"
  grep -qF "mirror, keep or follow, not 'sideways'" err || fail "message: $(cat err)"
}

case_mpe_each_way() {
  # 00 b0 65 00  00 b0 64 06  00 b0 06 0f   RPN 0/6 = 15 on channel 1: a lower MPE zone
  #                                         of 15 members (channels 2-16)
  # 00 91 3c 64  00 98 3c 64  00 9b 3c 64   C4 on members 2, 9 and 12
  # 60 81 3c 40  00 88 3c 40  00 8b 3c 40   and their note-offs
  # 00 ff 2f 00                             end of track
  local zone='\0\260\145\0\0\260\144\6\0\260\6\17'
  local notes='\0\221\74\144\0\230\74\144\0\233\74\144\140\201\74\100\0\210\74\100\0\213\74\100\0\377\57\0'
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\050'"$zone$notes" > zone.mid
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\034'"$notes" > plain.mid
  printf 'mpe: off\n' > off.txt
  # The keys the members' notes went to, read back by midicsv: channel 1's
  # row (127 - n) makes 67, channel 9's (inside the octave) 71, 12's keeps 60.
  while read -r song options keys; do
    rm -f "${song%.mid}.MID"
    [ "$options" = - ] && options=
    options=${options//|/ }
    # shellcheck disable=SC2086
    "$noteflip" $options "$song" 2> err </dev/null || fail "$song $options: exit $?"
    got=$(midicsv "${song%.mid}.MID" | awk -F', ' '$3 == "Note_on_c" { printf "%s ", $5 }')
    [ "$got" = "$keys " ] || fail "$song $options: keys '$got', wanted '$keys '"
  done <<'TABLE'
zone.mid  -               67 67 67
zone.mid  --mpe=off       67 71 60
zone.mid  -moff.txt       67 71 60
zone.mid  -moff.txt|--mpe=auto 67 67 67
plain.mid -               67 71 60
plain.mid --mpe=lower     67 67 67
plain.mid --mpe=upper     60 60 60
TABLE
  "$noteflip" -y zone.mid 2> err </dev/null || fail "exit $?"
  line_is err 'zone.mid -> zone.MID: track 1 mirrored (3 notes, 0 bends) (MPE lower zone: channels 2-16 as channel 1)'
  # Without a message, and with --mpe=off, the bytes are the per-channel flip's.
  "$noteflip" -y --mpe=off zone.mid 2> err </dev/null || fail "exit $?"
  line_is err 'zone.mid -> zone.MID: track 1 mirrored (3 notes, 0 bends)'
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\050'"$zone"'\0\221\103\144\0\230\107\144\0\233\74\144\140\201\103\100\0\210\107\100\0\213\74\100\0\377\57\0' > want.mid
  same zone.MID want.mid
  "$noteflip" -y plain.mid 2> err </dev/null || fail "exit $?"
  line_is err 'plain.mid -> plain.MID: track 1 mirrored (3 notes, 0 bends)'
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\034\0\221\103\144\0\230\107\144\0\233\74\144\140\201\103\100\0\210\107\100\0\213\74\100\0\377\57\0' > want.mid
  same plain.MID want.mid
  "$noteflip" --mpe=on plain.mid 2> err; [ $? = 2 ] || fail "a bad choice"
  grep -qF "auto, off, lower or upper, not 'on'" err || fail "message: $(cat err)"
}

case_getopt_forms() {
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\010\0\220\074\144\0\377\057\0' > one.mid
  printf 'old' > one.MID
  # Bundled short options, options after the FILE, an abbreviation with =.
  "$noteflip" -ay one.mid 2> err </dev/null || fail "-ay: exit $?"
  grep -q 'Replace' err && fail "-ay asked"
  printf 'old' > one.MID
  "$noteflip" one.mid -qy 2> err </dev/null || fail "-qy after FILE: exit $?"
  [ ! -s err ] || fail "-q after the FILE ignored: $(cat err)"
  rm one.MID
  "$noteflip" --out=abbrev.mid one.mid 2>/dev/null </dev/null || fail "--out=: exit $?"
  [ -e abbrev.mid ] || fail "--out= not taken for --output="
  "$noteflip" -oglued.mid one.mid 2>/dev/null </dev/null || fail "-oFILE: exit $?"
  [ -e glued.mid ] || fail "-oFILE"
  "$noteflip" --re one.mid 2> err; [ $? = 2 ] || fail "an ambiguous abbreviation is a usage error"
  grep -qF "ambiguous" err || fail "message: $(cat err)"
  # After --, and under POSIXLY_CORRECT after the first FILE, everything is a FILE.
  cp one.mid ./-q.mid
  "$noteflip" -- -q.mid 2> err </dev/null || fail "exit $?"
  line_is err '-q.mid -> -q.MID: track 1 mirrored (1 note, 0 bends)'
  rm -- -q.MID
  POSIXLY_CORRECT=1 "$noteflip" one.mid -q.mid 2> err </dev/null
  grep -qF 'one.mid -> one.MID' err || fail "the FILE: $(cat err)"
  line_is err '-q.mid -> -q.MID: track 1 mirrored (1 note, 0 bends)'
}

case_user_map_place() {
  song in.mid; printf '1: transpose 2\n' > up.txt
  "$notemap" make up.txt > out < /dev/null || fail "make: exit $?"
  place="$XDG_CONFIG_HOME/noteflip/NOTEMAP.DAT"
  line_is out "notemap: wrote $place, where noteflip reads it"
  [ "$(wc -c < "$place")" = 4096 ] || fail "no map at $place"
  "$noteflip" -v in.mid 2> err < /dev/null || fail "exit $?"
  line_is err "noteflip: note map: NOTEMAP.DAT at $place; bends: mirror"
  [ "$(od -An -tx1 -j 24 -N 1 in.MID | tr -d ' ')" = 3e ] || fail "the user's map not used"
  # One beside the program comes first.
  mkdir bin; cp "$noteflip" bin/noteflip
  "$notemap" make "$maps/defaults.txt" -o bin/NOTEMAP.DAT > /dev/null || fail "make"
  rm in.MID
  bin/noteflip -v in.mid 2> err < /dev/null || fail "exit $?"
  line_is err "noteflip: note map: NOTEMAP.DAT at $work/bin/NOTEMAP.DAT; bends: mirror"
  # notemap installed beside it says that the one it makes is hidden.
  cp "$notemap" bin/notemap
  bin/notemap make -y up.txt > /dev/null 2> err < /dev/null || fail "make: exit $?"
  line_is err "notemap: note: $work/bin/NOTEMAP.DAT comes first: noteflip beside it reads that one, not this"
  # Without XDG_CONFIG_HOME, or with a relative one, ~/.config/noteflip.
  for xdg in "" "relative/path"; do
    rm -rf home
    XDG_CONFIG_HOME=$xdg "$notemap" make up.txt > out < /dev/null || fail "make: exit $?"
    [ -e home/.config/noteflip/NOTEMAP.DAT ] || fail "XDG_CONFIG_HOME='$xdg': $(cat out)"
  done
  # -o - writes the map to standard output, nothing else.
  "$notemap" make up.txt -o - > piped.dat || fail "-o -: exit $?"
  same piped.dat "$place"
}

case_user_map_of_another_shape() {
  song in.mid; mirrored want.mid
  mkdir -p "$XDG_CONFIG_HOME/noteflip"
  place="$XDG_CONFIG_HOME/noteflip/NOTEMAP.DAT"
  note="noteflip: NOTEMAP.DAT is 100 bytes, not 4,096: the entries past them are the built-in ones"
  # A text map saved as NOTEMAP.DAT is that text map, its bends line too.
  printf '1: transpose 2\nbends: keep\n' > "$place"
  "$noteflip" -v in.mid 2> err < /dev/null || fail "exit $?"
  line_is err "noteflip: note map: NOTEMAP.DAT at $place (a text map); bends: keep"
  [ "$(od -An -tx1 -j 24 -N 1 in.MID | tr -d ' ')" = 3e ] || fail "the text map not used"
  [ "$(od -An -tx1 -j 29 -N 1 in.MID | tr -d ' ')" = 60 ] || fail "its bends line not used"
  # 100 bytes that are no text map: over the built-in rows, and said so even
  # under -q, once for a run of several files and workers.
  { head -c 60 /dev/zero; printf '\274'; head -c 39 /dev/zero; } > "$place"
  rm in.MID
  "$noteflip" -q in.mid 2> err < /dev/null || fail "exit $?"
  [ "$(cat err)" = "$note" ] || fail "said: $(cat err)"
  [ "$(od -An -tx1 -j 24 -N 1 in.MID | tr -d ' ')" = 3c ] || fail "the short map not used (60 -> 0xBC, bit 7 cleared)"
  for i in 1 2 3; do song "more$i.mid"; done
  "$noteflip" -y -j 2 more1.mid more2.mid more3.mid 2> err < /dev/null || fail "exit $?"
  [ "$(grep -cxF "$note" err)" = 1 ] || fail "not once: $(cat err)"
  # A text with a mistake is refused, its first problem told where it is:
  # its bytes as notes would be a wrong flip. The output stays as it was.
  printf '1: transpoze 12\n' > "$place"
  cp in.MID before.MID
  "$noteflip" -y in.mid 2> err < /dev/null; [ $? = 1 ] || fail "a text with a mistake: exit $?"
  line_is err "noteflip: $place:1:4: unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map): \"transpoze\"; nothing was written"
  same in.MID before.MID
  # A short file that is no text (no line end) is read byte by byte, with its note.
  printf '1: transpoze' > "$place"
  "$noteflip" -y in.mid 2> err < /dev/null || fail "exit $?"
  line_is err "noteflip: NOTEMAP.DAT is 12 bytes, not 4,096: the entries past them are the built-in ones"
  # A whole binary map, and an empty file (an empty text map), say nothing.
  "$notemap" make /dev/null -o "$place" > /dev/null || fail "make"
  : > empty.dat
  for map in "$place" empty.dat; do
    cp "$map" "$place.new" && mv "$place.new" "$place"
    "$noteflip" -q -y in.mid 2> err < /dev/null || fail "exit $?"
    [ ! -s err ] || fail "said: $(cat err)"
    same in.MID want.mid
  done
}

# A tree of songs from elsewhere may carry a link where an output goes
# (song.MID -> ~/.bashrc): the link itself is replaced by the song, in every
# mode, and the file it named stays byte for byte. The victim is a file of
# the scratch folder, never a real one.
case_links_are_replaced_not_followed() {
  mirrored want.mid
  printf 'precious\n' > victim; cp victim victim.before
  while IFS='|' read -r what input link answer outcome options; do
    rm -rf tree; mkdir -p tree/sub
    song "tree/$input"; song tree/sub/extra.mid
    if [ "$outcome" = dangling ]; then ln -s "$work/nowhere" "tree/$link"
    else mkdir -p "$(dirname "tree/$link")"; ln -s "$work/victim" "tree/$link"; fi
    # shellcheck disable=SC2086 # the options are words
    ( cd tree && printf '%s\n' "$answer" | "$noteflip" $options ) 2> err
    status=$?
    [ "$status" = 0 ] || fail "$what: exit $status: $(cat err)"
    same victim victim.before
    [ ! -e nowhere ] || fail "$what: the dangling link's file was made"
    case $outcome in
      replaced)
        [ ! -L "tree/$link" ] || fail "$what: the link is still there"
        same "tree/$link" want.mid
        grep -qF "; a symbolic link was replaced, not the file it named" err \
          || fail "$what: the line does not say so: $(cat err)"
        ;;
      kept|dangling) [ -L "tree/$link" ] || fail "$what: the link was replaced" ;;
    esac
    [ -z "$(find tree -name '.noteflip-*')" ] || fail "$what: temporary files left"
  done <<'TABLE'
beside, -y|song.mid|song.MID||replaced|-y song.mid
beside, the question answered Yes|song.mid|song.MID|y|replaced|song.mid
beside, the question answered No|song.mid|song.MID|n|kept|song.mid
beside, -n|song.mid|song.MID||kept|-n song.mid
a link to nowhere, -n|song.mid|song.MID||dangling|-n song.mid
one folder down, -r|sub/song.mid|sub/song.MID||replaced|-y -r .
one folder down, -r -j 3|sub/song.mid|sub/song.MID||replaced|-y -r -j 3 .
many FILEs, no -j|song.mid|song.MID||replaced|-y sub/extra.mid song.mid
-o FILE|song.mid|mine.mid||replaced|-y -o mine.mid song.mid
-o DIR/|song.mid|out/song.MID||replaced|-y -o out/ song.mid sub/extra.mid
-o DIR/ with -r -j 2|sub/song.mid|out/song.MID||replaced|-y -r -j 2 -o out/ sub
TABLE
  # The question names the link and what becomes of it.
  rm -rf tree; mkdir tree; song tree/song.mid; ln -s "$work/victim" tree/song.MID
  ( cd tree && printf 'n\n' | "$noteflip" song.mid ) 2> err
  line_is err 'song.MID (a symbolic link: the link is replaced, the file it names is left as it is)'
  ( cd tree && printf 'n\n' | LC_ALL=ja_JP.UTF-8 "$noteflip" song.mid ) 2> err
  line_is err 'song.MID（シンボリックリンクです。置き換えるのはリンクで、リンク先のファイルはそのまま残ります）'
  same victim victim.before
  # Folders reached through a link are not walked by -r.
  rm -rf tree elsewhere; mkdir -p tree elsewhere; song elsewhere/far.mid; song tree/near.mid
  ln -s "$work/elsewhere" tree/linked
  "$noteflip" -y -r tree 2> err || fail "exit $?"
  same tree/near.MID want.mid
  [ ! -e elsewhere/far.MID ] || fail "a folder behind a link was walked"
  grep -qF far err && fail "the folder behind a link was told about: $(cat err)"
  return 0
}

# The save's steps after the write say which one failed: the mode, and the
# folder's sync after the rename (the song is then saved).
case_save_step_messages() {
  shim=$5
  song in.mid; mirrored want.mid
  while IFS='|' read -r rule status kept text; do
    printf 'old' > in.MID
    LD_PRELOAD=$shim NOTEFLIP_FAULT=$rule "$noteflip" -y in.mid 2> err < /dev/null; got=$?
    [ "$got" = "$status" ] || fail "$rule: exit $got"
    if [ "$kept" = kept ]; then [ "$(cat in.MID)" = old ] || fail "$rule: replaced"
    else same in.MID want.mid; fi
    line_is err "$text"
  done <<'TABLE'
fchmod:1:EIO|1|kept|noteflip: in.MID: could not save: cannot keep the file's permissions: Input/output error; nothing was changed
fsync:2:EIO|1|new|noteflip: in.MID: saved, but its folder could not be synced: Input/output error (until it is, a crash may bring the old file back)
TABLE
}

# Names from elsewhere (an archive, a download) are shown with their control
# bytes, and the bytes the locale cannot show, as escapes: the terminal takes
# no command from them and each line stays one line. The files keep their
# names. Each row: the name in printf's escapes, which is also how a line
# shows it unless the row says otherwise, and the locale of the run.
case_names_shown_escaped() {
  local live=${5:-}
  mirrored want.mid
  local spec locale shown name
  while IFS='|' read -r spec locale shown; do
    shown=${shown:-$spec}
    name=$(printf -- "$spec")
    song "$name.mid"
    LC_ALL=$locale "$noteflip" -y -- "$name.mid" 2> err < /dev/null || fail "'$spec': exit $?"
    [ "$(wc -l < err)" = 1 ] || fail "'$spec' told in more than one line: $(cat err)"
    line_is err "$shown.mid -> $shown.MID: track 1 mirrored (1 note, 1 bend)"
    same "$name.MID" want.mid
  done <<'TABLE'
a\033[31mRED\033[0m\nfake line|C.UTF-8|
tab\there|C.UTF-8|
bell\a, delete\177, CSI \302\233|C.UTF-8|
caf\351 in Latin-1|C.UTF-8|
表 and песня|C.UTF-8|
表|C|\350\241\250
TABLE
  # Every other kind of line shows the name the same way.
  local hostile='a\033[31mRED\033[0m\nfake line'
  name=$(printf -- "$hostile")
  export LC_ALL=C.UTF-8
  printf 'x' > "$name.bin"
  "$noteflip" -- "$name.bin" 2> err; [ $? = 1 ] || fail "a refused song"
  printf 'n\n' | "$noteflip" -- "$name.mid" 2>> err || fail "answered No: $?"
  "$noteflip" -n -- "$name.mid" 2>> err || fail "-n: $?"
  "$noteflip" -v -y -m "$name.txt" -- "$name.mid" 2>> err; [ $? = 1 ] || fail "a missing map"
  "$noteflip" "--bends=$name" 2>> err; [ $? = 2 ] || fail "a usage error"
  "$notemap" check "$name.txt" 2>> err; [ $? = 1 ] || fail "notemap check"
  "$notemap" make "$maps/defaults.txt" -o "$name.dat" >> err 2>&1 || fail "notemap make"
  if [ -x "$live" ]; then
    "$live" -m "$name.txt" 2>> err; [ $? = 1 ] || fail "noteflip-live -m"
  fi
  cat > want <<WANT
noteflip: $hostile.bin: not a Standard MIDI File (shorter than 25 bytes)
$hostile.MID

Replace file ? [y/N] 
$hostile.MID: kept (answered No)
$hostile.MID: kept (--no-clobber)
noteflip: note map: $hostile.txt (-m); bends: as the map says, else mirror
noteflip: $hostile.txt: cannot open: No such file or directory; nothing was written
noteflip: --bends takes mirror, keep or follow, not '$hostile'
Try 'noteflip --help'.
notemap: $hostile.txt: cannot open: No such file or directory
notemap: wrote $hostile.dat
WANT
  [ -x "$live" ] && echo "noteflip-live: $hostile.txt: cannot open: No such file or directory" >> want
  diff want err > /dev/null || fail "the lines differ: $(diff want err)"
  [ -f "$name.dat" ] || fail "notemap make did not write $name.dat"
}

"case_$case_name" "$@"
