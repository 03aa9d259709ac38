// The web registration package: the folder "Webbm" built from a fake program
// folder into a private folder, its database data.asp read back with SQLite,
// and the refusals and failures of the builder.
#include "registration/baoming.h"
#include "registration/webpackage.h"

#include "core/meetstore.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "meetfixture.h"
#include "platform/ui/ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace webpackage_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;
using kz::ui::Shown;
namespace reg = kz::registration;

const QString noMeetData = QStringLiteral("未发现运动会数据");
const QString missingFiles = QStringLiteral("系统文件损失，请重新安装本软件！");
const QString webbmExists = QStringLiteral("该位置已经存在Web报名文件！");
const QString doneText = QStringLiteral("已经成功生成WEB网页电子报名文件！\n"
                                        "请将“Webbm”文件夹复制到网站根目录。然后在网站服务器上运行该文件夹内的"
                                        "“安装运动会报名”程序。");
const QStringList packageNames = {"kavora.dll", "index.asp",  "default.asp",       "simplexed-main.css",
                                  "webhelp.htm", "data.asp", "安装运动会报名.EXE"};

using kz::test::readAll;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

// Every row of a table in stored order, columns joined by "|", Null as "∅".
QStringList rowsOf(kz::db::Database &d, const char *table)
{
    QStringList out;
    const auto r = d.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table)));
    for (const auto row : r) {
        QStringList cells;
        for (int c = 0; c < row.columnCount(); ++c)
            cells << (row.at(c).isNull() ? QStringLiteral("∅") : row.at(c).toText());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The package's tables, the administrator's password blanked (it differs
// from build to build).
QStringList tablesOf(const QString &dataAsp)
{
    kz::db::Database p = kz::db::Database::openReadOnly(dataAsp);
    QStringList out;
    for (const char *t : {"WebKZ12", "WebKZ22", "WebKZ33", "WebKZ44", "WebKZ55"})
        for (const QString &row : rowsOf(p, t))
            out << QLatin1String(t) + QLatin1Char(':') +
                       (row.startsWith(QStringLiteral("1|admin|")) ? QStringLiteral("1|admin|*") : row);
    return out;
}

// A meet with the cases the event lists must get right: a grade group of
// two grades with a combined event whose component 100米 is also chosen on
// its own, a team and a mixed team (filed under the men's group); and a
// grade group of one one-class grade that has no men's group.
class WebPackage : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        kz::test::MeetSetup setup;
        setup.events = {"100米", "跳高", "跳远", "4×100米接力", "迎面接力", "五项全能"};
        kz::test::GroupSetup primary("小学", {{"五年级", "五", 1}});
        primary.men = false;
        primary.events = {"100米", "跳远", "4×100米接力"};
        primary.perClass = 5;
        primary.perAthlete = 1;
        primary.perEvent = 2;
        primary.combined = 3;
        kz::test::GroupSetup middle("初中", {{"初一", "初一", 3}, {"初二", "初二", 2}});
        middle.perClass = 6;
        middle.perAthlete = 2;
        middle.perEvent = 3;
        middle.combined = 4;
        setup.groups = {primary, middle};
        meet = kz::test::createMeet(setup);
        Module1::loadydh();
        ASSERT_EQ(Module1::ydhid, meet);

        // The program folder: our files 4 to 6 as the build ships them, the
        // web site's own 1, 2, 3 and 7 as stand-ins.
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("kzfile")));
        for (const char *n : {"4", "5", "6"}) {
            const QString shipped = kz::test::programDir() + QStringLiteral("/kzfile/") + QLatin1String(n);
            ASSERT_TRUE(QFileInfo(shipped).isFile()) << shipped.toStdString();
            ASSERT_TRUE(QFile::copy(shipped, source(n)));
        }
        for (const char *n : {"1", "2", "3", "7"})
            writeFile(source(n), QByteArray("site file ") + n);
        chosen = kz::test::freshDir(QStringLiteral("chosen"));
    }

    QString source(const char *n) const { return folder + QStringLiteral("/kzfile/") + QLatin1String(n); }

    std::unique_ptr<baoming> open()
    {
        auto w = std::make_unique<baoming>();
        w->findServer = [] { return kz::ipc::FoundServer{}; };
        w->Form_Load();
        return w;
    }

    // Builds into `into`, answering the folder dialog and the closing
    // messages; returns the administrator's password from the second one.
    QString build(const QString &into)
    {
        Script s;
        s << kz::ui::file(into) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
        open()->Command1_Click(6);
        EXPECT_EQ(s.pending(), 0u);
        const QStringList shown = s.messages();
        if (shown.size() != 2 || shown[0] != doneText) {
            ADD_FAILURE() << shown.join(" / ").toStdString();
            return QString();
        }
        static const QRegularExpression closing(
            QStringLiteral("^班级用户密码均为“3517”，管理员密码为“([^”]*)”，建议马上修改管理员密码！$"));
        const auto m = closing.match(shown[1]);
        EXPECT_TRUE(m.hasMatch()) << shown[1].toStdString();
        return m.captured(1);
    }

    // Runs command 6 expecting one message box after the folder dialog
    // (answered with `into`); returns the messages shown.
    QStringList refused(const QString &into)
    {
        Script s;
        s << kz::ui::file(into) << kz::ui::reply(Answer::Ok);
        open()->Command1_Click(6);
        EXPECT_EQ(s.pending(), 0u);
        return s.messages();
    }

    bool webbmAt(const QString &dir) const { return QFileInfo(dir + QStringLiteral("/Webbm")).exists(); }

    int meet = 0;
    QString chosen;
};

