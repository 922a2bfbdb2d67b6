#!/usr/bin/env bash
# The programs as installed: cmake --install's tree, the Debian package, the
# manual pages and the bash completions. One case per run:
#   install_test.sh SOURCE BUILD CASE
set -u
source_dir=$1
build=$2
case_name=$3
source "$(dirname "$0")/../testing/case_helpers.sh"
export XDG_CONFIG_HOME="$work/config"
tune="$source_dir/examples/tune.mid"

# The installed programs flip the example song as the built one does, and
# find their documentation.
check_programs() {
  local root=$1 prefix=$2
  cp "$tune" tune.mid
  "$root$prefix/bin/noteflip" -y tune.mid 2> err < /dev/null || fail "installed noteflip: $(cat err)"
  cp "$tune" built.mid
  "$build/noteflip" -y built.mid 2>/dev/null < /dev/null || fail "built noteflip"
  same tune.MID built.MID
  grep -qxF 'tune.mid -> tune.MID: track 1 mirrored (48 notes, 5 bends)' err || fail "$(cat err)"
  "$root$prefix/bin/notemap" check "$root$prefix/share/doc/noteflip/examples/maps/drum-remap.txt" \
    > out || fail "installed notemap: $(cat out)"
  "$root$prefix/bin/noteflip" --readme > out || fail "--readme"
  grep -qF "$(realpath "$root$prefix/share/doc/noteflip")/README.md" out || fail "readme: $(cat out)"
}

installed_files() {
  local prefix=$1
  for file in bin/noteflip bin/notemap share/man/man1/noteflip.1.gz share/man/man1/notemap.1.gz \
      share/bash-completion/completions/noteflip share/bash-completion/completions/notemap \
      share/doc/noteflip/README.md share/doc/noteflip/readme.htm share/doc/noteflip/docs/note-maps.md share/doc/noteflip/docs/command-line.md \
      share/doc/noteflip/examples/maps/drum-remap.txt share/doc/noteflip/copyright \
      bin/noteflip-open share/man/man1/noteflip-open.1.gz share/applications/noteflip.desktop \
      share/icons/hicolor/48x48/apps/noteflip.png; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
  done
}

case_installed_tree() {
  cmake --install "$build" --prefix "$work/prefix" > /dev/null || fail "cmake --install"
  installed_files "$work/prefix"
  check_programs "" "$work/prefix"
  # The installed manual pages read as pages.
  for page in noteflip notemap; do
    zcat "$work/prefix/share/man/man1/$page.1.gz" | mandoc -T ascii | sed "s/.\x08//g" > page.txt \
      || fail "$page.1"
    grep -q 'EXIT STATUS' page.txt || fail "$page.1 renders without its sections"
  done
}

case_debian_package() {
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > cpack.out 2>&1 \
    || fail "cpack: $(cat cpack.out)"
  deb="$work/package/noteflip_$(built_version "$build")_amd64.deb"
  [ -f "$deb" ] || fail "no $deb: $(ls "$work/package")"
  # The C library is the one dependency: libstdc++ is linked in.
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends =~ ^libc6(\ \(>=\ [0-9.]+\))?$ ]] || fail "Depends: $depends"
  dpkg -x "$deb" root || fail "dpkg -x"
  installed_files root/usr
  check_programs root /usr
  lintian --no-tag-display-limit "$deb" > lintian.out 2>&1; status=$?
  grep -q '^E: ' lintian.out && fail "lintian: $(cat lintian.out)"
  [ "$status" = 0 ] || fail "lintian exit $status: $(cat lintian.out)"
  check_live_package
}

# Where noteflip-live is built it comes as a package of its own, so that the
# file programs never pull JACK in.
check_live_package() {
  local version
  version=$(built_version "$build")
  local live="$work/package/noteflip-live_${version}_amd64.deb"
  [ -f "$build/noteflip-live" ] || return 0
  [ -f "$live" ] || fail "no $live: $(ls "$work/package")"
  depends=$(dpkg-deb -f "$live" Depends)
  [[ $depends == "noteflip (= $version), "*libjack* ]] || fail "noteflip-live Depends: $depends"
  dpkg -x "$live" root || fail "dpkg -x noteflip-live"
  [ -f root/usr/share/man/man1/noteflip-live.1.gz ] || fail "no noteflip-live manual page"
  root/usr/bin/noteflip-live --help | grep -q '^Usage: noteflip-live' || fail "noteflip-live --help"
  lintian --no-tag-display-limit "$live" > lintian.out 2>&1 || fail "lintian: $(cat lintian.out)"
  grep -q '^E: ' lintian.out && fail "lintian: $(cat lintian.out)"
  return 0
}

case_manual_pages_lint() {
  mandoc -T lint -W warning "$source_dir/cli/noteflip.1" "$source_dir/notemap/notemap.1" \
    "$source_dir/desktop/noteflip-open.1" > lint.out \
    || fail "mandoc: $(cat lint.out)"
}

