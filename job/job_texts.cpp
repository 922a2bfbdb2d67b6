#include "job/job_texts.h"

const char kReplaceMessageEnglish[] = "\n\nReplace file ?";

// "\n\nすでに同じ名前のファイルがあります。\n上書き保存しますか？" in Shift-JIS:
// "A file of the same name already exists. Overwrite it?"
const char kReplaceMessageJapanese[] =
    "\n\n"
    "\x82\xB7\x82\xC5\x82\xC9\x93\xAF\x82\xB6\x96\xBC\x91\x4F\x82\xCC"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42"
    "\n"
    "\x8F\xE3\x8F\x91\x82\xAB\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

// "メッセージ" in Shift-JIS.
const char kQuestionCaption[] = "\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57";

const char *replaceMessage(int language) {
    return language == kLanguageJapanese ? kReplaceMessageJapanese : kReplaceMessageEnglish;
}
