"""Songs per second, side by side in one run: noteflip.flip in memory, the
whole command line per song (noteflip - through a pipe), and the shortest
mido script that inverts notes (load, change each note, save); then
noteflip.flip on threads against the command line's -j over files.

    python3 python/bench/flip_speed.py build/noteflip [SONGS_FOLDER]

Without a folder, 1,000 songs are made with mido from a fixed seed (a
benchmark, not a test: nothing is asserted)."""
import io
import os
import random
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


def rate(label, count, run):
    started = time.perf_counter()
    run()
    seconds = time.perf_counter() - started
    print(f"{label:<34} {count / seconds:10.0f} songs/s")


def main():
    cli = sys.argv[1]
    if len(sys.argv) > 2:
        songs = [p.read_bytes() for p in sorted(Path(sys.argv[2]).glob("*.mid"))]
    else:
        songs = made_songs(1000)
    print(f"{len(songs)} songs, {sum(map(len, songs)) // len(songs)} bytes each on average")
    rate("noteflip.flip", len(songs), lambda: [noteflip.flip(s) for s in songs])
    rate("command line, noteflip - per song", len(songs),
         lambda: [subprocess.run([cli, "-q", "-"], input=s, capture_output=True) for s in songs])
    rate("mido script", len(songs), lambda: [mido_invert(s) for s in songs])
    jobs = os.cpu_count() or 1
    with ThreadPoolExecutor(jobs) as pool:
        rate(f"noteflip.flip on {jobs} threads", len(songs),
             lambda: list(pool.map(noteflip.flip, songs)))
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for n, song in enumerate(songs):
            path = Path(folder) / f"s{n:04}.mid"
            path.write_bytes(song)
            paths.append(str(path))
        rate(f"command line -j {min(jobs, 64)} -y over files", len(songs),
             lambda: subprocess.run([cli, "-q", "-y", f"-j{min(jobs, 64)}", *paths], check=False))


if __name__ == "__main__":
    main()
