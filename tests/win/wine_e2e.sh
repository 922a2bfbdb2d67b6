#!/usr/bin/env bash
# End-to-end tests of NOTEFLIP.EXE under Wine, on a virtual X display: the
# program is started as Windows starts it when a file is dropped on its icon,
# its dialogs are read and answered with xdotool, and its files and exit
# status are checked.
#
# Usage: tests/win/wine_e2e.sh BUILD_DIR ORACLE [CASE...]
#   BUILD_DIR  the Windows build (NOTEFLIP.EXE, tests/win/dialog_texts.exe,
#              res/generated/banner.bmp)
#   ORACLE     the Linux command-line program, which writes the song the
#              Windows program must write
#   CASE       one of the case_NAME functions below; all of them when none
#              is given. Each run has a display, Wine prefixes and a scratch
#              folder of its own, so runs of different cases go side by side
#              (CTest runs each case as a test of the Windows build).
# Needs wine, Xvfb, xdotool, ImageMagick, python3 and the en_US.UTF-8 and
# ja_JP.UTF-8 locales. Exit status 0 when every check passed.
set -uo pipefail

build=$(cd "$1" && pwd)
oracle=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
exe=$build/NOTEFLIP.EXE
texts_exe=$build/tests/win/dialog_texts.exe
banner=$build/res/generated/banner.bmp
here=$(cd "$(dirname "$0")" && pwd)
tune=$here/../../examples/tune.mid

