#include "job/job_texts.h"

const char kReplaceMessageEnglish[] = "\n\nReplace file ?";

// "A file of the same name already exists. Overwrite it?"
const char kReplaceMessageJapanese[] =
    "\n\nすでに同じ名前のファイルがあります。\n上書き保存しますか？";

// "Message".
const char kQuestionCaption[] = "メッセージ";

const char *replaceMessage(int language) {
    return language == kLanguageJapanese ? kReplaceMessageJapanese : kReplaceMessageEnglish;
}

const char *const kEnglishSaveSteps[] = {
    "cannot resolve the output path",
    "the output exists and is not a regular file",
    "cannot create a temporary file beside it",
    "write failed",
    "flush failed",
    "close failed",
    "cannot replace the output",
    "cannot keep the file's permissions",
    "failed",
};

const char *const kJapaneseSaveSteps[] = {
    "出力先のパスを解決できません",
    "出力先が通常のファイルではありません",
    "一時ファイルを作成できません",
    "書き込みに失敗しました",
    "フラッシュに失敗しました",
    "ファイルを閉じられません",
    "出力先を置き換えられません",
    "ファイルの権限を保てません",
    "失敗しました",
};

// The one-line texts, after the path and a colon.
const FailureSentences kLineTexts = {
    "cannot open: %s",
    "cannot read: %s",
    "not a Standard MIDI File (shorter than %d bytes)",
    "too large: more than %s bytes",
    "too large: %s bytes, the limit is %s bytes",
    "not a Standard MIDI File (no MThd header)",
    "the file ends in the middle of a chunk: cut short, or damaged?",
    "holds no track (a header chunk and nothing else)",
    "the file ends after %d of its %d tracks: cut short, or damaged?",
    "the MThd header claims %s bytes, more than the file holds: damaged?",
    "the MThd header is %d bytes long, too short for its track count",
    "more than %d tracks (%d); nothing was written",
    "",
    "could not save: %s",
    "could not save: %s",
    "the path is longer than %s bytes",
    "",
    kEnglishSaveSteps,
    false,
};

const FailureSentences kFailureSentences[2] = {
    {
        "Cannot open the file (%s).",
        "Cannot read the file (%s).",
        "Not a Standard MIDI File (shorter than %d bytes).",
        "Too large (more than %s bytes).",
        "Too large (%s bytes; the limit is %s bytes).",
        "Not a Standard MIDI File (no MThd header).",
        "The file ends in the middle of a chunk: cut short, or damaged?",
        "The file holds no track (a header chunk and nothing else).",
        "The file ends after %d of its %d tracks: cut short, or damaged?",
        "The MThd header claims %s bytes, more than the file holds: damaged?",
        "The MThd header is %d bytes long, too short for its track count.",
        "More than %d tracks (%d).",
        "\nNothing was written.",
        "Could not save (%s).\nThe file is as it was.",
        "Could not save (%s).\nNothing was written.",
        "The path is longer than %s bytes.\nNothing was written.",
        "Track %d was mirrored only up to byte %s of %s.\nThe rest could not be read and is "
        "left as it was.",
        kEnglishSaveSteps,
        true,
    },
    {
        "ファイルを開けません（%s）。",
        "ファイルを読み込めません（%s）。",
        "Standard MIDI File ではありません（%d バイトより短いファイルです）。",
        "ファイルが大きすぎます（%s バイトを超えています）。",
        "ファイルが大きすぎます（%s バイト、上限は %s バイトです）。",
        "Standard MIDI File ではありません（MThd ヘッダがありません）。",
        "ファイルがチャンクの途中で終わっています。途中で切れているか、壊れていませんか？",
        "トラックがありません（ヘッダだけのファイルです）。",
        "ファイルが %d トラック目までで終わっています（ヘッダでは %d トラック）。"
        "途中で切れているか、壊れていませんか？",
        "MThd ヘッダの長さ（%s バイト）がファイルより長くなっています。壊れていませんか？",
        "MThd ヘッダが %d バイトしかなく、トラック数が入りません。",
        "トラックが %d を超えています（%d トラック）。",
        "\n何も書き込みませんでした。",
        "保存できませんでした（%s）。\n"
        "ファイルは元のままです。",
        "保存できませんでした（%s）。\n"
        "何も書き込みませんでした。",
        "パスが %s バイトを超えています。\n"
        "何も書き込みませんでした。",
        "トラック %d は %s バイト目まで反転しました（全 %s バイト）。\n"
        "残りは読み取れないため、元のままです。",
        kJapaneseSaveSteps,
        true,
    },
};
