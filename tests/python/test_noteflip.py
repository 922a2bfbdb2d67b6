"""The Python package against the command line, byte for byte and line for
line, on the repository's songs and example maps; its errors; mido reading
what it writes; and threads flipping at once."""
import io
import threading

import mido
import pytest

import noteflip
from songs import BAD_SONGS, PARTIAL, all_songs, example_maps

SONGS = all_songs()
MAPS = example_maps()
# The option sets compared: the package's keywords and the command line's words.
OPTIONS = [
    ({}, []),
    ({"all_tracks": True}, ["-a"]),
    ({"bends": "keep"}, ["--bends=keep"]),
    ({"all_tracks": True, "bends": "follow"}, ["-a", "--bends=follow"]),
    ({"bends": "mirror"}, ["--bends=mirror"]),
    ({"mpe": "off"}, ["--mpe=off"]),
    ({"mpe": "lower", "all_tracks": True}, ["--mpe=lower", "-a"]),
    ({"mpe": "upper"}, ["--mpe=upper"]),
]


def _line(stderr: bytes) -> str:
    return stderr.decode("utf-8").rstrip("\n")


@pytest.mark.parametrize("name", sorted(SONGS))
@pytest.mark.parametrize("keywords,words", OPTIONS)
def test_built_in_map_matches_command_line(cli, name, keywords, words):
    done = cli(SONGS[name], *words)
    assert done.returncode == 0, done.stderr
    result = noteflip.flip(SONGS[name], **keywords)
    assert result.data == done.stdout
    assert result.lines == _line(done.stderr)


@pytest.mark.parametrize("map_path", MAPS, ids=lambda p: p.name)
@pytest.mark.parametrize("keywords,words", OPTIONS[:4])
def test_example_maps_match_command_line(cli, map_path, keywords, words):
    text_map = noteflip.Map.from_file(map_path)
    for name, song in SONGS.items():
        done = cli(song, "-m", str(map_path), *words)
        assert done.returncode == 0, (name, done.stderr)
        result = noteflip.flip(song, map=text_map, **keywords)
        assert result.data == done.stdout, name
        assert result.lines == _line(done.stderr), name
        # The map's bytes given straight flip the same.
        assert noteflip.flip(song, map=map_path.read_bytes(), **keywords).data == done.stdout


@pytest.mark.parametrize("line", ["mpe: off", "mpe: lower", "mpe: auto"])
def test_a_maps_mpe_line(cli, tmp_path, line):
    path = tmp_path / "zone.txt"
    # Channel 2 keeps its notes unless it plays channel 1's row as a member.
    path.write_text(f"1: mirror 63.5\n2-16: keep\n{line}\n")
    song = SONGS["mpe-zone"]
    follows = cli(song, "-m", str(path))
    overridden = cli(song, "-m", str(path), "--mpe=auto")
    text_map = noteflip.Map.from_file(path)
    # As the command line, the map's own line decides unless mpe is given.
    assert noteflip.flip(song, map=text_map).data == follows.stdout
    assert noteflip.flip(song, map=text_map, mpe="map").data == follows.stdout
    assert noteflip.flip(song, map=text_map, mpe="auto").data == overridden.stdout
    assert noteflip.flip(song, map=text_map, mpe="off").data != overridden.stdout


def test_binary_map_reads_as_its_text(cli, tmp_path):
    for map_path in MAPS:
        text_map = noteflip.Map.from_file(map_path)
        binary = tmp_path / (map_path.stem + ".dat")
        binary.write_bytes(text_map.image)
        binary_map = noteflip.Map.from_file(binary)
        assert len(binary_map.image) == 4096
        assert binary_map.image[:2048] == text_map.image[:2048]
        song = SONGS["tune.mid"]
        done = cli(song, "-m", str(binary), "--bends=mirror")
        assert noteflip.flip(song, map=binary_map, bends="mirror").data == done.stdout


def test_show_reads_back_to_the_same_rows():
    for map_path in MAPS:
        text_map = noteflip.Map.from_file(map_path)
        shown = text_map.show()
        assert shown.strip(), map_path.name
        assert noteflip.Map(shown).image[:2048] == text_map.image[:2048], map_path.name


def test_counts_of_a_song_with_notes_in_two_tracks():
    song = SONGS["second-track"]
    first = noteflip.flip(song)
    assert (first.tracks, first.tracks_flipped, first.notes, first.bends) == (2, 1, 0, 0)
    assert (first.other_note_tracks, first.other_notes) == (1, 1)
    every = noteflip.flip(song, all_tracks=True)
    assert (every.tracks_flipped, every.notes, every.bends, every.other_note_tracks) == (2, 1, 1, 0)
    assert not every.partial


def test_a_song_named_in_the_line(cli):
    result = noteflip.flip(SONGS["tune.mid"], name="tune.mid")
    assert result.lines.startswith("tune.mid -> tune.MID: track 1 mirrored")


def test_partial_read_is_told(cli):
    done = cli(PARTIAL)
    assert done.returncode == 1
    result = noteflip.flip(PARTIAL)
    assert result.partial
    assert (result.short_tracks, result.short_track) == (1, 0)
    assert 0 < result.read_up_to < result.short_length == len(PARTIAL) - 22
    assert result.data == done.stdout
    assert result.lines == _line(done.stderr)


@pytest.mark.parametrize("name", sorted(BAD_SONGS))
def test_bad_song_raises_with_the_command_lines_words(cli, name):
    done = cli(BAD_SONGS[name])
    assert done.returncode != 0 and done.stdout == b""
    with pytest.raises(noteflip.SongError) as raised:
        noteflip.flip(BAD_SONGS[name])
    # The command line puts its own name before a failure.
    assert "noteflip: " + str(raised.value) == _line(done.stderr)
    assert str(raised.value).startswith("standard input: ")


