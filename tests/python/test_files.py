"""The package's file jobs, flip_file and flip_files, against the command
line's on the same files: the outputs byte for byte and the lines; an output
that is there kept without yes; many songs on threads, in order, a failure
not stopping the others; paths that cannot be read."""
import errno
import os
import shutil

import pytest

import noteflip
from songs import BAD_SONGS, PARTIAL, all_songs, example_maps

SONGS = all_songs()
MAPS = example_maps()


def _folder(tmp_path, name, songs):
    """A folder holding each song as NAME.mid; returns it and the names."""
    folder = tmp_path / name
    folder.mkdir()
    names = []
    for n, data in enumerate(songs):
        names.append(f"s{n:02}.mid")
        (folder / names[-1]).write_bytes(data)
    return folder, names


def _outputs(folder, names):
    return [(folder / name.replace(".mid", ".MID")).read_bytes() for name in names]


@pytest.mark.parametrize("keywords,words", [
    ({}, []),
    ({"all_tracks": True, "bends": "keep"}, ["-a", "--bends=keep"]),
    ({"map": MAPS[0], "mpe": "off"}, ["-m", str(MAPS[0]), "--mpe=off"]),
])
def test_flip_files_writes_what_the_command_line_writes(cli, tmp_path, monkeypatch, keywords,
                                                       words):
    songs = [*SONGS.values(), PARTIAL]
    ours, names = _folder(tmp_path, "ours", songs)
    theirs, _ = _folder(tmp_path, "theirs", songs)
    if "map" in keywords:
        keywords = dict(keywords, map=noteflip.Map.from_file(keywords["map"]))
    monkeypatch.chdir(ours)  # relative names, as the command line's lines give them
    results = noteflip.flip_files(names, jobs=4, **keywords)
    done = cli.on_files("-j4", *words, *names, cwd=theirs)
    assert done.returncode == 1  # the song read only in part
    assert all(isinstance(result, noteflip.FileResult) for result in results)
    assert _outputs(ours, names) == _outputs(theirs, names)
    assert "".join(result.lines for result in results) == done.stderr.decode("utf-8")
    assert [result.output for result in results] == [n.replace(".mid", ".MID") for n in names]
    assert [result.partial for result in results] == [False] * len(SONGS) + [True]


def test_flip_file_one_song_as_the_command_line(cli, tmp_path):
    song = SONGS["second-track"]
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    for side in "ab":
        (tmp_path / side / "tune.kar").write_bytes(song)
    result = noteflip.flip_file(tmp_path / "a" / "tune.kar", tmp_path / "a" / "out.mid")
    done = cli.on_files("-o", str(tmp_path / "b" / "out.mid"), str(tmp_path / "b" / "tune.kar"),
                        cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "a" / "out.mid").read_bytes() == (tmp_path / "b" / "out.mid").read_bytes()
    assert result.lines == done.stderr.decode("utf-8").replace("/b/", "/a/")
    assert result.output == str(tmp_path / "a" / "out.mid")
    assert (result.tracks, result.other_note_tracks, result.other_notes) == (2, 1, 1)
    assert not result.output_existed


def test_an_output_that_is_there_is_kept_without_yes(cli, tmp_path):
    song = SONGS["tune.mid"]
    (tmp_path / "tune.mid").write_bytes(song)
    (tmp_path / "tune.MID").write_bytes(b"the old output")
    with pytest.raises(noteflip.OutputExistsError) as raised:
        noteflip.flip_file(tmp_path / "tune.mid")
    assert isinstance(raised.value, FileExistsError)
    assert raised.value.errno == errno.EEXIST
    assert raised.value.filename == str(tmp_path / "tune.MID")
    assert str(raised.value) == f"{tmp_path / 'tune.MID'}: kept (not replaced without a yes)"
    assert (tmp_path / "tune.MID").read_bytes() == b"the old output"
    # In a batch the same, in its place, and the others go on.
    (tmp_path / "other.mid").write_bytes(song)
    kept, written = noteflip.flip_files([tmp_path / "tune.mid", tmp_path / "other.mid"])
    assert isinstance(kept, noteflip.OutputExistsError)
    assert isinstance(written, noteflip.FileResult)
    assert (tmp_path / "tune.MID").read_bytes() == b"the old output"
    replaced = noteflip.flip_file(tmp_path / "tune.mid", yes=True)
    assert replaced.output_existed
    assert (tmp_path / "tune.MID").read_bytes() == cli(song).stdout


