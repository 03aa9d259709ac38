// Step 5: every document as the output page makes it (the worker tasks with
// every row of their tree ticked), each read back with kz::word and its rows
// held against the data file.
#include "meetday.h"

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
    QElapsedTimer timer;
    timer.start();
    const kz::task::DocumentOutput answer = run();
    kz::schedule::showDocument(answer);
    const QString path = answer.path;
    kz::bench::report(what, {kz::bench::msSince(timer)}, 10000);
    QStringList said = script.messages();
    if (path.isEmpty())
        said.prepend(QStringLiteral("nothing saved"));
    day.check(step, QStringLiteral("the document is saved and nothing is said"), said);
    return path;
}

// How often each bib stands in the document's tables: a number of three to
// five digits as a whole cell or a whole blank-separated word of one.
std::map<QString, int> bibsIn(const kz::word::OpenedDocument &doc)
{
    static const QRegularExpression number(QStringLiteral("^\\d{3,5}$"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::map<QString, int> out;
    for (const auto &t : doc.tables())
        for (int r = 1; r <= t.rows(); ++r)
            for (int c = 1; c <= t.columns(); ++c)
                if (t.hasCell(r, c))
                    for (const QString &word : t.cellText(r, c).split(blanks, Qt::SkipEmptyParts))
                        if (number.match(word).hasMatch())
                            ++out[word];
    return out;
}

// The heat rows of a bib: "round (type, session, event)".
QString roundsOf(kz::db::Database &d, int meet, const QString &bib)
{
    QStringList out;
    for (const auto r : d.query("SELECT h.KZ34, x.KZ76, x.KZ74, e.KZ43, c.KZ136 FROM DAKZ4 h JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 "
                                "JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35 JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 "
                                "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 WHERE h.KZ35 = ? AND a.KZ50 = ? ORDER BY h.KZ34",
                                {meet, bib}))
        out << QStringLiteral("%1 (type %2, session %3, %4%5)")
                   .arg(r["KZ34"].toInt())
                   .arg(r["KZ76"].toInt())
                   .arg(r["KZ74"].toInt())
                   .arg(r["KZ43"].toText(), r["KZ136"].toInt() ? QStringLiteral(", component") : QString());
    return out.join(QStringLiteral("; "));
}

// The bibs a document should hold against those it holds.
QStringList compareBibs(Day &day, const std::map<QString, int> &want, const std::map<QString, int> &got)
{
    QStringList rows;
    for (const auto &[bib, n] : want) {
        const auto it = got.find(bib);
        const int have = it == got.end() ? 0 : it->second;
        if (have != n)
            rows << QStringLiteral("bib %1: %2 times, the data file has %3; heat rows in rounds %4")
                        .arg(bib)
                        .arg(have)
                        .arg(n)
                        .arg(roundsOf(day.d, day.meet, bib));
    }
    for (const auto &[bib, n] : got)
        if (!want.count(bib))
            rows << QStringLiteral("number %1 (%2 times) is no bib of the meet").arg(bib).arg(n);
    return rows;
}

// The bibs of the heat rows of rounds; with individualOnly, of individual
// events only (the booklet's heat lists show a team by its class).
std::map<QString, int> heatRowBibs(Day &day, const QStringList &rounds, bool individualOnly = false)
{
    std::map<QString, int> out;
    for (const QString &round : rounds)
        for (const auto r : day.d.query("SELECT a.KZ50, (SELECT k.KZ87 FROM DAKZ1 x JOIN DAKZ16 c ON c.KZ9 = x.KZ69 AND c.KZ3 = x.KZ72 "
                                        "JOIN DAKZ2 e ON e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                                        "WHERE x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35 LIMIT 1) AS form FROM DAKZ4 h "
                                        "JOIN DAKZ15 a ON a.KZ57 = h.KZ32 AND a.KZ53 = h.KZ35 WHERE h.KZ35 = ? AND h.KZ34 = ?",
                                        {day.meet, round.toInt()}))
            if (!individualOnly || r["form"].toInt() == 1)
            ++out[r["KZ50"].toText()];
    return out;
}

}  // namespace

