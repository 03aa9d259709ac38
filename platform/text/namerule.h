#pragma once
// The one rule for a name (an athlete, a record holder, a catalogue entry),
// wherever it is typed or read: the registration and competition windows,
// the settings, the Word forms, the web registration file and pages, the
// records. One rule, so that one pupil entered by two paths is one name to
// the duplicate check, and what one path stores another path accepts.

#include <QString>

namespace kz::text {

// The longest name of a pupil (an athlete, a record holder) in characters,
// as the user counts them: the registration window, the competition
// window's rename, the Word forms, the web file and pages and the records
// all hold a name to it.
constexpr int longestName = 10;

// A name's length as the user counts it: characters (code points), not
// UTF-16 units, so six characters of extension H are six.
int nameLength(const QString &name);

// A name as typed, held to the rule: the text to check and store, and why
// it cannot be stored.
struct Name {
    // White space of every kind removed at the ends (a line break or tab
    // there is layout), and every blank inside it removed too: the space,
    // the no-break space of pasted text, the ideographic blank of
    // full-width typing, the em space and the other typographic spaces. So
    // " 张　三\u3000" is "张三" and "Anna Lee" is "AnnaLee" on every path. A
    // line break or tab inside stays, and is refused: a cell holding two
    // names is no name.
    QString text;
    // Why it cannot be stored, in words for the user; empty when it can.
    // An empty text passes: each caller has its own rule for it. The length
    // is the caller's to hold (tooLong): the settings' names have their own.
    QString problem;
    bool tooLong(int longest = longestName) const { return nameLength(text) > longest; }
};

// A text with white space of every kind removed at its ends and every blank
// inside (a space of any width), as a name's text is made; a line break or
// tab inside stays. For texts read beside names, such as a Word form's
// event cells.
QString strippedOfBlanks(const QString &text);

// The one rule for a name, wherever it is typed or read. Refused are what
// textProblem refuses (a broken character) and what no one-line entry such
// as a name can show or print as the user meant it: a control character
// (NUL, a line break, a tab, …), a format character (zero-width space, word
// joiner, direction override, byte order mark, …), any other default
// ignorable character (Hangul fillers, variation selectors, the grapheme
// joiner, …), a private use character, the replacement mark U+FFFD, the
// noncharacters, a code point Unicode has not assigned, the blank braille
// pattern U+2800, and a text of more than white space that holds no visible
// character (no letter, digit, punctuation or symbol: only blanks and
// marks). Code points of planes 2 and 3 are CJK ideographs, letters, even
// where this Qt's Unicode tables are older than the extensions there (H,
// I, …); elsewhere "unassigned" is as those tables know it.
Name checkName(const QString &typed);

// The same characters refused in a text of several names, such as a
// class's leaders ("王老师 李老师"): the blanks between them stay, and the
// caller has taken the white space off its ends. Empty when it can be
// stored.
QString namesProblem(const QString &names);

}  // namespace kz::text
