/* The library's file job as a command, for comparing it with the command
 * line: each FILE flipped and saved as noteflip saves it, its lines on
 * standard error as noteflip prints them, the question put there and
 * answered by a line of standard input:
 *   lib_flip_file [-a] [-m MAP] [-y | -n] [-o OUTPUT] FILE...
 * Exits 1 where noteflip does: a failure, a track read only in part, a
 * folder not synced. */
#include <noteflip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char *readFile(const char *path, size_t *size) {
    FILE *file = fopen(path, "rb");
    if (!file) return NULL;
    size_t room = 65536, used = 0;
    unsigned char *bytes = malloc(room);
    while (bytes) {
        used += fread(bytes + used, 1, room - used, file);
        if (used < room) break;
        unsigned char *grown = realloc(bytes, room * 2);
        if (!grown) free(bytes);
        bytes = grown;
        room *= 2;
    }
    fclose(file);
    *size = used;
    return bytes;
}

/* Asks as the command line does from a pipe: the question, the answers it
 * takes, and the line ended, since a piped answer is not echoed. user counts
 * the questions. */
static int askOnStandardError(void *user, const char *output, const char *question) {
    (void)output;
    ++*(int *)user;
    fprintf(stderr, "%s [y/N] ", question);
    fflush(stderr);
    char answer[16];
    int yes = fgets(answer, sizeof answer, stdin) &&
              (strcmp(answer, "y\n") == 0 || strcmp(answer, "yes\n") == 0);
    fputc('\n', stderr);
    return yes;
}

static int failed(int outcome) {
    return outcome != NOTEFLIP_OK && outcome != NOTEFLIP_KEPT && outcome != NOTEFLIP_SKIPPED;
}

int main(int argc, char **argv) {
    noteflip_options options;
    noteflip_options_init(&options);
    unsigned char *map = NULL;
    const char *output = NULL;
    int keep = 0;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (strcmp(argv[i], "-a") == 0) {
            options.all_tracks = 1;
        } else if (strcmp(argv[i], "-y") == 0) {
            options.replace = 1;
        } else if (strcmp(argv[i], "-n") == 0) {
            keep = 1;
        } else if (strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (strcmp(argv[i], "-m") == 0 && i + 1 < argc) {
            map = readFile(argv[++i], &options.map_size);
            if (!map) return 2;
            options.map = map;
            options.map_name = argv[i];
        } else {
            return 2;
        }
    }
    noteflip_context *ctx = noteflip_new();
    if (!ctx) return 2;
    int status = 0;
    int questions = 0;
    for (; i < argc; ++i) {
        noteflip_file_result result;
        int outcome = noteflip_flip_file(ctx, argv[i], output, &options,
                                         keep ? NULL : askOnStandardError, &questions, &result);
        if (outcome != result.flip.outcome) status = 2;
        if (failed(outcome)) fputs("noteflip: ", stderr);
        /* The line of a folder not synced follows the done line. */
        const char *second = result.folder_sync_error ? strchr(result.lines, '\n') : NULL;
        if (second) {
            fwrite(result.lines, 1, (size_t)(second + 1 - result.lines), stderr);
            fprintf(stderr, "noteflip: %s", second + 1);
        } else {
            fputs(result.lines, stderr);
        }
        if (failed(outcome) || result.flip.short_tracks > 0 || result.folder_sync_error != 0)
            status = status ? status : 1;
    }
    noteflip_free(ctx);
    free(map);
    return status;
}
