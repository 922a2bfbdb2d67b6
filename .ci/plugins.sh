#!/usr/bin/env bash
# CI: the NOTEFLIP plugins for Windows, cross-built with MinGW-w64 for x86_64
# (the Linux ones are built and played through the project's LV2, CLAP and
# VST3 hosts by the main ctest): the VST3 bundle and the .clap are built as they
# ship (a release build, stripped), and their exports, the DLLs they need and
# their version blocks checked as a Windows DAW and Explorer look at them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NOTEFLIP_CI_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8

bash scripts/setup.sh
if [ ! -f /usr/share/dpf/cmake/DPF-plugin.cmake ]; then
  echo "plugins.sh: no DISTRHO Plugin Framework (dpf-source): the plugins are not built" >&2
  exit 1
fi

dir=build-win64
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DNOTEFLIP_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" -j "$jobs" --target NoteFlip-vst3 NoteFlip-clap clap_host_tests vst3_host_tests
vst3="$dir/bin/NoteFlip.vst3/Contents/x86_64-win/NoteFlip.vst3"
sh tests/plugin/exports.sh "$vst3" GetPluginFactory InitDll ExitDll
sh tests/plugin/exports.sh "$dir/bin/NoteFlip.clap" clap_entry
# Linked statically: no MinGW DLL needs to sit beside them.
for module in "$vst3" "$dir/bin/NoteFlip.clap"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$module" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | paste -sd' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll" ] || { echo "$module needs $dlls" >&2; exit 1; }
  echo "$module needs $dlls only"
done
# Each with its version block, and stripped: no symbol table, no debugging
# sections.
version=$(sed -n 's/^#define NOTEFLIP_VERSION_TEXT "\(.*\)"$/\1/p' "$dir/generated/noteflip_version.h")
for module in "$vst3" "$dir/bin/NoteFlip.clap"; do
  strings -el "$module" | grep -qx "NOTEFLIP plugin (\(VST3\|CLAP\))" ||
    { echo "$module has no version block" >&2; exit 1; }
  strings -el "$module" | grep -qx "$version" ||
    { echo "$module's version block does not say $version" >&2; exit 1; }
  if x86_64-w64-mingw32-objdump -h "$module" | grep -q '\.debug_'; then
    echo "$module has debugging sections" >&2; exit 1
  fi
  if x86_64-w64-mingw32-objdump -f "$module" | grep -q HAS_SYMS; then
    echo "$module has a symbol table" >&2; exit 1
  fi
  echo "$module: version block $version, stripped, $(stat -c %s "$module") bytes"
done
# The same table of cycles and states through the project's CLAP and VST3
# hosts, built for Windows and run under Wine, in a prefix of its own.
scratch=$(mktemp -d /tmp/noteflip-ci-plugins.XXXXXX)
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
ctest --test-dir "$dir" --output-on-failure -j 4 -R '^(Clap|Vst3|PluginBundles)'
