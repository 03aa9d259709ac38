/*
 * Opens the data file, loads the meet with the highest id into the program's globals and works out
 * how far its preparation has come. setAppPath has to come first, since binddb opens dbpath;
 * loadydh then reads through that connection, calls calcydhzt and signals the listeners. When the
 * meet cannot be read or the file's version is too new, loadydh offers an import and ends the
 * program instead of returning.
 */
#include "core/meet.h"

#include "core/globals.h"
#include "core/importdata.h"
#include "platform/ui/ui.h"

#include <cmath>

namespace Module1 {

QString apppath;

MeetNotifier &meetNotifier()
{
    static MeetNotifier notifier;
    return notifier;
}

void setAppPath(const QString &folder)
{
    apppath = folder;
    dbpath = folder + QStringLiteral("/KZDT.DAT");
}

void binddb()
{
    // Closed first, so a failed open leaves no connection to the earlier file in use.
    closeDb();
    try {
        setDb(kz::db::Database::open(dbpath));
    } catch (const kz::db::Error &) {
        // Left closed: the first query of loadydh finds it so and says so.
    }
}

namespace {

// Offers the backup import after a data-file failure; ends the program.
[[noreturn]] void offerImportAndEnd()
{
    // The connection is dropped before the import, which may put another file in its place.
    closeDb();
    if (importdata())
        kz::ui::message(QStringLiteral("请重新打开本程序！"));
    kz::ui::endProgram(0);
}

void clearMeet()
{
    ydhid = 0;
    ydhname.clear();
    ydhzbdw.clear();
    ydhdate.clear();
}

}  // namespace

void loadydh()
{
    kz::db::Result meets;
    try {
        meets = db().query(QStringLiteral(
            "SELECT KZ23, KZ20, KZ22, KZ21, KZ25, KZ24, KZ28, KZ26, KZ27 FROM DAKZ7 "
            "WHERE KZ20 > 0 ORDER BY KZ20 DESC LIMIT 1"));
    } catch (const kz::db::Error &) {
        kz::ui::message(QStringLiteral("数据文件已被破坏，请立即导入正确的数据文件。"));
        offerImportAndEnd();
    }
    const int version = db().userVersion();
    if (version > dataVersion) {
        kz::ui::message(QStringLiteral("数据库版本错误，当然数据库版本为：") + QString::number(version) +
                        QStringLiteral("。"));
        offerImportAndEnd();
    }
    if (meets.empty()) {
        // ydhclosed is not reset here; calcydhzt sets it to true when it finds id 0.
        clearMeet();
    } else {
        const auto row = meets[0];
        ydhid = static_cast<int>(row["KZ20"].toInt());
        ydhname = row["KZ22"].toText();
        ydhzbdw = row["KZ21"].toText();
        ydhdate = row["KZ25"].toText();
        ydhclosed = row["KZ23"].toInt() != 0;
    }
    // Worked out before the signal, so listeners read figures that belong to this meet.
    calcydhzt();
    emit meetNotifier().loaded();
}

void calcydhzt()
{
    if (ydhid == 0) {
        bmjindu = 100;
        bhzt = 2;
        fzzt = 2;
        ydhclosed = true;
        return;
    }
    auto &d = db();
    const kz::db::Params meet{ydhid};

    // Planned total: each competition group's limit per class and sex times
    // the classes of every grade in its grade group.
    qint64 planned = d.query(QStringLiteral(
                                 "SELECT COALESCE(SUM(g.KZ106 * gr.KZ111), 0) FROM DAKZ6 g "
                                 "JOIN DAKZ17 gg ON gg.KZ200 = g.KZ96 "
                                 "JOIN DAKZ13 gr ON gr.KZ121 = gg.KZ201 WHERE g.KZ99 = ?"),
                             meet)
                         .scalar()
                         .toInt();
    // Keeps the division below from dividing by zero.
    if (planned == 0)
        planned = 1;

    const auto counts = d.query(QStringLiteral(
                                    "SELECT COALESCE(SUM(CASE WHEN KZ50 IS NULL OR KZ50 = '' THEN 1 ELSE 0 END), 0) AS u, "
                                    "count(*) AS n FROM DAKZ15 WHERE KZ53 = ?"),
                                meet);
    const qint64 unnumbered = counts[0]["u"].toInt();
    const qint64 numbered = counts[0]["n"].toInt() - unnumbered;
    // A percentage of the plan that may pass 100: 60 of 240 gives 25. Halves go to the even number
    // by default, so 5 of 8 (62.5) gives 62.
    bmjindu = static_cast<int>(std::nearbyint(static_cast<double>(unnumbered + numbered) * 100.0 /
                                              static_cast<double>(planned)));
    // 0 when none is numbered, 1 when some are, 2 when none is left unnumbered, which includes a
    // meet with no rows at all.
    if (unnumbered > 0) {
        bhzt = numbered > 0 ? 1 : 0;
    } else {
        bhzt = 2;
        // With everyone numbered, progress counts as complete even if the plan was not filled; an
        // empty meet keeps its 0.
        if (numbered > 0)
            bmjindu = 100;
    }

    fzzt = d.query(QStringLiteral("SELECT 1 FROM DAKZ4 WHERE KZ35 = ? LIMIT 1"), meet).empty() ? 0 : 2;

    if (d.query(QStringLiteral("SELECT 1 FROM DAKZ1 WHERE KZ72 = ? LIMIT 1"), meet).empty()) {
        rczt = 0;
        return;
    }
    // A competition counts when its group, its meet event and the catalogue
    // event of that name all exist; it is scheduled when it has its rounds.
    const auto gaps = d.query(QStringLiteral(
                                  "SELECT 1 FROM DAKZ16 c "
                                  "JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3 "
                                  "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                                  "JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                                  "WHERE c.KZ3 = ?1 AND ("
                                  " NOT EXISTS (SELECT 1 FROM DAKZ1 r WHERE r.KZ72 = ?1 AND r.KZ69 = c.KZ9)"
                                  " OR (c.KZ1 <> '' AND ("
                                  "  NOT EXISTS (SELECT 1 FROM DAKZ1 r WHERE r.KZ72 = ?1 AND r.KZ69 = c.KZ9 AND r.KZ76 = 1)"
                                  "  OR NOT EXISTS (SELECT 1 FROM DAKZ1 r WHERE r.KZ72 = ?1 AND r.KZ69 = c.KZ9 AND r.KZ76 IN (2, 3)))))"
                                  " LIMIT 1"),
                              meet);
    // One gap is enough for 1. A competition with a non-empty KZ1 also needs a round with KZ76 = 1
    // and one with 2 or 3; those that fail the joins are passed over.
    rczt = gaps.empty() ? 2 : 1;
}

}  // namespace Module1
