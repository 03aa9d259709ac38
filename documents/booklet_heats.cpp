// The heat lists: per session and kind every round with its title line and,
// per heat, a lanes table or running-order tables by the event's heat rule.
#include "core/entryrules.h"
#include "core/meetdata.h"
#include "core/numtext.h"
#include "documents/booklet.h"
#include "documents/booklet_rounds.h"
#include "sheets/checkin.h"

#include <map>

namespace kz::documents {

using kz::word::Align;

namespace {

struct HeatRow {
    std::optional<qint64> place;  // lane or running order; none when not stored
    QString bib;
    QString name;
    QString classLabel;
};

// (round, heat) -> its rows by lane or running order.
using Heats = std::map<std::pair<qint64, qint64>, std::vector<HeatRow>>;

Heats readHeats(kz::db::Database &d, int meet)
{
    Heats out;
    for (const auto &row : kz::meetdata::meetHeatRows(d, meet)) {
        const kz::meetdata::Athlete &a = row.athlete;
        HeatRow r;
        if (!row.lane.isEmpty())
            r.place = row.lane.toInt();
        r.bib = a.bib;
        r.name = a.name;
        // No class unit word here: the short name, and the class when the
        // grade has more than one.
        r.classLabel = kz::entryrules::classLabel(a.grade.shortName, a.grade.classes, a.classNo, QString());
        out[{row.round, row.heat}].push_back(std::move(r));
    }
    return out;
}

void heatLabel(kz::word::Table &table, const QString &corner, qint64 heat)
{
    table.cell(1, 1).setText(corner);
    table.cell(2, 1).setText(QStringLiteral("第"));
    table.cell(3, 1).setText(QString::number(heat));
    table.cell(4, 1).setText(QStringLiteral("组"));
}

void lanesTable(kz::word::Document &doc, qint64 heat, int lanes, bool individual, const std::vector<HeatRow> &rows,
                BookletSteps &steps)
{
    // A table holds at most 63 columns: lanes beyond the check-in sheets'
    // most are rows out of place.
    lanes = std::clamp(lanes, 0, kz::sheets::maxLanes);
    kz::word::Table table = doc.addTable(4, lanes + 1);
    heatLabel(table, QStringLiteral("组\\道"), heat);
    for (int c = 2; c <= lanes + 1; ++c)
        table.cell(1, c).setText(QStringLiteral("第") + kz::sheets::numeral(c - 1) + QStringLiteral("道"));
    for (const HeatRow &r : rows) {
        // A lane the heat does not have, or none: said, and the row left out.
        if (!r.place || *r.place < 1 || *r.place > lanes) {
            steps.notices << QStringLiteral("出错");
            continue;
        }
        const int column = static_cast<int>(*r.place) + 1;
        if (individual) {
            table.cell(2, column).setText(r.bib);
            table.cell(3, column).setText(r.name);
        }
        table.cell(4, column).setText(r.classLabel);
    }
    doc.insertAfter(QStringLiteral("\r\n"));
}

// Six rows a table; the heat's label stands in its first table only.
void runningOrderTables(kz::word::Document &doc, qint64 heat, bool individual, const std::vector<HeatRow> &rows)
{
    for (std::size_t first = 0; first < rows.size(); first += 6) {
        kz::word::Table table = doc.addTable(4, 7);
        if (first == 0)
            heatLabel(table, QStringLiteral("组\\NO."), heat);
        for (std::size_t i = first; i < rows.size() && i < first + 6; ++i) {
            const HeatRow &r = rows[i];
            const int column = static_cast<int>(i - first) + 2;
            if (r.place)
                table.cell(1, column).setText(QString::number(*r.place));
            if (individual) {
                table.cell(2, column).setText(r.bib);
                table.cell(3, column).setText(r.name);
            }
            table.cell(4, column).setText(r.classLabel);
        }
        doc.insertAfter(QStringLiteral("\r\n"));
    }
}

}  // namespace

SectionEnd heatLists(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps)
{
    steps.status(QStringLiteral("正在输出竞赛分组表，请稍候……"));
    const auto meetRounds = booklet::sessionRounds(d, meet);
    if (!meetRounds)
        return SectionEnd::NoDates;
    const int n = meetRounds->dates.sessions;
    const Heats heats = readHeats(d, meet);

    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(heatListsTitle + QStringLiteral("\r\n"));
    for (int s = 1; s <= n; ++s) {
        const QString date = sessionText(meetRounds->dates.start, s);
        for (int kind : {2, 1}) {
            const auto &rounds = (kind == 2 ? meetRounds->track : meetRounds->field)[std::size_t(s)];
            if (rounds.empty())
                continue;
            doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(14).setAlignment(Align::Center);
            doc.insertAfter(date + QStringLiteral("\r\n") +
                            (kind == 2 ? QStringLiteral("径    赛") : QStringLiteral("田     赛")) +
                            QStringLiteral("\r\n"));
            int number = 0;
            for (const auto &r : rounds) {
                steps.grow(7800.0 / 4 / n / 2 / double(rounds.size()));
                if (!steps.goOn())
                    return SectionEnd::Cancelled;
                doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(12).setAlignment(Align::Justify);
                // The heat lists set four blanks before 取, the schedule three.
                doc.insertAfter(booklet::roundLine(++number, r, 4) + QStringLiteral("\r\n"));
                doc.lastParagraph().setFontName(QStringLiteral("宋体")).setFontSize(12).setAlignment(Align::Center);
                if (r.heatRule != 1 && r.heatRule != 2)
                    continue;
                QString sizeText = r.heatSize;
                const int lanes = r.heatRule == 1 ? Module1::headnum(sizeText, steps.notices) : 0;
                const bool individual = r.entryForm == 1;
                // Every heat from 1 up that has rows, under its own number:
                // the heats after an emptied one are listed too.
                for (auto it = heats.lower_bound({r.id, 1}); it != heats.end() && it->first.first == r.id; ++it) {
                    const qint64 h = it->first.second;
                    if (r.heatRule == 1)
                        lanesTable(doc, h, lanes, individual, it->second, steps);
                    else
                        runningOrderTables(doc, h, individual, it->second);
                }
            }
        }
    }
    return SectionEnd::Done;
}

}  // namespace kz::documents
