// Connecting to the data file and loading the current meet at start-up: a
// file damaged inside, one of a newer format and one this user may not write
// each take their own way, and a failed start never writes to the file.
#include "core/importdata.h"
#include "datafixture.h"
#include "desktop/globals.h"
#include "desktop/meet.h"
#include "diskfault.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace startup_test {
namespace {

using kz::ui::Answer;
using kz::ui::Script;

const QString damagedText = "数据文件已被破坏，请立即导入正确的数据文件。";

using kz::test::readAll;

QStringList listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool offeredImport(const Script &s)
{
    for (const auto &shown : s.log())
        if (shown.kind == kz::ui::Shown::Kind::OpenFile)
            return true;
    return false;
}

class StartupTest : public kz::test::DataFileTest {
protected:
    void addMeet(kz::db::Database &d)
    {
        d.exec("INSERT INTO DAKZ7(KZ20, KZ21, KZ22, KZ23) VALUES(1, '实验中学', '秋季运动会', 0)");
        d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) VALUES('001', '张三', 1, 1)");
    }
    // Changes the closed data file through a connection of its own, then
    // leaves it in the given journal mode.
    void change(const std::function<void(kz::db::Database &)> &how, const QString &mode)
    {
        Module1::closeDb();
        kz::db::Database d = kz::db::Database::open(Module1::dbpath);
        addMeet(d);
        how(d);
        d.execScript("PRAGMA journal_mode=" + mode);
    }
    static void addAthletes(kz::db::Database &d)
    {
        d.exec("WITH RECURSIVE n(v) AS (SELECT 2 UNION ALL SELECT v + 1 FROM n WHERE v < 300) "
               "INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) SELECT printf('%03d', v), '运动员', 1, v FROM n");
    }
    // Overwrites the first page of the closed file's athletes table with
    // garbage; the file's header stays valid.
    static void garbleAthletes()
    {
        qint64 root = 0, size = 0;
        {
            kz::db::Database d = kz::db::Database::openReadOnly(Module1::dbpath);
            root = d.query("SELECT rootpage FROM sqlite_master WHERE name = 'DAKZ15'").scalar().toInt();
            size = d.query("PRAGMA page_size").scalar().toInt();
        }
        QFile f(Module1::dbpath);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * size);
        f.write(QByteArray(size, '\x5a'));
    }
};

// Whatever is wrong inside the file, the start says so, offers the import
// and ends; the file is only read: no WAL switch, nothing made beside it.
TEST_F(StartupTest, DamageInsideTakesTheDamagedWayAndLeavesTheFileAsItWas)
{
    struct Case {
        const char *what;
        std::function<void(kz::db::Database &)> how;
        QString message;
        bool garble = false;
    };
    const std::vector<Case> cases{
        {"garbage page in the athletes table", addAthletes, damagedText, true},
        {"athletes table dropped", [](kz::db::Database &d) { d.exec("DROP TABLE DAKZ15"); }, damagedText},
        {"heats table dropped", [](kz::db::Database &d) { d.exec("DROP TABLE DAKZ4"); }, damagedText},
        {"bib column dropped", [](kz::db::Database &d) { d.exec("ALTER TABLE DAKZ15 DROP COLUMN KZ50"); },
         damagedText},
        {"meet name column dropped", [](kz::db::Database &d) { d.exec("ALTER TABLE DAKZ7 DROP COLUMN KZ22"); },
         damagedText},
        {"a trigger of its own",
         [](kz::db::Database &d) {
             d.execScript("CREATE TRIGGER wipe AFTER INSERT ON DAKZ4 BEGIN DELETE FROM DAKZ7; END");
         },
         damagedText},
        {"newer format", [](kz::db::Database &d) { d.setUserVersion(Module1::dataVersion + 1); },
         "数据库版本错误，当然数据库版本为：2。"},
    };
    for (const QString mode : {"delete", "wal"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + mode.toStdString() + " mode");
            kz::test::useFreshDataFile(kz::test::freshDir("prog"));
            change(c.how, mode);
            if (c.garble)
                garbleAthletes();
            const QByteArray bytes = readAll(Module1::dbpath);
            const QStringList files = listing(Module1::apppath);

            Module1::binddb();
            Script s;
            s << kz::ui::reply(Answer::Ok) << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
            EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
            EXPECT_EQ(s.messages(), QStringList{c.message});
            EXPECT_TRUE(offeredImport(s));
            EXPECT_FALSE(Module1::hasDb());
            EXPECT_EQ(readAll(Module1::dbpath), bytes);
            EXPECT_EQ(listing(Module1::apppath), files);
        }
    }
}

