#!/usr/bin/env bash
# "Flip with NOTEFLIP" as a file manager runs it: the entry's Exec line on
# scratch songs, with zenity, kdialog, notify-send and a terminal replaced by
# scripted stand-ins that log what they were shown and answer from a list.
# One case per run:
#   desktop_test.sh SOURCE BUILD CASE
set -u
source_dir=$1
build=$2
case_name=$3
source "$(dirname "$0")/../testing/case_helpers.sh"
entry="$source_dir/desktop/noteflip.desktop"
tune="$source_dir/examples/tune.mid"
unset LC_ALL LC_MESSAGES LANG LANGUAGE
export XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

# The programs as installed: the script with noteflip beside it, and of the
# system only what the script uses, so that the machine's own dialog tools
# are never found.
mkdir bin sys stubs
cp "$source_dir/desktop/noteflip-open" bin/
ln -s "$build/noteflip" bin/noteflip
for tool in bash sed grep mktemp rm cat head; do ln -s "$(command -v $tool)" sys/$tool; done

# A stand-in logs its arguments, NUL-separated, a record a call, and takes
# the next answer (0 Yes, 1 No) from answers.
stub() {
  cat > "stubs/$1" <<EOF
#!$(command -v bash)
printf '%s\0' "\$0" "\$@" >> "$work/shown"; printf '\n' >> "$work/shown"
$2
EOF
  chmod +x "stubs/$1"
}
answering='case " $* " in *" --question "*|*" --yesno "*)
  answer=$(head -1 '"$work"'/answers); sed -i 1d '"$work"'/answers
  [ "$answer" = yes ] ;; esac'
: > answers
: > shown

# Runs the entry's Exec line as a file manager does, %F the files given,
# with no terminal.
open_with() {
  local exec words=() word
  exec=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$entry")
  [ "$exec" = "$(sed -n '/^\[Desktop Action flip\]/,/^\[/s/^Exec=//p' "$entry")" ] ||
    fail "the action runs another command than the entry"
  for word in $exec; do
    if [ "$word" = %F ]; then words+=("$@"); else words+=("$word"); fi
  done
  PATH="$work/stubs:$work/bin:$work/sys" "${words[@]}" < /dev/null > out 2> err
}
# The stand-ins' calls, one a line, their arguments joined by |.
calls() { tr '\0' '|' < shown; }
# (The expected texts run over several lines: matched whole, not line by line.)
shown_with() { [[ $(calls) == *"$1"* ]] || fail "no call with '$1' in: $(calls)"; }
not_shown() { [[ $(calls) != *"$1"* ]] || fail "a call with '$1': $(calls)"; }
flipped() { # the output that the command line writes for $1
  cp "$1" expected.mid
  "$build/noteflip" -y expected.mid 2> /dev/null || fail "the command line failed on $1"
  same "${1%???}MID" expected.MID
}
the_desktop() { # zenity and notify-send, as on GNOME
  stub zenity "$answering"
  stub notify-send ""
}

case_output_absent() {
  the_desktop
  cp "$tune" tune.mid
  open_with "$work/tune.mid" || fail "exit status $?: $(cat err)"
  flipped tune.mid
  shown_with "notify-send|--app-name=NOTEFLIP|--icon=noteflip|--urgency=normal|NOTEFLIP: flipped|$work/tune.mid -> $work/tune.MID: track 1 mirrored (48 notes, 5 bends)|"
  not_shown "--question"
  [ "$(calls | wc -l)" = 1 ] || fail "more than one notification: $(calls)"
}

# The question is noteflip's own, its output's name first; Yes replaces.
case_output_present() {
  the_desktop
  while read -r answer outcome; do
    : > shown
    cp "$tune" tune.mid
    printf 'old' > tune.MID
    echo "$answer" > answers
    open_with "$work/tune.mid" || fail "$answer: exit status $?: $(cat err)"
    shown_with "zenity|--question|--title=NOTEFLIP|--no-wrap|--text=$work/tune.MID

Replace file ?|"
    shown_with "$outcome"
    if [ "$answer" = yes ]; then flipped tune.mid; else [ "$(cat tune.MID)" = old ] || fail "No replaced it"; fi
  done <<'TABLE'
yes |NOTEFLIP: flipped|
no |NOTEFLIP: nothing was written|
TABLE
  shown_with "|$work/tune.MID: kept (answered No)|"
}

case_bad_file() {
  the_desktop
  printf 'MThd junk' > bad.mid
  open_with "$work/bad.mid"; status=$?
  [ "$status" = 1 ] || fail "exit status $status"
  [ ! -e bad.MID ] || fail "a bad file was written"
  shown_with "notify-send|--app-name=NOTEFLIP|--icon=noteflip|--urgency=critical|NOTEFLIP: a song could not be flipped|noteflip: $work/bad.mid: not a Standard MIDI File (shorter than 25 bytes)|"
}

# Two songs in one go, in their order, one notification for both; only the
# one whose output exists asks. A name with markup in it is shown as text.
case_two_files() {
  the_desktop
  cp "$tune" 'a&b.mid'
  cp "$tune" c.mid
  printf 'old' > c.MID
  echo yes > answers
  open_with "$work/a&b.mid" "$work/c.mid" || fail "exit status $?: $(cat err)"
  flipped 'a&b.mid'
  flipped c.mid
  [ "$(calls | grep -c -- '--question')" = 1 ] || fail "not one question: $(calls)"
  shown_with "--text=$work/c.MID"
  shown_with "|NOTEFLIP: flipped|$work/a&amp;b.mid -> $work/a&amp;b.MID: track 1 mirrored (48 notes, 5 bends)
$work/c.mid -> $work/c.MID: track 1 mirrored (48 notes, 5 bends)|"
}

