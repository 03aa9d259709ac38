// The steps every document shares: its paper, header and page numbers, the
// proofing setting, the save under a free name in the documents folder and
// the opening; and that a Cancel or a failure leaves no document behind.
#include "documents/frame.h"

#include "core/settingsrows.h"
#include "documentstest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace frame_test {
namespace {

using namespace documentstest;
using kz::documents::Frame;
using kz::documents::FrameSpec;
using kz::ui::Script;

class FrameTest : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        clearDocuments();
        input.db = &db();
        input.meet = 1;
        input.organiser = QStringLiteral("实验中学");
        input.meetName = QStringLiteral("秋季运动会");
        spec.documentWord = QStringLiteral("检录表");
        spec.pageNumbers = true;
        spec.savingStatus = QStringLiteral("输出完成,正在保存,请稍候......");
    }
    void TearDown() override
    {
        clearDocuments();
        DataFileTest::TearDown();
    }

    // A document with one line of text, saved.
    kz::task::DocumentOutput write(Script &script)
    {
        script << kz::ui::shell();
        Frame f(context, input, spec);
        f.append(QStringLiteral("内容\r\n"), QStringLiteral("宋体"), 12, false, kz::word::Align::Left);
        return shown(f.finish());
    }

    kz::task::DocumentInput input;
    FrameSpec spec;
    kz::task::QuietContext context;
};

TEST_F(FrameTest, PaperComesFromItsRowWithDefaultsForWhatIsMissing)
{
    using kz::settingsrows::PaperField;
    using kz::settingsrows::PaperOf;
    auto same = [](const kz::word::PageSetup &a, const kz::word::PageSetup &b) {
        return a.widthMm == b.widthMm && a.heightMm == b.heightMm && a.topMm == b.topMm &&
               a.bottomMm == b.bottomMm && a.leftMm == b.leftMm && a.rightMm == b.rightMm;
    };
    const kz::word::PageSetup defaults = kz::documents::defaultPaper();
    EXPECT_TRUE(same(defaults, {210, 294, 30, 30, 30, 30}));

    // Row 3 as the settings page writes it.
    for (auto [field, value] : {std::pair{PaperField::Width, 210}, {PaperField::Height, 297}, {PaperField::Top, 25},
                                {PaperField::Bottom, 20}, {PaperField::Left, 30}, {PaperField::Right, 20}})
        ASSERT_TRUE(kz::settingsrows::writePaperField(db(), PaperOf::Documents, field, value));
    EXPECT_TRUE(same(kz::documents::paperOf(db(), 3), {210, 297, 25, 20, 30, 20}));

    // An empty field and a 0 fall back, each on its own.
    db().exec(QStringLiteral("UPDATE DAKZ9 SET KZ13 = NULL, KZ16 = 0, KZ12 = '' WHERE KZ0 = 3"));
    EXPECT_TRUE(same(kz::documents::paperOf(db(), 3), {210, 294, 25, 20, 30, 20}));

    // No row at all.
    db().exec(QStringLiteral("DELETE FROM DAKZ9 WHERE KZ0 = 2"));
    EXPECT_TRUE(same(kz::documents::paperOf(db(), 2), defaults));
}

