// Kavora: the main program of the school sports meet system.
#include "core/globals.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("KZ运动会管理系统"));
    try {
        QDialog w;
        w.setWindowTitle(QStringLiteral("KZ运动会管理系统"));
        w.resize(800, 599);
        w.show();
        return app.exec();
    } catch (const kz::ui::EndProgram &e) {
        return e.code;
    }
}
