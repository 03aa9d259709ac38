// The data file layer: Null vs '', transactions, parameters, errors, waiting
// for the write lock.
#include "platform/db/db.h"
#include "heldwrite.h"
#include "testenv.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace db_test {
namespace {

using kz::db::Database;
using kz::db::Error;
using kz::db::Transaction;
using kz::db::Value;

// Neither table declares a key or a constraint, so a test may leave columns out, which stores NULL
// there, or repeat a value.
Database scratch(const QString &name = "t.dat")
{
    const QString path = kz::test::freshDir("db") + "/" + name;
    // The second argument lets open() create the file. Without it a missing path throws an Error
    // of kind Open.
    Database d = Database::open(path, true);
    d.execScript("CREATE TABLE DAKZ15(KZ50 TEXT, KZ51 TEXT, KZ53 INTEGER, KZ57 INTEGER);"
                 "CREATE TABLE DAKZ7(KZ20 INTEGER, KZ22 TEXT);");
    return d;
}

TEST(Db, NullAndEmptyTextStayApart)
{
    Database d = scratch();
    // The two rows mirror each other, NULL then '' and '' then NULL, with KZ57 fixing their order.
    // If null and empty text were merged either way, one of the checks below would fail.
    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) VALUES(?,?,?,?)", {Value(), "", 1, 1});
    d.exec("INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) VALUES(?,?,?,?)", {"", Value(), 1, 2});
    auto r = d.query("SELECT KZ50, KZ51 FROM DAKZ15 ORDER BY KZ57");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0]["KZ50"].isNull());
    EXPECT_FALSE(r[0]["KZ51"].isNull());
    EXPECT_EQ(r[0]["KZ51"].toText(), "");
    EXPECT_FALSE(r[1]["KZ50"].isNull());
    EXPECT_TRUE(r[1]["KZ51"].isNull());
    // Readers that treat both alike ask isEmpty().
    EXPECT_TRUE(r[0]["KZ50"].isEmpty());
    EXPECT_TRUE(r[1]["KZ50"].isEmpty());
    // Here SQLite does the test for NULL, so this checks what was stored and not only how Value
    // reads it back. Only the first row counts, since '' is not NULL in SQL.
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ50 IS NULL").scalar().toInt(), 1);
}

TEST(Db, ParametersHoldQuotesAndChinese)
{
    Database d = scratch();
    // Quotes of both kinds, a comment mark and a whole DROP statement would break or change SQL
    // pasted together from text. The last name starts with a character outside the basic plane:
    // two QChars, four bytes in UTF-8.
    const QStringList names = {"O'Brien", "\"引号\"", "张'三\"; DROP TABLE DAKZ15; --", "初一(3)班", "𠀀字"};
    int id = 0;
    for (const QString &n : names)
        d.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES(?, 1, ?)", {n, ++id});
    for (const QString &n : names) {
        // The name is bound again for the search, so writing and comparing are both tested. One
        // row each also shows that no name was cut or altered into another.
        auto r = d.query("SELECT KZ51 FROM DAKZ15 WHERE KZ51=? ORDER BY KZ57", {n});
        ASSERT_EQ(r.size(), 1u) << n.toStdString();
        EXPECT_EQ(r[0]["KZ51"].toText(), n);
    }
    // The third name carries a DROP TABLE for this very table.
    EXPECT_TRUE(d.hasTable("DAKZ15"));
}

TEST(Db, RollbackLeavesNothingWritten)
{
    Database d = scratch();
    {
        // The destructor rolls back unless commit() was reached, so the count after the block must
        // be 0 although both inserts succeeded.
        Transaction t(d);
        d.exec("INSERT INTO DAKZ7 VALUES(1, 'a')");
        d.exec("INSERT INTO DAKZ7 VALUES(2, 'b')");
        // no commit: leaving the scope rolls back
    }
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ7").scalar().toInt(), 0);
    try {
        Transaction t(d);
        d.exec("INSERT INTO DAKZ7 VALUES(1, 'a')");
        // The insert before this one succeeded and is still pending. The throw skips commit() and
        // destroys t before the handler runs, so both are undone together.
        d.exec("INSERT INTO NOSUCHTABLE VALUES(1)");
        t.commit();
        FAIL() << "bad statement did not throw";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Sql);
    }
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ7").scalar().toInt(), 0);
    // After the failure the connection must be free again, or the next Transaction on it would
    // count as a nested one.
    EXPECT_FALSE(d.inTransaction());
}

