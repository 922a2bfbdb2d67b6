#!/usr/bin/env python3
"""The Windows package's readmes: both languages, the line ends Notepad reads,
and every option of the programs in readme.htm's lists.

Usage: readme_test.py SOURCE_DIR PACKAGE_DIR
PACKAGE_DIR holds readme.htm and readme.txt as the package has them.
"""
import re
import sys

source, package = sys.argv[1], sys.argv[2]
failures = []


def fail(text):
    failures.append(text)


def read(path):
    return open(path, "rb").read()


# The command line's options, from its own table of them.
words = open(source + "/shell/shell_words.cpp", encoding="utf-8").read()
table = words[words.index("const option kCliLongOptions[]"):]
table = table[:table.index("};")]
long_options = re.findall(r'\{"([a-z-]+)",', table)
short_options = re.search(r'kCliShortOptions\[\] = "([^"]*)"', words).group(1).replace(":", "")
if len(long_options) < 10 or len(short_options) < 8:
    fail("the option table was not read: %s %s" % (long_options, short_options))

htm = read(package + "/readme.htm").decode("utf-8")
for name in long_options:
    if "--" + name not in htm:
        fail("readme.htm does not name --" + name)
for letter in short_options:
    if "-%s, --" % letter not in htm:
        fail("readme.htm does not name -" + letter)
for word in ("make MAP.txt", "show [FILE]", "check MAP.txt", "--version", "-y"):
    if word not in htm:
        fail("readme.htm does not name notemap's " + word)

for name in ("readme.htm", "readme.txt"):
    data = read(package + "/" + name)
    bare = data.replace(b"\r\n", b"").count(b"\n")
    if bare or data.count(b"\r\n") < 10:
        fail("%s: %d line ends without CR" % (name, bare))
    text = data.decode("utf-8-sig")
    if "日本語" not in text or "反転" not in text:
        fail(name + " has no Japanese part")
    # Japanese text takes full-width punctuation: no half-width colon or
    # question mark beside a full-width character.
    for match in re.finditer(r"[\u3000-\u9fff\uff00-\uffef][:?] |[:?] ?[\u3040-\u30ff\u4e00-\u9fff]", text):
        fail("%s: half-width punctuation in Japanese: %r" % (name, match.group(0)))
# Notepad on older Windows guesses a text's encoding; the mark makes it UTF-8.
if not read(package + "/readme.txt").startswith(b"\xef\xbb\xbf"):
    fail("readme.txt does not start with the UTF-8 mark")

texts = open(source + "/win/win32_texts.cpp", encoding="utf-8").read()
japanese = texts[texts.index("kJapanese[WindowsTextCount]"):]
for match in re.finditer(r"[\u3000-\u9fff\uff00-\uffef][:?]|[:?] ?[\u3040-\u30ff\u4e00-\u9fff]", japanese):
    fail("win32_texts.cpp: half-width punctuation in Japanese: %r" % match.group(0))

for text in failures:
    print("FAIL " + text)
print("%d problems" % len(failures))
sys.exit(1 if failures else 0)
