"""Songs for the tests: small hand-made ones that reach the flip's corners,
the repository's example, and mido-made ones from a fixed seed."""
import io
import random
from pathlib import Path

import mido

ROOT = Path(__file__).resolve().parents[2]


def _chunk(kind: bytes, body: bytes) -> bytes:
    return kind + len(body).to_bytes(4, "big") + body


def _song(*tracks: bytes, format_: int = 1, extra: bytes = b"") -> bytes:
    header = format_.to_bytes(2, "big") + len(tracks).to_bytes(2, "big") + (96).to_bytes(2, "big")
    return _chunk(b"MThd", header) + b"".join(_chunk(b"MTrk", t) for t in tracks) + extra


END = bytes.fromhex("00 ff 2f 00")

HAND_MADE = {
    # Format 0: a note on and off in running status, a bend on channel 1.
    "running-status": _song(bytes.fromhex("00 90 3c 40  60 3c 00  00 e0 00 60  00 40 00") + END,
                            format_=0),
    # A drum channel (10) the built-in map keeps, a channel-7 note mirrored in its octave.
    "drums-and-octave": _song(bytes.fromhex("00 99 24 64  30 89 24 00  00 96 43 50  30 86 43 00")
                              + END),
    # Notes in the second track, which only -a flips; a tempo and a text event first.
    "second-track": _song(bytes.fromhex("00 ff 51 03 07 a1 20  00 ff 01 02 68 69") + END,
                          bytes.fromhex("00 91 40 40  60 81 40 00  00 e1 7f 7f") + END),
    # A sysex and an unknown chunk after the tracks, kept byte for byte.
    "sysex-and-chunk": _song(bytes.fromhex("00 f0 03 7e 09 f7  00 92 30 40  30 92 30 00") + END,
                             extra=_chunk(b"XTRA", b"\x01\x02\x03")),
    # An MPE lower zone of 3 members configured on channel 1 (RPN 6), then notes on
    # its master and on member channel 2: the members play the master's row.
    "mpe-zone": _song(bytes.fromhex("00 b0 65 00  00 b0 64 06  00 b0 06 03  00 90 3c 40"
                                    "  00 91 40 40  60 81 40 00  00 80 3c 00") + END),
}

# A track whose last event runs past its length: flipped in part.
PARTIAL = _song(bytes.fromhex("00 90 3c 40  60 3c 00  00 ff 01 40 68"))

BAD_SONGS = {
    "empty": b"",
    "text": b"this is not a song at all, only words",
    "no-tracks-promised": _chunk(b"MThd", bytes.fromhex("0001 0002 0060")),
    "chunk-too-long": b"MThd" + (1 << 30).to_bytes(4, "big") + bytes(40),
}


def _random_song(seed: int) -> bytes:
    rng = random.Random(seed)
    song = mido.MidiFile(type=1, ticks_per_beat=rng.choice([96, 480]))
    for _ in range(rng.randint(1, 3)):
        track = mido.MidiTrack()
        for _ in range(rng.randint(0, 60)):
            kind = rng.choice(["note_on", "note_off", "pitchwheel", "control_change",
                               "polytouch", "program_change"])
            channel = rng.randrange(16)
            time = rng.choice([0, 0, 1, 48, 500])
            if kind in ("note_on", "note_off"):
                track.append(mido.Message(kind, channel=channel, note=rng.randrange(128),
                                          velocity=rng.randrange(128), time=time))
            elif kind == "pitchwheel":
                track.append(mido.Message(kind, channel=channel,
                                          pitch=rng.randrange(-8192, 8192), time=time))
            elif kind == "polytouch":
                track.append(mido.Message(kind, channel=channel, note=rng.randrange(128),
                                          value=rng.randrange(128), time=time))
            elif kind == "control_change":
                track.append(mido.Message(kind, channel=channel, control=rng.randrange(120),
                                          value=rng.randrange(128), time=time))
            else:
                track.append(mido.Message(kind, channel=channel, program=rng.randrange(128),
                                          time=time))
        song.tracks.append(track)
    out = io.BytesIO()
    song.save(file=out)
    return out.getvalue()


def all_songs() -> dict:
    songs = dict(HAND_MADE)
    for path in sorted((ROOT / "examples").glob("*.mid")):
        songs[path.name] = path.read_bytes()
    for seed in range(12):
        songs[f"random-{seed}"] = _random_song(seed)
    return songs


def example_maps() -> list:
    return sorted((ROOT / "examples" / "maps").glob("*.txt"))
