/* NOTEFLIP as a C library: a Standard MIDI File held in memory in, its flip
 * and a report out, and note maps compiled, read and described.
 *
 * Every call works in a context the caller makes with noteflip_new. A
 * context holds one flip at a time; contexts share nothing, so threads may
 * flip at once, each on its own context. Texts are UTF-8. Pointers a call
 * returns into the context stay valid until the next call on it. */
#ifndef NOTEFLIP_H
#define NOTEFLIP_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) && !defined(_WIN32)
#define NOTEFLIP_API __attribute__((visibility("default")))
#else
#define NOTEFLIP_API
#endif

typedef struct noteflip_context noteflip_context;

/* The library's version, as every NOTEFLIP program shows it ("0.94"). */
NOTEFLIP_API const char *noteflip_version(void);

/* A context, or NULL when there is no memory for one (some 8 MiB of address
 * space, little of it touched by a small song). */
NOTEFLIP_API noteflip_context *noteflip_new(void);
NOTEFLIP_API void noteflip_free(noteflip_context *ctx);

/* The language of a flipped song's line and of a map problem's reason;
 * English until set. Failure lines and problem texts are the command
 * line's, in English. */
enum noteflip_language { NOTEFLIP_ENGLISH = 0, NOTEFLIP_JAPANESE = 1 };
NOTEFLIP_API void noteflip_set_language(noteflip_context *ctx, int language);

/* What happens to pitch bends. */
enum noteflip_bends {
    NOTEFLIP_BENDS_MAP = -1,   /* as the map's "bends:" line says; mirrored when it says nothing */
    NOTEFLIP_BENDS_MIRROR = 0, /* every bend mirrored */
    NOTEFLIP_BENDS_KEEP = 1,   /* none */
    NOTEFLIP_BENDS_FOLLOW = 2  /* those on channels whose map row runs downward */
};

/* What happens to an MPE instrument: where a zone is configured (an MPE
 * Configuration Message, RPN 6, on channel 1 or 16), its member channels
 * play the master channel's map row. */
enum noteflip_mpe {
    NOTEFLIP_MPE_MAP = -1,  /* as the map's "mpe:" line says; auto when it says nothing */
    NOTEFLIP_MPE_AUTO = 0,  /* follow the song's messages */
    NOTEFLIP_MPE_OFF = 1,   /* every channel by its own row */
    NOTEFLIP_MPE_LOWER = 2, /* a lower zone of 15 members until a message says otherwise */
    NOTEFLIP_MPE_UPPER = 3  /* an upper zone of 15 members the same way */
};

/* The choices of one flip. Start them with noteflip_options_init, which sets
 * size: later versions add members at the end, and a caller built against
 * an older header passes its smaller size. */
typedef struct noteflip_options {
    size_t size;          /* sizeof(noteflip_options) */
    int all_tracks;       /* non-zero: flip every track, not only the first */
    int bends;            /* an enum noteflip_bends */
    const void *map;      /* a note map file's bytes, text or binary; NULL: the built-in map */
    size_t map_size;      /* their count */
    const char *map_name; /* the map's name in its problems; NULL: "note map" */
    const char *name;     /* the song's name in the lines; NULL: "standard input" */
    /* The output's name in the lines; NULL: the song's name with extension
     * MID, or "standard output" for a song of no name. */
    const char *output_name;
    /* The words that end the line when tracks left alone hold notes, for
     * how to flip them too; NULL: the command line's, "-a mirrors them". */
    const char *remedy;
    /* Where the user finds every problem of a map, said after the count of
     * those a failed flip's line leaves untold: "(and 2 more: WHERE)". NULL:
     * the count alone. */
    const char *problems_listed;
    int mpe; /* an enum noteflip_mpe */
    /* noteflip_flip_file: non-zero replaces an output that is there
     * without asking, as -y does. */
    int replace;
} noteflip_options;

NOTEFLIP_API void noteflip_options_init(noteflip_options *options);

/* How a flip ended. */
enum noteflip_outcome {
    NOTEFLIP_OK = 0,           /* flipped: the data is the song */
    NOTEFLIP_BAD_SONG = 1,     /* the bytes are no song NOTEFLIP can flip; line says why */
    NOTEFLIP_BAD_MAP = 2,      /* the map has problems: noteflip_problem lists them */
    NOTEFLIP_NO_ROOM = 3,      /* noteflip_flip_to: out is smaller than data_size */
    NOTEFLIP_BAD_ARGUMENT = 4, /* a null pointer, options of an unknown size, a path too long */
    /* The file job's own (noteflip_flip_file): */
    NOTEFLIP_KEPT = 5,     /* the output is there and was not replaced */
    NOTEFLIP_SKIPPED = 6,  /* the path is no song's name, or its output would be the song */
    NOTEFLIP_NOT_READ = 7, /* the song could not be opened or read: system_error says why */
    NOTEFLIP_NOT_SAVED = 8 /* the save failed; an output that was there is as it was */
};

