/*
 * Reduces the stored records to the best one per event, group and sex, and lays these out as the
 * grid of events against groups. BestRecords reads the record table once when constructed and
 * afterwards only answers lookups; recordsGrid builds one, then fills a row for each catalogue
 * event and two columns, men and women, for each group. Storing and looking up must form the key
 * the same way, so both go through keyOf.
 */
#include "records/grid.h"

#include "core/records.h"
#include "core/resultvalue.h"

namespace kz::records {

namespace {

// The separator keeps neighbouring texts apart: without it, event AB with group C and event A with
// group BC would share one key.
QString keyOf(const QString &event, const QString &group, int sex)
{
    return event + QChar(0x1f) + group + QChar(0x1f) + QString::number(sex);
}

}  // namespace

BestRecords::BestRecords(const kz::db::Database &d, const std::vector<CatalogueEvent> &events)
{
    // An event named twice in the catalogue is ranked by its first row.
    QHash<QString, const CatalogueEvent *> first;
    for (const CatalogueEvent &e : events)
        if (!first.contains(e.name))
            first.insert(e.name, &e);
    // Rowid order matters for equal values: a later row must be strictly better to replace the
    // held one, so the earliest stays.
    const auto rows = d.query(QStringLiteral("SELECT KZ59, KZ61, KZ62, KZ63, KZ64, KZ65, KZ68, KZ122 FROM DAKZ12 "
                                             "WHERE KZ63 IS NOT NULL ORDER BY rowid"));
    for (const auto &r : rows) {
        const QString event = r["KZ59"].toText();
        const CatalogueEvent *e = first.value(event);
        // Records of events no longer in the catalogue are passed over, as there is no direction
        // to rank them by.
        if (!e)
            continue;
        const qint32 value = static_cast<qint32>(r["KZ63"].toInt());
        // A combined event's points compare as stored, a value as meant.
        const QString unit = e->combined() ? QString() : e->unit;
        // A mixed team's rows of either sex are its one record.
        const QString key = keyOf(event, r["KZ122"].toText(), recordSex(e->mixed(), static_cast<int>(r["KZ62"].toInt())));
        auto it = best_.find(key);
        if (it != best_.end()) {
            const qint64 v = kz::resultvalue::comparedValue(value, unit);
            const qint64 held = kz::resultvalue::comparedValue(it->value, unit);
            // Direction 1 means lower wins, anything else higher. With direction 1, compared
            // values of 1010, 1005 and 1005 in turn leave the second row as the best.
            const bool better = e->direction == 1 ? v < held : v > held;
            if (!better)
                continue;
        } else {
            it = best_.insert(key, Best{});
        }
        // Value, unit and holder are replaced together, so an entry describes one stored row and
        // never mixes two.
        it->value = value;
        it->unit = r["KZ64"].toText();
        it->name = r["KZ65"].toText();
        it->grade = r["KZ61"].toText();
        it->className = r["KZ68"].toText();
    }
}

// The pointer leads into this object's own table, so it must not outlive the BestRecords. Null
// means no record under that key.
const BestRecords::Best *BestRecords::find(const QString &event, const QString &group, int sex) const
{
    const auto it = best_.constFind(keyOf(event, group, sex));
    return it == best_.constEnd() ? nullptr : &*it;
}

RecordsGrid recordsGrid(const kz::db::Database &d, const std::function<void(double)> &progress)
{
    RecordsGrid grid;
    grid.header << QStringLiteral("比赛\\竞赛组");
    // The group and sex of each column after the first, as its header says.
    std::vector<GroupColumn> groupOf{GroupColumn{}};
    for (const auto &r : d.query(QStringLiteral("SELECT KZ200 FROM DAKZ17 ORDER BY KZ201, rowid"))) {
        const QString g = r["KZ200"].toText();
        grid.header << g + QStringLiteral("男") << g + QStringLiteral("女");
        groupOf.push_back({g, 1});
        groupOf.push_back({g, 2});
    }
    const std::vector<CatalogueEvent> events = catalogueEvents(d);
    const BestRecords best(d, events);
    // An event's attributes are those of the first catalogue row of its name.
    QHash<QString, const CatalogueEvent *> first;
    for (const CatalogueEvent &e : events)
        if (!first.contains(e.name))
            first.insert(e.name, &e);
    const int columns = static_cast<int>(grid.header.size());
    const double n = static_cast<double>(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Counts from 1, so four events report 0.25, 0.5, 0.75 and 1. An empty catalogue never
        // gets here, so n is not 0 in the division.
        if (progress)
            progress((static_cast<double>(i) + 1) / n);
        const CatalogueEvent &e = *first.value(events[i].name);
        QStringList row;
        row.reserve(columns);
        row << events[i].name;
        // Cells are created empty first, because the loop below assigns by index and skips columns
        // without a record.
        for (int c = 1; c < columns; ++c)
            row << QString();
        for (int c = 1; c < columns; ++c) {
            const GroupColumn &column = groupOf[static_cast<std::size_t>(c)];
            const bool men = column.sex == 1;
            const BestRecords::Best *b = best.find(e.name, column.group, column.sex);
            if (!b)
                continue;
            switch (e.form) {
            case 1:
            case 2:
                row[c] = cellTextOf(b->value, b->unit, false);
                break;
            case 3:
                // A mixed team's record, one whatever sex holds it, shows in
                // both columns of its group.
                if (men) {
                    row[c] = cellTextOf(b->value, b->unit, false);
                    // The women's column follows directly after the men's. Its own pass writes
                    // nothing for this form, so the copy stays.
                    if (c + 1 < columns)
                        row[c + 1] = row[c];
                }
                break;
            case 0:
                // With form 0 only kind 3 is shown, its value written as points; other kinds keep
                // empty cells even when a record was found.
                if (e.kind == 3)
                    row[c] = cellTextOf(b->value, b->unit, true);
                break;
            default:
                break;
            }
        }
        grid.rows.push_back(row);
    }
    return grid;
}

}  // namespace kz::records