// --- a build and what data.asp holds -----------------------------------------------

TEST_F(WebPackage, BuildsTheFolderAndFillsItsDatabaseFromTheMeet)
{
    const QString admin = build(chosen);
    const QString pkg = chosen + QStringLiteral("/Webbm");

    // The seven files under their names, copied unchanged but data.asp.
    QStringList names = QDir(pkg).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    QStringList expected = packageNames;
    expected.sort();
    EXPECT_EQ(names, expected) << "no log beside data.asp either";
    for (int i : {0, 1, 2, 3, 4, 6})
        EXPECT_EQ(readAll(pkg + '/' + packageNames[i]), readAll(source(QByteArray::number(i + 1).constData())))
            << packageNames[i].toStdString();

    // The administrator: a random password of unambiguous letters and digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-HJ-NP-Za-hjkmnp-z2-9]{8,}$")).match(admin).hasMatch())
        << admin.toStdString();

    kz::db::Database p = kz::db::Database::openReadOnly(pkg + QStringLiteral("/data.asp"));
    // Events chosen in the wizard, in stored order, with their entry form;
    // the components 800米 and 铅球 that came only with 五项全能 are left out.
    EXPECT_EQ(rowsOf(p, "WebKZ55"), (QStringList{"100米|1", "4×100米接力|2", "迎面接力|3", "跳高|1", "跳远|1",
                                                 "五项全能|0"}));
    // Grades in the class list's order, each once with its group's limits
    // (每人, 每组, 每项, 全能) and lists: individual events field before
    // track, 100米 on its own and 五项全能 once for five components, then
    // teams, then the mixed team, which the women's list takes from the
    // men's group. 小学 has no men's group: an empty men's list and no mixed
    // team for the women.
    const QString middle = QStringLiteral("跳高;跳远;100米;五项全能;4×100米接力;迎面接力;");
    EXPECT_EQ(rowsOf(p, "WebKZ44"),
              (QStringList{"1|五年级|五|1|1|5|2|3||跳远;100米;4×100米接力;|小学|班",
                           "2|初一|初一|3|2|6|3|4|" + middle + "|" + middle + "|初中|班",
                           "3|初二|初二|2|2|6|3|4|" + middle + "|" + middle + "|初中|班"}));
    // The administrator, then every class of every grade in that order,
    // numbered also in a grade of one class.
    EXPECT_EQ(rowsOf(p, "WebKZ22"),
              (QStringList{"1|admin|" + admin + "|∅|∅", "0|五年级(1)班|3517|五年级|1", "0|初一(1)班|3517|初一|1",
                           "0|初一(2)班|3517|初一|2", "0|初一(3)班|3517|初一|3", "0|初二(1)班|3517|初二|1",
                           "0|初二(2)班|3517|初二|2"}));
    EXPECT_EQ(rowsOf(p, "WebKZ12"), (QStringList{"测试运动会|实验中学|2026-10-11|0|1"}));
    EXPECT_TRUE(rowsOf(p, "WebKZ33").isEmpty());
    // Typed as the schema says: numbers stay numbers, lists and limits text.
    EXPECT_EQ(p.query("SELECT typeof(QW31) || typeof(QW34) || typeof(QW35) FROM WebKZ44 ORDER BY rowid LIMIT 1")
                  .scalar()
                  .toText(),
              "integertexttext");
    EXPECT_EQ(p.query("SELECT typeof(QW11) || typeof(QW15) FROM WebKZ22 ORDER BY rowid LIMIT 1 OFFSET 1")
                  .scalar()
                  .toText(),
              "integerinteger");
    // A file that stands alone when copied to a web server.
    EXPECT_EQ(p.query("PRAGMA journal_mode").scalar().toText().toLower(), "delete");

    // The program's own connection never left the data file.
    EXPECT_EQ(Module1::db().path(), Module1::dbpath);
    EXPECT_TRUE(Module1::db().hasTable("DAKZ7"));
}

