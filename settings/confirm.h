#pragma once
// The typed-letter confirmation of the destructive data-file and meet
// actions: six random characters that the user must type back exactly.

#include <QString>

namespace kz::settings {

// Six characters, each "@", "A" to "Z" or "[", drawn from the program's
// random source after reseeding it from the clock.
QString drawLetters();

// Shows an input box with prompt, two line breaks and six drawn characters.
// True when they were typed back exactly (case and blanks count). Cancel
// gives false without a message; any other answer shows
// "输入字母有误，无法继续操作！" and gives false.
bool typedLetterConfirm(const QString &prompt);

}  // namespace kz::settings
