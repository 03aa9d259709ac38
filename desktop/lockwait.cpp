/*
 * Hands the data file layer two callbacks for waits on a lock. The first gets the time waited so
 * far, updates the notice and answers whether to go on waiting; the second takes the notice down.
 */
#include "desktop/lockwait.h"

#include "platform/db/db.h"
#include "platform/db/waits.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QThread>

namespace kz::desktop {

namespace {

// The window's thread shows the notice; another thread of the program
// waits as the data file layer does unwatched.
bool onWindowThread()
{
    // Without an application object no thread counts as the window's, so no notice is shown.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void watchLockWaits()
{
    static bool set = false;
    if (set)
        return;
    set = true;
    kz::db::setLockWaitWatch({[](std::chrono::milliseconds waited) {
                                  // Other threads must not touch the notice; they give up at
                                  // busyTimeout instead of longestWait.
                                  if (!onWindowThread())
                                      return waited < kz::db::waits::busyTimeout;
                                  // The cast drops the fraction: 2900 ms shows as 2 seconds.
                                  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited);
                                  kz::ui::showNotice(QString::fromUtf16(waitNotice),
                                                     QStringLiteral("已等待%1秒").arg(seconds.count()));
                                  return waited < longestWait;
                              },
                              [] {
                                  if (onWindowThread())
                                      kz::ui::hideNotice();
                              }});
}

}  // namespace kz::desktop
