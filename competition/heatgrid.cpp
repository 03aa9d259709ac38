/*
 * Builds the text rows of a results grid, one builder for a single heat and one for a combined
 * event's totals. Both read the meet's data, fill numbered text columns and attach the athlete as
 * read, so that a later correction can check he still stands so. A component round's points are
 * worked out from its formula, which is looked up separately and passed in; other points come from
 * storage.
 */
#include "competition/heatgrid.h"

#include "core/combinedpoints.h"
#include "core/meetdata.h"
#include "core/resultvalue.h"
#include "platform/text/text.h"

#include <set>
#include <utility>

namespace kz::competition {

std::optional<ComponentFormula> componentFormula(kz::db::Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    // This test must come first: the catalogue entry and the group are dereferenced below without
    // a check of their own.
    if (!f || !f->complete())
        return std::nullopt;
    ComponentFormula out;
    out.formula = f->catalogue()->formulaOf(f->group->sex);
    out.unit = f->catalogue()->unit;
    return out;
}

// The inner call needs its full qualification; unqualified, it would find this function and
// recurse without end.
QString pointsText(qint64 hundredths) { return kz::text::pointsText(hundredths) + QStringLiteral("分"); }

namespace {

QString placeText(const kz::db::Value &v)
{
    return v.isNull() ? QString() : QStringLiteral("第%1名").arg(v.toInt());
}

kz::athletewriter::Shown shownOf(const kz::meetdata::Athlete &a)
{
    return {{a.id, a.grade.id, a.classNo, a.sex}, a.name};
}

// Empty gives no text, "1" a record equalled, and any other stored value a record broken.
QString recordMark(const kz::db::Value &v)
{
    if (v.isEmpty())
        return QString();
    return v.toText() == QStringLiteral("1") ? QStringLiteral("平记录") : QStringLiteral("破记录");
}

}  // namespace

// In a team event (entryForm above 1) a class gets one row, from its first member in the order
// read. Bib and name stay blank, yet the id and the attached athlete are that member's.
std::vector<GridRow> heatRows(kz::db::Database &d, int meet, int round, int heat, int entryForm,
                              const QString &unit, const std::optional<ComponentFormula> &formula)
{
    const auto rows = kz::meetdata::roundHeatRows(d, meet, round, heat);
    const bool team = entryForm > 1;
    std::vector<GridRow> out;
    out.reserve(rows.size());
    std::set<std::pair<qint64, qint64>> shown;
    for (const auto &r : rows) {
        const kz::meetdata::Athlete &a = r.athlete;
        // The insert fails for a grade and class already shown, so four team-mates in one lane
        // give one row.
        if (team && !shown.insert({a.grade.id, a.classNo}).second)
            continue;
        GridRow g;
        g.texts[1] = QString::number(r.lane.toInt());
        g.texts[2] = classLabel(a.grade.shortName, a.grade.classes, a.classNo, a.grade.unit);
        if (!team) {
            g.texts[3] = a.bib;
            g.texts[4] = a.name;
        }
        const qint32 value = qint32(r.result.toInt());
        if (!r.result.isNull())
            g.texts[5] = Module1::inttocj(value, unit);
        g.texts[6] = unit;
        g.texts[7] = placeText(r.place);
        g.texts[8] = recordMark(r.recordFlag);
        const bool marked = !r.mark.isEmpty();
        // With a formula the stored points are ignored. A status mark outranks a result and scores
        // 0; with neither, the cell stays blank.
        if (formula) {
            if (marked)
                g.texts[9] = QStringLiteral("0分");
            else if (!r.result.isNull())
                g.texts[9] = QString::number(kz::combined::formulaPoints(formula->formula, value, formula->unit));
        } else if (!r.points.isNull() && (team || r.points.toInt() > 0)) {
            // A stored 0 is shown for a team but left blank for an individual.
            g.texts[9] = pointsText(r.points.toInt());
        }
        if (marked)
            g.texts[10] = r.mark.toText();
        g.texts[11] = QString::number(a.id);
        g.athlete = shownOf(a);
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<GridRow> combinedRows(kz::db::Database &d, int meet, int group, int combined, const QString &unit)
{
    std::vector<GridRow> out;
    int n = 0;
    for (const auto &r : kz::meetdata::combinedResults(d, meet, group, combined)) {
        const kz::meetdata::Athlete &a = r.athlete;
        GridRow g;
        // A running number from 1 in the order read, where a heat row has its lane.
        g.texts[1] = QString::number(++n);
        g.texts[2] = classLabel(a.grade.shortName, a.grade.classes, a.classNo, a.grade.unit);
        g.texts[3] = a.bib;
        g.texts[4] = a.name;
        // The unit stands once, in its own column, as beside a heat's result.
        if (!r.total.isEmpty())
            g.texts[5] = r.total.toText();
        g.texts[6] = unit;
        g.texts[7] = placeText(r.place);
        g.texts[8] = recordMark(r.recordFlag);
        if (r.points.toInt() > 0)
            g.texts[9] = pointsText(r.points.toInt());
        g.texts[10] = r.marks.toText();
        g.texts[11] = QString::number(a.id);
        g.athlete = shownOf(a);
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace kz::competition
