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

A flip releases the GIL: threads flip at once, each on a context of its own.
"""

from __future__ import annotations

import os
from dataclasses import dataclass
from typing import List, Optional, Union

from . import _noteflip

__all__ = ["flip", "Result", "Map", "MapProblem", "SongError", "MapError", "__version__"]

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


def flip(
    data: Union[bytes, bytearray, memoryview],
    *,
    map: Union[Map, str, bytes, None] = None,
    all_tracks: bool = False,
    bends: str = "map",
    mpe: str = "auto",
    name: Optional[str] = None,
    language: str = "en",
) -> Result:
    """Flips the Standard MIDI File in `data` and returns the Result.

    map: a Map, a map file's bytes (text or binary) or a text map as str;
    None for the built-in mirror. all_tracks: flip every track, not only the
    first (the command line's -a). bends: "map" (as the map's "bends:" line
    says; mirrored when it says nothing), "mirror", "keep" or "follow" (the
    command line's --bends). mpe: "auto" (zones as the song's MPE
    Configuration Messages set them, whatever the map's "mpe:" line says),
    "map" (as that line says, auto when it says nothing: the command line's
    default), "off", "lower" or "upper" (the command line's --mpe). name: the song's name in the
    line, "standard input" without it. language: "en" or "ja", the line's
    language for a flipped song.

    Raises SongError when the bytes are no song NOTEFLIP can flip, MapError
    when the map has problems, ValueError for an unknown option."""
    if bends not in _BENDS:
        raise ValueError(f"bends must be one of {sorted(_BENDS)}, not {bends!r}")
    if mpe not in _MPE:
        raise ValueError(f"mpe must be one of {sorted(_MPE)}, not {mpe!r}")
    map_bytes: Optional[bytes]
    map_name = ""
    if isinstance(map, Map):
        map_bytes, map_name = map._source, map.name or ""
    elif isinstance(map, str):
        map_bytes = map.encode("utf-8")
    elif map is None:
        map_bytes = None
    else:
        map_bytes = bytes(map)
    if not isinstance(data, (bytes, bytearray)):
        data = bytes(data)
    done = _noteflip.flip(data, map_bytes, map_name, bool(all_tracks), _BENDS[bends],
                          _MPE[mpe],
                          name or "", _language(language))
    outcome = done["outcome"]
    if outcome == _noteflip.BAD_MAP:
        raise MapError(done["problem_count"], _problems(done["problems"]))
    if outcome != _noteflip.OK:
        raise SongError(done["line"])
    return Result(data=done["data"], lines=done["line"], **{key: done[key] for key in _COUNTS})
