// The team lists: per class a heading with its leaders, then the men's and
// the women's table of bib and name.
#include "core/classlist.h"
#include "documents/booklet.h"

#include <map>
#include <utility>

namespace kz::documents {

using kz::word::Align;

namespace {

struct Member {
    QString bib;
    QString name;
};

// (grade, class, sex) -> athletes by bib value; athletes without a bib
// (numbering declined) after them.
using Members = std::map<std::tuple<qint64, qint64, qint64>, std::vector<Member>>;

Members readMembers(kz::db::Database &d, int meet)
{
    Members out;
    // The first sort key is 0 for an athlete with a bib and 1 without, which puts the latter last.
    // The cast orders bibs as numbers, 9 before 10, where text order would reverse them; rowid
    // settles ties.
    for (const auto row : d.query(QStringLiteral("SELECT KZ56, KZ55, KZ54, KZ50, KZ51 FROM DAKZ15 WHERE KZ53 = ? "
                                                 "ORDER BY (KZ50 IS NULL OR KZ50 = ''), CAST(KZ50 AS INTEGER), rowid"),
                                  {meet}))
        out[{row["KZ56"].toInt(), row["KZ55"].toInt(), row["KZ54"].toInt()}].push_back(
            {row["KZ50"].toText(), row["KZ51"].toText()});
    return out;
}

std::map<std::pair<qint64, qint64>, QString> readLeaders(kz::db::Database &d, int meet)
{
    std::map<std::pair<qint64, qint64>, QString> out;
    for (const auto row : d.query(QStringLiteral("SELECT KZ120, KZ119, KZ115 FROM DAKZ5 WHERE KZ118 = ? AND KZ117 = 1 "
                                                 "ORDER BY rowid"),
                                  {meet}))
        out.emplace(std::pair{row["KZ120"].toInt(), row["KZ119"].toInt()}, row["KZ115"].toText());  // the first counts
    return out;
}

// One sex's table: 5 columns when the lowest bib has four characters, else
// 6; an empty list keeps the columns of the table before it.
void memberTable(kz::word::Document &doc, const std::vector<Member> &members, int &columns)
{
    // The front member has the lowest bib thanks to the query's order. If nobody in the list has a
    // bib, its length is 0 and the table gets 6 columns.
    if (!members.empty())
        columns = members.front().bib.size() == 4 ? 5 : 6;
    const int count = static_cast<int>(members.size());
    // Rounds up: 13 members in 5 columns make (13 + 4) / 5 = 3 rows. An empty list still gets one
    // blank row.
    const int rows = std::max(1, (count + columns - 1) / columns);
    kz::word::Table table = doc.addTable(rows, columns);
    // Fills row by row: with 6 columns the seventh member, i = 6, lands in row 2, column 1.
    for (int i = 0; i < count; ++i)
        table.cell(i / columns + 1, i % columns + 1).setText(members[std::size_t(i)].bib + members[std::size_t(i)].name);
}

}  // namespace

// Members and leaders are read once for the whole meet and then looked up per class, so the class
// list alone decides which teams appear and in what order.
SectionEnd teamLists(kz::db::Database &d, int meet, kz::word::Document &doc, BookletSteps &steps)
{
    steps.status(QStringLiteral("正在输出代表队名单,请稍候……"));
    const auto classes = kz::classlist::listbanji(d, meet);
    const auto members = readMembers(d, meet);
    const auto leaders = readLeaders(d, meet);
    const std::vector<Member> none;

    doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(18).setAlignment(Align::Center);
    doc.insertAfter(teamListsTitle + QStringLiteral("\r\n"));

    // Declared outside the loop because memberTable updates it: an empty table takes its width
    // from the one before, even from the previous class, and 6 holds until a list has members.
    int columns = 6;
    // This section's share is a quarter of 7800 twips; 30 classes add 65 each. The test for no
    // classes avoids dividing by zero.
    const double step = classes.empty() ? 0 : 1950.0 / double(classes.size());
    for (const auto &cls : classes) {
        steps.grow(step);
        if (!steps.goOn())
            return SectionEnd::Cancelled;
        const auto leader = leaders.find({cls.gradeId, cls.classNo});
        const QString leaderText = leader == leaders.end() ? QString() : leader->second;
        // A grade with a single class is headed by its name alone; otherwise the class number
        // follows in brackets. A class without a leader keeps the label with nothing after it.
        const QString heading = cls.classCount < 2
                                    ? cls.gradeName + QStringLiteral("     领队：") + leaderText
                                    : cls.gradeName + QLatin1Char('(') + QString::number(cls.classNo) +
                                          QStringLiteral(")班     领队：") + leaderText;
        doc.lastParagraph().setFontName(QStringLiteral("黑体")).setFontSize(12).setAlignment(Align::Justify);
        doc.insertAfter(heading + QStringLiteral("\r\n"));
        // The values match the sex part of the members key. Both headings and tables are written
        // even when the class has nobody of that sex, with the empty list standing in.
        for (int sex : {1, 2}) {
            doc.lastParagraph().setFontName(QStringLiteral("黑体"));
            doc.insertAfter((sex == 1 ? QStringLiteral("男子组") : QStringLiteral("女子组")) + QStringLiteral("\r\n"));
            doc.lastParagraph().setFontName(QStringLiteral("宋体"));
            const auto it = members.find({cls.gradeId, cls.classNo, sex});
            memberTable(doc, it == members.end() ? none : it->second, columns);
        }
    }
    return SectionEnd::Done;
}

}  // namespace kz::documents
