/*
 * Builds the closed form of the class page, so the call must already carry a logged-in class's
 * session.
 */
#include "webserver/closedpage.h"

#include "webserver/classpage.h"

#include <QStringList>

namespace kz::webserver {

Reply closedClassPageRoute(Call &call)
{
    QStringList log;
    const QString page = classPageHtml(call.site, *call.session, true, log);
    return {okReply(call.cookie(), page), log.join(QStringLiteral("\n"))};
}

}  // namespace kz::webserver
