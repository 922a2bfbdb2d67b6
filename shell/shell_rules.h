// The terminal programs' rules that need no terminal: the answer taken for
// Yes and the usage error's line. The WebAssembly module carries them too,
// so that npx noteflip takes and says the same.
#pragma once

// Whether an answer to the question is Yes: y or yes in any case, the white
// space around it cut.
bool isYesAnswer(const char *answer);

// "PROGRAM: TEXT 'ARGUMENT'", or "PROGRAM: TEXT" when argument is null;
// always NUL-terminated. Returns the whole line's length, as snprintf does.
int formatUsageLine(const char *program, const char *text, const char *argument, char *line,
                    int size);
