#!/usr/bin/env bash
# Installs what building and testing NOTEFLIP needs on Debian 12, from
# Debian's packages: the Linux build and its tests, the Windows cross build
# and Wine to run it, the fuzzer's clang, JACK for noteflip-live and its
# tests (a private server with the dummy backend), the DISTRHO Plugin
# Framework and liblilv for the plugins and their hosts (MinGW-w64 x86_64 for
# the Windows plugins), desktop-file-utils for the desktop entry's check,
# and emscripten and chromium for the page. Safe to run again.
#
#   --linux-only  the Linux build and its tests only
#   --ardour      also Debian's Ardour (70 packages, 80 MB to fetch, 226 MB on
#                 disk), for tests/daw/ardour_try.sh; CI does not need it
set -euo pipefail
# .ci/run sets the machine up once for all its lanes, which then run side by
# side: none of them may start apt again.
[ "${NOTEFLIP_SETUP_DONE:-}" = 1 ] && exit 0

linux_packages=(cmake g++ make googletest libgtest-dev libbenchmark-dev python3 midicsv
  python3-mido valgrind clang libclang-rt-14-dev
  pkg-config jackd2 libjack-jackd2-dev python3-jack-client mandoc lintian dpkg-dev file gzip
  dpf-source lv2-dev liblilv-dev lilv-utils jalv desktop-file-utils)
# The batch's tests count the files a run opens.
linux_packages+=(strace)
# The Python package (python/): built by pip from the tree, tested with pytest.
linux_packages+=(python3-dev python3-setuptools python3-pip python3-pybind11 python3-pytest python3-dask python3-distributed)
# The page and the npm package: the WebAssembly build and the browser its
# tests drive. npm comes with the Node used here; a machine without one gets
# Debian's.
web_packages=(emscripten node-acorn chromium)
windows_packages=(g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 xvfb xdotool
  locales fonts-ipafont-gothic imagemagick x11-apps zip xauth fonts-wine)
# The Windows plugins and their test hosts are 64-bit programs: wine64 runs them.
windows_packages+=(wine64)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

linux_only=0
with_ardour=0
for arg in "$@"; do
  case $arg in
    --linux-only) linux_only=1 ;;
    --ardour) with_ardour=1 ;;
    *) echo "setup.sh: unknown option $arg (--linux-only, --ardour)" >&2; exit 2 ;;
  esac
done

want=("${linux_packages[@]}")
# The DAW the plugins are tried in by tests/daw/ardour_try.sh, with its Lua
# session tool; not in CI's set.
[ "$with_ardour" = 1 ] && want+=(ardour)
if [ "$linux_only" = 0 ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || sudo_ dpkg --add-architecture i386
  want+=("${windows_packages[@]}" "${web_packages[@]}")
  command -v npm >/dev/null 2>&1 || want+=(npm)
fi
todo=$(missing "${want[@]}")
if [ -n "$todo" ]; then
  sudo_ apt-get update -q
  # With their recommended packages: Wine and Xvfb need some of them (fonts,
  # xauth) to run, and this is the set the tests are known to pass with.
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -q $todo
fi

if [ "$linux_only" = 0 ]; then
  # Wine's window titles and system language follow the locale.
  for loc in en_US.UTF-8 ja_JP.UTF-8; do
    if ! locale -a 2>/dev/null | grep -qi "^${loc%.UTF-8}.utf8$"; then
      sudo_ sed -i "s/^# *\(${loc} UTF-8\)/\1/" /etc/locale.gen
      grep -q "^${loc} UTF-8" /etc/locale.gen || echo "${loc} UTF-8" | sudo_ tee -a /etc/locale.gen >/dev/null
      need_gen=1
    fi
  done
  if [ "${need_gen:-0}" = 1 ]; then sudo_ locale-gen; fi
fi
