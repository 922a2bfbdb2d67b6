#!/usr/bin/env bash
# End-to-end checks of the command-line program, one case per run:
#   cli_test.sh NOTEFLIP EXAMPLE CASE
set -u
noteflip=$1
example=$2
case_name=$3
source "$(dirname "$0")/../testing/case_helpers.sh"
# No NOTEMAP.DAT of the user's gets into the runs.
export XDG_CONFIG_HOME="$work/config"
differ() { cmp -s "$1" "$2" && fail "$1 and $2 are the same"; return 0; }
no_temp_left() {
  local left
  left=$(find . -name '.noteflip-*')
  [ -z "$left" ] || fail "temporary files left: $left"
}


case_quoted_path_with_space() {
  mkdir "my songs"; song "my songs/a b.mid"; mirrored want.mid
  "$noteflip" "my songs/a b.mid" </dev/null || fail "exit $?"
  same "my songs/a b.MID" want.mid
  rm "my songs/a b.MID"
  # The Windows way: the argument itself carries the quotes.
  "$noteflip" "\"my songs/a b.mid\"" </dev/null || fail "exit $?"
  same "my songs/a b.MID" want.mid
}

case_existing_output_answered_no() {
  song in.mid; printf 'keep me' > in.MID; cp in.MID before
  printf 'n\n' | "$noteflip" in.mid 2> err || fail "exit $?"
  same in.MID before
  grep -qF 'in.MID' err || fail "no question: $(cat err)"
  grep -qF 'Replace file ? [y/N]' err || fail "no question: $(cat err)"
  # End of input is No as well.
  "$noteflip" in.mid </dev/null 2>/dev/null || fail "exit $?"
  same in.MID before
}

# The answers themselves: unix_test.sh answers_and_prompt.
case_existing_output_answered_yes() {
  song in.mid; mirrored want.mid; printf 'old' > in.MID
  printf 'y\n' | "$noteflip" in.mid 2>/dev/null || fail "exit $?"
  same in.MID want.mid
  printf 'old' > in.MID
  "$noteflip" -y in.mid </dev/null 2>/dev/null || fail "exit $?"
  same in.MID want.mid
}

case_japanese_locale() {
  song in.mid; printf 'old' > in.MID
  printf 'n\n' | LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8 "$noteflip" in.mid 2> err || fail "exit $?"
  # The whole question, in the UTF-8 the program keeps it in.
  printf 'in.MID\n\nすでに同じ名前のファイルがあります。\n上書き保存しますか？ [y/N] \nin.MID: kept (answered No)\n' > want
  same err want
  # A link in the output's place is named as such, in Japanese too.
  printf 'old' > other.MID; rm in.MID; ln -s other.MID in.MID
  printf 'n\n' | LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8 "$noteflip" in.mid 2> err || fail "exit $?"
  grep -qF 'in.MID（シンボリックリンクです。置き換えるのはリンクで、リンク先のファイルはそのまま残ります）' err ||
    fail "no Japanese link note: $(cat err)"
  [ "$(cat other.MID)" = old ] || fail "the linked file changed"
  printf 'n\n' | LC_ALL=C LANG=ja_JP.UTF-8 "$noteflip" in.mid 2> err
  grep -qF 'Replace file ?' err || fail "LC_ALL comes first: $(cat err)"
}

