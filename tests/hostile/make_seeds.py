#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into a folder: the fixtures of
tests/hostile/fuzz_cases (seeds and every finding kept, as commented hex),
and each MIDI file of the project (the example song and any under tests/)
with each choice of options the fuzz target reads ahead of the song.

    make_seeds.py CORPUS_FOLDER"""

import pathlib
import sys

root = pathlib.Path(__file__).resolve().parents[2]


def from_hex(path):
    text = "".join(line.split("#")[0] for line in path.read_text().splitlines())
    return bytes.fromhex("".join(text.split()))


def main():
    corpus = pathlib.Path(sys.argv[1])
    corpus.mkdir(parents=True, exist_ok=True)
    seeds = {}
    for path in sorted((root / "tests" / "hostile" / "fuzz_cases").glob("*.hex")):
        seeds[path.stem] = from_hex(path)
    songs = [root / "examples" / "tune.mid"] + sorted((root / "tests").rglob("*.mid"))
    note_map = bytes(range(127, -1, -1)) * 16  # every channel mirrored: a full 2,048-byte map
    for song in songs:
        data = song.read_bytes()
        name = song.stem
        seeds[name + "-first-track"] = b"\x00" + data
        seeds[name + "-all-tracks"] = b"\x01" + data
        seeds[name + "-note-map"] = b"\x03" + len(note_map).to_bytes(2, "big") + note_map + data
        seeds[name + "-tight-store"] = b"\x04\x80" + data
    for name, data in seeds.items():
        (corpus / name).write_bytes(data)
    print(f"{len(seeds)} seeds in {corpus}")


if __name__ == "__main__":
    main()
