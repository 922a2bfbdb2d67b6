#!/usr/bin/env python3
"""NOTEFLIP in Ardour: the LV2 and VST3 plugins on MIDI tracks of a real
session, driven through Ardour's headless Lua session tool.

usage: ardour_try.py SCRATCH_DIR  (run by ardour_try.sh, which installs the
plugins into SCRATCH_DIR/home, makes the empty session and starts the JACK
server named by JACK_DEFAULT_SERVER)

A sender client plays known cycles into both tracks' inputs and a recorder
client takes what each track's output gives, every event with the frame time
of its cycle and its offset, as the live program's tests do. Each check
prints one line, "ok" or "FAIL", with what Ardour did; the exit status is 1
when any failed.
"""
import collections
import os
import subprocess
import sys
import threading
import time

import jack

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 20.0  # seconds: a bound on every wait, never a measurement
FORMATS = ("lv2", "vst3")
SESSION_NAME = "try"

# The host's controls as every format numbers them, and the choices used.
MAP, KEY, BENDS, BYPASS, MPE = range(5)
MAP_USER, KEY_D, BENDS_KEEP, MPE_LOWER = 5, 3, 1, 2
# The user's NOTEMAP.DAT when the session is made: channel 1 an octave up.
# With an MPE lower zone every other channel plays channel 1's row too; the
# reopened session must play it from its own state, the file gone.
USER_MAP = "1: transpose 12\n"


def flipped_key(channel, n):
    """The built-in map, written out here rather than asked of the program:
    channels 1-5 mirrored around the middle, 6-9 inside each octave,
    10-16 kept."""
    if channel < 5:
        return 127 - n
    if channel < 9:
        return n - n % 12 + 11 - n % 12
    return n


def flipped_bend(value):
    return min(16384 - value, 16383)


def flipped(data):
    """One event through the built-in map and its bends mirrored."""
    data = bytes(data)
    kind, channel = data[0] & 0xF0, data[0] & 0x0F
    if kind in (0x80, 0x90, 0xA0):
        return bytes([data[0], flipped_key(channel, data[1]), data[2]])
    if kind == 0xE0:
        v = flipped_bend(data[1] | data[2] << 7)
        return bytes([data[0], v & 0x7F, v >> 7])
    return data


def note_on(channel, key, velocity=100):
    return bytes([0x90 | channel, key, velocity])


def note_off(channel, key, velocity=64):
    return bytes([0x80 | channel, key, velocity])


def control(channel, number, value):
    return bytes([0xB0 | channel, number, value])


def bend(channel, value):
    return bytes([0xE0 | channel, value & 0x7F, value >> 7])


def hexes(events):
    return " | ".join(f"{o}: {d.hex(' ')}" if len(d) <= 8 else f"{o}: {d[:4].hex(' ')}... ({len(d)} bytes)"
                      for o, d in events)


