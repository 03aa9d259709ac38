// Kavora: the main program of the school sports meet system.
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/meet.h"
#include "platform/ipc/signals.h"
#include "platform/ui/translation.h"
#include "platform/ui/ui.h"
#include "shell/welcome.h"
#include "shell/wiring.h"

#include <QApplication>

namespace {

class KavoraApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The last resort: handlers catch at their own edge (guard.h). Every
        // event passes here, so nothing is wrapped on the way in.
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            kz::desktop::showThrown();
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

    // A log-out or shut-down (TERM, HUP, INT) closes the windows as their
    // close boxes would, without asking, so that nothing typed is lost; then
    // the data file is closed and nothing is left beside it for a file
    // copied in later to take.
    const kz::ipc::EndSignals endSignals([](int) { kz::desktop::endBySignal(); });

    welcome w;
    try {
        w.Form_Load();
    } catch (const kz::ui::EndProgram &end) {
        return end.code;
    }
    w.show();
    kz::desktop::setMainLoopRunning(true);
    try {
        return app.exec();
    } catch (const kz::ui::EndProgram &end) {
        return end.code;
    }
}
