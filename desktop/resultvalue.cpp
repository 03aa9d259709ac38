/*
 * Runs the core conversions with a fresh problem list and shows its entries before returning, so
 * the caller gets the value only after the boxes.
 */
#include "desktop/resultvalue.h"

#include "desktop/problems.h"

namespace Module1 {

qint32 cjtoint(const QString &text, const QString &unit)
{
    kz::Problems problems;
    const qint32 value = cjtoint(text, unit, problems);
    kz::showProblems(problems);
    return value;
}

qint32 strtocj(QString &text, qint16 kind)
{
    kz::Problems problems;
    const qint32 value = strtocj(text, kind, problems);
    kz::showProblems(problems);
    return value;
}

}  // namespace Module1
