#include "browser/competitions.h"

#include "core/meets.h"
#include "core/numtext.h"

#include <map>

namespace kz::browser {

using kz::db::Database;

std::vector<QStringList> listCompetitions(Database &d, int meet)
{
    // The meet's combined events, by meet-event id (the first of an id counts).
    std::map<qint64, QString> combined;
    for (const auto row : d.query(QStringLiteral("SELECT e.KZ43, e.KZ45 FROM DAKZ2 e WHERE e.KZ44 = ? AND EXISTS "
                                                 "(SELECT 1 FROM DAKZ8 c WHERE c.KZ88 = e.KZ43 AND c.KZ86 = 3) "
                                                 "ORDER BY e.rowid"),
                                  {meet}))
        combined.emplace(row["KZ45"].toInt(), row["KZ43"].toText());

    const auto r = d.query(
        QStringLiteral("SELECT k.KZ1, k.KZ2, k.KZ4, k.KZ5, k.KZ6, k.KZ7, k.KZ9, k.KZ10, k.KZ11, k.KZ136, "
                       "e.KZ43, g.KZ96, g.KZ105, c.KZ87 FROM DAKZ16 k "
                       "JOIN DAKZ6 g ON g.rowid = (SELECT MIN(x.rowid) FROM DAKZ6 x WHERE x.KZ99 = k.KZ3 AND x.KZ100 = k.KZ11) "
                       "JOIN DAKZ2 e ON e.rowid = (SELECT MIN(x.rowid) FROM DAKZ2 x WHERE x.KZ44 = k.KZ3 AND x.KZ45 = k.KZ8) "
                       "JOIN DAKZ8 c ON c.rowid = (SELECT MIN(x.rowid) FROM DAKZ8 x WHERE x.KZ88 = e.KZ43) "
                       "WHERE k.KZ3 = ? ORDER BY e.KZ45, g.KZ100, k.rowid"),
        {meet});
    std::vector<QStringList> out;
    out.reserve(r.size());
    for (const auto row : r) {
        QStringList cells;
        for (int i = 0; i < CompetitionColumns; ++i)
            cells << QString();
        const qint64 of = row["KZ136"].toInt();
        if (of > 0) {
            const auto it = combined.find(of);
            if (it != combined.end())
                cells[ColEvent] = row["KZ43"].toText() + QLatin1Char('-') + it->second;
        } else {
            cells[ColEvent] = row["KZ43"].toText();
        }
        const QString sex = row["KZ87"].toInt() == 3   ? QStringLiteral("-男女混合")
                            : row["KZ105"].toInt() == 1 ? QStringLiteral("-男子")
                                                        : QStringLiteral("-女子");
        cells[ColGroup] = row["KZ96"].toText() + sex;
        cells[ColPrelims] = row["KZ1"].toText();
        cells[ColQualifiers] = row["KZ10"].toText();
        cells[ColPlaces] = row["KZ4"].toText();
        cells[ColMinusOne] = row["KZ5"].toText();
        cells[ColHeatSize] = row["KZ6"].toText();
        cells[ColScoring] = row["KZ7"].toText();
        cells[ColMultiplier] = row["KZ2"].toText();
        cells[ColId] = QString::number(row["KZ9"].toInt());
        cells[ColCombined] = QString::number(of);
        cells[ColCompGroup] = QString::number(row["KZ11"].toInt());
        out.push_back(cells);
    }
    return out;
}

bool isStepColumn(int column)
{
    return column == ColQualifiers || column == ColPlaces || column == ColHeatSize || column == ColScoring ||
           column == ColMultiplier;
}

namespace {

const char *settingOf(int column)
{
    switch (column) {
    case ColQualifiers:
        return "KZ10";
    case ColPlaces:
        return "KZ4";
    case ColHeatSize:
        return "KZ6";
    case ColScoring:
        return "KZ7";
    default:
        return "KZ2";
    }
}

// The combined event's own settings: the same for all its components in a group.
bool sharedByComponents(int column) { return column == ColPlaces || column == ColScoring || column == ColMultiplier; }

bool scoringExists(Database &d, const QString &text)
{
    QString t = text;
    kz::Problems ignored;
    const qint16 n = Module1::headnum(t, ignored);
    return !d.query(QStringLiteral("SELECT 1 FROM DAKZ11 WHERE KZ39 = ? LIMIT 1"), {static_cast<int>(n)}).empty();
}

}  // namespace

StepOutcome stepSetting(Database &d, int meet, int competition, int column, const QString &shown, int step)
{
    StepOutcome out;
    if (kz::meets::meetClosed(d, meet)) {
        out.kind = StepOutcome::Kind::Closed;
        out.text = shown;
        return out;
    }
    const qint16 bound = step > 0 ? 99 : 1;
    const qint16 by = step > 0 ? 1 : -1;
    QString text = Module1::stepnum(shown, bound, by);
    if (column == ColScoring && text != shown) {
        // Only to a scoring system there is: past the missing ones to the
        // next one in the step's direction, else not at all.
        while (text != shown && !scoringExists(d, text)) {
            const QString next = Module1::stepnum(text, bound, by);
            if (next == text) {
                text = shown;
                break;
            }
            text = next;
        }
    }
    out.text = text;

    kz::db::Transaction t(d);
    const auto r = d.query(QStringLiteral("SELECT KZ136, KZ11 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ? ORDER BY rowid LIMIT 1"),
                           {meet, competition});
    if (r.empty()) {
        out.kind = StepOutcome::Kind::NotFound;
        out.text = shown;
        return out;
    }
    const qint64 of = r[0]["KZ136"].toInt();
    const QString setting = QLatin1String(settingOf(column));
    if (of > 0 && sharedByComponents(column)) {
        const qint64 group = r[0]["KZ11"].toInt();
        for (const auto row : d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ136 = ? AND KZ11 = ? "
                                                     "ORDER BY rowid"),
                                      {meet, of, group}))
            out.changed.push_back(static_cast<int>(row["KZ9"].toInt()));
        d.exec(QStringLiteral("UPDATE DAKZ16 SET ") + setting + QStringLiteral(" = ? WHERE KZ3 = ? AND KZ136 = ? AND KZ11 = ?"),
               {text, meet, of, group});
        out.spread = true;
    } else {
        d.exec(QStringLiteral("UPDATE DAKZ16 SET ") + setting + QStringLiteral(" = ? WHERE KZ3 = ? AND KZ9 = ?"),
               {text, meet, competition});
        out.changed.push_back(competition);
    }
    t.commit();
    return out;
}

