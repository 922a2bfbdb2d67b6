#!/usr/bin/env bash
# The C library against the command line, one case per run:
#   library_test.sh SOURCE BUILD CASE
set -u
source_dir=$1
build=$2
case_name=$3
source "$(dirname "$0")/../testing/case_helpers.sh"
# No NOTEMAP.DAT of the user's, nor one beside the program (a copy of its
# own): the command line plays the built-in map, as the library does when
# handed no map.
export XDG_CONFIG_HOME="$work/config"
export HOME="$work"
mkdir -p bin && cp "$build/noteflip" bin/noteflip || fail "no $build/noteflip"
noteflip="$work/bin/noteflip"

# Songs of the shapes the flip treats apart: the example; two tracks with
# running status, a SysEx and notes in the second (the line's remedy); a
# RIFF MIDI file; a first track cut inside an event (a flip in part); and
# no song at all.
make_songs() {
  cp "$source_dir/examples/tune.mid" tune.mid
  python3 - <<'PY'
import struct
def chunk(tag, data): return tag + struct.pack('>I', len(data)) + data
def header(fmt, n): return chunk(b'MThd', struct.pack('>HHH', fmt, n, 96))
# delta 0, note on 60, running status note 64, a bend, SysEx, note offs, end
first = bytes.fromhex('00903c64' '004064' '00e00060' '05f003417e7f' '60803c40' '004040' '00ff2f00')
second = bytes.fromhex('00c105' '0091304000' '3540' '60813000' '00ff2f00')
two = header(1, 2) + chunk(b'MTrk', first) + chunk(b'XFIH', b'kept') + chunk(b'MTrk', second)
open('two.mid', 'wb').write(two + b'trailing bytes')
riff_data = chunk(b'data', two)
open('riff.rmi', 'wb').write(b'RIFF' + struct.pack('<I', len(riff_data) + 4) + b'RMID' +
                             b'data' + struct.pack('<I', len(two)) + two)
# A note-on whose data bytes run past the track's end.
cut = bytes.fromhex('00903c64' '00e00060' '0090')
open('cut.mid', 'wb').write(header(0, 1) + chunk(b'MTrk', cut))
open('nosong.mid', 'wb').write(b'not a song at all, only some words in a file')
PY
}

# The library and the command line on one song with one set of options:
# the same bytes out, the same line, the same exit status.
compare() {
  local song=$1; shift
  local lib_args=() cli_args=()
  while [ $# -gt 0 ]; do
    case $1 in
      -a) lib_args+=(-a); cli_args+=(-a) ;;
      -m) lib_args+=(-m "$2"); cli_args+=(-m "$2"); shift ;;
      -b) lib_args+=(-b "$2"); cli_args+=("--bends=$2"); shift ;;
    esac
    shift
  done
  "$build/tests/lib/lib_flip" "${lib_args[@]}" < "$song" > lib.out 2> lib.err
  local lib_status=$?
  "$noteflip" "${cli_args[@]}" - < "$song" > cli.out 2> cli.err
  local cli_status=$?
  local told="$song ${lib_args[*]}"
  [ $lib_status = $cli_status ] || fail "$told: exit $lib_status, the command line's $cli_status"
  same lib.out cli.out
  cmp -s lib.err cli.err || fail "$told: said '$(cat lib.err)', the command line '$(cat cli.err)'"
  [ -s lib.err ] || fail "$told: said nothing"
}

mido_reads() { /usr/bin/python3 -c 'import mido, sys; mido.MidiFile(sys.argv[1])' "$1" 2> /dev/null; }