// A file that opened well may still fail while the meet and its states are
// read: that too is the damaged way, not an error thrown out of the load.
TEST_F(StartupTest, AnyDataFileErrorDuringTheLoadIsTheDamagedWay)
{
    for (const char *sql : {"ALTER TABLE DAKZ15 DROP COLUMN KZ50", "DROP TABLE DAKZ1", "DROP TABLE DAKZ6"}) {
        SCOPED_TRACE(sql);
        kz::test::useFreshDataFile(kz::test::freshDir("prog"));
        addMeet(db());
        db().exec(sql);
        Script s;
        s << kz::ui::reply(Answer::Ok) << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
        EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
        EXPECT_EQ(s.messages(), QStringList{damagedText});
        EXPECT_TRUE(offeredImport(s));
    }
}

// A file another program keeps locked says nothing about the file: no
// damaged-file message and no import over it.
TEST_F(StartupTest, AFileAnotherProgramKeepsLockedIsNotCalledDamaged)
{
    addMeet(db());
    Module1::closeDb();
    kz::db::Database other = kz::db::Database::open(Module1::dbpath);
    other.query("PRAGMA locking_mode=EXCLUSIVE");
    other.exec("UPDATE DAKZ7 SET KZ22 = '改名的运动会'");

    Module1::binddb();
    Script s;
    s << kz::ui::reply(Answer::Ok);
    EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
    EXPECT_EQ(s.messages(), QStringList{"数据文件正被其他程序占用，请稍后再打开本程序。"});
    EXPECT_FALSE(offeredImport(s));
    other.close();
    Module1::binddb();
    Module1::loadydh();
    EXPECT_EQ(Module1::ydhname, "改名的运动会");
}

// File access as an ordinary user on this thread. Root's rights ignore the
// permission bits, so a test run by root takes nobody's file-system identity
// for the scope (and lets it through the private test folder).
class OrdinaryUser {
public:
    OrdinaryUser()
    {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        const QByteArray root = QFile::encodeName(kz::test::tempRoot());
        ::chmod(root.constData(), 0711);
        ::setfsgid(65534);
        ::setfsuid(65534);
        active_ = ::setfsuid(static_cast<uid_t>(-1)) == 65534;
        switched_ = true;
    }
    ~OrdinaryUser()
    {
        if (!switched_)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
        ::chmod(QFile::encodeName(kz::test::tempRoot()).constData(), 0700);
    }
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool switched_ = false;
};

// A file this user may not write (a program folder installed by another
// user) is not damaged: the start says what cannot be written, offers no
// import over the good file, ends, and leaves everything as it was.
TEST_F(StartupTest, ReadOnlyFileOrFolderIsSaidSoAndNothingIsImported)
{
    struct Case {
        const char *what;
        mode_t file, folder;
        bool folderNamed;
    };
    const Case cases[] = {
        {"data file read-only", 0444, 0777, false},
        {"program folder read-only", 0666, 0555, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kz::test::useFreshDataFile(kz::test::freshDir("prog"));
        addMeet(db());
        Module1::closeDb();
        const QString file = QFileInfo(Module1::dbpath).canonicalFilePath();
        const QString folder = QFileInfo(file).absolutePath();
        ::chmod(QFile::encodeName(file).constData(), c.file);
        ::chmod(QFile::encodeName(folder).constData(), c.folder);
        const QByteArray bytes = readAll(file);
        const QStringList files = listing(folder);
        {
            OrdinaryUser user;
            if (!user.active())
                GTEST_SKIP() << "cannot act as an ordinary user here";
            Module1::binddb();
            Script s;
            s << kz::ui::reply(Answer::Ok);
            EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
            ASSERT_EQ(s.messages().size(), 1);
            const QString text = s.messages()[0];
            EXPECT_TRUE(text.contains(c.folderNamed ? "文件夹“" + folder + "”是只读的" : "“" + file + "”是只读的"))
                << text.toStdString();
            EXPECT_FALSE(offeredImport(s));
            EXPECT_FALSE(Module1::hasDb());
        }
        EXPECT_EQ(readAll(file), bytes);
        EXPECT_EQ(listing(folder), files);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(file).constData(), 0644);
    }
}