DeleteOutcome deleteCompetition(Database &d, int meet, int competition)
{
    DeleteOutcome out;
    if (kz::meets::meetClosed(d, meet)) {
        out.kind = DeleteOutcome::Kind::Closed;
        return out;
    }
    kz::db::Transaction t(d);
    const auto r = d.query(QStringLiteral("SELECT KZ136, KZ11 FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ? ORDER BY rowid LIMIT 1"),
                           {meet, competition});
    if (r.empty())
        return out;  // gone already (deleted with its combined event)
    const qint64 of = r[0]["KZ136"].toInt();
    std::vector<int> ids;
    if (of > 0) {
        for (const auto row : d.query(QStringLiteral("SELECT KZ9 FROM DAKZ16 WHERE KZ3 = ? AND KZ136 = ? AND KZ11 = ? "
                                                     "ORDER BY rowid"),
                                      {meet, of, r[0]["KZ11"].toInt()}))
            ids.push_back(static_cast<int>(row["KZ9"].toInt()));
    } else {
        ids.push_back(competition);
    }
    // Checked inside the transaction that deletes: an entry made meanwhile
    // by the web server cannot slip in between.
    for (int id : ids)
        if (!d.query(QStringLiteral("SELECT 1 FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ? LIMIT 1"), {meet, id}).empty()) {
            out.kind = DeleteOutcome::Kind::HasEntries;
            return out;
        }
    for (int id : ids) {
        d.exec(QStringLiteral("DELETE FROM DAKZ16 WHERE KZ3 = ? AND KZ9 = ?"), {meet, id});
        d.exec(QStringLiteral("DELETE FROM DAKZ3 WHERE KZ83 = ? AND KZ82 = ?"), {meet, id});
        d.exec(QStringLiteral("DELETE FROM DAKZ4 WHERE KZ35 = ? AND KZ34 IN "
                              "(SELECT KZ71 FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?)"),
               {meet, meet, id});
        d.exec(QStringLiteral("DELETE FROM DAKZ1 WHERE KZ72 = ? AND KZ69 = ?"), {meet, id});
    }
    t.commit();
    out.deleted = ids;
    return out;
}

QString deleteCompetitionQuestion(const QString &group, const QString &event)
{
    return QStringLiteral("真的要删除“") + group + QLatin1Char(' ') + event + QStringLiteral("”这个运动会项目嘛？");
}

}  // namespace kz::browser