BAD_MAPS = [
    # text, then each problem's (line, column)
    ("frobnicate\n", [(1, 1)]),
    ("1-16: mirror 63.5\n2: upside 3\n17: keep\n", [(2, 4), (3, 1)]),
]


@pytest.mark.parametrize("text,places", BAD_MAPS)
def test_bad_map_lists_every_problem(text, places):
    with pytest.raises(noteflip.MapError) as raised:
        noteflip.Map(text, name="bad.txt")
    problems = raised.value.problems
    assert [(p.line, p.column) for p in problems] == places
    assert raised.value.count == len(places)
    for problem in problems:
        assert problem.text == f"bad.txt:{problem.line}:{problem.column}: {problem.reason}"
        assert problem.error >= 1
    assert str(raised.value).splitlines() == [p.text for p in problems]


def test_bad_map_given_to_flip(cli, tmp_path):
    text, places = BAD_MAPS[1]
    with pytest.raises(noteflip.MapError) as raised:
        noteflip.flip(SONGS["tune.mid"], map=text)
    assert [(p.line, p.column) for p in raised.value.problems] == places
    bad = tmp_path / "bad.txt"
    bad.write_text(text)
    done = cli(SONGS["tune.mid"], "-m", str(bad))
    assert done.returncode != 0 and done.stdout == b""


def test_many_problems_are_counted_past_those_kept():
    text = "".join(f"1: nonsense{n}\n" for n in range(150))
    with pytest.raises(noteflip.MapError) as raised:
        noteflip.Map(text)
    assert raised.value.count == 150
    assert 0 < len(raised.value.problems) <= 150
    if len(raised.value.problems) < 150:
        assert str(raised.value).endswith(f"(and {150 - len(raised.value.problems)} more)")


@pytest.mark.parametrize("keywords", [
    {"bends": "sideways"},
    {"mpe": "on"},
    {"language": "fr"},
])
def test_unknown_options_are_refused(keywords):
    with pytest.raises(ValueError) as raised:
        noteflip.flip(SONGS["tune.mid"], **keywords)
    assert not isinstance(raised.value, (noteflip.SongError, noteflip.MapError))


def test_missing_map_file():
    with pytest.raises(FileNotFoundError):
        noteflip.Map.from_file("/nonexistent/folder/map.txt")


def test_japanese_line():
    english = noteflip.flip(SONGS["tune.mid"])
    japanese = noteflip.flip(SONGS["tune.mid"], language="ja")
    assert japanese.data == english.data
    assert japanese.lines != english.lines and not japanese.lines.isascii()


def _mido_reads(data: bytes):
    try:
        return mido.MidiFile(file=io.BytesIO(data))
    except Exception:  # mido refuses what it cannot read; then there is nothing to compare
        return None


@pytest.mark.parametrize("name", sorted(SONGS))
def test_mido_reads_every_output_it_reads_the_input_of(name):
    before = _mido_reads(SONGS[name])
    if before is None:
        pytest.skip("mido does not read this song")
    for map_choice in [None, *MAPS]:
        # An empty text map is the built-in one.
        loaded = noteflip.Map("") if map_choice is None else noteflip.Map.from_file(map_choice)
        result = noteflip.flip(SONGS[name], map=loaded, all_tracks=True)
        after = _mido_reads(result.data)
        assert after is not None, (name, map_choice)
        assert len(after.tracks) == len(before.tracks)
        for old, new in zip(before.tracks, after.tracks):
            # The first track may end later, with the longest one: all else keeps its time.
            old = [m for m in old if m.type != "end_of_track"]
            new = [m for m in new if m.type != "end_of_track"]
            assert [m.type for m in old] == [m.type for m in new]
            assert [m.time for m in old] == [m.time for m in new]
            for was, now in zip(old, new):
                if hasattr(was, "note"):
                    assert now.note == loaded.image[was.channel * 128 + was.note], (was, now)


def test_eight_threads_flip_at_once():
    text_map = noteflip.Map.from_file(MAPS[0])
    work = [(song, choice) for song in SONGS.values() for choice in (None, text_map)]
    expected = [noteflip.flip(song, map=choice, all_tracks=True).data for song, choice in work]
    start = threading.Barrier(8)
    failures = []

    def flipper(offset):
        start.wait()
        for round_ in range(20):
            for i in range(len(work)):
                j = (i + offset + round_) % len(work)
                song, choice = work[j]
                if noteflip.flip(song, map=choice, all_tracks=True).data != expected[j]:
                    failures.append(j)

    threads = [threading.Thread(target=flipper, args=(n,)) for n in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert failures == []


def test_help_and_version():
    assert noteflip.__version__ == "0.94"
    assert "flip" in noteflip.__doc__
    assert noteflip.flip.__doc__ and noteflip.Map.__doc__ and noteflip.Result.__doc__


def test_a_song_past_the_limit(tmp_path):
    # The command line tells a file's size, as the package does; from a pipe
    # it stops reading at the limit and says "more than".
    big = bytes.fromhex("4d546864 00000006 0000 0001 0060 4d54726b") \
        + (2_100_000).to_bytes(4, "big") + bytes(2_100_000)
    path = tmp_path / "big.mid"
    path.write_bytes(big)
    with pytest.raises(noteflip.SongError) as raised:
        noteflip.flip(big, name=str(path))
    assert str(raised.value) == f"{path}: too large: 2100022 bytes, the limit is 2092774 bytes"