// The package holds the administrator's password: the folder and data.asp
// are the user's alone, whatever the umask.
TEST_F(WebPackage, ThePackageFolderAndItsDatabaseAreTheUsersAlone)
{
    const mode_t old = ::umask(022);
    build(chosen);
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(chosen + "/Webbm").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(chosen + "/Webbm/data.asp").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// "Webbm" appears in one rename once it is complete, so a build stopped at
// any moment leaves no "Webbm" to refuse the next try. The folder it was
// built in is gone too.
TEST_F(WebPackage, TheFinishedPackageAppearsInOneRename)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(chosen).constData(), IN_CREATE | IN_MOVED_TO), 0);
    build(chosen);
    QStringList created, movedIn;
    for (const auto &[mask, name] : kz::test::inotifyEvents(watch))
        (mask & IN_CREATE ? created : movedIn) << name;
    ::close(watch);
    EXPECT_FALSE(created.contains("Webbm")) << created.join(' ').toStdString();
    EXPECT_EQ(movedIn, QStringList{"Webbm"});
    EXPECT_EQ(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Webbm"});

    // What a stopped build leaves (its own hidden folder) is in nobody's way.
    const QString other = kz::test::freshDir("stopped");
    ASSERT_TRUE(QDir().mkdir(other + "/.Webbm.1-00000000.tmp"));
    EXPECT_FALSE(build(other).isEmpty());
    EXPECT_TRUE(webbmAt(other));
}

// A "Webbm" that appears while the package is built is left alone, and the
// build's own folder is removed.
TEST_F(WebPackage, AWebbmThatAppearsMeanwhileIsNeverReplaced)
{
    for (const bool asFolder : {true, false}) {
        SCOPED_TRACE(asFolder ? "an empty folder" : "a file");
        const QString dir = kz::test::freshDir("meanwhile");
        const reg::FolderBuild made = reg::makePackageFolder(folder, dir);
        ASSERT_EQ(made.result, reg::FolderResult::Done);
        EXPECT_TRUE(QFileInfo(reg::stagedDatabase(made)).isFile());
        if (asFolder)
            ASSERT_TRUE(QDir().mkdir(made.folder));
        else
            writeFile(made.folder, "theirs");
        EXPECT_EQ(reg::publishPackageFolder(made), reg::PublishResult::Exists);
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Webbm"});
        if (asFolder)
            EXPECT_TRUE(QDir(made.folder).isEmpty());
        else
            EXPECT_EQ(readAll(made.folder), "theirs");
    }
}

