#pragma once
// A small meet for the meet browser's tests: grade group 初中 with 初一 (three
// classes) and 初二 (one class), events 100米, 跳远, 4×100米接力, 迎面接力 and
// 五项全能, and helpers that write the few rounds, heat rows and combined
// results a case needs.

#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/ui/flexgrid.h"

#include <QFontMetrics>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

namespace kz::test {

// With KZ_SHOTS set, saves a picture of the window there (to look at).
inline void shoot(QWidget &w, const QString &name)
{
    if (const QByteArray shots = qgetenv("KZ_SHOTS"); !shots.isEmpty())
        w.grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name);
}

// Whether a cell shows its whole text: on one line within the cell, or, where
// the grid wraps, on lines that the row is tall enough for. Measured with the
// grid's font inside the cell's text margins and grid line.
inline bool showsWhole(kz::ui::FlexGrid *g, int r, int c)
{
    const QString text = g->textMatrix(r, c);
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    const int width = g->colWidth(c) - 1 - 2 * margin;
    const int height = g->rowHeight(r) - 1;
    const QFontMetrics fm(g->font());
    if (fm.horizontalAdvance(text) <= width)
        return fm.height() <= height;
    if (!g->wordWrap())
        return false;
    const QRect need = fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
    return need.width() <= width && need.height() <= height;
}

class BrowserMeet : public DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        MeetSetup setup;
        setup.events = {"100米", "跳远", "4×100米接力", "迎面接力", "五项全能"};
        GroupSetup g("初中", {{"初一", "初一", 3}, {"初二", "初二", 1}});
        setup.groups = {g};
        meet = createMeet(setup);
        chuyi = gradeId("初一");
        chuer = gradeId("初二");
        Module1::loadydh();
    }

    int comp(const QString &event, int sex = 1, const QString &combined = QString())
    {
        return competitionId(meet, event, QStringLiteral("初中"), sex, combined);
    }
    // A round of a competition (type 1 preliminary, 3 direct final).
    int round(int competition, int type = 3)
    {
        const int id = static_cast<int>(
            db().query("SELECT IFNULL(MAX(KZ71), 0) + 1 FROM DAKZ1 WHERE KZ72 = ?", {meet}).scalar().toInt());
        db().exec("INSERT INTO DAKZ1(KZ69, KZ71, KZ72, KZ76) VALUES(?, ?, ?, ?)", {competition, id, meet, type});
        return id;
    }
    // A heat row; place and record flag Null when 0.
    void heatRow(int roundId, int athlete, int heat, int lane, int place, int points, int record = 0)
    {
        db().exec("INSERT INTO DAKZ4(KZ29, KZ30, KZ31, KZ32, KZ34, KZ35, KZ37, KZ38) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                  {points, heat, place ? kz::db::Value(place) : kz::db::Value(), athlete, roundId, meet, lane,
                   record ? kz::db::Value(record) : kz::db::Value()});
    }
    // A combined-event result of the meet's 五项全能 in the men's group.
    void combinedResult(int athlete, int place, int points, const QString &record = QString())
    {
        const auto ids = db().query("SELECT e.KZ45, g.KZ100 FROM DAKZ2 e, DAKZ6 g WHERE e.KZ44 = ? AND e.KZ43 = '五项全能' "
                                    "AND g.KZ99 = e.KZ44 AND g.KZ105 = 1",
                                    {meet});
        db().exec("INSERT INTO DAKZ19(KZ125, KZ126, KZ129, KZ130, KZ131, KZ132, KZ135) VALUES(?, ?, ?, ?, ?, ?, ?)",
                  {meet, athlete, points, place, ids[0]["KZ100"].toInt(), ids[0]["KZ45"].toInt(),
                   record.isEmpty() ? kz::db::Value() : kz::db::Value(record)});
    }

    int meet = 0;
    int chuyi = 0;
    int chuer = 0;
};

}  // namespace kz::test
