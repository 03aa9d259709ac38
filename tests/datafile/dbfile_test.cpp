// The data file layer on whole files: errors a window can show, reading a
// file without leaving anything beside it, consistent copies while another
// connection writes, checking a file against a schema, and files put in
// place by one rename.
#include "diskfault.h"
#include "platform/db/db.h"
#include "platform/db/files.h"
#include "printers.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace dbfile_test {
namespace {

using kz::db::Database;
using kz::db::Error;
using kz::db::FileCheck;

using kz::test::readAll;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QStringList listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A closed database with two small tables, in the given journal mode.
QString makeFile(const QString &dir, const QString &mode = "wal")
{
    const QString path = dir + "/d.dat";
    Database d = Database::open(path, true);
    d.execScript("CREATE TABLE T(a INTEGER, b TEXT); CREATE TABLE U(c TEXT);"
                 "INSERT INTO T VALUES(1, '一'), (2, '二');");
    d.execScript("PRAGMA journal_mode=" + mode);
    d.close();
    return path;
}

// A window shows message(); SQLite's English stays in detail().
TEST(DbErrors, MessageIsChineseAndSqlitesWordsStayInTheDetail)
{
    const QString dir = kz::test::freshDir("err");
    const QString path = makeFile(dir);
    writeFile(dir + "/text.dat", QByteArray(4096, 'x'));
    struct Case {
        const char *what;
        std::function<void()> run;
        const char *english;
    };
    const std::vector<Case> cases{
        {"missing table", [&] { Database::open(path).query("SELECT * FROM NOSUCH"); }, "no such table"},
        {"bad statement", [&] { Database::open(path).exec("SELEKT 1"); }, "syntax error"},
        {"script", [&] { Database::open(path).execScript("CREATE TABLE T(x)"); }, "already exists"},
        {"not a database", [&] { Database::open(dir + "/text.dat"); }, "not a database"},
        {"read-only connection", [&] { Database::openReadOnly(path).exec("INSERT INTO U VALUES('x')"); },
         "readonly"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_FALSE(e.message().contains(QRegularExpression("[A-Za-z]"))) << e.message().toStdString();
            EXPECT_TRUE(e.detail().contains(c.english)) << e.detail().toStdString();
        }
    }
}

TEST(DbReadOnly, LooksAtAFileWithoutLeavingAnythingBesideIt)
{
    for (const QString mode : {"wal", "delete"}) {
        SCOPED_TRACE(mode.toStdString());
        const QString dir = kz::test::freshDir("ro");
        const QString path = makeFile(dir, mode);
        const QStringList before = listing(dir);
        const QByteArray bytes = readAll(path);
        {
            Database d = Database::openReadOnly(path);
            EXPECT_EQ(d.query("SELECT count(*) FROM T").scalar().toInt(), 2);
            EXPECT_EQ(listing(dir), before);
        }
        EXPECT_EQ(listing(dir), before);
        EXPECT_EQ(readAll(path), bytes);
    }
}

TEST(DbReadOnly, SeesWhatAnotherConnectionCommittedToItsLog)
{
    const QString path = makeFile(kz::test::freshDir("ro"));
    Database writer = Database::open(path);
    writer.query("PRAGMA wal_autocheckpoint=0");
    writer.exec("INSERT INTO T VALUES(3, '三')");
    Database reader = Database::openReadOnly(path);
    EXPECT_EQ(reader.query("SELECT count(*) FROM T").scalar().toInt(), 3);
}

// The copy holds what another connection committed but could not yet fold
// into the file, and once everything is folded in, it equals the file byte
// for byte.
TEST(DbImage, CopyHoldsCommittedLogAndEqualsTheSettledFile)
{
    const QString dir = kz::test::freshDir("img");
    const QString path = makeFile(dir);
    Database older = Database::open(path);
    older.query("BEGIN");
    older.query("SELECT count(*) FROM T");  // keeps the log from being folded in
    Database writer = Database::open(path);
    writer.query("PRAGMA wal_autocheckpoint=0");
    writer.exec("INSERT INTO T VALUES(3, '三')");
    Database ours = Database::open(path);
    ours.query("PRAGMA wal_checkpoint(PASSIVE)");

    ours.backupTo(dir + "/copy.dat");
    EXPECT_EQ(Database::openReadOnly(dir + "/copy.dat").query("SELECT group_concat(b, '') FROM T").scalar().toText(),
              "一二三");
    EXPECT_EQ(Database::imageOf(dir + "/copy.dat"), readAll(dir + "/copy.dat"));

    older.query("COMMIT");
    older.close();
    writer.close();
    const QByteArray image = ours.image();
    ours.close();  // the last one folds the log in
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    EXPECT_EQ(image, readAll(path));
    EXPECT_EQ(readAll(dir + "/copy.dat"), readAll(path));
}

qint64 logSize(const QString &path) { return QFileInfo(path + "-wal").size(); }

bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Soon after the last write the file alone holds everything, while the
// connection stays open: a copy of the file itself misses nothing. A reader
// that still looks at an older state holds the log until it is done.
TEST(DbSettle, TheLogIsFoldedIntoTheFileSoonAfterTheLastWrite)
{
    kz::db::setSettleDelay(std::chrono::milliseconds(100));
    const QString dir = kz::test::freshDir("settle");
    const QString path = makeFile(dir);
    Database d = Database::open(path);
    d.exec("INSERT INTO T VALUES(3, '三')");
    ASSERT_GT(logSize(path), 0);
    ASSERT_TRUE(waitFor([&] { return logSize(path) == 0; })) << logSize(path);
    ASSERT_TRUE(QFile::copy(path, dir + "/copy.dat"));
    EXPECT_EQ(Database::openReadOnly(dir + "/copy.dat").query("SELECT group_concat(b, '') FROM T").scalar().toText(),
              "一二三");

    Database older = Database::open(path);
    older.query("BEGIN");
    older.query("SELECT count(*) FROM T");
    d.exec("INSERT INTO T VALUES(4, '四')");
    QThread::msleep(600);
    EXPECT_GT(logSize(path), 0);  // not folded under the reader's feet
    EXPECT_EQ(older.query("SELECT count(*) FROM T").scalar().toInt(), 3);
    older.query("COMMIT");
    EXPECT_TRUE(waitFor([&] { return logSize(path) == 0; })) << logSize(path);
    EXPECT_EQ(d.query("SELECT group_concat(b, '') FROM T").scalar().toText(), "一二三四");
    kz::db::setSettleDelay(std::chrono::milliseconds(2000));
}

// The environment of a writer below, this test program run again on the data
// file: its temporary folders go below this test's, which go when it ends
// (the writer, killed or ended at once, cannot take its own away).
QProcessEnvironment writerEnvironment(const QString &data)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KZ_TEST_WRITER_FILE", data);
    env.insert("TMPDIR", kz::test::freshDir("writer-tmp"));
    return env;
}