// A Transaction opened while another is active on the same connection undoes only its own work.
// Row 2 goes with the first inner scope, while row 1, written before it, and row 3, committed
// after it, remain for the outer commit.
TEST(Db, NestedTransactionsAreSavepoints)
{
    Database d = scratch();
    Transaction outer(d);
    d.exec("INSERT INTO DAKZ7 VALUES(1, 'kept')");
    {
        Transaction inner(d);
        d.exec("INSERT INTO DAKZ7 VALUES(2, 'dropped')");
    }
    {
        Transaction inner(d);
        d.exec("INSERT INTO DAKZ7 VALUES(3, 'kept too')");
        inner.commit();
    }
    outer.commit();
    auto r = d.query("SELECT KZ20 FROM DAKZ7 ORDER BY KZ20");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0]["KZ20"].toInt(), 1);
    EXPECT_EQ(r[1]["KZ20"].toInt(), 3);
}

// The answer is one more than the largest id among the rows that match the filter, or 1 when none
// match. With ids 7 under KZ53=1 and 40 under KZ53=2, filter 1 gives 8, filter 3 gives 1, and no
// filter gives 41.
TEST(Db, NextIdCountsWithinTheMeetAndNeedsATransaction)
{
    Database d = scratch();
    // An id read outside a transaction could be taken by another writer before the insert that
    // uses it, so the call throws.
    EXPECT_THROW(d.nextId("DAKZ15", "KZ57", "KZ53", 1), Error);
    Transaction t(d);
    EXPECT_EQ(d.nextId("DAKZ15", "KZ57", "KZ53", 1), 1);
    d.exec("INSERT INTO DAKZ15(KZ53, KZ57) VALUES(1, 7)");
    d.exec("INSERT INTO DAKZ15(KZ53, KZ57) VALUES(2, 40)");
    EXPECT_EQ(d.nextId("DAKZ15", "KZ57", "KZ53", 1), 8);
    EXPECT_EQ(d.nextId("DAKZ15", "KZ57", "KZ53", 3), 1);
    EXPECT_EQ(d.nextId("DAKZ15", "KZ57"), 41);
    // SQL cannot bind a table name as a parameter, so it has to stand in the statement's text.
    // Anything but a plain name is refused, and the transaction can still be committed afterwards.
    EXPECT_THROW(d.nextId("DAKZ15; DROP", "KZ57"), Error);
    t.commit();
}

// Conversions fall back instead of throwing: null and text that is no number give 0, and a
// fraction is cut, not rounded, so 3.9 gives 3. An empty optional becomes null, not 0.
TEST(Db, ValueConversions)
{
    EXPECT_EQ(Value().toInt(), 0);
    EXPECT_EQ(Value().toText(), "");
    EXPECT_EQ(Value("12").toInt(), 12);
    EXPECT_EQ(Value("abc").toInt(), 0);
    EXPECT_EQ(Value(3.9).toInt(), 3);
    EXPECT_EQ(Value(7).toText(), "7");
    EXPECT_EQ(Value(std::optional<int>()).isNull(), true);
    EXPECT_EQ(Value(std::optional<int>(4)).toInt(), 4);
}

TEST(Db, ColumnsAreFoundByNameWhateverTheLetterCase)
{
    Database d = scratch();
    // Two columns differ only in letter case. The first one wins even when the name asked for is
    // spelled exactly like the second, so "kz57" gives 7 and not 8.
    const auto rows = d.query(QStringLiteral("SELECT 7 AS KZ57, 'x' AS \"姓名\", 8 AS kz57"));
    const auto row = rows[0];
    // The first column of a name, letter case aside; a name in Chinese too.
    const struct {
        const char *name;
        qint64 value;
    } found[] = {{"KZ57", 7}, {"kz57", 7}, {"Kz57", 7}};
    for (const auto &f : found)
        EXPECT_EQ(row[f.name].toInt(), f.value) << f.name;
    EXPECT_EQ(row[QStringLiteral("kZ57")].toInt(), 7);
    EXPECT_EQ(row["姓名"].toText(), QStringLiteral("x"));
    // Near misses: a beginning of a real name, a real name with a digit added, no name, and half
    // of the Chinese one. Only a whole name may match, and a miss throws instead of giving a null
    // Value.
    for (const char *missing : {"KZ5", "KZ570", "", "姓"}) {
        try {
            (void)row[missing];
            ADD_FAILURE() << missing << " was found";
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::Logic) << missing;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(missing))) << missing;
        }
    }
}