@pytest.mark.parametrize("make,raised", [
    (lambda folder: None, FileNotFoundError),
    (lambda folder: (folder / "song.mid").mkdir(), IsADirectoryError),
    (lambda folder: (folder / "song.mid").write_bytes(BAD_SONGS["text"]), noteflip.SongError),
    (lambda folder: (folder / "song.mid").write_bytes(b""), noteflip.SongError),
], ids=["missing", "a-folder", "not-a-song", "empty"])
def test_a_path_that_gives_no_song(tmp_path, make, raised):
    make(tmp_path)
    path = tmp_path / "song.mid"
    with pytest.raises(raised) as error:
        noteflip.flip_file(path)
    if isinstance(error.value, OSError):
        assert error.value.filename == str(path)
    else:
        assert str(error.value).startswith(f"{path}: ")
    assert not (tmp_path / "song.MID").exists()
    # flip_files hands back the same exception in the song's place.
    (tmp_path / "good.mid").write_bytes(SONGS["tune.mid"])
    results = noteflip.flip_files([path, tmp_path / "good.mid"], jobs=2)
    assert type(results[0]) is type(error.value) and str(results[0]) == str(error.value)
    assert isinstance(results[1], noteflip.FileResult)


@pytest.mark.parametrize("name,reason", [
    ("notes.txt", "not a .mid name"),
    ("songs", "no three-letter extension such as .mid"),
])
def test_names_that_are_no_songs_are_passed_over(tmp_path, name, reason):
    (tmp_path / name).write_bytes(SONGS["tune.mid"])
    with pytest.raises(ValueError) as raised:
        noteflip.flip_file(tmp_path / name)
    assert str(raised.value) == f"{tmp_path / name}: skipped ({reason})"
    assert sorted(os.listdir(tmp_path)) == [name]
    # A named output is written whatever the song's name.
    noteflip.flip_file(tmp_path / name, tmp_path / "out.mid")
    assert (tmp_path / "out.mid").read_bytes() == noteflip.flip(SONGS["tune.mid"]).data


def test_a_song_is_never_replaced_by_its_own_flip(tmp_path):
    (tmp_path / "up.mid").write_bytes(SONGS["tune.mid"])
    os.link(tmp_path / "up.mid", tmp_path / "up.MID")  # one file by two names
    with pytest.raises(ValueError) as raised:
        noteflip.flip_file(tmp_path / "up.mid", yes=True)
    assert "its output would be the song itself" in str(raised.value)
    assert (tmp_path / "up.mid").read_bytes() == SONGS["tune.mid"]


def test_many_threads_give_every_song_its_own_flip_in_order(tmp_path):
    songs = list(SONGS.values()) * 4
    folder, names = _folder(tmp_path, "songs", songs)
    paths = [folder / name for name in names]
    paths.insert(7, folder / "missing.mid")
    results = noteflip.flip_files(paths, jobs=8, all_tracks=True)
    assert len(results) == len(paths)
    assert isinstance(results[7], FileNotFoundError)
    del results[7], paths[7]
    assert [result.path for result in results] == [str(path) for path in paths]
    expected = [noteflip.flip(song, all_tracks=True).data for song in songs]
    assert _outputs(folder, names) == expected
    # One job at a time gives the same.
    shutil.rmtree(folder)
    folder, names = _folder(tmp_path, "songs", songs)
    assert [r.lines for r in noteflip.flip_files(paths, jobs=1, all_tracks=True)] == \
        [r.lines for r in results]
    assert _outputs(folder, names) == expected


@pytest.mark.parametrize("jobs", [0, -3])
def test_jobs_are_one_or_more(jobs):
    with pytest.raises(ValueError):
        noteflip.flip_files([], jobs=jobs)


def test_no_paths_no_results():
    assert noteflip.flip_files([]) == []
