/*
 * Gives the settings tests a connected data file with no meet open and lets them write catalogue
 * and meet rows directly, without going through the windows under test. Rows refer to each other
 * by the ids a test passes in, so a test keeps these ids consistent itself; a competition group is
 * tied to its grade group by name. Adding a meet row does not open the meet: a test passes its id
 * on or sets Module1 itself. The query and grid readers then check what a window or store wrote or
 * shows.
 */
#pragma once
// A program folder with a fresh shipped data file, connected, and a few
// helpers that add the meet rows a test needs.

#include "datafixture.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/db/db.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "testenv.h"

#include <QComboBox>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace settingstest {

using kz::ui::Answer;
using kz::ui::Script;

using kz::test::readAll;

class SettingsTest : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        // Module1 outlives a single test, so both values are reset here: no meet, and therefore
        // nothing that may be changed.
        Module1::ydhid = 0;
        Module1::ydhclosed = true;
    }

    // The component event names of a combined event, in stored order.
    QStringList components(qint64 id)
    {
        // The inner join leaves out a link whose component event no longer exists, so the list can
        // be shorter than the number of links.
        QStringList out;
        for (const auto row : db().query("SELECT e.KZ88 FROM DAKZ18 c JOIN DAKZ8 e ON e.KZ91 = c.KZ124 "
                                         "WHERE c.KZ123 = ? ORDER BY c.rowid",
                                         {id}))
            out << row["KZ88"].toText();
        return out;
    }
    // Chooses the entry of a drop-down list by its text.
    static void select(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        // findText gives -1 for an unknown text, and setting that index would silently clear the
        // choice. The assertion returns from this helper only; the calling test goes on.
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }

    qint64 count(const QString &sql, const kz::db::Params &params = {})
    {
        // Reads the first value of the first row, so it serves for a single number column as well
        // as for a count.
        return db().query(sql, params).scalar().toInt();
    }
    QString text(const QString &sql, const kz::db::Params &params = {})
    {
        return db().query(sql, params).scalar().toText();
    }

    void addGroup(int id, const QString &name, const QString &description = QString())
    {
        db().exec("INSERT INTO DAKZ17(KZ200, KZ201, KZ202) VALUES(?, ?, ?)", {name, id, description});
    }
    void addGrade(int id, const QString &name, const QString &shortName, int classes, int group)
    {
        // KZ111 takes the number of classes, which decides how many accounts a new grade brings,
        // and KZ121 the id of its grade group.
        db().exec("INSERT INTO DAKZ13(KZ107, KZ108, KZ109, KZ110, KZ111, KZ112, KZ113, KZ121) "
                  "VALUES(?, 1, ?, '班', ?, '', ?, ?)",
                  {name, id, classes, shortName, group});
    }
    void addMeet(int id, const QString &name, bool closed = false)
    {
        // KZ23 is 1 for a closed meet and 0 for an open one.
        db().exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23, KZ24, KZ25, KZ26, KZ27, KZ28) "
                  "VALUES(?, '实验中学', ?, ?, '2', '2026-10-11', '13:00-17:00', '学校运动会', '08:00-11:00')",
                  {id, name, closed ? 1 : 0});
    }
    // A competition group of the meet for the grade group of that name.
    void addCompetitionGroup(int meet, int id, const QString &groupName, int sex = 1)
    {
        db().exec("INSERT INTO DAKZ6(KZ96, KZ97, KZ99, KZ100, KZ101, KZ102, KZ104, KZ105, KZ106, KZ138) "
                  "VALUES(?, 2, ?, ?, 0, 2, 0, ?, 4, 0)",
                  {groupName, meet, id, sex});
    }
    void addAthlete(int meet, int id, int grade, int cls)
    {
        // The class is bound before the grade, the reverse of the parameter order. The name
        // follows from the id: id 7 gives 运动员7.
        db().exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ54, KZ55, KZ56, KZ57) VALUES('', ?, ?, 1, ?, ?, ?)",
                  {QString("运动员%1").arg(id), meet, cls, grade, id});
    }
    void addAccount(int meet, int grade, int cls)
    {
        // Class before grade here too, as in addAthlete.
        db().exec("INSERT INTO DAKZ5(KZ114, KZ115, KZ116, KZ117, KZ118, KZ119, KZ120) VALUES('', '', '3517', 1, ?, ?, ?)",
                  {meet, cls, grade});
    }

    // The first grid row whose column col reads text, -1 when none.
    static int rowOf(const kz::ui::FlexGrid *g, int col, const QString &text)
    {
        // Row 0 is the heading, so a heading that reads the same is not found.
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, col) == text)
                return r;
        return -1;
    }
    static QStringList column(const kz::ui::FlexGrid *g, int col)
    {
        // The heading is left out, so entry 0 of the list is grid row 1.
        QStringList out;
        for (int r = 1; r < g->rows(); ++r)
            out << g->textMatrix(r, col);
        return out;
    }
};

}  // namespace settingstest