/* What a flip did. Counts are of the flipped tracks unless they say other. */
typedef struct noteflip_result {
    int outcome;               /* an enum noteflip_outcome */
    const unsigned char *data; /* the flipped song, held by the context; NULL unless flipped */
    size_t data_size;          /* its bytes */
    int tracks;                /* the song's tracks */
    int tracks_flipped;        /* 1, or every track with all_tracks */
    long notes;                /* note-ons rewritten */
    long bends;                /* pitch bends mirrored */
    int other_note_tracks;     /* tracks left as they were that hold notes */
    long other_notes;          /* the notes in them */
    /* A track the flip could not read to its end keeps its unread bytes as
     * they were: a flip in part, which the command line reports as a failure. */
    int short_tracks;  /* tracks read only in part; 0 when all were read whole */
    int short_track;   /* the first of them, from 0 */
    long read_up_to;   /* the bytes of its data read */
    long short_length; /* its data's length */
    /* The command line's line for this flip: "NAME -> OUTPUT: track 1
     * mirrored (48 notes, 5 bends)", or the failure, "NAME: not a Standard
     * MIDI File (no MThd header)". */
    const char *line;
} noteflip_result;

/* Flips the size bytes at song. options may be NULL (the defaults). Returns
 * the outcome, also in result. The song's bytes are only read. */
NOTEFLIP_API int noteflip_flip(noteflip_context *ctx, const void *song, size_t size,
                               const noteflip_options *options, noteflip_result *result);

/* The same, the flipped song also copied into out (room bytes); out may be
 * song itself, for a flip in place. NOTEFLIP_NO_ROOM, with data_size the
 * size needed and data still the context's copy, when it does not fit. */
NOTEFLIP_API int noteflip_flip_to(noteflip_context *ctx, const void *song, size_t size, void *out,
                                  size_t room, const noteflip_options *options,
                                  noteflip_result *result);

/* The file job, as the command line does it for one FILE: the song at path
 * read, flipped and saved durably (a temporary file beside the output,
 * synced, renamed over it, the folder synced), under output or, when output
 * is NULL, under path with its extension replaced by MID. The name rules are
 * the command line's: without output, a name that is no song's (not ending
 * in a three-letter extension whose middle letter is i, such as .mid) is
 * skipped, and so is a song whose output would be the song itself (song.mid
 * on a file system that ignores letter case); a named output is written
 * whatever the names. Nothing is printed and no NOTEMAP.DAT is looked for:
 * the map is the options' as for noteflip_flip, and the options' name and
 * output_name are not used (the lines name the paths).
 *
 * When something is at the output's name, ask(user, output, question) is
 * called with the question in the context's language ("OUTPUT\n\nReplace
 * file ?", with a note after OUTPUT when it is a symbolic link, which is
 * replaced itself), and a non-zero answer replaces it. With options.replace set the
 * output is replaced without asking; with ask NULL and no replace, it is
 * kept (NOTEFLIP_KEPT). ask is called on the calling thread, within the call. */
typedef int (*noteflip_question)(void *user, const char *output, const char *question);

typedef struct noteflip_file_result {
    /* The outcome, the counts and the first line, as noteflip_flip gives
     * them; data is NULL, the song being in its file. */
    noteflip_result flip;
    /* The output's path as the job formed it, its bytes as they are; "" for
     * a path too long to take. */
    const char *output;
    /* Every line the command line prints for the file, each ended by "\n",
     * names shown as in line: the done line (and, where the output's name
     * was a symbolic link, that it was replaced) and, when the output's
     * folder could not be synced, a second line that says so;
     * "OUTPUT: kept (answered No)"; "NAME: skipped (REASON)"; or the
     * failure. The command line starts a failure's line and the folder's
     * with "noteflip: ". */
    const char *lines;
    int system_error;   /* the errno of a failed open, read or save; else 0 */
    int output_existed; /* something was at the output's name before */
    int replaced_link;  /* that was a symbolic link, replaced by the song */
    /* The errno with which syncing the output's folder failed after the
     * rename: the song is in place, but a crash may bring the old file back.
     * The command line exits 1 for it. 0 when it was synced. */
    int folder_sync_error;
} noteflip_file_result;

/* Returns the outcome, also in result->flip.outcome. */
NOTEFLIP_API int noteflip_flip_file(noteflip_context *ctx, const char *path, const char *output,
                                    const noteflip_options *options, noteflip_question ask,
                                    void *user, noteflip_file_result *result);

/* Note maps. A map is 16 rows of 128 notes, one a channel: a binary map is
 * those 2,048 bytes and its reserve, 4,096 in all. */
#define NOTEFLIP_MAP_SIZE 4096

/* Reads a note map file's size bytes, text or binary, as noteflip -m reads
 * them, into image (NOTEFLIP_MAP_SIZE bytes; NULL: kept in the context only,
 * for noteflip_map_show). Returns the number of problems: 0 for a usable
 * map. */
NOTEFLIP_API int noteflip_map_read(noteflip_context *ctx, const void *bytes, size_t size,
                                   unsigned char *image);

/* One problem of the last map read or flip with a map. index from 0; fewer
 * than the count may be kept (then the count says how many there were). */
typedef struct noteflip_problem {
    int error;          /* the problem's number: 1 and up */
    int line;           /* from 1; 0 for the map as a whole */
    int column;         /* from 1, in bytes */
    const char *text;   /* "NAME:LINE:COLUMN: TEXT "WORD"", as notemap check says it */
    const char *reason; /* the same without its name and place */
} noteflip_problem;

NOTEFLIP_API int noteflip_problem_count(const noteflip_context *ctx);
/* 0 with the problem, -1 for an index outside those kept. name names the
 * map in text; NULL: "note map". */
NOTEFLIP_API int noteflip_problem_at(noteflip_context *ctx, int index, const char *name,
                                     noteflip_problem *problem);

/* The map last read, described as the lines of a text map, as "notemap
 * show" gives them; NULL when nothing was read. */
NOTEFLIP_API const char *noteflip_map_show(noteflip_context *ctx);

#ifdef __cplusplus
}
#endif

#endif
