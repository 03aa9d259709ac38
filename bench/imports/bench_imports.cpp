// Times the import of a web registration file of 120 classes and 3,000
// athletes (13 men and 12 women a class, each in two individual events and
// one team event): reading and checking the file, resolving every event
// name, storing every class in its own transaction. The first run fills an
// empty meet; the later ones replace every class (the overwrite answered Yes).
#include "benchmeet.h"
#include "benchoptions.h"
#include "core/task.h"
#include "imports/webfile.h"
#include "platform/text/text.h"
#include "wizard/createmeet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr double importLimitMs = 1000.0;
// 13 men and 12 women make 25 athletes a class, so 120 classes give the 3,000 in the label. A
// change here changes the load but not that text.
constexpr int men = 13;
constexpr int women = 12;

// Event names of a competition group: individual ones, then team ones.
struct GroupEvents {
    QStringList individual;
    QStringList team;
};

// Reads one grade group's events for one sex, 1 for men and 2 for women. KZ136 = 0 leaves out the
// components of combined events. The order by competition number keeps both lists in a fixed
// order, so makeFile deals out the same events every time.
GroupEvents eventsOf(kz::db::Database &d, int meet, const QString &group, int sex)
{
    GroupEvents out;
    const auto r = d.query("SELECT e.KZ43, k.KZ87 FROM DAKZ16 c JOIN DAKZ6 g ON g.KZ100 = c.KZ11 AND g.KZ99 = c.KZ3 "
                           "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                           "WHERE c.KZ3 = ? AND g.KZ96 = ? AND g.KZ105 = ? AND c.KZ136 = 0 ORDER BY c.KZ9",
                           {meet, group, sex});
    for (const auto row : r)
        (row["KZ87"].toInt() == 1 ? out.individual : out.team) << row["KZ43"].toText();
    return out;
}

// Writes one line a class between the start and end marks: grade, class number and leaders, then
// the men and the women, each part closed by "$". An athlete is a name, "|", his events each
// closed by ";", and a closing "%".
QByteArray makeFile(kz::db::Database &d, int meet)
{
    QStringList lines{"DAKZ3 start"};
    // Runs on across classes and grades, so no two athletes of the file share a name.
    int athlete = 0;
    const auto grades = d.query("SELECT g.KZ107, g.KZ111, gg.KZ200 FROM DAKZ13 g JOIN DAKZ17 gg ON gg.KZ201 = g.KZ121 "
                                "ORDER BY g.KZ109");
    for (const auto grade : grades) {
        const QString group = grade["KZ200"].toText();
        // Read once a grade, since all its classes choose from the same lists. Index 0 holds the
        // men and 1 the women, as the sex loop below counts.
        const GroupEvents ev[2] = {eventsOf(d, meet, group, 1), eventsOf(d, meet, group, 2)};
        for (int cls = 1; cls <= grade["KZ111"].toInt(); ++cls) {
            QString line = grade["KZ107"].toText() + "|" + QString::number(cls) + "|领队甲 领队乙$";
            for (int sex = 0; sex < 2; ++sex) {
                const int n = sex == 0 ? men : women;
                const GroupEvents &e = ev[sex];
                for (int i = 0; i < n; ++i) {
                    line += QStringLiteral("运动员%1|").arg(++athlete);
                    // Neighbouring athletes take overlapping pairs: with 12 events, athlete 0 gets
                    // events 0 and 1, and athlete 11 gets 11 and 0. The list must not be empty, as
                    // its size is the divisor, and it needs two events for the picks to differ.
                    line += e.individual[i % e.individual.size()] + ";";
                    line += e.individual[(i + 1) % e.individual.size()] + ";";
                    if (!e.team.isEmpty())
                        line += e.team[i % e.team.size()] + ";";
                    line += "%";
                }
                line += "$";
            }
            lines << line;
        }
    }
    lines << "DAKZ3 end";
    // The start and end marks are lines too, hence the 2 taken off.
    std::printf("web file: %lld classes, %d athletes\n", static_cast<long long>(lines.size() - 2), athlete);
    return kz::text::toGbk(lines.join("\r\n") + "\r\n");
}

}  // namespace

int main(int argc, char **argv)
{
    // How to run it, or a wrong command line: nothing runs.
    const kz::bench::CommandLine command(QStringLiteral("Times the import of a web registration file of 120 "
                                                        "classes and 3,000 athletes, into an empty meet and "
                                                        "over it."));
    // A negative answer means carry on; any other is the exit code.
    if (const int end = command.read(argc, argv); end >= 0)
        return end;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto &d = kz::bench::useFreshDataFile(dir);
    kz::bench::addCatalogue(d, 4, 3, 10, {"小学低年级", "小学高年级", "初中", "高中"});
    const int meet = wizard::storeMeet(kz::bench::plan("大运动会", {"13人", "3项", "30人", "3项"}));

    const QString path = dir.path() + "/web.txt";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(makeFile(d, meet));
    // Closing writes out what is still buffered, before the import opens the file by its path.
    file.close();

    // Neither counter is reset between runs: told adds up all five, and one refusal ends the bench
    // in the run where it came.
    int told = 0;
    int refused = 0;
    kz::Asker asker;
    asker.onTell = [&](const QString &text, const QString &) {
        ++told;
        if (!text.endsWith(QStringLiteral("报名成功！"))) {
            ++refused;
            std::printf("refused: %s\n", qPrintable(text));
        }
    };
    asker.onYesNo = [](const QString &, kz::DefaultButton) { return true; };

    kz::bench::Timings times("web registration file import, 120 classes, 3000 athletes", importLimitMs);
    for (int run = 0; run < 5; ++run) {
        kz::task::QuietContext context;
        const auto out = times.time([&] { return kz::imports::readwebbm(d, meet, path, context, asker); });
        // Checked after each run and outside the timed call. A failed run returns before the
        // report, so no times are given for an incomplete import.
        if (out.storedClasses != 120 || refused > 0) {
            std::printf("stored %d classes of 120\n", out.storedClasses);
            return 1;
        }
    }
    // Counted after the last run. As later runs replace the classes, 3,000 should remain, not
    // 15,000; the figure is printed and does not affect the exit code.
    const qint64 stored = d.query("SELECT COUNT(*) FROM DAKZ15 WHERE KZ53 = ?", {meet}).scalar().toInt();
    std::printf("athletes stored: %lld, messages: %d\n", static_cast<long long>(stored), told);
    times.report();
    return 0;
}
