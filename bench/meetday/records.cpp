// Records: last year's school records of two events, typed in on the
// records page before the day, so that the day's results break some (the
// ranking's check holds the flags and this meet's record rows against them).
#include "meetday.h"

#include "records/recordstore.h"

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

}  // namespace meetday
