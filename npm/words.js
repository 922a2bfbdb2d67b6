// The command line's words and rules that npx noteflip has too, bound to
// one instantiated module: apart from core.js, so that the page, which says
// none of them, does not carry them.
const encoder = new TextEncoder();
const decoder = new TextDecoder();
// How a map file failed, in the order nf_map_failure_line numbers them.
const MAP_FAILURES = ['open', 'read', 'folder', 'notRegular'];

/** The words, from the calls bindNoteflip gives (its calls field). */
export function bindCommandLineWords({ m, names, withMemory, text }) {
  // npx's lines in the command line's words, the names in them shown.
  const line = (call, ...strings) => withMemory(strings.map((s) => encoder.encode(s)), (...p) => text(call(...p)));
  const commandLineLines = {
    /** "NAME: skipped (REASON)" for a name of the shape songNameShape gives. */
    skipped: (name, shape) => line((p) => m._nf_skipped_line(p, names.shapes[shape]), name),
    /** "NAME: cannot open: SYSTEM TEXT" (or cannot read, when read is true). */
    openFailed: (name, read, systemText) =>
      line((p, q) => m._nf_open_failure_line(p, read ? 1 : 0, q), name, systemText),
    /** The job's line for a map file that could not be opened, read (how
     * 'read'), or is a folder or no regular file (how 'folder', 'notRegular'). */
    mapFailed: (name, how, systemText) =>
      line((p, q) => m._nf_map_failure_line(p, MAP_FAILURES.indexOf(how), q), name, systemText ?? ''),
    /** "NAME: kept (answered No)". */
    kept: (name) => line((p) => m._nf_kept_line(p), name),
    /** "OUTPUT: could not save: STEP: SYSTEM TEXT; nothing was changed", the
     * step by its name in saveSteps, systemText null when the system said nothing. */
    saveFailed: (output, step, systemText) => systemText === null
      ? line((p) => m._nf_save_failure_line(p, names.replaceSteps[step], 0), output)
      : line((p, q) => m._nf_save_failure_line(p, names.replaceSteps[step], q), output, systemText),
  };

  // A text of nf_command_line_text; a string not given is passed as null.
  const said = (which, ...strings) => {
    const given = [0, 1].map((i) => (strings[i] === undefined || strings[i] === null ? null : encoder.encode(strings[i])));
    return withMemory(given.map((bytes) => bytes ?? new Uint8Array(0)), (p, q) =>
      text(m._nf_command_line_text(which, given[0] ? p : 0, given[1] ? q : 0)));
  };
  const rule = (which, bytes) => withMemory([bytes], (p) => m._nf_command_line_rule(which, p));
  const commandLineRules = {
    /** "NAME: kept (--no-clobber)". */
    keptNoClobber: (name) => said(0, name),
    /** "NAME: skipped (a folder; -r flips the .mid files below it)". */
    skippedFolder: (name) => said(1, name),
    /** "NAME: skipped (its output would be the song itself; -o names another file)". */
    skippedOwnOutput: (name) => said(7, name),
    /** "noteflip: TEXT 'ARGUMENT'", or without the argument when it is null. */
    usageLine: (text_, argument) => said(2, text_, argument),
    /** -v's line: the map given with -m (null: the built-in one) and the
     * --bends choice (null: none given). */
    mapInUse: (mapPath, bends) => said(3, mapPath, bends),
    /** Whether a line read for a path holds a song's first bytes instead. */
    looksLikeSong: (bytes) => rule(0, bytes) === 1,
    /** -j's number: 1 to 64, or -1. */
    chooseWorkers: (text_) => rule(1, encoder.encode(text_)),
    /** Whether -j takes the next word as its number: all digits. */
    isNumber: (text_) => rule(2, encoder.encode(text_)) === 1,
    /** Whether the answer to the question is Yes. */
    isYes: (answer) => rule(3, answer) === 1,
    /** Whether a locale's name (LC_ALL, LC_MESSAGES or LANG) asks for Japanese. */
    namesJapanese: (locale) => rule(4, encoder.encode(locale)) === 1,
    /** The name the job takes from a FILE: without the quotes around a quoted one. */
    unquoted: (argument) => {
      const bytes = encoder.encode(argument);
      const start = rule(5, bytes);
      return decoder.decode(bytes.subarray(start, start + rule(6, bytes)));
    },
    /** From now on a map's problems end as the command line's do, naming
     * where every one of them is listed. */
    useCommandLineWords: () => { said(6); },
  };

  /** The command line's words and rules that npx has too. */
  const commandLineWords = {
    ...commandLineLines, ...commandLineRules,
    skipReasons: names.skipReasons, saveSteps: names.saveSteps,
    question: names.question, answerHint: names.answerHint, usage: names.usage,
    linkNote: names.linkNote, linkReplaced: names.linkReplaced, exitStatus: names.exitStatus,
    help: names.help, shortOptions: names.shortOptions, longOptions: names.longOptions,
    maxPath: names.maxPath,
    /** --bends's words, as the job names its choices. */
    bendsChoices: Object.keys(names.bends),
    /** --mpe's words, as the job names its choices. */
    mpeChoices: Object.keys(names.mpe),
    japanese: { question: text(m._nf_command_line_text(4, 0, 0)), linkNote: text(m._nf_command_line_text(5, 0, 0)) },
  };
  return commandLineWords;
}
