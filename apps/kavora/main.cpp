// Kavora: the main program of the school sports meet system.
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/ui/translation.h"
#include "platform/ui/ui.h"
#include "shell/welcome.h"
#include "shell/wiring.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <exception>
#include <cstdlib>

namespace {

// True while the main event loop runs.
bool mainLoopRunning = false;

// Ends the program for an "end the program" raised inside an event handler.
// Qt cannot carry an exception out of its event loop, so it stops here.
void endFromHandler(int code)
{
    if (mainLoopRunning && QThread::currentThread()->loopLevel() == 1) {
        // Straight from the main loop: the handler has unwound completely, so
        // leaving the loop ends the program in good order.
        QCoreApplication::exit(code);
        return;
    }
    // A modal window's loop (or the load, before the main loop), and the
    // handlers that opened it, wait further up the stack; none of them may
    // run on after the end. Close the data file (an unfinished write is
    // rolled back) and stop at once.
    Module1::closeDb();
    std::fflush(nullptr);
    std::_Exit(code);
}

class KavoraApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const kz::ui::EndProgram &end) {
            endFromHandler(end.code);
            return true;
        } catch (const kz::db::Error &e) {
            // The operation that failed is abandoned (its transaction rolled
            // back on the way out); the program goes on.
            kz::ui::message(e.message());
            return true;
        } catch (const std::exception &e) {
            kz::ui::message(QStringLiteral("发现错误：") + QString::fromUtf8(e.what()));
            return true;
        }
    }
};

}  // namespace

int main(int argc, char **argv)
{
    KavoraApplication app(argc, argv);
    // Boxes without a title of their own carry the program's name; no
    // display name is set, as Qt would append it to every window title.
    kz::ui::setAppTitle(QStringLiteral("KZ运动会管理系统"));
    kz::ui::installChineseTranslation();
    Module1::setAppPath(QCoreApplication::applicationDirPath());
    kz::shell::wire();

    welcome w;
    try {
        w.Form_Load();
    } catch (const kz::ui::EndProgram &end) {
        return end.code;
    }
    w.show();
    mainLoopRunning = true;
    try {
        return app.exec();
    } catch (const kz::ui::EndProgram &end) {
        return end.code;
    }
}
