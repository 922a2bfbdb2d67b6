#!/usr/bin/env node
// noteflip for Node: the command line's options and messages around the
// WebAssembly job. Each FILE is one job; the output replaces its file whole
// (a temporary file beside it, synced, then renamed over it). What Node does
// here is what the module cannot: real files, standard input and output, the
// terminal; every rule and every sentence of the job comes from the module.
import fs from 'node:fs';
import path from 'node:path';
import {
  commandLineWords as words, doneLine, flipSong, outcomes, outputName, shownName, songNameShape, version,
} from '../index.js';

const { ok: EXIT_OK, failed: EXIT_FAILED, usage: EXIT_USAGE } = words.exitStatus;

const USAGE = `Usage: noteflip [OPTIONS] FILE...
Turns each Standard MIDI File upside down and saves it as FILE with the
extension MID: notes go through the note map (channels 1-5 mirrored around
the middle of the keyboard, 6-9 inside each octave, 10-16 kept, unless -m
names another), pitch bends are mirrored.

  -a, --all-tracks     mirror every track, not only the first
  -m, --map=FILE       use the note map in FILE: a text map or a 4,096-byte
                       binary one
      --bends=WHICH    mirror (every bend, the default), keep (none) or
                       follow (only on channels whose map row runs downward)
  -o, --output=FILE    save the one FILE's result as FILE; DIR/ for many
  -y, --yes            replace an existing output without asking
  -q, --quiet          say only what failed
  -h, --help           show this help
      --version        show the version
      --               end of options

FILE - reads a song from standard input and writes it to standard output;
-o - writes the one FILE's song to standard output.

Exit status: 0 when every job ended by the rules (written, kept, or nothing
to do), 1 when a load, a save or the note map failed, 2 for a usage error.
`;

// The C library's words for the errors a file operation here meets, so that
// the lines read as the native program's. Node gives only its own texts
// ("ENOENT: no such file or directory, open ...") and the module's C library
// is not glibc (musl says "I/O error" where glibc says "Input/output error"),
// so the glibc words are kept here.
const SYSTEM_TEXT = {
  ENOENT: 'No such file or directory',
  EACCES: 'Permission denied',
  EPERM: 'Operation not permitted',
  EISDIR: 'Is a directory',
  ENOTDIR: 'Not a directory',
  ELOOP: 'Too many levels of symbolic links',
  ENAMETOOLONG: 'File name too long',
  ENOSPC: 'No space left on device',
  EROFS: 'Read-only file system',
  EEXIST: 'File exists',
  EIO: 'Input/output error',
  EXDEV: 'Invalid cross-device link',
  EDQUOT: 'Disk quota exceeded',
};
const systemText = (error) => SYSTEM_TEXT[error.code] ?? error.message;

class UsageError extends Error {}

const LONG = {
  'all-tracks': { key: 'allTracks' },
  map: { key: 'map', value: true },
  bends: { key: 'bends', value: true },
  output: { key: 'output', value: true },
  yes: { key: 'yes' },
  quiet: { key: 'quiet' },
  help: { key: 'help' },
  version: { key: 'version' },
};
const SHORT = { a: 'all-tracks', m: 'map', o: 'output', y: 'yes', q: 'quiet', h: 'help' };

function longOption(word) {
  if (word in LONG) return word;
  const matches = Object.keys(LONG).filter((name) => name.startsWith(word));
  if (matches.length === 1) return matches[0];
  throw new UsageError(matches.length ? `option '--${word}' is ambiguous` : `unknown option '--${word}'`);
}

// getopt_long's forms: bundled short options (-ay), -mFILE and -m FILE,
// --map=FILE and --map FILE, unambiguous abbreviations, and -- to end them.
// node:util's parseArgs takes neither abbreviations (--all, --out=) nor
// gives getopt's messages, which the native program's users meet, so the
// parse is written out here.
function parseArguments(args) {
  const options = { files: [] };
  const set = (name, value) => { options[LONG[name].key] = value ?? true; };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--') { options.files.push(...args.slice(i + 1)); break; }
    if (arg.startsWith('--')) {
      const eq = arg.indexOf('=');
      const name = longOption(eq < 0 ? arg.slice(2) : arg.slice(2, eq));
      if (LONG[name].value) {
        if (eq >= 0) set(name, arg.slice(eq + 1));
        else if (i + 1 < args.length) set(name, args[++i]);
        else throw new UsageError(`option '--${name}' requires an argument`);
      } else if (eq >= 0) {
        throw new UsageError(`option '--${name}' doesn't allow an argument`);
      } else {
        set(name);
      }
    } else if (arg.startsWith('-') && arg.length > 1) {
      for (let j = 1; j < arg.length; j++) {
        const name = SHORT[arg[j]];
        if (!name) throw new UsageError(`invalid option -- '${arg[j]}'`);
        if (!LONG[name].value) { set(name); continue; }
        if (j + 1 < arg.length) set(name, arg.slice(j + 1));
        else if (i + 1 < args.length) set(name, args[++i]);
        else throw new UsageError(`option requires an argument -- '${arg[j]}'`);
        break;
      }
    } else {
      options.files.push(arg);
    }
  }
  if (options.bends !== undefined && !['mirror', 'keep', 'follow'].includes(options.bends))
    throw new UsageError(`--bends takes mirror, keep or follow, not '${options.bends}'`);
  return options;
}

