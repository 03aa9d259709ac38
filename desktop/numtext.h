#pragma once
// The desktop's forms of the number-text helpers: what they find wrong is
// shown in a box, as the windows expect.

#include "core/numtext.h"

namespace Module1 {

// headnum(text, problems), showing "数字太大，出错了。" in a box.
qint16 headnum(QString &text);
// getnumintext(text, problems), showing its problem in a box.
qint16 getnumintext(QString &text);

}  // namespace Module1
