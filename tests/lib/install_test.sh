#!/usr/bin/env bash
# The C library as installed: cmake --install into a scratch prefix, then
# programs built against it through pkg-config. One case per run:
#   install_test.sh SOURCE BUILD CASE [CFLAGS]
# CFLAGS are the build's own that a program linking its objects needs too
# (the sanitizers').
set -u
source_dir=$1
build=$2
case_name=$3
extra_flags=${4:-}
source "$(dirname "$0")/../testing/case_helpers.sh"
export XDG_CONFIG_HOME="$work/config"
prefix="$work/prefix"

install_library() {
  cmake --install "$build" --prefix "$prefix" > install.out 2>&1 || fail "cmake --install: $(cat install.out)"
  pc=$(find "$prefix" -name noteflip.pc)
  [ -n "$pc" ] || fail "no noteflip.pc under the prefix"
  export PKG_CONFIG_PATH=$(dirname "$pc")
}

# The header, both libraries and the pkg-config file; the shared library
# names nothing but the C interface, and needs only the C library (and its
# loader, for the C++ runtime linked in).
case_headers_libraries_and_pkg_config() {
  install_library
  [ -f "$prefix/include/noteflip.h" ] || fail "no include/noteflip.h"
  libdir=$(pkg-config --variable=libdir noteflip)
  [ "$(realpath "$libdir")" = "$(realpath "$(dirname "$pc")/..")" ] || fail "libdir $libdir"
  [ -f "$libdir/libnoteflip.a" ] || fail "no libnoteflip.a in $libdir"
  [ -f "$libdir/libnoteflip.so.0" ] || fail "no libnoteflip.so.0 in $libdir"
  [ "$(pkg-config --modversion noteflip)" = "$(built_version "$build" dotted)" ] ||
    fail "pkg-config version $(pkg-config --modversion noteflip)"
  nm -D --defined-only "$libdir/libnoteflip.so" | awk '{ print $3 }' | grep -v '^noteflip_' > other.txt
  [ -s other.txt ] && fail "the shared library exports more than noteflip_: $(head other.txt)"
  for name in noteflip_flip_to noteflip_flip_file; do
    grep -q "$name" <(nm -D --defined-only "$libdir/libnoteflip.so") || fail "no $name"
  done
  if [ -z "$extra_flags" ]; then
    needed=$(objdump -p "$libdir/libnoteflip.so" | awk '/NEEDED/ { print $2 }' |
      grep -v -e '^libc\.so\.6$' -e '^ld-linux')
    [ -z "$needed" ] || fail "the shared library needs $needed"
  fi
  # The header stands alone in strict C and in C++.
  printf '#include <noteflip.h>\nint main(void) { return noteflip_new() == 0; }\n' > alone.c
  cc -std=c99 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags noteflip) -c alone.c -o alone.o ||
    fail "noteflip.h in C"
  c++ -x c++ -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags noteflip) -c alone.c -o alone.o ||
    fail "noteflip.h in C++"
}

# The README's C example, taken from its own text, built against the
# installed library (shared, then static) flips the example song as
# noteflip does.
case_readme_example() {
  install_library
  awk '/^## The C library/ { section = 1 } section && /^```c$/ { keep = 1; next }
       keep && /^```$/ { exit } keep { print }' "$source_dir/README.md" > flip.c
  [ -s flip.c ] || fail "no \`\`\`c block in README.md's C library section"
  "$build/noteflip" - < "$source_dir/examples/tune.mid" > want.mid 2> /dev/null || fail "noteflip -"
  cc -std=c99 -Wall -Wextra -Werror $extra_flags flip.c $(pkg-config --cflags --libs noteflip) \
    -o flip-shared 2> cc.out || fail "cc: $(cat cc.out)"
  LD_LIBRARY_PATH=$(pkg-config --variable=libdir noteflip) ./flip-shared \
    < "$source_dir/examples/tune.mid" > got.mid || fail "the shared example failed"
  same got.mid want.mid
  cc -std=c99 -Wall -Wextra -Werror $extra_flags flip.c -static-libgcc \
    $(pkg-config --cflags noteflip) "$(pkg-config --variable=libdir noteflip)/libnoteflip.a" \
    $(pkg-config --libs-only-other --libs-only-l --static noteflip | sed 's/-lnoteflip//') \
    -o flip-static 2> cc.out || fail "cc static: $(cat cc.out)"
  ./flip-static < "$source_dir/examples/tune.mid" > got.mid || fail "the static example failed"
  same got.mid want.mid
  # A song that is none is told in the command line's words.
  echo "not a song" | ./flip-static > /dev/null 2> err && fail "no song flipped"
  line_is err "standard input: not a Standard MIDI File (shorter than 25 bytes)"
}

"case_$case_name"
