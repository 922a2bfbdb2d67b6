// Bringing a Standard MIDI File into the song store as the current song: its
// bytes are read raw into the free space, then linked where they lie.
#pragma once

#include "store/song_store.h"

// What loadSong found. Anything but LoadLinked leaves the current song as the
// empty song, and the job writes nothing.
enum LoadResult {
    LoadLinked = 0,
    LoadCannotOpen,    // the file could not be opened (systemError says why)
    LoadTooShort,      // fewer than 25 bytes
    LoadTooLarge,      // more bytes than the store's free room (fileSize, room)
    LoadReadFailed,    // a read or the close failed (systemError)
    LoadNoHeader,      // no "MThd" chunk among the bytes read
    LoadTruncated,     // the file ends inside a chunk, or a length is negative
    LoadTooManyTracks, // the header declares more than kMaxTracks tracks (declaredTracks)
    LoadNoTrack,       // the file is a header chunk declaring no track, and nothing else
    LoadBadHeader,     // the header's length is too short for its track count or leads
                       // past the file's end (headerLength)
    LoadMissingTracks, // the file ends after foundTracks of its declaredTracks tracks;
                       // foreignTag names the chunk where the next one should be, if any
};

// The files shorter than this are not songs: a header chunk and the smallest track.
constexpr int32_t kMinimumSongFile = 25;

struct LoadDetail {
    int systemError;       // errno of the failed open, read or close
    int64_t fileSize;      // the file's size when it was too large, else -1
    int32_t room;          // the free room the file had to fit into
    int declaredTracks;    // the header's track count, when there were too many or too few
    int foundTracks;       // the tracks the file holds, when there were too few
    uint32_t headerLength; // the header's length, when it was out of place
    // The tag of the first chunk of another type met where the missing track
    // should be ("mTrk"), its bytes outside ' '..'~' shown as '?'; empty when
    // the file simply ends there.
    char foreignTag[5];
};

// Sets the store up for a job: 11 empty songs, slot 0 current and linked to
// the spare empty song image. Afterwards writePos is 4,378 and trackCount 1.
void initSongs(SongStore &store);

// Reads the file at path and links it as the current song (slot
// currentSlot); detail tells more of a failure.
int loadSong(SongStore &store, LoadDetail &detail, const char *path);

// The same for a song already in memory: size bytes at bytes are copied
// into the free space and linked, with the checks and results of a file
// read (LoadTooLarge with fileSize when they do not fit). bytes may be
// anywhere but inside the store's free space.
int loadSongBytes(SongStore &store, LoadDetail &detail, const unsigned char *bytes, int64_t size);

// Links the song image of imageLength bytes that lies at writePos into the
// current slot, cutting the slot's previous chunks out, then aligns the track
// ends. The tracks are the first chunks tagged "MTrk" after the header, as
// many as it declares; the chunks of other tags among them, and whatever
// follows the last of them, are the song's kept parts. A file that begins
// with a zero byte is taken to carry a 128-byte preamble; a RIFF MIDI file
// is the song of its "data" chunk. Returns LoadLinked or why the image is no
// song; on failure writePos, the slot and trackCount are as before.
int linkSong(SongStore &store, LoadDetail &detail, int32_t imageLength);
