// The printer list text, the file dialogs and the grid windows' wheel.
#include "desktop/dialogs.h"
#include "desktop/module2.h"
#include "desktop/printmod.h"
#include "fakecups.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace dialogs_test {
namespace {

TEST(Printers, NoServerGivesEmptyText)
{
    qputenv("CUPS_SERVER", "127.0.0.1:1");
    EXPECT_EQ(printmod::listprinters(), "");
    qunsetenv("CUPS_SERVER");
}

// The printers are read off the calling thread: its timers keep firing while
// a silent print service is waited for, a few seconds at most, and the text
// says why the list is empty when the service could not be asked.
TEST(Printers, ReadWithinSecondsWhileTheEventLoopRuns)
{
    using kz::test::FakeCups;
    const struct {
        const char *what;
        FakeCups::Behaviour behaviour;
        QString failure;
    } cases[] = {
        {"refuses the connection", FakeCups::Behaviour::Refuses, QStringLiteral("无法连接打印服务（CUPS），未打印。")},
        {"never answers", FakeCups::Behaviour::Silent, QStringLiteral("打印服务（CUPS）没有应答，未打印。")},
        {"answers with no printers", FakeCups::Behaviour::NoPrinters, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeCups cups(c.behaviour);
        cups.use();
        int ticks = 0;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start();
        QElapsedTimer took;
        took.start();
        const printmod::Printers printers = printmod::readPrinters();
        EXPECT_LT(took.elapsed(), 8000);
        timer.stop();
        EXPECT_EQ(printers.list, QString());
        EXPECT_EQ(printers.failure, c.failure);
        if (c.behaviour == FakeCups::Behaviour::Silent) {
            EXPECT_GE(ticks, 40);
        }
    }
    qunsetenv("CUPS_SERVER");
}

// --- dialogs ---------------------------------------------------------------------

TEST(Dialogs, MultiSelectBufferAndSplit)
{
    kz::ui::Script s;
    s << kz::ui::files({"/srv/报名/a.docx", "/srv/报名/b.docx", "/srv/报名/c.docx"})
      << kz::ui::files({"/srv/报名/only.docx"}) << kz::ui::files({});
    const QString three = Module1::openfiledlg(nullptr, "打开", "Word文件|*.docx", 1);
    EXPECT_EQ(Module1::splitfilelist(three), 2);
    EXPECT_EQ(Module1::filelist, QStringList({"/srv/报名/a.docx", "/srv/报名/b.docx", "/srv/报名/c.docx"}));
    const QString one = Module1::openfiledlg(nullptr, "打开", "Word文件|*.docx", 1);
    EXPECT_EQ(Module1::splitfilelist(one), 0);
    EXPECT_EQ(Module1::filelist, QStringList({"/srv/报名/only.docx"}));
    EXPECT_EQ(Module1::openfiledlg(nullptr, "打开", "Word文件|*.docx", 1), "");
    // A folder that already ends with its separator gets no second one.
    EXPECT_EQ(Module1::splitfilelist(QString("/") + QChar(0) + "x.doc" + QChar(0) + "y.doc" + QChar(0) + QChar(0)), 1);
    EXPECT_EQ(Module1::filelist, QStringList({"/x.doc", "/y.doc"}));
}

TEST(Dialogs, SaveAddsTheDefaultExtensionOnlyWhenMissing)
{
    kz::ui::Script s;
    s << kz::ui::file("/tmp/备份") << kz::ui::file("/tmp/备份.kzbk") << kz::ui::fileCancel(kz::ui::Shown::Kind::SaveFile);
    EXPECT_EQ(Module1::savefiledlg("", nullptr, "数据备份文件|*.kzbk", "", "kzbk", "保存数据备份文件"), "/tmp/备份.kzbk");
    EXPECT_EQ(Module1::savefiledlg("", nullptr, "数据备份文件|*.kzbk", "", "kzbk", "保存数据备份文件"), "/tmp/备份.kzbk");
    EXPECT_EQ(Module1::savefiledlg("", nullptr, "数据备份文件|*.kzbk", "", "", "保存数据备份文件"), "");
    EXPECT_EQ(s.log()[0].text, "保存数据备份文件");
}

// --- wheel ------------------------------------------------------------------------

void notch(QWidget *w, int delta)
{
    const QPointF pos(10, 10);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST(Wheel, HookedWindowScrollsTheFocusedGridOneRowPerNotch)
{
    QDialog window;
    window.resize(300, 200);
    auto *grid = new kz::ui::FlexGrid(&window);
    grid->setGeometry(0, 0, 300, 200);
    grid->setRows(100);
    grid->setCols(2);
    grid->setFixedRows(1);
    window.show();
    Module2::hookwheel(&window);
    Module2::setwheelgrid(grid);
    const int top = grid->topRow();
    notch(&window, -120);  // toward the user
    EXPECT_EQ(grid->topRow(), top + 1);
    notch(&window, -360);  // a large turn is still one row
    EXPECT_EQ(grid->topRow(), top + 2);
    notch(&window, 120);
    EXPECT_EQ(grid->topRow(), top + 1);
    Module2::setwheelgrid(nullptr);
    notch(&window, -120);  // no grid: nothing scrolls
    EXPECT_EQ(grid->topRow(), top + 1);
    Module2::unhookwheel(&window);
    Module2::setwheelgrid(grid);
    notch(&window, -120);  // unhooked window: the wheel is not ours any more
    EXPECT_EQ(grid->topRow(), top + 1);
    Module2::setwheelgrid(nullptr);
}

}  // namespace
}  // namespace dialogs_test
