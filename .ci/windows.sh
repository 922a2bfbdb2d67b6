#!/usr/bin/env bash
# CI for Windows: cross-builds NOTEFLIP.EXE and the tests with MinGW-w64 and
# runs them under Wine through CTest, NOTEFLIP.EXE's end-to-end cases
# (tests/win/wine_e2e.sh, driven on virtual displays) among them; for the
# plain build it then packages the release ZIP. The ubsan variant is the same
# with UndefinedBehaviorSanitizer checks that trap.
#   .ci/windows.sh [plain|ubsan]...   (both, one after the other, by default)
# Each variant has a Wine prefix and a display of its own, so two runs of
# this script for the two variants can go side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NOTEFLIP_CI_JOBS:-$(nproc)}
toolchain=cmake/mingw-w64-i686.cmake
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(plain ubsan)

scratch=$(mktemp -d /tmp/noteflip-ci-win.XXXXXX)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=en_US.UTF-8
source tests/win/display.sh
cleanup() {
    local prefix
    for prefix in "$scratch"/prefix-*; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    done
    stop_display
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM # through the EXIT trap

# The song the Windows program must write comes from the Linux program.
oracle=$PWD/build/noteflip
if [ ! -x "$oracle" ]; then
    cmake -S . -B build-oracle -DNOTEFLIP_TESTS=OFF
    cmake --build build-oracle -j "$jobs" --target noteflip
    oracle=$PWD/build-oracle/noteflip
fi

# The tests of build $1 under Wine. Under heavy parallel load Wine now and
# then ends a program with SIGKILL at its exit, after its work is done (a
# test program, or NOTEFLIP.EXE in an end-to-end case, whose files are then
# all there but whose exit status is 137): a failed test gets one more run,
# named in the log as a line starting "RERUN", and a second failure fails.
# The same tests run natively, and under the sanitizers, without it.
wine_tests() { # wine_tests BUILD VARIANT
    local dir=$1 variant=$2 failed_log=$1/Testing/Temporary/LastTestsFailed.log names=() name
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" && return 0
    [ -f "$failed_log" ] || return 1
    mapfile -t names < <(cut -d: -f2- "$failed_log")
    for name in "${names[@]}"; do
        # The exact name, its regular expression's own characters escaped.
        if ctest --test-dir "$dir" --output-on-failure \
            -R "^$(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$name")\$"; then
            echo "RERUN windows-$variant: $name failed, then passed on its second run"
        else
            echo "RERUN windows-$variant: $name failed twice"
            return 1
        fi
    done
}

failed=()
for variant in "${variants[@]}"; do
    dir=build-win
    flags=()
    case $variant in
    plain) ;;
    ubsan)
        dir=build-win-ubsan
        flags=(-DNOTEFLIP_WIN_UBSAN=ON)
        ;;
    *)
        echo "windows.sh: no variant $variant (plain or ubsan)" >&2
        exit 2
        ;;
    esac
    # The prefix for the tests starts while the build runs (the first start
    # takes a while); the end-to-end cases make prefixes of their own.
    export WINEPREFIX=$scratch/prefix-$variant
    (wineboot -i >/dev/null 2>&1 && wineserver -w) &
    boot=$!
    echo "== Windows build ($variant)"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DNOTEFLIP_WIN_ORACLE="$oracle" "${flags[@]}"
    cmake --build "$dir" -j "$jobs"
    wait "$boot"

    # A failing step does not stop the others; the script fails at the end.
    echo "== Windows tests and NOTEFLIP.EXE end to end under Wine ($variant)"
    start_display "$scratch"
    wine_tests "$dir" "$variant" || failed+=("tests $variant")
    stop_display
done

if [[ " ${variants[*]} " == *" plain "* ]]; then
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
fi

if [ ${#failed[@]} -gt 0 ]; then
    echo "== Windows: failed: ${failed[*]}"
    exit 1
fi
