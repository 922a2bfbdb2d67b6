#!/usr/bin/env bash
# End-to-end checks of the notemap program, one case per run:
#   notemap_test.sh NOTEMAP EXAMPLE_MAPS CASE
set -u
notemap=$1
examples=$2
case_name=$3
source "$(dirname "$0")/../testing/case_helpers.sh"
# make without -o writes where noteflip reads: here, the case's own folder.
export XDG_CONFIG_HOME="$work/config"
place="$XDG_CONFIG_HOME/noteflip/NOTEMAP.DAT"
[ "$(type -t fail)" = function ] || { echo "case_helpers.sh not found" >&2; exit 1; }
# The byte at offset in file, as a decimal number.
byte() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
# Entry [channel][note] of a map file, channel counted from 1.
entry() { byte "$1" $(( ($2 - 1) * 128 + $3 )); }
size() { wc -c < "$1" | tr -d ' '; }
no_temp_left() {
  local left
  left=$(find . -name '.noteflip-*')
  [ -z "$left" ] || fail "temporary files left: $left"
}

bad_map() { printf '1: keep\n2: mirrror C4\n17: keep\n1-5: negative H\n' > "$1"; }

case_make_writes_notemap_dat() {
  "$notemap" make "$examples/negative-harmony-g.txt" > out </dev/null || fail "exit $?"
  grep -qxF "notemap: wrote $place, where noteflip reads it" out || fail "no word: $(cat out)"
  [ "$(size "$place")" = 4096 ] || fail "size $(size "$place")"
  [ "$(entry "$place" 1 67)" = 62 ] || fail "G4 on channel 1 should become D4"
  [ "$(entry "$place" 16 71)" = 70 ] || fail "B4 on channel 16 should become Bb4"
  [ "$(entry "$place" 10 36)" = 36 ] || fail "the kick drum should stay"
  [ "$(byte "$place" 2048)" = 0 ] && [ "$(byte "$place" 4095)" = 0 ] || fail "reserve"
  no_temp_left
}

case_make_asks_before_replacing() {
  mkdir -p "${place%/*}"; printf 'old' > "$place"; cp "$place" before
  printf 'n\n' | "$notemap" make "$examples/drum-remap.txt" 2> err; status=$?
  [ "$status" = 1 ] || fail "declined should be 1, got $status"
  same "$place" before
  grep -qF "$place exists. Replace it? [y/N]" err || fail "no question: $(cat err)"
  grep -qF 'not replaced' err || fail "no word of it: $(cat err)"
  # End of input is No as well.
  "$notemap" make "$examples/drum-remap.txt" </dev/null 2>/dev/null; [ $? = 1 ] || fail "eof"
  same "$place" before
  # The answers as noteflip reads them.
  for answer in "${no_answers[@]}"; do
    printf '%s\n' "$answer" | "$notemap" make "$examples/drum-remap.txt" 2>/dev/null
    [ $? = 1 ] || fail "'$answer' was taken for Yes"
    same "$place" before
  done
  for answer in "${yes_answers[@]}"; do
    cp before "$place"
    printf '%s\n' "$answer" | "$notemap" make "$examples/drum-remap.txt" >/dev/null 2>&1 ||
      fail "'$answer': $?"
    [ "$(entry "$place" 10 35)" = 36 ] || fail "not replaced on '$answer'"
  done
  # -y answers without reading: the n waiting on input is never read.
  cp before "$place"
  printf 'n\n' | "$notemap" make "$examples/drum-remap.txt" -y >/dev/null 2> err || fail "-y: $?"
  [ "$(entry "$place" 10 38)" = 40 ] || fail "not replaced with -y"
  grep -q 'Replace' err && fail "-y still asked: $(cat err)"
  no_temp_left
}

