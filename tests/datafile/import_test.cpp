// Bringing a backup back over the data file: only a whole data file of ours
// is taken, the safety copy holds what another program committed, that
// program is told to quit (another program folder's server is not) and its
// log is never deleted, the automatic backup itself can be brought back, and
// the data file is replaced by one rename.
#include "datafixture.h"
#include "desktop/globals.h"
#include "desktop/importdata.h"
#include "desktop/meet.h"
#include "diskfault.h"
#include "fakewebserver.h"
#include "otherprogram.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <sys/inotify.h>
#include <unistd.h>

namespace import_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;

using kz::test::readAll;

QStringList meets(const QString &path)
{
    QStringList out;
    kz::db::Database d = kz::db::Database::openReadOnly(path);
    for (const auto row : d.query("SELECT KZ22 FROM DAKZ7 ORDER BY KZ20"))
        out << row["KZ22"].toText();
    return out;
}

class ImportTest : public kz::test::DataFileTest {
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        backups = kz::test::freshDir("bk");
        autobk = folder + "/autobk.kzbk";
    }
    void addMeet(int id, const QString &name)
    {
        db().exec("INSERT INTO DAKZ7(KZ20, KZ22, KZ23) VALUES(?, ?, 0)", {id, name});
    }
    // A backup of the data file with one meet of that name.
    QString backupWith(const QString &name)
    {
        const QString path = backups + "/" + name + ".kzbk";
        db().exec("DELETE FROM DAKZ7");
        addMeet(1, name);
        db().backupTo(path);
        db().exec("DELETE FROM DAKZ7");
        return path;
    }
    // The data file settled on the disk, as a copy of it would be.
    QByteArray settled()
    {
        Module1::closeDb();
        const QByteArray bytes = readAll(Module1::dbpath);
        Module1::binddb();
        return bytes;
    }
    QString backups, autobk;
};

// The chosen file is read and checked before anything happens: every table
// and column of ours and nothing else in its schema, SQLite's integrity
// check and the version.
TEST_F(ImportTest, RefusesAFileThatIsNotAWholeDataFileOfOurs)
{
    struct Case {
        const char *what;
        std::function<void(kz::db::Database &)> how;
        bool garble = false;
    };
    const std::vector<Case> cases{
        {"a column missing", [](kz::db::Database &d) { d.exec("ALTER TABLE DAKZ15 DROP COLUMN KZ50"); }},
        {"a column more", [](kz::db::Database &d) { d.exec("ALTER TABLE DAKZ7 ADD COLUMN KZ999 TEXT"); }},
        {"a column renamed", [](kz::db::Database &d) { d.exec("ALTER TABLE DAKZ7 RENAME COLUMN KZ22 TO KZ222"); }},
        {"a column of another type",
         [](kz::db::Database &d) { d.execScript("DROP TABLE DAKZ3; CREATE TABLE DAKZ3(KZ82 TEXT, KZ83 INTEGER, KZ84 INTEGER)"); }},
        {"a table missing", [](kz::db::Database &d) { d.exec("DROP TABLE DAKZ20"); }},
        // Whatever our schema lacks: a crafted file could delete every meet
        // at the next draw.
        {"a trigger",
         [](kz::db::Database &d) {
             d.execScript("CREATE TRIGGER wipe AFTER INSERT ON DAKZ4 BEGIN DELETE FROM DAKZ7; END");
         }},
        {"a view", [](kz::db::Database &d) { d.execScript("CREATE VIEW meets AS SELECT KZ22 FROM DAKZ7"); }},
        {"an index of its own", [](kz::db::Database &d) { d.execScript("CREATE INDEX mine ON DAKZ7 (KZ22)"); }},
        {"a table of its own", [](kz::db::Database &d) { d.execScript("CREATE TABLE mine(x)"); }},
        {"a table of ours that replaces rows",
         [](kz::db::Database &d) {
             const QString sql = d.query("SELECT sql FROM sqlite_master WHERE name = 'DAKZ7'").scalar().toText();
             d.execScript("DROP TABLE DAKZ7; " + sql.left(sql.lastIndexOf(')')) +
                          ", UNIQUE(KZ23) ON CONFLICT REPLACE)");
         }},
        {"a damaged page",
         [](kz::db::Database &d) {
             d.exec("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 300) "
                    "INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) SELECT printf('%03d', v), '运动员', 1, v FROM n");
         },
         true},
    };
    addMeet(1, "原来的运动会");
    Module1::loadydh();
    const QByteArray data = settled();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = kz::test::freshDir("bad") + "/bad.kzbk";
        db().backupTo(path);
        {
            kz::db::Database d = kz::db::Database::open(path);
            c.how(d);
        }
        if (c.garble) {
            qint64 root = 0, size = 0;
            {
                kz::db::Database d = kz::db::Database::openReadOnly(path);
                root = d.query("SELECT rootpage FROM sqlite_master WHERE name = 'DAKZ15'").scalar().toInt();
                size = d.query("PRAGMA page_size").scalar().toInt();
            }
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek((root - 1) * size);
            f.write(QByteArray(size, '\x5a'));
        }
        Script s;
        s << kz::ui::file(path) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
        EXPECT_FALSE(Module1::importdata());
        ASSERT_EQ(s.messages().size(), 2);
        EXPECT_TRUE(s.messages()[0].startsWith("所选文件不是本系统的数据备份文件。")) << s.messages()[0].toStdString();
        EXPECT_EQ(s.messages()[1], "导入失败！");
        EXPECT_FALSE(QFileInfo::exists(autobk));
        EXPECT_TRUE(Module1::hasDb());
        EXPECT_EQ(Module1::ydhname, "原来的运动会");
        EXPECT_EQ(settled(), data);
    }
}

