#!/usr/bin/env python3
"""noteflip-live end to end, against a running JACK server.

usage: live_e2e.py BUILD_DIR  (JACK_DEFAULT_SERVER names the server to use;
.ci/live.sh starts a private one with the dummy backend)

A sender client plays known cycles of events into noteflip:in and a recorder
client takes what comes out of noteflip:out, each event with the frame time
of its cycle and its offset in it, so that "the same cycle, the same frame,
the same order" is checked exactly. Two clients, not one: one client both
feeding and reading the filter would close a loop in the graph and get the
output a cycle late.
"""
import collections
import errno
import functools
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import jack

BUILD = None
PROGRAM = None
NOTEMAP = None
SERVER = os.environ.get("JACK_DEFAULT_SERVER", "")
WAIT = 10.0  # seconds: a bound on every wait, never a measurement


@functools.cache
def built_in_map():
    """The built-in map's 4,096 bytes as the program makes them: an empty text
    map compiled by notemap."""
    made = subprocess.run([NOTEMAP, "make", os.devnull, "-o", "-"], check=True,
                          capture_output=True)
    return made.stdout


def built_in_key(channel, n):
    return built_in_map()[channel * 128 + n]


def mirrored_bend(lsb, msb):
    value = min(16384 - (lsb | msb << 7), 16383)
    return value & 0x7F, value >> 7


class Keyboard:
    """A JACK client of this process with one MIDI output, "NAME:send", that
    plays one queued batch a cycle."""

    def __init__(self, name):
        self.batches = collections.deque()  # cycles still to send: [(offset, bytes)]
        self.sent = []  # (frame time, [(offset, bytes)]) as sent
        self.client = jack.Client(name, no_start_server=True)
        self.out = self.client.midi_outports.register("send")
        self.client.set_process_callback(self._send)
        self.client.activate()

    def _send(self, frames):
        self.out.clear_buffer()
        if not self.batches:
            return
        batch = self.batches.popleft()
        for offset, data in batch:
            self.out.write_midi_event(offset, data)
        self.sent.append((self.client.last_frame_time, batch))

    def close(self):
        self.client.deactivate()
        self.client.close()


class Rig:
    """The sender and the recorder, two JACK clients of this process."""

    def __init__(self):
        self.received = []  # (frame time, offset, bytes)
        self.cycles = 0
        self.keyboard = Keyboard("nf-send")
        self.recorder = jack.Client("nf-recv", no_start_server=True)
        self.inp = self.recorder.midi_inports.register("recv")
        self.recorder.set_process_callback(self._record)
        self.recorder.activate()

    def _record(self, frames):
        now = self.recorder.last_frame_time
        for offset, data in self.inp.incoming_midi_events():
            self.received.append((now, offset, bytes(data)))
        self.cycles += 1

    def wait_cycles(self, count):
        target = self.cycles + count
        deadline = time.monotonic() + WAIT
        while self.cycles < target and time.monotonic() < deadline:
            time.sleep(0.005)

    def play(self, batches, keyboard=None):
        """Sends each batch in a cycle of its own; returns [(sent, got)] per batch."""
        keyboard = keyboard or self.keyboard
        first = len(keyboard.sent)
        keyboard.batches.extend(batches)
        deadline = time.monotonic() + WAIT
        while keyboard.batches and time.monotonic() < deadline:
            time.sleep(0.005)
        self.wait_cycles(3)
        pairs = []
        for when, batch in keyboard.sent[first:]:
            got = [(o, d) for t, o, d in self.received if t == when]
            pairs.append((batch, got))
        return pairs

    def since(self, mark):
        """What came out since len(received) was mark: [(offset, bytes)]."""
        return [(o, d) for _, o, d in self.received[mark:]]

    def close(self):
        self.keyboard.close()
        self.recorder.deactivate()
        self.recorder.close()


