#!/usr/bin/env bash
# The Python package's tests: the package installed by pip from python/ into
# a scratch virtual environment that sees Debian's packages (pybind11,
# pytest, mido, dask), then pytest against the command line in build/.
# Nothing is installed into the system's Python. pytest's exit status 5
# (no tests collected) is a failure here, not a pass.
set -euo pipefail
cd "$(dirname "$0")/../.."
python=${NOTEFLIP_PYTHON:-/usr/bin/python3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Debian's pip from the system's packages, run in the environment, installs
# into the environment (no ensurepip needed).
# A build of its own each time: setuptools does not see a header change.
rm -rf python/build python/noteflip.egg-info
"$python" -m venv --system-site-packages --without-pip "$scratch/venv"
"$scratch/venv/bin/python" -m pip install --no-index --no-build-isolation --no-cache-dir \
    --quiet ./python
status=0
root=$PWD
(cd "$scratch" && NOTEFLIP_CLI=${NOTEFLIP_CLI:-$root/build/noteflip} \
    "$scratch/venv/bin/python" -m pytest -p no:cacheprovider -q "$root/tests/python") ||
    status=$?
if [ "$status" = 5 ]; then
    echo "== pytest collected no tests: a failure"
    exit 1
fi
exit "$status"
