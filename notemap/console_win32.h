// notemap.exe's lines on a Windows console. The program writes UTF-8 through
// the C library's streams; a console shows those bytes in its own code page
// (mojibake for "ошибка 曲.txt"), so a stream that is a console is relayed to
// it in UTF-16 with WriteConsoleW. A file or a pipe gets the UTF-8 as it is.
#pragma once

// Starts the relay for standard output and standard error where they are a
// console; it ends, with every line written, when the program exits.
void relayConsoleOutput();