case_songs_as_the_command_line_flips_them() {
  make_songs
  local maps=("" "$source_dir"/examples/maps/*.txt)
  local checked=0
  for song in tune.mid two.mid riff.rmi cut.mid nosong.mid; do
    for map in "${maps[@]}"; do
      for tracks in "" -a; do
        for bends in "" mirror keep follow; do
          compare "$song" $tracks ${map:+-m "$map"} ${bends:+-b "$bends"}
          checked=$((checked + 1))
        done
      done
    done
  done
  # The songs' lines were each of their kinds at least once.
  compare two.mid; grep -qF '; -a mirrors them' lib.err || fail "two.mid: $(cat lib.err)"
  compare cut.mid; grep -qF 'the rest could not be read' lib.err || fail "cut.mid: $(cat lib.err)"
  compare nosong.mid; grep -qF 'noteflip: standard input: ' lib.err || fail "nosong: $(cat lib.err)"
  # Another reader (Debian's python3-mido) takes every flip the library made
  # of a song it takes; the example song is one of those.
  local read=0
  for song in tune.mid two.mid riff.rmi cut.mid; do
    mido_reads "$song" || continue
    "$build/tests/lib/lib_flip" -a < "$song" > flipped.mid 2> /dev/null
    mido_reads flipped.mid || fail "mido reads $song but not its flip"
    read=$((read + 1))
  done
  [ $read -gt 0 ] || fail "mido read none of the songs"
  [ $checked = 240 ] || fail "only $checked runs"
}

case_binary_map() {
  make_songs
  "$build/notemap" make "$source_dir/examples/maps/drum-remap.txt" -o drum.dat > /dev/null 2>&1 ||
    fail "notemap make"
  [ "$(stat -c %s drum.dat)" = 4096 ] || fail "drum.dat is not a binary map"
  compare two.mid -a -m drum.dat
  compare tune.mid -m drum.dat -b keep
}

# The file job: the library's (lib_flip_file) and the command line's, each in
# a folder of its own made the same way, with the same arguments and the
# same answer on standard input: the same lines, the same exit status, and
# the same files left, byte for byte, links as links.
# Each case: a setup, the arguments, the answer.
file_cases=(
  "plain|tune.mid|"
  "plain|two.mid|"
  "plain|-a -m $source_dir/examples/maps/drum-remap.txt two.mid|"
  "plain|cut.mid|"
  "plain|nosong.mid|"
  "plain|missing.mid|"
  "plain|notes.txt|"
  "plain|riff.rmi|"
  "plain|-o out.mid riff.rmi|"
  "plain|tune.mid two.mid|"
  "exists|tune.mid|y"
  "exists|tune.mid|n"
  "exists|-y tune.mid|"
  "link|-y tune.mid|"
  "link|tune.mid|y"
  "link|tune.mid|n"
  "folder|-y tune.mid|"
)

file_setup() {
  make_songs
  printf 'words\n' > notes.txt
  case $1 in
    exists) printf 'the old output\n' > tune.MID ;;
    link) printf 'the file the link names\n' > named.mid; ln -s named.mid tune.MID ;;
    folder) mkdir tune.MID ;;
  esac
}

# What a folder holds: each name, what it is, and a regular file's bytes.
folder_listing() {
  find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
    if [ -L "$entry" ]; then echo "$entry -> $(readlink "$entry")"
    elif [ -d "$entry" ]; then echo "$entry/"
    else echo "$entry $(od -An -tx1 "$entry" | tr -d ' \n')"; fi
  done
}

case_file_job_as_the_command_line_does_it() {
  local checked=0
  for entry in "${file_cases[@]}"; do
    IFS='|' read -r setup args answer <<< "$entry"
    local told="$setup: $args"
    mkdir -p "$work/lib" "$work/cli"
    (cd "$work/lib" && file_setup "$setup" &&
      printf '%s\n' "$answer" | "$build/tests/lib/lib_flip_file" $args > ../lib.out 2> ../lib.err
      echo $? > ../lib.status)
    (cd "$work/cli" && file_setup "$setup" &&
      printf '%s\n' "$answer" | "$noteflip" $args > ../cli.out 2> ../cli.err
      echo $? > ../cli.status)
    cmp -s lib.status cli.status ||
      fail "$told: exit $(cat lib.status), the command line's $(cat cli.status): $(cat lib.err)"
    cmp -s lib.err cli.err || fail "$told: said '$(cat lib.err)', the command line '$(cat cli.err)'"
    [ -s lib.err ] || fail "$told: said nothing"
    [ ! -s lib.out ] || fail "$told: wrote to standard output"
    (cd lib && folder_listing) > lib.files
    (cd cli && folder_listing) > cli.files
    diff lib.files cli.files > /dev/null || fail "$told: the files differ: $(diff lib.files cli.files)"
    rm -rf "$work/lib" "$work/cli"
    checked=$((checked + 1))
  done
  [ $checked = ${#file_cases[@]} ] || fail "only $checked cases"
}

"case_$case_name"