TEST(Db, MissingFileAndNonDatabaseGiveClearErrors)
{
    const QString dir = kz::test::freshDir("bad");
    try {
        Database::open(dir + "/none.dat");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Open);
        EXPECT_FALSE(e.message().isEmpty());
    }
    QFile f(dir + "/text.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // SQLite does not look at a file's header until it first reads from it. For this error to come
    // from open(), open() has to read from the file itself.
    f.write(QByteArray(4096, 'x'));
    f.close();
    try {
        Database::open(dir + "/text.dat");
        FAIL();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::NotADatabase);
        EXPECT_TRUE(e.message().contains("数据文件"));
    }
    QFile empty(dir + "/empty.dat");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An empty file opens as an empty database, but has none of our tables.
    const auto check = Database::inspect(dir + "/empty.dat", {"DAKZ7"});
    // inspect() reports a missing table through ok and problem, without throwing. The same holds
    // below for a file that is no database.
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.problem.contains("DAKZ7"));
    EXPECT_FALSE(Database::inspect(dir + "/text.dat", {"DAKZ7"}).ok);
}

TEST(Db, LockedFileReportsLockedNotCrash)
{
    const QString path = kz::test::freshDir("lock") + "/l.dat";
    Database a = Database::open(path, true);
    a.execScript("CREATE TABLE DAKZ7(KZ20 INTEGER)");
    Database b = Database::open(path);
    // Shortens b's wait for the lock to 50 ms so that the refusal comes quickly.
    b.execScript("PRAGMA busy_timeout=50");
    Transaction t(a);
    a.exec("INSERT INTO DAKZ7 VALUES(1)");
    try {
        // The constructor already asks for the write lock, so the refusal comes here, before b has
        // run any statement of its own.
        Transaction t2(b);
        FAIL() << "second writer got the lock";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Locked);
    }
    t.commit();
    // Once released the other connection writes normally.
    Transaction t3(b);
    // The refused attempt left b usable: its row joins the one from a, which makes 2.
    b.exec("INSERT INTO DAKZ7 VALUES(2)");
    t3.commit();
    EXPECT_EQ(a.query("SELECT count(*) FROM DAKZ7").scalar().toInt(), 2);
}

TEST(Db, BackupAndInspect)
{
    Database d = scratch();
    d.exec("INSERT INTO DAKZ7 VALUES(5, '春季运动会')");
    d.setUserVersion(1);
    const QString copy = kz::test::freshDir("bk") + "/copy.kzbk";
    d.backupTo(copy);
    // DAKZ15 has no rows, yet it passes: inspect() asks for the tables, not for content. The user
    // version set before the backup has to travel with the copy.
    const auto check = Database::inspect(copy, {"DAKZ7", "DAKZ15"});
    ASSERT_TRUE(check.ok) << check.problem.toStdString();
    EXPECT_EQ(check.userVersion, 1);
    Database c = Database::openReadOnly(copy);
    EXPECT_EQ(c.query("SELECT KZ22 FROM DAKZ7 ORDER BY rowid").scalar().toText(), "春季运动会");
    EXPECT_THROW(c.exec("INSERT INTO DAKZ7 VALUES(6,'x')"), Error);
}

