// A configuration folder of the test's own with a NOTEMAP.DAT in it, set as
// XDG_CONFIG_HOME while it lives, so that no map of the machine's user plays.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class UserFolder {
  public:
    explicit UserFolder(const char *map) {
        char pattern[] = "/tmp/noteflip-plugin-XXXXXX";
        root = mkdtemp(pattern);
        folder = root + "/noteflip";
        mkdir(folder.c_str(), 0700);
        std::FILE *f = std::fopen((folder + "/NOTEMAP.DAT").c_str(), "w");
        if (f) {
            std::fputs(map, f);
            std::fclose(f);
        }
        const char *was = std::getenv("XDG_CONFIG_HOME");
        if (was) previous = was;
        hadPrevious = was != nullptr;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    }
    // The map gone, as on another machine.
    void empty() { std::remove((folder + "/NOTEMAP.DAT").c_str()); }
    ~UserFolder() {
        empty();
        rmdir(folder.c_str());
        rmdir(root.c_str());
        if (hadPrevious)
            setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

  private:
    std::string root, folder, previous;
    bool hadPrevious = false;
};
