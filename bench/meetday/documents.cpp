// Step 5: every document as the output page makes it (the worker tasks with
// every row of their tree ticked), each read back with kz::word and its rows
// held against the data file.
#include "meetday.h"
#include "documentrows.h"

#include "benchmeet.h"
#include "core/entryrules.h"
#include "core/meetstore.h"
#include "core/scores.h"
#include "core/task.h"
#include "documents/booklet.h"
#include "documents/checkin.h"
#include "documents/results.h"
#include "imports/wordform.h"
#include "platform/ui/ui.h"
#include "platform/word/word.h"
#include "records/exchange.h"
#include "schedule/documentboxes.h"
#include "schedule/outputtrees.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace meetday {

namespace {

// Every row with a key ticked; with all, every row.
kz::task::DocumentInput inputOf(Day &day, const std::vector<kz::schedule::TreeRow> &tree, bool all = false)
{
    kz::task::DocumentInput in;
    in.db = &day.d;
    in.meet = day.meet;
    in.organiser = QStringLiteral("实验中学");
    in.meetName = QStringLiteral("校田径运动会");
    in.combinedEvents = kz::meetstore::combinedEvents(day.d, day.meet);
    in.asker = kz::schedule::documentAsker();
    for (const auto &r : tree)
        in.rows.push_back({all || !r.key.isEmpty(), r.key});
    return in;
}

// Runs a document task as the worker window does, its answer shown as the
// output page shows it; the saved path, or "" with a failure recorded.
template <class Run>
QString runTask(Day &day, const QString &step, const char *what, Run &&run)
{
    kz::ui::Script script;
    script << kz::ui::shell();  // the saved document is opened: answered
    const Span timer;
    const kz::task::DocumentOutput answer = run();
    kz::schedule::showDocument(answer);
    const QString path = answer.path;
    day.timed(QString::fromUtf8(what), timer, 10000);
    ++day.syncsNeeded;  // the document saved
    QStringList said = script.messages();
    if (path.isEmpty())
        said.prepend(QStringLiteral("nothing saved"));
    day.check(step, QStringLiteral("the document is saved and nothing is said"), said);
    return path;
}

}  // namespace