case_failed_load_keeps_existing_file() {
  printf 'MThd\0\0\0\6\0\1\0\3\0\140MTrk\0\0\0\4\0\377\057\0' > bad.mid  # three tracks declared, one held
  cp bad.mid before
  "$noteflip" -y bad.mid 2> err; status=$?
  [ "$status" = 1 ] || fail "exit $status"
  same bad.mid before
  [ ! -e bad.MID ] || [ bad.MID -ef bad.mid ] || fail "an output was written"
  grep -qF 'bad.mid: the file ends after 1 of its 3 tracks: cut short, or damaged?' err || fail "message: $(cat err)"
  [ "$(wc -l < err)" = 1 ] || fail "more than one line: $(cat err)"
  # MThd, one track declared; "mTrk" 00 00 00 04  00 ff 2f 00 where it should be.
  printf 'MThd\0\0\0\6\0\0\0\1\0\140mTrk\0\0\0\4\0\377\057\0' > case.mid
  "$noteflip" -y case.mid 2> err; [ $? = 1 ] || fail "a chunk of another type: exit $?"
  [ ! -e case.MID ] || fail "an output was written for a chunk of another type"
  line_is err 'noteflip: case.mid: the file holds a chunk of another type ("mTrk") where track 1 should be: damaged?'
  "$noteflip" missing.mid 2> err; [ $? = 1 ] || fail "missing file"
  grep -qF 'missing.mid: cannot open: No such file or directory' err || fail "message: $(cat err)"
  head -c 20 /dev/zero > short.mid
  "$noteflip" short.mid 2> err; [ $? = 1 ] || fail "short file"
  grep -qF 'shorter than 25 bytes' err || fail "message: $(cat err)"
  head -c 3000000 /dev/zero > big.mid
  "$noteflip" big.mid 2> err; [ $? = 1 ] || fail "big file"
  grep -qF 'too large: 3000000 bytes, the limit is 2092774 bytes' err || fail "message: $(cat err)"
}

case_failed_save_keeps_existing_file() {
  # Songs larger than the file-size limit: the write fails half-way.
  head -c 40000 "$example" > /dev/null
  python3 - <<'PY' || fail "cannot make the song"
import struct
events = b''.join(b'\x00\x90\x3c\x40\x00\x80\x3c\x40' for _ in range(2000)) + b'\x00\xff\x2f\x00'
open('big.mid', 'wb').write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 96) + b'MTrk' + struct.pack('>I', len(events)) + events)
PY
  head -c 30000 /dev/urandom > big.MID; cp big.MID before
  ( trap '' XFSZ; ulimit -f 8; "$noteflip" -y big.mid 2> err ); status=$?
  [ "$status" = 1 ] || fail "exit $status"
  same big.MID before
  grep -qF 'big.MID: could not save: write failed: File too large' err || fail "message: $(cat err)"
  no_temp_left
}

case_version_help_and_usage() {
  [ "$("$noteflip" --version)" = "noteflip $(built_version "$(dirname "$noteflip")")" ] || fail "version"
  if [ -w /dev/full ]; then
    "$noteflip" --help > /dev/full; [ $? = 1 ] || fail "help into a full disk reported success"
  fi
  "$noteflip" --help | grep -q 'Usage: noteflip' || fail "help"
  "$noteflip" -h | grep -q -- '--all-tracks' || fail "help"
  "$noteflip" --bogus 2> err; [ $? = 2 ] || fail "usage status"
  grep -qF "unrecognized option '--bogus'" err || fail "usage message: $(cat err)"
  song ./-y.mid; mirrored want.mid
  "$noteflip" -- -y.mid </dev/null || fail "-- then a file"
  same ./-y.MID want.mid
}

case_files_run_in_order_each_fresh() {
  song one.mid; mirrored want.mid
  printf 'junk junk junk junk junk junk' > two.mid
  cp one.mid three.mid
  "$noteflip" one.mid two.mid notes.txt three.mid 2> err; status=$?
  [ "$status" = 1 ] || fail "a failed file must make it 1, got $status"
  same one.MID want.mid
  same three.MID want.mid
  [ ! -e two.MID ] || fail "two.MID written"
  grep -c noteflip err | grep -qx 1 || fail "one line per failed job: $(cat err)"
}

case_path_from_standard_input() {
  song picked.mid; mirrored want.mid
  printf 'picked.mid\n' | "$noteflip" 2> err || fail "exit $?"
  same picked.MID want.mid
  grep -q 'MIDI file' err && fail "prompt shown without a terminal"
  rm picked.MID
  printf '\n' | "$noteflip" "" || fail "an empty line cancels"
  [ ! -e picked.MID ] || fail "written after cancel"
  "$noteflip" </dev/null || fail "end of input cancels"
}

