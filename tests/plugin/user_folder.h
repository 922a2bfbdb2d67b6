// A configuration folder of the test's own with a NOTEMAP.DAT in it, set as
// XDG_CONFIG_HOME (APPDATA on Windows) while it lives, so that no map of the
// machine's user plays.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

class UserFolder {
  public:
    explicit UserFolder(const char *map) {
        root = madeRoot();
        folder = root + "/noteflip";
        makeFolder(folder);
        std::FILE *f =
            std::fopen((folder + "/NOTEMAP.DAT").c_str(), "wb"); // as given, on Windows too
        if (f) {
            std::fputs(map, f);
            std::fclose(f);
        }
        const char *was = std::getenv(kVariable);
        if (was) previous = was;
        hadPrevious = was != nullptr;
        setVariable(root.c_str());
    }
    // The map gone, as on another machine.
    void empty() { std::remove((folder + "/NOTEMAP.DAT").c_str()); }
    // The map's bytes as given, NULs and all.
    void write(const std::string &bytes) {
        std::FILE *f = std::fopen((folder + "/NOTEMAP.DAT").c_str(), "wb");
        if (!f) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // A FIFO in the map's place, which nobody writes to (none on Windows:
    // no case asks for one there).
    bool fifo() {
        empty();
#if defined(_WIN32)
        return false;
#else
        return mkfifo((folder + "/NOTEMAP.DAT").c_str(), 0600) == 0;
#endif
    }
    ~UserFolder() {
        empty();
        removeFolder(folder);
        removeFolder(root);
        setVariable(hadPrevious ? previous.c_str() : nullptr);
    }

  private:
#if defined(_WIN32)
    static constexpr const char *kVariable = "APPDATA";
    static std::string madeRoot() {
        const char *temp = std::getenv("TEMP");
        std::string made =
            std::string(temp ? temp : ".") + "\\noteflip-plugin-" + std::to_string(_getpid());
        makeFolder(made);
        return made;
    }
    static void makeFolder(const std::string &path) {
        _mkdir(path.c_str());
    }
    static void removeFolder(const std::string &path) {
        _rmdir(path.c_str());
    }
    static void setVariable(const char *value) {
        _putenv_s(kVariable, value ? value : "");
    }
#else
    static constexpr const char *kVariable = "XDG_CONFIG_HOME";
    static std::string madeRoot() {
        char pattern[] = "/tmp/noteflip-plugin-XXXXXX";
        const char *made = mkdtemp(pattern);
        return made ? made : "/tmp";
    }
    static void makeFolder(const std::string &path) {
        mkdir(path.c_str(), 0700);
    }
    static void removeFolder(const std::string &path) {
        rmdir(path.c_str());
    }
    static void setVariable(const char *value) {
        if (value)
            setenv(kVariable, value, 1);
        else
            unsetenv(kVariable);
    }
#endif
    std::string root, folder, previous;
    bool hadPrevious = false;
};
