// The one job of the program: from a file name to the saved, mirrored song.
#pragma once

#include "job/job_platform.h"
#include "maps/map_context.h"
#include "maps/map_resolve.h"
#include "mirror/mirror_track.h"
#include "smf/song_load.h"
#include "smf/song_notes.h"
#include "smf/song_save.h"
#include "store/song_store.h"

#include <cstdint>

// Paths up to this many bytes (with the NUL) are taken; longer ones are refused.
constexpr int kMaxPath = 4096;

// How one job ended.
enum class JobOutcome : unsigned char {
    NothingToDo,  // the name's shape says there is nothing to do
    Cancelled,    // the open-file dialog was cancelled
    ReadmeOpened, // the name had no three-letter extension
    Declined,     // the output exists and the answer was No
    Written,      // the mirrored song was saved
    PathTooLong,  // the argument or chosen path does not fit kMaxPath
    LoadFailed,   // nothing was written; loadResult and load say why
    SaveFailed,   // the existing output is untouched; save says why
    MapFailed,    // the chosen note map could not be used; nothing was written
};

struct JobReport {
    JobOutcome outcome;
    int loadResult; // a LoadResult, when the load failed
    // What the mirror did, once the song was loaded and mirrored.
    int tracks;          // the song's tracks
    int tracksMirrored;  // 1, or every track with allTracks
    int32_t notes;       // note-ons rewritten in those tracks
    int32_t bends;       // pitch bends mirrored in those tracks
    int otherNoteTracks; // tracks left as they were that hold notes
    int32_t otherNotes;  // the note-ons of a velocity above 0 in them
    bool outputExisted;  // something of the output's name was there before the save
    // Where the mirror could not read a track to its end (MirrorCounts): the
    // saved song keeps the unread bytes as they were.
    int shortTracks;     // tracks it stopped short in; 0 when it read them all
    int shortTrack;      // the first of them, counted from 0
    int32_t readUpTo;    // the bytes of that track's data it got through
    int32_t shortLength; // that track's data length
    // A track after the first that the alignment could not read to its end:
    // the first track was lined up with the tick its last whole event
    // reached, which may not be where the song ends.
    bool endFromCutTrack; // there is one; the three below tell the first of them
    int cutTrack;         // counted from 0
    int32_t cutReadUpTo;  // the bytes of its data read
    int32_t cutLength;    // its data length
    // The widest MPE zones the flip played (MirrorCounts), in member
    // channels; 0: none, and the song flipped channel by channel.
    int mpeLower;
    int mpeUpper;
    char inputPath[kMaxPath];
    char outputPath[kMaxPath];
    // What the lines about a failure tell besides the outcome.
    LoadDetail load;       // of a failed load
    SaveFailure save;      // of a failed save
    const char *mapPath;   // the note map chosen for the run or the NOTEMAP.DAT refused, or null
    MapProblem mapProblem; // the first problem of a map that could not be used
    int mapProblemCount;   // and how many it had
    const char *problemsListed; // the options' mapProblemsListed
};

// A note map resolved once for a run of many jobs (resolveRunNoteMap): each
// job takes it instead of reading the map itself, so that every song of the
// run plays the same map and the file is read once, however many songs there
// are.
struct RunNoteMap {
    ResolvedNoteMap found;
    unsigned char image[kNoteMapSize];
    MapProblems problems;             // why the map cannot be used, when it cannot
    std::optional<BendsChoice> bends; // the map's bends and mpe lines, as its MapContext has them
    std::optional<MpeChoice> mpe;
    // The NOTEMAP.DAT read, when no map is named.
    char noteMapFile[kMaxPath + sizeof kNoteMapFileName];
};

