#pragma once
// The one rule for a name (an athlete, a record holder, a catalogue entry),
// wherever it is typed or read: the registration and competition windows,
// the settings, the Word forms, the web registration file and pages, the
// records. One rule, so that one pupil entered by two paths is one name to
// the duplicate check, and what one path stores another path accepts.

#include <QString>

namespace kz::text {

// A name as it is checked and stored: white space of every kind removed at
// the ends (a line break or tab there is layout), and every blank inside it
// removed too: the space, the no-break space of pasted text, the ideographic
// blank of full-width typing, the em space and the other typographic
// spaces. So " 张　三\u3000" is "张三" and "Anna Lee" is "AnnaLee" on every
// path. A line break or tab inside stays, for nameProblem to refuse: a cell
// holding two names is no name.
QString nameText(const QString &typed);

// Why a name cannot be stored, in words for the user; empty when it can.
// Refused are what textProblem refuses (a broken character) and what no
// one-line entry such as a name can show or print as the user meant it: a
// control character (NUL, a line break, a tab, …), a format character
// (zero-width space, word joiner, direction override, byte order mark, …),
// any other default ignorable character (Hangul fillers, variation
// selectors, the grapheme joiner, …), a private use character, the
// replacement mark U+FFFD, the noncharacters, a code point Unicode has not
// assigned, the blank braille pattern U+2800, and a text of more than white
// space that holds no visible character (no letter, digit, punctuation or
// symbol: only blanks and marks). Code points of planes 2 and 3 are CJK
// ideographs, letters, even where this Qt's Unicode tables are older than
// the extensions there (H, I, …); elsewhere "unassigned" is as those tables
// know it. White space alone passes: it is the empty name each caller has
// its own rule for. Callers give the name as nameText made it.
QString nameProblem(const QString &name);

}  // namespace kz::text
