# Shared by the end-to-end scripts, sourced after they take their arguments:
# a scratch folder of the case's own (the current folder from here on,
# removed at the end) and the assertions.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() { echo "FAIL: $*" >&2; exit 1; }
# The version of the build in folder $1, as the programs show it (0.94), or
# with "dotted" as project() declares it (0.9.4).
built_version() {
  local name=NOTEFLIP_VERSION_TEXT
  [ "${2:-}" = dotted ] && name=NOTEFLIP_VERSION
  sed -n "s/^#define $name \"\(.*\)\"\$/\1/p" "$1/generated/noteflip_version.h" | grep . ||
    fail "no $name in $1/generated/noteflip_version.h"
}
# A song whose mirrored form is known: channel 1 note 60 and a bend of 12,288.
song() { printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\020\0\220\074\144\0\340\0\140\140\200\074\100\0\377\057\0' > "$1"; }
mirrored() { printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\020\0\220\103\144\0\340\0\040\140\200\103\100\0\377\057\0' > "$1"; }
# The answers to a yes/no question as every program reads them: the word
# with the white space around it cut, in any case; anything else is No.
yes_answers=(y YES Yes ' y' 'yes  ' $'\tYES\t')
no_answers=(n ' n ' 'y e s' '' yess "y$(printf '%040d' 0)")
line_is() { grep -qxF -- "$2" "$1" || fail "no line '$2' in: $(cat "$1")"; }
same() { cmp -s "$1" "$2" || fail "$1 and $2 differ: $(od -An -tx1 "$1" | head -c 300)"; }
