// Step 6: the print jobs of the competition window's three buttons through the
// real helper (Velpa.dat) and LibreOffice to a cups-pdf queue: the check-in
// sheets of one final of each of the four layouts, the score sheets of a
// preliminary, its final and a combined event, and the certificates of two
// ticked winners. Each PDF's text must hold the rows the data file has for it:
// names from the printer's PDF, bibs, places and totals from the document the
// queue received (see cupspdf.h).
#include "meetday.h"

#include "benchmeet.h"
#include "competition/choosers.h"
#include "competition/cjinput.h"
#include "core/settingsrows.h"
#include "cupspdf.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "platform/print/print.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "printjob/plugin.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

namespace meetday {

namespace {

using kz::competition::Params;

// All results recorded here go under this one name, so the report groups them as a single step.
const QString step = QStringLiteral("print jobs to paper");

// Layout breaks and padding vary between PDFs, so text is compared with all whitespace removed:
// "12  Li\nMing" becomes "12LiMing". The text searched for has to be squeezed as well, or a name
// containing a space would not be found.
QString squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s+"))); }

// An item of the window's lists.
struct Item {
    // The three indexes let press() find the item again in a newly opened window, so they hold
    // only while the lists fill in the same order.
    int session = 0;   // the session list's index
    int category = 0;  // the category list's index: 0 field, 1 track, 2 combined
    int index = 0;
    // Compared with the entry at the same indexes before printing, so that a shifted list is
    // noticed.
    QString text;
    // The window's own parameters for this entry, copied so that they outlast the window they were
    // read from.
    Params p{};
};

// One document seen at both ends of the queue. Names, bibs, places and totals are looked up in
// received, headings and qualifier marks in printer.
struct Printed {
    QString printer;   // the text of the PDF the printer wrote
    QString received;  // of the document the queue received
};

// Reads the number after "Pages:" in pdfinfo's output. When there is no such line the capture is
// empty and the result is 0, which press() reports as a failure.
int pageCount(const QString &pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(kz::cupspdf::run(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// Runs the jobs one after another against one queue. The vector from items() must stay alive and
// unchanged until certificates() is done, because scoreSheets() keeps a pointer into it.
class Printing {
public:
    Printing(Day &day, kz::cupspdf::Queue &queue, const QString &folder) : day_(day), d_(day.d), queue_(queue), folder_(folder) {}

    // Walks all sessions, categories and entries of one window. The counts are read again after
    // each selection, since the lists below depend on the choice above.
    std::vector<Item> items()
    {
        std::vector<Item> out;
        cjinput w;
        w.Form_Load();
        for (int session = 0; session < w.Combo1->count(); ++session) {
            w.select(w.Combo1, session);
            for (int category = 0; category < w.Combo2->count(); ++category) {
                w.select(w.Combo2, category);
                // An entry is taken only if it has both a line in the list and a parameter record,
                // as the two are paired by position.
                for (int i = 0; i < w.Combo3->count() && i < int(w.bscs.size()); ++i)
                    out.push_back({session, category, i, w.Combo3->itemText(i), w.bscs[std::size_t(i)]});
            }
        }
        return out;
    }

    // Presses a button on an item in a new window and gives the texts of the
    // count documents printed, oldest first; nothing when they did not come.
    // The texts are read in the order they were written, so a name wrapped in
    // its cell reads whole.
    std::optional<std::vector<Printed>> press(const Item &item, const QString &what,
                                              const std::function<void(cjinput &)> &click, int count)
    {
        // Started before the window opens, so the time covers loading, selecting, the helper's
        // work and reading the PDFs back.
        const Span timer;
        // Taken before the click: whatever is in the queue's folder now belongs to earlier jobs
        // and must not count as this one's output.
        const QSet<QString> before = queue_.pdfs();
        kz::ui::Script script;
        cjinput w;
        w.Form_Load();
        // Session first, then category, then entry, the same order in which items() read the
        // lists.
        w.select(w.Combo1, item.session);
        w.select(w.Combo2, item.category);
        // An index past the end gives an empty text, so a shortened list fails here too instead of
        // printing another item.
        if (w.Combo3->itemText(item.index) != item.text) {
            day_.check(step, what + QStringLiteral(": the item is in the list"), {item.text});
            return std::nullopt;
        }
        w.select(w.Combo3, item.index);
        // The id stays in a global from one press to the next. Without the old value, a click that
        // started nothing would look like a success because of the previous helper's id.
        const qint32 previous = Module1::printpid;
        click(w);
        day_.check(step, what + QStringLiteral(": the window says nothing"), script.messages());
        if (Module1::printpid <= 0 || Module1::printpid == previous) {
            day_.check(step, what + QStringLiteral(": the helper starts"), {item.text});
            return std::nullopt;
        }
        // The limit grows with the number of documents: 180000 + 30000 = 210000 for one, 240000
        // for two.
        const QStringList pdfs = queue_.waitForPdfs(before, count, 180000 + 30000 * count);
        if (pdfs.size() < count) {
            ::kill(Module1::printpid, SIGKILL);  // a helper stuck on a message box
            day_.check(step, what + QStringLiteral(": every document reaches paper"),
                       {QStringLiteral("%1: %2 of %3 PDFs").arg(item.text).arg(pdfs.size()).arg(count)});
            return std::nullopt;
        }
        std::vector<Printed> printed;
        std::vector<int> pages;
        for (const QString &pdf : pdfs) {
            const QString text = kz::cupspdf::pdfText(pdf, true);
            // Both texts start out as the printer's; the loop below replaces received with what
            // the queue got for the same position.
            printed.push_back({text, text});
            pages.push_back(pageCount(pdf));
            QFile::remove(pdf);  // ours, in the machine's folder
        }
        // The printer's pages are the pages the queue got.
        const QStringList sent = queue_.received(count);
        QStringList rows;
        // Document k of the queue is paired with PDF k of the printer, so both lists must be in
        // the same order.
        for (int k = 0; k < sent.size() && k < count; ++k) {
            printed[std::size_t(k)].received = kz::cupspdf::pdfText(sent[k], true);
            // With the keep option a copy stays in the work folder, named after the job, the item
            // and the document's number counted from 1, for example "score sheet, final - (item
            // text) 1.pdf".
            if (day_.options.keep)
                QFile::copy(sent[k], QStringLiteral("%1/%2 - %3 %4.pdf").arg(folder_, what, item.text).arg(k + 1));
            // The test for less than one page is needed besides the comparison: if neither PDF
            // could be read, 0 would equal 0 and pass.
            if (const int got = pageCount(sent[k]); got != pages[std::size_t(k)] || got < 1)
                rows << QStringLiteral("%1: document %2 has %3 pages, the printer wrote %4").arg(item.text).arg(k + 1).arg(got).arg(pages[std::size_t(k)]);
        }
        day_.check(step, what + QStringLiteral(": every page on paper"), rows);
        // Wall time, because the work is done in other processes, whose CPU time this one would
        // not show.
        day_.timed(QStringLiteral("  %1 (%2)").arg(what, item.text), timer, 180000, -1, Day::Clock::Wall);
        return printed;
    }

    // The layout, entry form and competition of a round.
    struct RoundFacts {
        int layout = 0;
        int form = 0;
        int competition = 0;
        // How many DAKZ4 rows the round has in this meet; callers use it as the size of its field.
        int rows = 0;
    };
    // Looks a round up once and remembers it, since checkInSheets() asks for the same rounds again
    // for each layout. A round that is not found is remembered as all zeros, which matches no
    // layout and fails every test for two rows.
    RoundFacts facts(int round)
    {
        if (const auto it = facts_.find(round); it != facts_.end())
            return it->second;
        // The select list reads from alias k, while the text here defines only x, so the two
        // appended fragments have to supply k.
        const auto r = d_.query(QStringLiteral("SELECT k.KZ94, k.KZ87, x.KZ69, (SELECT count(*) FROM DAKZ4 h WHERE h.KZ34 = x.KZ71 "
                                               "AND h.KZ35 = x.KZ72) AS n FROM DAKZ1 x") +
                                    reckon::sql::roundCompetition + reckon::sql::competitionEvent + " WHERE x.KZ71 = ? AND x.KZ72 = ?",
                                {round, day_.meet});
        RoundFacts f;
        if (!r.empty())
            f = {int(r[0]["KZ94"].toInt()), int(r[0]["KZ87"].toInt()), int(r[0]["KZ69"].toInt()), int(r[0]["n"].toInt())};
        return facts_[round] = f;
    }

    // Every athlete of a round (bib, name) whose row passes the condition, on
    // the page the queue got: the printer's PDF may lose a name's digits.
    QStringList missing(int round, const Printed &p, const char *condition = "1")
    {
        QStringList rows;
        const QString page = squeezed(p.received);
        // Athlete numbers are joined together with the meet, so the same number in another meet
        // does not match.
        for (const auto r : d_.query(QStringLiteral("SELECT a.KZ50, a.KZ51, h.KZ31 FROM DAKZ4 h JOIN DAKZ15 a ON a.KZ57 = h.KZ32 "
                                                    "AND a.KZ53 = h.KZ35 WHERE h.KZ34 = ? AND h.KZ35 = ? AND %1 ORDER BY h.KZ30, h.KZ37")
                                         .arg(QLatin1String(condition)),
                                     {round, day_.meet})) {
            const QString bib = r["KZ50"].toText(), name = squeezed(r["KZ51"].toText());
            if (!page.contains(name))
                rows << QStringLiteral("round %1: %2 %3 not on the page").arg(round).arg(bib, name);
            // Checked apart from the name, so one athlete can give two lines. An athlete without a
            // bib passes, as any text contains the empty string.
            if (!page.contains(bib))
                rows << QStringLiteral("round %1: bib %2 (%3) not on the page the queue got").arg(round).arg(bib, name);
        }
        return rows;
    }

    // For each layout, prints the first suitable item in list order. A layout without one is
    // recorded as a failed check and the others still run.
    void checkInSheets(const std::vector<Item> &all)
    {
        // Layout numbers start at 1; the empty first entry lets them index the array directly.
        static const char *const layouts[] = {"", "lanes", "list", "trials", "heights"};
        for (int layout = 1; layout <= 4; ++layout) {
            const Item *chosen = nullptr;
            for (const Item &item : all) {
                // Leaves out combined events, single events belonging to one, and preliminaries
                // (round type 1).
                if (item.category == 2 || item.p[kz::competition::CombinedId] != 0 || item.p[kz::competition::RoundType] == 1)
                    continue;
                const RoundFacts f = facts(item.p[kz::competition::RoundId]);
                // Form 1 is a competition of single athletes. Two rows at least are required, so
                // that the sheet has more than one athlete to look for.
                if (f.layout == layout && f.form == 1 && f.rows >= 2) {
                    chosen = &item;
                    break;
                }
            }
            const QString what = QStringLiteral("check-in sheets, %1").arg(QLatin1String(layouts[layout]));
            if (!chosen) {
                day_.check(step, QStringLiteral("a final of every check-in layout"), {what});
                continue;
            }
            const auto printed = press(*chosen, what, [](cjinput &w) { w.Command9_Click(); }, 1);
            if (!printed)
                continue;
            const Printed &p = printed->front();
            QStringList rows = missing(chosen->p[kz::competition::RoundId], p);
            // Layouts 1 and 2 carry the track heading, 3 and 4 the field heading.
            if (!squeezed(p.printer).contains(layout <= 2 ? QStringLiteral("径赛检录表") : QStringLiteral("田赛检录表")))
                rows << QStringLiteral("no heading on %1").arg(chosen->text);
            day_.check(step, what + QStringLiteral(": every athlete of the round with his bib"), rows);
        }
    }

    // Prints up to three sheets: a preliminary, the final of the same competition, and one
    // combined event. It also picks the final that certificates() uses, so it has to run first.
    void scoreSheets(const std::vector<Item> &all)
    {
        // A preliminary of single athletes and its final.
        const Item *pre = nullptr, *fin = nullptr;
        for (const Item &a : all) {
            if (a.category == 2 || a.p[kz::competition::RoundType] != 1 || a.p[kz::competition::EntryForm] != 1 ||
                a.p[kz::competition::CombinedId] != 0)
                continue;
            const int competition = facts(a.p[kz::competition::RoundId]).competition;
            // The final is recognised by its competition number, not by its text: same category,
            // round type 2, same competition, at least two rows. If this preliminary has none, the
            // outer loop tries the next one.
            for (const Item &b : all)
                if (b.category == a.category && b.p[kz::competition::RoundType] == 2) {
                    const RoundFacts f = facts(b.p[kz::competition::RoundId]);
                    if (f.competition == competition && f.rows >= 2) {
                        pre = &a;
                        fin = &b;
                        break;
                    }
                }
            // The break above leaves only the inner loop; this one ends the search at the first
            // pair.
            if (pre)
                break;
        }
        if (!pre) {
            day_.check(step, QStringLiteral("a preliminary with its final"), {QStringLiteral("none in the lists")});
            return;
        }
        const auto scoreSheet = [](cjinput &w) { w.Command10_Click(); };
        const int preRound = pre->p[kz::competition::RoundId], finRound = fin->p[kz::competition::RoundId];
        if (const auto printed = press(*pre, QStringLiteral("score sheet, preliminary"), scoreSheet, 1)) {
            const Printed &p = printed->front();
            // Every athlete with a result; as many marked 进决 as the final has.
            QStringList rows = missing(preRound, p, "h.KZ36 > 0");
            // Each qualifier's row bears the mark once, so the count must equal the final's rows:
            // with 8 athletes in the final, 7 or 9 marks fail.
            const qsizetype marks = squeezed(p.printer).count(QStringLiteral("进决"));
            if (marks != facts(finRound).rows)
                rows << QStringLiteral("%1 marked 进决, the final has %2").arg(marks).arg(facts(finRound).rows);
            day_.check(step, QStringLiteral("the preliminary's sheet: its athletes, the qualifiers marked"), rows);
        }
        if (const auto printed = press(*fin, QStringLiteral("score sheet, final"), scoreSheet, 1)) {
            const Printed &p = printed->front();
            QStringList rows = missing(finRound, p, "h.KZ31 > 0");
            const QString received = squeezed(p.received);
            // DISTINCT handles ties: with places 1, 2, 2, 4 the sheet is searched for 1, 2 and 4,
            // and no third place is expected. The closing 名 keeps place 1 from being found in
            // 第10名.
            for (const auto r : d_.query("SELECT DISTINCT KZ31 FROM DAKZ4 WHERE KZ34 = ? AND KZ35 = ? AND KZ31 > 0 ORDER BY KZ31",
                                         {finRound, day_.meet}))
                if (const QString place = QStringLiteral("第%1名").arg(r["KZ31"].toInt()); !received.contains(place))
                    rows << place + QStringLiteral(" not on the sheet");
            day_.check(step, QStringLiteral("the final's sheet: every placed athlete, every place"), rows);
        }
        // Set whether or not the sheets came out, so the certificates are still tried after a
        // failed score sheet.
        finalItem_ = fin;

        // A combined event with its scored athletes.
        for (const Item &item : all) {
            if (item.category != 2)
                continue;
            // For an item of the combined category, the round and combined ids from its parameters
            // select the totals in DAKZ19. Only totals above zero count as scored.
            const auto scored = d_.query("SELECT a.KZ51, t.KZ134 FROM DAKZ19 t JOIN DAKZ15 a ON a.KZ57 = t.KZ126 AND a.KZ53 = t.KZ125 "
                                         "WHERE t.KZ125 = ? AND t.KZ131 = ? AND t.KZ132 = ? AND t.KZ134 > 0 ORDER BY t.KZ134 DESC",
                                         {day_.meet, int(item.p[kz::competition::RoundId]), int(item.p[kz::competition::CombinedId])});
            // Too few scored athletes to check; go on to the next combined event.
            if (scored.size() < 2)
                continue;
            if (const auto printed = press(item, QStringLiteral("score sheet, combined event"), scoreSheet, 1)) {
                const Printed &p = printed->front();
                const QString page = squeezed(p.received);
                QStringList rows;
                for (const auto r : scored) {
                    if (!page.contains(squeezed(r["KZ51"].toText())))
                        rows << r["KZ51"].toText() + QStringLiteral(" not on the page");
                    if (!page.contains(QString::number(r["KZ134"].toInt())))
                        rows << QStringLiteral("total %1 of %2 not on the page the queue got").arg(r["KZ134"].toInt()).arg(r["KZ51"].toText());
                }
                day_.check(step, QStringLiteral("the combined event's sheet: every scored athlete with his total"), rows);
            }
            // One combined event is enough. The failure after the loop is reached only when no
            // event had two scored athletes.
            return;
        }
        day_.check(step, QStringLiteral("a combined event with scored athletes"), {QStringLiteral("none in the lists")});
    }

    // Two ticked winners of the final whose sheet was printed.
    void certificates()
    {
        if (!finalItem_)
            return;
        QStringList ticked;
        // Runs inside press(), on the window that press() opened, and notes whom it ticked so that
        // the certificates can be matched afterwards.
        const auto tickTwo = [&](cjinput &w) {
            // Row 0 is skipped as the heading. A row with text in column 7 counts as placed,
            // column 0 takes the tick, and column 11 gives the athlete's number.
            for (int row = 1; row < w.MSGrid1->rows() && ticked.size() < 2; ++row)
                if (!w.MSGrid1->textMatrix(row, 7).isEmpty()) {
                    w.MSGrid1->setTextMatrix(row, 0, QStringLiteral("√"));
                    ticked << w.MSGrid1->textMatrix(row, 11);
                }
            w.Command11_Click();
        };
        const auto printed = press(*finalItem_, QStringLiteral("certificates of two ticked winners"), tickTwo, 2);
        if (!printed)
            return;
        QStringList rows;
        // Certificate k must belong to the k-th ticked row, so this checks the order as well as
        // the names. It relies on press() giving the documents oldest first.
        for (int k = 0; k < 2 && k < ticked.size(); ++k) {
            const QString name = d_.query("SELECT KZ51 FROM DAKZ15 WHERE KZ57 = ? AND KZ53 = ?", {ticked[k].toInt(), day_.meet})
                                     .scalar()
                                     .toText();
            const QString text = squeezed((*printed)[std::size_t(k)].received);
            if (!text.contains(squeezed(name)) || !text.contains(QStringLiteral("奖状")))
                rows << QStringLiteral("certificate %1 is not %2's").arg(k + 1).arg(name);
        }
        if (ticked.size() != 2)
            rows << QStringLiteral("%1 placed rows to tick").arg(ticked.size());
        day_.check(step, QStringLiteral("a certificate for each ticked winner, in order"), rows);
    }

private:
    Day &day_;
    kz::db::Database &d_;
    kz::cupspdf::Queue &queue_;
    QString folder_;  // where --keep leaves the documents the queue got
    // Points into the vector passed to scoreSheets(); stays null when no preliminary with a final
    // was found, and then no certificates are printed.
    const Item *finalItem_ = nullptr;
    // Keyed by round id alone, which is enough because one object serves a single meet.
    std::map<int, RoundFacts> facts_;
};

}  // namespace

// Returns false only when the setup fails. A machine that cannot run the queue skips the step and
// returns true, and faults found on the sheets are recorded through day.check without changing the
// result.
bool printJobs(Day &day, const QString &workFolder)
{
    kz::cupspdf::Queue queue;
    switch (queue.start(workFolder)) {
    case kz::cupspdf::Queue::Started::Ready:
        break;
    case kz::cupspdf::Queue::Started::CannotRun:
        std::printf("6. print jobs skipped: %s\n", qPrintable(queue.reason()));
        return true;
    case kz::cupspdf::Queue::Started::Failed:
        day.check(step, QStringLiteral("the cups-pdf queue"), {queue.reason()});
        return false;
    }
    // The real helper beside the data file, as in the program folder; every
    // kind of job goes to the queue.
    const QString helper = Module1::apppath + QStringLiteral("/Velpa.dat");
    // QFile::link does not replace an existing file, so a helper left there by an earlier run has
    // to go first.
    QFile::remove(helper);
    if (!QFile::link(QStringLiteral(KZ_PROGRAM_DIR "/Velpa.dat"), helper)) {
        day.check(step, QStringLiteral("the helper in the program folder"), {helper});
        return false;
    }
    kz::printjob::plugIn();
    // The printer settings refer to a position in this list, so the queue must already be running
    // and be found in it by name.
    const qsizetype at = kz::print::printers().indexOf(queue.name());
    if (at < 0) {
        day.check(step, QStringLiteral("the queue among the printers"), kz::print::printers());
        return false;
    }
    {
        // The settings window's choices: the queue for all three kinds, one
        // copy of the check-in sheets, the first certificate template.
        namespace rows = kz::settingsrows;
        kz::db::Transaction t(day.d);
        for (const auto field : {rows::PrintField::CheckInPrinter, rows::PrintField::ResultPrinter, rows::PrintField::CertificatePrinter})
            rows::writePrintField(day.d, field, at + 1);
        rows::writePrintField(day.d, rows::PrintField::CheckInCopies, 1);
        rows::writePrintField(day.d, rows::PrintField::CertificateTemplate, 1);
        t.commit();
    }

    Printing printing(day, queue, workFolder);
    // Kept in a local that outlives the three calls below, for the pointer that scoreSheets()
    // leaves for certificates().
    const std::vector<Item> all = printing.items();
    printing.checkInSheets(all);
    printing.scoreSheets(all);
    printing.certificates();
    // Done last, when the PDFs of every job have been waited for and read.
    kz::cupspdf::endHelpers(Module1::apppath);
    return true;
}

}  // namespace meetday
