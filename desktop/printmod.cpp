#include "desktop/printmod.h"

#include "platform/print/print.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace printmod {

QString listprinters() { return readPrinters().list; }

Printers readPrinters()
{
    kz::print::PrinterList found;
    const auto ask = [&found] { found = kz::print::listPrinters(); };
    if (!QCoreApplication::instance()) {
        ask();
    } else {
        const std::unique_ptr<QThread> asking(QThread::create(ask));
        QEventLoop waiting;
        // Queued to this thread, so an answer in before the wait starts still ends it.
        QObject::connect(asking.get(), &QThread::finished, &waiting, &QEventLoop::quit);
        asking->start();
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
        asking->wait();
    }
    Printers out;
    for (const QString &name : found.names)
        out.list += name + ',';
    out.failure = found.failure.message;
    return out;
}

}  // namespace printmod