// The writer of the test below, run as a program of its own so that it can
// be killed: it writes six rows, says so, and waits to be killed.
TEST(DbSettle, DISABLED_WriterThatIsKilled)
{
    kz::db::setSettleDelay(std::chrono::milliseconds(100));
    Database d = Database::open(qEnvironmentVariable("KZ_TEST_WRITER_FILE"));
    for (int i = 0; i < 6; ++i)
        d.exec("INSERT INTO T VALUES(?, '网上报名')", {10 + i});
    std::printf("written\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// A program killed at rest, a clean data file copied in its place, and the
// next start: the copied file holds what it held, nothing of the killed
// program's writes.
TEST(DbSettle, AProgramKilledAtRestLeavesNoLogACopiedFileTakes)
{
    const QString dir = kz::test::freshDir("killed");
    const QString clean = makeFile(dir);
    const QByteArray cleanBytes = readAll(clean);
    const QString data = dir + "/KZDT.DAT";
    writeFile(data, cleanBytes);

    QProcess writer;
    writer.setProcessEnvironment(writerEnvironment(data));
    writer.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=DbSettle.DISABLED_WriterThatIsKilled"});
    ASSERT_TRUE(waitFor([&] {
        writer.waitForReadyRead(50);
        return writer.readAllStandardOutput().contains("written") || writer.state() == QProcess::NotRunning;
    }));
    ASSERT_EQ(writer.state(), QProcess::Running);
    waitFor([&] { return logSize(data) == 0; });
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(10000));

    writeFile(data, cleanBytes);
    Database next = Database::open(data);
    EXPECT_EQ(next.query("SELECT count(*) FROM T").scalar().toInt(), 2);
}

// The writer of the test below, run as a program of its own: it writes one
// text of the given length, waits the given time after the write (reading,
// when asked, as a window would while the fold comes) and ends as a program
// ends on a signal: its connection closed, then at once.
TEST(DbSettle, DISABLED_WriterThatEndsAfterAWhile)
{
    kz::db::setSettleDelay(std::chrono::milliseconds(100));
    Database d = Database::open(qEnvironmentVariable("KZ_TEST_WRITER_FILE"));
    d.exec("INSERT INTO U VALUES(?)", {QString(qEnvironmentVariableIntValue("KZ_TEST_WRITER_BYTES"), 'x')});
    const bool reading = qEnvironmentVariableIsSet("KZ_TEST_WRITER_READS");
    if (reading) {
        d.query("BEGIN");
        d.query("SELECT count(*) FROM U");
    }
    QThread::msleep(qEnvironmentVariableIntValue("KZ_TEST_WRITER_WAIT"));
    if (reading)
        d.query("COMMIT");
    d.close();
    std::_Exit(0);
}

// A program whose last connection closes while its log is being folded, at
// steps of a few milliseconds across the moment the fold begins: after a
// small write, after a large one, and with the program reading as the fold
// comes (the fold then waits for the reader). Whatever the moment, nothing
// is left beside the file, and the file alone holds the write.
TEST(DbSettle, AProgramEndingWhileTheLogIsFoldedLeavesNothingBesideTheFile)
{
    const struct {
        int bytes;
        bool reading;
    } cases[] = {{40, false}, {3'700'000, false}, {40, true}};
    for (const auto &c : cases) {
        QStringList left;
        for (int wait = 85; wait <= 145; wait += 4) {
            const QString dir = kz::test::freshDir("endfold");
            const QString data = makeFile(dir);
            QProcess writer;
            QProcessEnvironment env = writerEnvironment(data);
            env.insert("KZ_TEST_WRITER_BYTES", QString::number(c.bytes));
            env.insert("KZ_TEST_WRITER_WAIT", QString::number(wait));
            if (c.reading)
                env.insert("KZ_TEST_WRITER_READS", "1");
            writer.setProcessEnvironment(env);
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationFilePath(),
                         {"--gtest_also_run_disabled_tests", "--gtest_filter=DbSettle.DISABLED_WriterThatEndsAfterAWhile"});
            ASSERT_TRUE(writer.waitForFinished(60000));
            ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(writer.exitCode(), 0);
            const QStringList beside = listing(dir).filter(QRegularExpression("-(wal|shm)$"));
            if (!beside.isEmpty()) {
                left << QString("%1 ms: %2").arg(wait).arg(beside.join(", "));
                continue;
            }
            EXPECT_EQ(Database::openReadOnly(data).query("SELECT length(c) FROM U").scalar().toInt(), c.bytes)
                << wait << " ms";
        }
        EXPECT_EQ(left, QStringList{}) << c.bytes << " bytes" << (c.reading ? ", reading" : "");
    }
}

