#include "records/exchange.h"

#include "core/records.h"
#include "core/resultvalue.h"
#include "core/task.h"
#include "platform/text/namerule.h"
#include "platform/text/text.h"
#include "platform/word/word.h"
#include "records/grid.h"
#include "records/recordstore.h"

#include <QDate>
#include <QHash>

#include <optional>

namespace kz::records {

namespace {

using kz::word::Align;

const QString titleText = QStringLiteral("纪录成绩导出导入表");
const QString notesText =
    QStringLiteral("说明：此表填完保存后再由软件导入，即完成记录成绩录入工作。\r\n"
                   "注意：根据单元格内的成绩单位填写成绩，比如单位是“秒”的话，你应该把成绩换算成单位为“秒”的数值再填入，"
                   "成绩单位必须保留。没有记录成绩的留空即可。\r\n\r\n");

// The holder cell: the pupil's name for an individual or a combined event,
// else the team's grade and class. A pupil's record without a name (a
// combined one that an earlier table read into the grade) shows the grade
// and class it has, so that it is read back, not refused.
QString holderText(const CatalogueEvent &e, const BestRecords::Best &b)
{
    return e.heldByPupil() && !b.name.isEmpty() ? b.name : b.grade + b.className;
}

QString resultText(const CatalogueEvent &e, const BestRecords::Best &b)
{
    return cellTextOf(b.value, b.unit, e.combined());
}

// A cell of the read table without its blanks, nor white space at its ends
// (a paragraph or line break typed after a name is layout, not text); a cell
// Word cannot address (covered by a merge, or missing from a short row)
// reads empty.
QString cellOf(const kz::word::ReadTable &t, int row, int col)
{
    if (!t.hasCell(row, col))
        return QString();
    QString s = t.cellText(row, col);
    s.remove(QLatin1Char(' '));
    return s.trimmed();
}

using kz::resultvalue::UnitText;

// A result cell as read: the value in its dotted form and the unit word it
// counts in, or why it cannot be read; blank: nothing filled in (an empty
// cell, or the unit alone as the writer leaves a cell without a record).
struct CellValue {
    bool blank = false;
    QString problem;
    QString number;  // digits and points
    QString unit;
};

// Reads a result cell: a value with its unit word, a hand notation ("12秒34"),
// full-width forms as their half-width ones, and a bare number in the event's
// own unit. Anything else filled in is refused by name; the number itself
// then goes through the adding dialog's check (checkValue()) in its word.
CellValue readResultCell(const QString &cell, const EventInfo &e)
{
    CellValue v;
    const UnitText read =
        kz::resultvalue::readUnitText(cell, e.combined(), [&](const QString &word) { return unitWordProblem(word, e); });
    switch (read.form) {
    case UnitText::Form::Empty:
        v.blank = true;
        return v;
    case UnitText::Form::NoNumber:
        if (unitWordProblem(read.unit, e).isEmpty())
            v.blank = true;
        else
            v.problem = QStringLiteral("成绩中没有数字，无法确定成绩。");
        return v;
    case UnitText::Form::Refused:
        v.problem = read.problem;
        return v;
    case UnitText::Form::Bare:
        v.problem = unitWordProblem(e.unit, e);
        v.number = read.number;
        v.unit = e.unit;
        break;
    case UnitText::Form::Value:
        v.number = read.number;
        v.unit = read.unit;
        break;
    }
    return v;
}

}  // namespace

ExportResult writeExchangeTable(const kz::db::Database &d, const QString &path, kz::task::Context &context)
{
    ExportResult result;
    if (path.isEmpty())
        return result;
    context.setStatus(QStringLiteral("正在读取记录成绩，生成记录成绩导出导入表,请稍候......"));
    kz::word::Document doc;
    doc.addPageNumbers();
    doc.setPageHeader(QStringLiteral("此表格填好保存后可由软件导入，完成记录成绩录入工作。"));
    doc.setPage({210, 294, 30, 30, 30, 30});

    const std::vector<CatalogueEvent> events = catalogueEvents(d);
    QStringList groups;
    for (const auto &r : d.query(QStringLiteral("SELECT KZ200 FROM DAKZ17 ORDER BY rowid"))) {
        const QString g = r["KZ200"].toText();
        if (!groups.contains(g))
            groups << g;
    }
    const BestRecords best(d, events);

    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(titleText + QStringLiteral("\r\n"));
    doc.lastParagraph().setFontName(QStringLiteral("宋体")).setFontSize(12).setAlignment(Align::Justify);
    doc.insertAfter(notesText);

    const double units = static_cast<double>(groups.size()) * static_cast<double>(events.size());
    double done = 0;
    for (const QString &group : groups) {
        std::vector<QStringList> rows;
        rows.reserve(events.size());
        for (const CatalogueEvent &e : events) {
            context.setProgress(++done / units);
            doc.lastParagraph().setAlignment(Align::Center);
            context.pump();
            if (context.cancelled()) {
                doc.discard();
                return result;
            }
            QStringList row{e.name, QString(), e.unit, QString(), e.unit};
            if (const BestRecords::Best *men = best.find(e.name, group, 1)) {
                row[1] = holderText(e, *men);
                row[2] = resultText(e, *men);
            }
            // A mixed team's record is one whatever sex holds it: it shows
            // on the men's side only.
            if (!e.mixed()) {
                if (const BestRecords::Best *women = best.find(e.name, group, 2)) {
                    row[3] = holderText(e, *women);
                    row[4] = resultText(e, *women);
                }
            }
            rows.push_back(row);
        }
        kz::word::Table t = doc.addTable(static_cast<int>(rows.size()) + 3, 5, kz::word::TableBehavior::Word9,
                                         kz::word::AutoFit::Content);
        t.cell(1, 1).setText(QStringLiteral("年级组别"));
        t.cell(1, 2).setText(group);
        t.cell(2, 1).setText(QStringLiteral("项目\\组别"));
        t.cell(2, 2).setText(QStringLiteral("男子组"));
        t.cell(2, 4).setText(QStringLiteral("女子组"));
        t.cell(3, 2).setText(QStringLiteral("姓名"));
        t.cell(3, 3).setText(QStringLiteral("成绩"));
        t.cell(3, 4).setText(QStringLiteral("姓名"));
        t.cell(3, 5).setText(QStringLiteral("成绩"));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (int c = 0; c < 5; ++c)
                t.cell(static_cast<int>(i) + 4, c + 1).setText(rows[i][c]);
        // Row 2 from the right: a horizontal merge renumbers the cells after it.
        t.cell(2, 4).merge(t.cell(2, 5));
        t.cell(2, 2).merge(t.cell(2, 3));
        t.cell(2, 1).merge(t.cell(3, 1));
        t.cell(1, 2).merge(t.cell(1, 5));
        doc.lastParagraph().setAlignment(Align::Distribute);
        doc.insertAfter(QStringLiteral("\r\n------------------------------\r\n"));
    }
    try {
        doc.save(path);
    } catch (const kz::word::Error &e) {
        result.problem = e.message();
        return result;
    }
    result.saved = true;
    return result;
}

ImportResult importExchangeTable(kz::db::Database &d, const QString &path, kz::task::Context &context)
{
    ImportResult result;
    std::optional<kz::word::OpenedDocument> doc;
    try {
        doc.emplace(kz::word::OpenedDocument::open(path));
    } catch (const kz::word::Error &e) {
        result.messages << e.message();
        return result;
    }
    const auto &tables = doc->tables();
    if (tables.empty()) {
        result.messages << QStringLiteral("错误的记录成绩导入导出表。");
        return result;
    }
    context.setStatus(QStringLiteral("正在导入记录成绩,请稍候……"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QHash<QString, std::optional<EventInfo>> events;
    const double count = static_cast<double>(tables.size());

    kz::db::Transaction transaction(d);
    for (std::size_t ti = 0; ti < tables.size(); ++ti) {
        const kz::word::ReadTable &t = tables[ti];
        if (t.columns() != 5) {
            result.messages << QStringLiteral("内容错误");
            continue;
        }
        const QString group = cellOf(t, 1, 2);
        if (group.isEmpty()) {
            result.messages << QStringLiteral("年级组为空");
            continue;
        }
        if (d.query(QStringLiteral("SELECT 1 FROM DAKZ17 WHERE KZ200 = ? LIMIT 1"), {group}).empty()) {
            result.messages << QStringLiteral("没有“") + group + QStringLiteral("”这个年级组别！");
            continue;
        }
        const int rows = t.rows();
        for (int r = 4; r <= rows; ++r) {
            context.setProgress((static_cast<double>(ti) + double(r - 3) / double(rows - 3)) / count);
            const QString name = cellOf(t, r, 1);
            auto known = events.find(name);
            if (known == events.end())
                known = events.insert(name, eventInfo(d, name));
            if (!*known) {
                result.messages << QStringLiteral("没有“") + name + QStringLiteral("”这个比赛！");
                continue;
            }
            const EventInfo &e = **known;
            for (int side = 0; side < 2; ++side) {
                const kz::text::Name written = kz::text::checkName(cellOf(t, r, 2 + 2 * side));
                const QString &holder = written.text;
                const QString cell = cellOf(t, r, 3 + 2 * side);
                const CellValue read = readResultCell(cell, e);
                if (read.blank && holder.isEmpty())
                    continue;
                // The record named in a refusal: its table, row, event and
                // side, and the result cell as written when it holds anything.
                const QString where = QStringLiteral("（") + group + QStringLiteral(" 第%1行 ").arg(r) + e.name +
                                      (side == 0 ? QStringLiteral(" 男子组") : QStringLiteral(" 女子组"));
                const QString valueWhere =
                    where + (cell.isEmpty() ? QString() : QLatin1Char(' ') + kz::text::excerpt(cell)) + QStringLiteral("）");
                if (read.blank) {
                    result.messages << QStringLiteral("填写了纪录保持者，但没有填写成绩。") + valueWhere;
                    continue;
                }
                if (holder.isEmpty()) {
                    result.messages << QStringLiteral("填写了成绩，但没有填写纪录保持者。") + valueWhere;
                    continue;
                }
                if (const QString problem = holderProblem(written, e.heldByPupil()); !problem.isEmpty()) {
                    result.messages << problem + where + QStringLiteral("）");
                    continue;
                }
                if (!read.problem.isEmpty()) {
                    result.messages << read.problem + valueWhere;
                    continue;
                }
                // The adding dialog's check, in the cell's own unit.
                const ValueCheck checked = checkValue(read.number, read.unit, e.combined());
                if (!checked.accepted && !checked.messages.isEmpty()) {
                    result.messages << checked.messages.join(QLatin1Char('\n')) + valueWhere;
                    continue;
                }
                // A value of nothing ("0.00秒", points that round to 0) is no record.
                if (!checked.accepted || checked.value == 0) {
                    result.messages << QStringLiteral("成绩为0，不能作为纪录成绩。") + valueWhere;
                    continue;
                }
                // What the check says of a value it takes (a part dropped) names it too.
                for (const QString &m : checked.messages)
                    result.messages << m + valueWhere;
                const qint32 value = checked.value;
                const int sex = side == 0 ? 1 : storedSex(e, 2);
                // The holder is a pupil's name, else a team's grade and class
                // as one text (as the writer wrote them). A pupil's record
                // kept without a name matches by the grade and class the
                // writer showed in its place.
                const QString gradeAndClass = QStringLiteral("REPLACE(COALESCE(KZ61, '') || COALESCE(KZ68, ''), ' ', '')");
                const QString storedHolder =
                    e.heldByPupil() ? QStringLiteral("(REPLACE(COALESCE(KZ65, ''), ' ', '') = ?1 OR "
                                                     "(COALESCE(KZ65, '') = '' AND ") +
                                          gradeAndClass + QStringLiteral(" = ?1))")
                                    : gradeAndClass + QStringLiteral(" = ?1");
                // A mixed team's record is there whatever sex it was stored under.
                QString find = QStringLiteral("SELECT 1 FROM DAKZ12 WHERE ") + storedHolder +
                               QStringLiteral(" AND KZ59 = ? AND KZ64 = ? AND KZ63 = ? AND KZ122 = ?");
                kz::db::Params findParams{holder, e.name, e.unit, value, group};
                sexCondition(find, findParams, e.mixed(), sex);
                const bool there = !d.query(find + QStringLiteral(" LIMIT 1"), findParams).empty();
                if (there)
                    continue;
                d.exec(QStringLiteral("INSERT INTO DAKZ12(KZ58, KZ59, KZ60, KZ61, KZ62, KZ63, KZ64, KZ65, KZ66, KZ67, "
                                      "KZ68, KZ122) VALUES('', ?, '决赛', ?, ?, ?, ?, ?, '', ?, '', ?)"),
                       {e.name, e.heldByPupil() ? QString() : holder, sex, value, e.unit,
                        e.heldByPupil() ? holder : QString(), today, group});
                ++result.added;
            }
        }
    }
    transaction.commit();
    return result;
}

}  // namespace kz::records