// A backup on a disk that fails to read is not called foreign: the message
// says what went wrong, and nothing is replaced.
TEST_F(ImportTest, ABackupThatCannotBeReadIsNotCalledForeign)
{
    const QString backup = backupWith("备份里的运动会");
    addMeet(1, "原来的运动会");
    Module1::loadydh();
    const QByteArray data = settled();
    Script s;
    s << kz::ui::file(backup) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    {
        kz::test::DiskFault disk(backups, kz::test::DiskFault::Fault::Broken);
        EXPECT_FALSE(Module1::importdata());
    }
    EXPECT_EQ(s.messages(), (QStringList{"读取该文件时磁盘出错（或没有所需的权限）。", "导入失败！"}));
    EXPECT_FALSE(QFileInfo::exists(autobk));
    EXPECT_EQ(Module1::ydhname, "原来的运动会");
    EXPECT_EQ(settled(), data);
}

// Another program (the web registration server) has committed a meet that
// SQLite could not yet fold into the file. The import asks whose it is, tells
// it to quit before it touches the file, and the safety copy holds that meet.
// Also an older server that does not say whose it is: it may be this
// folder's, left running by an update.
TEST_F(ImportTest, TellsTheServerToQuitAndKeepsWhatItCommitted)
{
    using Manager = kz::test::OtherProgram::Manager;
    for (const Manager manager : {Manager::Answers, Manager::Older}) {
        SCOPED_TRACE(manager == Manager::Answers ? "this folder's" : "one that does not say whose");
        const QString backup = backupWith("备份里的运动会");
        addMeet(1, "原来的运动会");
        kz::test::OtherProgram server(Module1::dbpath, "网上报名的运动会", manager);

        Script s;
        s << kz::ui::file(backup) << kz::ui::reply(Answer::Ok);
        EXPECT_TRUE(Module1::importdata());
        EXPECT_EQ(s.messages(), QStringList{"导入成功！"});
        EXPECT_EQ(server.lines(), QStringList({"folder\n", "1146\n"}));
        EXPECT_EQ(server.fileUntouchedAtQuit(), true);
        EXPECT_EQ(meets(autobk), (QStringList{"原来的运动会", "网上报名的运动会"}));
        EXPECT_EQ(Module1::ydhname, "备份里的运动会");
        EXPECT_EQ(settled(), readAll(backup));
    }
}

