#!/usr/bin/env node
// noteflip for Node: the command line around the WebAssembly job. Each FILE
// is one job; the output replaces its file whole (a temporary file beside it,
// synced, then renamed over it). What Node does here is what the module
// cannot: real files and folders, standard input and output, the terminal,
// the locale. Every rule and every sentence of the program (its help, its
// options, its usage errors, the job's lines, the yes answer, the exit
// statuses) comes from the module, which carries the native program's own.
//
// The jobs of a batch (-j) run one after the other: the native program's
// workers give the lines and files in the order of the jobs, which is the
// order they come here.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  commandLineWords as words, doneLine, flipSong, outcomes, outputName, shownName, songNameShape, version,
} from '../index.js';

const { ok: EXIT_OK, failed: EXIT_FAILED, usage: EXIT_USAGE } = words.exitStatus;
const TRY_HELP = "Try 'noteflip --help'.\n";
const STDIN = 'standard input';
const STDIN_NAME = '/dev/stdin'; // standard input named as a file, as -m /dev/stdin does
const STREAM = 'standard output';

words.useCommandLineWords();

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

// An option of the command line, by its long name, from the module's table.
const LONG = Object.fromEntries(words.longOptions.map((o) => [o.name, o]));
const SHORT = new Map();
for (let i = 0; i < words.shortOptions.length; i++) {
  const letter = words.shortOptions[i];
  if (letter === ':') continue;
  const argument = words.shortOptions.startsWith('::', i + 1) ? 2 : words.shortOptions[i + 1] === ':' ? 1 : 0;
  SHORT.set(letter, { argument, long: words.longOptions.find((o) => o.short === letter)?.name });
}

class UsageError extends Error {}

// getopt_long's choice of a long option from what was typed: the exact name,
// else the one name it begins; glibc's words when there is none or more.
function longOption(word, typed) {
  if (Object.hasOwn(LONG, word)) return LONG[word];
  const matches = words.longOptions.filter((o) => o.name.startsWith(word));
  if (matches.length === 1) return matches[0];
  if (matches.length === 0) throw new UsageError(`unrecognized option '${typed}'`);
  throw new UsageError(`option '--${word}' is ambiguous; possibilities:${matches.map((o) => ` '--${o.name}'`).join('')}`);
}

// The options as glibc's getopt_long reads them: bundled short options
// (-ay), -mFILE and -m FILE, --map=FILE and --map FILE, abbreviations, an
// optional value only glued (-j4, --jobs=4), the FILEs among the options
// unless POSIXLY_CORRECT is set, and -- to end them. Yields [name, value]
// for each option in order, and ['FILE', name] for each FILE. glibc's words
// are glibc's own, not the module's C library's, so they are written here.
function* options(args) {
  const inOrder = process.env.POSIXLY_CORRECT !== undefined;
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--') { for (const file of args.slice(i + 1)) yield ['FILE', file]; return; }
    if (!arg.startsWith('-') || arg === '-') {
      if (inOrder) { for (const file of args.slice(i)) yield ['FILE', file]; return; }
      yield ['FILE', arg];
      continue;
    }
    if (arg.startsWith('--')) {
      const eq = arg.indexOf('=');
      const option = longOption(eq < 0 ? arg.slice(2) : arg.slice(2, eq), arg);
      if (eq >= 0 && option.argument === 0) throw new UsageError(`option '--${option.name}' doesn't allow an argument`);
      if (eq >= 0) { yield [option.name, arg.slice(eq + 1), i]; continue; }
      if (option.argument === 1) {
        if (i + 1 >= args.length) throw new UsageError(`option '--${option.name}' requires an argument`);
        yield [option.name, args[++i]];
        continue;
      }
      i = (yield [option.name, null, i]) ?? i;
      continue;
    }
    for (let j = 1; j < arg.length; j++) {
      const short = SHORT.get(arg[j]);
      if (!short) throw new UsageError(`invalid option -- '${arg[j]}'`);
      if (short.argument === 0) { yield [short.long, null]; continue; }
      if (j + 1 < arg.length) { yield [short.long, arg.slice(j + 1)]; break; }
      if (short.argument === 1) {
        if (i + 1 >= args.length) throw new UsageError(`option requires an argument -- '${arg[j]}'`);
        yield [short.long, args[++i]];
        break;
      }
      i = (yield [short.long, null, i]) ?? i;
    }
  }
}

