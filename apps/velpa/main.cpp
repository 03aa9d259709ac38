// Velpa: the print helper. Started with one scrambled print job on its
// command line, it hands the job to the print server and waits until it is
// printed; started with the server argument, it is that server; started
// with the warm argument and its parent's process id, it keeps the server
// warm while its parent runs.
#include "platform/ui/translation.h"
#include "printhelper/intake.h"
#include "printhelper/server.h"
#include "printwire/envelope.h"
#include "printwire/scrambler.h"

#include <QApplication>
#include <QCoreApplication>

#include <csignal>
#include <cstring>

int main(int argc, char **argv)
{
    // Its words go to the standard error it was given before its box: one
    // that nobody reads any more (a pipe whose reader has gone) must not end
    // it before the teacher has seen them. A write there simply fails.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 2 && std::strcmp(argv[1], kz::printhelper::serveArgument) == 0) {
        // No window, no display: it may outlive the desktop that started it.
        QCoreApplication app(argc, argv);
        return kz::printhelper::serve();
    }
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kz::printwire::warmArgument) {
        QCoreApplication app(argc, argv);
        return kz::printhelper::keepWarm(QByteArray(argv[2]).toLongLong());
    }
    QApplication app(argc, argv);
    kz::ui::installChineseTranslation();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 0;  // nothing to print
    return kz::printhelper::handOverOrRun(kz::printwire::descramble(args.join(QLatin1Char(' '))));
}
