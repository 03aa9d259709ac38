#pragma once
// The fixture of the print tests that go the whole way: the competition
// window's print buttons on a fixture meet, the real Velpa.dat, LibreOffice,
// a CUPS queue with the cups-pdf printer, and the text of the PDF it writes.
//
// The queue (cupspdf.h) serves every suite of the program: made by the first
// suite, removed when the program's tests end. It skips only when no cupsd
// can run for it.

#include "competition/cjinput.h"
#include "cupspdf.h"
#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "heatsfixture.h"
#include "meetfixture.h"
#include "platform/print/print.h"
#include "platform/ui/ui.h"
#include "printjob/plugin.h"
#include "testenv.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>
#include <functional>

namespace kz::test {

class PrintToPdf : public kz::test::DataFileTest {
protected:
    // The server and queue serve every suite of the program: made by the
    // first suite, removed when the program's tests end (CupsForAllSuites).
    static void SetUpTestSuite()
    {
        if (prepared)
            return;
        prepared = true;
        queue = new kz::cupspdf::Queue;
        const kz::cupspdf::TestStart started = kz::cupspdf::startForTests(*queue, kz::test::freshDir(QStringLiteral("fonts")));
        skipReason = started.skipReason;
        setupFailure = started.setupFailure;
    }

public:
    static void removeQueueAndServer()
    {
        delete queue;
        queue = nullptr;
    }

protected:
    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << "Skipped: " << skipReason;
        if (!setupFailure.empty())
            FAIL() << setupFailure;
        DataFileTest::SetUp();
        // The real helper, from the program folder of the build.
        ASSERT_TRUE(QFile::link(kz::test::programDir() + "/Velpa.dat", folder + "/Velpa.dat"));
        kz::printjob::plugIn();
        buildMeet();
        // The check-in sheets go to our queue: its number in the printer list.
        const QStringList printers = kz::print::printers();
        const qsizetype at = printers.indexOf(queue->name());
        ASSERT_GE(at, 0) << printers.join(',').toStdString();
        // Every kind of job (check-in, score sheet, certificate) prints there.
        db().exec("UPDATE DAKZ9 SET KZ13 = ?, KZ14 = ?, KZ15 = ?, KZ12 = 1 WHERE KZ0 = 1",
                  {int(at + 1), int(at + 1), int(at + 1)});
    }
    void TearDown() override
    {
        endHelpers();
        kz::task::clearTasks();
        if (skipReason.empty() && setupFailure.empty())
            DataFileTest::TearDown();
    }

    // A helper of this test's program folder still running (one whose PDF
    // never came, stuck on its message box) would outlive the test and keep
    // the test runner waiting on its output.
    void endHelpers() const { kz::cupspdf::endHelpers(folder); }

    // Short names, as names are: a long one would wrap in its cell.
    static QString nameOf(int k)
    {
        const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许");
        const QString given = QStringLiteral("明亮强伟军平刚勇毅俊峰健涛斌杰磊鹏飞宇浩");
        return family[k % family.size()] + QStringLiteral("小") + given[k % given.size()];
    }

