#pragma once
// The records grid: for every catalogue event and every grade group and sex,
// the best school record on file, from any meet, typed in or imported alike.

#include "platform/db/db.h"
#include "records/recordstore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kz::records {

// A catalogue event as the grid and the exchange table list it.
using CatalogueEvent = EventInfo;

// The best record of each event, grade group and sex, read once.
class BestRecords {
public:
    struct Best {
        qint32 value = 0;
        QString unit;
        QString name;       // KZ65
        QString grade;      // KZ61
        QString className;  // KZ68
    };
    // Reads every record of the catalogue's events; the better of two is the
    // lower value for events whose direction is 1, else the higher, compared
    // as meant (kz::resultvalue::comparedValue in the event's unit; a
    // combined event's points as stored); of equal values the one stored
    // first.
    BestRecords(const kz::db::Database &d, const std::vector<CatalogueEvent> &events);
    // Nothing when the event has no record for that group and sex.
    const Best *find(const QString &event, const QString &group, int sex) const;

private:
    QHash<QString, Best> best_;
};

struct RecordsGrid {
    // "比赛\竞赛组", then each grade group (by KZ201) with "男" and with "女".
    QStringList header;
    // One row per catalogue event: its name, then one text per group column.
    std::vector<QStringList> rows;
};
// progress gets the fraction of rows done.
RecordsGrid recordsGrid(const kz::db::Database &d, const std::function<void(double)> &progress = {});

}  // namespace kz::records