// Half a character has no UTF-8 form: the data layer refuses the statement
// with a message instead of storing "?" in its place.
TEST(Db, BrokenCharactersAreRefusedNeverStoredAsQuestionMarks)
{
    Database d = scratch();
    // These are the two halves of 𠮷 in UTF-16. Each is valid only beside the other, high half
    // first.
    const QChar hi(0xD842), lo(0xDFB7);
    // A high half at the end, a low half at the start, a whole character followed by a stray half,
    // and both halves in the wrong order.
    const QString broken[] = {"张" + QString(hi), QString(lo) + "三", "𠮷" + QString(hi), QString(lo) + QString(hi)};
    for (const QString &name : broken) {
        try {
            d.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES(?, 1, 1)", {name});
            ADD_FAILURE() << "stored";
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::BadText);
            EXPECT_TRUE(e.message().contains("损坏")) << e.message().toStdString();
        }
        // Nor is a broken text looked for as "?".
        EXPECT_THROW(d.query("SELECT 1 FROM DAKZ15 WHERE KZ51 = ?", {name}), Error);
    }
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15").scalar().toInt(), 0);
    // Inside a transaction the refusal leaves the rows before it to the
    // caller's rollback.
    {
        // The refusal does not end the transaction by itself. The scope closes without commit(),
        // and that is what removes 甲.
        Transaction t(d);
        d.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES(?, 1, 1)", {"甲"});
        EXPECT_THROW(d.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES(?, 1, 2)", {"乙" + QString(hi)}), Error);
    }
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15").scalar().toInt(), 0);
    // A complete pair passes and comes back unchanged, so only lone halves are refused.
    d.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES(?, 1, 1)", {"吉𠮷"});
    EXPECT_EQ(d.query("SELECT KZ51 FROM DAKZ15 ORDER BY rowid").scalar().toText(), "吉𠮷");
}

