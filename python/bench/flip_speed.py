"""Songs per second, side by side in one run: noteflip.flip in memory, the
whole command line per song (noteflip - through a pipe), and the shortest
mido script that inverts notes (load, change each note, save); then
noteflip.flip on a pool of Python threads; then over files, each saved
durably beside its song: noteflip.flip_file one after the other,
noteflip.flip_files with jobs = processors, and the command line's -j with
as many.

    python3 python/bench/flip_speed.py build/noteflip [SONGS_FOLDER] [--scratch DIR]

Without a folder, 1,000 songs are made with mido from a fixed seed. The
files go to a scratch folder in DIR (the system's temporary folder without
it; /dev/shm leaves out the disk's syncs). A benchmark, not a test: nothing
is asserted."""
import argparse
import io
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import mido

import noteflip


def made_songs(count):
    rng = random.Random(28)
    songs = []
    for _ in range(count):
        song = mido.MidiFile(type=1)
        for _ in range(3):
            track = mido.MidiTrack()
            for _ in range(400):
                track.append(mido.Message("note_on", channel=rng.randrange(16),
                                          note=rng.randrange(128), velocity=rng.randrange(1, 128),
                                          time=rng.choice([0, 24, 96])))
            song.tracks.append(track)
        out = io.BytesIO()
        song.save(file=out)
        songs.append(out.getvalue())
    return songs


def mido_invert(data):
    song = mido.MidiFile(file=io.BytesIO(data))
    for message in song.tracks[0]:
        if message.type in ("note_on", "note_off"):
            message.note = 127 - message.note
    out = io.BytesIO()
    song.save(file=out)
    return out.getvalue()


def rate(label, count, run, setup=None, repeat=3):
    """The best of repeat runs, each after setup: the machine may be shared."""
    best = float("inf")
    for _ in range(repeat):
        if setup:
            setup()
        started = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - started)
    print(f"{label:<40} {count / best:10.0f} songs/s")


def written(folder, songs):
    """The songs as files in a fresh folder, no output beside them yet."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    paths = []
    for n, song in enumerate(songs):
        path = folder / f"s{n:04}.mid"
        path.write_bytes(song)
        paths.append(str(path))
    return paths


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("songs", nargs="?")
    parser.add_argument("--scratch")
    arguments = parser.parse_args()
    cli = arguments.cli
    if arguments.songs:
        songs = [p.read_bytes() for p in sorted(Path(arguments.songs).glob("*.mid"))]
    else:
        songs = made_songs(1000)
    print(f"{len(songs)} songs, {sum(map(len, songs)) // len(songs)} bytes each on average")
    rate("noteflip.flip", len(songs), lambda: [noteflip.flip(s) for s in songs])
    rate("command line, noteflip - per song", len(songs),
         lambda: [subprocess.run([cli, "-q", "-"], input=s, capture_output=True) for s in songs],
         repeat=1)
    rate("mido script", len(songs), lambda: [mido_invert(s) for s in songs], repeat=1)
    jobs = os.cpu_count() or 1
    with ThreadPoolExecutor(jobs) as pool:
        rate(f"noteflip.flip on {jobs} Python threads", len(songs),
             lambda: list(pool.map(noteflip.flip, songs)))
    with tempfile.TemporaryDirectory(dir=arguments.scratch) as scratch:
        folder = Path(scratch) / "songs"
        paths = written(folder, songs)
        fresh = lambda: written(folder, songs)  # noqa: E731
        rate("noteflip.flip_file, one at a time", len(songs),
             lambda: [noteflip.flip_file(path) for path in paths], fresh)
        rate(f"noteflip.flip_files, jobs={jobs}", len(songs),
             lambda: noteflip.flip_files(paths, jobs=jobs), fresh)
        workers = min(jobs, 64)
        rate(f"command line -j {workers} over files", len(songs),
             lambda: subprocess.run([cli, "-q", f"-j{workers}", *paths], check=False), fresh)


if __name__ == "__main__":
    main()
