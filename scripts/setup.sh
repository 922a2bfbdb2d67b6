#!/usr/bin/env bash
# Installs what building and testing NOTEFLIP needs on Debian 12, from
# Debian's packages: the Linux build and its tests, the Windows cross build
# and Wine to run it, and the fuzzer's clang. Safe to run again.
set -euo pipefail

linux_packages=(cmake g++ make googletest libgtest-dev libbenchmark-dev python3 midicsv
  python3-mido valgrind clang libclang-rt-14-dev mandoc lintian dpkg-dev file gzip)
windows_packages=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 xvfb xdotool
  locales fonts-ipafont-gothic imagemagick x11-apps zip xauth fonts-wine)

missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

want=("${linux_packages[@]}")
if [ "${1:-}" != "--linux-only" ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || sudo_ dpkg --add-architecture i386
  want+=("${windows_packages[@]}")
fi
todo=$(missing "${want[@]}")
if [ -n "$todo" ]; then
  sudo_ apt-get update -q
  # With their recommended packages: Wine and Xvfb need some of them (fonts,
  # xauth) to run, and this is the set the tests are known to pass with.
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive sudo_ apt-get install -y -q $todo
fi

if [ "${1:-}" != "--linux-only" ]; then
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
