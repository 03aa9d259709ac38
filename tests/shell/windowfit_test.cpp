// Every window the main window opens, opened as it opens them, on a meet with
// drawn heats: it lies within the screen's free area with all its buttons,
// its title bar has no minimise or maximise button, and Enter fires none of
// its push buttons, wherever the focus is. The schedule page's lists show
// their columns and labels whole. Registered once per screen size.
#include "core/entrants.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "heatsfixture.h"
#include "meetfixture.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "schedule/form4.h"
#include "schedule/lists.h"
#include "schedule/placing.h"
#include "settings/addbisai.h"
#include "shell/wiring.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace windowfit_test {
namespace {

using kz::ui::Script;

QRect globalRect(QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString describe(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowFit : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::shell::wire();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "200米", "跳远", "跳高", "铅球", "三级跳远", "掷手榴弹", "4×100米接力", "三项全能"};
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}}),
                        kz::test::GroupSetup("小学", {{"五年级", "五", 2}}),
                        kz::test::GroupSetup("高中", {{"高一", "高一", 2}})};
        meet = kz::test::createMeet(setup);
        kz::test::fillAthletes(meet, 3, 2);
        kz::test::numberAthletes(meet);
    }

    // A worker window run at once, as its timer would run it.
    static kz::ui::Reply worker()
    {
        return kz::ui::modal([](QDialog &d) {
            if (auto *w = qobject_cast<jiandu *>(&d))
                w->Timer1_Timer();
            return 0;
        });
    }

    // Opens a window through open(), checks it while it is up, and closes it.
    void check(const char *what, const std::function<void()> &open)
    {
        SCOPED_TRACE(what);
        Script script;
        // What a window says while it loads does not matter here.
        script.onUnexpected = [](const kz::ui::Shown &) {};
        bool shown = false;
        script << kz::ui::modal([&](QDialog &d) {
            shown = true;
            d.show();
            QApplication::processEvents();
            inspect(d, script);
            d.hide();
            return 0;
        });
        open();
        EXPECT_TRUE(shown);
    }

    static void inspect(QDialog &d, Script &script)
    {
        const QRect free = d.screen()->availableGeometry();
        EXPECT_TRUE(free.contains(d.frameGeometry()))
            << describe(d.frameGeometry()).toStdString() << " on " << describe(free).toStdString();
        // The title bar lists its buttons: the close button alone.
        EXPECT_TRUE(d.windowFlags() & Qt::CustomizeWindowHint);
        EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
        const auto buttons = d.findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->window() != &d)
                continue;
            EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
            EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
            if (b->isVisible()) {
                EXPECT_TRUE(free.contains(globalRect(b))) << b->text().toStdString();
            }
        }
        // Enter on the window, and on each button that takes the focus as
        // the last cell's Enter may leave it there: nothing happens.
        const std::size_t before = script.log().size();
        QTest::keyClick(&d, Qt::Key_Return);
        for (QPushButton *b : buttons) {
            if (b->window() != &d || !b->isVisible() || !b->isEnabled())
                continue;
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
            if (script.log().size() != before || !d.isVisible()) {
                ADD_FAILURE() << "Enter fired " << b->text().toStdString();
                break;
            }
        }
        EXPECT_EQ(script.log().size(), before);
        EXPECT_TRUE(d.isVisible());
    }

    int meet = 0;
};

TEST_F(WindowFit, TheScreenIsTheOneAskedFor)
{
    const QString wanted = qEnvironmentVariable("KZ_TEST_SCREEN");
    if (wanted.isEmpty())
        GTEST_SKIP() << "run outside ctest";
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), wanted);
}

TEST_F(WindowFit, EveryWindowFitsAndEnterFiresNoButton)
{
    kz::test::placeAndDrawEveryRound(meet);
    const auto &l = kz::launch::launchers();
    check("registration", [&] { l.registration(nullptr); });
    check("output", [&] { l.output(nullptr); });
    check("competition", [&] { l.competition(nullptr); });
    check("browser", [&] { l.browser(nullptr, kz::launch::BrowseMode::Results, meet); });
    check("settings", [&] { l.settings(nullptr); });
    check("wizard", [&] { l.wizard(nullptr); });
    check("manual numbering", [&] { l.manualNumbering(nullptr); });
    check("catalogue dialog", [&] {
        addbisai d;
        kz::ui::showModal(d);
    });
}

TEST_F(WindowFit, ScheduleListsShowTheirColumnsAndLabelsWhole)
{
    // Half the rounds placed in the first session: both lists of the field
    // events hold more rows than they show at once.
    auto &d = Module1::db();
    int n = 0;
    for (int kind : {kz::schedule::Field, kz::schedule::Track})
        for (const auto &r : kz::schedule::waitingRounds(d, meet, kind)) {
            if (n++ % 2 == 0)
                continue;
            const auto item = kz::schedule::WaitingItem::fromCells(r);
            kz::Problems ignored;
            kz::schedule::placeRound(d, meet, item,
                                     kz::entrants::getluqurs(d, meet, item.competition, item.type, ignored), 1);
        }
    Module1::loadydh();

    Script script;
    script.onUnexpected = [](const kz::ui::Shown &) {};
    bool seen = false;
    script << kz::ui::modal([&](QDialog &window) {
        auto &w = static_cast<Form4 &>(window);
        w.show();
        QApplication::processEvents();
        seen = w.Frame2->isVisible();
        for (kz::ui::FlexGrid *g : {w.MSFlexGrid2[0], w.MSFlexGrid1}) {
            EXPECT_TRUE(g->verticalScrollBar()->isVisible()) << g->rows();
            EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
            int columns = 0;
            for (int c = 0; c < g->cols(); ++c)
                columns += g->colWidth(c);
            EXPECT_LE(columns, g->viewport()->width());
            // Each label whole within its column, the cell's margins included.
            for (int r = 0; r < g->rows(); ++r) {
                QStyleOptionViewItem option;
                option.initFrom(g);
                option.font = g->font();
                option.rect = QRect(0, 0, g->colWidth(0), g->rowHeight(r));
                const int need = g->itemDelegate()->sizeHint(option, g->model()->index(r, 0)).width();
                EXPECT_LE(need, g->colWidth(0)) << g->textMatrix(r, 0).toStdString();
            }
        }
        w.hide();
        return 0;
    });
    for (int i = 0; i < 6; ++i)
        script << worker();
    kz::launch::launchers().output(nullptr);
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace windowfit_test