// One line of standard input, read without waiting for more than that line.
function readAnswer() {
  const bytes = [];
  const one = Buffer.alloc(1);
  for (;;) {
    let n;
    try {
      n = fs.readSync(0, one, 0, 1, null);
    } catch (error) {
      if (error.code === 'EAGAIN') continue;
      return null;
    }
    if (n === 0) return bytes.length ? Buffer.from(bytes).toString() : null;
    if (one[0] === 0x0a) return Buffer.from(bytes).toString();
    bytes.push(one[0]);
  }
}

// The output as it stands: a file, a symbolic link (which lstat sees, even
// one that leads nowhere), or null when there is none.
function outputThere(output) {
  try {
    return fs.lstatSync(output);
  } catch {
    return null;
  }
}

function ask(outputPath, options, isLink) {
  if (options.yes) return true;
  const note = isLink ? words.linkNote : '';
  process.stderr.write(`${shownName(outputPath)}${note}${words.question}${words.answerHint}`);
  const answer = readAnswer();
  // The prompt's line ends: at the end of input, or after an answer that a
  // pipe gave and no terminal echoed, as the native program ends it.
  if (answer === null || !process.stdin.isTTY) process.stderr.write('\n');
  if (answer === null) return false;
  return ['y', 'yes'].includes(answer.trim().toLowerCase());
}

// A failed step of the save, by its name in the module's saveSteps, and the
// system's words for why (null when the system gave none).
class SaveError extends Error {
  constructor(step, systemWords) {
    super(step);
    this.step = step;
    this.systemWords = systemWords;
  }
}

// The temporary file beside the target, synced and closed, then renamed over
// it. A symbolic link at the target is replaced itself, never written
// through: a tree of songs from elsewhere must not choose the file written.
function replaceWhole(target, bytes) {
  let mode = 0o666 & ~process.umask();
  try {
    const info = fs.lstatSync(target);
    if (!info.isFile() && !info.isSymbolicLink()) throw new SaveError('notRegular', SYSTEM_TEXT.EEXIST);
    if (info.isFile()) mode = info.mode & 0o7777;
  } catch (error) {
    if (error instanceof SaveError) throw error;
    if (error.code !== 'ENOENT') throw new SaveError('resolve', systemText(error));
  }
  const temp = path.join(path.dirname(target), `.noteflip-${process.pid}-${Date.now().toString(36)}`);
  let fd;
  try {
    fd = fs.openSync(temp, 'wx', 0o600);
  } catch (error) {
    throw new SaveError('create', systemText(error));
  }
  const step = (name, work) => {
    try {
      work();
    } catch (error) {
      if (fd !== undefined) fs.closeSync(fd);
      fd = undefined;
      fs.rmSync(temp, { force: true });
      throw new SaveError(name, systemText(error));
    }
  };
  step('write', () => writeAll(fd, bytes));
  step('mode', () => fs.fchmodSync(fd, mode));
  step('flush', () => fs.fsyncSync(fd));
  step('close', () => { const f = fd; fd = undefined; fs.closeSync(f); });
  step('rename', () => fs.renameSync(temp, target));
}

// Every byte, however few a write takes (a pipe takes what it has room for).
function writeAll(fd, bytes) {
  for (let at = 0; at < bytes.length;) {
    try {
      at += fs.writeSync(fd, bytes, at);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
    }
  }
}

const STREAM = 'standard output';

const isFolderName = (name) => name.endsWith('/') || (fs.existsSync(name) && fs.statSync(name).isDirectory());

function outputFor(input, options) {
  if (options.output === '-' || (input === STDIN && options.output === undefined)) return STREAM;
  if (options.output === undefined) return outputName(input);
  const output = options.output;
  if (!isFolderName(output)) return output;
  fs.mkdirSync(output, { recursive: true }); // a name ending in / is a folder to make
  return path.join(output, path.basename(outputName(input)));
}

const STDIN = 'standard input';

function readSong(input) {
  try {
    return { bytes: fs.readFileSync(input === STDIN ? 0 : input) };
  } catch (error) {
    // A folder opens and fails its read, as the C library meets it.
    return { failure: words.openFailed(input, error.code === 'EISDIR', systemText(error)) };
  }
}

