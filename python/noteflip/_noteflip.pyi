# The extension's calls, as noteflip/__init__.py uses them.
from typing import Any, Dict, List, Optional, Tuple, Union

_Buffer = Union[bytes, bytearray, memoryview]
_Problem = Tuple[int, int, int, str, str]

OK: int
BAD_SONG: int
BAD_MAP: int
BAD_ARGUMENT: int
KEPT: int
SKIPPED: int
NOT_READ: int
NOT_SAVED: int
OUT_OF_MEMORY: int
BENDS_MAP: int
BENDS_MIRROR: int
BENDS_KEEP: int
BENDS_FOLLOW: int
MPE_MAP: int
MPE_AUTO: int
MPE_OFF: int
MPE_LOWER: int
MPE_UPPER: int
ENGLISH: int
JAPANESE: int

def version() -> str: ...
def flip(song: _Buffer, map: Optional[_Buffer], map_name: str, all_tracks: bool, bends: int,
         mpe: int, name: str, language: int) -> Dict[str, Any]: ...
def map_read(bytes: _Buffer, map_name: str,
             language: int) -> Tuple[int, List[_Problem], Optional[bytes], Optional[str]]: ...
def flip_file(path: bytes, out: Optional[bytes], map: Optional[_Buffer], map_name: str,
              all_tracks: bool, bends: int, mpe: int, replace: bool,
              language: int) -> Dict[str, Any]: ...
def flip_files(paths: List[bytes], jobs: int, map: Optional[_Buffer], map_name: str,
               all_tracks: bool, bends: int, mpe: int, replace: bool,
               language: int) -> List[Dict[str, Any]]: ...