# Every long option that --help names is in the manual page and in the
# completion, and the other way round, so that the three agree.
case_help_page_and_completion_agree() {
  for program in noteflip notemap; do
    folder=cli; [ $program = notemap ] && folder=notemap
    "$build/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u > help.txt
    sed 's/\\-/-/g' "$source_dir/$folder/$program.1" | grep -o -- '--[a-z][a-z-]*' | sort -u > page.txt
    grep -o -- '--[a-z][a-z-]*' "$source_dir/$folder/$program.bash" | sort -u > completion.txt
    cmp -s help.txt page.txt || fail "$program: --help and the page differ: $(diff help.txt page.txt)"
    cmp -s help.txt completion.txt \
      || fail "$program: --help and the completion differ: $(diff help.txt completion.txt)"
  done
}

# What the completions offer: a table of command lines, the word completed
# last, and the offers, in order.
case_completions() {
  touch a.mid b.MID c.txt d.kar e.dat; mkdir sub
  while IFS='|' read -r script words want; do
    got=$(bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
                   "_${COMP_WORDS[0]}"; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
          _ "$source_dir/$script" $words "")
    [ "$got" = "$want" ] || fail "$words: offered '$got', wanted '$want'"
  done <<'TABLE'
cli/noteflip.bash|noteflip|a.mid b.MID sub 
cli/noteflip.bash|noteflip -m|c.txt e.dat sub 
cli/noteflip.bash|noteflip --bends =|follow keep mirror 
cli/noteflip.bash|noteflip --mpe =|auto lower off upper 
notemap/notemap.bash|notemap|--help --version check make show 
notemap/notemap.bash|notemap make|c.txt sub 
notemap/notemap.bash|notemap show|c.txt e.dat sub 
TABLE
}

# The files that must carry the version as text (the npm packages, the manual
# pages, the change log, the Windows readme) carry the one project() declares.
case_version_everywhere() {
  local version dotted
  version=$(built_version "$build")
  dotted=$(built_version "$build" dotted)
  for file in npm/package.json web/package.json web/package-lock.json; do
    python3 - "$source_dir/$file" "$dotted" <<'PY' || fail "$file"
import json, sys
data = json.load(open(sys.argv[1]))
# A lock file names the package again, as its entry "".
found = [data["version"]] + [p["version"] for where, p in data.get("packages", {}).items()
                             if where == ""]
if found != [sys.argv[2]] * len(found):
    sys.exit("%s carries %s, not %s" % (sys.argv[1], found, sys.argv[2]))
PY
  done
  for page in cli/noteflip.1 notemap/notemap.1 live/noteflip-live.1 desktop/noteflip-open.1; do
    head -1 "$source_dir/$page" | grep -qF " \"noteflip $version\" " ||
      fail "$page: $(head -1 "$source_dir/$page")"
  done
  head -1 "$source_dir/cmake/changelog" | grep -q "^noteflip ($version) " || fail "changelog"
  grep -qF "<title>NOTEFLIP $version</title>" "$source_dir/res/readme.htm" || fail "readme.htm"
  check_documentation_links "$version"
}

# The README is the way in: each docs/ page it links is there, every page in
# docs/ is linked from it, each relative link in them reaches a file (and the
# heading its #anchor names), and a version they write down is the built one.
check_documentation_links() {
  python3 - "$source_dir" "$1" <<'PY' || fail "documentation links"
import os, re, sys
root, version = sys.argv[1], sys.argv[2]
problems = []

def anchors(path):
    found, fence = set(), False
    for line in open(path, encoding="utf-8"):
        if line.startswith("```"):
            fence = not fence
        elif not fence and line.startswith("#"):
            # The anchor a Markdown viewer makes of a heading.
            text = line.lstrip("#").strip().lower()
            found.add(re.sub(r"[^\w\- ]", "", text).replace(" ", "-"))
    return found

def links(path):
    text = re.sub(r"```.*?```", "", open(path, encoding="utf-8").read(), flags=re.S)
    return re.findall(r"\]\(([^)\s]+)\)", text)

def check(page):
    where, targets = os.path.relpath(page, root), []
    for link in links(page):
        if re.match(r"[a-z]+:", link):
            continue
        target, _, anchor = link.partition("#")
        target = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
        if not os.path.exists(target):
            problems.append("%s: %s reaches no file" % (where, link))
        elif anchor and target.endswith(".md") and anchor not in anchors(target):
            problems.append("%s: %s names no heading" % (where, link))
        targets.append(target)
    text = open(page, encoding="utf-8").read()
    for found in re.findall(r"\b(?:noteflip|NOTEFLIP)[-_ ](\d+\.\d+)\b", text):
        if found != version:
            problems.append("%s: version %s, not %s" % (where, found, version))
    return targets

docs = os.path.join(root, "docs")
pages = sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
from_readme = check(os.path.join(root, "README.md"))
for page in pages:
    check(page)
    if page not in from_readme:
        problems.append("README.md: no link to docs/%s" % os.path.basename(page))
if problems:
    sys.exit("\n".join(problems))
PY
}

"case_$case_name"