// A write that fails names its cause: a full disk (SQLite's page limit stands
// in for one here, with the code a full disk gives), no right to write, a
// file in use. What was stored stays.
TEST(Db, FailedWritesNameTheirCause)
{
    const QString dir = kz::test::freshDir("cause");
    const QString path = dir + "/c.dat";
    {
        Database d = Database::open(path, true);
        d.execScript("CREATE TABLE DAKZ15(KZ50 TEXT, KZ51 TEXT, KZ53 INTEGER, KZ57 INTEGER);");
        d.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES('甲', 1, 1)");
    }
    // Counts from 2 to 5000, so 4999 rows, each with 4 characters in KZ50 and 80 in KZ51 (40 bytes
    // as hex). That is about 420 kB of text, far more than two extra pages can hold.
    const QString many = "WITH RECURSIVE n(v) AS (SELECT 2 UNION ALL SELECT v + 1 FROM n WHERE v < 5000) "
                         "INSERT INTO DAKZ15(KZ50, KZ51, KZ53, KZ57) SELECT printf('%04d', v), hex(zeroblob(40)), 1, v "
                         "FROM n";
    const struct {
        const char *what;
        Error::Kind kind;
        // A part of the message that tells the user this cause.
        const char *says;
        // Gets the loop's connection and must throw. The read-only case ignores it and opens its
        // own.
        std::function<void(Database &)> write;
    } cases[] = {
        {"disk full", Error::Kind::Full, "磁盘已满",
         [&](Database &d) {
             // Leaves room for two more pages. The limit belongs to this connection and is not
             // stored in the file, so the next case is not bound by it.
             d.query("PRAGMA max_page_count=" + QString::number(d.query("PRAGMA page_count").scalar().toInt() + 2));
             // SQLite may roll back by itself when the disk is full, so the destructor must cope
             // with a transaction that is already gone.
             Transaction t(d);
             d.exec(many);
             t.commit();
         }},
        {"no permission", Error::Kind::ReadOnly, "没有写入数据文件的权限",
         [&](Database &) {
             Database r = Database::openReadOnly(path);
             r.exec(many);
         }},
        {"in use", Error::Kind::Locked, "正被其他程序占用",
         [&](Database &d) {
             Database other = Database::open(path);
             // Takes the lock before d asks for it. When the error leaves the lambda, holds is
             // destroyed uncommitted, so 乙 never shows up in the check at the end of the loop.
             Transaction holds(other);
             other.exec("INSERT INTO DAKZ15(KZ51, KZ53, KZ57) VALUES('乙', 1, 2)");
             d.query("PRAGMA busy_timeout=50");
             Transaction t(d);
             d.exec(many);
             t.commit();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Database d = Database::open(path);
        try {
            c.write(d);
            ADD_FAILURE() << "written";
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.detail().toStdString();
            // The message for a locked file is a sentence of its own, without the general opening
            // that the other kinds share.
            EXPECT_TRUE(e.message().startsWith("数据文件操作失败") || c.kind == Error::Kind::Locked)
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
        // group_concat joins the names with commas, so a row left over from a failed write would
        // show beside 甲. It also proves that d can still read after the error.
        EXPECT_EQ(d.query("SELECT group_concat(KZ51) FROM DAKZ15").scalar().toText(), "甲");
    }
}

// --- waiting for the write lock ---------------------------------------------------------

// A data file of one table for writers to meet at.
QString sharedFile(const char *name)
{
    // Hands back the path and not a connection, so that each writer opens its own in the thread
    // that uses it.
    const QString path = kz::test::freshDir(name) + "/w.dat";
    Database d = Database::open(path, true);
    d.execScript("CREATE TABLE DAKZ15(KZ51 TEXT, KZ57 INTEGER)");
    return path;
}

// Writes one row in a transaction of its own. The lock is held from the constructor to commit(),
// so the sleep between them sets how long others are kept out; by default it is zero.
void writeRow(Database &d, const char *who, std::chrono::milliseconds held = {})
{
    Transaction t(d);
    d.exec("INSERT INTO DAKZ15(KZ51) VALUES(?)", {who});
    // A slow disk's sync, with the lock held.
    std::this_thread::sleep_for(held);
    t.commit();
}

// Another program's connection holding the write lock, a row of its own
// written, until released.
struct HeldLock : kz::test::HeldWrite {
    // The row 'held' marks this writer's place when a test compares the order of rows.
    explicit HeldLock(const QString &file)
        : HeldWrite(file, std::chrono::hours(1), [](Database &d) { d.exec("INSERT INTO DAKZ15(KZ51) VALUES('held')"); })
    {
    }
};

using kz::test::aWriterWaits;  // whether a writer of the file's folder says it waits

TEST(DbWaits, AWriterIsNeverShutOutByAStreamOfWritesThatGiveWay)
{
    const QString file = sharedFile("stream");
    // The web server's one writer, back to back, each holding the lock for
    // a slow sync.
    std::atomic<bool> stop{false};
    // Raised only after writeRow() has returned, so it counts committed rows and can be compared
    // exactly with the table at the end.
    std::atomic<int> streamed{0};
    std::thread stream([&] {
        Database w = Database::open(file);
        // The mark is set on the connection, and before its first write. The desktop's connection
        // never sets it, which is the difference under test.
        w.setGivesWay(true);
        while (!stop) {
            writeRow(w, "web", std::chrono::milliseconds(30));
            ++streamed;
        }
    });
    // Two stored rows show that the stream is running before the desktop starts.
    while (streamed < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The desktop's writes, each meeting the stream: none is refused.
    Database desk = Database::open(file);
    int stored = 0;
    // The error is caught here because destroying a thread that was not joined ends the whole
    // program; stop and join() must be reached either way.
    try {
        for (int i = 0; i < 10; ++i, ++stored) {
            writeRow(desk, "desk");
            // Longer than the 30 ms the stream holds the lock, so the stream can take it again and
            // the next desktop write has to compete anew.
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    } catch (const Error &e) {
        ADD_FAILURE() << "a desktop write was refused: " << e.message().toStdString();
    }
    stop = true;
    // Must come before the counts: only then is streamed final and the last web row committed.
    stream.join();
    EXPECT_EQ(stored, 10);
    EXPECT_EQ(desk.query("SELECT count(*) FROM DAKZ15 WHERE KZ51 = 'desk'").scalar().toInt(), 10);
    EXPECT_EQ(desk.query("SELECT count(*) FROM DAKZ15 WHERE KZ51 = 'web'").scalar().toInt(), streamed.load());
}

TEST(DbWaits, AWriterThatGivesWayWritesOnceTheWaitingWriterHasHadTheLock)
{
    // Who gives way: the giving-way writer that comes while another waits
    // writes after it, and is stored.
    const QString file = sharedFile("giveway");
    // Taken before either thread starts, so the desktop writer is certain to find the lock held.
    HeldLock other(file);
    std::thread desk([&] {
        Database d = Database::open(file);
        writeRow(d, "desk", std::chrono::milliseconds(50));
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The web writer may start only once the desktop is known to wait; otherwise it could come
    // first and the order below would prove nothing. The limit of 3 seconds keeps a missing signal
    // from hanging the test.
    while (!aWriterWaits(file) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(aWriterWaits(file)) << "the waiting writer says that it waits";
    std::thread web([&] {
        Database w = Database::open(file);
        w.setGivesWay(true);
        for (int i = 0; i < 3; ++i)
            writeRow(w, "web");
    });
    // The web writer waits for the desktop's turn, not for the lock alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    other.release();
    desk.join();
    web.join();
    Database d = Database::open(file);
    // Rows are only ever added to this table, so rowid order is the order in which the writers got
    // the lock.
    const auto rows = d.query("SELECT KZ51 FROM DAKZ15 ORDER BY rowid");
    QStringList order;
    for (const auto row : rows)
        order << row.at(0).toText();
    EXPECT_EQ(order, (QStringList{"held", "desk", "web", "web", "web"}));
    EXPECT_FALSE(aWriterWaits(file)) << "a wait that is over is no longer said";
}

TEST(DbWaits, AProgramsWatchKeepsAWriteWaitingPastTheBusyTimeoutAndSeesItEnd)
{
    struct Case {
        const char *what;
        std::chrono::milliseconds giveUpAfter;  // the watch's answer turns false then
        std::chrono::milliseconds held;         // the other program lets go then
        bool stored;
    };
    // In the first case the lock goes after 6 s, long before the watch would give up, so the row
    // is stored. In the second the watch says no from 1.5 s on while the lock stays until 2.5 s,
    // so the write is refused.
    const Case cases[] = {
        {"kept waiting", std::chrono::milliseconds(60000), std::chrono::milliseconds(6000), true},
        {"given up by the watch", std::chrono::milliseconds(1500), std::chrono::milliseconds(2500), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = sharedFile("watch");
        std::vector<std::chrono::milliseconds> told;
        int ended = 0;
        bool nestedRefused = false;
        Database d = Database::open(file);
        // The first function is told how long the write has waited and answers whether to go on;
        // the second is called when the wait ends. The watch is set for the program, not for d,
        // and both functions refer to this round's variables, so it must be cleared before they go
        // out of scope.
        kz::db::setLockWaitWatch({[&](std::chrono::milliseconds waited) {
                                      told.push_back(waited);
                                      // What runs meanwhile on the waiting connection is refused.
                                      try {
                                          d.query("SELECT 1");
                                      } catch (const Error &e) {
                                          nestedRefused = e.kind() == Error::Kind::Locked;
                                      }
                                      return waited < c.giveUpAfter;
                                  },
                                  [&] { ++ended; }});
        // On the heap so that it can be destroyed at a chosen point, after the thread that calls
        // release() on it has been joined.
        auto other = std::make_unique<HeldLock>(file);
        std::thread letGo([&] {
            std::this_thread::sleep_for(c.held);
            other->release();
        });
        const auto start = std::chrono::steady_clock::now();
        bool stored = false;
        try {
            writeRow(d, "desk");
            stored = true;
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), Error::Kind::Locked);
            EXPECT_EQ(e.message(), "数据文件正被其他程序占用，请稍后再试。");
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        letGo.join();
        other.reset();
        kz::db::setLockWaitWatch({});
        EXPECT_EQ(stored, c.stored);
        if (c.stored) {
            // A little under the 6 s because the thread that lets go may start its sleep before
            // the clock here is read.
            EXPECT_GE(waited, std::chrono::milliseconds(5500));
        }
        ASSERT_FALSE(told.empty());
        // A wait is first reported after a full second, so short ones pass without a word to the
        // watch.
        EXPECT_GE(told.front(), std::chrono::milliseconds(1000));
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        EXPECT_TRUE(nestedRefused);
        // The end is told exactly once, whether the write was stored or given up.
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ15 WHERE KZ51 = 'desk'").scalar().toInt(), c.stored ? 1 : 0);
    }
}

}  // namespace
}  // namespace db_test