void writeDocuments(Day &day, const QString &folder)
{
    auto &d = day.d;
    const int meet = day.meet;
    const QString step = QStringLiteral("documents");
    const Snapshot before = snapshot(d, meet);

    // Check-in sheets of every round the tree offers, all ticked: each
    // heat's sheet with every entry's lane or order, bibs, names and class.
    {
        const auto tree = kz::schedule::checkinTree(d, meet, kz::meetstore::combinedEvents(d, meet));
        const auto in = inputOf(day, tree.value_or(std::vector<kz::schedule::TreeRow>{}));
        QStringList rounds;
        for (const auto &row : in.rows)
            if (row.ticked)
                rounds << row.key;
        const QString path = runTask(day, step, "check-in sheets of every round", [&] {
            kz::task::QuietContext context;
            return kz::documents::makejianlubiao(context, in);
        });
        if (plantStep(day.options.plant) == QLatin1String("check-in sheets"))
            plant(day, day.options.plant);
        if (!path.isEmpty()) {
            const auto back = docrows::readBack(path);
            day.check(step, QStringLiteral("check-in sheets: every heat's entries, lane or order, bibs, names and class, under its title and heading"),
                      docrows::checkinSheets(d, meet, rounds, back.doc, back.body));
        }
    }

    // The order booklet, all four sections, each held against the data file
    // under its title; its team lists alone as well.
    {
        auto in = inputOf(day, kz::schedule::bookletTree(), true);
        const QString booklet = runTask(day, step, "order booklet", [&] {
            kz::task::QuietContext context;
            std::vector<std::any> answers;  // every athlete has a bib: no numbering runs
            return kz::documents::makezhixuce(context, in, answers);
        });
        if (plantStep(day.options.plant) == QLatin1String("order booklet"))
            plant(day, day.options.plant);
        const auto partDoc = [&](kz::documents::SectionEnd (*section)(kz::db::Database &, int, kz::word::Document &,
                                                                      kz::documents::BookletSteps &),
                                 const QString &name) {
            kz::task::QuietContext context;
            kz::documents::BookletSteps steps(context);
            kz::word::Document doc;
            section(d, meet, doc, steps);
            const QString path = folder + QLatin1Char('/') + name;
            doc.save(path);
            return docrows::openOwn(path);
        };
        // Team lists: a cell per athlete, the bib with the name after it.
        std::map<QString, int> want, got;
        for (const auto r : d.query("SELECT KZ50, KZ51 FROM DAKZ15 WHERE KZ53 = ?", {meet}))
            ++want[r["KZ50"].toText() + r["KZ51"].toText()];
        const auto teams = partDoc(kz::documents::teamLists, QStringLiteral("teams.docx"));
        for (const auto &t : teams.tables())
            for (int r = 1; r <= t.rows(); ++r)
                for (int c = 1; c <= t.columns(); ++c)
                    if (t.hasCell(r, c) && !t.cellText(r, c).trimmed().isEmpty())
                        ++got[t.cellText(r, c).trimmed()];
        QStringList rows;
        for (const auto &[cell, n] : want)
            if (got[cell] != n)
                rows << QStringLiteral("\"%1\": %2 times, the data file has %3").arg(cell).arg(got[cell]).arg(n);
        for (const auto &[cell, n] : got)
            if (!want.count(cell))
                rows << QStringLiteral("\"%1\" (%2 times) is no athlete of the meet").arg(cell).arg(n);
        day.check(step, QStringLiteral("booklet team lists: every athlete's bib and name once"), rows);
        // The booklet itself, section by section: the team lists, the
        // schedule, the heat lists, a records table per grade group.
        if (!booklet.isEmpty()) {
            const auto back = docrows::readBack(booklet);
            const auto &whole = back.doc;
            const auto sections = docrows::bookletSections(back.body);
            day.check(step, QStringLiteral("booklet team lists: a table per class and sex holding its athletes, under its class and sex"),
                      sections.missing.at(0) + docrows::teamLists(d, meet, whole, sections.teams));
            day.check(step, QStringLiteral("booklet schedule: every session's rounds with entrants, qualifiers or places and start time"),
                      sections.missing.at(1) + docrows::bookletSchedule(d, meet, sections.schedule));
            day.check(step, QStringLiteral("booklet heat lists: every heat's entries, lane or order, bibs, names and class, under its round's title"),
                      sections.missing.at(2) + docrows::heatLists(d, meet, whole, sections.heats));
            day.check(step, QStringLiteral("booklet records tables: every event's best records per grade group, under its subtitle"),
                      sections.missing.at(3) + docrows::bookletRecords(d, meet, whole, sections.records));
        }
    }

    // Single-event results of every competition: one table each, a line per
    // placed athlete or team with name, bib, class, place, result and record.
    {
        const auto tree = kz::schedule::eventResultsTree(d, meet);
        const auto in = inputOf(day, tree);
        QStringList keys;
        for (const auto &row : in.rows)
            if (row.ticked)
                keys << row.key;
        const QString path = runTask(day, step, "single-event results of every competition", [&] {
            kz::task::QuietContext context;
            return kz::documents::makedanxiang(context, in);
        });
        if (plantStep(day.options.plant) == QLatin1String("single-event results"))
            plant(day, day.options.plant);
        if (!path.isEmpty()) {
            const auto back = docrows::readBack(path);
            day.check(step, QStringLiteral("single-event results: every placed athlete or team, field by field, under its competition's heading"),
                      docrows::eventResults(d, meet, keys, back.doc, back.body));
        }
    }

    // Total scores of every class: label, score entries, total and rank as
    // the rules give them.
    {
        const auto in = inputOf(day, kz::schedule::totalScoreTree(d, meet));
        const QString path = runTask(day, step, "total-score document of every class", [&] {
            kz::task::QuietContext context;
            return kz::documents::makezongfen(context, in);
        });
        if (!path.isEmpty() && plantStep(day.options.plant) == QLatin1String("total-score document"))
            plant(day, day.options.plant, path);
        if (!path.isEmpty())
            day.check(step, QStringLiteral("total scores: every class's label, entries, total and rank"),
                      docrows::totalScores(d, meet, docrows::openOwn(path), day.recordsBefore));
    }

    // The records exchange table: one table per grade group, and reading it
    // back adds nothing.
    {
        const QString path = folder + QStringLiteral("/records.docx");
        kz::task::QuietContext context;
        const Span timer;
        const auto written = kz::records::writeExchangeTable(d, path, context);
        day.timed(QStringLiteral("records exchange table"), timer, 10000);
        ++day.syncsNeeded;
        QStringList rows;
        if (!written.saved)
            rows << QStringLiteral("not saved: ") + written.problem;
        else {
            rows << docrows::recordsTable(d, docrows::openOwn(path));
            const auto records = d.query("SELECT count(*) FROM DAKZ12").scalar().toInt();
            const auto back = kz::records::importExchangeTable(d, path, context);
            if (back.added != 0 || d.query("SELECT count(*) FROM DAKZ12").scalar().toInt() != records)
                rows << QStringLiteral("reading it back added %1 records").arg(back.added);
        }
        day.check(step, QStringLiteral("records exchange table: every event's best records per grade group, read back unchanged"), rows);
    }
    // The Word registration forms of every class (task 6's code): a form
    // per class, its class table naming the class, and an athlete table per
    // sex of the data file's limits: a row per athlete the class may send,
    // a column per individual event an athlete may enter.
    {
        const QString forms = folder + QStringLiteral("/forms/");
        QDir().mkpath(forms);
        Asked asked;
        kz::task::QuietContext context;
        const Span timer;
        kz::imports::makedocbm(d, meet, QStringLiteral("校田径运动会"), forms, context, asked.asker());
        day.timed(QStringLiteral("registration forms of every class"), timer, 20000);
        day.syncsNeeded += QDir(forms).entryList(QDir::Files).size();
        QStringList rows = asked.told + asked.questions;
        std::map<std::pair<QString, int>, std::pair<qint64, qint64>> limits;  // group, sex → per class, per athlete
        for (const auto g : d.query("SELECT KZ96, KZ105, KZ106, KZ102 FROM DAKZ6 WHERE KZ99 = ?", {meet}))
            limits[{g["KZ96"].toText(), int(g["KZ105"].toInt())}] = {g["KZ106"].toInt(), g["KZ102"].toInt()};
        for (const auto &group : kz::imports::formGroups(d, meet))
            for (const auto &grade : group.grades)
                for (int cls = 1; cls <= grade.classes; ++cls) {
                    const QString label = kz::imports::formClassLabel(grade, cls);
                    const QString path = kz::imports::formPath(forms, grade.name, label);
                    if (!QFile::exists(path)) {
                        rows << QStringLiteral("%1%2: no form").arg(grade.name, label);
                        continue;
                    }
                    if (cls > 1)
                        continue;  // the first class of each grade read back
                    const auto doc = docrows::openOwn(path);
                    const auto &t = doc.tables();
                    if (t.size() != 3) {
                        rows << QStringLiteral("%1%2: %3 tables").arg(grade.name, label).arg(t.size());
                        continue;
                    }
                    if (t[0].cellText(2, 1).trimmed() != grade.name)
                        rows << QStringLiteral("%1%2: the class table names %3").arg(grade.name, label, t[0].cellText(2, 1));
                    // The class as "(n)" and the grade's class word, empty
                    // for a grade of one class; no leaders yet.
                    const auto word = d.query("SELECT KZ110, KZ111 FROM DAKZ13 WHERE KZ107 = ? ORDER BY rowid LIMIT 1", {grade.name});
                    const QString classCell = word.empty() ? QString() : reckon::classLabel(word[0]["KZ111"].toInt(), cls, word[0]["KZ110"].toText());
                    if (t[0].cellText(2, 2).trimmed() != classCell || !t[0].cellText(2, 3).trimmed().isEmpty())
                        rows << QStringLiteral("%1%2: the class table's class \"%3\" and leaders \"%4\", not \"%5\" and none")
                                    .arg(grade.name, label, t[0].cellText(2, 2), t[0].cellText(2, 3), classCell);
                    // Every athlete row blank, for the class to fill in.
                    for (int sex : {1, 2})
                        for (int r = 2; r <= t[std::size_t(sex)].rows(); ++r)
                            for (int c = 1; c <= t[std::size_t(sex)].columns(); ++c)
                                if (t[std::size_t(sex)].hasCell(r, c) && !t[std::size_t(sex)].cellText(r, c).trimmed().isEmpty())
                                    rows << QStringLiteral("%1%2 sex %3 row %4: \"%5\" in a blank form")
                                                .arg(grade.name, label)
                                                .arg(sex)
                                                .arg(r)
                                                .arg(t[std::size_t(sex)].cellText(r, c));
                    for (int sex : {1, 2}) {
                        const auto [perClass, perAthlete] = limits[{group.name, sex}];
                        const auto &table = t[std::size_t(sex)];
                        if (table.rows() != perClass + 1 || table.columns() != perAthlete + group.teamColumns + 1)
                            rows << QStringLiteral("%1%2 sex %3: table of %4 x %5, the limits make %6 x %7")
                                        .arg(grade.name, label)
                                        .arg(sex)
                                        .arg(table.rows())
                                        .arg(table.columns())
                                        .arg(perClass + 1)
                                        .arg(perAthlete + group.teamColumns + 1);
                    }
                }
        day.check(step, QStringLiteral("registration forms: one per class naming its grade and class, blank rows laid out by the limits"), rows);
    }
    checkUnchanged(day, step, before);
}

}  // namespace meetday
