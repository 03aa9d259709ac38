// Records: last year's school records of two events, typed in on the
// records page before the day, so that the day's results break some; after
// the ranking every broken record is stored as this meet's.
#include "meetday.h"

#include "records/recordstore.h"

#include <cstdio>

namespace meetday {

namespace {

const struct {
    const char *event;
    const char *value;
} kOldRecords[] = {{"100米", "13.40"}, {"跳远", "4.30"}};

}  // namespace

void typeOldRecords(Day &day)
{
    const QString step = QStringLiteral("records");
    QStringList rows;
    for (const auto r : day.d.query("SELECT KZ96, KZ105 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100", {day.meet}))
        for (const auto &old : kOldRecords) {
            const auto event = kz::records::eventInfo(day.d, QString::fromUtf8(old.event));
            const auto value = kz::records::checkValue(QString::fromUtf8(old.value), event->unit, false);
            kz::records::NewRecord rec;
            rec.event = event->name;
            rec.group = r["KZ96"].toText();
            rec.sex = kz::records::storedSex(*event, int(r["KZ105"].toInt()));
            rec.value = value.value;
            rec.unit = event->unit;
            rec.name = QStringLiteral("老记录");
            rec.date = QStringLiteral("2025-10-12");
            if (!value.accepted || !kz::records::addRecord(day.d, rec))
                rows << QStringLiteral("%1 %2 sex %3 not added").arg(rec.event, rec.group).arg(rec.sex);
        }
    day.check(step, QStringLiteral("last year's records typed in"), rows);
}

void checkRecords(Day &day)
{
    const QString step = QStringLiteral("records");
    auto &d = day.d;
    const QString meetName = d.query("SELECT KZ22 FROM DAKZ7 WHERE KZ20 = ?", {day.meet}).scalar().toText();
    QStringList rows;
    int broken = 0;
    // Every competition whose best result beat last year's record: stored
    // as this meet's record with that result (a preliminary's or the
    // final's), and that result flagged.
    for (const auto &old : kOldRecords) {
        const auto event = kz::records::eventInfo(d, QString::fromUtf8(old.event));
        const qint32 oldValue = kz::records::checkValue(QString::fromUtf8(old.value), event->unit, false).value;
        const bool higher = event->direction == 2;
        for (const auto f : d.query(QStringLiteral("SELECT c.KZ9, g.KZ96, g.KZ105, %1(h.KZ36) AS best FROM DAKZ1 x "
                                                   "JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 "
                                                   "JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3 JOIN DAKZ4 h ON h.KZ34 = x.KZ71 AND h.KZ35 = x.KZ72 "
                                                   "WHERE x.KZ72 = ? AND c.KZ136 = 0 AND e.KZ43 = ? AND h.KZ36 > 0 "
                                                   "AND (h.KZ33 IS NULL OR h.KZ33 = '') GROUP BY c.KZ9 ORDER BY c.KZ9")
                                        .arg(higher ? "max" : "min"),
                                    {day.meet, event->name})) {
            const qint64 best = f["best"].toInt();
            if (higher ? best <= oldValue : best >= oldValue)
                continue;
            ++broken;
            const auto stored = d.query(QStringLiteral("SELECT %1(KZ63) AS KZ63 FROM DAKZ12 WHERE KZ58 = ? AND KZ59 = ? AND KZ122 = ? AND KZ62 = ? "
                                                       "HAVING count(*) > 0").arg(higher ? "max" : "min"),
                                        {meetName, event->name, f["KZ96"].toText(), f["KZ105"].toInt()});
            if (stored.empty() || stored[0]["KZ63"].toInt() != best)
                rows << QStringLiteral("%1 %2 sex %3: best %4 beat %5, stored %6 (%7)")
                            .arg(event->name, f["KZ96"].toText())
                            .arg(f["KZ105"].toInt())
                            .arg(best)
                            .arg(oldValue)
                            .arg(stored.empty() ? QStringLiteral("nothing") : QStringLiteral("a record"))
                            .arg(stored.empty() ? QString() : QString::number(stored[0]["KZ63"].toInt()));
            // Equalled counts too: a final after preliminaries is measured
            // against this meet's preliminary records as well.
            const auto flagged = d.query("SELECT count(*) FROM DAKZ4 h JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35 "
                                         "WHERE x.KZ69 = ? AND h.KZ35 = ? AND h.KZ36 = ? AND h.KZ38 IN (1, 2)",
                                         {f["KZ9"].toInt(), day.meet, best});
            if (flagged.scalar().toInt() == 0)
                rows << QStringLiteral("%1 %2 sex %3: the record-breaking result %4 not flagged")
                            .arg(event->name, f["KZ96"].toText())
                            .arg(f["KZ105"].toInt())
                            .arg(best);
        }
    }
    // The old records are set for the day's results to break some: with
    // none broken the check above held nothing to account.
    if (broken == 0)
        rows << QStringLiteral("no record broken");
    day.check(step, QStringLiteral("every broken record stored and flagged"), rows);
    std::printf("  %d records broken and stored\n", broken);
}

}  // namespace meetday
