#pragma once
// The desktop's forms of the result-value helpers: what they find wrong is
// shown in a box, as the windows expect.

#include "core/resultvalue.h"

namespace Module1 {

// cjtoint(text, unit, problems), showing "数据非法,自动取整!" in a box.
qint32 cjtoint(const QString &text, const QString &unit);
// strtocj(text, kind, problems), showing its problem in a box.
qint32 strtocj(QString &text, qint16 kind);

}  // namespace Module1
