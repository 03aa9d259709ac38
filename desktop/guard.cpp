/*
 * Turns exceptions at handler boundaries into message boxes or an orderly end of the program.
 * showThrown() sorts the exception in flight, and requests to end go to endFromHandler(), which
 * prefers a set handler, then leaving the main loop, then stopping outright.
 */
#include "desktop/guard.h"

#include "desktop/globals.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace kz::desktop {

namespace {

bool mainLoopRunning = false;
std::function<void(int)> endHandler;

}  // namespace

void setMainLoopRunning(bool running) { mainLoopRunning = running; }

void setEndHandler(std::function<void(int)> handler) { endHandler = std::move(handler); }

void endFromHandler(int code)
{
    if (endHandler) {
        endHandler(code);
        return;
    }
    // Level 1 means only the outermost event loop is running, so leaving it lets main() return
    // normally.
    if (mainLoopRunning && QThread::currentThread()->loopLevel() == 1) {
        QCoreApplication::exit(code);
        return;
    }
    Module1::closeDb();
    // _Exit() runs no destructors or exit handlers and need not flush streams, so both are seen to
    // beforehand.
    std::fflush(nullptr);
    std::_Exit(code);
}

void endBySignal()
{
    kz::ui::closeAllWindows([] {
        Module1::closeDb();
        endFromHandler(0);
    });
}

void showThrown()
{
    try {
        // Rethrows the exception being handled; with none active this would call std::terminate().
        throw;
    } catch (const kz::ui::EndProgram &end) {
        endFromHandler(end.code);
    } catch (const kz::db::Error &e) {
        // The operation that failed is abandoned (its transaction rolled
        // back on the way out); the program goes on.
        kz::ui::message(e.message());
    } catch (const std::exception &e) {
        kz::ui::message(QStringLiteral("发现错误：") + QString::fromUtf8(e.what()));
    }
}

bool runGuarded(const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (...) {
        showThrown();
    }
    return false;
}

}  // namespace kz::desktop