function readMap(file) {
  try {
    return { bytes: fs.readFileSync(file) };
  } catch (error) {
    return { error };
  }
}

// The job's line for a failed flip. A map that Node could not read reached
// the job as a missing file: its line is the job's for what really failed.
function failureLine(error, map, mapName) {
  if (error.outcome !== outcomes.mapFailed || !map.error) return error.message;
  return words.mapFailed(mapName, map.error.code === 'EISDIR', systemText(map.error));
}

// The song to standard output; a failed write is told as a save's.
function writeStream(bytes) {
  try {
    writeAll(1, bytes);
  } catch (error) {
    throw new SaveError('write', systemText(error));
  }
}

// One job; returns its exit status. input is a FILE, or STDIN for "-".
function runOne(input, options, say) {
  const shape = input === STDIN ? 'song' : songNameShape(input);
  if (shape !== 'song') {
    say(words.skipped(input, shape));
    return EXIT_OK;
  }
  const song = readSong(input);
  if (song.failure) return fail(song.failure);
  const map = options.map === undefined ? {} : readMap(options.map);
  let result;
  try {
    result = flipSong(song.bytes, {
      name: input,
      fromStream: input === STDIN,
      allTracks: options.allTracks,
      bends: options.bends,
      map: map.bytes,
      mapName: options.map,
      mapUnreadable: map.error !== undefined,
    });
  } catch (error) {
    return fail(failureLine(error, map, options.map));
  }
  const output = outputFor(input, options);
  // An existing file is asked about, and so is a link at the output's name,
  // which is replaced itself.
  const there = output === STREAM ? null : outputThere(output);
  const isLink = there?.isSymbolicLink() ?? false;
  if ((there?.isFile() || isLink) && !ask(output, options, isLink)) {
    say(words.kept(output));
    return EXIT_OK;
  }
  try {
    if (output === STREAM) writeStream(result.bytes);
    else replaceWhole(output, result.bytes);
  } catch (error) {
    if (!(error instanceof SaveError)) throw error;
    return fail(words.saveFailed(output, error.step, error.systemWords));
  }
  // A track that could not be read to its end: saved, but a failure in part,
  // told even with -q, as the command line does.
  const told = `${doneLine(result.report, input, output)}${isLink ? words.linkReplaced : ''}`;
  if (result.report.shortTracks > 0) {
    tell(told);
    return EXIT_FAILED;
  }
  say(told);
  return EXIT_OK;
}

// One line on standard error, the names in it shown as the command line
// shows them: a name's control characters can neither drive the terminal
// nor break the line in two.
function tell(line) {
  process.stderr.write(`${shownName(line)}\n`);
}

function fail(line) {
  tell(`noteflip: ${line}`);
  return EXIT_FAILED;
}

// Where songs come from and go, as the native program allows them: null,
// or the usage error's line and whether to point to --help. "-" among the
// FILEs becomes STDIN.
function checkStreams(options) {
  const fromStdin = options.files.includes('-');
  options.files = options.files.map((file) => (file === '-' ? STDIN : file));
  const output = options.output;
  const streams = output === '-' || (fromStdin && output === undefined);
  const toFolder = output !== undefined && output !== '-' && isFolderName(output);
  const usage = (line, help = true) => ({ line, help });
  if ((streams || (output !== undefined && !toFolder)) && options.files.length > 1)
    return usage(streams ? words.usage.streamTakesOneFile : words.usage.fileTakesOneFile);
  if (toFolder && fromStdin) return usage(words.usage.stdinNotToFolder);
  // A song's bytes are never read from or written to a terminal.
  if (fromStdin && process.stdin.isTTY) return usage(words.usage.stdinIsTerminal, false);
  if (streams && process.stdout.isTTY) return usage(words.usage.stdoutIsTerminal, false);
  return null;
}

function main(args) {
  let options;
  try {
    options = parseArguments(args);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    tell(`noteflip: ${error.message}`);
    process.stderr.write("Try 'noteflip --help'.\n");
    return EXIT_USAGE;
  }
  if (options.help) { process.stdout.write(USAGE); return EXIT_OK; }
  if (options.version) { process.stdout.write(`noteflip ${version}\n`); return EXIT_OK; }
  if (options.files.length === 0) {
    process.stderr.write("noteflip: no FILE given\nTry 'noteflip --help'.\n");
    return EXIT_USAGE;
  }
  const usage = checkStreams(options);
  if (usage) {
    process.stderr.write(`noteflip: ${usage.line}\n${usage.help ? "Try 'noteflip --help'.\n" : ''}`);
    return EXIT_USAGE;
  }
  const say = options.quiet ? () => {} : tell;
  let status = EXIT_OK;
  for (const input of options.files)
    if (runOne(input, options, say) !== EXIT_OK) status = EXIT_FAILED;
  return status;
}

process.exitCode = main(process.argv.slice(2));