const stdout = (text) => {
  try {
    writeAll(1, Buffer.from(text));
    return EXIT_OK;
  } catch {
    return EXIT_FAILED; // help or version that did not reach its reader is no success
  }
};

// --readme: where the package's own documentation is.
function readme() {
  const folder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  return stdout(`The documentation is in ${folder}:\n` +
    `  ${folder}/README.md    the package: its calls, its bundlers and npx noteflip\n` +
    'and in the program\'s own README and manual page (man noteflip) where it is installed.\n');
}

function usageError(text, argument = null) {
  process.stderr.write(`${words.usageLine(text, argument)}\n${TRY_HELP}`);
  return EXIT_USAGE;
}

// The options in order, as the native program takes them: help, version and
// readme, and a value it refuses, end the run where they stand. Returns the
// options, or { status } to end with.
function parseArguments(args) {
  const chosen = { files: [], answer: null };
  const parse = options(args);
  for (let step = parse.next(); !step.done;) {
    const [name, value, at] = step.value;
    let next;
    switch (name) {
    case 'FILE': chosen.files.push(value); break;
    case 'all-tracks': chosen.allTracks = true; break;
    case 'map': chosen.map = value; break;
    case 'bends':
      if (!words.bendsChoices.includes(value)) return { status: usageError(words.usage.bendsTakes, value) };
      chosen.bends = value;
      break;
    case 'mpe':
      if (!words.mpeChoices.includes(value)) return { status: usageError(words.usage.mpeTakes, value) };
      chosen.mpe = value;
      break;
    case 'output': chosen.output = value; break;
    case 'recursive': chosen.recursive = true; break;
    case 'jobs': {
      // -j's number glued, or, as make takes it, the next word when that is one.
      let number = value;
      if (number === null && at + 1 < args.length && words.isNumber(args[at + 1])) {
        number = args[at + 1];
        next = at + 1;
      }
      if (number !== null && words.chooseWorkers(number) < 0) return { status: usageError(words.usage.jobsTakes, number) };
      break;
    }
    case 'yes':
    case 'no-clobber':
      if (chosen.answer !== null && chosen.answer !== name) return { status: usageError(words.usage.yesAndNo) };
      chosen.answer = name;
      break;
    case 'quiet': chosen.quiet = true; break;
    case 'verbose': chosen.verbose = true; break;
    case 'help': return { status: stdout(words.help) };
    case 'readme': return { status: readme() };
    case 'version': return { status: stdout(`noteflip ${version}\n`) };
    default: throw new Error(`noteflip: the option ${name} is not known here`);
    }
    step = parse.next(next);
  }
  return chosen;
}

// One line of standard input, as bytes, read without waiting for more than
// that line: its line end (\n, or \r\n) cut; null at the end of input. As
// the C library's fgets into size bytes reads it: a line of size - 1 bytes or
// more is too long (tooLong), and read to its end.
function readLine(size) {
  const bytes = [];
  const one = Buffer.alloc(1);
  for (;;) {
    let n;
    try {
      n = fs.readSync(0, one, 0, 1, null);
    } catch (error) {
      if (error.code === 'EAGAIN') continue;
      n = 0;
    }
    if (n === 0 && bytes.length === 0) return null;
    if (n === 0 || one[0] === 0x0a) break;
    bytes.push(one[0]);
  }
  const tooLong = bytes.length >= size - 1;
  if (!tooLong && bytes.at(-1) === 0x0d) bytes.pop();
  return { bytes: Buffer.from(tooLong ? [] : bytes), tooLong };
}

// The question in the locale's language: Japanese when LC_ALL, LC_MESSAGES
// or LANG (the first of them set) names it.
function localeName() {
  for (const variable of ['LC_ALL', 'LC_MESSAGES', 'LANG'])
    if (process.env[variable]) return process.env[variable];
  return '';
}
const japanese = words.namesJapanese(localeName());

// The output as it stands: a file, a symbolic link (which lstat sees, even
// one that leads nowhere), or null when there is none.
function outputThere(output) {
  try {
    return fs.lstatSync(output);
  } catch {
    return null;
  }
}

