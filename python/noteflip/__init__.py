"""NOTEFLIP in Python: Standard MIDI Files turned upside down in memory.

Each note goes through a per-channel note map, pitch bends are mirrored, and
every other byte of the song is kept as it was: meta events, running status,
unknown chunks. The flip is the NOTEFLIP C library's, the same one the
command line runs, so the bytes and the line are the command line's.

    import noteflip
    song = open("song.mid", "rb").read()
    result = noteflip.flip(song, map=noteflip.Map.from_file("negative.txt"))
    open("song.MID", "wb").write(result.data)
    print(result.lines)

`flip_file` does the command line's file job (the output named song.MID,
the durable save, an output that is there kept unless yes=True), and
`flip_files` runs many file jobs at once on threads of the extension's own.

A flip releases the GIL: threads flip at once, each on a context of its own.
"""

from __future__ import annotations

import errno
import os
from dataclasses import dataclass
from typing import Iterable, List, Optional, Union

from . import _noteflip

__all__ = ["flip", "flip_file", "flip_files", "Result", "FileResult", "Map", "MapProblem",
           "SongError", "MapError", "OutputExistsError", "__version__"]

__version__: str = _noteflip.version()

_BENDS = {
    "map": _noteflip.BENDS_MAP,
    "mirror": _noteflip.BENDS_MIRROR,
    "keep": _noteflip.BENDS_KEEP,
    "follow": _noteflip.BENDS_FOLLOW,
}
_MPE = {
    "map": _noteflip.MPE_MAP,
    "auto": _noteflip.MPE_AUTO,
    "off": _noteflip.MPE_OFF,
    "lower": _noteflip.MPE_LOWER,
    "upper": _noteflip.MPE_UPPER,
}
_LANGUAGES = {"en": _noteflip.ENGLISH, "ja": _noteflip.JAPANESE}


class SongError(ValueError):
    """The bytes are no song NOTEFLIP can flip; the message is the command
    line's line, such as "standard input: not a Standard MIDI File (no MThd
    header)"."""


class OutputExistsError(FileExistsError):
    """flip_file found something at the output's name and was not told to
    replace it (yes=False). The message is the line, "song.MID: kept (not
    replaced without a yes)"; `filename` is the output's path, and `lines`
    every line of the job."""

    def __init__(self, lines: str, output: str):
        super().__init__(errno.EEXIST, lines.splitlines()[0] if lines else "")
        self.filename = output
        self.lines = lines

    def __str__(self) -> str:
        return self.strerror


@dataclass(frozen=True)
class MapProblem:
    """One problem of a note map: where it is and what it is."""

    error: int
    """The problem's number, from 1."""
    line: int
    """Its line, from 1; 0 for the map as a whole."""
    column: int
    """Its column, from 1, in bytes."""
    text: str
    """As notemap check prints it: "NAME:LINE:COLUMN: REASON"."""
    reason: str
    """The same without the map's name and place."""


class MapError(ValueError):
    """A note map has problems. `problems` lists them all (the first 100 kept;
    `count` says how many there were); the message has one a line."""

    def __init__(self, count: int, problems: List[MapProblem]):
        self.count = count
        self.problems = problems
        lines = [problem.text for problem in problems]
        if count > len(problems):
            lines.append(f"(and {count - len(problems)} more)")
        super().__init__("\n".join(lines))


def _problems(listed) -> List[MapProblem]:
    return [MapProblem(*problem) for problem in listed]


def _language(language: str) -> int:
    try:
        return _LANGUAGES[language]
    except KeyError:
        raise ValueError(f"language must be one of {sorted(_LANGUAGES)}, not {language!r}") from None


class Map:
    """A note map: 16 rows of 128 notes, one a channel, compiled from the
    note-map language or read from a binary map.

    `Map(text)` compiles a text map and raises MapError listing every
    problem with its line and column. `Map.from_file(path)` reads a map file,
    text or binary, as `noteflip -m` does."""

    def __init__(self, text: Union[str, bytes], *, name: Optional[str] = None):
        source = text.encode("utf-8") if isinstance(text, str) else bytes(text)
        self._load(source, name)

    def _load(self, source: bytes, name: Optional[str]) -> None:
        self._source = source
        self._name = name
        count, listed, image, shown = _noteflip.map_read(source, name or "", _noteflip.ENGLISH)
        if count:
            raise MapError(count, _problems(listed))
        self._image: bytes = image
        self._shown: str = shown

    @classmethod
    def from_file(cls, path: Union[str, "os.PathLike[str]"]) -> "Map":
        """Reads a note map file, text or binary; its problems name it as
        given."""
        with open(path, "rb") as file:
            source = file.read()
        made = cls.__new__(cls)
        made._load(source, os.fspath(path))
        return made

    @property
    def name(self) -> Optional[str]:
        """The name the map's problems and lines give it."""
        return self._name

    @property
    def image(self) -> bytes:
        """The map's 4,096 bytes, as a binary map file holds them (16 rows of
        128 notes, channel 1 first, then the reserve)."""
        return self._image

    def show(self) -> str:
        """The map described as the lines of a text map, as `notemap show`
        prints it; they read back to the same rows."""
        return self._shown

    def __repr__(self) -> str:
        return f"noteflip.Map(name={self._name!r})"


