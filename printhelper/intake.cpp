#include "printhelper/intake.h"

#include "printhelper/certificates.h"
#include "printhelper/checkinsheets.h"
#include "printhelper/scoresheets.h"
#include "printhelper/session.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

namespace kz::printhelper {

namespace {

int fail(const QString &message)
{
    // Also on standard error, for whoever started the helper from a terminal.
    std::fprintf(stderr, "Velpa: %s\n", message.toUtf8().constData());
    kz::ui::message(message, QStringLiteral("打印"));
    return 1;
}

}  // namespace

int run(const std::optional<JobTree> &job)
{
    if (!job)
        return fail(QStringLiteral("打印任务无法识别，未打印。"));
    const QString kind = headerField(*job, 0).left(kz::printwire::kindLength);
    QString failed;
    if (kind == kz::printwire::checkInKind)
        failed = printjianlubiao(*job);
    else if (kind == kz::printwire::scoreSheetKind)
        failed = printchengjibiao(*job);
    else if (kind == kz::printwire::certificateKind)
        failed = printjiangzhuang(*job, QCoreApplication::applicationDirPath(), QDate::currentDate());
    else
        failed = QStringLiteral("打印任务无法识别，未打印。");
    return failed.isEmpty() ? 0 : fail(failed);
}

}  // namespace kz::printhelper