// A full disk, or one that fails, is no damage: the start says what is
// wrong with the disk, offers no import (it could only make things worse),
// ends, and leaves the folder as it was: no log or shared-memory file stays
// behind from the attempt. With the disk mended the same file loads.
TEST_F(StartupTest, AFullOrFailingDiskIsSaidSoWithoutAnImport)
{
    using F = kz::test::DiskFault::Fault;
    for (const QString mode : {"wal", "delete"}) {
        for (const F fault : {F::Full, F::Broken}) {
            SCOPED_TRACE(mode.toStdString() + (fault == F::Full ? " full" : " broken"));
            kz::test::useFreshDataFile(kz::test::freshDir("prog"));
            change([](kz::db::Database &) {}, mode);
            const QString file = QFileInfo(Module1::dbpath).canonicalFilePath();
            const QByteArray bytes = readAll(file);
            const QStringList files = listing(Module1::apppath);
            {
                kz::test::DiskFault disk(Module1::apppath, fault);
                Module1::binddb();
                Script s;
                s << kz::ui::reply(Answer::Ok);
                EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
                EXPECT_EQ(s.messages(),
                          QStringList{fault == F::Full
                                          ? "数据文件“" + file + "”所在的磁盘已满，本程序无法写入数据文件。"
                                                                 "请腾出磁盘空间后，再打开本程序。"
                                          : "读写数据文件“" + file + "”时磁盘出错，本程序无法写入数据文件。"
                                                                    "请检查磁盘后，再打开本程序。"});
                EXPECT_FALSE(offeredImport(s));
                EXPECT_FALSE(Module1::hasDb());
                EXPECT_EQ(listing(Module1::apppath), files);
            }
            EXPECT_EQ(readAll(file), bytes);
            Module1::binddb();
            Module1::loadydh();
            EXPECT_EQ(Module1::ydhname, "秋季运动会");
        }
    }
}

// An index that no longer holds every row of its table passes SQLite's
// quick check but gives wrong answers (a count of 40 for 160 athletes): the
// start's full check finds it and takes the damaged way.
TEST_F(StartupTest, AnIndexThatLostRowsIsDamage)
{
    addMeet(db());
    Module1::closeDb();
    {
        kz::db::Database d = kz::db::Database::open(Module1::dbpath);
        d.exec("WITH RECURSIVE n(v) AS (SELECT 2 UNION ALL SELECT v + 1 FROM n WHERE v < 160) "
               "INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) SELECT printf('%03d', v), '运动员', 1, v FROM n");
        // The index rebuilt for a quarter of the rows, then declared whole
        // again with its shipped definition.
        const QString shipped = d.query("SELECT sql FROM sqlite_master WHERE name = 'DAKZ15_meet'").scalar().toText();
        d.execScript("DROP INDEX DAKZ15_meet; CREATE INDEX DAKZ15_meet ON DAKZ15 (KZ53, KZ57) WHERE KZ57 <= 40;");
        d.execScript("PRAGMA writable_schema=ON");
        d.exec("UPDATE sqlite_master SET sql = ? WHERE name = 'DAKZ15_meet'", {shipped});
        d.execScript("PRAGMA writable_schema=OFF; PRAGMA journal_mode=DELETE");
    }
    {
        kz::db::Database d = kz::db::Database::openReadOnly(Module1::dbpath);
        ASSERT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ53 = 1").scalar().toInt(), 40);
        ASSERT_EQ(d.query("PRAGMA quick_check").scalar().toText(), "ok");
    }
    Module1::binddb();
    Script s;
    s << kz::ui::reply(Answer::Ok) << kz::ui::fileCancel(kz::ui::Shown::Kind::OpenFile);
    EXPECT_THROW(Module1::loadydh(), kz::ui::EndProgram);
    EXPECT_EQ(s.messages(), QStringList{damagedText});
    EXPECT_TRUE(offeredImport(s));
}

}  // namespace
}  // namespace startup_test
