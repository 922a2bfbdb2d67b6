// The line for a song that was written, in English and in Japanese: what the
// mirror did, how far it got and what it left alone. (The failures are told
// by job_messages.cpp.)
#include "job/job_messages.h"

#include "job/job_texts.h"
#include "texts/numbers.h"

#include "maps/map_text.h"

#include <cstdio>
#include <cstring>

// "2,548 notes": the count grouped by commas, then the word for it.
static void putCounted(char *text, int size, long long number, const char *one, const char *many) {
    char grouped[48];
    groupDigits(number, grouped);
    std::snprintf(text, size, "%s %s", grouped, number == 1 ? one : many);
}

// Appends to text, which holds used bytes, as snprintf would write at its end.
template <typename... Args>
static void append(char *text, int size, const char *format, Args... args) {
    size_t used = std::strlen(text);
    std::snprintf(text + used, size - used, format, args...);
}

// The words of the MPE clause in each language, side by side: its opening,
// the two zones' names, what stands between them and its close, and a zone
// of one member channel or of several (first, last, master).
// Arrays, not pointers, so that the table is read-only data.
struct MpeWords {
    char open[12], lower[16], upper[16], between[8], close[8], one[64], several[64];
};
constexpr MpeWords kMpeWords[] = {
    {" (MPE ", "lower", "upper", "; ", ")", "%s zone: channel %d as channel %d",
     "%s zone: channels %d-%d as channel %d"},
    {"（MPE ", "ロワー", "アッパー", "、", "）", "%sゾーン：チャンネル %d を %d として",
     "%sゾーン：チャンネル %d〜%d を %d として"},
};

// "lower zone: channels 2-16 as channel 1": a zone's members from first to
// last, which play the row of master.
static void appendZone(char *text, int size, const MpeWords &words, const char *zone, int first,
                       int last, int master) {
    if (first == last)
        append(text, size, words.one, zone, first, master);
    else
        append(text, size, words.several, zone, first, last, master);
}

// " (MPE lower zone: channels 2-16 as channel 1)": the member channels that
// played their master's row, for a song flipped as one instrument.
static void appendMpeZones(const JobReport &report, const MpeWords &words, char *text, int size) {
    if (report.mpeLower <= 0 && report.mpeUpper <= 0) return;
    append(text, size, "%s", words.open);
    if (report.mpeLower > 0) appendZone(text, size, words, words.lower, 2, 1 + report.mpeLower, 1);
    if (report.mpeLower > 0 && report.mpeUpper > 0) append(text, size, "%s", words.between);
    if (report.mpeUpper > 0)
        appendZone(text, size, words, words.upper, 16 - report.mpeUpper, 15, 16);
    append(text, size, "%s", words.close);
}

static void formatDoneEnglish(const JobReport &report, const char *input, const char *output,
                              const char *remedy, char *text, int size) {
    char notes[64];
    char bends[64];
    putCounted(notes, sizeof notes, report.notes, "note", "notes");
    putCounted(bends, sizeof bends, report.bends, "bend", "bends");
    bool stopped = report.shortTracks > 0;
    char upTo[48];
    char length[48];
    groupDigits(report.readUpTo, upTo);
    groupDigits(report.shortLength, length);
    if (report.tracksMirrored > 1) {
        std::snprintf(text, size, "%s -> %s: all %d tracks mirrored (%s, %s)", input, output,
                      report.tracksMirrored, notes, bends);
        if (stopped) {
            append(text, size, "; track %d only up to byte %s of %s", report.shortTrack + 1, upTo,
                   length);
            if (report.shortTracks > 1)
                append(text, size, " (and %d more tracks cut short)", report.shortTracks - 1);
            append(text, size, "%s", "; the rest could not be read and is left as it was");
        }
    } else if (stopped) {
        std::snprintf(text, size,
                      "%s -> %s: track 1 mirrored up to byte %s of %s (%s, %s); the rest could "
                      "not be read and is left as it was",
                      input, output, upTo, length, notes, bends);
    } else {
        std::snprintf(text, size, "%s -> %s: track 1 mirrored (%s, %s)", input, output, notes,
                      bends);
    }
    appendMpeZones(report, kMpeWords[kLanguageEnglish], text, size);
    if (report.otherNoteTracks > 0) {
        char tracks[64];
        char others[64];
        putCounted(tracks, sizeof tracks, report.otherNoteTracks, "other track", "other tracks");
        putCounted(others, sizeof others, report.otherNotes, "note", "notes");
        append(text, size, "; %s (%s) left as they are; %s", tracks, others, remedy);
    }
    if (report.endFromCutTrack) {
        groupDigits(report.cutReadUpTo, upTo);
        groupDigits(report.cutLength, length);
        append(text, size,
               "; track %d could not be read past byte %s of %s, and the song's end was taken "
               "from what could be read",
               report.cutTrack + 1, upTo, length);
    }
}

// The same in Japanese: the page in Japanese shows it.
static void formatDoneJapanese(const JobReport &report, const char *input, const char *output,
                               const char *remedy, char *text, int size) {
    char notes[48];
    char bends[48];
    groupDigits(report.notes, notes);
    groupDigits(report.bends, bends);
    if (report.tracksMirrored > 1)
        std::snprintf(text, size,
                      "%s → %s：全 %d トラックを反転しました（ノート %s、ピッチベンド %s）", input,
                      output, report.tracksMirrored, notes, bends);
    else
        std::snprintf(text, size,
                      "%s → %s：トラック 1 を反転しました（ノート %s、ピッチベンド %s）", input,
                      output, notes, bends);
    appendMpeZones(report, kMpeWords[kLanguageJapanese], text, size);
    if (report.shortTracks > 0) {
        char upTo[48];
        char length[48];
        groupDigits(report.readUpTo, upTo);
        groupDigits(report.shortLength, length);
        append(text, size, "。トラック %d はバイト %s / %s までしか読めず、残りはそのままです",
               report.shortTrack + 1, upTo, length);
        if (report.shortTracks > 1)
            append(text, size, "（ほかに %d トラックも途中までしか読めませんでした）",
                   report.shortTracks - 1);
    }
    if (report.otherNoteTracks > 0) {
        char tracks[48];
        char others[48];
        groupDigits(report.otherNoteTracks, tracks);
        groupDigits(report.otherNotes, others);
        append(text, size, "。ほかの %s トラック（ノート %s）はそのままです。%s", tracks, others,
               remedy);
    }
    if (report.endFromCutTrack) {
        char upTo[48];
        char length[48];
        groupDigits(report.cutReadUpTo, upTo);
        groupDigits(report.cutLength, length);
        append(
            text, size,
            "。トラック %d はバイト %s / %s より先を読めず、曲の終わりは読めた所までで決めました",
            report.cutTrack + 1, upTo, length);
    }
    append(text, size, "%s", "。");
}

void formatJobDone(const JobReport &report, int language, const char *input, const char *output,
                   const char *remedy, char *text, int size) {
    if (language == kLanguageJapanese)
        formatDoneJapanese(report, input, output, remedy, text, size);
    else
        formatDoneEnglish(report, input, output, remedy, text, size);
}
