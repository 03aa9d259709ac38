#include "competition/heatgrid.h"

#include "core/combinedpoints.h"
#include "core/meetdata.h"
#include "core/resultvalue.h"

#include <set>
#include <utility>

namespace kz::competition {

std::optional<ComponentFormula> componentFormula(kz::db::Database &d, int meet, int round)
{
    const auto f = kz::meetdata::roundFacts(d, meet, round);
    if (!f || !f->complete())
        return std::nullopt;
    ComponentFormula out;
    out.formula = f->catalogue()->formulaOf(f->group->sex);
    out.unit = f->catalogue()->unit;
    return out;
}

QString pointsText(qint64 hundredths)
{
    const float p = float(hundredths) / 100.0f;
    if (p >= 1) {
        QString t = QString::number(double(p), 'f', 2);
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        return t + QStringLiteral("分");
    }
    return QString::number(double(p), 'f', 2) + QStringLiteral("分");
}

QString classLabel(const QString &shortName, qint64 classes, qint64 cls, const QString &classWord)
{
    if (classes > 1)
        return shortName + QStringLiteral("(%1)").arg(cls) + classWord;
    return shortName;
}

namespace {

QString placeText(const kz::db::Value &v)
{
    return v.isNull() ? QString() : QStringLiteral("第%1名").arg(v.toInt());
}

QString recordMark(const kz::db::Value &v)
{
    if (v.isEmpty())
        return QString();
    return v.toText() == QStringLiteral("1") ? QStringLiteral("平记录") : QStringLiteral("破记录");
}

}  // namespace

std::vector<GridRow> heatRows(kz::db::Database &d, int meet, int round, int heat, int entryForm,
                              const QString &unit, const std::optional<ComponentFormula> &formula)
{
    const auto rows = d.query(
        QStringLiteral("SELECT h.KZ37, h.KZ36, h.KZ31, h.KZ38, h.KZ29, h.KZ33, h.KZ32,"
                       " s.KZ50, s.KZ51, s.KZ55, s.KZ56, gr.KZ113, gr.KZ111, gr.KZ110"
                       " FROM DAKZ4 h JOIN DAKZ15 s ON s.KZ57 = h.KZ32 AND s.KZ53 = h.KZ35"
                       " JOIN DAKZ13 gr ON gr.KZ109 = s.KZ56"
                       " WHERE h.KZ35 = ? AND h.KZ34 = ? AND h.KZ30 = ? ORDER BY h.KZ37, h.rowid"),
        {meet, round, heat});
    const bool team = entryForm > 1;
    std::vector<GridRow> out;
    out.reserve(rows.size());
    std::set<std::pair<qint64, qint64>> shown;
    for (const auto r : rows) {
        if (team && !shown.insert({r["KZ56"].toInt(), r["KZ55"].toInt()}).second)
            continue;
        GridRow g;
        g[1] = QString::number(r["KZ37"].toInt());
        g[2] = classLabel(r["KZ113"].toText(), r["KZ111"].toInt(), r["KZ55"].toInt(), r["KZ110"].toText());
        if (!team) {
            g[3] = r["KZ50"].toText();
            g[4] = r["KZ51"].toText();
        }
        const qint32 value = qint32(r["KZ36"].toInt());
        if (!r["KZ36"].isNull())
            g[5] = Module1::inttocj(value, unit);
        g[6] = unit;
        g[7] = placeText(r["KZ31"]);
        g[8] = recordMark(r["KZ38"]);
        const bool marked = !r["KZ33"].isEmpty();
        if (formula) {
            if (marked)
                g[9] = QStringLiteral("0分");
            else if (!r["KZ36"].isNull())
                g[9] = QString::number(kz::combined::formulaPoints(formula->formula, value, formula->unit));
        } else if (!r["KZ29"].isNull() && (team || r["KZ29"].toInt() > 0)) {
            g[9] = pointsText(r["KZ29"].toInt());
        }
        if (marked)
            g[10] = r["KZ33"].toText();
        g[11] = QString::number(r["KZ32"].toInt());
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<GridRow> combinedRows(kz::db::Database &d, int meet, int group, int combined, const QString &unit)
{
    const auto rows = d.query(
        QStringLiteral("SELECT t.KZ126, t.KZ129, t.KZ130, t.KZ133, t.KZ134, t.KZ135,"
                       " s.KZ50, s.KZ51, s.KZ55, gr.KZ113, gr.KZ111, gr.KZ110"
                       " FROM DAKZ19 t JOIN DAKZ15 s ON s.KZ57 = t.KZ126 AND s.KZ53 = t.KZ125"
                       " JOIN DAKZ13 gr ON gr.KZ109 = s.KZ56"
                       " WHERE t.KZ125 = ? AND t.KZ132 = ? AND t.KZ131 = ?"
                       " ORDER BY t.KZ129 IS NULL, t.KZ129 DESC, t.rowid"),
        {meet, combined, group});
    std::vector<GridRow> out;
    int n = 0;
    for (const auto r : rows) {
        GridRow g;
        g[1] = QString::number(++n);
        g[2] = classLabel(r["KZ113"].toText(), r["KZ111"].toInt(), r["KZ55"].toInt(), r["KZ110"].toText());
        g[3] = r["KZ50"].toText();
        g[4] = r["KZ51"].toText();
        if (!r["KZ134"].isEmpty())
            g[5] = r["KZ134"].toText() + unit;
        g[6] = unit;
        g[7] = placeText(r["KZ130"]);
        g[8] = recordMark(r["KZ135"]);
        if (r["KZ129"].toInt() > 0)
            g[9] = pointsText(r["KZ129"].toInt());
        g[10] = r["KZ133"].toText();
        g[11] = QString::number(r["KZ126"].toInt());
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace kz::competition