// Threads that end together (a server's threads that answer requests) close their
// connections at the same moment: the last close still removes the log and
// the shared memory.
TEST(DbSettle, ConnectionsClosedAtOnceLeaveNothingBesideTheFile)
{
    const QString dir = kz::test::freshDir("closeall");
    const QString path = makeFile(dir);
    QStringList left;
    for (int round = 0; round < 40; ++round) {
        std::vector<Database> connections;
        for (int i = 0; i < 4; ++i) {
            connections.push_back(Database::open(path));
            connections.back().query("SELECT count(*) FROM T");
        }
        std::latch start(4);
        std::vector<std::thread> threads;
        for (Database &d : connections)
            threads.emplace_back([&start, &d] {
                start.arrive_and_wait();
                d.close();
            });
        for (std::thread &t : threads)
            t.join();
        const QStringList beside = listing(dir).filter(QRegularExpression("-(wal|shm)$"));
        if (!beside.isEmpty()) {
            left << QString("round %1: %2").arg(round).arg(beside.join(", "));
            QFile::remove(path + "-wal");
            QFile::remove(path + "-shm");
        }
    }
    EXPECT_EQ(left, QStringList{});
}

TEST(DbCheck, TellsNewerDamagedAndForeignFilesApart)
{
    const kz::db::Schema expected{{"T", {{"a", "INTEGER"}, {"b", "TEXT"}}}, {"U", {{"c", "TEXT"}}}};
    using V = FileCheck::Verdict;
    struct Case {
        const char *what;
        const char *sql;  // run on a good file
        V verdict;
    };
    const std::vector<Case> cases{
        {"good", "", V::Ok},
        {"another table too", "CREATE TABLE X(y)", V::Ok},
        {"names in other case", "DROP TABLE U; CREATE TABLE u(C text)", V::Ok},
        {"table missing", "DROP TABLE U", V::Foreign},
        {"column missing", "ALTER TABLE T DROP COLUMN b", V::Foreign},
        {"column added", "ALTER TABLE U ADD COLUMN d TEXT", V::Foreign},
        {"column renamed", "ALTER TABLE T RENAME COLUMN b TO bb", V::Foreign},
        {"other type", "DROP TABLE U; CREATE TABLE U(c INTEGER)", V::Foreign},
        {"other order", "DROP TABLE T; CREATE TABLE T(b TEXT, a INTEGER)", V::Foreign},
        // A newer file is not judged by our tables.
        {"newer", "DROP TABLE U; PRAGMA user_version=3", V::Newer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = makeFile(kz::test::freshDir("check"));
        {
            Database d = Database::open(path);
            d.execScript(c.sql);
        }
        const FileCheck check = Database::check(path, expected, 2);
        EXPECT_EQ(check.verdict, c.verdict) << check.problem.toStdString();
        EXPECT_EQ(check.ok, c.verdict == V::Ok);
        EXPECT_EQ(check.problem.isEmpty(), c.verdict == V::Ok);
    }

    // A damaged page, something that is no database, nothing, and an empty file.
    const QString dir = kz::test::freshDir("check");
    const QString damaged = makeFile(dir);
    {
        Database d = Database::open(damaged);
        d.exec("WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 200) "
               "INSERT INTO T SELECT v, hex(zeroblob(150)) FROM n");
    }
    {
        Database d = Database::openReadOnly(damaged);
        const auto root = d.query("SELECT rootpage FROM sqlite_master WHERE name = 'T'").scalar().toInt();
        const auto size = d.query("PRAGMA page_size").scalar().toInt();
        d.close();
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((root - 1) * size);
        f.write(QByteArray(size, '\x5a'));
    }
    writeFile(dir + "/text.dat", "这不是数据库");
    writeFile(dir + "/empty.dat", "");
    for (const auto &[path, verdict] : std::vector<std::pair<QString, V>>{{damaged, V::Damaged},
                                                                         {dir + "/text.dat", V::NotADatabase},
                                                                         {dir + "/none.dat", V::Missing},
                                                                         {dir + "/empty.dat", V::Foreign}}) {
        SCOPED_TRACE(path.toStdString());
        const QStringList before = listing(dir);
        const FileCheck check = Database::check(path, expected, 2, kz::db::Depth::Quick);
        EXPECT_EQ(check.verdict, verdict);
        EXPECT_FALSE(check.ok);
        EXPECT_FALSE(check.problem.isEmpty());
        EXPECT_EQ(listing(dir), before);
    }
}

// With a list of what a file may hold, anything else is foreign: a trigger
// or a view (they run on every write and read), an index or a table of its
// own, a table of ours defined otherwise. Comments, spacing and letter case
// do not change a definition; an index we would have may be missing.
TEST(DbCheck, OnlyTheListedObjectsWithTheirDefinitions)
{
    const kz::db::Schema expected{{"T", {{"a", "INTEGER"}, {"b", "TEXT"}}}, {"U", {{"c", "TEXT"}}}};
    kz::db::SchemaObjects only;
    {
        Database model = Database::open(":memory:", true);
        model.execScript("CREATE TABLE T(a INTEGER, b TEXT); CREATE TABLE U(c TEXT); CREATE INDEX T_a ON T (a);");
        only = model.objects();
    }
    using V = FileCheck::Verdict;
    const struct {
        const char *what;
        const char *sql;  // run on a file made as the model
        V verdict;
        const char *named;
    } cases[] = {
        {"the same", "", V::Ok, ""},
        {"an index missing", "DROP INDEX T_a", V::Ok, ""},
        {"written otherwise",
         "DROP TABLE U; create table u( -- the only column\n  C   text /* as ever */ )", V::Ok, ""},
        {"a trigger", "CREATE TRIGGER wipe AFTER INSERT ON T BEGIN DELETE FROM U; END", V::Foreign, "触发器 wipe"},
        {"a view", "CREATE VIEW V AS SELECT a FROM T", V::Foreign, "视图 V"},
        {"an index of its own", "CREATE INDEX U_c ON U (c)", V::Foreign, "索引 U_c"},
        {"our index on other columns", "DROP INDEX T_a; CREATE INDEX T_a ON T (b)", V::Foreign, "索引 T_a"},
        {"a table of its own", "CREATE TABLE X(y)", V::Foreign, "数据表 X"},
        {"our table replacing on conflict", "DROP TABLE U; CREATE TABLE U(c TEXT UNIQUE ON CONFLICT REPLACE)",
         V::Foreign, "数据表 U"},
        {"a quoted text changed", "DROP TABLE U; CREATE TABLE U(c TEXT DEFAULT 'x')", V::Foreign, "数据表 U"},
    };
    // Every case has our tables with their columns: without the list, each
    // file passes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = kz::test::freshDir("only");
        const QString path = dir + "/d.dat";
        {
            Database d = Database::open(path, true);
            d.execScript("CREATE TABLE T(a INTEGER, b TEXT); CREATE TABLE U(c TEXT); CREATE INDEX T_a ON T (a);");
            d.execScript(c.sql);
        }
        const FileCheck check = Database::check(path, expected, 2, kz::db::Depth::Full, &only);
        EXPECT_EQ(check.verdict, c.verdict) << check.problem.toStdString();
        EXPECT_TRUE(check.problem.contains(QString::fromUtf8(c.named))) << check.problem.toStdString();
        EXPECT_TRUE(Database::check(path, expected, 2).ok);
    }
}

