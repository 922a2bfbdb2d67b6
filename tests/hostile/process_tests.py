#!/usr/bin/env python3
"""The command-line program against failing disks, odd files in the way, kills
and a second program at work on the same file. One case per run:

    process_tests.py --program NOTEFLIP --shim LIBFAULTS.so --song TUNE CASE

Every case checks the same promise: the existing output keeps its bytes or
is replaced by the whole new song, never anything between; no temporary file
is left behind; a failure is told on standard error with exit status 1.
Exit status 77 means the machine cannot set the case up (it is skipped)."""

import argparse
import os
import pathlib
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

SKIP = 77
OLD = b"MThd\0\0\0\6\0\0\0\1\0\x30MTrk\0\0\0\4\0\xff\x2f\0"  # the empty song: what was there
SAVE_CALLS = ("mkstemp", "write", "fchmod", "fsync", "close", "rename")
ERRORS = ("ENOSPC", "EIO", "EFBIG")

args = None
failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message, file=sys.stderr)


def run(folder, *extra, env=None, argument="song.mid", timeout=20):
    """Runs the program in folder on argument, answering Yes; returns (status, stderr)."""
    command = list(extra) + [args.program, "-y", argument]
    result = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
    return result.returncode, result.stderr.decode(errors="replace")


def shim_env(rule=None, log=None):
    env = dict(os.environ)
    env["LD_PRELOAD"] = args.shim
    env.pop("NOTEFLIP_FAULT", None)
    if rule:
        env["NOTEFLIP_FAULT"] = rule
    if log:
        env["NOTEFLIP_FAULT_LOG"] = str(log)
    return env


def fresh(folder):
    """The input song and an existing output that must not be lost."""
    folder = pathlib.Path(folder)
    for entry in folder.iterdir():
        if entry.is_dir() and not entry.is_symlink():
            shutil.rmtree(entry)
        else:
            entry.unlink()
    shutil.copyfile(args.song, folder / "song.mid")
    (folder / "song.MID").write_bytes(OLD)
    return folder


def temp_files(folder):
    return sorted(p.name for p in pathlib.Path(folder).iterdir() if p.name.startswith(".noteflip-"))


def new_song():
    """What the program writes for the song when nothing fails."""
    with tempfile.TemporaryDirectory() as folder:
        fresh(folder)
        status, err = run(folder)
        if status != 0:
            sys.exit("the program fails without faults: " + err)
        return (pathlib.Path(folder) / "song.MID").read_bytes()


def check_outcome(what, folder, status, err, new, must_fail=False, killed=False):
    """The promise, after one run that may have met a fault."""
    output = (pathlib.Path(folder) / "song.MID").read_bytes()
    if (pathlib.Path(folder) / "song.mid").read_bytes() != pathlib.Path(args.song).read_bytes():
        fail(f"{what}: the input was changed")
    if output not in (OLD, new):
        fail(f"{what}: the output is torn ({len(output)} bytes)")
    if killed:
        return
    if temp_files(folder):
        fail(f"{what}: temporary files left: {temp_files(folder)}")
    if status == 0:
        if must_fail:
            fail(f"{what}: the failure went unnoticed")
        if output != new:
            fail(f"{what}: exit 0 but the output is not the new song")
    elif status == 1:
        # A song in place whose folder could not be synced is a failure too:
        # its line cannot say it is on the disk.
        if output != OLD and "its folder could not be synced" not in err:
            fail(f"{what}: exit 1 but the output was replaced")
        if not any(line.startswith("noteflip: ") for line in err.splitlines()):
            fail(f"{what}: exit 1 without a message: {err!r}")
    else:
        fail(f"{what}: exit status {status}: {err}")


def call_counts(folder):
    """How often the program makes each call the shim can fail, in one plain job."""
    log = pathlib.Path(folder) / ".." / "counts"
    log = log.resolve()
    if log.exists():
        log.unlink()
    fresh(folder)
    status, err = run(folder, env=shim_env(log=log))
    if status != 0:
        sys.exit("the program fails under the shim without faults: " + err)
    counts = dict(line.split() for line in log.read_text().splitlines())
    log.unlink()
    return {call: int(n) for call, n in counts.items()}


