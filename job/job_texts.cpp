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