# Japanese where noteflip asks in Japanese: the same locale rule, for each
# row of the variables, LC_ALL LC_MESSAGES LANG ("-" for empty).
case_japanese() {
  the_desktop
  while read -r all messages lang; do
    : > shown
    cp "$tune" tune.mid
    printf 'old' > tune.MID
    echo no > answers
    env LC_ALL="${all#-}" LC_MESSAGES="${messages#-}" LANG="${lang#-}" \
      "$build/noteflip" tune.mid < /dev/null 2> asked.txt
    (export LC_ALL="${all#-}" LC_MESSAGES="${messages#-}" LANG="${lang#-}"
     open_with "$work/tune.mid") || fail "$all $messages $lang: exit status $?"
    if grep -q '上書き保存しますか' asked.txt; then
      shown_with "|--text=$work/tune.MID

すでに同じ名前のファイルがあります。
上書き保存しますか？|"
      shown_with "|NOTEFLIP: 何も書き込みませんでした|"
    else
      [ "$lang" != ja_JP.UTF-8 ] || [ "$all$messages" != -- ] || fail "noteflip asked in English under LANG=ja"
      shown_with "|NOTEFLIP: nothing was written|"
    fi
  done <<'TABLE'
- - ja_JP.UTF-8
- ja_JP.UTF-8 en_US.UTF-8
C - ja_JP.UTF-8
- en_US.UTF-8 ja_JP.UTF-8
ja_JP.UTF-8 C C
TABLE
  # Japanese failures say so in Japanese above noteflip's line.
  : > shown
  printf 'MThd junk' > bad.mid
  LANG=ja_JP.UTF-8 open_with "$work/bad.mid"
  shown_with "|NOTEFLIP: 反転できなかった曲があります|noteflip: $work/bad.mid: not a Standard MIDI File"
}

# On KDE: kdialog asks and, without notify-send, tells.
case_kdialog() {
  stub kdialog "$answering"
  cp "$tune" tune.mid
  printf 'old' > tune.MID
  echo yes > answers
  open_with "$work/tune.mid" || fail "exit status $?: $(cat err)"
  flipped tune.mid
  shown_with "kdialog|--title|NOTEFLIP|--yesno|$work/tune.MID

Replace file ?|"
  shown_with "kdialog|--title|NOTEFLIP|--msgbox|NOTEFLIP: flipped

$work/tune.mid -> $work/tune.MID"
}

# No dialog tool: the song that asks goes to a terminal, where noteflip
# asks; without one it is kept and said so on standard error.
case_terminal() {
  stub x-terminal-emulator '[ "$1" = -e ] && shift; printf "y\n" | "$@" 2> '"$work"'/terminal.txt'
  cp "$tune" tune.mid
  cp "$tune" new.mid
  printf 'old' > tune.MID
  open_with "$work/new.mid" "$work/tune.mid" || fail "exit status $?: $(cat err)"
  flipped tune.mid
  flipped new.mid
  shown_with "x-terminal-emulator|-e|$work/bin/noteflip-open|$work/tune.mid|"
  grep -qF 'Replace file ? [y/N]' terminal.txt || fail "terminal: $(cat terminal.txt)"
  grep -qF "$work/tune.mid -> $work/tune.MID" terminal.txt || fail "terminal: $(cat terminal.txt)"
  grep -qxF "$work/new.mid -> $work/new.MID: track 1 mirrored (48 notes, 5 bends)" err || fail "$(cat err)"

  rm stubs/x-terminal-emulator
  printf 'old' > tune.MID
  open_with "$work/tune.mid" || fail "exit status $?: $(cat err)"
  [ "$(cat tune.MID)" = old ] || fail "replaced without a question"
  grep -qxF "$work/tune.MID: kept (--no-clobber)" err || fail "$(cat err)"
}

# The entry as freedesktop.org defines it, installed with its script and
# icons; the installed command finds the installed noteflip.
case_installed() {
  desktop-file-validate "$entry" > validate.txt 2>&1 || fail "$(cat validate.txt)"
  grep -qx 'MimeType=audio/midi;audio/x-midi;' "$entry" || fail "MimeType"
  for key in 'Name\[ja\]' 'GenericName\[ja\]' 'Comment\[ja\]'; do
    grep -q "^$key=" "$entry" || fail "no $key"
  done
  cmake --install "$build" --prefix "$work/prefix" > /dev/null || fail "cmake --install"
  [ -x prefix/bin/noteflip-open ] || fail "no bin/noteflip-open"
  cmp -s "$entry" prefix/share/applications/noteflip.desktop || fail "no share/applications/noteflip.desktop"
  for size in 16 32 48 64 128 256; do
    png=prefix/share/icons/hicolor/${size}x$size/apps/noteflip.png
    [ "$(od -An -tx1 -N8 "$png" | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    side="0 0 $((size >> 8)) $((size & 255))" # IHDR's width and height
    [ "$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')" = " $side $side" ] || fail "$png is not $size pixels"
  done
  the_desktop
  rm bin/noteflip bin/noteflip-open
  cp "$tune" tune.mid
  (PATH="$work/stubs:$work/sys" "$work/prefix/bin/noteflip-open" "$work/tune.mid") 2> err || fail "$(cat err)"
  flipped tune.mid
}

"case_$case_name"
