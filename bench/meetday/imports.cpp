// Step 2, the imports: a web registration file of a few classes (task 16)
// and the Word registration form of one class, written, filled in and read
// back (tasks 6 and 7's window-free code). Both go into classes nobody
// registered on the web, so nothing is overwritten: every athlete and entry
// written must be stored as written, nothing else changed.
#include "meetday.h"

#include "imports/classstore.h"
#include "imports/webfile.h"
#include "imports/wordform.h"
#include "platform/text/text.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace meetday {

namespace {

// What a class should hold after its import: "name/sex: event;event".
QStringList classRows(kz::db::Database &d, int meet, int grade, int cls)
{
    QStringList out;
    for (const auto a : d.query("SELECT KZ57, KZ51, KZ54 FROM DAKZ15 WHERE KZ53 = ? AND KZ56 = ? AND KZ55 = ? ORDER BY KZ54, KZ57",
                                {meet, grade, cls})) {
        QStringList events;
        for (const auto e : d.query("SELECT e.KZ43 FROM DAKZ3 x JOIN DAKZ16 c ON c.KZ9 = x.KZ82 AND c.KZ3 = x.KZ83 "
                                    "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 WHERE x.KZ83 = ? AND x.KZ84 = ? ORDER BY e.KZ43",
                                    {meet, a["KZ57"].toInt()}))
            events << e["KZ43"].toText();
        out << QStringLiteral("%1/%2: %3").arg(a["KZ51"].toText()).arg(a["KZ54"].toInt()).arg(events.join(';'));
    }
    return out;
}

// An imported athlete: name, sex, individual events, team events.
struct Imported {
    QString name;
    int sex;
    QStringList individual, team;
};

QStringList expectedRows(std::vector<Imported> athletes)
{
    std::stable_sort(athletes.begin(), athletes.end(), [](const Imported &a, const Imported &b) { return a.sex < b.sex; });
    QStringList out;
    for (const auto &a : athletes) {
        QStringList events = a.individual + a.team;
        events.sort();
        out << QStringLiteral("%1/%2: %3").arg(a.name).arg(a.sex).arg(events.join(';'));
    }
    return out;
}

std::vector<Imported> classAthletes(const QString &tag)
{
    const QString relay = QStringLiteral("4×100米接力");
    return {{tag + QStringLiteral("甲"), 1, {QStringLiteral("100米")}, {relay}},
            {tag + QStringLiteral("乙"), 1, {QStringLiteral("跳远"), QStringLiteral("100米")}, {}},
            {tag + QStringLiteral("丙"), 2, {QStringLiteral("跳远")}, {relay}},
            {tag + QStringLiteral("丁"), 2, {QStringLiteral("100米")}, {}}};
}

}  // namespace

// The last four classes of grade 6, which no teacher registered: the first
// three by the web registration file, the last by its Word form.
void importClasses(Day &day)
{
    auto &d = day.d;
    const QString step = QStringLiteral("registration imports");
    const QString gradeName = d.query("SELECT KZ107 FROM DAKZ13 WHERE KZ109 = 6").scalar().toText();
    QTemporaryDir dir;
    const int last = schoolFor(day.options).classesPerGrade;

    // The web registration file.
    QStringList lines{QStringLiteral("网上报名数据"), QStringLiteral("DAKZ3 start")};
    std::map<int, std::vector<Imported>> expected;
    for (int cls = last - 3; cls <= last - 1; ++cls) {
        expected[cls] = classAthletes(QStringLiteral("网%1").arg(cls));
        QString men, women;
        for (const auto &a : expected[cls])
            (a.sex == 1 ? men : women) += a.name + '|' + (a.individual + a.team).join(';') + QStringLiteral(";%");
        lines << QStringLiteral("%1|%2|王老师$%3$%4$").arg(gradeName).arg(cls).arg(men, women);
    }
    lines << QStringLiteral("DAKZ3 end");
    const QString webPath = dir.path() + QStringLiteral("/web.txt");
    {
        QFile f(webPath);
        f.open(QIODevice::WriteOnly);
        f.write(kz::text::toGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    Asked web;
    kz::task::QuietContext context;
    const auto webOut = kz::imports::readwebbm(d, day.meet, webPath, context, web.asker());
    day.check(step, QStringLiteral("the web registration file: three classes stored, nothing asked"),
              webOut.storedClasses == 3 && web.questions.isEmpty()
                  ? QStringList()
                  : QStringList{QStringLiteral("%1 classes stored").arg(webOut.storedClasses)} + web.questions + web.told);

    // The Word form of the last class: as task 6 lays it out, filled in as a
    // teacher would, read back by task 7's code.
    expected[last] = classAthletes(QStringLiteral("表"));
    const auto groups = kz::imports::formGroups(d, day.meet);
    const kz::imports::FormGroup *group = nullptr;
    const kz::imports::FormGrade *grade = nullptr;
    for (const auto &g : groups)
        for (const auto &gr : g.grades)
            if (gr.name == gradeName)
                group = &g, grade = &gr;
    if (!day.check(step, QStringLiteral("the Word form's grade group"), group ? QStringList() : QStringList{gradeName}))
        return;
    auto form = kz::imports::buildForm(QStringLiteral("校田径运动会"), *group, gradeName,
                                       kz::imports::formClassLabel(*grade, last), kz::imports::formPage(d));
    form.tables[0].cell(2, 3).setText(QStringLiteral("李老师"));
    int rowOf[2] = {2, 2};
    for (const auto &a : expected[last]) {
        const int t = a.sex;  // tables[1] men, tables[2] women
        const int p = group->limits[std::size_t(a.sex - 1)].perAthlete;
        const int row = rowOf[a.sex - 1]++;
        form.tables[std::size_t(t)].cell(row, 1).setText(a.name);
        for (int k = 0; k < a.individual.size(); ++k)
            form.tables[std::size_t(t)].cell(row, 2 + k).setText(a.individual[k]);
        for (int k = 0; k < a.team.size(); ++k)
            form.tables[std::size_t(t)].cell(row, 2 + p + k).setText(a.team[k]);
    }
    const QString formPath = kz::imports::formPath(dir.path() + '/', gradeName, kz::imports::formClassLabel(*grade, last));
    form.document.save(formPath);
    Asked word;
    const auto wordOut = kz::imports::readdocbm(d, day.meet, {formPath}, context, word.asker());
    day.check(step, QStringLiteral("the Word form: its class stored, nothing asked"),
              wordOut.storedClasses == 1 && word.questions.isEmpty()
                  ? QStringList()
                  : QStringList{QStringLiteral("%1 classes stored").arg(wordOut.storedClasses)} + word.questions + word.told);

    QStringList rows;
    for (const auto &[cls, athletes] : expected) {
        const QStringList want = expectedRows(athletes), got = classRows(d, day.meet, 6, cls);
        if (want != got)
            rows << QStringLiteral("class %1 holds [%2], written [%3]").arg(cls).arg(got.join(QStringLiteral(", ")),
                                                                                     want.join(QStringLiteral(", ")));
    }
    day.check(step, QStringLiteral("every imported athlete and entry stored as written"), rows);
    std::printf("  imported %d classes from the web registration file and %d from a Word form\n", webOut.storedClasses,
                wordOut.storedClasses);
}

}  // namespace meetday
