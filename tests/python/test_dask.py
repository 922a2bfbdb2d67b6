"""The Dask recipe of docs/python.md, taken from the page as it stands, on a
local cluster of worker processes: the outputs are the flips and the counts
are theirs; a song that cannot be flipped is counted and written nowhere."""
import re

import distributed

import noteflip
from songs import BAD_SONGS, ROOT, all_songs


def _recipe() -> str:
    page = (ROOT / "docs" / "python.md").read_text(encoding="utf-8")
    section = page.split("## Across a cluster with Dask", 1)[1]
    return re.search(r"```python\n(.*?)```", section, re.S).group(1)


def test_recipe_on_a_local_cluster(tmp_path):
    songs = all_songs()
    folder = tmp_path / "songs"
    folder.mkdir()
    for n, song in enumerate(songs.values()):
        (folder / f"song{n:02}.mid").write_bytes(song)
    (folder / "broken.mid").write_bytes(BAD_SONGS["text"])
    out = tmp_path / "flipped"

    # A module of no file: the workers get the recipe's functions by value.
    recipe = {"__name__": "noteflip_recipe"}
    exec(compile(_recipe(), "docs/python.md", "exec"), recipe)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2,
                                  dashboard_address=":0") as cluster:
        with distributed.Client(cluster):
            counts = recipe["flip_folder"](str(folder), str(out))

    by_path = {row["path"]: row for row in counts}
    assert len(by_path) == len(songs) + 1
    assert "not a Standard MIDI File" in by_path[str(folder / "broken.mid")]["error"]
    assert not (out / "broken.MID").exists()
    for n, song in enumerate(songs.values()):
        expected = noteflip.flip(song, name=f"song{n:02}.mid")
        row = by_path[str(folder / f"song{n:02}.mid")]
        assert (row["notes"], row["bends"], row["partial"]) == (
            expected.notes, expected.bends, expected.partial)
        assert (out / f"song{n:02}.MID").read_bytes() == expected.data
    assert sorted(p.name for p in out.iterdir()) == sorted(
        f"song{n:02}.MID" for n in range(len(songs)))