void writeDocuments(Day &day, const QString &folder)
{
    auto &d = day.d;
    const int meet = day.meet;
    const QString step = QStringLiteral("documents");
    const Snapshot before = snapshot(d, meet);

    // The rounds with heat rows: every one is in the check-in sheets and,
    // by its individual rows, in the booklet's heat lists.
    QStringList allRounds;
    for (const auto r : d.query("SELECT DISTINCT KZ34 FROM DAKZ4 WHERE KZ35 = ?", {meet}))
        allRounds << r["KZ34"].toText();

    // Check-in sheets of every round the tree offers, all ticked: each heat
    // row's bib once (a round the tree left out shows as its bibs missing).
    {
        const auto tree = kz::schedule::checkinTree(d, meet, kz::meetstore::combinedEvents(d, meet));
        const auto in = inputOf(day, tree.value_or(std::vector<kz::schedule::TreeRow>{}));
        const QString path = runTask(day, step, "check-in sheets of every round", [&] {
            kz::task::QuietContext context;
            return kz::documents::makejianlubiao(context, in);
        });
        if (!path.isEmpty())
            day.check(step, QStringLiteral("check-in sheets: every heat row's bib once"),
                      compareBibs(day, heatRowBibs(day, allRounds), bibsIn(kz::word::OpenedDocument::open(path))));
    }

    // The order booklet, all four sections; its team lists and heat lists
    // alone as well, to hold each against the data file.
    {
        auto in = inputOf(day, kz::schedule::bookletTree(), true);
        runTask(day, step, "order booklet", [&] {
            kz::task::QuietContext context;
            std::vector<std::any> answers;  // every athlete has a bib: no numbering runs
            return kz::documents::makezhixuce(context, in, answers);
        });
        const auto partDoc = [&](kz::documents::SectionEnd (*section)(kz::db::Database &, int, kz::word::Document &,
                                                                      kz::documents::BookletSteps &),
                                 const QString &name) {
            kz::task::QuietContext context;
            kz::documents::BookletSteps steps(context);
            kz::word::Document doc;
            section(d, meet, doc, steps);
            const QString path = folder + QLatin1Char('/') + name;
            doc.save(path);
            return kz::word::OpenedDocument::open(path);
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
        day.check(step, QStringLiteral("booklet heat lists: every individual heat row's bib once"),
                  compareBibs(day, heatRowBibs(day, allRounds, true), bibsIn(partDoc(kz::documents::heatLists, QStringLiteral("heats.docx")))));
    }

    // Single-event results of every competition: one table each, a line per
    // placed athlete or team.
    {
        const auto in = inputOf(day, kz::schedule::eventResultsTree(d, meet));
        const QString path = runTask(day, step, "single-event results of every competition", [&] {
            kz::task::QuietContext context;
            return kz::documents::makedanxiang(context, in);
        });
        if (!path.isEmpty()) {
            qint64 want = 0;
            want += d.query("SELECT count(*) FROM (SELECT DISTINCT h.KZ34, h.KZ30, h.KZ37, CASE WHEN (SELECT k.KZ87 FROM DAKZ2 e "
                            "JOIN DAKZ8 k ON k.KZ88 = e.KZ43 WHERE e.KZ45 = c.KZ8 AND e.KZ44 = c.KZ3 LIMIT 1) > 1 THEN 0 ELSE h.KZ32 END "
                            "FROM DAKZ4 h JOIN DAKZ1 x ON x.KZ71 = h.KZ34 AND x.KZ72 = h.KZ35 JOIN DAKZ16 c ON c.KZ9 = x.KZ69 "
                            "AND c.KZ3 = x.KZ72 WHERE h.KZ35 = ? AND x.KZ76 IN (2, 3) AND c.KZ136 = 0 AND h.KZ31 > 0)",
                            {meet})
                        .scalar()
                        .toInt();
            want += d.query("SELECT count(*) FROM DAKZ19 WHERE KZ125 = ? AND KZ130 > 0", {meet}).scalar().toInt();
            const auto doc = kz::word::OpenedDocument::open(path);
            qint64 lines = 0;
            for (const auto &t : doc.tables())
                lines += t.rows() - 1;
            day.check(step, QStringLiteral("single-event results: a line per placed athlete or team"),
                      lines == want ? QStringList()
                                    : QStringList{QStringLiteral("%1 lines in %2 tables, the data file places %3")
                                                      .arg(lines)
                                                      .arg(doc.tables().size())
                                                      .arg(want)});
        }
    }

    // Total scores of every class: each class's total as the scores give it.
    {
        const auto in = inputOf(day, kz::schedule::totalScoreTree(d, meet));
        const QString path = runTask(day, step, "total-score document of every class", [&] {
            kz::task::QuietContext context;
            return kz::documents::makezongfen(context, in);
        });
        if (!path.isEmpty()) {
            const auto scores = kz::scores::classScores(d, meet, kz::classlist::listbanji(d, meet));
            std::map<QString, QString> want;  // label → total
            for (const auto &s : scores) {
                const auto grade = kz::documents::readGradeOfClass(d, s.cls.gradeId);
                want[kz::entryrules::classLabel(grade->name, static_cast<int>(grade->classCount), s.cls.classNo, grade->classWord)] =
                    s.written;
            }
            std::map<QString, QString> got;
            const auto doc = kz::word::OpenedDocument::open(path);
            for (const auto &t : doc.tables())
                for (int r = 2; r <= t.rows(); ++r)
                    if (t.hasCell(r, 1) && t.columns() >= 3)
                        got[t.cellText(r, 1).trimmed()] = t.cellText(r, t.columns() - 1).trimmed();
            QStringList rows;
            for (const auto &[label, total] : want)
                if (got[label] != total)
                    rows << QStringLiteral("%1: the document says %2, the points sum to %3").arg(label, got[label], total);
            day.check(step, QStringLiteral("total scores: every class's total"), rows);
        }
    }

    // The records exchange table: one table per grade group, and reading it
    // back adds nothing.
    {
        const QString path = folder + QStringLiteral("/records.docx");
        kz::task::QuietContext context;
        QElapsedTimer timer;
        timer.start();
        const auto written = kz::records::writeExchangeTable(d, path, context);
        kz::bench::report("records exchange table", {kz::bench::msSince(timer)}, 10000);
        QStringList rows;
        if (!written.saved)
            rows << QStringLiteral("not saved: ") + written.problem;
        else {
            const auto doc = kz::word::OpenedDocument::open(path);
            const auto groups = d.query("SELECT count(*) FROM DAKZ17").scalar().toInt();
            if (qint64(doc.tables().size()) != groups)
                rows << QStringLiteral("%1 tables, %2 grade groups").arg(doc.tables().size()).arg(groups);
            const auto records = d.query("SELECT count(*) FROM DAKZ12").scalar().toInt();
            const auto back = kz::records::importExchangeTable(d, path, context);
            if (back.added != 0 || d.query("SELECT count(*) FROM DAKZ12").scalar().toInt() != records)
                rows << QStringLiteral("reading it back added %1 records").arg(back.added);
        }
        day.check(step, QStringLiteral("records exchange table: a table per grade group, read back unchanged"), rows);
    }
    // The Word registration forms of every class (task 6's code): a form
    // per class, its class table naming the class, and an athlete table per
    // sex of the data file's limits: a row per athlete the class may send,
    // a column per individual event an athlete may enter.
    {
        const QString forms = folder + QStringLiteral("/forms/");
        QDir().mkpath(forms);
        QStringList said;
        kz::task::RegistrationAsker asker{[&](const QString &text, const QString &) { said << text; },
                                          [&](const QString &q) {
                                              said << q;
                                              return false;
                                          },
                                          {}};
        kz::task::QuietContext context;
        QElapsedTimer timer;
        timer.start();
        kz::imports::makedocbm(d, meet, QStringLiteral("校田径运动会"), forms, context, asker);
        kz::bench::report("registration forms of every class", {kz::bench::msSince(timer)}, 20000);
        QStringList rows = said;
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
                    const auto doc = kz::word::OpenedDocument::open(path);
                    const auto &t = doc.tables();
                    if (t.size() != 3) {
                        rows << QStringLiteral("%1%2: %3 tables").arg(grade.name, label).arg(t.size());
                        continue;
                    }
                    if (t[0].cellText(2, 1).trimmed() != grade.name)
                        rows << QStringLiteral("%1%2: the class table names %3").arg(grade.name, label, t[0].cellText(2, 1));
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
        day.check(step, QStringLiteral("registration forms: one per class, laid out by the limits"), rows);
    }
    checkUnchanged(day, step, before);
}

}  // namespace meetday