    virtual void buildMeet()
    {
        kz::test::MeetSetup setup;
        setup.events = {"100米", "800米", "跳远", "跳高", "4×100米接力"};
        setup.noPrelims = setup.events;
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}})};
        meet = kz::test::createMeet(setup);
        std::vector<int> men;
        {
            kz::db::Transaction t(db());
            for (const char *grade : {"初一", "初二"})
                for (int cls = 1; cls <= (QString(grade) == "初一" ? 3 : 2); ++cls)
                    for (int i = 1; i <= 4; ++i)
                        men.push_back(kz::test::addAthlete(meet, kz::test::gradeId(grade), cls, 1,
                                                           nameOf(int(men.size()))));
            const auto enterFirst = [&](const char *event, int count) {
                const int c = kz::test::competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), 1);
                for (int i = 0; i < count; ++i)
                    kz::test::enter(meet, men[std::size_t(i)], c);
            };
            enterFirst("100米", 11);
            enterFirst("800米", 6);
            enterFirst("跳远", 7);
            enterFirst("跳高", 5);
            enterFirst("4×100米接力", 8);
            kz::test::numberAthletes(meet);
            t.commit();
        }
        kz::test::placeAndDrawEveryRound(meet);
    }

    struct Printed {
        QString printer;   // the text of the PDF the printer wrote
        QString received;  // of the document the queue received
        QString printerPdf;   // a copy of the printer's PDF in the test's folder
        QString receivedPdf;  // the document the queue received (empty when the queue is not ours)
    };
    // Chooses an item of a category in a new competition window.
    static bool choose(cjinput &w, int category, const QString &item)
    {
        w.select(w.Combo2, category);
        int index = -1;
        for (int i = 0; i < w.Combo3->count(); ++i)
            if (w.Combo3->itemText(i) == item)
                index = i;
        EXPECT_GE(index, 0) << item.toStdString();
        if (index < 0)
            return false;
        w.select(w.Combo3, index);
        return true;
    }
    // Presses a print button (click) on an item and returns the texts of the
    // `count` documents printed, in the order they were printed, or fails.
    // With raw, the texts are in the order they were written (boxes of
    // text running downward read as written) rather than laid out.
    std::vector<Printed> press(int category, const QString &item, const std::function<void(cjinput &)> &click,
                               int count = 1, bool raw = false)
    {
        const QSet<QString> before = queue->pdfs();
        kz::ui::Script script;
        cjinput w;
        w.Form_Load();
        if (!choose(w, category, item))
            return {};
        const qint32 before_pid = Module1::printpid;
        QElapsedTimer timer;
        timer.start();
        click(w);
        EXPECT_EQ(script.messages(), QStringList{});
        const qint32 pid = Module1::printpid;
        EXPECT_GT(pid, 0);
        EXPECT_NE(pid, before_pid);
        // The helper runs on its own; wait for the printer's files.
        const QStringList pdfs = queue->waitForPdfs(before, count, 180000 + 30000 * count);
        if (pdfs.size() < count) {
            if (pid > 0)
                ::kill(pid, SIGKILL);  // a helper stuck on a message box
            ADD_FAILURE() << "only " << pdfs.size() << " of " << count << " PDFs from the printer for "
                          << item.toStdString() << "\n"
                          << queue->failure().toStdString();
            return {};
        }
        std::printf("%s: %d on paper after %lld ms\n", qPrintable(item), count, static_cast<long long>(timer.elapsed()));
        std::vector<Printed> printed;
        for (const QString &pdf : pdfs) {
            const QString text = kz::cupspdf::pdfText(pdf, raw);
            if (const QByteArray keep = qgetenv("KZ_KEEP_PRINTED"); !keep.isEmpty())
                QFile::copy(pdf, QString::fromUtf8(keep) + "/" + QFileInfo(pdf).fileName());
            const QString copy = folder + QStringLiteral("/printed-%1.pdf").arg(++printedCount);
            QFile::copy(pdf, copy);
            QFile::remove(pdf);
            printed.push_back({text, text, copy, QString()});
        }
        // The documents the queue received, when it is our own queue: the
        // newest `count` of them, oldest first.
        if (const QStringList sent = queue->received(count); !sent.isEmpty()) {
            EXPECT_EQ(sent.size(), count);
            for (int k = 0; k < count && k < sent.size(); ++k) {
                printed[std::size_t(k)].received = kz::cupspdf::pdfText(sent[k], raw);
                printed[std::size_t(k)].receivedPdf = sent[k];
            }
        }
        return printed;
    }
    // Presses 检录表 (决赛 set) on an item.
    Printed printItem(int category, const QString &item)
    {
        const auto printed = press(category, item, [](cjinput &w) {
            EXPECT_TRUE(w.Option2->isChecked());
            w.Command9_Click();
        });
        return printed.empty() ? Printed{} : printed.front();
    }

    // Bib and name of every athlete of a round, by heat.
    std::vector<std::pair<QString, QString>> athletesOf(const char *event)
    {
        std::vector<std::pair<QString, QString>> out;
        const int c = kz::test::competitionId(meet, QString::fromUtf8(event), QStringLiteral("初中"), 1);
        for (const auto r : db().query("SELECT DAKZ15.KZ50, DAKZ15.KZ51 FROM DAKZ4 JOIN DAKZ1 ON DAKZ1.KZ71 = DAKZ4.KZ34"
                                       " JOIN DAKZ15 ON DAKZ15.KZ57 = DAKZ4.KZ32 WHERE DAKZ1.KZ69 = ?"
                                       " ORDER BY DAKZ4.KZ30, DAKZ4.KZ37",
                                       {c}))
            out.emplace_back(r["KZ50"].toText(), r["KZ51"].toText());
        return out;
    }
    static void expectEveryone(const Printed &p, const std::vector<std::pair<QString, QString>> &athletes)
    {
        ASSERT_FALSE(athletes.empty());
        for (const auto &[bib, name] : athletes) {
            EXPECT_TRUE(p.printer.contains(name)) << name.toStdString() << "\n" << p.printer.toStdString();
            EXPECT_TRUE(p.received.contains(name)) << name.toStdString();
            EXPECT_TRUE(p.received.contains(bib)) << bib.toStdString() << "\n" << p.received.toStdString();
        }
    }
    static QString squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s+"))); }

    // Whether a text of the first page of a PDF, as the page is shown (turned
    // where it is turned), runs down along the page's right edge: where the
    // top line of a sheet laid out turned stands when the sheet is read after
    // a quarter turn anticlockwise (its right edge at the top).
    static bool runsDownTheRightEdge(const QString &pdf, const QString &text)
    {
        const kz::test::PageWords page = kz::test::pdfWordBoxes(pdf, 1);
        if (page.width <= 0) {
            ADD_FAILURE() << pdf.toStdString() << ": no page size";
            return false;
        }
        for (const kz::test::WordBox &word : page.words)
            if (word.text.contains(text))
                return word.left > page.width * 0.75 && word.bottom - word.top > 2 * (word.right - word.left);
        QStringList words;
        for (const kz::test::WordBox &word : page.words)
            words << word.text;
        ADD_FAILURE() << "no " << text.toStdString() << " in " << pdf.toStdString() << "\n"
                      << words.join(' ').toStdString();
        return false;
    }

    int meet = 0;
    int printedCount = 0;
    static inline std::string skipReason;
    static inline std::string setupFailure;
    static inline bool prepared = false;
    static inline kz::cupspdf::Queue *queue = nullptr;
};

// Removes the queue and stops the server once all suites have run.
class CupsForAllSuites : public ::testing::Environment {
public:
    void TearDown() override { PrintToPdf::removeQueueAndServer(); }
};
inline ::testing::Environment *const cupsForAllSuites = ::testing::AddGlobalTestEnvironment(new CupsForAllSuites);

}  // namespace kz::test