class Rig:
    """The sender (one output into both tracks) and the recorder (one input
    a track): two clients, so that no loop closes in the graph."""

    def __init__(self):
        self.batches = collections.deque()
        self.sent = []  # (frame time, batch)
        self.received = {f: [] for f in FORMATS}  # (frame time, offset, bytes)
        self.cycles = 0
        self.sender = jack.Client("nf-send", no_start_server=True)
        self.out = self.sender.midi_outports.register("send")
        self.sender.set_process_callback(self._send)
        self.recorder = jack.Client("nf-recv", no_start_server=True)
        self.inputs = {f: self.recorder.midi_inports.register(f) for f in FORMATS}
        self.recorder.set_process_callback(self._record)
        self.sender.activate()
        self.recorder.activate()

    def _send(self, frames):
        self.out.clear_buffer()
        if self.batches:
            batch = self.batches.popleft()
            for offset, data in batch:
                self.out.write_midi_event(offset, data)
            self.sent.append((self.sender.last_frame_time, batch))

    def _record(self, frames):
        now = self.recorder.last_frame_time
        for f, port in self.inputs.items():
            for offset, data in port.incoming_midi_events():
                self.received[f].append((now, offset, bytes(data)))
        self.cycles += 1

    def wait_cycles(self, count):
        target = self.cycles + count
        deadline = time.monotonic() + WAIT
        while self.cycles < target and time.monotonic() < deadline:
            time.sleep(0.005)

    def mark(self):
        return {f: len(r) for f, r in self.received.items()}

    def since(self, mark, format):
        return [(o, d) for _, o, d in self.received[format][mark[format]:]]

    def cycles_since(self, mark, format):
        """What came out since the mark, as "cycle n: bytes" from its first cycle."""
        got = self.received[format][mark[format]:]
        first = got[0][0] if got else 0
        period = self.recorder.blocksize
        return " | ".join(f"{(t - first) // period}/{o}: {d.hex(' ')}" for t, o, d in got)

    def play(self, batches):
        """Each batch in a cycle of its own; returns, for each format, what
        came out in each batch's own cycle."""
        first = len(self.sent)
        self.batches.extend(batches)
        deadline = time.monotonic() + WAIT
        while self.batches and time.monotonic() < deadline:
            time.sleep(0.005)
        self.wait_cycles(4)
        got = {f: [] for f in FORMATS}
        for when, _ in self.sent[first:]:
            for f in FORMATS:
                got[f].append([(o, d) for t, o, d in self.received[f] if t == when])
        return got

    def close(self):
        for client in (self.sender, self.recorder):
            client.deactivate()
            client.close()


class Ardour:
    """ardour7-lua with this directory's Lua functions, one call a line on
    its standard input; "@@" lines are its answers."""

    def __init__(self, scratch, log):
        self.lines = []
        self.log = open(log, "a")
        self.cond = threading.Condition()
        env = dict(os.environ, HOME=os.path.join(scratch, "home"),
                   XDG_CONFIG_HOME=os.path.join(scratch, "home", ".config"))
        self.proc = subprocess.Popen(
            ["ardour7-lua", "-i", os.path.join(HERE, "ardour_session.lua")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            env=env, text=True, bufsize=1)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.calls = 0

    def _read(self):
        for line in self.proc.stdout:
            self.log.write(line)
            with self.cond:
                self.lines.append(line.rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)
            self.cond.notify_all()

    def call(self, lua):
        """Runs one line of Lua; returns the "@@" lines it printed."""
        self.calls += 1
        end = f"@@end {self.calls}"
        start = len(self.lines)
        self.proc.stdin.write(f"{lua}; print('{end}'); io.stdout:flush()\n")
        self.proc.stdin.flush()
        deadline = time.monotonic() + 120
        with self.cond:
            while end not in self.lines[start:]:
                failed = [line for line in self.lines[start:] if line is None or line.startswith("Error:")]
                if failed or time.monotonic() > deadline:
                    raise RuntimeError(f"Ardour did not answer {lua!r}: {self.lines[-20:]}")
                self.cond.wait(1)
            answer = self.lines[start:self.lines.index(end, start)]
        errors = [line for line in answer if line.startswith("Error:")]
        if errors:
            raise RuntimeError(f"Ardour: {lua!r}: {errors[0]}")
        return [line.split("\t") for line in answer if line and line.startswith("@@")]

    def close(self):
        try:
            self.call("close_session()")
        finally:
            self.proc.stdin.close()
            try:
                self.proc.wait(60)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, what, good, shown):
        print(f"{'ok  ' if good else 'FAIL'} {what}: {shown}", flush=True)
        if not good:
            self.failed += 1

    def equal(self, what, got, expected):
        good = got == expected
        self.check(what, good, hexes(got) if good else f"got [{hexes(got)}], expected [{hexes(expected)}]")


SYSEX = bytes([0xF0, 0x7D]) + bytes(i % 128 for i in range(299)) + bytes([0xF7])  # 302 bytes

