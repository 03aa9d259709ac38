#pragma once
// The print job's scrambled form: the plain job as tokens of ASCII letters and
// digits, the single command-line argument of Velpa.
//
// Every character of the plain job counts by its code in the GBK code page
// (CP936): a one-byte character its byte, a two-byte character its two bytes
// read as a signed 16-bit number. The second half's codes get addend A, the
// first half's addend B; tokens alternate second half, first half; an odd
// last character closes the text with addend A. A token writes its value in
// decimal, each pair of digits 00..48 replaced by a letter of the alphabet.

#include <QString>

#include <optional>

namespace kz::printwire {

// The longest scrambled job that is sent.
inline constexpr int maxScrambledLength = 37000;

struct Scrambled {
    QString text;
    // Empty when scrambling worked; otherwise the user's words for the
    // character that the GBK code page cannot hold.
    QString problem;
};

Scrambled scramble(const QString &plain);
// The plain job; nothing when the text is not a scrambled job (a letter
// outside the alphabet, a misplaced minus letter, a code that is no GBK
// character, a value out of range).
std::optional<QString> descramble(const QString &scrambled);

// The token of one value, without its separator letter.
QString tokenOf(qint32 value);
// A token's value; nothing when it is not a token.
std::optional<qint32> valueOf(const QString &token);

// The names the two programs know these steps by.
QString zhuanma8(int n);  // n 0..48
// Two digits for an alphabet letter; any other character unchanged.
QString jiema8(QChar c);

}  // namespace kz::printwire
