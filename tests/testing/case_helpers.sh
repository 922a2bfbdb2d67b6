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
same() { cmp -s "$1" "$2" || fail "$1 and $2 differ: $(od -An -tx1 "$1" | head -c 300)"; }
