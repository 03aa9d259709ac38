// The records table: per grade group, the best men's and women's school
// record of each of the meet's events, side by side.
#include "core/meetdata.h"
#include "core/records.h"
#include "core/resultvalue.h"
#include "documents/booklet.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace kz::documents {

using kz::word::Align;

namespace {

struct Catalogue {
    int direction = 1;  // 1 lower is better
    int kind = 0;       // 3 combined
    int entryForm = 1;  // 1 individual
    QString unit;       // the event's, which its records compare in
};

struct Record {
    qint64 value = 0;
    QString unit;
    QString name;
    QString grade;
    QString classLabel;
};

// (event, grade group, sex) -> records in stored order.
using Records = std::map<std::tuple<QString, QString, qint64>, std::vector<Record>>;

// The holder column: an individual event's name, a team's grade and class.
// A combined record shows its pupil's grade and class as it always has; one
// read from the records exchange table holds the pupil's name alone, shown.
QString holderText(const Record &r, const Catalogue &c)
{
    if (c.entryForm == 1)
        return r.name;
    const QString gradeAndClass = r.grade + r.classLabel;
    return c.kind == 3 && gradeAndClass.isEmpty() ? r.name : gradeAndClass;
}

QString valueText(const Record &r, const Catalogue &c)
{
    if (c.kind == 3)
        return QString::number(r.value) + QStringLiteral("分");
    return Module1::inttocj(static_cast<qint32>(r.value), r.unit) + r.unit;
}

// The best record: the lowest value, or the highest where higher is
// better, as meant (a combined event's points as stored); the first stored
// among equals.
const Record *best(const std::vector<Record> *records, const Catalogue &c)
{
    if (!records)
        return nullptr;
    const QString unit = c.kind == 3 ? QString() : c.unit;
    const auto value = [&unit](const Record &r) { return kz::resultvalue::comparedValue(r.value, unit); };
    const Record *out = nullptr;
    for (const Record &r : *records)
        if (!out || (c.direction == 1 ? value(r) < value(*out) : value(r) > value(*out)))
            out = &r;
    return out;
}

}  // namespace

SectionEnd recordsTable(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps)
{
    steps.status(QStringLiteral("正在输出纪录成绩表，请稍候……"));
    // The meet's events by id, each with its catalogue event.
    auto events = kz::meetdata::meetEvents(d, meet);
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    QStringList groups;
    for (const auto row : d.query(QStringLiteral("SELECT KZ96 FROM DAKZ6 WHERE KZ99 = ? ORDER BY KZ100, rowid"), {meet}))
        if (!groups.contains(row["KZ96"].toText()))
            groups << row["KZ96"].toText();
    // A mixed team's record is one whatever sex holds it: on the men's side.
    QSet<QString> mixed;
    for (const kz::meetdata::Event &event : events)
        if (event.catalogue && event.catalogue->entryForm == 3)
            mixed.insert(event.name);
    // A stored 0 is no result: it never stands as a record.
    Records records;
    for (const auto row : d.query(QStringLiteral("SELECT KZ59, KZ122, KZ62, KZ63, KZ64, KZ65, KZ61, KZ68 FROM DAKZ12 "
                                                 "WHERE KZ63 IS NOT NULL AND KZ63 <> 0 ORDER BY rowid")))
        records[{row["KZ59"].toText(), row["KZ122"].toText(),
                 kz::records::recordSex(mixed.contains(row["KZ59"].toText()), int(row["KZ62"].toInt()))}]
            .push_back(
            {row["KZ63"].toInt(), row["KZ64"].toText(), row["KZ65"].toText(), row["KZ61"].toText(),
             row["KZ68"].toText()});
    auto recordsOf = [&](const QString &event, const QString &group, int sex) -> const std::vector<Record> * {
        const auto it = records.find({event, group, sex});
        return it == records.end() ? nullptr : &it->second;
    };

    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(recordsTitle + QStringLiteral("\r\n"));
    for (const QString &group : groups) {
        steps.grow(7800.0 / 8 / double(groups.size()));
        doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(14).setAlignment(Align::Center);
        doc.insertAfter(group + QStringLiteral("田径记录成绩\r\n"));
        doc.lastParagraph().setFontName(QStringLiteral("宋体")).setFontSize(12).setAlignment(Align::Center);

        std::vector<QStringList> lines;
        for (const kz::meetdata::Event &event : events) {
            if (!steps.goOn())
                return SectionEnd::Cancelled;
            const Catalogue c = event.catalogue ? Catalogue{event.catalogue->sortDirection, event.catalogue->kind,
                                                            event.catalogue->entryForm, event.catalogue->unit}
                                                : Catalogue{};
            QStringList line{event.name, QString(), QString(), QString(), QString()};
            for (int sex : {1, 2})
                if (const Record *r = best(recordsOf(event.name, group, sex), c)) {
                    line[sex * 2 - 1] = holderText(*r, c);
                    line[sex * 2] = valueText(*r, c);
                }
            if (!line[1].isEmpty() || !line[2].isEmpty() || !line[3].isEmpty() || !line[4].isEmpty())
                lines.push_back(line);
        }

        kz::word::Table table = doc.addTable(static_cast<int>(lines.size()) + 2, 5);
        table.cell(1, 1).setText(QStringLiteral("项目\\组别"));
        table.cell(1, 2).setText(QStringLiteral("男子组"));
        table.cell(1, 4).setText(QStringLiteral("女子组"));
        table.cell(2, 2).setText(QStringLiteral("姓名"));
        table.cell(2, 3).setText(QStringLiteral("成绩"));
        table.cell(2, 4).setText(QStringLiteral("姓名"));
        table.cell(2, 5).setText(QStringLiteral("成绩"));
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (int c = 0; c < 5; ++c)
                table.cell(static_cast<int>(i) + 3, c + 1).setText(lines[i][c]);
        // The right-hand pair first: it keeps the column numbers of the
        // cells still to be merged.
        table.cell(1, 4).merge(table.cell(1, 5));
        table.cell(1, 2).merge(table.cell(1, 3));
        table.cell(1, 1).merge(table.cell(2, 1));
    }
    return SectionEnd::Done;
}

}  // namespace kz::documents
