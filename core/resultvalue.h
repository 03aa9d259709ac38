#pragma once
// Result values: every time, distance, height, weight or count is stored as
// one 32-bit integer in the scale of its event's unit ("秒", "分", "时",
// "厘米", "米", "千克", "个", "次") and shown as a dotted text such as 12.34
// or 1.05.23. The parts of a dotted text are whole numbers weighted by
// position, not decimal fractions: 12.5秒 is 12 s and 5 thousandths.

#include "core/problems.h"

#include <QString>
#include <QtGlobal>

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
// The desktop's forms that show the problems in boxes: desktop/resultvalue.h.
qint32 cjtoint(const QString &text, const QString &unit, kz::Problems &problems);

// Result integer and unit to the display text; 0 gives the empty text.
// Every text it gives reads back through cjtoint() to the same integer.
// A negative value (never stored) shows "-" and the text of its magnitude.
QString inttocj(qint32 value, const QString &unit);

// A text that carries its own unit ("12.34秒", as found in imported tables)
// to the result integer. Removes every blank from text in place. Gives 0 for
// an empty text, a bare number, a text that does not start with a digit or
// ".", and a text without a unit. Kind 3 (combined event, points) rounds the
// number half to even and ignores the unit; a number with more than one
// point, or beyond qint32, then gives 0.
qint32 strtocj(QString &text, qint16 kind, kz::Problems &problems);

}  // namespace Module1
