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

const char *moreMapProblems(int language, bool listed) {
    // "(2 more)" and "(2 more: WHERE)".
    if (language == kLanguageJapanese) return listed ? "（ほか %d 件：%s）" : "（ほか %d 件）";
    return listed ? " (and %d more: %s)" : " (and %d more)";
}