class Filter:
    """noteflip-live as a process, its standard error gathered line by line."""

    def __init__(self, *args, name="noteflip", env=None, wait=True):
        self.lines = []
        self.proc = subprocess.Popen([PROGRAM, "--name", name, *args], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                     env=env)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        if wait:
            self.wait_for("running as")

    def _read(self):
        with self.proc.stderr:
            for line in self.proc.stderr:
                self.lines.append(line.rstrip("\n"))

    def wait_for(self, text, after=0):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if any(text in line for line in self.lines[after:]):
                return
            if self.proc.poll() is not None:
                self.reader.join(WAIT)
                break
            time.sleep(0.005)
        raise AssertionError(f"no line with {text!r}: {self.lines}")

    def reload(self, expect):
        seen = len(self.lines)
        self.proc.send_signal(signal.SIGHUP)
        self.wait_for(expect, seen)

    def stop(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)
        code = self.proc.wait(WAIT)
        self.reader.join(WAIT)
        return code


def wired(rig, *args, env=None):
    """The filter between the rig's two ports, connected by its own --in and
    --out; the connections are in the graph from the cycle after next."""
    f = Filter("--in", "nf-send:send", "--out", "nf-recv:recv", *args, env=env)
    rig.wait_cycles(2)
    return f


def user_map_place(folder):
    """An environment whose user's NOTEMAP.DAT is in folder, and its path."""
    os.makedirs(os.path.join(folder, "noteflip"), exist_ok=True)
    return ({**os.environ, "XDG_CONFIG_HOME": folder},
            os.path.join(folder, "noteflip", "NOTEMAP.DAT"))


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def write_map(folder, text):
    path = os.path.join(folder, "live.txt")
    with open(path, "w") as f:
        f.write(text)
    return path