# One cycle whose events come in no order of their kinds: notes on every
# channel group, the pedal down, controllers at 0, 64 and 127, bends at
# both ends and the centre, a program change, both pressures, a 302-byte
# system exclusive; then their ends in the next cycle.
MIXED = [
    (0, note_on(0, 60)),
    (10, control(0, 64, 127)),
    (20, note_on(6, 61)),
    (30, bend(0, 16383)),
    (40, control(0, 7, 64)),
    (50, note_on(9, 36)),
    (60, bytes([0xC0, 5])),
    (70, bend(1, 0)),
    (80, bytes([0xD0, 77])),
    (90, bend(2, 8192)),
    (100, bytes([0xA0, 60, 50])),
    (110, control(3, 1, 0)),
    (120, SYSEX),
    (130, control(0, 74, 127)),
]
MIXED_ENDS = [
    (0, note_off(0, 60)),
    (5, control(0, 64, 0)),
    (7, note_on(6, 61, 0)),
    (9, note_off(9, 36)),
]


def transposed(batch):
    """The user's map under a lower zone, bends kept: every key an octave up."""
    return [(o, bytes([d[0], d[1] + 12, d[2]]) if d[0] & 0xF0 in (0x80, 0x90, 0xA0) else d)
            for o, d in batch]


def expected(batch):
    return [(o, flipped(d)) for o, d in batch]


def through_ardour(batch, format):
    """What the plugin gets of a batch played into an Ardour 7.3 track, and
    so what can come out. Ardour's MIDI input makes a note-on of velocity 0
    a note-off of velocity 64. Its VST3 host gives a program change to the
    plugin's program list (NOTEFLIP has none) instead of its MIDI mapping;
    takes the channel pressure the plugin sends back (a legacy controller
    event, as VST3 has no other) but lets none of it reach the track's
    output; and gives system exclusive frame 0, after the cycle's other
    events (the plugin sends it at the frame of the event before it)."""
    out = []
    for o, d in batch:
        if d[0] & 0xF0 == 0x90 and d[2] == 0:
            d = bytes([0x80 | d[0] & 0x0F, d[1], 64])
        if format == "vst3" and d[0] & 0xF0 in (0xC0, 0xD0):
            continue
        out.append((o, d))
    if format == "vst3":
        events = [e for e in out if e[1][0] == 0xF0]
        out = [e for e in out if e[1][0] != 0xF0]
        for _, d in events:
            last = max((o for o, e in out if e[0] & 0xF0 in (0x80, 0x90, 0xA0)), default=0)
            at = max(i for i, (o, _) in enumerate(out) if o <= last) + 1 if out else 0
            out.insert(at, (last, d))
    return out


def parameters(ardour, format):
    """{index: (direction, lower, upper, automatable, value, name)} and the count."""
    table, count = {}, None
    for line in ardour.call(f"nf_parameters('{format}')"):
        if line[0] == "@@parameter":
            table[int(line[1])] = (line[2], float(line[3]), float(line[4]), line[5] == "true",
                                   float(line[6]) if line[6] else None, line[7])
        elif line[0] == "@@count":
            count = int(line[1])
    return table, count


def wire(ardour, format, c):
    answer = ardour.call(f"nf_wire('{format}', 'nf-send:send', 'nf-recv:{format}')")
    c.check(f"{format}: the track wired to the sender and the recorder", answer == [["@@wire", "0", "0"]],
            str(answer))


def user_map_file(scratch):
    return os.path.join(scratch, "home", ".config", "noteflip", "NOTEMAP.DAT")


