// The languages the programs speak. Every text the core keeps in both is
// UTF-8; which one a shell shows is its user's, told by one of these values.
#pragma once

constexpr int kLanguageEnglish = 0;
constexpr int kLanguageJapanese = 1;
