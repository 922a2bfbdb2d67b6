// The jobs of one run: the FILE arguments, folders expanded with -r, each
// with the place its output goes.
#pragma once

#include <string>
#include <vector>

// Where the outputs go.
enum OutputKind {
    OutputBeside = 0, // the input's name with MID, as the plain job has it
    OutputFile,       // -o FILE: one named file
    OutputFolder,     // -o DIR/: DIR/base.MID, the tree under a folder FILE mirrored
    OutputStream,     // -o -: standard output
};

struct CliJob {
    std::string argument; // what the job is given, and names the input in messages
    std::string output;   // the output path; empty for the job's own naming
    bool fromStdin;       // FILE was "-"
};

// Turns the FILE arguments into jobs. A folder with recursive gives each
// ".mid" file below it (any letter case), in name order. Returns false after
// a message on standard error for each folder that cannot be read and each
// entry below it that cannot be looked at (a path past the system's limit,
// a disk error, a song's link that leads nowhere or round in a loop).
bool collectJobs(char *const *files, int count, bool recursive, int outputKind,
                 const std::string &output, std::vector<CliJob> &jobs);

// The path the job saves to beside the input it is given as argument: the
// argument without its quotes, as the job takes it, with its last three
// characters replaced by MID; a name too short for the job stays as it is.
std::string savedPathOf(const std::string &argument);

std::string lowerCase(const std::string &text);

// The folder part of path, its last '/' included; empty for a bare name.
std::string folderOf(const std::string &path);

// Whether path names a folder (links followed).
bool isFolder(const char *path);