def compiled(folder, path):
    """The map's 4,096 bytes as notemap makes them."""
    out = os.path.join(folder, "live.dat")
    subprocess.run([NOTEMAP, "make", path, "-o", out, "-y"], check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def every_key(key_of):
    """A note-on and a note-off for every key of every channel, 32 keys a cycle,
    several events on one frame; and the events expected back."""
    batches, expected = [], []
    for c in range(16):
        for start in range(0, 128, 32):
            sent, want = [], []
            for i, n in enumerate(range(start, start + 32)):
                offset = 3 * i  # frames 0, 3, 6, ...: two events on each
                k = key_of(c, n)
                sent += [(offset, bytes([0x90 | c, n, 100])), (offset, bytes([0x80 | c, n, 64]))]
                want += [(offset, bytes([0x90 | c, k, 100])), (offset, bytes([0x80 | c, k, 64]))]
            batches.append(sent)
            expected.append(want)
    return batches, expected


SYSEX = bytes([0xF0, 0x7E, 0x7F, 0x09, 0x01] + [i % 128 for i in range(700)] + [0xF7])

# One cycle of everything that is not a note, with notes among it:
# (offset, bytes sent, bytes back under --bends=mirror, keep, follow), None
# for the bytes sent.
CHOICES = ("mirror", "keep", "follow")
MIXED = [
    (0, b"\xfa", (None, None, None)),          # start
    (0, b"\xf8", (None, None, None)),          # clock, same frame, after it
    (1, b"\xb0\x07\x64", (None, None, None)),  # volume
    (1, b"\xc0\x05", (None, None, None)),      # program
    (2, b"\xd0\x30", (None, None, None)),      # channel pressure
    (2, b"\xf2\x10\x20", (None, None, None)),  # song position
    (3, SYSEX, (None, None, None)),            # 706 bytes
    (3, b"\x90\x3c\x64", (b"\x90\x43\x64",) * 3),
    (4, b"\xa0\x3c\x20", (b"\xa0\x43\x20",) * 3),  # key pressure follows its note
    (9, b"\xe0\x00\x60", (b"\xe0\x00\x20", None, b"\xe0\x00\x20")),  # 12,288 to 4,096
    (9, b"\xe9\x00\x60", (b"\xe9\x00\x20", None, None)),  # the drums' row is kept
    (10, b"\x80\x3c\x40", (b"\x80\x43\x40",) * 3),
    (200, b"\xfc", (None, None, None)),        # stop
]


class Live(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rig = Rig()

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="noteflip-live-")

    def assertCyclesEqual(self, pairs, expected):
        self.assertEqual(len(pairs), len(expected))
        for i, ((sent, got), want) in enumerate(zip(pairs, expected)):
            self.assertEqual(got, want, f"cycle {i}")

    def test_every_key_of_the_built_in_map_in_its_own_cycle_and_frame(self):
        f = wired(self.rig)
        try:
            batches, expected = every_key(built_in_key)
            self.assertCyclesEqual(self.rig.play(batches), expected)
        finally:
            self.assertEqual(f.stop(), 0)

    def test_every_key_of_a_text_map(self):
        path = write_map(self.folder, "1-4: negative G\n5: transpose -5\n"
                                      "6-9: scale-mirror D dorian D4\n"
                                      "10: map 36=38 38=36 42=46\n11-16: mirror C4\n")
        image = compiled(self.folder, path)
        f = wired(self.rig, "-m", path)
        try:
            batches, expected = every_key(lambda c, n: image[c * 128 + n])
            self.assertCyclesEqual(self.rig.play(batches), expected)
        finally:
            self.assertEqual(f.stop(), 0)

    def test_other_events_pass_untouched_and_bends_follow_the_choice(self):
        for i, choice in enumerate(CHOICES):
            with self.subTest(bends=choice):
                f = wired(self.rig, f"--bends={choice}")
                try:
                    pairs = self.rig.play([[(o, sent) for o, sent, _ in MIXED]])
                    want = [(o, back[i] or sent) for o, sent, back in MIXED]
                    self.assertCyclesEqual(pairs, [want])
                finally:
                    self.assertEqual(f.stop(), 0)

    def test_a_text_maps_bends_line_decides_unless_bends_are_given(self):
        path = write_map(self.folder, "bends: keep\n")
        cycle = [[(o, sent) for o, sent, _ in MIXED]]
        for extra, i in (((), CHOICES.index("keep")), (("--bends=follow",), CHOICES.index("follow"))):
            with self.subTest(options=extra):
                f = wired(self.rig, "-m", path, *extra)
                try:
                    want = [(o, back[i] or sent) for o, sent, back in MIXED]
                    self.assertCyclesEqual(self.rig.play(cycle), [want])
                finally:
                    self.assertEqual(f.stop(), 0)

    def test_a_sweep_of_bends_one_a_frame(self):
        values = list(range(0, 16384, 97)) + [8192, 16383]
        sent = [(i, bytes([0xE2, v & 0x7F, v >> 7])) for i, v in enumerate(values)]
        want = [(i, bytes([0xE2, *mirrored_bend(v & 0x7F, v >> 7)])) for i, v in enumerate(values)]
        f = wired(self.rig)
        try:
            self.assertCyclesEqual(self.rig.play([sent]), [want])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_a_note_held_across_a_reload_ends_on_its_old_key(self):
        path = write_map(self.folder, "all: keep\n")
        f = wired(self.rig, "-m", path)
        try:
            got = self.rig.play([[(5, b"\x90\x3c\x64")]])
            self.assertEqual(got[0][1], [(5, b"\x90\x3c\x64")])
            write_map(self.folder, "1: transpose 12\n")
            f.reload("map reloaded")
            self.rig.wait_cycles(2)
            # The held note ends on 60; struck again, it goes to 72 and ends there.
            got = self.rig.play([[(7, b"\x80\x3c\x40"), (8, b"\x90\x3c\x64")],
                                 [(1, b"\x80\x3c\x40")]])
            self.assertEqual([g for _, g in got], [[(7, b"\x80\x3c\x40"), (8, b"\x90\x48\x64")],
                                                   [(1, b"\x80\x48\x40")]])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_a_map_with_a_mistake_on_reload_keeps_the_old_map(self):
        path = write_map(self.folder, "all: keep\n")
        f = wired(self.rig, "-m", path)
        try:
            write_map(self.folder, "# oops\n1: transpoze 12\n")
            f.reload("not reloaded")
            self.assertTrue(any(f"{path}:2:4: unknown rule" in line for line in f.lines), f.lines)
            got = self.rig.play([[(0, b"\x90\x3c\x64"), (0, b"\x80\x3c\x40")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x3c\x64"), (0, b"\x80\x3c\x40")])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_no_note_hangs_after_the_end(self):
        # Key 60 struck twice on channel 1 (to 67), 61 on channel 7 (to 70), a
        # drum, and a note on channel 2 that ended: four note-offs owed.
        held = [(0, b"\x90\x3c\x64"), (0, b"\x90\x3c\x5a"), (1, b"\x96\x3d\x64"),
                (2, b"\x99\x24\x7f"), (3, b"\x91\x46\x64"), (4, b"\x81\x46\x00")]
        owed = [b"\x80\x43\x40", b"\x80\x43\x40", b"\x86\x46\x40", b"\x89\x24\x40"]
        last = self.rig.recorder.blocksize - 1
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                f = wired(self.rig)
                got = self.rig.play([held])
                self.assertEqual(len(got[0][1]), len(held))
                mark = len(self.rig.received)
                self.assertEqual(f.stop(sig), 0)
                self.rig.wait_cycles(2)
                ends = [(o, d) for _, o, d in self.rig.received[mark:]]
                self.assertEqual(ends, [(last, d) for d in owed])

    def test_the_pedals_held_down_go_up_before_the_owed_note_offs_at_the_end(self):
        # Sustain down on channel 1, a note played and released under it, a
        # note held on channel 2, soft pedal down and up on channel 3.
        held = [(0, b"\xb0\x40\x7f"), (1, b"\x90\x3c\x64"), (2, b"\x80\x3c\x40"),
                (3, b"\x91\x3c\x64"), (4, b"\xb2\x43\x7f"), (5, b"\xb2\x43\x00")]
        last = self.rig.recorder.blocksize - 1
        f = wired(self.rig)
        got = self.rig.play([held])
        self.assertEqual(len(got[0][1]), len(held))
        mark = len(self.rig.received)
        self.assertEqual(f.stop(), 0)
        self.rig.wait_cycles(2)
        self.assertEqual(self.rig.since(mark), [(last, b"\xb0\x40\x00"), (last, b"\x81\x43\x40")])

    def test_all_notes_off_forgets_the_held_notes(self):
        path = write_map(self.folder, "all: keep\n")
        f = wired(self.rig, "-m", path)
        try:
            self.rig.play([[(0, b"\x90\x3c\x64"), (1, b"\xb0\x7b\x00")]])
            write_map(self.folder, "1: transpose 12\n")
            f.reload("map reloaded")
            self.rig.wait_cycles(2)
            # C4 plays through the new map, and no stray note-off comes at the end.
            got = self.rig.play([[(0, b"\x90\x3c\x64")], [(0, b"\x80\x3c\x40")]])
            self.assertEqual([g for _, g in got], [[(0, b"\x90\x48\x64")], [(0, b"\x80\x48\x40")]])
            mark = len(self.rig.received)
        finally:
            self.assertEqual(f.stop(), 0)
        self.rig.wait_cycles(2)
        self.assertEqual(self.rig.since(mark), [])

    def test_two_held_keys_on_one_key_end_with_the_last_release(self):
        # Keys 120 and 121 of channel 7 both go to 0 under the built-in map.
        f = wired(self.rig)
        try:
            got = self.rig.play([[(0, b"\x96\x78\x64")], [(0, b"\x96\x79\x64")],
                                 [(0, b"\x86\x78\x40")], [(0, b"\x86\x79\x40")]])
            self.assertEqual([g for _, g in got], [[(0, b"\x96\x00\x64")], [(0, b"\x96\x00\x64")],
                                                   [], [(0, b"\x86\x00\x40")]])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_ports_by_pattern_never_our_own(self):
        # "send|out" matches nf-send:send and noteflip:out: only the first is taken.
        f = Filter("--in", "send|out", "--out", "^nf-rec.:")
        try:
            self.rig.wait_cycles(2)
            self.assertEqual([p.name for p in self.rig.recorder.get_all_connections("noteflip:in")],
                             ["nf-send:send"])
            got = self.rig.play([[(0, b"\x90\x3c\x64"), (1, b"\x80\x3c\x40")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x43\x64"), (1, b"\x80\x43\x40")])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_a_port_that_comes_later_is_connected_and_its_loss_ends_its_notes(self):
        f = Filter("--in", "nf-late:send", "--out", "nf-recv:recv", "--out", "nobody:in")
        try:
            for port in ("nf-late:send", "nobody:in"):
                self.assertTrue(any(f"no JACK port '{port}' yet" in line for line in f.lines), f.lines)
            for replug in range(2):
                seen = len(f.lines)
                late = Keyboard("nf-late")
                try:
                    f.wait_for("connected 'nf-late:send' to noteflip:in", seen)
                    self.rig.wait_cycles(2)
                    got = self.rig.play([[(3, b"\x90\x3c\x64")]], late)
                    self.assertEqual(got[0][1], [(3, b"\x90\x43\x64")], f"plug {replug}")
                    mark = len(self.rig.received)
                finally:
                    late.close()  # unplugged with the key held
                deadline = time.monotonic() + WAIT
                while not self.rig.since(mark) and time.monotonic() < deadline:
                    time.sleep(0.005)
                self.rig.wait_cycles(2)
                self.assertEqual(self.rig.since(mark), [(0, b"\x80\x43\x40")], f"plug {replug}")
            self.assertEqual(sum("yet" in line for line in f.lines), 2, f.lines)
            mark = len(self.rig.received)
        finally:
            self.assertEqual(f.stop(), 0)
        self.rig.wait_cycles(2)
        self.assertEqual(self.rig.since(mark), [])  # nothing owed any more

    def test_a_reload_with_a_short_notemap_dat_plays_as_a_fresh_start(self):
        # Every key to 5 first, then 100 bytes that send channel 1 to 0: the
        # entries past them are the built-in ones again, not the 5s before.
        env, place = user_map_place(self.folder)
        short = bytes(100)
        note = "NOTEMAP.DAT is 100 bytes, not 4,096: the entries past them are the built-in ones"
        write_bytes(place, bytes([5]) * 4096)
        f = wired(self.rig, env=env)
        try:
            write_bytes(place, short)
            f.reload("map reloaded")
            self.assertIn(f"noteflip-live: {note}", f.lines)
            self.rig.wait_cycles(2)
            batches, expected = every_key(lambda c, n: (short + built_in_map()[100:])[c * 128 + n])
            mark = len(self.rig.received)
            self.assertCyclesEqual(self.rig.play(batches), expected)
            # Compared whole rather than cycle by cycle: which of the
            # recorder's cycles an event lands in can shift by one on a
            # loaded machine, which says nothing about the map.
            reloaded = self.rig.since(mark)
        finally:
            self.assertEqual(f.stop(), 0)
        f = wired(self.rig, env=env)
        try:
            self.assertIn(f"noteflip-live: {note}", f.lines)
            mark = len(self.rig.received)
            self.rig.play(batches)
            self.assertEqual(self.rig.since(mark), reloaded)
        finally:
            self.assertEqual(f.stop(), 0)

    def test_a_text_notemap_dat_is_that_text_map_and_an_empty_one_on_reload_is_not_taken(self):
        env, place = user_map_place(self.folder)
        with open(place, "w") as f:
            f.write("1: transpose 12\n")
        f = wired(self.rig, env=env)
        try:
            got = self.rig.play([[(0, b"\x90\x3c\x64"), (1, b"\x80\x3c\x40")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x48\x64"), (1, b"\x80\x48\x40")])
            open(place, "w").close()  # an editor truncating the file before it writes
            f.reload("is empty")
            self.assertIn(f"noteflip-live: {place} is empty; not reloaded, the map in play stays",
                          f.lines)
            got = self.rig.play([[(0, b"\x90\x3c\x64"), (1, b"\x80\x3c\x40")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x48\x64"), (1, b"\x80\x48\x40")])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_a_text_notemap_dat_with_a_mistake_is_refused_at_start_and_kept_out_on_reload(self):
        env, place = user_map_place(self.folder)
        mistake = f"{place}:2:8: not a pitch-bend choice (bends: mirror, keep or follow): \"kep\""
        with open(place, "w") as f:
            f.write("1: transpose 12\nbends: kep\n")
        f = Filter("--in", "nf-send:send", "--out", "nf-recv:recv", env=env, wait=False)
        self.assertEqual(f.proc.wait(WAIT), 1)
        f.reader.join(WAIT)
        self.assertIn(f"noteflip-live: {mistake}", f.lines)
        with open(place, "w") as f:
            f.write("1: transpose 12\n")
        f = wired(self.rig, env=env)
        try:
            with open(place, "w") as m:
                m.write("1: transpose 12\nbends: kep\n")
            f.reload("not reloaded")
            self.assertIn(f"noteflip-live: {mistake}", f.lines)
            self.assertIn(f"noteflip-live: {place} not reloaded; the map in play stays", f.lines)
            got = self.rig.play([[(0, b"\x90\x3c\x64"), (1, b"\x80\x3c\x40")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x48\x64"), (1, b"\x80\x48\x40")])
        finally:
            self.assertEqual(f.stop(), 0)

    def test_a_fifo_at_reload_keeps_the_map_and_a_signal_still_ends_with_pedals_up_notes_off(self):
        # A FIFO nobody writes to would hold an open that waits; the reload
        # must refuse it at once, and SIGTERM must still end the program.
        env, place = user_map_place(self.folder)
        with open(place, "w") as f:
            f.write("1: transpose 12\n")
        last = self.rig.recorder.blocksize - 1
        f = wired(self.rig, env=env)
        try:
            os.remove(place)
            os.mkfifo(place)
            f.reload("not reloaded")
            self.assertTrue(any(f"{place}: not a regular file" in line for line in f.lines),
                            f.lines)
            self.assertIn(f"noteflip-live: {place} not reloaded; the map in play stays", f.lines)
            # Sustain down and a key held, through the map it had: 60 to 72.
            got = self.rig.play([[(0, b"\xb0\x40\x7f"), (1, b"\x90\x3c\x64")]])
            self.assertEqual(got[0][1], [(0, b"\xb0\x40\x7f"), (1, b"\x90\x48\x64")])
            mark = len(self.rig.received)
        finally:
            self.assertEqual(f.stop(signal.SIGTERM), 0)
        self.rig.wait_cycles(2)
        self.assertEqual(self.rig.since(mark), [(last, b"\xb0\x40\x00"), (last, b"\x80\x48\x40")])

    def test_a_hang_up_without_a_map_file_reads_the_built_in_map_again(self):
        f = wired(self.rig)
        try:
            f.reload("map reloaded: the built-in map")
            got = self.rig.play([[(0, b"\x90\x3c\x64")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x43\x64")])
        finally:
            self.assertEqual(f.stop(), 0)


class Jalv:
    """The NOTEFLIP LV2 plugin run by jalv as a JACK client of its own name,
    between the rig's two ports; its controls given as -c SYMBOL=VALUE. jalv
    runs until its standard input closes."""

    URI = "urn:noteflip:plugin:noteflip"
    made = 0  # a name of its own each: the server forgets a client's name a little after it ends

    def __init__(self, rig, env=None, **controls):
        Jalv.made += 1
        name = f"nf-jalv-{Jalv.made}"
        args = ["jalv", "-n", name, "-x"]
        for symbol, value in controls.items():
            args += ["-c", f"{symbol}={value}"]
        env = {**(env or os.environ), "LV2_PATH": os.path.abspath(os.path.join(BUILD, "bin"))}
        self.proc = subprocess.Popen(args + [self.URI], stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        inp, out = f"{name}:lv2_events_in", f"{name}:lv2_events_out"
        # Its ports are there before it is active, and take no connection until then.
        deadline = time.monotonic() + WAIT
        for source, destination in ((rig.keyboard.out.name, inp), (out, rig.inp.name)):
            while not self._connected(rig.recorder, source, destination):
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise AssertionError(f"jalv did not make {inp} and {out}")
                time.sleep(0.01)
        rig.wait_cycles(2)

    @staticmethod
    def _connected(client, source, destination):
        try:
            client.connect(source, destination)
        except jack.JackErrorCode as e:
            return e.code == errno.EEXIST
        except jack.JackError:
            return False
        return True

    def command(self, line):
        """A line of jalv's console, such as "set reload 1"."""
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def stop(self):
        self.proc.stdin.close()
        return self.proc.wait(WAIT)


def jalv_runs_the_plugin():
    """jalv is there, and the build has a plugin it can load: not one built
    with the sanitizers, whose runtime jalv does not carry."""
    if shutil.which("jalv") is None or BUILD is None:
        return False
    if not os.path.isfile(os.path.join(BUILD, "bin", "NoteFlip.lv2", "manifest.ttl")):
        return False
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        return "NOTEFLIP_SANITIZE:BOOL=ON" not in cache.read()


class ThroughJalv(unittest.TestCase):
    """The cases above through the LV2 plugin in jalv, where both are there:
    the same events out, in the same cycle, at the same frame."""

    @classmethod
    def setUpClass(cls):
        if not jalv_runs_the_plugin():
            raise unittest.SkipTest("no jalv, no NoteFlip.lv2 in this build, or a sanitizer build")
        cls.rig = Rig()

    @classmethod
    def tearDownClass(cls):
        cls.rig.close()

    def test_every_key_of_the_built_in_map(self):
        j = Jalv(self.rig)
        try:
            batches, expected = every_key(built_in_key)
            pairs = self.rig.play(batches)
            self.assertEqual(len(pairs), len(expected))
            for i, ((_, got), want) in enumerate(zip(pairs, expected)):
                self.assertEqual(got, want, f"cycle {i}")
        finally:
            j.stop()

    def test_other_events_pass_untouched_and_bends_follow_the_choice(self):
        for i, choice in enumerate(CHOICES):
            with self.subTest(bends=choice):
                j = Jalv(self.rig, bends=i)
                try:
                    pairs = self.rig.play([[(o, sent) for o, sent, _ in MIXED]])
                    self.assertEqual(pairs[0][1], [(o, back[i] or sent) for o, sent, back in MIXED])
                finally:
                    j.stop()


    def test_reload_map_reads_notemap_dat_again_with_held_notes_ending_on_their_keys(self):
        folder = tempfile.mkdtemp(prefix="noteflip-jalv-")
        env, place = user_map_place(folder)
        write_bytes(place, b"1: transpose 12\n")
        j = Jalv(self.rig, env=env, map=5)  # Your map
        try:
            got = self.rig.play([[(0, b"\x90\x3c\x64")]])
            self.assertEqual(got[0][1], [(0, b"\x90\x48\x64")])
            write_bytes(place, b"1: transpose 5\n")
            j.command("set reload 1")
            # jalv's worker reads the file after a cycle or more: a key struck
            # and let go, cycle after cycle, tells when the new map plays.
            probe = [(0, b"\x90\x32\x64"), (1, b"\x80\x32\x40")]
            deadline = time.monotonic() + WAIT
            while self.rig.play([probe])[0][1][:1] != [(0, b"\x90\x37\x64")]:
                self.assertLess(time.monotonic(), deadline, "the reloaded map never played")
            got = self.rig.play([[(0, b"\x80\x3c\x40"), (1, b"\x90\x3c\x64")]])
            self.assertEqual(got[0][1], [(0, b"\x80\x48\x40"), (1, b"\x90\x41\x64")])
        finally:
            j.stop()


class StartFailures(unittest.TestCase):
    """Each ends with exit 1 and one clear line, and leaves no client behind."""

    CASES = [
        ("no server", {"JACK_DEFAULT_SERVER": "noteflip-no-such-server"}, [],
         "no JACK server is running"),
        ("a port of the wrong direction", {}, ["--in", "system:playback_1"],
         "cannot connect 'system:playback_1'"),
        ("a map with a mistake", {}, ["-m", "MAP"], ":1:1: expected CHANNELS: RULE"),
        ("a name too long", {}, ["--name", "x" * 100], "a JACK client name has at most"),
    ]

    def test_start_failures(self):
        folder = tempfile.mkdtemp(prefix="noteflip-live-")
        bad_map = write_map(folder, "mirror\n")
        for what, env, args, message in self.CASES:
            with self.subTest(what):
                args = [bad_map if a == "MAP" else a for a in args]
                f = Filter(*args, name="nf-failing", env={**os.environ, **env}, wait=False)
                code = f.proc.wait(WAIT)
                f.reader.join(WAIT)
                self.assertEqual(code, 1, f.lines)
                self.assertTrue(any(message in line for line in f.lines), f.lines)
        with jack.Client("nf-probe", no_start_server=True) as probe:
            self.assertEqual(probe.get_ports("nf-failing:"), [])

    def test_a_name_in_use_is_refused(self):
        f = Filter(name="nf-twice")
        try:
            g = Filter(name="nf-twice", wait=False)
            self.assertEqual(g.proc.wait(WAIT), 1)
            g.reader.join(WAIT)
            self.assertTrue(any("already there" in line for line in g.lines), g.lines)
        finally:
            self.assertEqual(f.stop(), 0)

    def test_the_end_of_the_server_ends_the_program(self):
        # A second private server of this test's own, to stop under the program.
        name = f"noteflip-e2e-{os.getpid()}"
        server = subprocess.Popen(["jackd", "--no-realtime", "-S", "-n", name, "-d", "dummy"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            env = {**os.environ, "JACK_DEFAULT_SERVER": name}
            deadline = time.monotonic() + WAIT
            while subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode != 0:
                self.assertLess(time.monotonic(), deadline, "the second server did not start")
                time.sleep(0.1)
            f = Filter(env=env)
            server.terminate()
            server.wait(WAIT)
            self.assertEqual(f.proc.wait(WAIT), 1)
            f.reader.join(WAIT)
            self.assertEqual(f.lines[1:], ["noteflip-live: the JACK server has shut down"])
        finally:
            if server.poll() is None:
                server.kill()
                server.wait()


if __name__ == "__main__":
    if len(sys.argv) != 2 or not SERVER:
        sys.exit("usage: JACK_DEFAULT_SERVER=NAME live_e2e.py BUILD_DIR")
    BUILD = sys.argv.pop(1)
    PROGRAM = os.path.join(BUILD, "noteflip-live")
    NOTEMAP = os.path.join(BUILD, "notemap")
    unittest.main(verbosity=2)