def case_faults(work):
    """Each call of the job fails in turn, once and for good, with each error;
    a short write on its own is carried on, a short write and then a full disk
    is not. Failures of the save's steps and of the input's read and close
    are never passed over; the note map's and the question's are harmless."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()
    counts = call_counts(folder)
    for call in ("mkstemp", "write", "fsync", "close", "rename", "fopen", "fread", "fclose"):
        if counts.get(call, 0) == 0:
            fail(f"the shim saw no call of {call}: {counts}")
    runs = 0
    for call, count in sorted(counts.items()):
        for nth in range(1, count + 1):
            for error in ERRORS:
                for always in ("", ":always"):
                    rule = f"{call}:{nth}:{error}{always}"
                    fresh(folder)
                    status, err = run(folder, env=shim_env(rule))
                    # The input is opened first and closed before anything else.
                    # The second fsync and close are the folder's, after the
                    # rename: the new song is in place, and the failure is told.
                    after_rename = call in ("fsync", "close") and nth == 2
                    must_fail = (call in SAVE_CALLS and not after_rename) or call == "fread" or (
                        call in ("fopen", "fclose") and nth == 1)
                    check_outcome(rule, folder, status, err, new, must_fail)
                    if after_rename and "folder could not be synced" in err and status != 1:
                        fail(f"{rule}: the folder's failed sync ended in {status}, not 1")
                    if after_rename and "folder could not be synced" not in err:
                        fail(f"{rule}: the folder's failed sync went untold: {err!r}")
                    runs += 1
    for nth in range(1, counts["write"] + 1):
        for rule, must_fail in ((f"write:{nth}:short", False),
                                (f"write:{nth}:short,write:{nth + 1}:ENOSPC:always", True)):
            fresh(folder)
            status, err = run(folder, env=shim_env(rule))
            check_outcome(rule, folder, status, err, new, must_fail)
            runs += 1
    print(f"{runs} faulty runs over {counts}")


def case_short_read(work):
    """The input ends early while it is read: each read delivers half of what
    it found. The song is refused, or, where the cut lost nothing, written whole."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()
    counts = call_counts(folder)
    for nth in range(1, counts["fread"] + 1):
        rule = f"fread:{nth}:short"
        fresh(folder)
        status, err = run(folder, env=shim_env(rule))
        # The example song has no bytes after its last track: any cut truncates it.
        check_outcome(rule, folder, status, err, new, must_fail=True)


def can_unshare():
    try:
        return subprocess.run(["unshare", "-Urm", "true"], stderr=subprocess.DEVNULL).returncode == 0
    except FileNotFoundError:
        return False


def inside_namespace(case):
    """Runs this case again in a user and mount namespace of its own, where it
    may mount a tmpfs without being root; None when it cannot."""
    if args.inside:
        return None
    if not can_unshare():
        return SKIP
    command = ["unshare", "-Urm", sys.executable, __file__, "--inside", "--program", args.program,
               "--shim", args.shim, "--song", args.song, case]
    return subprocess.run(command).returncode


def mount_tmpfs(folder, size):
    """Mounts a tmpfs of size on folder; where the namespace may not mount
    one, the case is skipped."""
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "noteflip-test",
                             str(folder)], stderr=subprocess.PIPE)
    if result.returncode != 0:
        print("cannot mount a tmpfs:", result.stderr.decode(), file=sys.stderr)
        sys.exit(SKIP)