# The user's own map may be a link into a folder of dotfiles: make writes
# the file it names and leaves the link, as an editor would.
case_make_writes_through_a_link_of_the_users() {
  mkdir -p dotfiles "${place%/*}"; printf 'old' > dotfiles/NOTEMAP.DAT
  ln -s "$work/dotfiles/NOTEMAP.DAT" "$place"
  "$notemap" make -y "$examples/drum-remap.txt" > /dev/null 2> err < /dev/null || fail "exit $?: $(cat err)"
  [ -L "$place" ] || fail "the link was replaced"
  [ "$(size dotfiles/NOTEMAP.DAT)" = 4096 ] || fail "the file the link names was not written"
  [ "$(entry dotfiles/NOTEMAP.DAT 10 35)" = 36 ] || fail "not the map made"
  no_temp_left
}

case_make_to_a_named_file() {
  mkdir out; printf 'old' > out/mine.dat
  # A file named on purpose is replaced without a question.
  printf 'n\n' | "$notemap" make "$examples/mirror-middle-c.txt" -o out/mine.dat >/dev/null \
    || fail "exit $?"
  [ "$(entry out/mine.dat 1 64)" = 56 ] || fail "E4 around C4 should be G#3"
  [ ! -e "$place" ] || fail "NOTEMAP.DAT written too"
  "$notemap" make "$examples/defaults.txt" -o missing/folder.dat 2> err; status=$?
  [ "$status" = 1 ] || fail "a missing folder should be 1, got $status"
  grep -qF 'missing/folder.dat: could not write' err || fail "message: $(cat err)"
  "$notemap" make "$examples/defaults.txt" -o 2> err; [ $? = 2 ] || fail "-o without FILE"
  grep -qF "missing FILE after '-o'" err || fail "message: $(cat err)"
  # A binary map cannot carry a bends line, and the user is told.
  printf '1: keep\nbends: follow\n' > bent.txt
  "$notemap" make bent.txt -o bent.dat > /dev/null 2> err || fail "bends: exit $?"
  grep -qF 'bent.dat holds notes only: its "bends: follow" line is not kept' err \
    || fail "bends message: $(cat err)"
  printf '1: keep\nmpe: off\n' > solo.txt
  "$notemap" make solo.txt -o solo.dat > /dev/null 2> err || fail "mpe: exit $?"
  grep -qF 'solo.dat holds notes only: its "mpe: off" line is not kept (use the text map with -m, or --mpe=off)' err \
    || fail "mpe message: $(cat err)"
  "$notemap" make "$examples/defaults.txt" -o plain.dat > /dev/null 2> err || fail "exit $?"
  [ ! -s err ] || fail "a map without a bends line: $(cat err)"
  no_temp_left
}

case_make_refuses_a_bad_map() {
  bad_map bad.txt; printf 'old' > NOTEMAP.DAT; cp NOTEMAP.DAT before
  "$notemap" make bad.txt -y 2> err; status=$?
  [ "$status" = 1 ] || fail "a bad map should be 1, got $status"
  same NOTEMAP.DAT before
  grep -qF 'bad.txt:2:4: unknown rule' err || fail "line 2: $(cat err)"
  grep -qF 'bad.txt:3:1: channel out of range' err || fail "line 3: $(cat err)"
  grep -qF 'nothing was written' err || fail "no word of it: $(cat err)"
  no_temp_left
}