TEST(StagedFile, DestinationIsTheOldFileOrTheWholeNewOne)
{
    const QString dir = kz::test::freshDir("stage");
    const QString dest = dir + "/KZDT.DAT";
    writeFile(dest, "old");
    ASSERT_TRUE(QFile::setPermissions(dest, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::WriteGroup));
    {
        // Not committed: the old file stays and the temporary file goes.
        kz::db::StagedFile staged(dest);
        ASSERT_TRUE(staged.isValid());
        EXPECT_TRUE(staged.write("new"));
        EXPECT_EQ(readAll(dest), "old");
    }
    EXPECT_EQ(listing(dir), QStringList{"KZDT.DAT"});

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(dest).constData(), &before), 0);
    QFile old(dest);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    {
        kz::db::StagedFile staged(dest);
        EXPECT_FALSE(staged.commit());  // nothing written yet
        ASSERT_TRUE(staged.write("new"));
        EXPECT_TRUE(staged.commit());
    }
    EXPECT_EQ(listing(dir), QStringList{"KZDT.DAT"});
    EXPECT_EQ(readAll(dest), "new");
    // Renamed over: the old file was never cut short or rewritten.
    EXPECT_EQ(old.readAll(), "old");
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(dest).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);

    // A folder in the way, and no folder at all.
    QDir(dir).mkpath("busy/x");
    {
        kz::db::StagedFile staged(dir + "/busy");
        ASSERT_TRUE(staged.write("new"));
        EXPECT_FALSE(staged.commit());
    }
    EXPECT_EQ(listing(dir), (QStringList{"KZDT.DAT", "busy"}));
    EXPECT_FALSE(kz::db::StagedFile(dir + "/nofolder/x").isValid());
}