def case_full_disk(work):
    """The output's folder is a small tmpfs, filled to the last block."""
    status = inside_namespace("full_disk")
    if status is not None:
        return status
    new = new_song()
    folder = work / "full"
    folder.mkdir()
    mount_tmpfs(folder, "64k")
    try:
        fresh(folder)
        filler = os.open(folder / "filler", os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"\0" * 512) > 0:
                pass
        except OSError:
            pass
        os.close(filler)
        status, err = run(folder)
        (folder / "filler").unlink()
        check_outcome("a full disk", folder, status, err, new, must_fail=True)
        if "No space left on device" not in err:
            fail(f"a full disk: the message does not say why: {err!r}")
        # With room again the same job goes through.
        fresh(folder)
        status, err = run(folder)
        check_outcome("room again", folder, status, err, new)
    finally:
        subprocess.run(["umount", str(folder)])


def case_read_only_folder(work):
    """The output's folder is mounted read-only (as root a folder's mode
    alone would not stop the program)."""
    status = inside_namespace("read_only_folder")
    if status is not None:
        return status
    new = new_song()
    folder = work / "ro"
    folder.mkdir()
    mount_tmpfs(folder, "1m")
    try:
        fresh(folder)
        subprocess.run(["mount", "-o", "remount,ro", str(folder)], check=True)
        status, err = run(folder)
        check_outcome("a read-only folder", folder, status, err, new, must_fail=True)
        if "Read-only file system" not in err:
            fail(f"a read-only folder: the message does not say why: {err!r}")
    finally:
        subprocess.run(["umount", str(folder)])


def case_not_a_file(work):
    """The output's name is taken by a folder, a link to a device, or a
    pipe (which no one writes: opening it to read would wait for ever). A
    link is replaced itself by the song: the device it names is never
    opened."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()
    for what in ("a folder", "a link to /dev/null", "a pipe"):
        fresh(folder)
        (folder / "song.MID").unlink()
        if what == "a folder":
            (folder / "song.MID").mkdir()
            (folder / "song.MID" / "inside").write_bytes(OLD)
        elif what == "a pipe":
            os.mkfifo(folder / "song.MID")
        else:
            (folder / "song.MID").symlink_to("/dev/null")
        try:
            status, err = run(folder, timeout=10)
        except subprocess.TimeoutExpired:
            fail(f"{what} in the way: the program hangs")
            continue
        if what == "a link to /dev/null":
            if status != 0 or "a symbolic link was replaced" not in err:
                fail(f"{what} in the way: exit {status}: {err!r}")
            output = folder / "song.MID"
            if output.is_symlink() or output.read_bytes() != new:
                fail("the link in the way was not replaced by the song")
        elif status != 1 or "not a regular file" not in err:
            fail(f"{what} in the way: exit {status}: {err!r}")
        if what == "a folder" and (folder / "song.MID" / "inside").read_bytes() != OLD:
            fail("the folder in the way was changed")
        if what == "a pipe" and not stat.S_ISFIFO(os.lstat(folder / "song.MID").st_mode):
            fail("the pipe in the way was replaced")
        if not stat.S_ISCHR(os.stat("/dev/null").st_mode):
            fail("/dev/null is no longer a device")
        if temp_files(folder):
            fail(f"{what} in the way: temporary files left: {temp_files(folder)}")


def case_input_vanishes(work):
    """The input is gone when the program opens it: removed, a link left
    dangling, or removed between the name check and the open."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()
    for what in ("removed", "a dangling link", "gone at the open"):
        fresh(folder)
        env = None
        if what == "removed":
            (folder / "song.mid").unlink()
        elif what == "a dangling link":
            (folder / "song.mid").unlink()
            (folder / "song.mid").symlink_to("nowhere.mid")
        else:
            env = shim_env("fopen:1:ENOENT")
        status, err = run(folder, env=env)
        if status != 1 or "cannot open: No such file or directory" not in err:
            fail(f"input {what}: exit {status}: {err!r}")
        if (folder / "song.MID").read_bytes() != OLD:
            fail(f"input {what}: the output was changed")
        if temp_files(folder):
            fail(f"input {what}: temporary files left")
    del new