case_show_defaults_and_files() {
  "$notemap" show > shown || fail "exit $?"
  cat > want <<'END'
# the built-in note map
1-5: mirror D#4/E4  # around 63.5: n becomes 127 - n
6-9: default  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)
10-16: keep
END
  same shown want
  # The text and the binary made from it show the same rules.
  for map in "$examples"/*.txt; do
    "$notemap" make "$map" -o made.dat >/dev/null || fail "make $map"
    "$notemap" show "$map" | tail -n +2 > from-text || fail "show $map"
    "$notemap" show made.dat > from-binary || fail "show made.dat"
    head -n 1 from-binary | grep -qF '(binary)' || fail "kind: $(head -n 1 from-binary)"
    tail -n +2 from-binary | cmp -s - from-text || fail "$map shows differently as binary"
    # What show prints is a text map of the same notes.
    "$notemap" make from-text -o again.dat >/dev/null || fail "make from show of $map"
    same again.dat made.dat
  done
  "$notemap" show none.txt 2> err; [ $? = 1 ] || fail "a missing file should be 1"
  grep -qF 'none.txt: cannot open' err || fail "message: $(cat err)"
}

case_show_reads_notemap_dat_as_noteflip_does() {
  mkdir d
  # 100 bytes that are no text: over the built-in rows, and said so.
  head -c 100 /dev/zero > d/NOTEMAP.DAT
  "$notemap" show d/NOTEMAP.DAT > shown 2> err || fail "exit $?: $(cat err)"
  [ "$(cat err)" = "notemap: NOTEMAP.DAT is 100 bytes, not 4,096: the entries past them are the built-in ones" ] \
    || fail "note: $(cat err)"
  head -n 1 shown | grep -qxF '# note map d/NOTEMAP.DAT (binary)' || fail "kind: $(head -n 1 shown)"
  # The same map written out whole shows the same rules.
  { cat d/NOTEMAP.DAT; "$notemap" make /dev/null -o - | tail -c +101; } > whole.dat
  "$notemap" show whole.dat | tail -n +2 > want || fail "show whole.dat"
  tail -n +2 shown | cmp -s - want || fail "rules: $(cat shown)"
  # Under another name the same bytes are a text map with a mistake, as for -m.
  cp d/NOTEMAP.DAT short.dat
  "$notemap" show short.dat 2> err; [ $? = 1 ] || fail "short.dat should be refused"
  # A text map saved as NOTEMAP.DAT is that text map.
  cp "$examples/negative-harmony-g.txt" d/NOTEMAP.DAT
  "$notemap" show d/NOTEMAP.DAT > shown 2> err || fail "exit $?: $(cat err)"
  [ ! -s err ] || fail "said: $(cat err)"
  head -n 1 shown | grep -qxF '# note map d/NOTEMAP.DAT (text)' || fail "kind: $(head -n 1 shown)"
  "$notemap" show "$examples/negative-harmony-g.txt" | tail -n +2 > want
  tail -n +2 shown | cmp -s - want || fail "rules: $(cat shown)"
  "$notemap" show d/none/NOTEMAP.DAT 2> err; [ $? = 1 ] || fail "a missing file should be 1"
  grep -qF 'd/none/NOTEMAP.DAT: cannot open' err || fail "message: $(cat err)"
}

case_check_reports_every_problem() {
  bad_map bad.txt
  "$notemap" check bad.txt > out 2> err; status=$?
  [ "$status" = 1 ] || fail "a bad map should be 1, got $status"
  [ "$(grep -c '^notemap: bad.txt:[0-9]*:[0-9]*: ' err)" = 3 ] || fail "three problems: $(cat err)"
  grep -qF 'bad.txt:4:15: unknown key' err || fail "line 4: $(cat err)"
  for map in "$examples"/*.txt; do
    "$notemap" check "$map" > out || fail "$map: $(cat out)"
    grep -qF 'the map is fine' out || fail "$map: $(cat out)"
  done
  "$notemap" make "$examples/defaults.txt" -o made.dat >/dev/null
  "$notemap" check made.dat | grep -qF 'a binary map, fine' || fail "binary"
}

case_usage() {
  "$notemap" 2> err; [ $? = 2 ] || fail "no command"
  "$notemap" flip x.txt 2> err; [ $? = 2 ] || fail "unknown command"
  grep -qF "unknown command 'flip'" err || fail "message: $(cat err)"
  "$notemap" check 2> err; [ $? = 2 ] || fail "check without a file"
  "$notemap" make 2> err; [ $? = 2 ] || fail "make without a file"
  "$notemap" make a.txt b.txt 2> err; [ $? = 2 ] || fail "make with two files"
  "$notemap" make a.txt --bogus 2> err; [ $? = 2 ] || fail "unknown option"
  "$notemap" --help | grep -qF 'notemap make MAP.txt' || fail "help"
  [ "$("$notemap" --version)" = "notemap $(built_version "$(dirname "$notemap")")" ] || fail "version"
}

"case_$case_name"