TEST(SameFile, FollowsLinksAndSpellings)
{
    const QString dir = kz::test::freshDir("same");
    writeFile(dir + "/a", "a");
    writeFile(dir + "/b", "a");
    ASSERT_TRUE(QFile::link(dir + "/a", dir + "/sym"));
    ASSERT_EQ(::link(QFile::encodeName(dir + "/a").constData(), QFile::encodeName(dir + "/hard").constData()), 0);
    EXPECT_TRUE(kz::db::sameFile(dir + "/a", dir + "/../" + QFileInfo(dir).fileName() + "/a"));
    EXPECT_TRUE(kz::db::sameFile(dir + "/a", dir + "/sym"));
    EXPECT_TRUE(kz::db::sameFile(dir + "/hard", dir + "/a"));
    EXPECT_FALSE(kz::db::sameFile(dir + "/a", dir + "/b"));
    EXPECT_FALSE(kz::db::sameFile(dir + "/a", dir + "/none"));
    EXPECT_FALSE(kz::db::sameFile(dir + "/none", dir + "/none"));
}

// A full disk lets SQLite make the log and shared-memory files of a file in
// WAL mode but not use them, and SQLite does not remove them then; a file
// in rollback mode cannot even switch. Either way the open fails saying the
// disk is full, and leaves the folder as it was. A disk that fails to read
// says that instead.
TEST(DiskFaults, AFailedOpenSaysWhyAndLeavesNothingBeside)
{
    using F = kz::test::DiskFault::Fault;
    const struct {
        const char *mode;
        F fault;
        Error::Kind kind;
        const char *says;
    } cases[] = {
        {"wal", F::Full, Error::Kind::Full, "磁盘已满"},
        {"delete", F::Full, Error::Kind::Full, "磁盘已满"},
        {"wal", F::Broken, Error::Kind::Io, "读写磁盘时出错"},
        {"delete", F::Broken, Error::Kind::Io, "读写磁盘时出错"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.fault == F::Full ? " full" : " broken"));
        const QString dir = kz::test::freshDir("full");
        const QString path = makeFile(dir, c.mode);
        const QStringList before = listing(dir);
        const QByteArray bytes = readAll(path);
        {
            kz::test::DiskFault disk(dir, c.fault);
            try {
                Database::open(path);
                ADD_FAILURE() << "opened";
            } catch (const Error &e) {
                EXPECT_EQ(e.kind(), c.kind) << e.detail().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            }
            EXPECT_EQ(listing(dir), before);
        }
        EXPECT_EQ(readAll(path), bytes);
        EXPECT_NO_THROW(Database::open(path));
    }
}