// Another program folder's server serves that folder's data file: the import
// only asks whose it is, and it serves on with no wait for it.
TEST_F(ImportTest, LeavesAnotherFoldersServerRunning)
{
    const QString backup = backupWith("备份里的运动会");
    addMeet(1, "原来的运动会");
    const QString other = kz::test::freshDir("otherprogram");
    kz::test::FakeWebServer server(kz::ipc::webServerName(), other);
    ASSERT_TRUE(server.listening());
    QList<int> waits;
    kz::ipc::ScopedWait wait([&](int ms) { waits << ms; });

    Script s;
    s << kz::ui::file(backup) << kz::ui::reply(Answer::Ok);
    EXPECT_TRUE(Module1::importdata());
    EXPECT_EQ(s.messages(), QStringList{"导入成功！"});
    EXPECT_EQ(Module1::ydhname, "备份里的运动会");
    EXPECT_EQ(server.lines(), QStringList{"folder\n"});
    EXPECT_TRUE(waits.isEmpty());
    EXPECT_EQ(kz::ipc::findWebServer(other).kind, kz::ipc::FoundServer::Own);  // still serving
}

// A program that keeps the data file open keeps it: nothing is replaced and
// its log, with the meet it committed, stays where it is.
TEST_F(ImportTest, AProgramThatKeepsTheFileOpenKeepsItAndItsLog)
{
    const QString backup = backupWith("备份里的运动会");
    addMeet(1, "原来的运动会");
    kz::test::OtherProgram other(Module1::dbpath, "网上报名的运动会", kz::test::OtherProgram::Manager::None);

    Script s;
    s << kz::ui::file(backup) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    EXPECT_FALSE(Module1::importdata());
    ASSERT_EQ(s.messages().size(), 2);
    EXPECT_TRUE(s.messages()[0].contains("正被其他程序")) << s.messages()[0].toStdString();
    EXPECT_EQ(s.messages()[1], "导入失败！");
    EXPECT_TRUE(QFile::exists(Module1::dbpath + "-wal"));
    EXPECT_TRUE(QFile::exists(Module1::dbpath + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(autobk));
    EXPECT_EQ(other.itsMeet(), "网上报名的运动会");
    // We are connected to the same data again and see its meet.
    ASSERT_TRUE(Module1::hasDb());
    EXPECT_EQ(Module1::ydhname, "网上报名的运动会");
    other.quit();
    EXPECT_EQ(meets(Module1::dbpath), (QStringList{"原来的运动会", "网上报名的运动会"}));
}

// Choosing autobk.kzbk brings back the data from before the last import; the
// data being replaced takes its place, so this import can be undone too.
TEST_F(ImportTest, ChoosingTheAutomaticBackupSwapsItWithTheDataFile)
{
    const QString backup = backupWith("备份里的运动会");
    addMeet(1, "原来的运动会");
    {
        Script s;
        s << kz::ui::file(backup) << kz::ui::reply(Answer::Ok);
        ASSERT_TRUE(Module1::importdata());
    }
    const QByteArray before = readAll(autobk);
    const QByteArray imported = settled();
    Script s;
    s << kz::ui::file(autobk) << kz::ui::reply(Answer::Ok);
    EXPECT_TRUE(Module1::importdata());
    EXPECT_EQ(s.messages(), QStringList{"导入成功！"});
    EXPECT_EQ(Module1::ydhname, "原来的运动会");
    EXPECT_EQ(readAll(autobk), imported);
    EXPECT_EQ(settled(), before);
}

TEST_F(ImportTest, ChoosingTheDataFileItselfChangesNothing)
{
    addMeet(1, "原来的运动会");
    Module1::loadydh();
    const QByteArray data = settled();
    for (const QString &chosen : {Module1::dbpath, folder + "/../" + QFileInfo(folder).fileName() + "/KZDT.DAT"}) {
        Script s;
        s << kz::ui::file(chosen) << kz::ui::reply(Answer::Ok);
        EXPECT_FALSE(Module1::importdata());
        EXPECT_EQ(s.messages(), QStringList{"所选文件就是当前正在使用的数据文件，无需导入。"});
        EXPECT_FALSE(QFileInfo::exists(autobk));
        EXPECT_EQ(Module1::ydhname, "原来的运动会");
        EXPECT_EQ(settled(), data);
    }
}

// The data file and the automatic backup are replaced by a rename over the
// old file: at no moment is either name missing.
TEST_F(ImportTest, FilesAreRenamedOverNeverDeletedFirst)
{
    const QString one = backupWith("备份一");
    const QString two = backupWith("备份二");
    {
        Script s;
        s << kz::ui::file(one) << kz::ui::reply(Answer::Ok);
        ASSERT_TRUE(Module1::importdata());
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_DELETE | IN_MOVED_TO), 0);
    {
        Script s;
        s << kz::ui::file(two) << kz::ui::reply(Answer::Ok);
        ASSERT_TRUE(Module1::importdata());
    }
    QStringList deleted, movedIn;
    for (const auto &[mask, name] : kz::test::inotifyEvents(watch))
        (mask & IN_DELETE ? deleted : movedIn) << name;
    ::close(watch);
    EXPECT_FALSE(deleted.contains("KZDT.DAT")) << deleted.join(' ').toStdString();
    EXPECT_FALSE(deleted.contains("autobk.kzbk")) << deleted.join(' ').toStdString();
    EXPECT_TRUE(movedIn.contains("KZDT.DAT"));
    EXPECT_TRUE(movedIn.contains("autobk.kzbk"));
    EXPECT_EQ(Module1::ydhname, "备份二");
    EXPECT_EQ(meets(autobk), QStringList{"备份一"});
}

