/*
 * Builds the rows of four check trees as flat lists, where nesting exists only through row order
 * and level: a row lies under the nearest earlier row of a lower level. Code that adds rows must
 * therefore push a heading before its contents. The booklet rows are fixed, while the other trees
 * are read from the database. For the check-in sheet, the meet's rounds are loaded and sorted
 * once, then the same list is filtered again for each half day and each kind of event.
 */
#include "schedule/outputtrees.h"

#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/sessions.h"

#include <algorithm>
#include <map>

namespace kz::schedule {

std::vector<TreeRow> bookletTree()
{
    return {{1, QStringLiteral("代表队名单"), {}, true},
            {1, QStringLiteral("竞赛日程表"), {}, true},
            {1, QStringLiteral("竞赛分组表"), {}, true},
            {1, QStringLiteral("纪录成绩表"), {}, true}};
}

namespace {

QString bracketOf(const std::vector<QStringList> &combined, qint64 of)
{
    // Text that is no number converts to 0, so an id of 0 must leave here or it could match a
    // malformed entry.
    if (of <= 0)
        return QString();
    // Each entry holds the name at 0 and the id text at 1; shorter entries are passed over before
    // index 1 is read.
    for (const QStringList &c : combined)
        if (c.size() > 1 && c[1].toLongLong() == of)
            return QLatin1Char('[') + c[0] + QLatin1Char(']');
    return QString();
}

// The rounds of one session and kind, by round id.
void appendRounds(const std::vector<kz::meetdata::RoundFacts> &rounds, int session, int kind,
                  const std::vector<QStringList> &combined, std::vector<TreeRow> &out)
{
    for (const kz::meetdata::RoundFacts &f : rounds) {
        // complete() comes first because the tests and label steps after it dereference the
        // round's group, event and catalogue entry.
        if (!f.complete() || f.round.session != session || f.catalogue()->kind != kind)
            continue;
        QString label = f.group->name;
        // Entry form 3 is the mixed form, so it gets no men's or women's suffix. For the others,
        // any sex value but 1 reads as women's.
        if (f.catalogue()->entryForm != 3)
            label += f.group->sex == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组");
        label += f.event->name + bracketOf(combined, f.competition.combined);
        // Only type 1 is a preliminary; a direct final (type 3) is labelled like an ordinary
        // final.
        label += f.round.type == 1 ? QStringLiteral("预赛") : QStringLiteral("决赛");
        out.push_back({4, label, QString::number(f.round.id), false});
    }
}

void appendHalfDay(const std::vector<kz::meetdata::RoundFacts> &rounds, int session,
                   const std::vector<QStringList> &combined, std::vector<TreeRow> &out)
{
    // Sessions count from 1, so odd numbers are mornings. Both the track and the field heading are
    // written even when no round follows them.
    out.push_back({2, session % 2 == 1 ? QStringLiteral("上午") : QStringLiteral("下午"), {}, true});
    out.push_back({3, QStringLiteral("径赛"), {}, true});
    appendRounds(rounds, session, 2, combined, out);
    out.push_back({3, QStringLiteral("田赛"), {}, true});
    appendRounds(rounds, session, 1, combined, out);
}

}  // namespace

std::optional<std::vector<TreeRow>> checkinTree(kz::db::Database &d, int meet,
                                                const std::vector<QStringList> &combinedEvents)
{
    const auto meetRow =
        d.query(QStringLiteral("SELECT KZ25, KZ24 FROM DAKZ7 WHERE KZ20 = ? ORDER BY rowid LIMIT 1"), {meet});
    // A missing meet gives nullopt, which the caller can tell apart from a tree without rows.
    if (meetRow.empty())
        return std::nullopt;
    const auto start = kz::sessions::readStartDate(meetRow[0].at(0).toText());
    const int sessions = kz::sessions::sessionCount(meetRow[0].at(1).toText());
    // The meet's rounds by round id, read once for every session.
    auto rounds = kz::meetdata::meetRounds(d, meet);
    // appendRounds keeps the order it is given, so this sort decides the order of rounds under
    // every heading.
    std::stable_sort(rounds.begin(), rounds.end(), [](const auto &a, const auto &b) { return a.round.id < b.round.id; });
    std::vector<TreeRow> out;
    // Each pass covers one day. With 5 sessions, i is 1, 3 and 5, i / 2 gives day offsets 0, 1 and
    // 2, and the third day gets a morning only. An unreadable start date leaves the day labels
    // empty but keeps the rows.
    for (int i = 1; i <= sessions; i += 2) {
        out.push_back({1, start ? start->addDays(i / 2).toString(QStringLiteral("yyyy-MM-dd")) : QString(), {},
                       true});
        appendHalfDay(rounds, i, combinedEvents, out);
        if (i + 1 <= sessions)
            appendHalfDay(rounds, i + 1, combinedEvents, out);
    }
    return out;
}

std::vector<TreeRow> eventResultsTree(kz::db::Database &d, int meet)
{
    std::vector<kz::meetdata::Event> events;
    // Events without a catalogue entry are dropped here because the loop below dereferences it
    // unchecked.
    for (kz::meetdata::Event &e : kz::meetdata::meetEvents(d, meet))
        if (!e.componentOnly && e.catalogue)
            events.push_back(std::move(e));
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    // The group map below stores pointers into this vector, so it must stay alive and unchanged
    // while the rows are built.
    const auto competitions = kz::meetdata::meetCompetitions(d, meet);
    std::vector<TreeRow> out;
    for (const kz::meetdata::Event &ev : events) {
        const bool mixed = ev.catalogue->entryForm == 3;
        const bool combined = ev.catalogue->kind == 3;
        out.push_back({1, ev.name, {}, true});
        // A combined event's groups are those of its component competitions.
        // By group id; the competitions read carry their groups.
        std::map<int, const kz::meetdata::Group *> groups;
        // emplace ignores a key already present, so a group appears once however many components
        // it has. If combined event 12 has five components in group 3, the result is one row with
        // key "12.3".
        for (const kz::meetdata::CompetitionFacts &c : competitions)
            if ((combined ? c.competition.combined : c.competition.event) == ev.id && c.group)
                groups.emplace(c.competition.group, &*c.group);
        // An event without groups keeps its level 1 row and simply has nothing under it.
        for (const auto &[id, g] : groups) {
            QString label = g->name + QStringLiteral(" - ");
            if (mixed)
                label += QStringLiteral("[男女混合]");
            else
                label += g->sex == 1 ? QStringLiteral("[男子]") : QStringLiteral("[女子]");
            out.push_back({2, label, QString::number(ev.id) + QLatin1Char('.') + QString::number(g->id)});
        }
    }
    return out;
}

std::vector<TreeRow> totalScoreTree(kz::db::Database &d, int meet)
{
    // The meet is reached through the KZ96 values of its DAKZ6 rows. IN yields each DAKZ17 row
    // once, even when several DAKZ6 rows match.
    const auto groups = d.query(QStringLiteral(
        "SELECT s.KZ200, s.KZ201 FROM DAKZ17 s WHERE s.KZ200 IN (SELECT g.KZ96 FROM DAKZ6 g WHERE g.KZ99 = ?)"
        " ORDER BY s.KZ201, s.rowid"),
        {meet});
    std::vector<TreeRow> out;
    for (const auto gg : groups) {
        out.push_back({1, gg.at(0).toText(), {}, true});
        const auto grades = d.query(
            QStringLiteral("SELECT KZ109, KZ107, KZ111, KZ110 FROM DAKZ13 WHERE KZ121 = ? ORDER BY KZ109, rowid"),
            {gg.at(1).toInt()});
        for (const auto gr : grades) {
            // The count is capped before it is narrowed to int; 4294967297 becomes 999 here, where
            // a bare cast would wrap it to 1.
            const qint64 classes = gr.at(2).toInt();
            const QString name = gr.at(1).toText();
            // A count beyond any school's classes is a damaged row, not a
            // reason to build a tree without end.
            const int count = static_cast<int>(std::min<qint64>(classes, 999));
            // A grade has no row of its own, so a count of 0 leaves it out of the tree. Class
            // numbers in the keys start at 1.
            for (int k = 1; k <= count; ++k)
                out.push_back({2, kz::entryrules::classLabel(name, count, k, gr.at(3).toText()),
                               QString::number(gr.at(0).toInt()) + QLatin1Char('.') + QString::number(k)});
        }
    }
    return out;
}

}  // namespace kz::schedule
