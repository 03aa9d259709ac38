// The edge of a slot: what a handler throws is shown there and never crosses
// the toolkit's signal frames; "end the program" reaches the end handler.
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/programs.h"
#include "platform/db/db.h"
#include "platform/ui/ui.h"
#include "testenv.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace guard_test {
namespace {

using kz::desktop::guarded;
using kz::ui::Answer;
using kz::ui::Script;

TEST(Guard, WhatASlotThrowsIsShownAndTheProgramGoesOn)
{
    const struct {
        std::function<void()> body;
        QString shown;
    } cases[] = {
        {[] { throw kz::db::Error(kz::db::Error::Kind::Full, 13, "数据文件操作失败：磁盘已满。"); },
         "数据文件操作失败：磁盘已满。"},
        {[] { throw std::runtime_error("bad index"); }, "发现错误：bad index"},
    };
    for (const auto &c : cases) {
        QPushButton button;
        int after = 0;
        QObject::connect(&button, &QPushButton::clicked, &button, guarded(c.body));
        QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++after; });
        Script s;
        s << kz::ui::reply(Answer::Ok);
        button.click();
        EXPECT_EQ(s.messages(), QStringList{c.shown});
        // The signal went on to its next slot: nothing unwound through it.
        EXPECT_EQ(after, 1);
    }
}

TEST(Guard, EndingTheProgramReachesTheEndHandler)
{
    int ended = -1;
    kz::desktop::setEndHandler([&](int code) { ended = code; });
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([] { kz::ui::endProgram(3); }));
    Script s;
    button.click();
    EXPECT_EQ(ended, 3);
    kz::desktop::setEndHandler({});
}

TEST(Guard, TakesTheSignalArgumentsTheHandlerWants)
{
    QComboBox combo;
    combo.addItems({"甲", "乙"});
    int seen = -1;
    bool ran = false;
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, guarded([&](int i) { seen = i; }));
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, guarded([&] { ran = true; }));
    combo.setCurrentIndex(1);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(kz::desktop::runGuarded([] {}));
}

// A window whose close stores what it holds, as the result window's does.
class Storing : public QDialog {
public:
    explicit Storing(QStringList &events) : events_(events) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        Module1::db().exec("INSERT INTO T VALUES('关闭时存入')");
        events_ << "the window closes";
        QDialog::closeEvent(event);
    }

private:
    QStringList &events_;
};

// A log-out or shut-down: the open window closes as its close box would
// (what it stores is stored), then the data file is closed, then the program
// ends with code 0; nothing is left beside the file.
TEST(Guard, AnEndSignalClosesTheWindowsThenTheDataFileThenEnds)
{
    const QString path = kz::test::freshDir("endsignal") + "/KZDT.DAT";
    Module1::setDb(kz::db::Database::open(path, true));
    Module1::db().exec("CREATE TABLE T(a TEXT)");
    QStringList events;
    bool ended = false;
    kz::desktop::setEndHandler([&](int code) {
        events << QString("end %1, data file %2").arg(code).arg(Module1::hasDb() ? "open" : "closed");
        ended = true;
    });
    Storing window(events);
    // Should the closing never come, what is left open is shut after 20 s:
    // the test then fails instead of hanging.
    QDeadlineTimer deadline(20000);
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (auto *left = qobject_cast<QDialog *>(QApplication::activeModalWidget()); left && deadline.hasExpired())
            left->reject();
    });
    rescue.start(100);
    QTimer::singleShot(0, &window, [] { kz::desktop::endBySignal(); });
    kz::ui::showModal(window);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    kz::desktop::setEndHandler({});
    EXPECT_EQ(events, QStringList({"the window closes", "end 0, data file closed"}));
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(path + "-shm"));
    EXPECT_EQ(kz::db::Database::openReadOnly(path).query("SELECT a FROM T").scalar().toText(), "关闭时存入");
}

// The desktop starts another program of its folder (Sorvel) at once, and a
// script logs it; once a log-out has begun it starts none, as nothing starts
// on the way out: refused, logged as quiet.
TEST(Guard, NoProgramStartsOnTheWayOut)
{
    const QString dir = kz::test::freshDir("programs");
    const QString program = kz::test::shellScript(dir + "/Sorvel", "echo \"$*\" >> \"$(dirname \"$0\")/started\"");
    const auto startedWith = [&](const QString &argument) {
        const QDeadlineTimer deadline(60000);  // a busy machine may keep it from a core long
        while (!kz::test::readAll(dir + "/started").contains(argument.toUtf8()) && !deadline.hasExpired())
            QThread::msleep(20);
        return kz::test::readAll(dir + "/started").contains(argument.toUtf8());
    };
    Script script;
    bool ended = false;
    kz::ui::closeAllWindows([&] { ended = true; });
    EXPECT_FALSE(kz::desktop::startProgram(program, {"logout"}));
    const QDeadlineTimer deadline(10000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(kz::desktop::startProgram(program, {"later"}));
    EXPECT_TRUE(startedWith("later"));
    EXPECT_FALSE(kz::test::readAll(dir + "/started").contains("logout"));
    ASSERT_EQ(script.log().size(), 2u);
    for (const kz::ui::Shown &shown : script.log()) {
        EXPECT_EQ(shown.kind, kz::ui::Shown::Kind::Program);
        EXPECT_EQ(shown.text, program);
    }
    EXPECT_TRUE(script.log()[0].quiet);
    EXPECT_FALSE(script.log()[1].quiet);
}

}  // namespace
}  // namespace guard_test