// Choices a program may offer for its jobs; all off by default, which is the
// job's plain behaviour.
struct JobOptions {
    bool allTracks;      // mirror every track, not only the first
    const char *mapPath; // a note map file to use instead of NOTEMAP.DAT, or null
    // The note map as a map file's mapSize bytes the caller holds (text or
    // binary, read as a named file is), used instead of mapPath's file and
    // NOTEMAP.DAT; with mapBytes null, the built-in map. mapPath, when set,
    // then only names it in its problems.
    bool mapInMemory;
    const unsigned char *mapBytes;
    long mapSize;
    BendsChoice bends; // Mirror is the plain behaviour
    bool bendsGiven;   // bends was chosen for the run, over a map's own choice
    MpeChoice mpe;     // Auto, following the song's messages, is the plain behaviour
    bool mpeGiven;     // mpe was chosen for the run, over a map's own "mpe:" line
    // Where the song is read from instead of the argument's path (a song on
    // standard input); the argument then only names it, and its shape is not
    // checked. Null: the argument's path.
    const char *songPath;
    // Where the mirrored song goes instead of the input's name with MID; null:
    // that name.
    const char *outputPath;
    // The user named the output for this one song (noteflip -o out.mid
    // song.kar): the name rules, which exist to pick songs out of names, decide
    // nothing, and the file named is flipped whatever it is called. Without
    // outputPath the output is still the input's name with MID.
    bool outputNamed;
    bool outputIsStream; // the output is a stream (standard output): nothing to ask about
    // The replacement the song is saved through, with its modes, which the
    // caller reads afterwards; null: a plain one of the job's own.
    FileReplacement *replacement;
    // Where the shell's user finds every problem of a note map, such as "a
    // map checker lists them", said after the count of those a map failure
    // leaves untold: "(and 2 more: WHERE)". In the language of the lines the
    // shell shows: a dialog in Japanese takes Japanese words. Null gives the
    // count alone.
    const char *mapProblemsListed;
    // The note map resolved for the run, which the job plays instead of
    // resolving one itself; null: the job resolves its own.
    const RunNoteMap *runMap;
};

// Everything one flip needs and finds, held by whoever runs the job: the
// song store, the note map and what chose it, the transform's counts, the
// options, the report and the platform. Contexts share nothing, so two jobs
// on two contexts may run at once. Over 5 MiB (8 MiB of address space where
// the store is aligned to a large page, most of it never touched): a shell
// keeps one in static storage or allocates it, never on a thread's stack.
struct FlipContext {
    SongStore store; // first, for its alignment
    LoadDetail loadDetail;
    SaveFailure saveFailure;
    unsigned char noteMap[kNoteMapSize];
    MirrorRun mirror;
    MapContext maps;
    char noteMapFile[kMaxPath + sizeof kNoteMapFileName]; // the NOTEMAP.DAT a job read
    SongNotes notes;                                      // for a shell that draws the song
    JobOptions options;
    JobReport report;
    int language; // the question's: 0 English, 1 Japanese; detected by prepareJob
    const JobPlatform *platform;
    void *platformUser; // handed to the platform's question
};

// Puts the context in the state every job starts from: the store empty at
// its initial limit, the note map zero, no map problems, the options off, the
// language English. The platform stays. A context made by value-initialising
// (FlipContext{}, or a static one) starts there too, but for the map's bends
// line: start it with this.
void startFlipContext(FlipContext &ctx);

// The steps before the job: storeLimit raised to 2 MiB, the language detected.
void prepareJob(FlipContext &ctx);

// Whether saving the song at input to output would replace the song itself:
// the same path, or the same file by another name (sameFile). A shell that
// forms the output by the job's own rule passes such a song over, so that a
// song is never replaced by its flip unless the user names it as the output.
bool outputIsInput(const char *input, const char *output);

// The job's own load, on its own: the store laid out as the job lays it,
// then the song at path loaded and linked. Returns the LoadResult. For a
// shell that shows a song without flipping it.
int loadJobSong(FlipContext &ctx, const char *path);

// The note map the options name (mapPath), else NOTEMAP.DAT in the folder
// ctx's platform names, resolved as a job resolves it, into run; ctx's map
// context and image are its scratch. For a shell that runs many jobs on the
// one map: the options' runMap hands it to each.
void resolveRunNoteMap(FlipContext &ctx, RunNoteMap &run);

// The job, for the program's argument (empty: ask with the open-file dialog).
const JobReport &runJob(FlipContext &ctx, const char *argument);

// The flip of a song held in memory, the size bytes at song, with the map
// file's mapSize bytes at map (text or binary, as a map named for the run
// is read; null: the built-in map) and the options' tracks and bends: the
// song loaded and mirrored in the store, where copySongImage takes it from.
// The outcome is JobOutcome::Written for a mirrored song, else JobOutcome::LoadFailed,
// JobOutcome::MapFailed, or JobOutcome::PathTooLong for a name that does not fit kMaxPath;
// nothing is asked or saved. name is the song's name in the
// report's lines; the output's is the options' outputPath, else the one
// the job forms from name. The options'
// mapPath, when set, names the map in its problems.
const JobReport &flipSongBytes(FlipContext &ctx, const char *name, const unsigned char *song,
                               int64_t size, const unsigned char *map, long mapSize);
