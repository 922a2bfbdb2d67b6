#!/usr/bin/env bash
# The Python package's tests: the package installed by pip from python/ into
# a scratch virtual environment that sees Debian's packages (pybind11,
# pytest, mido, dask), then pytest against the command line in build/.
# Nothing is installed into the system's Python. pytest's exit status 5
# (no tests collected) is a failure here, not a pass. NOTEFLIP_SANITIZE=1
# builds the extension with AddressSanitizer and UBSan and runs Python with
# their runtimes preloaded (Python's own leaks are not counted).
set -euo pipefail
cd "$(dirname "$0")/../.."
python=${NOTEFLIP_PYTHON:-/usr/bin/python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A build of its own each time: setuptools does not see a header change.
rm -rf python/build python/noteflip.egg-info
# Debian's pip from the system's packages, run in the environment, installs
# into the environment (no ensurepip needed).
"$python" -m venv --system-site-packages --without-pip "$scratch/venv"
preload=
if [ "${NOTEFLIP_SANITIZE:-}" = 1 ]; then
    export CFLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer"
    export LDFLAGS="-fsanitize=address,undefined"
    export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    preload="$(gcc -print-file-name=libasan.so):$(gcc -print-file-name=libubsan.so)"
fi
"$scratch/venv/bin/python" -m pip install --no-index --no-build-isolation --no-cache-dir \
    --quiet ./python
status=0
root=$PWD
(cd "$scratch" && LD_PRELOAD=$preload NOTEFLIP_CLI=${NOTEFLIP_CLI:-$root/build/noteflip} \
    "$scratch/venv/bin/python" -m pytest -p no:cacheprovider -q "$root/tests/python") ||
    status=$?
if [ "$status" = 5 ]; then
    echo "== pytest collected no tests: a failure"
    exit 1
fi
exit "$status"