case_name_without_extension_points_at_help() {
  # No document opener is started, even where one is on the PATH.
  mkdir bin "some folder"
  printf '#!/bin/sh\necho "$@" > opened\n' > bin/xdg-open; chmod +x bin/xdg-open
  cp bin/xdg-open bin/open
  PATH="$work/bin:$PATH" "$noteflip" "some folder" song.midi 2> err || fail "exit $?"
  [ ! -e opened ] || fail "the opener was started: $(cat opened)"
  grep -qxF 'some folder: skipped (a folder; -r flips the .mid files below it)' err \
    || fail "folder: $(cat err)"
  grep -qxF 'song.midi: skipped (no three-letter extension such as .mid; see noteflip --help)' err \
    || fail "name: $(cat err)"
  "$noteflip" notes.txt a.mi 2> err || fail "exit $?"
  grep -qxF 'notes.txt: skipped (not a .mid name)' err || fail "message: $(cat err)"
}

case_all_tracks() {
  printf 'MThd\0\0\0\6\0\1\0\2\0\140MTrk\0\0\0\010\0\220\074\144\0\377\057\0MTrk\0\0\0\010\0\221\074\144\0\377\057\0' > two.mid
  "$noteflip" two.mid || fail "exit $?"
  [ "$(od -An -tx1 -j 40 -N 1 two.MID | tr -d ' ')" = 3c ] || fail "second track changed without -a"
  "$noteflip" -a -y two.mid 2>/dev/null || fail "exit $?"
  [ "$(od -An -tx1 -j 40 -N 1 two.MID | tr -d ' ')" = 43 ] || fail "second track not mirrored with -a"
}

case_example_song() {
  cp "$example" tune.mid
  "$noteflip" tune.mid || fail "exit $?"
  [ "$(stat -c %s tune.MID)" = "$(stat -c %s tune.mid)" ] || fail "size changed"
  differ tune.mid tune.MID
  # Mirroring twice with the default map gives the song back, byte for byte.
  mv tune.MID twice.mid
  "$noteflip" twice.mid || fail "exit $?"
  same twice.MID tune.mid
}

case_keeps_mode_and_replaces_links() {
  song in.mid; mirrored want.mid
  printf 'old' > in.MID; chmod 640 in.MID
  "$noteflip" -y in.mid 2>/dev/null || fail "exit $?"
  same in.MID want.mid
  [ "$(stat -c %a in.MID)" = 640 ] || fail "mode $(stat -c %a in.MID)"
  # A link in the output's place is replaced itself, with a new file's mode;
  # the file it named keeps its bytes and its mode.
  rm in.MID
  mkdir real; printf 'old' > real/target.MID; chmod 604 real/target.MID
  ln -s real/target.MID in.MID
  (umask 027 && "$noteflip" -y in.mid 2>/dev/null) || fail "exit $?"
  [ ! -L in.MID ] || fail "the link is still there"
  same in.MID want.mid
  [ "$(stat -c %a in.MID)" = 640 ] || fail "the new file's mode $(stat -c %a in.MID)"
  [ "$(cat real/target.MID)" = old ] || fail "written through the link"
  [ "$(stat -c %a real/target.MID)" = 604 ] || fail "the named file's mode changed"
  no_temp_left
  rm in.MID; mkdir in.MID
  "$noteflip" -y in.mid 2> err; [ $? = 1 ] || fail "a folder as output"
  [ -d in.MID ] || fail "the folder is gone"
  grep -qF 'not a regular file' err || fail "message: $(cat err)"
  rmdir in.MID; mkfifo in.MID
  "$noteflip" -y in.mid 2> err; [ $? = 1 ] || fail "a pipe as output"
  [ -p in.MID ] || fail "the pipe is gone"
  no_temp_left
}

"case_$case_name"
