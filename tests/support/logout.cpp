/*
 * Raises an end signal in the middle of a scripted test and records the program's end instead of
 * letting it happen. The constructor sends caught signals to kz::desktop::endBySignal and installs
 * an end handler that keeps the exit code and whether the data file was open. comeNow or
 * comeWhileBusy marks the place in the script's log and raises the signal, waitForEnd then turns
 * the event loop until the handler has run, and started reads the log from the mark.
 */
#include "logout.h"

#include "desktop/globals.h"
#include "desktop/guard.h"
#include "platform/db/db.h"
#include "platform/ipc/signals.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QThread>

#include <thread>

namespace kz::test {

LogOut::LogOut(kz::ui::Script &script)
    : script_(script), signals_(std::make_unique<kz::ipc::EndSignals>([](int) { kz::desktop::endBySignal(); }))
{
    kz::desktop::setEndHandler([this](int code) {
        ended_ = code;
        fileOpenAtEnd_ = Module1::hasDb();
    });
}

LogOut::~LogOut()
{
    // A test that failed on the way leaves no closing behind for the next.
    if (kz::ui::closingAllWindows())
        waitForEnd();
    // The handler captures this, so it must not outlive the object.
    kz::desktop::setEndHandler({});
}

kz::ui::Reply LogOut::whileAsked(kz::ui::Answer answer, int sig)
{
    kz::ui::Reply r = kz::ui::reply(answer);
    // Captures this: the LogOut must still exist when the reply is used.
    r.meanwhile = [this, sig] { comeNow(sig); };
    return r;
}

void LogOut::comeNow(int sig, const std::function<void()> &pump)
{
    // Marked before raise(), so that whatever the signal's handler logs already counts as started.
    loggedAtSignal_ = script_.log().size();
    ::raise(sig);
    const QDeadlineTimer deadline(10000);
    // The handler that asks lets events through while it waits: the windows
    // wait for it before they close, as they wait for a box on screen.
    while (!kz::ui::closingAllWindows() && ended_ < 0 && !deadline.hasExpired()) {
        if (pump) {
            pump();
        } else {
            kz::ui::pumpEvents(false);
            QThread::msleep(5);
        }
    }
}

void LogOut::comeWhileBusy(int sig)
{
    loggedAtSignal_ = script_.log().size();
    // raise() on a thread of its own: the handler runs there before it returns.
    std::thread([sig] { ::raise(sig); }).join();
}

bool LogOut::waitForEnd()
{
    // From 20 s on, each turn rejects the modal dialog still on screen; the 5 s left let the
    // program end. If it does not, ended_ is still -1 and the result is false.
    const QDeadlineTimer deadline(20000), last(25000);
    while (ended_ < 0 && !last.hasExpired()) {
        if (deadline.hasExpired())
            if (auto *left = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                left->reject();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return ended_ == 0 && !fileOpenAtEnd_ && !Module1::hasDb();
}

QStringList LogOut::started() const
{
    using Kind = kz::ui::Shown::Kind;
    QStringList out;
    const auto &log = script_.log();
    for (std::size_t i = loggedAtSignal_; i < log.size(); ++i)
        if ((log[i].kind == Kind::Modal || log[i].kind == Kind::Shell || log[i].kind == Kind::Program) &&
            !log[i].quiet)
            out << log[i].text;
    return out;
}

QString dataFileText(const QString &path)
{
    const kz::db::Database file = kz::db::Database::openReadOnly(path);
    QStringList lines;
    for (const kz::db::Table &table : file.schema()) {
        const QString &name = table.name;
        lines << "[" + name + "]";
        const auto rows = file.query("SELECT * FROM \"" + name + "\" ORDER BY rowid");
        for (const auto &row : rows) {
            QStringList cells;
            for (int c = 0; c < row.columnCount(); ++c)
                cells << (row.at(c).isNull() ? QStringLiteral("∅") : row.at(c).toText());
            lines << cells.join('|');
        }
    }
    return lines.join('\n');
}

}  // namespace kz::test
