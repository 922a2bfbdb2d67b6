// Building Standard MIDI File images for tests, and reading the store back.
#pragma once

#include "store/song_store.h"
#include "testing/test_context.h"

#include <string>
#include <vector>

typedef std::vector<unsigned char> Bytes;

// Bytes from hex text; '#' starts a comment that runs to the line's end.
Bytes hex(const char *text);

Bytes operator+(Bytes a, const Bytes &b);

// A chunk image: tag, big-endian length, data.
Bytes chunk(const char *tag, const Bytes &data);
Bytes headerChunk(int format, int tracks, int division);
Bytes trackChunk(const Bytes &events);

// The store as a job finds it after its set-up: empty songs laid, the spare
// one linked, storeLimit raised, the scanner's state as at process start.
void startJobStore();

// Copies image into the free space at writePos, as the loader's raw read does.
void stageImage(const Bytes &image);

// The store's bytes [pos, pos+n), and a stored chunk whole (head and data).
Bytes storeBytes(position pos, int32_t n);
Bytes storedChunk(position d);

// Files in a fresh folder of the test's own.
std::string testFolder();
void writeFile(const std::string &path, const Bytes &bytes);
Bytes readFile(const std::string &path);
bool fileExists(const std::string &path);