TEST_F(FrameTest, SavesUnderTheMeetNameAndOpensIt)
{
    // Without its paper row the document takes the defaults.
    db().exec(QStringLiteral("DELETE FROM DAKZ9 WHERE KZ0 = 3"));
    input.proofingOff = true;
    Script script;
    const auto first = write(script);
    const QString folder = Module2::documentsFolder();
    EXPECT_EQ(first.path, folder + QStringLiteral("/秋季运动会检录表.docx"));
    EXPECT_EQ(opened(script), QStringList{first.path});
    ASSERT_FALSE(context.statuses.isEmpty());
    EXPECT_EQ(context.statuses.back(), QStringLiteral("正在打开,请稍候......"));
    EXPECT_TRUE(context.statuses.contains(QStringLiteral("输出完成,正在保存,请稍候......")));

    // The header (organiser then meet name), page numbers and the
    // document's own proofing setting.
    EXPECT_TRUE(partText(first.path, "word/header1.xml").contains(QStringLiteral("实验中学秋季运动会")));
    EXPECT_FALSE(partText(first.path, "word/footer1.xml").isEmpty());
    const QString settings = partText(first.path, "word/settings.xml");
    EXPECT_TRUE(settings.contains(QStringLiteral("<w:hideSpellingErrors/>")));
    EXPECT_TRUE(settings.contains(QStringLiteral("<w:hideGrammaticalErrors/>")));
    const QString page = partText(first.path, "word/document.xml");
    // 210 x 294 mm, 30 mm margins: twentieths of a point.
    EXPECT_TRUE(page.contains(QStringLiteral("w:w=\"11906\""))) << page.right(400).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("w:top=\"1701\""))) << page.right(400).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("w:h=\"16668\""))) << page.right(400).toStdString();

    // The name is taken: 1, then 2.
    input.proofingOff = false;
    const auto second = write(script);
    const auto third = write(script);
    EXPECT_EQ(second.path, folder + QStringLiteral("/秋季运动会检录表1.docx"));
    EXPECT_EQ(third.path, folder + QStringLiteral("/秋季运动会检录表2.docx"));
    EXPECT_FALSE(partText(second.path, "word/settings.xml").contains(QStringLiteral("hideSpellingErrors")));
    EXPECT_TRUE(script.messages().isEmpty());
}