function ask(outputPath, isLink) {
  const note = isLink ? (japanese ? words.japanese.linkNote : words.linkNote) : '';
  const question = japanese ? words.japanese.question : words.question;
  process.stderr.write(`${shownName(outputPath)}${note}${question}${words.answerHint}`);
  const answer = readLine(16); // the native program's room for an answer
  // The prompt's line ends: at the end of input, or after an answer that a
  // pipe gave and no terminal echoed, as the native program ends it.
  if (answer === null || !process.stdin.isTTY) process.stderr.write('\n');
  return answer !== null && !answer.tooLong && words.isYes(answer.bytes);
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


const isFolder = (name) => {
  try {
    return fs.statSync(name).isDirectory();
  } catch {
    return false;
  }
};
const folderOf = (name) => name.slice(0, name.lastIndexOf('/') + 1);
const baseOf = (name) => name.slice(name.lastIndexOf('/') + 1);
const withoutTrailingSlashes = (name) => {
  let kept = name;
  while (kept.length > 1 && kept.endsWith('/')) kept = kept.slice(0, -1);
  return kept;
};
// ASCII letters only, as the C library's tolower in the C locale.
const lowerCase = (name) => name.replace(/[A-Z]/g, (c) => c.toLowerCase());
// Names in the order of their bytes, as the native program sorts them.
const byBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));

// Every ".mid" file below folder (any letter case), its path relative to it,
// in name order. NAME.MID beside NAME.mid is the other's output, not a song
// of its own; folders reached through a link are not entered, so that a
// loop of links cannot walk for ever.
function walk(folder, relative, found) {
  let names;
  try {
    names = fs.readdirSync(folder).sort(byBytes);
  } catch (error) {
    process.stderr.write(`noteflip: ${shownName(folder)}: cannot read the folder: ${systemText(error)}\n`);
    return false;
  }
  const counts = new Map();
  for (const name of names) counts.set(lowerCase(name), (counts.get(lowerCase(name)) ?? 0) + 1);
  let ok = true;
  for (const name of names) {
    if (name.length > 4 && name.endsWith('.MID') && counts.get(lowerCase(name)) > 1) continue;
    const at = `${folder}/${name}`;
    // What cannot be looked at (a path past the system's limit, a disk
    // error, a song's link that leads nowhere or loops) is told, as the
    // native program tells it.
    const unreadable = (error) => {
      process.stderr.write(`noteflip: ${shownName(at)}: cannot read: ${systemText(error)}\n`);
      ok = false;
    };
    let info;
    try {
      info = fs.lstatSync(at);
    } catch (error) {
      unreadable(error);
      continue;
    }
    if (info.isDirectory()) {
      ok = walk(at, `${relative}${name}/`, found) && ok;
    } else if (name.length > 4 && lowerCase(name.slice(-4)) === '.mid') {
      try {
        if (fs.statSync(at).isFile()) found.push(relative + name);
      } catch (error) {
        unreadable(error);
      }
    }
  }
  return ok;
}

// The jobs of the FILEs: each one, or with -r each song below a folder, with
// where its output goes (null: beside it, as the job names it).
function collectJobs(chosen) {
  let into = withoutTrailingSlashes(chosen.output ?? '');
  if (into !== '/') into += '/';
  const outputOf = (name) => baseOf(outputName(words.unquoted(name)));
  const jobs = [];
  let ok = true;
  for (const file of chosen.files) {
    if (file === '-') {
      const output = chosen.kind === 'stream' || chosen.kind === 'beside' ? STREAM : chosen.output;
      jobs.push({ input: STDIN, output });
    } else if (chosen.recursive && isFolder(file)) {
      const top = withoutTrailingSlashes(file);
      const found = [];
      ok = walk(top, '', found) && ok;
      for (const relative of found)
        jobs.push({ input: `${top}/${relative}`, output: chosen.kind === 'folder' ? into + folderOf(relative) + outputOf(relative) : null });
    } else {
      const output = { folder: into + outputOf(file), file: chosen.output, stream: STREAM }[chosen.kind] ?? null;
      // The job takes a quoted name without its quotes; an empty FILE asks
      // for the path on standard input, as no FILE does.
      jobs.push({ input: words.unquoted(file), output, askPath: file === '' });
    }
  }
  return { jobs, ok };
}

function readSong(input) {
  try {
    return { bytes: fs.readFileSync(input === STDIN ? 0 : input) };
  } catch (error) {
    // A folder opens and fails its read, as the C library meets it.
    return { failure: words.openFailed(input, error.code === 'EISDIR', systemText(error)) };
  }
}

