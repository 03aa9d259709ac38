/*
 * Opens one box per problem, in list order; an empty list shows nothing.
 */
#include "desktop/problems.h"

#include "platform/ui/ui.h"

namespace kz {

void showProblems(const Problems &problems)
{
    for (const QString &p : problems)
        kz::ui::message(p);
}

}  // namespace kz