def case_endless_input(work):
    """The input never ends: a device or a pipe with more than the store
    holds. Reading stops at the store's room, and the message does not make
    up a size for a file that has none."""
    folder = work / "job"
    folder.mkdir()
    for what in ("/dev/zero", "a pipe"):
        fresh(folder)
        (folder / "song.mid").unlink()
        if what == "/dev/zero":
            (folder / "song.mid").symlink_to("/dev/zero")
            status, err = run(folder)
        else:
            (folder / "song.mid").symlink_to("/dev/stdin")
            result = subprocess.run([args.program, "-y", "song.mid"], cwd=folder,
                                    input=b"\x55" * 3_000_000, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=20)
            status, err = result.returncode, result.stderr.decode(errors="replace")
        if status != 1 or "song.mid: too large: more than 2092774 bytes" not in err:
            fail(f"endless input from {what}: exit {status}: {err!r}")
        if (folder / "song.MID").read_bytes() != OLD:
            fail(f"endless input from {what}: the output was changed")


def stop_at_every_call(work, action, signal_number, temp_must_go):
    """Runs the job once for each of its file calls, stopped by the shim's
    action as that call begins: the output is then the old file or the whole
    new one."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()
    counts = call_counts(folder)
    for call, count in sorted(counts.items()):
        for nth in range(1, count + 1):
            rule = f"{call}:{nth}:{action}"
            fresh(folder)
            status, err = run(folder, env=shim_env(rule))
            if status != -signal_number:
                fail(f"{rule}: not stopped by signal {signal_number} (exit {status})")
            check_outcome(rule, folder, status, err, new, killed=True)
            if temp_must_go and temp_files(folder):
                fail(f"{rule}: temporary files left: {temp_files(folder)}")


def case_killed_midway(work):
    """Killed as each call begins; a kill leaves no chance to tidy up."""
    stop_at_every_call(work, "kill", signal.SIGKILL, temp_must_go=False)


def case_interrupted_midway(work):
    """Ctrl-C as each call begins: no temporary file is left behind either."""
    stop_at_every_call(work, "interrupt", signal.SIGINT, temp_must_go=True)


BATCH = ("a", "b", "c")


def run_batch(folder, env=None):
    """Runs the program in folder on three songs as one batch in this process
    (-j 1), answering Yes; returns (status, stderr)."""
    command = [args.program, "-y", "-j", "1"] + [f"{name}.mid" for name in BATCH]
    result = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=20)
    return result.returncode, result.stderr.decode(errors="replace")


def case_batch_interrupted_midway(work):
    """Ctrl-C as each file call of a batch begins: while one song's file is
    being written, the one before waits closed for its group's sync, and both
    are removed. Every output is the old file or the whole new song, and no
    temporary file is left behind."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()

    def fresh_batch():
        fresh(folder)
        for name in BATCH:
            shutil.copyfile(args.song, folder / f"{name}.mid")
            (folder / f"{name}.MID").write_bytes(OLD)

    log = (work / "counts").resolve()
    fresh_batch()
    status, err = run_batch(folder, env=shim_env(log=log))
    if status != 0:
        sys.exit("the batch fails under the shim without faults: " + err)
    counts = {call: int(n) for call, n in (line.split() for line in log.read_text().splitlines())}
    if counts.get("syncfs", 0) == 0:
        fail(f"the batch's saves were not grouped: {counts}")
    runs = 0
    for call, count in sorted(counts.items()):
        for nth in range(1, count + 1):
            rule = f"{call}:{nth}:interrupt"
            fresh_batch()
            status, err = run_batch(folder, env=shim_env(rule))
            if status != -signal.SIGINT:
                fail(f"{rule}: not stopped by SIGINT (exit {status}): {err}")
            for name in BATCH:
                if (folder / f"{name}.mid").read_bytes() != pathlib.Path(args.song).read_bytes():
                    fail(f"{rule}: {name}.mid was changed")
                if (folder / f"{name}.MID").read_bytes() not in (OLD, new):
                    fail(f"{rule}: {name}.MID is torn")
            if temp_files(folder):
                fail(f"{rule}: temporary files left: {temp_files(folder)}")
            runs += 1
    print(f"{runs} interrupted batches over {counts}")