// The map file's bytes, as the native program reads a map: only a regular
// file (or the null device, an empty map), opened without waiting, so that a
// FIFO with no writer never holds the run; standard input by its name is the
// user's own stream.
function readMap(file) {
  if (file === STDIN_NAME) {
    try {
      return { bytes: fs.readFileSync(0) };
    } catch (error) {
      return { error, how: 'read' };
    }
  }
  let fd;
  try {
    fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
  } catch (error) {
    return { error, how: 'open' };
  }
  try {
    const info = fs.fstatSync(fd);
    if (info.isDirectory()) return { error: {}, how: 'folder' };
    if (!info.isFile() && !(info.isCharacterDevice() && info.rdev === fs.statSync('/dev/null').rdev))
      return { error: {}, how: 'notRegular' };
    return { bytes: fs.readFileSync(fd) };
  } catch (error) {
    return { error, how: 'read' };
  } finally {
    fs.closeSync(fd);
  }
}

// The job's line for a failed flip. A map that Node could not read reached
// the job as a missing file: its line is the job's for what really failed.
function failureLine(error, map, mapName) {
  if (error.outcome !== outcomes.mapFailed || !map.error) return error.message;
  const told = map.how === 'open' || map.how === 'read';
  return words.mapFailed(mapName, map.how, told ? systemText(map.error) : null);
}

// The song to standard output; a failed write is told as a save's.
function writeStream(bytes) {
  try {
    writeAll(1, bytes);
  } catch (error) {
    throw new SaveError('write', systemText(error));
  }
}

// A name the job passes over: a folder, or a name of no song's shape.
function passOver(input, shape, say) {
  if (input === '') return EXIT_OK; // a quoted nothing ("") names nothing to tell of
  if (isFolder(input)) say(words.skippedFolder(input));
  else say(words.skipped(input, shape === 'noExtension' ? shape : 'notSong'));
  return EXIT_OK;
}

// Whether the output the job's own naming gives (beside the song, or under
// -o DIR/) is the song itself: the same path (UP.MID), or the same file by
// device and inode, the output looked at as the save replaces it (a link as
// the link). Only -o FILE replaces a song with its own flip.
function outputIsTheSong(input, output, chosen) {
  if (input === STDIN || (chosen.kind !== 'beside' && chosen.kind !== 'folder')) return false;
  if (output === input) return true;
  try {
    const song = fs.statSync(input);
    const there = fs.lstatSync(output);
    return song.dev === there.dev && song.ino === there.ino;
  } catch {
    return false;
  }
}