@dataclass(frozen=True)
class Result:
    """What a flip did. Counts are of the flipped tracks unless they say
    other."""

    data: bytes
    """The flipped song."""
    lines: str
    """The line the command line prints for the same song and options:
    "NAME -> OUTPUT: track 1 mirrored (48 notes, 5 bends)"."""
    tracks: int
    """The song's tracks."""
    tracks_flipped: int
    """1, or every track with all_tracks."""
    notes: int
    """Note-ons rewritten."""
    bends: int
    """Pitch bends mirrored."""
    other_note_tracks: int
    """Tracks left as they were that hold notes."""
    other_notes: int
    """The notes in them."""
    short_tracks: int
    """Tracks read only in part (their unread bytes kept as they were); 0
    when every track was read whole."""
    short_track: int
    """The first of them, from 0."""
    read_up_to: int
    """The bytes of its data read."""
    short_length: int
    """Its data's length."""

    @property
    def partial(self) -> bool:
        """True for a flip in part, which the command line reports as a
        failure (exit status 1): a track could not be read to its end."""
        return self.short_tracks > 0


_COUNTS = ("tracks", "tracks_flipped", "notes", "bends", "other_note_tracks", "other_notes",
           "short_tracks", "short_track", "read_up_to", "short_length")


def _choice(choices: dict, what: str, value: str) -> int:
    try:
        return choices[value]
    except (KeyError, TypeError):
        raise ValueError(f"{what} must be one of {sorted(choices)}, not {value!r}") from None


def _map_bytes(map: Union[Map, str, bytes, None]):
    """A map as the library takes it: a map file's bytes (None: the built-in
    map) and the name its problems give it."""
    if isinstance(map, Map):
        return map._source, map.name or ""
    if isinstance(map, str):
        return map.encode("utf-8"), ""
    if map is None:
        return None, ""
    return bytes(map), ""


def flip(
    data: Union[bytes, bytearray, memoryview],
    *,
    map: Union[Map, str, bytes, None] = None,
    all_tracks: bool = False,
    bends: str = "map",
    mpe: str = "map",
    name: Optional[str] = None,
    language: str = "en",
) -> Result:
    """Flips the Standard MIDI File in `data` and returns the Result.

    map: a Map, a map file's bytes (text or binary) or a text map as str;
    None for the built-in mirror. all_tracks: flip every track, not only the
    first (the command line's -a). bends: "map" (as the map's "bends:" line
    says; mirrored when it says nothing), "mirror", "keep" or "follow" (the
    command line's --bends). mpe: "map" (as the map's "mpe:" line says,
    auto when it says nothing: the command line's default), "auto" (zones
    as the song's MPE Configuration Messages set them, whatever that line
    says), "off", "lower" or "upper" (the command line's --mpe). name: the
    song's name in the line, "standard input" without it. language: "en" or
    "ja", the line's language for a flipped song.

    Raises SongError when the bytes are no song NOTEFLIP can flip, MapError
    when the map has problems, ValueError for an unknown option."""
    map_bytes, map_name = _map_bytes(map)
    if not isinstance(data, (bytes, bytearray)):
        data = bytes(data)
    done = _noteflip.flip(data, map_bytes, map_name, bool(all_tracks),
                          _choice(_BENDS, "bends", bends), _choice(_MPE, "mpe", mpe), name or "",
                          _language(language))
    outcome = done["outcome"]
    if outcome == _noteflip.BAD_MAP:
        raise MapError(done["problem_count"], _problems(done["problems"]))
    if outcome != _noteflip.OK:
        raise SongError(done["line"])
    return Result(data=done["data"], lines=done["line"], **{key: done[key] for key in _COUNTS})


@dataclass(frozen=True)
class FileResult:
    """What a file job did: the song at `path` flipped and saved at `output`.
    Counts are of the flipped tracks unless they say other."""

    path: str
    """The song's path, as given."""
    output: str
    """Where the flipped song was saved."""
    lines: str
    """Every line the command line prints for the same file, each ended by a
    line end: "song.mid -> song.MID: track 1 mirrored (48 notes, 5 bends)",
    and a second line when the output's folder could not be synced."""
    tracks: int
    tracks_flipped: int
    notes: int
    bends: int
    other_note_tracks: int
    other_notes: int
    short_tracks: int
    short_track: int
    read_up_to: int
    short_length: int
    output_existed: bool
    """Something was at the output's name before, and was replaced."""
    replaced_link: bool
    """That was a symbolic link, replaced by the song (the file it named is
    left as it was)."""
    folder_sync_error: int
    """The errno with which syncing the output's folder failed after the
    song was renamed into place, else 0: the song is there, but a crash may
    bring the old file back. The command line exits 1 for it."""

    @property
    def partial(self) -> bool:
        """True for a flip in part: a track could not be read to its end
        (its unread bytes kept as they were). The command line exits 1 for
        it."""
        return self.short_tracks > 0


