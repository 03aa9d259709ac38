#pragma once
// Result values: every time, distance, height, weight or count is stored as
// one 32-bit integer in the scale of its event's unit ("秒", "分", "时",
// "厘米", "米", "千克", "个", "次") and shown as a dotted text such as 12.34
// or 1.05.23. The parts of a dotted text are whole numbers weighted by
// position, not decimal fractions: 12.5秒 is 12 s and 5 thousandths.

#include "core/problems.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace Module1 {

// Dotted number text and unit to the result integer.
// - Each part is read as an optional sign and the digits that follow it;
//   anything after those digits is ignored and a part without digits counts
//   as 0 ("" and "x" give 0, "12a" gives 12).
// - Parts beyond the unit's count are ignored. A unit outside the table
//   takes the first part only, adding "数据非法,自动取整!" to problems when the
//   text holds a point; "个" and "次" take the first part without a message.
// - A negative total gives 0, and so does a total (or a part) beyond the
//   qint32 range: such a text holds no storable result.
// - A part beyond its place's range counts on into the next larger place
//   ("1.85" in 厘米 is 9.05厘米): whoever reads typed text refuses such a
//   text first, with kz::resultvalue::partProblem().
// The desktop's forms that show the problems in boxes: desktop/resultvalue.h.
qint32 cjtoint(const QString &text, const QString &unit, kz::Problems &problems);

// Result integer and unit to the display text; 0 gives the empty text.
// Every text it gives reads back through cjtoint() to the same integer.
// A negative value (never stored) shows "-" and the text of its magnitude.
QString inttocj(qint32 value, const QString &unit);

// A text that carries its own unit ("12.34秒", "12秒34", as found in
// imported tables) to the result integer, as kz::resultvalue::readUnitText()
// reads it. Removes every blank from text in place. Gives 0 for what that
// reader gives no value and unit for: an empty text, a bare number, a text
// that does not start with a digit or ".", a text without a unit, a hand
// notation it refuses, a number with a part beyond its place's range (its
// kz::resultvalue::partProblem() is added to problems). Kind 3 (combined
// event, points) rounds the number half to even and ignores the unit; a
// number with more than one point, or beyond qint32, then gives 0.
qint32 strtocj(QString &text, qint16 kind, kz::Problems &problems);

}  // namespace Module1

namespace kz::resultvalue {

// The weights of a dotted value's parts in unit, from the left, as the
// result integer counts them; empty for the counts ("个", "次") and any unit
// outside the table, which take the first part alone.
const std::vector<qint64> &unitWeights(const QString &unit);

// Why a dotted number (digits and points) cannot be read in unit: a part
// after the first is beyond its place's range (the seconds of 分 and 时 below
// 60, the centimetres of 米 below 100, the millimetres below 10, the parts
// below a second or a kilogram below 1000), so adding it would carry into the
// larger place and store another value ("1.85" in 厘米 would be 9.05厘米).
// Names the part and its place and says how to write such a value in unit;
// empty when every part fits. Parts beyond the unit's count and units
// outside the table are the caller's matter.
QString partProblem(const QString &number, const QString &unit);

// The largest value of each part after the first in unit, from the left:
// what stays below one of the place before it (59 for the seconds of 分,
// 9 for the millimetres of 厘米); empty for units that take the first part
// alone. The one definition of the places' ranges partProblem() holds.
std::vector<qint64> partLimits(const QString &unit);
// Whether the digits a part starts with count more than limit, compared by
// value whatever their number ("0005" is 5, "40000" is above 59).
bool partAbove(const QString &part, qint64 limit);

// The form a typed result (digits and points) should have in unit, as the
// competition window and the records road check it: equal to text exactly
// when text is valid, "" for an empty text. Else the pattern the user is
// shown: "0.00.00" for a text that cannot be read (a part without digits,
// a first part of more than 3 characters, more than four parts); for a part
// written in two digits (the seconds and minutes, the centimetres of 米, the
// part below a second) a longer one by its first two characters, a
// one-digit one both ways ("12.05”或者“12.50"); a part written as typed (the
// millimetres, the grams) stands so. A part beyond its place's range shows
// that range's top where its first two characters could still be out of it
// (the seconds and minutes at 59) or it stands as typed (the millimetres at
// 9, the grams at 999): "3.75.27" in 分 gives "3.59.27", "5.20.12" in 米
// "5.20.9", while "9.870" in 秒 gives "9.87" and "0.100" in 米 "0.10". 秒
// takes one part after the first, 厘米 and 千克 one (with more the form is
// the first part alone), 分 and 米 three (the last unused by the value), 时
// three, the counts none.
QString resultForm(const QString &text, const QString &unit);
// The form resultForm() gives a readable number (digits and points), its
// first part as given whatever its length, an empty part after it written
// as 0 in its place's digits ("12." in 秒 gives "12.00"): the records road's
// check, whose first part may count up to what the stored value holds.
QString partsForm(const QString &number, const QString &unit);

// A stored value as results and records are compared by it (which is
// better, which equal), in tenths of the stored scale: the value times 10.
// A time's part below a second counts hundredths, and a result the
// competition window takes never holds more than 99 of them; 100 or more
// were stored by an older file's records road, which took a third digit
// as typed ("9.870秒" as 9870, shown "9.870"). Such a part is read as
// meant, in thousandths: 9.870 s is 9.87 s (9087 × 10), 9.875 s lies
// halfway to 9.88. (A third digit it stored below 100, "9.050" as 9050,
// cannot be told from 9.50 and is shown and compared so.) Every other unit
// reads as stored, and so do a combined event's points, which are no
// unit's value: pass an empty unit for them (their catalogue unit "分"
// would read them as minutes).
qint64 comparedValue(qint64 stored, const QString &unit);

// How a value is written in unit and in another word of its scale, as the
// refusals of a value in unit show it: "“75.12秒”或“1.15.12分”" for 秒;
// empty for units without parts.
QString unitHint(const QString &unit);

// The unit words of the stored scale unit belongs to, largest first: "时",
// "分", "秒" for a time, "米", "厘米" for a length; empty for any other unit.
// A value counts the same in every word of its scale (1.05分 is 65 seconds).
const QStringList &unitScale(const QString &unit);

// A result written with its unit word, read.
struct UnitText {
    enum class Form {
        Empty,     // nothing at all
        NoNumber,  // no digit: unit holds the text (the unit alone, or other words)
        Bare,      // a number without a unit word: number holds it
        Value,     // number (dotted) and the unit word it counts in
        Refused,   // problem says why, naming what is wrong
    };
    Form form = Form::Empty;
    QString number;  // digits and points
    QString unit;
    QString problem;
};

// Reads a result written with the unit word after it ("12.34秒") or in hand
// notation, numbers each followed by the next smaller unit word of one scale
// ("12秒34", "2分35秒12", "5米31厘米"), read as its dotted form. Full-width
// digits, point and signs count as their half-width forms ("１２．３４秒"),
// as an input method in full-width mode types them. Blanks are the caller's:
// any white space left in text stands between a number and its word.
// unitProblem, when given, says why a unit word cannot be taken (empty when
// it can); it is asked of each word before the scale's order is checked.
// A combined event's points are one number with its word ("345分"): a bare
// number or a hand notation is refused there.
// Whatever the words do not say exactly (one twice, one out of its order,
// one apart from its number, none at the end, a sign or text before the
// number) is refused by name: never a value the text does not say.
UnitText readUnitText(const QString &text, bool combined,
                      const std::function<QString(const QString &)> &unitProblem = {});

}  // namespace kz::resultvalue
