// The least any safe save must do, for bench/process_bench.sh to measure the
// program against: read the file in 128 KB pieces, write them to a temporary
// file beside the target, sync it, rename it over the target and sync the
// folder. Usage: durable_copy FROM TO (TO in the current folder).
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv) {
    static char piece[128 * 1024];
    char temporary[4096];
    if (argc != 3) return 2;
    snprintf(temporary, sizeof temporary, "%s.tmp", argv[2]);
    int in = open(argv[1], O_RDONLY);
    int out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) return 1;
    ssize_t n;
    while ((n = read(in, piece, sizeof piece)) > 0)
        if (write(out, piece, static_cast<size_t>(n)) != n) return 1;
    if (n < 0 || fsync(out) != 0 || close(out) != 0) return 1;
    close(in);
    if (rename(temporary, argv[2]) != 0) return 1;
    int folder = open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0 || fsync(folder) != 0) return 1;
    return close(folder) != 0;
}