// A data file judged damaged is copied as it lies and replaced, never
// written; while another program's log lies beside it, it is not replaced.
TEST_F(ImportTest, ADamagedDataFileIsKeptAsItLiesAndNotReplacedUnderAnotherProgram)
{
    const QString backup = backupWith("备份里的运动会");
    Module1::closeDb();
    {
        kz::db::Database d = kz::db::Database::open(Module1::dbpath);
        d.exec("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 300) "
               "INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) SELECT printf('%03d', v), '运动员', 1, v FROM n");
        const qint64 root = d.query("SELECT rootpage FROM sqlite_master WHERE name = 'DAKZ15'").scalar().toInt();
        const qint64 size = d.query("PRAGMA page_size").scalar().toInt();
        d.close();
        QFile f(Module1::dbpath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * size);
        f.write(QByteArray(size, '\x5a'));
    }
    const QByteArray damaged = readAll(Module1::dbpath);

    // Another program has the damaged file open: its log stays, so does the file.
    {
        kz::db::Database other = kz::db::Database::open(Module1::dbpath);
        Module1::binddb();
        Script s;
        s << kz::ui::reply(Answer::Ok) << kz::ui::file(backup) << kz::ui::reply(Answer::Ok)
          << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok)
          << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
        EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
        ASSERT_EQ(s.messages().size(), 4);
        EXPECT_EQ(s.messages()[0], "数据文件已被破坏，请立即导入正确的数据文件。");
        EXPECT_TRUE(s.messages()[1].contains("KZDT.DAT-wal")) << s.messages()[1].toStdString();
        EXPECT_EQ(s.messages()[2], "导入失败！");
        EXPECT_EQ(s.messages()[3], "数据文件已被破坏，请立即导入正确的数据文件。");
        EXPECT_TRUE(QFile::exists(Module1::dbpath + "-wal"));
        EXPECT_EQ(readAll(Module1::dbpath), damaged);
        EXPECT_FALSE(QFileInfo::exists(autobk));
        EXPECT_NO_THROW(other.query("SELECT count(*) FROM DAKZ17"));
    }

    Module1::binddb();
    Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::file(backup) << kz::ui::reply(Answer::Ok) << kz::ui::reply(Answer::Ok);
    EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
    EXPECT_EQ(s.messages(),
              (QStringList{"数据文件已被破坏，请立即导入正确的数据文件。", "导入成功！", "请重新打开本程序！"}));
    EXPECT_EQ(readAll(autobk), damaged);
    EXPECT_EQ(settled(), readAll(backup));
}

}  // namespace
}  // namespace import_test
