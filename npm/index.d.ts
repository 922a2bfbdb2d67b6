/** The program's version as its --version shows it, such as "0.94". */
export const version: string;

/** Which pitch bends the flip mirrors: every one (the default), none, or only
 * those on channels whose note map row runs downward. */
export type Bends = 'mirror' | 'keep' | 'follow';

/** What becomes of an MPE instrument's member channels: auto (the default)
 * follows the song's MPE Configuration Messages, where the members of a
 * configured zone play the master channel's map row; off flips each channel
 * by its own row; lower and upper play a zone of 15 members until a message
 * says otherwise. */
export type Mpe = 'auto' | 'off' | 'lower' | 'upper';

export interface FlipOptions {
  /** Mirror every track, not only the first. */
  allTracks?: boolean;
  /** A note map instead of the built-in one: a text map, or its bytes
   * (text, or a 4,096-byte binary NOTEMAP.DAT). */
  map?: string | Uint8Array | ArrayBuffer;
  /** The map's name in messages; "map.txt" unless given. */
  mapName?: string;
  /** Not given: as a text map's own `bends:` line says, else mirror. */
  bends?: Bends;
  /** Not given: as a text map's own `mpe:` line says, else auto. */
  mpe?: Mpe;
  /** The song's name in messages; it must end in a three-letter extension
   * such as .mid. "song.mid" unless given. */
  name?: string;
  /** The song came from a stream (standard input): name only tells it in
   * messages and its shape is not checked, as the command line does. */
  fromStream?: boolean;
  /** The caller saves the song where its user named it (as -o FILE does):
   * the name's shape is not checked either. */
  outputNamed?: boolean;
}

export interface FlipReport {
  tracks: number;
  tracksMirrored: number;
  notes: number;
  bends: number;
  /** The tracks left alone that hold notes, and their notes. */
  otherNoteTracks: number;
  otherNotes: number;
  /** Tracks the mirror could not read to their end (0: it read them all);
   * the first of them, counted from 0, how many bytes of it were read and
   * its length. The song keeps the unread bytes as they were. */
  shortTracks: number;
  shortTrack: number;
  readUpTo: number;
  shortLength: number;
  /** A track after the first that could not be read to its end, while the
   * first track was lined up with it: the song's end was taken from what
   * could be read (1, else 0). The first of them, counted from 0, how many
   * bytes of it were read and its length. */
  endFromCutTrack: number;
  cutTrack: number;
  cutReadUpTo: number;
  cutLength: number;
  /** The member channels of the MPE lower and upper zones that played
   * their master's row, at the widest; 0: none. */
  mpeLower: number;
  mpeUpper: number;
}

/** The flipped song's bytes, the same as the command line writes. Throws an
 * Error whose message is the command line's line for the failure, such as
 * "song.mid: not a Standard MIDI File (no MThd header)". */
export function flip(bytes: Uint8Array | ArrayBuffer, options?: FlipOptions): Uint8Array;
export function flipSong(
  bytes: Uint8Array | ArrayBuffer,
  options?: FlipOptions,
): { bytes: Uint8Array; /** null for a song from a stream */ outputName: string | null; report: FlipReport };

/** The command line's line for a written song, such as "song.mid ->
 * song.MID: track 1 mirrored (412 notes, 30 bends)"; "mirrored up to byte N
 * of M ..." for a track that could not be read to its end; when tracks left
 * alone hold notes, the hint, ending in remedy ("-a mirrors them"). In
 * language: 'en' (the default) or 'ja', "song.mid → song.MID：トラック 1 を
 * 反転しました（ノート 412、ピッチベンド 30）。". */
export function doneLine(
  report: FlipReport,
  input: string,
  output: string,
  remedy?: string,
  language?: 'en' | 'ja',
): string;

export interface MapProblem {
  error: number;
  /** From 1; 0 for a problem of the file as a whole. */
  line: number;
  /** From 1, in bytes from the start of the line. */
  column: number;
  /** "NAME:LINE:COLUMN: TEXT", as notemap check says it. */
  message: string;
  /** The same without the name, line and column. */
  text: string;
  /** That text in English and in Japanese. */
  reason: { en: string; ja: string };
}

/** The map's problems (the first 100; count counts all) and the description
 * of what it gives, with every line that has a problem left out. */
export function checkMap(
  map: string | Uint8Array | ArrayBuffer,
  name?: string,
): { ok: boolean; count: number; problems: MapProblem[]; description: string };

/** A map, text or binary, described as lines of a text map. A map with
 * problems throws an Error whose message lists them, one a line, as
 * `notemap show` refuses it; `error.problems` holds them as checkMap does. */
export function showMap(map: string | Uint8Array | ArrayBuffer, name?: string): string;

export interface Note {
  track: number;
  channel: number;
  start: number;
  length: number;
  note: number;
  velocity: number;
}

export interface Song {
  division: number;
  tracks: number;
  endTick: number;
  /** True when the song held more notes (262,144) or tempo changes (4,096)
   * than are listed. */
  truncated: boolean;
  notes: Note[];
  tempos: { tick: number; microsecondsPerQuarter: number }[];
  /** The time signatures, such as 3/4 from tick 0. */
  meters: { tick: number; numerator: number; denominator: number }[];
}

