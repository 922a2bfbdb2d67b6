#!/bin/sh
# exports.sh MODULE SYMBOL...: MODULE (an ELF .so or a PE .dll) exports each
# SYMBOL and nothing else but a DLL's DllMain: no function of the project or
# of the framework leaks into a DAW's process, where another plugin's copy of
# the same name would be taken instead.
set -eu
module=$1
shift
case $(head -c 2 "$module") in
  MZ) exports=$(x86_64-w64-mingw32-objdump -p "$module" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 && NF {print $NF}') ;;
  *) exports=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TWDBRVu]$/ {print $3}') ;;
esac
for symbol in "$@"; do
  echo "$exports" | grep -qx "$symbol" || { echo "$module does not export $symbol" >&2; exit 1; }
done
extra=$(echo "$exports" | grep -vx -e "$(printf '%s\n' "$@" | paste -sd'|' | sed 's/|/\\|/g')" \
  -e 'lv2_generate_ttl' -e 'DllMain' -e '' || true)
[ -z "$extra" ] || { echo "$module exports more: $extra" >&2; exit 1; }
echo "$module exports $*"
