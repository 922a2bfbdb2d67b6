/* The library as a filter, for comparing it with the command line: a song
 * on standard input, its flip on standard output and the line on standard
 * error, with the command line's options for tracks, map and bends:
 *   lib_flip [-a] [-m MAP] [-b mirror|keep|follow] < SONG > FLIPPED
 * Exits 1 where noteflip does: a failure, or a track read only in part. */
#include <noteflip.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The whole stream into a buffer that grows; NULL when memory runs out. */
static unsigned char *readAll(FILE *stream, size_t *size) {
    size_t room = 65536, used = 0;
    unsigned char *bytes = malloc(room);
    while (bytes) {
        used += fread(bytes + used, 1, room - used, stream);
        if (used < room) break;
        unsigned char *grown = realloc(bytes, room * 2);
        if (!grown) free(bytes);
        bytes = grown;
        room *= 2;
    }
    *size = used;
    return bytes;
}

static int bendsNamed(const char *name) {
    if (strcmp(name, "mirror") == 0) return NOTEFLIP_BENDS_MIRROR;
    if (strcmp(name, "keep") == 0) return NOTEFLIP_BENDS_KEEP;
    if (strcmp(name, "follow") == 0) return NOTEFLIP_BENDS_FOLLOW;
    return NOTEFLIP_BENDS_MAP;
}

int main(int argc, char **argv) {
    noteflip_options options;
    noteflip_options_init(&options);
    unsigned char *map = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-a") == 0) {
            options.all_tracks = 1;
        } else if (strcmp(argv[i], "-b") == 0 && i + 1 < argc) {
            options.bends = bendsNamed(argv[++i]);
        } else if (strcmp(argv[i], "-m") == 0 && i + 1 < argc) {
            FILE *file = fopen(argv[++i], "rb");
            if (!file) return 2;
            map = readAll(file, &options.map_size);
            fclose(file);
            options.map = map;
            options.map_name = argv[i];
        } else {
            return 2;
        }
    }
    size_t size = 0;
    unsigned char *song = readAll(stdin, &size);
    noteflip_context *ctx = noteflip_new();
    if (!song || !ctx) return 2;
    noteflip_result result;
    int outcome = noteflip_flip(ctx, song, size, &options, &result);
    if (outcome == NOTEFLIP_OK) {
        fwrite(result.data, 1, result.data_size, stdout);
        fprintf(stderr, "%s\n", result.line);
    } else {
        fprintf(stderr, "noteflip: %s\n", result.line);
    }
    int status = outcome == NOTEFLIP_OK && result.short_tracks == 0 ? 0 : 1;
    noteflip_free(ctx);
    free(song);
    free(map);
    return status;
}