TEST_F(WebPackage, AccountsTakeTheDefaultClassPasswordSetting)
{
    db().exec("UPDATE DAKZ9 SET KZ12 = ? WHERE KZ0 = 4", {8642});
    Script s;
    s << kz::ui::file(chosen) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    open()->Command1_Click(6);
    ASSERT_EQ(s.messages().size(), 2);
    EXPECT_TRUE(s.messages()[1].startsWith("班级用户密码均为“8642”，管理员密码为“")) << s.messages()[1].toStdString();

    kz::db::Database p = kz::db::Database::openReadOnly(chosen + "/Webbm/data.asp");
    EXPECT_EQ(p.query("SELECT count(*) FROM WebKZ22 WHERE QW11 = 0 AND QW13 = ?", {"8642"}).scalar().toInt(), 6);
    EXPECT_EQ(p.query("SELECT count(*) FROM WebKZ22 WHERE QW13 = ?", {"8642"}).scalar().toInt(), 6)
        << "the administrator has a password of his own";
}

TEST_F(WebPackage, ADatabaseSourceWithRowsIsEmptiedFirst)
{
    // A used data.asp put back as file 6: none of its rows survive.
    {
        kz::db::Database used = kz::db::Database::open(source("6"));
        used.exec("INSERT INTO WebKZ12(QW1, QW4, QW5) VALUES(?, 0, 1)", {"旧运动会"});
        used.exec("INSERT INTO WebKZ22(QW11, QW12, QW13) VALUES(0, ?, ?)", {"旧班", "1"});
        used.exec("INSERT INTO WebKZ33(QW21, QW22, QW23, QW24, QW25) VALUES(?, 1, ?, ?, '')",
                  {"旧年级", "王老师", "甲|100米;%"});
        used.exec("INSERT INTO WebKZ44(QW31, QW32) VALUES(9, ?)", {"旧年级"});
        used.exec("INSERT INTO WebKZ55(QW51, QW52) VALUES(?, '1')", {"旧项目"});
        used.query("PRAGMA journal_mode=DELETE");
    }
    build(chosen);
    const QString all = tablesOf(chosen + "/Webbm/data.asp").join('\n');
    EXPECT_FALSE(all.contains("旧")) << all.toStdString();
    EXPECT_FALSE(all.contains("WebKZ33:"));
    EXPECT_TRUE(all.contains("WebKZ12:测试运动会"));
}

TEST_F(WebPackage, ASecondBuildIntoAnotherFolderWritesTheSameTables)
{
    const QString other = kz::test::freshDir("other");
    const QString first = build(chosen);
    const QString second = build(other);
    EXPECT_NE(first, second) << "every build draws a new administrator password";
    const QStringList a = tablesOf(chosen + "/Webbm/data.asp");
    EXPECT_EQ(a, tablesOf(other + "/Webbm/data.asp"));
    EXPECT_FALSE(a.filter("WebKZ33:").size());
    EXPECT_EQ(QDir(other + "/Webbm").entryList(QDir::Files).size(), 7);
}

TEST_F(WebPackage, AClosedMeetIsBuiltToo)
{
    db().exec("UPDATE DAKZ7 SET KZ23 = 1 WHERE KZ20 = ?", {meet});
    Module1::loadydh();
    ASSERT_TRUE(Module1::ydhclosed);
    EXPECT_FALSE(build(chosen).isEmpty());
}

TEST(WebPackageFolder, WebbmFollowsTheChosenFolderWithOneSeparator)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"/", "/Webbm"},
        {"/home/lehrer", "/home/lehrer/Webbm"},
        {"/home/lehrer/", "/home/lehrer/Webbm"},
        {"/tmp/运动会 2026", "/tmp/运动会 2026/Webbm"},
    };
    for (const auto &[chosen, folder] : cases)
        EXPECT_EQ(reg::packageFolder(chosen), folder) << chosen.toStdString();
}

