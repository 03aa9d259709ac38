// The registration window as it opens on the screen the test runs on: its
// bib and name columns show every bib and name whole.
#include "registration/baoming.h"

#include "desktop/globals.h"
#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace baomingwidths_test {
namespace {

using kz::ui::FlexGrid;
using kz::ui::Script;

// Every catalogue event; a class whose four-digit bibs differ only in their
// third digit (4762, 4782; 4642, 4662) and whose names run up to the name
// rule's longest, ten characters; a class of short names beside it.
class Widths : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}})};
        meet = kz::test::createMeet(setup);
        Module1::loadydh();
        const int chuyi = kz::test::gradeId("初一");
        kz::test::addAthlete(meet, chuyi, 1, 1, "欧阳明月朗", "4762");
        kz::test::addAthlete(meet, chuyi, 1, 1, "司马欧阳雪峰", "4782");
        kz::test::addAthlete(meet, chuyi, 1, 1, "阿卜杜热合曼·买买提", "4642");
        kz::test::addAthlete(meet, chuyi, 1, 2, "阿依古丽·买买提", "4662");
        kz::test::addAthlete(meet, chuyi, 1, 2, "李娜", "4663");
        kz::test::addAthlete(meet, chuyi, 2, 2, "王芳", "4701");
    }
    int meet = 0;
};

// Each bib and name whole by the grid's own measure (its font, margins and
// grid line), as listed and after a rename to a longer name; the event
// columns share what is left, with no column pushed out of sight.
TEST_F(Widths, EveryBibAndNameIsSeenWhole)
{
    Script s;  // no box
    baoming w;
    w.findServer = [] { return kz::ipc::FoundServer{}; };
    w.Form_Load();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString screen = qEnvironmentVariable("KZ_TEST_SCREEN");
    if (!screen.isEmpty()) {
        const QSize size = QGuiApplication::primaryScreen()->geometry().size();
        ASSERT_EQ(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), screen);
    }
    ASSERT_EQ(w.Combo1->currentText(), "初一(1)班");
    FlexGrid *g = w.MSFlexGrid1;
    ASSERT_EQ(g->rows(), 6);
    const auto seenWhole = [&] {
        int widths = 0;
        for (int c = 0; c < g->cols(); ++c)
            widths += g->colWidth(c);
        EXPECT_LE(widths, g->viewport()->width());
        for (int r = 1; r < g->rows(); ++r)
            for (const int c : {1, 2})
                EXPECT_GE(g->colWidth(c), g->textWidth(r, c)) << g->textMatrix(r, c).toStdString();
    };
    seenWhole();
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
        w.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/baoming-names-%1.png").arg(screen));

    // In a class of short names, 王芳 renamed to ten characters: the name
    // column widens to show them.
    w.Combo1->setCurrentIndex(w.Combo1->findText("初一(2)班"));
    ASSERT_EQ(g->rows(), 2);
    const int r = 1;
    ASSERT_EQ(g->textMatrix(r, 2), "王芳");
    g->setTicked(r, true);
    s << kz::ui::input("古丽米拉·阿不都热依");
    // The toolkit's double click on the name: a click, the second press, its release.
    const QPoint at = g->cellRect(r, 2).center();
    QWidget *cell = g->childAt(at);
    ASSERT_NE(cell, nullptr);
    const QPoint in = cell->mapFrom(g, at);
    QTest::mouseClick(cell, Qt::LeftButton, {}, in);
    QTest::mouseDClick(cell, Qt::LeftButton, {}, in);
    QTest::mouseRelease(cell, Qt::LeftButton, {}, in);
    ASSERT_EQ(g->textMatrix(r, 2), "古丽米拉·阿不都热依");
    seenWhole();
    EXPECT_TRUE(s.messages().isEmpty());
}

}  // namespace
}  // namespace baomingwidths_test