/** The notes of a song as the job loads it. Throws as flip does; the
 * Error's `reason` holds why, as a sentence in English and in Japanese
 * (`{ en, ja }`). */
export function readNotes(bytes: Uint8Array | ArrayBuffer, name?: string): Song;

/** Whether the job takes the name as a song's (a .mid-like extension). */
export function isSongName(name: string): boolean;
/** What the job makes of a name: a song's, one without a three-letter
 * extension, one whose extension is not a song's, or one too short. */
export function songNameShape(name: string): 'song' | 'noExtension' | 'notSong' | 'tooShort';
/** The name the flipped song is saved under. */
export function outputName(name: string): string;
/** Ticks to seconds, from the song's tempo changes. */
export function secondsOf(song: Song): (tick: number) => number;

/** How a flip ended, by name: the numbers an Error's `outcome` holds. */
export const outcomes: Record<'nothingToDo' | 'cancelled' | 'readmeOpened' | 'declined' | 'written' | 'pathTooLong' | 'loadFailed' | 'saveFailed' | 'mapFailed', number>;

/** The names of notes 0-127 as a text map writes them (C4 = 60). */
export const noteNames: readonly string[];

/** text as the command line shows a name in its lines: control characters
 * (ESC, a newline, a tab ...) escaped as GNU `ls -b` does, so that a name can
 * neither drive a terminal nor forge a line. */
export function shownName(text: string): string;

/** The command line's words that `npx noteflip` says too, from the module. */
export const commandLineWords: {
  skipReasons: { tooShort: string; noExtension: string; notSong: string; folder: string };
  saveSteps: Record<'resolve' | 'notRegular' | 'create' | 'write' | 'flush' | 'close' | 'rename' | 'mode', string>;
  question: string;
  answerHint: string;
  /** After the output's name in the question when it is a symbolic link. */
  linkNote: string;
  /** After the line for a song saved over a symbolic link. */
  linkReplaced: string;
  /** The exit statuses of the command line. */
  exitStatus: { ok: number; failed: number; usage: number };
  usage: Record<'streamTakesOneFile' | 'fileTakesOneFile' | 'stdinNotToFolder' | 'stdinIsTerminal' | 'stdoutIsTerminal'
    | 'bendsTakes' | 'mpeTakes' | 'jobsTakes' | 'yesAndNo' | 'folderNeedsFiles' | 'stdinHoldsSong' | 'pathTooLong', string>;
  /** The command line's --help. */
  help: string;
  /** Its options as getopt_long takes them: the short ones' string, and each
   * long one with whether it takes a value (0 no, 1 yes, 2 only glued) and
   * its letter ("" for none). */
  shortOptions: string;
  longOptions: readonly { name: string; argument: 0 | 1 | 2; short: string }[];
  /** The longest path the job takes, its NUL included. */
  maxPath: number;
  /** --bends's words: mirror, keep, follow. */
  bendsChoices: readonly string[];
  /** --mpe's words: auto, off, lower, upper. */
  mpeChoices: readonly string[];
  /** The question and the link's note in Japanese. */
  japanese: { question: string; linkNote: string };
  /** "NAME: kept (--no-clobber)". */
  keptNoClobber(name: string): string;
  /** "NAME: skipped (a folder; -r flips the .mid files below it)". */
  skippedFolder(name: string): string;
  /** "noteflip: TEXT 'ARGUMENT'", without the argument when it is null. */
  usageLine(text: string, argument?: string | null): string;
  /** -v's line: the map given with -m (null: the built-in one), the --bends choice (null: none). */
  mapInUse(mapPath: string | null, bends: string | null): string;
  /** Whether a line read for a path holds a song's first bytes instead. */
  looksLikeSong(line: Uint8Array): boolean;
  /** -j's number from its word: 1 to 64, or -1. */
  chooseWorkers(word: string): number;
  /** Whether -j takes the word as its number: all digits. */
  isNumber(word: string): boolean;
  /** Whether the answer to the question is Yes. */
  isYes(answer: Uint8Array): boolean;
  /** Whether a locale's name asks for Japanese. */
  namesJapanese(locale: string): boolean;
  /** The name the job takes from a FILE: without the quotes around a quoted one. */
  unquoted(argument: string): string;
  /** From now on a map's problems end by naming where all are listed, as the command line's do. */
  useCommandLineWords(): void;
  /** "NAME: skipped (REASON)" for a name of that shape. */
  skipped(name: string, shape: 'tooShort' | 'noExtension' | 'notSong'): string;
  /** "NAME: kept (answered No)". */
  kept(name: string): string;
  /** "NAME: cannot open: SYSTEM TEXT", or cannot read when read is true. */
  openFailed(name: string, read: boolean, systemText: string): string;
  /** The job's line for a note map file that could not be opened or read, or that is a folder or no regular file (a FIFO, a device). */
  mapFailed(name: string, how: 'open' | 'read' | 'folder' | 'notRegular', systemText: string | null): string;
  /** "OUTPUT: could not save: STEP: SYSTEM TEXT; nothing was changed". */
  saveFailed(output: string, step: 'resolve' | 'notRegular' | 'create' | 'write' | 'flush' | 'close' | 'rename' | 'mode', systemText: string | null): string;
};