// --- event lists of other meets ----------------------------------------------------

TEST(WebPackageLists, EventListsFollowTheOrderingRules)
{
    kz::test::useFreshDataFile(kz::test::freshDir("lists"));
    struct Case {
        const char *what;
        QStringList events;
        QString men;
        QString women;
    };
    const std::vector<Case> cases = {
        {"no combined event: no component row, no combined name",
         {"100米", "跳远", "4×100米接力", "迎面接力"},
         "跳远;100米;4×100米接力;迎面接力;",
         "跳远;100米;4×100米接力;迎面接力;"},
        {"two combined events, each named once, by meet-event id",
         {"60米", "跳远", "4×400米接力", "三项全能", "五项全能"},
         "跳远;60米;三项全能;五项全能;4×400米接力;",
         "跳远;60米;三项全能;五项全能;4×400米接力;"},
        {"only a combined event",
         {"五项全能"},
         "五项全能;",
         "五项全能;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kz::test::MeetSetup setup;
        setup.events = c.events;
        setup.groups = {kz::test::GroupSetup("初中", {{"初一", "初一", 2}, {"初二", "初二", 1}})};
        const int meet = kz::test::createMeet(setup);
        const reg::MeetRead read = reg::readWebMeet(Module1::db(), meet);
        ASSERT_EQ(read.result, reg::ReadResult::Done);
        ASSERT_EQ(read.meet.grades.size(), 2u);
        for (const auto &g : read.meet.grades) {
            EXPECT_EQ(g.menEvents, c.men) << g.name.toStdString();
            EXPECT_EQ(g.womenEvents, c.women) << g.name.toStdString();
        }
        const auto direct = reg::eventLists(Module1::db(), meet, "初中", kz::meetstore::combinedEvents(Module1::db(), meet));
        EXPECT_EQ(direct.men, c.men);
    }
    Module1::closeDb();
}

// --- refusals ------------------------------------------------------------------------

// The message names every missing file and what it becomes in the
// package; the web site's own files (1, 2, 3, 7) come with no install of
// this program, and the message says so instead of leaving a reinstall as
// the only advice.
TEST_F(WebPackage, AMissingSourceFileRefusesBeforeTheDialogNamingIt)
{
    const QString siteNote =
        QStringLiteral("，属于学校网站的报名程序，重新安装本软件不会带来此文件，请从网站的报名程序中复制到此处）");
    for (const char *n : {"1", "2", "3", "4", "5", "6", "7"}) {
        SCOPED_TRACE(n);
        const QString path = source(n);
        const QByteArray content = readAll(path);
        const QString name = packageNames[QByteArray(n).toInt() - 1];
        const bool site = QByteArray("1237").contains(n);
        const QString expected = missingFiles + "\n缺少以下文件：\n" + path + "（Web报名文件中的“" + name + "”" +
                                 (site ? siteNote : QStringLiteral("）"));
        ASSERT_TRUE(QFile::remove(path));
        {
            Script s;
            s << kz::ui::reply(Answer::Ok);
            open()->Command1_Click(6);
            ASSERT_EQ(s.log().size(), 1u) << "no folder dialog";
            EXPECT_EQ(s.log()[0].kind, Shown::Kind::Message);
            EXPECT_EQ(s.log()[0].text, expected);
        }
        // A folder by the file's name is no file either.
        ASSERT_TRUE(QDir().mkdir(path));
        {
            Script s;
            s << kz::ui::reply(Answer::Ok);
            open()->Command1_Click(6);
            EXPECT_EQ(s.messages(), QStringList{expected});
            EXPECT_EQ(s.log().size(), 1u);
        }
        ASSERT_TRUE(QDir().rmdir(path));
        writeFile(path, content);
    }

    // Several missing: each on a line of its own, in their order.
    for (const char *n : {"7", "1", "5"})
        ASSERT_TRUE(QFile::remove(source(n)));
    Script s;
    s << kz::ui::reply(Answer::Ok);
    open()->Command1_Click(6);
    EXPECT_EQ(s.messages(), QStringList{missingFiles + "\n缺少以下文件：\n" + source("1") + "（Web报名文件中的“kavora.dll”" +
                                        siteNote + "\n" + source("5") + "（Web报名文件中的“webhelp.htm”）\n" +
                                        source("7") + "（Web报名文件中的“安装运动会报名.EXE”" + siteNote});
    EXPECT_TRUE(QDir(chosen).isEmpty());
}

TEST_F(WebPackage, AWebbmAlreadyThereIsLeftAsItIs)
{
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const QString &p) {
             QDir().mkdir(p);
             writeFile(p + "/index.asp", "old");
         }},
        {"a file", [](const QString &p) { writeFile(p, "old"); }},
        {"a link to nowhere", [](const QString &p) { QFile::link(p + "-gone", p); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = kz::test::freshDir("taken");
        const QString webbm = dir + "/Webbm";
        c.make(webbm);
        const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        EXPECT_EQ(refused(dir), QStringList{webbmExists});
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        if (QFileInfo(webbm).isDir()) {
            EXPECT_EQ(QDir(webbm).entryList(QDir::Files), QStringList{"index.asp"});
        } else if (QFileInfo(webbm).isFile()) {
            EXPECT_EQ(readAll(webbm), "old");
        }
    }
}