work=$(mktemp -d /tmp/noteflip-e2e.XXXXXX)
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "  ok   $*"; }
fail() { failed=$((failed + 1)); echo "  FAIL $*"; }
check() { # check DESCRIPTION COMMAND...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

cleanup() {
    for prefix in "$work"/prefix-*; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null
    done
    stop_display
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM # through the EXIT trap, when CTest ends a run

# A display of our own, 1024 x 768.
source "$here/display.sh"

# Wine prefixes, one per language: the system language and the fonts follow
# the locale the prefix was created under.
use_language() { # use_language en|ja
    case $1 in
    en) export LANG=en_US.UTF-8 ;;
    ja) export LANG=ja_JP.UTF-8 ;;
    esac
    export LC_ALL=$LANG
    export WINEPREFIX=$work/prefix-$1
    if [ ! -d "$WINEPREFIX" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
}

# The Windows name of a Unix path, through Wine's Z: drive.
winpath() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# Starts NOTEFLIP.EXE in folder $1 with the remaining words as its arguments.
app_pid=
start_app() {
    local folder=$1
    shift
    (cd "$folder" && exec wine "$exe" "$@") >/dev/null 2>&1 &
    app_pid=$!
}

# Waits up to 30 s for the process and checks that it exited with 0; one
# that does not end is ended.
exits_zero() {
    local i status
    for i in $(seq 300); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid"
            status=$?
            [ "$status" = 0 ] || echo "       exit status $status"
            [ "$status" = 0 ]
            return
        fi
        sleep 0.1
    done
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    echo "       still running after 30 s"
    return 1
}

# Prints the X window of the visible window titled $1, waiting up to 30 s.
find_window() {
    local i w
    for i in $(seq 300); do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        if [ -n "$w" ]; then
            echo "$w"
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The texts of the dialog titled $1, as the test helper reads them.
dialog_texts() {
    wine "$texts_exe" "$(winpath "$work/texts.txt")" "$1" >/dev/null 2>&1
    cat "$work/texts.txt" 2>/dev/null
}

press() { # press WINDOW KEY...
    local w=$1
    shift
    xdotool windowfocus "$w" 2>/dev/null
    sleep 0.3
    xdotool key "$@"
}

# A folder holding a copy of the tune under name $2, and the song the
# program must write from it in "$1.want".
fixture() { # fixture FOLDER NAME
    mkdir -p "$1"
    cp "$tune" "$1/$2"
    mkdir -p "$work/oracle"
    cp "$tune" "$work/oracle/in.mid"
    rm -f "$work/oracle/in.MID"
    "$oracle" -y "$work/oracle/in.mid" >/dev/null 2>&1
    cp "$work/oracle/in.MID" "$1.want"
}

# The main window's pixels hold the banner's (what of it the client area
# shows; the frame metrics decide how much).
shows_banner() { # shows_banner WINDOW
    import -window "$1" -depth 8 "$work/shot.ppm" 2>/dev/null || return 1
    convert "$banner" -depth 8 "$work/banner.ppm" || return 1
    python3 - "$work/shot.ppm" "$work/banner.ppm" <<'EOF'
import sys

def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]

sw, sh, shot = ppm(sys.argv[1])
bw, bh, banner = ppm(sys.argv[2])
w, h = min(sw, bw), min(sh, bh)
if w < 200 or h < 40:
    sys.exit("the client area is only %d x %d" % (sw, sh))
bad = sum(1 for y in range(h) for x in range(w)
          if shot[(y * sw + x) * 3:(y * sw + x) * 3 + 3] != banner[(y * bw + x) * 3:(y * bw + x) * 3 + 3])
if bad:
    sys.exit("%d of %d pixels differ from the banner" % (bad, w * h))
EOF
}

# Prints the X window of the error box, the second visible window titled
# NOTEFLIP, waiting up to 30 s. Wine numbers a program's X windows in the
# order it makes them, so the box, made after the main window, has the
# larger number.
find_failure_box() {
    local i boxes
    for i in $(seq 300); do
        boxes=$(xdotool search --onlyvisible --name '^NOTEFLIP$' 2>/dev/null | sort -n)
        if [ "$(grep -c . <<<"$boxes")" -ge 2 ]; then
            tail -1 <<<"$boxes"
            return 0
        fi
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# The window shows the red of the error icon; the question's icon is blue.
shows_error_icon() { # shows_error_icon WINDOW
    import -window "$1" -depth 8 "$work/box.ppm" 2>/dev/null || return 1
    python3 - "$work/box.ppm" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
# ImageMagick's binary PPM: "P6\nW H\n255\n", then the pixels.
magic, size, depth, pixels = data.split(b"\n", 3)
w, h = map(int, size.split())
red = sum(1 for i in range(0, w * h * 3, 3)
          if pixels[i] > 180 and pixels[i + 1] < 90 and pixels[i + 2] < 90)
sys.exit(0 if red >= 40 else "only %d red pixels" % red)
EOF
}

# A song whose header declares 40 tracks, and that holds them.
forty_tracks() { # forty_tracks FILE
    python3 - "$1" <<'EOF'
import struct, sys
track = b"MTrk" + struct.pack(">I", 4) + bytes.fromhex("00 FF 2F 00")  # end of track
header = b"MThd" + struct.pack(">IHHH", 6, 1, 40, 96)  # format 1, 40 tracks, 96 per quarter
open(sys.argv[1], "wb").write(header + track * 40)
EOF
}

# 28 bytes with no MThd header: a RIFF wrapper around nothing.
no_header() { # no_header FILE
    printf 'RIFF\0\0\0\024RMIDdata\0\0\0\010\0\0\0\0\0\0\0\0' >"$1"
}

# Drops song file $2 (made by command $3) in folder $1 and checks the error box
# for it: caption, owner, the path and sentence $4 as its text, one OK button,
# the error icon; then closes it with Return and checks that the file is
# untouched, nothing else is written, and the exit status is 0. $5, when
# given, names a screenshot of the screen with the box up.
expect_failure_box() { # expect_failure_box FOLDER NAME MAKER SENTENCE [SHOT]
    local dir=$1 name=$2 maker=$3 sentence=$4 shot=${5:-}
    mkdir -p "$dir"
    "$maker" "$dir/$name"
    cp "$dir/$name" "$work/kept"
    local before box texts
    before=$(listing "$dir")
    start_app "$dir" "$(winpath "$dir/$name")"
    if box=$(find_failure_box); then
        pass "an error box appears under the caption NOTEFLIP"
        texts=$(dialog_texts NOTEFLIP)
        check "owned by the main window" contains "$texts" "$(printf 'window\tNOTEFLIP\tNOTEFLIP')"
        check "it names the file and says why" contains "$texts" \
            "$(printf 'Static\t%s' "$(winpath "$dir/$name")")\\n\\n$sentence"
        check "one button, OK" contains "$texts" "$(printf 'Button\tOK')"
        check "no question in it" lacks "$texts" "Replace"
        check "it shows the error icon" shows_error_icon "$box"
        [ -n "$shot" ] && import -window root "$shot" 2>/dev/null
        press "$box" Return
    else
        fail "an error box appears under the caption NOTEFLIP"
    fi
    check "the process exits with 0" exits_zero
    check "the song is untouched" same_file "$dir/$name" "$work/kept"
    check "nothing is written" test "$before" = "$(listing "$dir")"
}

# A song whose track cannot be read to its end (its third event, a text of
# 127 bytes, runs past the chunk): saved over itself, its two notes mirrored
# and the rest as it was, and then the error box says how far the mirror got.
cut_song() { # cut_song FILE
    printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\015\0\220\074\144\0\220\076\144\0\377\001\177\101' >"$1"
}
expect_box_after_save() { # expect_box_after_save FOLDER SENTENCE [SHOT]
    local dir=$1 sentence=$2 shot=${3:-} box question
    mkdir -p "$dir" "$work/oracle-cut"
    cut_song "$dir/song.mid"
    cut_song "$work/oracle-cut/in.mid"
    rm -f "$work/oracle-cut/in.MID"
    "$oracle" -y -q "$work/oracle-cut/in.mid" 2>/dev/null # exit status 1: cut short
    start_app "$dir" "$(winpath "$dir/song.mid")"
    if question=$(find_window "メッセージ"); then
        press "$question" y
    else
        fail "the question appears"
    fi
    if box=$(find_failure_box); then
        pass "after the save, an error box appears under the caption NOTEFLIP"
        check "it names the saved file and says how far the mirror got" contains \
            "$(dialog_texts NOTEFLIP)" "$(printf 'Static\t%s' "$(winpath "$dir/song.MID")")\\n\\n$sentence"
        [ -n "$shot" ] && import -window root "$shot" 2>/dev/null
        press "$box" Return
    else
        fail "after the save, an error box appears under the caption NOTEFLIP"
    fi
    check "the process exits with 0" exits_zero
    check "the song is saved, the rest of its track as it was" same_file "$dir/song.mid" \
        "$work/oracle-cut/in.MID"
}

# A text saved as NOTEMAP.DAT beside the program with one mistake (the
# readme's example with "bends: kep", CR LF as Notepad saves it): nothing is
# flipped, and the error box names the map and says where the mistake is and
# what, then that nothing was written, in sentence $2; exit status 0.
expect_map_box() { # expect_map_box FOLDER SENTENCE [MAP]
    local dir=$1 sentence=$2 map=${3:-'# mine\r\n1-5: mirror 63.5\r\nbends: kep\r\n'} box before
    mkdir -p "$dir/songs" "$dir/program"
    cp "$tune" "$dir/songs/song.mid"
    cp "$exe" "$dir/program/"
    printf "$map" >"$dir/program/NOTEMAP.DAT"
    before=$(listing "$dir")
    (cd "$dir/songs" && exec wine "$dir/program/NOTEFLIP.EXE" "$(winpath "$dir/songs/song.mid")") >/dev/null 2>&1 &
    app_pid=$!
    if box=$(find_failure_box); then
        pass "an error box appears for the map"
        check "it names the map and says where and what" contains "$(dialog_texts NOTEFLIP)" \
            "$(printf 'Static\t%s' "$(winpath "$dir/program/NOTEMAP.DAT")")\\n\\n$sentence"
        press "$box" Return
    else
        fail "an error box appears for the map"
    fi
    check "the process exits with 0" exits_zero
    check "the song is untouched" same_file "$dir/songs/song.mid" "$tune"
    check "nothing is written" test "$before" = "$(listing "$dir")"
}

same_file() { cmp -s "$1" "$2"; }
not_same_file() { ! cmp -s "$1" "$2"; }
# Answers Yes to the question when it comes; a failed check named $1 when not.
answer_yes() { # answer_yes WHAT
    local question
    if question=$(find_window "メッセージ"); then
        press "$question" y
    else
        fail "$1"
    fi
}
banner_up() { find_window NOTEFLIP >/dev/null; }
contains() { [[ $1 == *"$2"* ]]; }
lacks() { [[ $1 != *"$2"* ]]; }
listing() { (cd "$1" && find . -print0 | sort -z | xargs -0 md5sum 2>/dev/null; find . | sort); }

# Names outside the system's code page, each beside the name the ANSI command
# line turns it into: the file dropped is the file flipped, and the
# near name is untouched. Run on the system of the current prefix.
unicode_names() { # unicode_names LANGUAGE
    local lang=$1 name near dir question texts shot
    local -a names=("piosenką.mid|piosenka.mid" "песня.mid|" "歌曲.mid|" "🎵song.mid|"
        "café.mid|cafe.mid" "naïve.mid|naive.mid")
    for pair in "${names[@]}"; do
        name=${pair%%|*}
        near=${pair#*|}
        dir=$work/$lang-names-${#name}-$RANDOM
        fixture "$dir" "$name"
        [ -n "$near" ] && cp "$tune" "$dir/$near"
        start_app "$dir" "$(winpath "$dir/$name")"
        if question=$(find_window "メッセージ"); then
            texts=$(dialog_texts "メッセージ")
            check "$name: the question names it as it is" contains "$texts" "${name%.mid}.MID"
            [ "$name" = "песня.mid" ] && import -window root "$build/question-$lang-cyrillic.png" 2>/dev/null
            press "$question" y
        else
            fail "$name: the question appears"
        fi
        check "$name: the process exits with 0" exits_zero
        check "$name: flipped byte for byte" same_file "$dir/$name" "$dir.want"
        if [ -n "$near" ]; then
            check "$name: $near beside it is untouched" same_file "$dir/$near" "$tune"
        fi
    done
}

# The question on an English system, answered No, Yes and with Return.
case_english_question() {
    use_language en
    echo "-- English system, the output exists, the answer is No"
    dir=$work/en-no
    fixture "$dir" song.mid
    start_app "$dir" "$(winpath "$dir/song.mid")"
    if question=$(find_window "メッセージ"); then
        pass "the question appears under the caption メッセージ"
        texts=$(dialog_texts "メッセージ")
        check "it names the output file" contains "$texts" "$(winpath "$dir/song.MID")"
        check "it asks in English, the text ending in \\r\\n" contains "$texts" '\n\nReplace file ?\r\n'
        check "no Japanese on an English system" lacks "$texts" "上書き"
        check "Yes and No buttons" contains "$texts" "$(printf 'Button\t&Yes\nchild\tButton\t&No')"
        check "owned by the main window" contains "$texts" "$(printf 'window\tメッセージ\tNOTEFLIP')"
        main=$(find_window NOTEFLIP)
        # Moving the question aside uncovers the window, which paints its banner again.
        xdotool windowmove "$question" 0 0
        sleep 1
        check "the window shows the banner while the question is up" shows_banner "$main"
        press "$question" n
    else
        fail "the question appears under the caption メッセージ"
    fi
    check "the process exits with 0" exits_zero
    check "No leaves the file untouched" same_file "$dir/song.mid" "$tune"

    echo "-- English system, the answer is Yes"
    dir=$work/en-yes
    fixture "$dir" song.mid
    start_app "$dir" "$(winpath "$dir/song.mid")"
    answer_yes "the question appears"
    check "the process exits with 0" exits_zero
    check "Yes writes the mirrored song over the input" same_file "$dir/song.mid" "$dir.want"
    check "and nothing else" test "$(ls -A "$dir")" = song.mid

    echo "-- A quoted path with a space, as Windows passes a dropped file"
    dir=$work/en-space
    fixture "$dir" "a b.mid"
    start_app "$dir" "$(winpath "$dir/a b.mid")"
    if question=$(find_window "メッセージ"); then
        check "the question names the whole path" contains "$(dialog_texts "メッセージ")" \
            "$(winpath "$dir/a b.MID")"
        press "$question" Return
    else
        fail "the question appears"
    fi
    check "the process exits with 0" exits_zero
    check "the song is written" same_file "$dir/a b.mid" "$dir.want"
}

# The open-file dialog, when no file is given.
case_english_open_dialog() {
    use_language en
    echo "-- No argument: the open-file dialog, a path typed without extension"
    dir=$work/en-dialog
    fixture "$dir" pick.mid
    start_app "$dir"
    if chooser=$(find_window Open); then
        pass "the open-file dialog appears"
        texts=$(dialog_texts Open)
        check "its file name is *.MID" contains "$texts" "$(printf 'Edit\t*.MID')"
        check "owned by the main window" contains "$texts" "$(printf 'window\tOpen\tNOTEFLIP')"
        check "its first filter is chosen" contains "$texts" "$(printf 'ComboBox\tMID Files (*.MID)')"
        # The file name field has the focus and holds "*.MID", selected. The
        # default extension makes "pick" pick.MID, on Windows the file pick.mid.
        press "$chooser" ctrl+a
        xdotool type --delay 20 "$(winpath "$dir/pick")"
        press "$chooser" Return
        if question=$(find_window "メッセージ"); then
            press "$question" y
        else
            fail "the chosen file is processed and its output exists"
        fi
    else
        fail "the open-file dialog appears"
    fi
    check "the process exits with 0" exits_zero
    check "the chosen song is written" same_file "$dir/pick.mid" "$dir.want"

    echo "-- No argument, the dialog is cancelled with Escape"
    dir=$work/en-cancel
    fixture "$dir" pick.mid
    before=$(listing "$dir")
    start_app "$dir"
    if chooser=$(find_window Open); then
        press "$chooser" Escape
    else
        fail "the open-file dialog appears"
    fi
    check "the process exits with 0" exits_zero
    check "nothing is written" test "$before" = "$(listing "$dir")"

    echo "-- The open-file dialog with a Cyrillic name"
    dir=$work/en-dialog-cyrillic
    fixture "$dir" "мелодия.mid"
    start_app "$dir"
    if chooser=$(find_window Open); then
        # xdotool types a character outside the keyboard's map by remapping a key,
        # which now and then loses one: the name field is read back and typed again.
        for _ in 1 2 3; do
            press "$chooser" ctrl+a
            xdotool type --delay 40 "$(winpath "$dir/мелодия.mid")"
            contains "$(dialog_texts Open)" "$(printf 'Edit\t%s' "$(winpath "$dir/мелодия.mid")")" && break
        done
        press "$chooser" Return
        if question=$(find_window "メッセージ"); then
            check "the question names the chosen file" contains "$(dialog_texts "メッセージ")" "мелодия.MID"
            press "$question" y
        else
            fail "the chosen file is processed"
        fi
    else
        fail "the open-file dialog appears"
    fi
    check "the process exits with 0" exits_zero
    check "the chosen song is flipped" same_file "$dir/мелодия.mid" "$dir.want"
}

# Folders given as songs, and a folder in the output's place.
case_english_folders() {
    use_language en
    echo "-- Folder arguments write nothing"
    dir=$work/en-folder
    mkdir -p "$dir/songs" "$dir/songs.mid"
    cp "$tune" "$dir/songs/inside.mid"
    before=$(listing "$dir")
    # A folder is told as one, with a song's name or without (the boxes'
    # words are checked in the dropped cases); nothing in it is touched.
    for folder in songs songs.mid; do
        start_app "$dir" "$(winpath "$dir/$folder")"
        if box=$(find_failure_box); then
            press "$box" Return
        else
            fail "$folder: a box says it is a folder"
        fi
        check "$folder: the process exits with 0" exits_zero
    done
    # A song that is not there does not open: the job failed.
    start_app "$dir" "$(winpath "$dir/gone.mid")"
    if box=$(find_failure_box); then
        check "gone.mid: the error box says it cannot be opened" contains "$(dialog_texts NOTEFLIP)" \
            "$(printf 'Static\t%s' "$(winpath "$dir/gone.mid")")\\n\\nCannot open the file ("
        press "$box" Return
    else
        fail "gone.mid: the error box says it cannot be opened"
    fi
    check "gone.mid: the process exits with 0" exits_zero
    check "nothing is written" test "$before" = "$(listing "$dir")"

    echo "-- English system, the output's name is a folder"
    dir=$work/en-save
    fixture "$dir" song.bin
    mkdir -p "$dir/song.MID"
    before=$(listing "$dir")
    start_app "$dir" "$(winpath "$dir/song.bin")"
    if box=$(find_failure_box); then
        texts=$(dialog_texts NOTEFLIP)
        check "the error box names the output" contains "$texts" \
            "$(printf 'Static\t%s' "$(winpath "$dir/song.MID")")\\n\\nCould not save ("
        # The reason is the system's text for the error, not the C library's
        # text for an errno of the same number.
        check "and says why in the system's words" contains "$texts" \
            'the output exists and is not a regular file: Access denied).\nThe file is as it was.'
        press "$box" Return
    else
        fail "the error box names the output"
    fi
    check "the process exits with 0" exits_zero
    check "nothing is written" test "$before" = "$(listing "$dir")"
}

# Songs that cannot be read, or only in part.
case_english_unreadable() {
    use_language en
    echo "-- English system, a file with no MThd header"
    expect_failure_box "$work/en-broken" song.mid no_header \
        'Not a Standard MIDI File (no MThd header).\nNothing was written.' "$build/failure-box-en.png"

    echo "-- English system, a track that cannot be read to its end"
    expect_box_after_save "$work/en-cut" \
        'Track 1 was mirrored only up to byte 8 of 13.\nThe rest could not be read and is left as it was.' \
        "$build/cut-box-en.png"

    echo "-- English system, a song of 40 tracks"
    expect_failure_box "$work/en-tracks" song.mid forty_tracks \
        'More than 32 tracks (40).\nNothing was written.'
}

# A long path in the error box.
case_english_long_path() {
    use_language en
    echo "-- A path of 300 characters: its box stays within the 1024 x 768 screen"
    dir=$work/en-long
    while [ ${#dir} -lt 290 ]; do dir=$dir/folder-of-songs; done
    mkdir -p "$dir"
    no_header "$dir/song.mid"
    long=$(winpath "$dir/song.mid")
    start_app "$dir" "$long"
    if box=$(find_failure_box); then
        pass "the box appears for the ${#long}-character path"
        eval "$(xdotool getwindowgeometry --shell "$box")"
        check "the box (${WIDTH} x ${HEIGHT} at ${X}, ${Y}) is within the screen" \
            test "$X" -ge 0 -a "$Y" -ge 0 -a $((X + WIDTH)) -le 1024 -a $((Y + HEIGHT)) -le 768
        texts=$(dialog_texts NOTEFLIP)
        # dialog_texts writes a line break as \n, which the path's own "\noteflip"
        # also reads as: the two are compared without any.
        shown=$(grep -P '^child\tStatic\t.*song\.mid' <<<"$texts" | cut -f3- | sed 's/\\n\\n.*//')
        check "the path is shown whole" test "${shown//\\n/}" = "${long//\\n/}"
        check "on more than one line" test "$shown" != "$long"
        import -window root "$build/failure-box-long-path.png" 2>/dev/null
        press "$box" Return
    else
        fail "the box appears for the long path"
    fi
    check "the process exits with 0" exits_zero
}

# Names outside code page 1252.
case_english_names() {
    use_language en
    echo "-- English system, names outside code page 1252"
    unicode_names en
}

# Several files dropped at once.
case_english_many_files() {
    use_language en
    echo "-- Three files dropped at once, one with spaces"
    dir=$work/en-three
    fixture "$dir" "one.mid"
    cp "$tune" "$dir/two words.mid"
    cp "$tune" "$dir/три.mid"
    start_app "$dir" "$(winpath "$dir/one.mid")" "$(winpath "$dir/two words.mid")" "$(winpath "$dir/три.mid")"
    for name in "one" "two words" "три"; do
        if question=$(find_window "メッセージ"); then
            check "$name: its own question, in the order given" contains "$(dialog_texts "メッセージ")" \
                "$(winpath "$dir/$name.MID")"
            check "$name: the banner window stays up" banner_up
            press "$question" y
            # The next question comes from the same process once this one is gone.
            for _ in $(seq 50); do
                xdotool search --onlyvisible --name "^メッセージ\$" >/dev/null 2>&1 || break
                sleep 0.1
            done
        else
            fail "$name: its own question"
        fi
    done
    check "the process exits with 0" exits_zero
    for name in "one" "two words" "три"; do
        check "$name.mid is flipped" same_file "$dir/$name.mid" "$dir.want"
    done
    check "and nothing else is written" test "$(ls -A "$dir" | wc -l)" = 3

    echo "-- Two dropped files, the first broken: its box, then the second's question"
    dir=$work/en-two
    fixture "$dir" "good.mid"
    no_header "$dir/bad.mid"
    cp "$dir/bad.mid" "$work/bad-kept"
    start_app "$dir" "$(winpath "$dir/bad.mid")" "$(winpath "$dir/good.mid")"
    if box=$(find_failure_box); then
        check "the first file's box names it" contains "$(dialog_texts NOTEFLIP)" "$(winpath "$dir/bad.mid")"
        press "$box" Return
    else
        fail "the first file's box appears"
    fi
    answer_yes "the second file's question appears"
    check "the process exits with 0" exits_zero
    check "the broken file is untouched" same_file "$dir/bad.mid" "$work/bad-kept"
    check "the good one is flipped" same_file "$dir/good.mid" "$dir.want"
}

# A text map beside the program.
case_english_text_map() {
    use_language en
    echo "-- A text map saved as NOTEMAP.DAT beside the program"
    dir=$work/en-textmap
    fixture "$dir/songs" song.mid
    mkdir -p "$dir/program"
    cp "$exe" "$dir/program/"
    printf '# all notes an octave up, the drums kept\nall: transpose 12\n10: keep\n' >"$dir/program/NOTEMAP.DAT"
    cp "$tune" "$work/oracle/in.mid"
    rm -f "$work/oracle/in.MID"
    "$oracle" -y -m "$dir/program/NOTEMAP.DAT" "$work/oracle/in.mid" >/dev/null 2>&1
    (cd "$dir/songs" && exec wine "$dir/program/NOTEFLIP.EXE" "$(winpath "$dir/songs/song.mid")") >/dev/null 2>&1 &
    app_pid=$!
    answer_yes "the question appears"
    check "the process exits with 0" exits_zero
    check "the song is flipped by the text map" same_file "$dir/songs/song.mid" "$work/oracle/in.MID"
    check "which is not the built-in map" not_same_file "$dir/songs/song.mid" "$dir/songs.want"
}

# Two files, NOTEMAP.DAT replaced while the first one's question is up: the
# map read for the first file flips the second too, one map for the run.
case_english_one_map_per_run() {
    use_language en
    echo "-- Two files, NOTEMAP.DAT replaced between them"
    dir=$work/en-onemap
    mkdir -p "$dir/songs" "$dir/program" "$work/oracle"
    cp "$tune" "$dir/songs/one.mid"
    cp "$tune" "$dir/songs/two.mid"
    cp "$exe" "$dir/program/"
    printf 'all: transpose 12\r\n10: keep\r\n' >"$dir/program/NOTEMAP.DAT"
    cp "$tune" "$work/oracle/in.mid"
    rm -f "$work/oracle/in.MID"
    "$oracle" -y -m "$dir/program/NOTEMAP.DAT" "$work/oracle/in.mid" >/dev/null 2>&1
    (cd "$dir/songs" && exec wine "$dir/program/NOTEFLIP.EXE" "$(winpath "$dir/songs/one.mid")" \
        "$(winpath "$dir/songs/two.mid")") >/dev/null 2>&1 &
    app_pid=$!
    local question
    if question=$(find_window "メッセージ"); then
        printf 'all: keep\r\n' >"$dir/program/NOTEMAP.DAT"
        press "$question" y
        for _ in $(seq 50); do
            xdotool search --onlyvisible --name "^メッセージ\$" >/dev/null 2>&1 || break
            sleep 0.1
        done
    else
        fail "the first file's question appears"
    fi
    answer_yes "the second file's question appears"
    check "the process exits with 0" exits_zero
    check "the first is flipped by the map" same_file "$dir/songs/one.mid" "$work/oracle/in.MID"
    check "and so is the second" same_file "$dir/songs/two.mid" "$work/oracle/in.MID"
}

# A text map with a mistake beside the program, in each language.
case_english_text_map_mistake() {
    use_language en
    echo "-- A text map with a mistake saved as NOTEMAP.DAT"
    expect_map_box "$work/en-badmap" \
        'Line 3, column 8: not a pitch-bend choice (bends: mirror, keep or follow): "kep"\nNothing was written.'
}

case_japanese_text_map_mistake() {
    use_language ja
    echo "-- Japanese system, a text map with a mistake saved as NOTEMAP.DAT"
    expect_map_box "$work/ja-badmap" \
        '3 行目、8 桁目：ピッチベンドの指定ではありません（bends: mirror, keep, follow のいずれか）：「kep」\n何も書き込みませんでした。'
}

# A map with more than one mistake: the box tells the first, and how many
# more there are and where they are all listed, in the system's language.
many_mistakes='# mine\r\n1-5: mirror 63.5\r\nbends: kep\r\n17: keep\r\n'
case_english_text_map_mistakes() {
    use_language en
    echo "-- A text map with two mistakes saved as NOTEMAP.DAT"
    expect_map_box "$work/en-badmaps" \
        'Line 3, column 8: not a pitch-bend choice (bends: mirror, keep or follow): "kep" (and 1 more: notemap check lists them)\nNothing was written.' \
        "$many_mistakes"
}

case_japanese_text_map_mistakes() {
    use_language ja
    echo "-- Japanese system, a text map with two mistakes saved as NOTEMAP.DAT"
    expect_map_box "$work/ja-badmaps" \
        '3 行目、8 桁目：ピッチベンドの指定ではありません（bends: mirror, keep, follow のいずれか）：「kep」（ほか 1 件：notemap check ですべて確認できます）\n何も書き込みませんでした。' \
        "$many_mistakes"
}

# The Japanese system's question and its words for a failed save or open.
case_japanese_question() {
    use_language ja
    echo "-- Japanese system"
    dir=$work/ja
    fixture "$dir" song.mid
    start_app "$dir" "$(winpath "$dir/song.mid")"
    if question=$(find_window "メッセージ"); then
        pass "the question appears under the caption メッセージ"
        texts=$(dialog_texts "メッセージ")
        check "it asks in Japanese" contains "$texts" \
            '\n\nすでに同じ名前のファイルがあります。\n上書き保存しますか？\r\n'
        check "it names the output file" contains "$texts" "song.MID"
        import -window root "$work/ja-question.png" 2>/dev/null
        press "$question" y
    else
        fail "the question appears under the caption メッセージ"
    fi
    check "the process exits with 0" exits_zero
    check "Yes writes the mirrored song" same_file "$dir/song.mid" "$dir.want"

    echo "-- Japanese system, the output's name is a folder"
    dir=$work/ja-save
    fixture "$dir" song.bin
    mkdir -p "$dir/song.MID"
    before=$(listing "$dir")
    start_app "$dir" "$(winpath "$dir/song.bin")"
    if box=$(find_failure_box); then
        texts=$(dialog_texts NOTEFLIP)
        check "the error box names the output" contains "$texts" \
            "$(printf 'Static\t%s' "$(winpath "$dir/song.MID")")\\n\\n保存できませんでした（出力先が通常のファイルではありません："
        check "the file is as it was" contains "$texts" '）。\nファイルは元のままです。'
        # The system's Japanese text ends in a full stop of its own; inside the
        # sentence it has none.
        check "no full stop inside the parentheses" lacks "$texts" '。）'
        press "$box" Return
    else
        fail "the error box names the output"
    fi
    check "the process exits with 0" exits_zero
    check "nothing is written" test "$before" = "$(listing "$dir")"

    echo "-- Japanese system, a song that is not there: the system's words in Japanese"
    dir=$work/ja-gone
    mkdir -p "$dir"
    start_app "$dir" "$(winpath "$dir/gone.mid")"
    if box=$(find_failure_box); then
        texts=$(dialog_texts NOTEFLIP)
        check "the box says it cannot be opened" contains "$texts" 'ファイルを開けません（'
        reason=$(grep -o 'ファイルを開けません（[^）]*）' <<<"$texts")
        check "in Japanese words, not the C library's English ($reason)" \
            test -n "$reason" -a -z "$(tr -d '\n' <<<"$reason" | grep -o '[A-Za-z]')"
        import -window root "$build/failure-box-ja-open.png" 2>/dev/null
        press "$box" Return
    else
        fail "the box appears"
    fi
    check "the process exits with 0" exits_zero
}

# Songs that cannot be read, or only in part, on a Japanese system.
case_japanese_unreadable() {
    use_language ja
    echo "-- Japanese system, a file with no MThd header"
    expect_failure_box "$work/ja-broken" song.mid no_header \
        'Standard MIDI File ではありません（MThd ヘッダがありません）。\n何も書き込みませんでした。' \
        "$build/failure-box-ja.png"

    echo "-- Japanese system, a track that cannot be read to its end"
    expect_box_after_save "$work/ja-cut" \
        'トラック 1 は 8 バイト目まで反転しました（全 13 バイト）。\n残りは読み取れないため、元のままです。' \
        "$build/cut-box-ja.png"

    echo "-- Japanese system, a song of 40 tracks"
    expect_failure_box "$work/ja-tracks" song.mid forty_tracks \
        'トラックが 32 を超えています（40 トラック）。\n何も書き込みませんでした。'
}

# Names outside code page 932.
case_japanese_names() {
    use_language ja
    echo "-- Japanese system, names outside code page 932"
    unicode_names ja
}

# The boxes of what a user drops that is no song to flip, of a read-only
# output and of the song that would replace itself, in the language of the
# current prefix ($1: en or ja). Screenshots of the boxes go beside the build.
own_texts() { # own_texts LANGUAGE
    local lang=$1 dir box texts question before
    declare -A says
    if [ "$lang" = ja ]; then
        says[self]='このファイルは元の曲そのものです。元の曲は反転した曲で置き換えられます。'
        says[ask]='\n\nすでに同じ名前のファイルがあります。\n上書き保存しますか？\r\n'
        says[folder]='フォルダーです。曲ではありません。\n何も書き込みませんでした。'
        says[empty]='ファイルが空です。\n何も書き込みませんでした。'
        says[kar]='名前が .mid ではありません。.mid という名前のファイルだけを反転します。\n何も書き込みませんでした。'
        says[readonly]='ファイルが読み取り専用のため、置き換えません。\n何も書き込みませんでした。'
    else
        says[self]='This file is the song itself: the original would be replaced by its flip.'
        says[ask]='\n\nReplace file ?\r\n'
        says[folder]='A folder, not a song.\nNothing was written.'
        says[empty]='The file is empty.\nNothing was written.'
        says[kar]='Not a .mid name: only files named .mid are flipped.\nNothing was written.'
        says[readonly]='The file is read-only, so it is not replaced.\nNothing was written.'
    fi

    echo "-- $lang: song.mid, whose output song.MID is the song itself"
    dir=$work/$lang-self
    fixture "$dir" song.mid
    start_app "$dir" "$(winpath "$dir/song.mid")"
    if question=$(find_window "メッセージ"); then
        texts=$(dialog_texts "メッセージ")
        check "the question says the original itself would be replaced" contains "$texts" \
            "$(winpath "$dir/song.MID")\\n\\n${says[self]}${says[ask]}"
        import -window root "$build/question-$lang-self.png" 2>/dev/null
        press "$question" n
    else
        fail "the question appears"
    fi
    check "the process exits with 0" exits_zero
    check "No leaves the song untouched" same_file "$dir/song.mid" "$tune"

    echo "-- $lang: song.bin beside another file song.MID"
    dir=$work/$lang-other
    fixture "$dir" song.bin
    cp "$tune" "$dir/song.MID"
    start_app "$dir" "$(winpath "$dir/song.bin")"
    if question=$(find_window "メッセージ"); then
        texts=$(dialog_texts "メッセージ")
        check "the question is the plain one" contains "$texts" "$(winpath "$dir/song.MID")${says[ask]}"
        check "and says nothing of the song itself" lacks "$texts" "${says[self]}"
        press "$question" y
    else
        fail "the question appears"
    fi
    check "the process exits with 0" exits_zero
    check "song.MID is written" same_file "$dir/song.MID" "$dir.want"
    check "song.bin is untouched" same_file "$dir/song.bin" "$tune"

    # Wine keeps the read-only attribute as a file without write permission.
    local readonly_case name output
    for readonly_case in "song.mid|song.mid|song.MID" "song.bin|song.MID|song.MID"; do
        IFS='|' read -r name marked output <<<"$readonly_case"
        echo "-- $lang: $name with $marked read-only"
        dir=$work/$lang-readonly-${name#*.}
        fixture "$dir" "$name"
        [ "$marked" != "$name" ] && cp "$tune" "$dir/$marked"
        chmod a-w "$dir/$marked"
        before=$(listing "$dir")
        start_app "$dir" "$(winpath "$dir/$name")"
        if box=$(find_failure_box); then
            texts=$(dialog_texts NOTEFLIP)
            check "no question, a box: the output is read-only" contains "$texts" \
                "$(printf 'Static\t%s' "$(winpath "$dir/$output")")\\n\\n${says[readonly]}"
            [ "$name" = song.mid ] && import -window root "$build/readonly-box-$lang.png" 2>/dev/null
            press "$box" Return
        else
            fail "the box says the output is read-only"
        fi
        check "the process exits with 0" exits_zero
        check "nothing is written" test "$before" = "$(listing "$dir")"
        check "$marked stays read-only" test -z "$(find "$dir/$marked" -perm /222)"
        chmod u+w "$dir/$marked"
    done

    echo "-- $lang: a song in a folder whose name ends in a dot, beside its twin"
    dir=$work/$lang-dot
    fixture "$dir/Songs." song.mid
    fixture "$dir/Songs" song.mid
    start_app "$dir" "$(winpath "$dir/Songs./song.mid")"
    if question=$(find_window "メッセージ"); then
        check "the question names the folder with its dot" contains "$(dialog_texts "メッセージ")" \
            "$(winpath "$dir/Songs./song.MID")"
        press "$question" y
    else
        fail "the question appears"
    fi
    check "the process exits with 0" exits_zero
    check "the song in Songs. is flipped" same_file "$dir/Songs./song.mid" "$dir/Songs..want"
    check "its twin in Songs is untouched" same_file "$dir/Songs/song.mid" "$tune"
    check "and nothing else is written" test "$(ls -A "$dir/Songs." "$dir/Songs" | grep -c mid)" = 2

    local kind file maker
    empty_file() { : >"$1"; }
    tune_copy() { cp "$tune" "$1"; }
    for kind in "folder|Songs|" "folder|Album.mid|" "empty|empty.mid|empty_file" "kar|song.kar|tune_copy"; do
        IFS='|' read -r what file maker <<<"$kind"
        echo "-- $lang: a dropped $file"
        dir=$work/$lang-dropped-$what-${#file}
        mkdir -p "$dir"
        if [ -n "$maker" ]; then "$maker" "$dir/$file"; else mkdir -p "$dir/$file" && tune_copy "$dir/$file/in.mid"; fi
        before=$(listing "$dir")
        start_app "$dir" "$(winpath "$dir/$file")"
        if box=$(find_failure_box); then
            texts=$(dialog_texts NOTEFLIP)
            check "$file: the box says what it is" contains "$texts" \
                "$(printf 'Static\t%s' "$(winpath "$dir/$file")")\\n\\n${says[$what]}"
            check "$file: with the error icon" shows_error_icon "$box"
            import -window root "$build/dropped-$what-$lang-${#file}.png" 2>/dev/null
            press "$box" Return
        else
            fail "$file: a box says what it is"
        fi
        check "$file: the process exits with 0" exits_zero
        check "$file: nothing is written" test "$before" = "$(listing "$dir")"
    done
}

# notemap.exe: names outside every code page on a console and in a pipe, its
# help in a window of 80 x 25, and a declined make.
# A text wrapped at words, within 79 columns: the first word of each line
# that goes on with the one before (indented deeper than 4 columns; an
# option, and the usage's other forms, which begin with the program's name,
# are lines of their own) would not have fitted at the end of that line.
wrapped_at_words() { # wrapped_at_words FILE
    python3 - "$1" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().replace("\r", "").split("\n")
for before, line in zip(lines, lines[1:]):
    indent = len(line) - len(line.lstrip(" "))
    if not before.strip() or not line.strip() or indent < 5:
        continue
    word = line.split()[0]
    if word == "notemap" or word.startswith("-"):
        continue
    if len(before) + 1 + len(word) <= 79:
        sys.exit("%r would fit after %r" % (word, before))
PY
}

notemap_console() {
    local dir=$work/notemap-console name="ошибка 曲.txt" shown status
    mkdir -p "$dir"
    cp "$build/notemap.exe" "$dir/"
    printf 'all: keep\n1: mirror Q\n' >"$dir/$name"
    echo "-- notemap.exe: a map named $name with a mistake"
    # script gives Wine a terminal, which it makes the program's console. Wine
    # draws the console on it with escapes: a move right stands for spaces,
    # the others (the cursor hidden and shown, a line cleared) are taken out.
    shown=$(cd "$dir" && script -qec "wine notemap.exe check '$name'" /dev/null </dev/null |
        perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')
    check "the console shows the name as it is" contains "$shown" "notemap: $name:2:11: not an axis"
    shown=$(cd "$dir" && wine notemap.exe check "$name" 2>&1 >/dev/null)
    check "a pipe gets it in UTF-8" contains "$shown" "notemap: $name:2:11: not an axis"
    (cd "$dir" && wine notemap.exe --help >help.txt)
    check "the help, with the two lines of a double click, fits 25 rows" \
        test "$(wc -l <"$dir/help.txt")" -le 23
    check "and each line 79 columns" test "$(tr -d '\r' <"$dir/help.txt" | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')" -le 79
    check "its lines are wrapped at the last word that fits" wrapped_at_words "$dir/help.txt"
    printf 'old' >"$dir/NOTEMAP.DAT"
    printf 'all: keep\n' >"$dir/keep.txt"
    shown=$(cd "$dir" && printf 'n\n' | wine notemap.exe make keep.txt 2>&1)
    status=$?
    check "a declined make exits 0 ($status)" test "$status" = 0
    check "and says the map is kept" contains "$shown" "NOTEMAP.DAT: kept (not replaced)"
    check "which is as it was" test "$(cat "$dir/NOTEMAP.DAT")" = old
    chmod a-w "$dir/NOTEMAP.DAT"
    shown=$(cd "$dir" && wine notemap.exe make keep.txt -y 2>&1)
    status=$?
    check "a read-only NOTEMAP.DAT is not replaced ($status)" test "$status" = 1
    check "and the line says it is read-only" contains "$shown" \
        "NOTEMAP.DAT: could not write: it is read-only; nothing was changed"
    check "the map is as it was, and read-only" \
        test "$(cat "$dir/NOTEMAP.DAT")" = old -a -z "$(find "$dir/NOTEMAP.DAT" -perm /222)"
}


# NOTEFLIP.EXE's own boxes and the question of the song itself.
case_english_own_boxes() {
    use_language en
    own_texts en
}

case_japanese_own_boxes() {
    use_language ja
    own_texts ja
}

# notemap.exe on a console and in a pipe.
case_notemap_console() {
    use_language en
    notemap_console
}

shift 2
cases=("$@")
if [ ${#cases[@]} = 0 ]; then
    mapfile -t cases < <(declare -F | sed -n 's/^declare -f case_//p')
fi
for name in "${cases[@]}"; do
    declare -F "case_$name" >/dev/null || { echo "wine_e2e.sh: no case $name" >&2; exit 2; }
done

start_display "$work"
echo "== NOTEFLIP.EXE under Wine on $DISPLAY: ${cases[*]}"
for name in "${cases[@]}"; do
    "case_$name"
done
echo "== $passed passed, $failed failed"
[ "$failed" = 0 ]
