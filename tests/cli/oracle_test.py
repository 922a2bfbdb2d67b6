#!/usr/bin/python3
"""Checks the program against an independent MIDI reader (mido) on generated
songs: in the first track every note and key pressure is mapped by the default note map and
every pitch bend mirrored; every other message, every tick and every other
track stays as it was. Some songs carry system messages of no data between
their events, and some carry chunks and bytes after their tracks, which the
output keeps byte for byte. Songs come from a fixed seed, so a failure repeats."""
import os
import random
import subprocess
import sys
import tempfile

import mido

noteflip, notemap = sys.argv[1], sys.argv[2]

# The built-in map as the program makes it (an empty text map compiled), so
# that its rows are written in one place; the unit tests check them.
BUILT_IN = subprocess.run([notemap, 'make', os.devnull, '-o', '-'], check=True,
                          capture_output=True).stdout

def default_map(channel, note):
    return BUILT_IN[channel * 128 + note]

def mirror_bend(pitch):  # mido's pitch is the 14-bit value less 8,192
    value = abs(pitch + 8192 - 16384)
    return min(value, 16383) - 8192

def random_track(rng, length):
    track = mido.MidiTrack()
    for _ in range(length):
        kind = rng.choice(['note_on', 'note_off', 'pitchwheel', 'control_change',
                           'program_change', 'polytouch', 'aftertouch', 'text'])
        channel = rng.randrange(16)
        delta = rng.choice([0, 0, 1, 48, 96, 200, 5000])
        if kind in ('note_on', 'note_off'):
            msg = mido.Message(kind, channel=channel, note=rng.randrange(128),
                               velocity=rng.randrange(128), time=delta)
        elif kind == 'pitchwheel':
            msg = mido.Message(kind, channel=channel, pitch=rng.randrange(-8192, 8192), time=delta)
        elif kind == 'control_change':
            msg = mido.Message(kind, channel=channel, control=rng.randrange(120),
                               value=rng.randrange(128), time=delta)
        elif kind == 'program_change':
            msg = mido.Message(kind, channel=channel, program=rng.randrange(128), time=delta)
        elif kind == 'polytouch':
            msg = mido.Message(kind, channel=channel, note=rng.randrange(128),
                               value=rng.randrange(128), time=delta)
        elif kind == 'aftertouch':
            msg = mido.Message(kind, channel=channel, value=rng.randrange(128), time=delta)
        else:
            msg = mido.MetaMessage('text', text='x' * rng.randrange(5), time=delta)
        track.append(msg)
    return track

def varlen(value):
    out = [value & 0x7F]
    while value > 127:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)

# Real-time messages and a tune request: no data bytes. Each is put before an
# event with its own status byte (mido writes no running status), as readers
# take them.
SYSTEM = [0xF6, 0xF8, 0xFA, 0xFB, 0xFC, 0xFE]

def with_system_messages(rng, data):
    """The song's bytes, its tracks written again with system messages put
    between their events."""
    song = mido.MidiFile(file=__import__('io').BytesIO(data))
    out = data[:14]
    for track in song.tracks:
        body = b''
        for msg in track:
            if rng.random() < 0.2:
                body += b'\x00' + bytes([rng.choice(SYSTEM)])
            body += varlen(msg.time) + bytes(msg.bin())
        out += b'MTrk' + len(body).to_bytes(4, 'big') + body
    return out

# Karaoke files carry their lyrics in chunks after the tracks; others carry
# more tracks than the header declares, or a stray byte.
TRAILING = (b'XFIH' + (3).to_bytes(4, 'big') + b'\x01\x02\x03' +
            b'XFKM' + (2).to_bytes(4, 'big') + b'\x90\x3c' +
            b'MTrk' + (8).to_bytes(4, 'big') + b'\x00\x90\x3c\x64\x00\xff\x2f\x00' + b'\x00')

def absolute(track):
    tick, out = 0, []
    for msg in track:
        tick += msg.time
        out.append((tick, msg.copy(time=0)))
    return out

def expected_first(track):
    out = []
    for tick, msg in absolute(track):
        if msg.type in ('note_on', 'note_off', 'polytouch'):
            msg = msg.copy(note=default_map(msg.channel, msg.note))
        elif msg.type == 'pitchwheel':
            msg = msg.copy(pitch=mirror_bend(msg.pitch))
        out.append((tick, msg))
    return out

def main():
    rng = random.Random(20261220)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for song_number in range(40):
            song = mido.MidiFile(type=rng.choice([0, 1]) if song_number else 0, ticks_per_beat=96)
            for _ in range(1 if song.type == 0 else rng.randrange(1, 5)):
                song.tracks.append(random_track(rng, rng.randrange(0, 60)))
            path = os.path.join(folder, 'song%d.mid' % song_number)
            song.save(path)
            data = open(path, 'rb').read()
            if song_number % 3 == 1:
                data = with_system_messages(rng, data)
            if song_number % 3 == 2:
                data += TRAILING
            open(path, 'wb').write(data)
            song = mido.MidiFile(path)  # as written, with its ends of track
            subprocess.run([noteflip, path], check=True, stdin=subprocess.DEVNULL)
            out = mido.MidiFile(path[:-3] + 'MID')
            if song_number % 3 == 2 and not open(path[:-3] + 'MID', 'rb').read().endswith(TRAILING):
                print('song %d: the parts after the tracks were not kept' % song_number)
                failures += 1
            got_first = absolute(out.tracks[0])
            want_first = expected_first(song.tracks[0])
            # The first track now ends where the longest track ends.
            longest = max(sum(m.time for m in t) for t in song.tracks)
            if got_first[:-1] != want_first[:-1] or got_first[-1][0] != longest:
                print('song %d: first track differs' % song_number)
                failures += 1
            for i in range(1, len(song.tracks)):
                if absolute(out.tracks[i]) != absolute(song.tracks[i]):
                    print('song %d: track %d changed' % (song_number, i))
                    failures += 1
    print('%d passed, %d failed' % (40 - min(failures, 40), min(failures, 40)))
    return 1 if failures else 0

sys.exit(main())
