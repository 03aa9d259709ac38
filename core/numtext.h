#pragma once
// Numbers inside texts: the leading number of a number text such as "8人",
// stepping it while keeping the unit word, the first number anywhere in a
// label, stripping blanks and brackets, and the Chinese numerals of heats.
//
// A "blank" here is the ASCII space only; a "digit" is 0 to 9 only.

#include "core/problems.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Module1 {

// Whether the whole text reads as a number: an optional "+" or "-", then
// ASCII digits with at most one decimal point, at least one digit in all.
// So "12", "-5", "2.5", "1." and ".5" count; "", ".", "-", "1e5", "1,000",
// "0x10" and texts with blanks do not (callers remove blanks first where
// blanks may occur).
bool isNumericText(const QString &text);

// The value of a text that isNumericText() accepts (±infinity when it is
// too long for a double); 0 for any other text.
double numericValue(const QString &text);

// Rounds to the nearest whole number, halves to the even neighbour
// (2.5 -> 2, 3.5 -> 4); nothing when the result does not fit.
std::optional<qint16> roundEven16(double value);
std::optional<qint32> roundEven32(double value);

// The leading number of a number text. Removes every blank from text in
// place. A text that is a number as a whole gives its value rounded half to
// even; otherwise the leading digits (0 when the text does not begin with a
// digit). Five or more leading digits, or a value outside qint16, adds
// "数字太大，出错了。" to problems and gives 0. (The desktop's form that shows
// it in a box: desktop/numtext.h.)
qint16 headnum(QString &text, kz::Problems &problems);

// Steps the leading number of text by step, keeping the rest of the text.
// Unchanged when the text does not begin with a number, when the number is
// already at the bound in the direction of the step (tested before the step
// is added), or when the number or the stepped number does not fit qint16.
QString stepnum(const QString &text, qint16 bound, qint16 step);

// The first number anywhere in text: cleans text in place as delfuhao() does,
// then reads the number that starts at the first digit with headnum().
qint16 getnumintext(QString &text, kz::Problems &problems);

// Removes every blank, "|", "(", ")", "[", "]", "{", "}", "`" and "~" from
// text in place and returns the result.
QString delfuhao(QString &text);

// "零" to "十" for 0 to 10, the decimal digits above 10, the empty text below 0
// (kz::text::chineseNumeral, which the print helper's sheets use too).
QString cnnum(qint16 n);

}  // namespace Module1
