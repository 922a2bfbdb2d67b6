#include "cli/cli_files.h"

#include "job/song_name.h"
#include "shell/shown.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool hasMidName(const char *name) {
    size_t length = std::strlen(name);
    return length > 4 && strcasecmp(name + length - 4, ".mid") == 0;
}

// The base name the job would save under.
std::string outputName(const std::string &argument) {
    std::string path = savedPathOf(argument);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// NAME.MID beside NAME.mid (or NAME.Mid...) is what flipping that file
// writes, not a song of its own: a second walk over a folder would ask
// about every output in turn. counts holds how often each name of the
// folder is there in lower case.
bool isOutputOfAnother(const std::string &name, const std::map<std::string, int> &counts) {
    size_t length = name.size();
    if (length <= 4 || name.compare(length - 4, 4, ".MID") != 0) return false;
    return counts.at(lowerCase(name)) > 1;
}

// An entry of a walked folder that could not be looked at, told with the
// system's words.
void tellUnreadable(const std::string &path) {
    std::fprintf(stderr, "noteflip: %s: cannot read: %s\n", shown(path.c_str()).c_str(),
                 std::strerror(errno));
}

// Every ".mid" file below folder, its path relative to it after prefix.
// Folders reached through a link are not entered, so that a loop of links
// cannot walk for ever.
bool walk(const std::string &folder, const std::string &relative, std::vector<std::string> &found) {
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        std::fprintf(stderr, "noteflip: %s: cannot read the folder: %s\n",
                     shown(folder.c_str()).c_str(), std::strerror(errno));
        return false;
    }
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    std::map<std::string, int> counts;
    for (const std::string &name : names)
        ++counts[lowerCase(name)];
    bool ok = true;
    for (const std::string &name : names) {
        if (isOutputOfAnother(name, counts)) continue;
        std::string path = folder + "/" + name;
        struct stat info;
        // What cannot be looked at (a path past the system's limit, a disk
        // error) may be a folder of songs: told, never passed over in silence.
        if (lstat(path.c_str(), &info) != 0) {
            tellUnreadable(path);
            ok = false;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            ok = walk(path, relative + name + "/", found) && ok;
        } else if (hasMidName(name.c_str())) {
            // A song's link that leads nowhere, or round in a loop, is told too.
            if (stat(path.c_str(), &info) != 0) {
                tellUnreadable(path);
                ok = false;
            } else if (S_ISREG(info.st_mode)) {
                found.push_back(relative + name);
            }
        }
    }
    return ok;
}

std::string withoutTrailingSlashes(const std::string &path) {
    std::string kept = path;
    while (kept.size() > 1 && kept.back() == '/')
        kept.pop_back();
    return kept;
}

} // namespace

std::string savedPathOf(const std::string &argument) {
    size_t length = argument.size();
    const char *name = unquotedName(argument.c_str(), length);
    std::string path(name, length);
    formOutputName(path.c_str(), &path[0], path.size() + 1);
    return path;
}

std::string lowerCase(const std::string &text) {
    std::string lowered = text;
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isFolder(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool collectJobs(char *const *files, int count, bool recursive, int outputKind,
                 const std::string &output, std::vector<CliJob> &jobs) {
    std::string into = withoutTrailingSlashes(output);
    if (into != "/") into += "/";
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        std::string argument = files[i];
        if (argument == "-") {
            jobs.push_back({"standard input",
                            outputKind == OutputStream || outputKind == OutputBeside
                                ? "standard output"
                                : output,
                            true});
            continue;
        }
        if (recursive && isFolder(files[i])) {
            std::string top = withoutTrailingSlashes(argument);
            std::vector<std::string> found;
            ok = walk(top, "", found) && ok;
            for (const std::string &relative : found) {
                std::string path = top + "/" + relative;
                std::string out;
                if (outputKind == OutputFolder)
                    out = into + folderOf(relative) + outputName(relative);
                jobs.push_back({path, out, false});
            }
            continue;
        }
        std::string out;
        if (outputKind == OutputFolder)
            out = into + outputName(argument);
        else if (outputKind == OutputFile)
            out = output;
        else if (outputKind == OutputStream)
            out = "standard output";
        jobs.push_back({argument, out, false});
    }
    return ok;
}