def _file_result(path: str, done: dict) -> Union[FileResult, Exception]:
    """The job's result, or the exception that tells why it wrote nothing."""
    outcome, lines, line = done["outcome"], done["lines"], done["line"]
    output = os.fsdecode(done["output"])
    if outcome == _noteflip.OK:
        return FileResult(path=path, output=output, lines=lines,
                          output_existed=done["output_existed"],
                          replaced_link=done["replaced_link"],
                          folder_sync_error=done["folder_sync_error"],
                          **{key: done[key] for key in _COUNTS})
    error = done["system_error"]
    if outcome == _noteflip.KEPT:
        return OutputExistsError(lines, output)
    if outcome == _noteflip.NOT_READ and error:
        return OSError(error, os.strerror(error), path)
    if outcome == _noteflip.NOT_SAVED:
        return OSError(error, line, output) if error else OSError(line)
    if outcome == _noteflip.BAD_MAP:
        return MapError(done["problem_count"], _problems(done["problems"]))
    if outcome == _noteflip.OUT_OF_MEMORY:
        return MemoryError(path)
    if outcome == _noteflip.BAD_SONG or outcome == _noteflip.NOT_READ:
        return SongError(line)
    return ValueError(line)  # a name that is no song's, or a path too long


_PathLike = Union[str, bytes, "os.PathLike[str]"]


def flip_file(
    path: _PathLike,
    out: Optional[_PathLike] = None,
    *,
    yes: bool = False,
    map: Union[Map, str, bytes, None] = None,
    all_tracks: bool = False,
    bends: str = "map",
    mpe: str = "map",
    language: str = "en",
) -> FileResult:
    """Flips the song at `path` and saves it, as the command line does for
    one FILE, and returns the FileResult.

    The output is `out` or, without it, `path` with its extension replaced
    by MID (song.mid gives song.MID). The save is durable: the song goes to
    a temporary file beside the output, which is synced and renamed over it,
    and the folder is synced; a failure at any point leaves the old file.
    Without `out` the command line's name rules apply: a name that is no
    song's (not ending in a three-letter extension whose middle letter is
    i, such as .mid) raises ValueError, and so does a song whose output
    would be the song itself (on a file system that ignores letter case).
    The map, tracks, bends, mpe and language are flip()'s; no NOTEMAP.DAT is
    looked for. `yes`: replace an output that is there (the command line's
    -y); without it nothing is replaced and OutputExistsError (a
    FileExistsError) is raised.

    Raises OSError (FileNotFoundError, PermissionError ...) when the song
    cannot be read or the save fails, SongError when the file is no song
    NOTEFLIP can flip, MapError when the map has problems."""
    given = os.fspath(path)
    done = _noteflip.flip_file(os.fsencode(given), None if out is None else os.fsencode(out),
                               *_file_choices(map, all_tracks, bends, mpe, yes, language))
    result = _file_result(os.fsdecode(given), done)
    if isinstance(result, Exception):
        raise result
    return result


def flip_files(
    paths: Iterable[_PathLike],
    jobs: Optional[int] = None,
    *,
    yes: bool = False,
    map: Union[Map, str, bytes, None] = None,
    all_tracks: bool = False,
    bends: str = "map",
    mpe: str = "map",
    language: str = "en",
) -> List[Union[FileResult, Exception]]:
    """flip_file for each of `paths`, `jobs` at once (the processor count
    without it), each output beside its song. The songs are flipped on
    threads of the extension's own with the GIL released for the whole run.

    Returns a list in the order of `paths`: for each song its FileResult,
    or the exception flip_file would have raised for it (OutputExistsError,
    OSError, SongError, MapError, ValueError); a song that fails does not
    stop the others."""
    given = [os.fsdecode(os.fspath(path)) for path in paths]
    workers = (os.cpu_count() or 1) if jobs is None else int(jobs)
    if workers < 1:
        raise ValueError(f"jobs must be 1 or more, not {jobs!r}")
    done = _noteflip.flip_files([os.fsencode(path) for path in given], workers,
                                *_file_choices(map, all_tracks, bends, mpe, yes, language))
    return [_file_result(path, job) for path, job in zip(given, done)]


def _file_choices(map, all_tracks, bends, mpe, yes, language) -> tuple:
    map_bytes, map_name = _map_bytes(map)
    return (map_bytes, map_name, bool(all_tracks), _choice(_BENDS, "bends", bends),
            _choice(_MPE, "mpe", mpe), bool(yes), _language(language))