TEST_F(WebPackage, ACancelledDialogEndsSilently)
{
    Script s;
    s << kz::ui::fileCancel(Shown::Kind::Folder);
    open()->Command1_Click(6);
    ASSERT_EQ(s.log().size(), 1u);
    EXPECT_EQ(s.log()[0].kind, Shown::Kind::Folder);
    EXPECT_EQ(s.log()[0].text, "请指定存放报名表的文件夹....");
}

TEST_F(WebPackage, NoMeetDataLeavesNothingAndARetryWorks)
{
    struct Case {
        const char *what;
        std::function<void()> spoil;
        std::function<void()> mend;
    };
    const std::vector<Case> cases = {
        {"the meet has no event of its own",
         [&] { db().exec("UPDATE DAKZ2 SET KZ137 = KZ137 + 10 WHERE KZ44 = ?", {meet}); },
         [&] { db().exec("UPDATE DAKZ2 SET KZ137 = KZ137 - 10 WHERE KZ44 = ?", {meet}); }},
        {"the meet's row is missing",
         [&] { db().exec("UPDATE DAKZ7 SET KZ20 = KZ20 + 100 WHERE KZ20 = ?", {meet}); },
         [&] { db().exec("UPDATE DAKZ7 SET KZ20 = KZ20 - 100 WHERE KZ20 = ?", {meet + 100}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = kz::test::freshDir("nodata");
        c.spoil();
        EXPECT_EQ(refused(dir), QStringList{noMeetData});
        EXPECT_FALSE(webbmAt(dir));
        c.mend();
        EXPECT_FALSE(build(dir).isEmpty());
        EXPECT_TRUE(webbmAt(dir));
    }
}

TEST_F(WebPackage, AMissingClassPasswordSettingBuildsNothing)
{
    db().exec("UPDATE DAKZ9 SET KZ12 = NULL WHERE KZ0 = 4");
    EXPECT_EQ(refused(chosen), QStringList{kz::meetstore::missingPasswordText()});
    EXPECT_FALSE(webbmAt(chosen));
}

// --- failures of the file system and of data.asp ----------------------------------------

TEST_F(WebPackage, ADamagedDatabaseSourceRemovesTheHalfMadeFolder)
{
    const QByteArray good = readAll(source("6"));
    writeFile(source("6"), "not a database");
    EXPECT_EQ(refused(chosen), QStringList{"写入Web报名数据库“" + chosen +
                                           "/Webbm/data.asp”时出错，未能生成Web报名文件，请检查磁盘空间和写入权限后重试。"});
    EXPECT_FALSE(webbmAt(chosen));

    // A data.asp without the site's tables fails the same way.
    QFile::remove(source("6"));
    kz::db::Database::open(source("6"), true).execScript("CREATE TABLE WebKZ12 (QW1 TEXT)");
    EXPECT_EQ(refused(chosen).size(), 1);
    EXPECT_FALSE(webbmAt(chosen));

    QFile::remove(source("6"));
    writeFile(source("6"), good);
    EXPECT_FALSE(build(chosen).isEmpty());
}

TEST_F(WebPackage, AFolderThatCannotBeMadeIsReported)
{
    const QString gone = chosen + "/gone";
    EXPECT_EQ(refused(gone),
              QStringList{"无法创建文件夹“" + gone + "/Webbm”，未能生成Web报名文件，请检查该位置是否允许写入。"});
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(WebPackage, AFailedCopyRemovesTheHalfMadeFolder)
{
    // A place so deep that the folder the package is built in (".Webbm.",
    // the process id, "-", eight hex digits, ".tmp") and the short names fit
    // the system's path limit (4095 bytes) but "安装运动会报名.EXE" does not:
    // the last copy fails after six files are in the new folder (also for
    // root).
    const int stagingName = 20 + static_cast<int>(QString::number(QCoreApplication::applicationPid()).size());
    const int stagingLength = 4072;
    QString deep = chosen;
    while (stagingLength - stagingName - 1 - deep.size() > 250)
        deep += '/' + QString(200, 'd');
    deep += '/' + QString(stagingLength - stagingName - 1 - deep.size() - 1, 'e');
    ASSERT_EQ(deep.toUtf8().size() + 1 + stagingName, stagingLength);
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_LT(stagingLength + QByteArray("/simplexed-main.css").size(), 4096);
    ASSERT_GT(stagingLength + QString("/安装运动会报名.EXE").toUtf8().size(), 4095);

    EXPECT_EQ(refused(deep), QStringList{"复制文件“" + deep +
                                         "/Webbm/安装运动会报名.EXE”时出错，未能生成Web报名文件，请检查磁盘空间和写入权限后重试。"});
    EXPECT_FALSE(webbmAt(deep));
    EXPECT_TRUE(QDir(deep).isEmpty());
}

// --- the shipped data.asp ------------------------------------------------------------------

TEST(WebPackageShipped, DataAspHasTheFiveTablesAndNoRows)
{
    const QString path = kz::test::programDir() + "/kzfile/6";
    kz::db::Database d = kz::db::Database::openReadOnly(path);
    QStringList tables;
    for (const auto &t : d.schema()) {
        QStringList cols;
        for (const auto &c : t.columns)
            cols << c.name + ' ' + c.type;
        tables << t.name + '(' + cols.join(", ") + ')';
        EXPECT_EQ(d.query(QStringLiteral("SELECT count(*) FROM %1").arg(t.name)).scalar().toInt(), 0) << t.name.toStdString();
    }
    tables.sort();
    EXPECT_EQ(tables,
              (QStringList{"WebKZ12(QW1 TEXT, QW2 TEXT, QW3 TEXT, QW4 INTEGER, QW5 INTEGER)",
                           "WebKZ22(QW11 INTEGER, QW12 TEXT, QW13 TEXT, QW14 TEXT, QW15 INTEGER)",
                           "WebKZ33(QW21 TEXT, QW22 INTEGER, QW23 TEXT, QW24 TEXT, QW25 TEXT)",
                           "WebKZ44(QW31 INTEGER, QW32 TEXT, QW33 TEXT, QW34 TEXT, QW35 TEXT, QW36 TEXT, QW37 TEXT, "
                           "QW38 TEXT, QW39 TEXT, QW40 TEXT, QW41 TEXT, QW42 TEXT)",
                           "WebKZ55(QW51 TEXT, QW52 TEXT)"}));
    EXPECT_EQ(d.query("PRAGMA journal_mode").scalar().toText().toLower(), "delete");
}

}  // namespace
}  // namespace webpackage_test