// A lock file left by a word processor that is gone takes its name: the
// document goes under the next free one, with no message.
TEST_F(FrameTest, AStaleLockFileTakesItsNameAndTheNextFreeOneIsUsed)
{
    const QString folder = Module2::documentsFolder();
    struct Case {
        const char *what;
        QStringList files;  // in the documents folder before the save
        QString saved;      // the name the document gets
    };
    const Case cases[] = {
        {"LibreOffice's lock", {QStringLiteral(".~lock.秋季运动会检录表.docx#")}, QStringLiteral("秋季运动会检录表1.docx")},
        {"Word's owner file", {QStringLiteral("~$运动会检录表.docx")}, QStringLiteral("秋季运动会检录表1.docx")},
        {"a document and the next name's lock",
         {QStringLiteral("秋季运动会检录表.docx"), QStringLiteral(".~lock.秋季运动会检录表1.docx#"),
          QStringLiteral("~$运动会检录表2.docx")},
         QStringLiteral("秋季运动会检录表3.docx")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearDocuments();
        for (const QString &f : c.files)
            ASSERT_TRUE(QFile(folder + '/' + f).open(QIODevice::WriteOnly));
        Script script;
        const auto out = write(script);
        EXPECT_EQ(out.path, folder + '/' + c.saved);
        EXPECT_EQ(opened(script), QStringList{out.path});
        EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
    }
}

// A save killed half-way (here by the file size limit, whose signal ends a
// process as a kill does) leaves its temporary file beside the documents; the
// next document's save removes it. What is not a killed save's stays: the
// file of a save still running (it holds its lock), and files of other names.
TEST_F(FrameTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    const QString folder = Module2::documentsFolder();
    const QString target = folder + QStringLiteral("/秋季运动会检录表.docx");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        struct rlimit small {512, 512};
        setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        kz::word::Document doc;
        for (int i = 0; i < 200; ++i)
            doc.insertAfter(QStringLiteral("第%1行：运动会检录表，内容足够长，每行都不同。\r\n").arg(i));
        try {
            doc.save(target);
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const QStringList left = documentFiles();
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_NE(left[0], QStringLiteral("秋季运动会检录表.docx"));

    // Beside it: a save that runs, and files that only look alike.
    const QString running = folder + QStringLiteral("/.~kzsave.Running123");
    const int held = ::open(QFile::encodeName(running).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const QStringList others{QStringLiteral(".~kzsave.short"), QStringLiteral("秋季运动会检录表.docx.backup"),
                             QStringLiteral(".~kzsave.Running123.docx"), QStringLiteral("~$其他文档.docx")};
    for (const QString &f : others)
        ASSERT_TRUE(QFile(folder + '/' + f).open(QIODevice::WriteOnly));

    Script script;
    const auto out = write(script);
    ::close(held);
    EXPECT_EQ(out.path, target);
    QStringList expected = others;
    expected << QStringLiteral(".~kzsave.Running123") << QStringLiteral("秋季运动会检录表.docx");
    expected.sort();
    QStringList files = documentFiles();
    files.sort();
    EXPECT_EQ(files, expected);
}

TEST_F(FrameTest, BookletFrameHasNoPageNumbers)
{
    spec.documentWord = QStringLiteral("秩序册");
    spec.pageNumbers = false;
    spec.paperRow = 2;
    Script script;
    const auto out = write(script);
    EXPECT_TRUE(out.path.endsWith(QStringLiteral("/秋季运动会秩序册.docx")));
    EXPECT_TRUE(partText(out.path, "word/footer1.xml").isEmpty());
}

TEST_F(FrameTest, CancelLeavesNoFileAndOpensNothing)
{
    Script script;
    context.cancelAfterPumps = 2;
    Frame f(context, input, spec);
    f.append(QStringLiteral("一\r\n"));
    EXPECT_TRUE(f.goOn());
    EXPECT_FALSE(f.goOn());
    EXPECT_EQ(f.state(), Frame::State::Cancelled);
    EXPECT_TRUE(shown(f.finish()).path.isEmpty());
    EXPECT_TRUE(documentFiles().isEmpty());
    EXPECT_TRUE(script.log().empty());
}

// Each way the save can fail: a message naming the file, no file, no
// opening and no "正在打开" status.
TEST_F(FrameTest, SaveFailuresAreNamedAndLeaveNothingBehind)
{
    const QString folder = Module2::documentsFolder();
    const QByteArray home = qgetenv("HOME");
    const QString blocker = kz::test::freshDir(QStringLiteral("blocked")) + QStringLiteral("/file");
    std::optional<FullDisk> full;
    struct Case {
        const char *what;
        std::function<void()> arrange;
        QString expected;  // a part of the message
    };
    const std::vector<Case> cases = {
        // (The tests may run as root, whom no permission stops: the folder
        // lies below a plain file instead.)
        {"folder cannot be made",
         [&] {
             QFile(blocker).open(QIODevice::WriteOnly);
             qputenv("HOME", (blocker + QStringLiteral("/home")).toUtf8());
         },
         blocker + QStringLiteral("/home/Documents")},
        {"every name taken",
         [&] {
             for (int i = 0; i <= 1000; ++i)
                 QFile(folder + QStringLiteral("/秋季运动会检录表") + (i ? QString::number(i) : QString()) +
                       QStringLiteral(".docx"))
                     .open(QIODevice::WriteOnly);
         },
         QStringLiteral("（秋季运动会检录表.docx 至 秋季运动会检录表1000.docx）")},
        {"disk full", [&] { full.emplace(); },
         QStringLiteral("“%1/秋季运动会检录表.docx”：磁盘已满。请腾出磁盘空间后再试。").arg(folder)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clearDocuments();
        context = {};
        c.arrange();
        const QStringList before = documentFiles();
        Script script;
        script << kz::ui::reply(kz::ui::Answer::Ok);
        Frame f(context, input, spec);
        f.append(QStringLiteral("内容\r\n"));
        const auto out = shown(f.finish());
        qputenv("HOME", home);
        full.reset();
        EXPECT_TRUE(out.path.isEmpty());
        EXPECT_EQ(f.state(), Frame::State::Failed);
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages()[0].contains(c.expected)) << script.messages()[0].toStdString();
        EXPECT_TRUE(opened(script).isEmpty());
        EXPECT_FALSE(context.statuses.contains(QStringLiteral("正在打开,请稍候......")));
        EXPECT_EQ(documentFiles(), before);
    }
}

}  // namespace
}  // namespace frame_test
