#!/usr/bin/env bash
# CI: the NOTEFLIP plugins for Windows, cross-built with MinGW-w64 for x86_64
# (the Linux ones are built and played through the project's LV2 and CLAP
# hosts by the main ctest): the VST3 bundle and the .clap are built and their
# exports checked as a Windows DAW looks them up.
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
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DNOTEFLIP_TESTS=OFF
cmake --build "$dir" -j "$jobs" --target NoteFlip-vst3 NoteFlip-clap
vst3="$dir/bin/NoteFlip.vst3/Contents/x86_64-win/NoteFlip.vst3"
sh tests/plugin/exports.sh "$vst3" GetPluginFactory InitDll ExitDll
sh tests/plugin/exports.sh "$dir/bin/NoteFlip.clap" clap_entry
# Linked statically: no MinGW DLL needs to sit beside them.
for module in "$vst3" "$dir/bin/NoteFlip.clap"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$module" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | paste -sd' ')
  [ "$dlls" = "kernel32.dll msvcrt.dll" ] || { echo "$module needs $dlls" >&2; exit 1; }
  echo "$module needs $dlls only"
done
