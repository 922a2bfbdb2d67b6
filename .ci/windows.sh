#!/usr/bin/env bash
# CI for Windows: cross-builds NOTEFLIP.EXE and the tests with MinGW-w64, runs
# the tests under Wine through CTest, packages the release ZIP, and drives
# NOTEFLIP.EXE end to end under Wine on a virtual display. Then the same with
# UndefinedBehaviorSanitizer checks that trap.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
toolchain=cmake/mingw-w64-i686.cmake

scratch=$(mktemp -d /tmp/noteflip-ci-win.XXXXXX)
export WINEPREFIX=$scratch/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=en_US.UTF-8
cleanup() {
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

echo "== Wine prefix (the first start takes a while)"
wineboot -i >/dev/null 2>&1
wineserver -w

# The song the Windows program must write comes from the Linux program.
oracle=build/noteflip
if [ ! -x "$oracle" ]; then
    cmake -S . -B build-oracle -DNOTEFLIP_TESTS=OFF
    cmake --build build-oracle -j "$jobs" --target noteflip
    oracle=build-oracle/noteflip
fi

failed=()
for variant in plain ubsan; do
    dir=build-win
    flags=()
    if [ "$variant" = ubsan ]; then
        dir=build-win-ubsan
        flags=(-DNOTEFLIP_WIN_UBSAN=ON)
    fi
    echo "== Windows build ($variant)"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${flags[@]}"
    cmake --build "$dir" -j "$jobs"

    # A failing step does not stop the others; the script fails at the end.
    echo "== Windows tests under Wine ($variant)"
    # Under heavy parallel load Wine now and then crashes a test program at
    # its exit, after the test itself has finished; such a test gets one more
    # run. The same tests run natively, and under the sanitizers, without it.
    xvfb-run -a ctest --test-dir "$dir" --output-on-failure -j "$jobs" --repeat until-pass:2 ||
        failed+=("ctest $variant")

    echo "== NOTEFLIP.EXE end to end ($variant)"
    bash tests/win/wine_e2e.sh "$dir" "$oracle" || failed+=("end to end $variant")
done

echo "== Release package"
cmake --build build-win --target package
# The ZIP's name as the build chose it, from project()'s version.
zip=build-win/$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' build-win/CPackConfig.cmake).zip
# It unpacks into one folder, NOTEFLIP-VERSION, with the programs, the
# readmes, the licence and the example maps in it.
folder=NOTEFLIP-$(sed -n 's/^#define NOTEFLIP_VERSION_TEXT "\(.*\)"$/\1/p' build-win/generated/noteflip_version.h)
python3 - "$zip" "$folder" <<'PY'
import sys, zipfile
archive, folder = sys.argv[1], sys.argv[2]
names = sorted(zipfile.ZipFile(archive).namelist())
print(archive, names)
outside = [n for n in names if not n.startswith(folder + "/")]
wanted = {"NOTEFLIP.EXE", "notemap.exe", "readme.htm", "readme.txt", "LICENSE.txt",
          "maps/negative-harmony-g.txt"}
missing = {folder + "/" + n for n in wanted} - set(names)
if outside or missing:
    sys.exit("outside %s/: %s; missing: %s" % (folder, outside, sorted(missing)))
PY

if [ ${#failed[@]} -gt 0 ]; then
    echo "== Windows: failed: ${failed[*]}"
    exit 1
fi