def first_run(scratch, rig, c):
    os.makedirs(os.path.dirname(user_map_file(scratch)), exist_ok=True)
    with open(user_map_file(scratch), "w") as f:
        f.write(USER_MAP)
    ardour = Ardour(scratch, os.path.join(scratch, "ardour.log"))
    try:
        c.check("Ardour opens the session", ardour.call(
            f"nf_open('{os.path.join(scratch, SESSION_NAME)}', '{SESSION_NAME}')") == [["@@open", "true"]], "")
        for f in FORMATS:
            ardour.call(f"nf_add('{f}')")
            wire(ardour, f, c)
        rig.wait_cycles(8)
        for f in FORMATS:
            table, count = parameters(ardour, f)
            controls = [p for p in table.values() if p[0] == "in"]
            c.check(f"{f}: Ardour lists the parameters", count is not None and count <= 16,
                    f"{count} parameters: " + ", ".join(f"{p[5]} ({p[0]})" for p in table.values()))
            # Reload map is a trigger, not a setting: it is left out of automation.
            settings = [p for p in controls if p[5] in ("Map", "Key", "Bends", "Bypass", "Enabled", "MPE")]
            c.check(f"{f}: Map, Key, Bends, Bypass and MPE automatable",
                    len(settings) == 5 and all(p[3] for p in settings),
                    ", ".join(f"{p[5]} {'automatable' if p[3] else 'not automatable'}" for p in controls))

        ardour.call("nf_roll()")
        deadline = time.monotonic() + WAIT
        while ardour.call("nf_rolling()") != [["@@rolling", "true"]] and time.monotonic() < deadline:
            time.sleep(0.05)
        rig.wait_cycles(4)

        got = rig.play([MIXED, MIXED_ENDS])
        for f in FORMATS:
            c.equal(f"{f}: one mixed cycle, in time order, exact values", got[f][0],
                    expected(through_ardour(MIXED, f)))
            c.equal(f"{f}: their ends in the next cycle", got[f][1], expected(through_ardour(MIXED_ENDS, f)))

        # Ten notes held, then a cycle of 520 controllers with their note-offs.
        held = [(i, note_on(0, 40 + i)) for i in range(10)]
        # One frame each: VST3 carries a controller as a parameter, which has
        # one value at one frame.
        dense = [(i, control(0, 1, i % 128)) for i in range(520)]
        dense += [(600 + i, note_off(0, 40 + i)) for i in range(10)]
        got = rig.play([held, dense])
        for f in FORMATS:
            out = got[f][1]
            offs = [d for _, d in out if d[0] & 0xF0 == 0x80]
            c.check(f"{f}: 520 controllers and 10 note-offs in one cycle",
                    out == expected(dense), f"{len(out)} of {len(dense)} out, {len(offs)} of 10 note-offs")

        # A note held across a bypass ends on the key it sounded on.
        mark = rig.mark()
        rig.play([[(0, note_on(0, 64))]])
        for f in FORMATS:
            ardour.call(f"nf_bypass('{f}', true)")
        rig.wait_cycles(8)
        rig.play([[(0, note_off(0, 64))], [(0, note_on(0, 64)), (1, note_off(0, 64))]])
        for f in FORMATS:
            ardour.call(f"nf_bypass('{f}', false)")
        rig.wait_cycles(8)
        for f in FORMATS:
            c.equal(f"{f}: a note held across a bypass, then one played bypassed",
                    [(0, d) for _, d in rig.since(mark, f)],
                    [(0, note_on(0, 63)), (0, note_off(0, 63)), (0, note_on(0, 64)), (0, note_off(0, 64))])

        # Ardour's Deactivate, unlike its bypass, does not run the plugin: the
        # release passes as played, and the key the note sounded on ends
        # only when the plugin runs again, at the first frame.
        mark = rig.mark()
        rig.play([[(0, note_on(0, 66))]])
        for f in FORMATS:
            ardour.call(f"nf_active('{f}', false)")
        rig.wait_cycles(8)
        rig.play([[(0, note_off(0, 66))]])
        for f in FORMATS:
            ardour.call(f"nf_active('{f}', true)")
        rig.wait_cycles(8)
        rig.play([[(3, note_on(0, 70))], [(3, note_off(0, 70))]])
        for f in FORMATS:
            c.check(f"{f}: a note held across Ardour's Deactivate ends when the plugin runs again",
                    rig.since(mark, f) == [(0, note_on(0, 61)), (0, note_off(0, 66)), (0, note_off(0, 61)),
                                           (3, note_on(0, 57)), (3, note_off(0, 57))],
                    rig.cycles_since(mark, f))

        # The transport stops with notes held: each ends once, on its key.
        mark = rig.mark()
        held = [(0, note_on(0, 62)), (1, note_on(6, 50))]
        rig.play([held])
        ardour.call("nf_stop()")
        deadline = time.monotonic() + WAIT
        while ardour.call("nf_rolling()") != [["@@rolling", "false"]] and time.monotonic() < deadline:
            time.sleep(0.05)
        rig.wait_cycles(8)
        rig.play([[(0, note_off(0, 62)), (1, note_off(6, 50))]])
        for f in FORMATS:
            out = [d for _, d in rig.since(mark, f)]
            offs = sorted(d[:2] for d in out if d[0] & 0xF0 == 0x80 or (d[0] & 0xF0 == 0x90 and d[2] == 0))
            c.check(f"{f}: notes held at a transport stop end once each, on their keys",
                    out[:2] == [d for _, d in expected(held)] and
                    offs == sorted(flipped(note_off(d[0] & 0x0F, d[1]))[:2] for _, d in held),
                    rig.cycles_since(mark, f))

        # The state the session saves: every host's control but the bypass.
        for f in FORMATS:
            for n, v in ((MAP, MAP_USER), (KEY, KEY_D), (BENDS, BENDS_KEEP), (MPE, MPE_LOWER)):
                ardour.call(f"nf_set('{f}', {n}, {v})")
        rig.wait_cycles(8)
        before = rig.play([MIXED, MIXED_ENDS])
        for f in FORMATS:
            c.equal(f"{f}: Your map in a lower zone, bends kept", before[f][0],
                    transposed(through_ardour(MIXED, f)))
        c.check("Ardour saves the session", ardour.call("nf_save()") == [["@@save", "0"]], "")
        return before
    finally:
        ardour.close()


