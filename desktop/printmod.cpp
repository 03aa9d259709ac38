#include "desktop/printmod.h"

#include "platform/print/print.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace printmod {

namespace {

Printers printersOf(const kz::print::PrinterList &found)
{
    Printers out;
    for (const QString &name : found.names)
        out.list += name + ',';
    out.failure = found.failure.message;
    out.cause = found.failure.cause.isEmpty() ? found.failure.message : found.failure.cause;
    return out;
}

}  // namespace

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
    return printersOf(found);
}

void readPrintersLater(QObject *context, std::function<void(const Printers &)> done)
{
    const auto found = std::make_shared<kz::print::PrinterList>();
    QThread *asking = QThread::create([found] { *found = kz::print::listPrinters(); });
    // finished comes from the reading thread and is queued to context's; a
    // context destroyed meanwhile drops it. The thread object goes when its
    // thread has ended, also when nobody takes the answer.
    QObject::connect(asking, &QThread::finished, context,
                     [found, done = std::move(done)] { done(printersOf(*found)); });
    QObject::connect(asking, &QThread::finished, asking, &QObject::deleteLater);
    asking->start();
}

}  // namespace printmod
