#include "documents/booklet_rounds.h"

#include <QTime>

#include <algorithm>
#include <climits>
#include <map>

namespace kz::documents::booklet {

int minutesOfDay(const QString &time)
{
    const QString t = time.trimmed();
    for (const char *form : {"H:mm", "H:m", "H:mm:ss", "H:m:s"}) {
        const QTime read = QTime::fromString(t, QLatin1String(form));
        if (read.isValid())
            return read.hour() * 60 + read.minute();
    }
    return INT_MAX;
}

std::vector<std::vector<Round>> roundsBySession(kz::db::Database &d, int meet, int sessions, int kind)
{
    std::vector<std::vector<Round>> out(static_cast<std::size_t>(std::max(sessions, 0)) + 1);
    if (sessions <= 0)
        return out;

    // The meet's combined events in stored order: a component names the
    // first whose meet-event id it carries.
    std::map<qint64, QString> combined;
    for (const auto row : d.query(QStringLiteral("SELECT e.KZ43, e.KZ45 FROM DAKZ2 e WHERE e.KZ44 = ? AND EXISTS "
                                                 "(SELECT 1 FROM DAKZ8 k WHERE k.KZ88 = e.KZ43 AND k.KZ86 = 3) "
                                                 "ORDER BY e.rowid"),
                                  {meet}))
        combined.emplace(row["KZ45"].toInt(), row["KZ43"].toText());

    const auto rows = d.query(
        QStringLiteral("SELECT r.KZ71, r.KZ74, r.KZ76, r.KZ70, r.KZ73, r.KZ75, c.KZ6, c.KZ136, g.KZ96, g.KZ105, "
                       "e.KZ43, e.KZ45, k.KZ86, k.KZ95, k.KZ87 FROM DAKZ1 r "
                       "JOIN DAKZ16 c ON c.KZ9 = r.KZ69 AND c.KZ3 = r.KZ72 "
                       "JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = r.KZ72 "
                       "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = r.KZ72 "
                       "JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                       "WHERE r.KZ72 = ? AND k.KZ86 = ? AND r.KZ74 >= 1 AND r.KZ74 <= ? "
                       "ORDER BY r.rowid, c.rowid, g.rowid, e.rowid, k.rowid"),
        {meet, kind, sessions});
    for (const auto row : rows) {
        Round r;
        r.id = row["KZ71"].toInt();
        r.session = static_cast<int>(row["KZ74"].toInt());
        r.type = static_cast<int>(row["KZ76"].toInt());
        r.start = row["KZ70"].toText();
        r.qualifiers = row["KZ73"].toText();
        r.entrants = row["KZ75"].toText();
        r.heatSize = row["KZ6"].toText();
        r.combined = row["KZ136"].toInt();
        r.group = row["KZ96"].toText();
        r.sex = static_cast<int>(row["KZ105"].toInt());
        r.event = row["KZ43"].toText();
        r.eventId = row["KZ45"].toInt();
        r.kind = static_cast<int>(row["KZ86"].toInt());
        r.heatRule = static_cast<int>(row["KZ95"].toInt());
        r.entryForm = static_cast<int>(row["KZ87"].toInt());
        if (r.combined > 0) {
            const auto it = combined.find(r.combined);
            if (it != combined.end())
                r.combinedName = it->second;
        }
        out[static_cast<std::size_t>(r.session)].push_back(std::move(r));
    }
    for (auto &list : out) {
        if (kind == 2)
            std::stable_sort(list.begin(), list.end(), [](const Round &a, const Round &b) {
                return minutesOfDay(a.start) < minutesOfDay(b.start);
            });
        else
            std::stable_sort(list.begin(), list.end(), [](const Round &a, const Round &b) {
                if (a.eventId != b.eventId)
                    return a.eventId < b.eventId;
                return minutesOfDay(a.start) < minutesOfDay(b.start);
            });
    }
    return out;
}

std::optional<SessionRounds> sessionRounds(kz::db::Database &d, int meet)
{
    const auto dates = meetDates(d, meet);
    if (!dates)
        return std::nullopt;
    return SessionRounds{*dates, roundsBySession(d, meet, dates->sessions, 2),
                         roundsBySession(d, meet, dates->sessions, 1)};
}

QString roundLabel(int number, const Round &round)
{
    QString label = QString::number(number) + QLatin1Char('.') + round.group;
    // A mixed team is no men's event: it carries no sex word.
    if (round.entryForm != 3)
        label += round.sex == 1 ? QStringLiteral("男子 ") : QStringLiteral("女子 ");
    label += round.event;
    if (round.combined > 0 && !round.combinedName.isEmpty())
        label += QLatin1Char('[') + round.combinedName + QLatin1Char(']');
    // Characters count one each, whatever their printed width.
    const auto length = label.toUcs4().size();
    label += length < 15 ? QString(15 - length, QLatin1Char(' ')) : QStringLiteral(" ");
    return label;
}

QString roundLine(int number, const Round &round, int blanksBeforeTake)
{
    QString line = roundLabel(number, round);
    line += round.type == 1 ? QStringLiteral("预赛  ") : QStringLiteral("决赛  ");
    if (round.combined == 0)
        line += round.entrants + QString(blanksBeforeTake, QLatin1Char(' ')) + QStringLiteral("取") +
                round.qualifiers + (round.type == 1 ? QStringLiteral("决赛    ") : QStringLiteral("      "));
    else
        line += QStringLiteral("   ");
    return line + round.start;
}

}  // namespace kz::documents::booklet
