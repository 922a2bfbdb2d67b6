#!/usr/bin/env python3
"""Writes examples/tune.mid: a short format 0 tune that shows what the mirror
does. Channel 1 plays a melody (mirrored around the middle of the keyboard),
channel 7 a bass line (mirrored inside each octave), channel 10 a drum beat
(kept), and the melody's last note bends up a whole tone (mirrored: down)."""
import struct, pathlib

def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)

Q = 96  # ticks per quarter note
events = []  # (tick, bytes)

def note(tick, length, channel, key, velocity=96):
    events.append((tick, bytes([0x90 | channel, key, velocity])))
    events.append((tick + length, bytes([0x80 | channel, key, 64])))

events.append((0, b'\xff\x03\x04Tune'))                # track name
events.append((0, b'\xff\x51\x03\x07\xa1\x20'))        # 120 beats a minute
events.append((0, bytes([0xC0, 0])))                   # channel 1: piano
events.append((0, bytes([0xC6, 32])))                  # channel 7: bass
melody = [60, 62, 64, 65, 67, 65, 64, 62, 60, 64, 67, 72]
for i, key in enumerate(melody):
    note(i * Q, Q - 8, 0, key)
bass = [36, 36, 43, 43, 41, 41, 43, 43, 36, 36, 43, 36]
for i, key in enumerate(bass):
    note(i * Q, Q - 8, 6, key, 80)
for i in range(12):
    note(i * Q, Q // 4, 9, 36 if i % 2 == 0 else 38, 100)
    note(i * Q + Q // 2, Q // 4, 9, 42, 70)
end = len(melody) * Q
# The last note bends up by a whole tone and back.
for step, value in enumerate([8192, 9216, 10240, 12288, 8192]):
    tick = end - Q + step * (Q // 8)
    events.append((tick, bytes([0xE0, value & 0x7F, value >> 7])))
events.append((end + Q, b'\xff\x2f\x00'))

# Sort by tick; at one tick, note-offs before note-ons, and the end last.
def order(e):
    tick, data = e
    kind = 2 if data[:2] == b'\xff\x2f' else (0 if data[0] & 0xF0 == 0x80 else 1)
    return (tick, kind)
events.sort(key=order)

track = bytearray()
last = 0
for tick, data in events:
    track += varlen(tick - last) + data
    last = tick
song = b'MThd' + struct.pack('>IHHH', 6, 0, 1, Q) + b'MTrk' + struct.pack('>I', len(track)) + track
path = pathlib.Path(__file__).with_name('tune.mid')
path.write_bytes(song)
print(path, len(song), 'bytes')
