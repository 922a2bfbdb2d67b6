# Shared by the end-to-end scripts, sourced after they take their arguments:
# a scratch folder of the case's own (the current folder from here on,
# removed at the end) and the assertions.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() { echo "FAIL: $*" >&2; exit 1; }
same() { cmp -s "$1" "$2" || fail "$1 and $2 differ: $(od -An -tx1 "$1" | head -c 300)"; }
