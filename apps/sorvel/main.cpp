// Sorvel: the web registration server.
#include "platform/ipc/instance.h"
#include "platform/ipc/signals.h"
#include "platform/ui/translation.h"
#include "platform/ui/ui.h"
#include "webserver/manager.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The open-files limit is raised where the connections are held
    // (platform/http), as far as they need.
    QApplication app(argc, argv);
    kz::ui::setAppTitle(QStringLiteral("KZ运动会-WEB电子报名管理器"));
    kz::ui::installChineseTranslation();
    const QString folder = QCoreApplication::applicationDirPath();
    // A second start shows the running server's window and ends; from
    // another program folder it also says which folder that one serves.
    kz::ipc::SingleInstance instance(QStringLiteral("Vorlan_KZST"));
    if (!instance.acquired()) {
        kz::webserver::secondStart(folder);
        return 0;
    }
    // The window may be hidden in the tray: it alone ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    kz::webserver::CWebBmDlg::Options options;
    options.dataFile = folder + QStringLiteral("/KZDT.DAT");
    options.program = QCoreApplication::applicationFilePath();
    kz::webserver::CWebBmDlg window(options);
    QObject::connect(&window, &kz::webserver::CWebBmDlg::ended, &app, &QCoreApplication::quit);
    // A log-out or shut-down (TERM, HUP, INT) ends the server with the data
    // file closed and nothing left beside it. A box on screen counts as
    // answered as its close box answers it (an OK-only one by its OK), also
    // the start-up's refusals, shown before the window's loop runs.
    const kz::ipc::EndSignals endSignals(
        [&window](int) { kz::ui::closeModalWindows([&window] { window.endBySignal(); }); });
    try {
        if (!window.OnInitDialog())
            return 0;
        window.show();
        return app.exec();
    } catch (const kz::ui::EndProgram &end) {
        return end.code;
    }
}