def second_run(scratch, rig, c, before):
    os.remove(user_map_file(scratch))  # as on another machine
    ardour = Ardour(scratch, os.path.join(scratch, "ardour.log"))
    try:
        c.check("Ardour reopens the session", ardour.call(
            f"nf_open('{os.path.join(scratch, SESSION_NAME)}', '{SESSION_NAME}')") == [["@@open", "true"]], "")
        for f in FORMATS:
            wire(ardour, f, c)
        rig.wait_cycles(8)
        for f in FORMATS:
            table, _ = parameters(ardour, f)
            controls = [p for p in table.values() if p[0] == "in"]
            shown = ", ".join(f"{p[5]} {p[4]:g}" for p in controls)
            values = [p[4] for p in controls]
            c.check(f"{f}: the reopened session restores Map, Key, Bends and MPE",
                    len(values) >= 5 and [values[MAP], values[KEY], values[BENDS], values[MPE]] ==
                    [MAP_USER, KEY_D, BENDS_KEEP, MPE_LOWER], shown)
        after = rig.play([MIXED, MIXED_ENDS])
        for f in FORMATS:
            c.equal(f"{f}: the reopened session plays the saved map, NOTEMAP.DAT gone", after[f][0],
                    before[f][0])
            c.equal(f"{f}: and ends its notes on their keys", after[f][1], transposed(through_ardour(MIXED_ENDS, f)))
    finally:
        ardour.close()


def main():
    if len(sys.argv) != 2 or not os.environ.get("JACK_DEFAULT_SERVER"):
        sys.exit("usage: JACK_DEFAULT_SERVER=NAME ardour_try.py SCRATCH_DIR")
    scratch = sys.argv[1]
    c = Checks()
    rig = Rig()
    try:
        before = first_run(scratch, rig, c)
        second_run(scratch, rig, c, before)
    finally:
        rig.close()
    print(f"{'all checks passed' if not c.failed else f'{c.failed} checks failed'}")
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