def case_two_at_once(work):
    """Four programs flip the same file at once, over and over: into one
    output, and in place (the input named as its own output with -o). Every
    run succeeds and the file is always a whole song: the new one, or in
    place the song flipped as many times as runs read it after another's
    rename."""
    folder = work / "job"
    folder.mkdir()
    new = new_song()
    fresh(folder)
    shutil.copyfile(args.song, folder / "song.MID")
    # Without -o a song is never its own output: skipped, the file as it was.
    status, err = run(folder, argument="song.MID")
    if status != 0 or "its output would be the song itself" not in err:
        fail(f"song.MID without -o: exit {status}: {err}")
    if (folder / "song.MID").read_bytes() != pathlib.Path(args.song).read_bytes():
        fail("song.MID without -o was replaced")
    in_place = ["-y", "-o", "song.MID", "song.MID"]
    flips = []
    for _ in range(4):
        subprocess.run([args.program] + in_place, cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        flips.append((folder / "song.MID").read_bytes())
    if flips[0] != new:
        fail("in place: one flip differs from the new song")
    for round_ in range(25):
        for argument, allowed in (("song.mid", [new]), ("song.MID", flips)):
            fresh(folder)
            words = ["-y", argument]
            if argument == "song.MID":
                shutil.copyfile(args.song, folder / "song.MID")
                words = in_place
            runs = [subprocess.Popen([args.program] + words, cwd=folder,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE) for _ in range(4)]
            for p in runs:
                _, err = p.communicate(timeout=20)
                if p.returncode != 0:
                    fail(f"round {round_}, {argument}: exit {p.returncode}: {err.decode()}")
            output = (folder / "song.MID").read_bytes()
            if output not in allowed:
                fail(f"round {round_}, {argument}: a torn output of {len(output)} bytes")
            if temp_files(folder):
                fail(f"round {round_}, {argument}: temporary files left")


def fixture_song(path):
    """The song part of a fuzz fixture: commented hex, an options byte, then
    perhaps a note map and a slack byte ahead of the song."""
    text = "".join(line.split("#")[0] for line in path.read_text().splitlines())
    data = bytes.fromhex("".join(text.split()))
    options, at = data[0], 1
    if options & 2:
        at += 2 + (int.from_bytes(data[at:at + 2], "big") % 4353)
    if options & 4:
        at += 1
    return options & 1, data[at:]


def case_valgrind(work):
    """valgrind's memcheck over the program on the project's songs and the
    fuzzer's seeds and findings, both ways of mirroring: no error."""
    songs = [(0, pathlib.Path(args.song).read_bytes()), (1, pathlib.Path(args.song).read_bytes())]
    songs += [fixture_song(p) for p in sorted(pathlib.Path(args.fixtures).glob("*.hex"))]
    folder = work / "job"
    folder.mkdir()
    for index, (all_tracks, song) in enumerate(songs):
        fresh(folder)
        (folder / "song.mid").write_bytes(song)
        command = [args.valgrind, "--quiet", "--error-exitcode=99", "--leak-check=no",
                   args.program, "-y"] + (["-a"] if all_tracks else []) + ["song.mid"]
        result = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        if result.returncode not in (0, 1):
            fail(f"valgrind on song {index}: exit {result.returncode}: {result.stderr.decode()}")


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--song", required=True)
    parser.add_argument("--valgrind")
    parser.add_argument("--fixtures")
    parser.add_argument("--inside", action="store_true")
    parser.add_argument("case")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.shim = os.path.abspath(args.shim)
    args.song = os.path.abspath(args.song)
    case = globals().get("case_" + args.case)
    if not case:
        sys.exit("no case " + args.case)
    with tempfile.TemporaryDirectory() as work:
        status = case(pathlib.Path(work))
    if status is not None:
        return status
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