// A log that was there before a failed open belongs to a connection that
// has the file open (here one of this program): it is never removed.
TEST(DiskFaults, AFailedOpenLeavesALogThatWasThere)
{
    const QString dir = kz::test::freshDir("full");
    const QString path = makeFile(dir);
    Database other = Database::open(path);
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    const QStringList before = listing(dir);
    {
        kz::test::DiskFault disk(dir, kz::test::DiskFault::Fault::Full);
        EXPECT_THROW(Database::open(path), Error);
    }
    EXPECT_EQ(listing(dir), before);
    EXPECT_EQ(other.query("SELECT count(*) FROM T").scalar().toInt(), 2);
}

// A long write that meets a full disk fails whole, says the disk is full, and
// leaves what was stored; with room again the same connection writes on.
TEST(DiskFaults, ALongWriteOnAFullDiskFailsWholeAndSaysSo)
{
    const QString dir = kz::test::freshDir("full");
    const QString path = makeFile(dir);
    kz::test::DiskFault disk(dir, kz::test::DiskFault::Fault::None);
    {
        Database d = Database::open(path);
        disk.set(kz::test::DiskFault::Fault::Full);
        try {
            kz::db::Transaction t(d);
            for (int i = 0; i < 2000; ++i)
                d.exec("INSERT INTO T VALUES(?, ?)", {i + 10, QString(40, QChar(u'长'))});
            t.commit();
            ADD_FAILURE() << "written";
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::Full);
            EXPECT_EQ(e.message(), "数据文件操作失败：磁盘已满。本次更改没有保存，已有的数据不受影响；请腾出磁盘空间后再试。");
        }
        EXPECT_FALSE(d.inTransaction());
        EXPECT_EQ(d.query("SELECT group_concat(b) FROM T").scalar().toText(), "一,二");
        disk.set(kz::test::DiskFault::Fault::None);
        d.exec("INSERT INTO T VALUES(3, '三')");
    }
    Database again = Database::openReadOnly(path);
    EXPECT_EQ(again.query("SELECT group_concat(b) FROM T").scalar().toText(), "一,二,三");
}

}  // namespace
}  // namespace dbfile_test