// One job; returns its exit status.
function runOne(job, chosen, say) {
  if (job.askPath) return pathFromStdin(job.output, chosen, say);
  const { input } = job;
  // -o FILE and -o - name the one output: the song's name decides nothing,
  // but a folder is still told as one; -o DIR/ makes the output's name from
  // the song's, so the name rules stand there.
  const outputNamed = (chosen.kind === 'file' || chosen.kind === 'stream') && input !== STDIN &&
    input !== '' && !isFolder(input);
  const shape = input === STDIN || outputNamed ? 'song' : songNameShape(input);
  if (shape !== 'song') return passOver(input, shape, say);
  if (outputIsTheSong(input, job.output ?? outputName(input), chosen)) {
    say(words.skippedOwnOutput(input));
    return EXIT_OK;
  }
  const song = readSong(input);
  if (song.failure) return fail(song.failure);
  const map = chosen.map === undefined ? {} : readMap(chosen.map);
  let result;
  try {
    result = flipSong(song.bytes, {
      name: input,
      fromStream: input === STDIN,
      outputNamed,
      allTracks: chosen.allTracks,
      bends: chosen.bends,
      mpe: chosen.mpe,
      map: map.bytes,
      mapName: chosen.map,
      mapUnreadable: map.error !== undefined,
    });
  } catch (error) {
    return fail(failureLine(error, map, chosen.map));
  }
  const output = job.output ?? outputName(input);
  // The folders an output under -o DIR/ needs; a failure there is the save's to tell.
  if (chosen.kind === 'folder' && folderOf(output) && !isFolder(folderOf(output))) {
    try {
      fs.mkdirSync(folderOf(output), { recursive: true });
    } catch {
      // told by the save
    }
  }
  // An existing file is asked about, and so is a link at the output's name,
  // which is replaced itself.
  const there = output === STREAM ? null : outputThere(output);
  const isLink = there?.isSymbolicLink() ?? false;
  if (there?.isFile() || isLink) {
    const replace = chosen.answer === 'yes' || (chosen.answer === null && ask(output, isLink));
    if (!replace) {
      say(chosen.answer === 'no-clobber' ? words.keptNoClobber(output) : words.kept(output));
      return EXIT_OK;
    }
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
  if (result.report.shortTracks > 0 || result.report.endFromCutTrack) {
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

// With no FILE or an empty one, the path is read from standard input (asked
// for on a terminal), its output the one given; an empty line or none ends
// the job with nothing done.
function pathFromStdin(output, chosen, say) {
  if (process.stdin.isTTY) process.stderr.write('MIDI file: ');
  const line = readLine(words.maxPath);
  if (line === null) return EXIT_OK;
  if (words.looksLikeSong(line.bytes)) {
    process.stderr.write(`noteflip: ${words.usage.stdinHoldsSong}\n`);
    return EXIT_FAILED;
  }
  if (line.tooLong) {
    process.stderr.write(`noteflip: ${words.usage.pathTooLong}\n`);
    return EXIT_OK;
  }
  if (line.bytes.length === 0) return EXIT_OK;
  return runOne({ input: line.bytes.toString(), output }, chosen, say);
}

// Where the outputs go, from -o and the FILEs, as the native program allows
// them: null to go on, else the exit status after saying why not.
function chooseOutput(chosen) {
  const fromStdin = chosen.files.includes('-');
  const output = chosen.output ?? '';
  chosen.kind = output === '' ? 'beside' : output === '-' ? 'stream'
    : output.endsWith('/') || isFolder(output) ? 'folder' : 'file';
  const streams = chosen.kind === 'stream' || (fromStdin && output === '');
  const count = chosen.files.length;
  if ((streams || chosen.kind === 'file') && (count > 1 || chosen.recursive))
    return usageError(streams ? words.usage.streamTakesOneFile : words.usage.fileTakesOneFile);
  if (chosen.kind === 'folder' && (fromStdin || count === 0))
    return usageError(count === 0 ? words.usage.folderNeedsFiles : words.usage.stdinNotToFolder);
  if (chosen.kind === 'folder' && !isFolder(output)) {
    try {
      fs.mkdirSync(output, { recursive: true });
    } catch (error) {
      process.stderr.write(`noteflip: ${shownName(output)}: cannot make the folder: ${systemText(error)}\n`);
      return EXIT_FAILED;
    }
  }
  // A song's bytes are never read from or written to a terminal.
  if (fromStdin && process.stdin.isTTY) {
    process.stderr.write(`noteflip: ${words.usage.stdinIsTerminal}\n`);
    return EXIT_USAGE;
  }
  if (streams && chosen.kind !== 'file' && process.stdout.isTTY) {
    process.stderr.write(`noteflip: ${words.usage.stdoutIsTerminal}\n`);
    return EXIT_USAGE;
  }
  return null;
}

function main(args) {
  let chosen;
  try {
    chosen = parseArguments(args);
  } catch (error) {
    if (!(error instanceof UsageError)) throw error;
    tell(`noteflip: ${error.message}`);
    process.stderr.write(TRY_HELP);
    return EXIT_USAGE;
  }
  if (chosen.status !== undefined) return chosen.status;
  const early = chooseOutput(chosen);
  if (early !== null) return early;
  // The built-in map unless -m names one: npx reads no NOTEMAP.DAT.
  if (chosen.verbose) process.stderr.write(`${words.mapInUse(chosen.map ?? null, chosen.bends ?? (chosen.map === undefined ? 'mirror' : null))}\n`);
  const say = chosen.quiet ? () => {} : tell;
  if (chosen.files.length === 0) {
    const named = chosen.kind === 'file' ? chosen.output : chosen.kind === 'stream' ? STREAM : null;
    return pathFromStdin(named, chosen, say);
  }
  const { jobs, ok } = collectJobs(chosen);
  let status = EXIT_OK;
  for (const job of jobs)
    if (runOne(job, chosen, say) !== EXIT_OK) status = EXIT_FAILED;
  return ok ? status : EXIT_FAILED;
}

process.exitCode = main(process.argv.slice(2));
