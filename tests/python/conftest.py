"""What the Python package's tests share: the command line to compare with
(NOTEFLIP_CLI, else build/noteflip), copied where no NOTEMAP.DAT lies beside
it and run with a home of no map, so that both flip with the built-in map:
cli(song, *options) flips a song through a pipe, cli.on_files(*arguments,
cwd=folder) runs it on files; and the songs and maps of the repository."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def cli(tmp_path_factory):
    built = Path(os.environ.get("NOTEFLIP_CLI", ROOT / "build" / "noteflip"))
    if not built.exists():
        pytest.fail(f"no command line at {built}: build it, or set NOTEFLIP_CLI")
    folder = tmp_path_factory.mktemp("cli")
    program = folder / "noteflip"
    shutil.copy(built, program)
    home = folder / "home"
    home.mkdir()
    environment = dict(os.environ, HOME=str(home), LANG="C", LC_ALL="C")
    environment.pop("XDG_CONFIG_HOME", None)

    def run(song: bytes, *options: str) -> subprocess.CompletedProcess:
        return subprocess.run([str(program), *options, "-"], input=song, capture_output=True,
                              env=environment, check=False)

    def on_files(*arguments: str, cwd: Path, answer: bytes = b"") -> subprocess.CompletedProcess:
        return subprocess.run([str(program), *arguments], input=answer, capture_output=True,
                              env=environment, cwd=cwd, check=False)

    run.on_files = on_files
    return run
