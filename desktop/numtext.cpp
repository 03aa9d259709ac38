/*
 * Runs the core helpers with a fresh problem list, shows what they found, then returns their value
 * even when there were problems.
 */
#include "desktop/numtext.h"

#include "desktop/problems.h"

namespace Module1 {

qint16 headnum(QString &text)
{
    kz::Problems problems;
    // The second argument picks the core overload; without it this function would call itself.
    const qint16 value = headnum(text, problems);
    kz::showProblems(problems);
    return value;
}

qint16 getnumintext(QString &text)
{
    kz::Problems problems;
    const qint16 value = getnumintext(text, problems);
    kz::showProblems(problems);
    return value;
}

}  // namespace Module1
