#pragma once
// The data file layer: SQLite behind a small, copy-out interface.
//
// Values keep Null and '' apart; statements are parameterised only; every
// result is copied into memory so a new query never disturbs rows a caller
// still holds.

#include <QString>

#include <chrono>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace kz::db {

// What went wrong, in words a user can read, plus the SQLite code for callers
// that must tell "locked" from "not a database". SQLite's own (English) words
// stay apart in detail(): windows show message() only, logs may add detail().
// Full, Io and ReadOnly (also a refused permission) say the disk would not
// take or give the data: the file itself is not damaged by them. BadText: a
// text to be stored holds a broken character (nothing was written).
class Error : public std::runtime_error {
public:
    enum class Kind { Open, NotADatabase, Locked, ReadOnly, Full, Io, Constraint, Sql, BadText, Logic };
    Error(Kind kind, int code, const QString &message, const QString &detail = QString());
    Kind kind() const { return kind_; }
    int code() const { return code_; }
    QString message() const { return message_; }
    QString detail() const { return detail_; }

private:
    Kind kind_;
    int code_;
    QString message_;
    QString detail_;
};

class Value {
public:
    enum class Type { Null, Integer, Real, Text };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : type_(Type::Integer), i_(v) {}
    Value(long v) : type_(Type::Integer), i_(v) {}
    Value(long long v) : type_(Type::Integer), i_(v) {}
    Value(unsigned v) : type_(Type::Integer), i_(v) {}
    Value(bool v) : type_(Type::Integer), i_(v ? 1 : 0) {}
    Value(double v) : type_(Type::Real), r_(v) {}
    Value(float v) : type_(Type::Real), r_(v) {}
    Value(const QString &v) : type_(Type::Text), s_(v) {}
    Value(const char *utf8) : type_(Type::Text), s_(QString::fromUtf8(utf8)) {}
    template <typename T>
    Value(const std::optional<T> &v) : Value(v ? Value(*v) : Value()) {}

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    // Null and '' alike: how readers treat an empty text column.
    bool isEmpty() const { return isNull() || (type_ == Type::Text && s_.isEmpty()); }

    // Conversions never throw: Null gives 0 / "", a text gives its leading
    // number when it is one, else 0.
    qint64 toInt() const;
    double toReal() const;
    QString toText() const;

    bool operator==(const Value &o) const;

private:
    Type type_ = Type::Null;
    qint64 i_ = 0;
    double r_ = 0;
    QString s_;
};

using Params = std::vector<Value>;

class Result;

// One row of a result, columns by name ("KZ57") or by position.
class Row {
public:
    Row(const Result *result, std::size_t index) : result_(result), index_(index) {}
    const Value &operator[](const char *column) const;
    const Value &operator[](const QString &column) const;
    const Value &at(int column) const;
    int columnCount() const;

private:
    const Result *result_;
    std::size_t index_;
};

class Result {
public:
    Result() = default;
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const std::vector<QString> &columns() const { return columns_; }
    int columnIndex(const QString &name) const;  // -1 when absent
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    Row operator[](std::size_t i) const { return Row(this, i); }
    Row row(std::size_t i) const { return Row(this, i); }
    // The first column of the first row, Null when there is none.
    Value scalar() const;

    class iterator {
    public:
        iterator(const Result *r, std::size_t i) : r_(r), i_(i) {}
        Row operator*() const { return Row(r_, i_); }
        iterator &operator++() { ++i_; return *this; }
        bool operator!=(const iterator &o) const { return i_ != o.i_; }

    private:
        const Result *r_;
        std::size_t i_;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, rows_.size()); }

private:
    friend class Database;
    friend class Row;
    std::vector<QString> columns_;
    std::vector<std::vector<Value>> rows_;
};

// The tables of a database with their columns in order, as declared.
struct Column {
    QString name;
    QString type;
};
struct Table {
    QString name;
    std::vector<Column> columns;
};
using Schema = std::vector<Table>;

// One entry of a database's own list of what it holds (sqlite_master): a
// table, index, trigger or view, and the statement that made it (empty for
// the indexes SQLite makes itself for a table's constraints).
struct SchemaObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};
using SchemaObjects = std::vector<SchemaObject>;

// What a verified file turned out to be (see Database::inspect and check).
struct FileCheck {
    // Busy: another program held the file locked too long to look at it.
    // DiskFull, DiskError: the disk would not give what the look needs (room
    // for the shared-memory file of a file in use, a block that cannot be
    // read); nothing is known to be wrong with the file itself.
    enum class Verdict { Ok, Missing, NotADatabase, Newer, Damaged, Foreign, Busy, DiskFull, DiskError };
    bool ok = false;
    Verdict verdict = Verdict::Missing;
    int userVersion = 0;
    QString problem;  // Chinese text for the user when !ok
    QString detail;   // SQLite's own words, for the log
};

// What an error met while reading a file says about the file: Busy (another
// program holds it locked), DiskFull and DiskError (the disk would not serve,
// or a permission was refused) say nothing against it; NotADatabase (no
// database at all) and Damaged (anything else) do.
FileCheck::Verdict verdictOf(const Error &e);
// Words for the user on a file that e kept from being read: what stood in the
// way when it was the disk, else e's own message.
QString unreadableText(const Error &e);

// How long after a program's last write to a data file its write-ahead log
// is folded into the file and emptied (2 s unless set; tests shorten it), so
// that the file alone holds everything while the program is at rest.
void setSettleDelay(std::chrono::milliseconds delay);

// A program that would rather wait than be refused when another program
// holds the data file's write lock (waits.h): waiting is called on the
// thread of a waiting write (a read waits 5 s, as it would for a file kept
// locked whole) once the wait has lasted a second, and every tenth of a
// second after, with the time waited, and answers whether to wait on, also
// past the 5 s busy timeout (false: the write fails as Error::Kind::Locked);
// ended is called once such a wait is over, either way. Unset, a wait gives
// up after 5 s. While waiting runs, the waiting connection takes no other
// statement (Error::Kind::Locked).
struct LockWaitWatch {
    std::function<bool(std::chrono::milliseconds waited)> waiting;
    std::function<void()> ended;
};
void setLockWaitWatch(LockWaitWatch watch);

namespace waits {
class Turn;
}

// How thoroughly check() reads a file: quick looks at every page's structure,
// full also matches every index to its table.
enum class Depth { Quick, Full };

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
    Database(Database &&) noexcept;
    Database &operator=(Database &&) noexcept;

    // Opens an existing file (never creates one unless create is set); checks
    // that it really is a database. Throws Error. A failed open leaves no
    // log or shared-memory file of its own beside the file (a full disk
    // fails after making them).
    static Database open(const QString &path, bool create = false);
    // Opens a read-only connection (used to look at a file before importing
    // it). Nothing is ever written beside the file: a file in WAL mode that
    // no one has open (no log beside it) is read as it lies, so no log or
    // shared-memory file is made for it.
    static Database openReadOnly(const QString &path);

    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }
    void close();

    Result query(const QString &sql, const Params &params = {}) const;
    // Runs one statement; returns the number of rows it changed.
    int exec(const QString &sql, const Params &params = {});
    // Runs a script of several statements without parameters (schema files).
    void execScript(const QString &sql);
    qint64 lastInsertRowId() const;

    // Highest value of an id column plus 1 (1 for none), optionally counted
    // within one meet. Must run inside the write transaction that inserts the
    // row, so that two programs never take the same id.
    qint64 nextId(const char *table, const char *column, const char *filterColumn = nullptr,
                  qint64 filterValue = 0);

    bool inTransaction() const;
    // A connection that gives way begins no write transaction while a writer
    // of another connection (another program's, or another thread's) waits
    // for the lock: it waits until that writer has had it (at most 5 s).
    // The web server's connections give way, so a stream of its writes
    // leaves the desktop program its turn.
    void setGivesWay(bool givesWay);
    int userVersion() const;
    void setUserVersion(int v);
    bool hasTable(const QString &name) const;

    // The committed database page for page, its write-ahead log included
    // (also what other programs committed): the file as it is once the log
    // is folded in. Read in one read transaction, so it is consistent while
    // others write. Empty for a database without pages.
    QByteArray image() const;
    // The image of the database in a file, opened read-only as above.
    static QByteArray imageOf(const QString &path);

    // A consistent copy of the whole database at destination (works while
    // others have it open; equal byte for byte to the file once its log is
    // folded in). Written under a temporary name beside destination and
    // renamed over it, so destination is the old file or the whole copy.
    void backupTo(const QString &destination);

    // The tables (not SQLite's own) with their columns, by table name.
    Schema schema() const;
    // Everything the database holds a definition of, SQLite's own entries
    // included, in stored order.
    SchemaObjects objects() const;

    // Looks at a file without changing it: is it SQLite, does it hold the
    // tables, which version is it.
    static FileCheck inspect(const QString &path, const std::vector<QString> &requiredTables);
    // Looks at a file without changing it, in this order: is it SQLite, is
    // its version at most newestVersion (a newer file is not read further),
    // does SQLite's integrity check pass, and does it hold every table of
    // expected with exactly its columns (names, order and declared types).
    // Without only, other tables may be there too. With only, every object
    // of the file (table, index, trigger, view) must be one of only with the
    // same definition (compared without comments, spacing and letter case
    // outside quoted texts): a trigger or a changed table of a crafted file
    // would run on every write. Objects of only may be missing but tables of
    // expected.
    static FileCheck check(const QString &path, const Schema &expected, int newestVersion,
                           Depth depth = Depth::Full, const SchemaObjects *only = nullptr);

private:
    friend class Transaction;
    class StatementCache;
    explicit Database(sqlite3 *db, QString path);
    [[noreturn]] void fail(int rc, const QString &context) const;
    void refuseWhileWatching() const;
    sqlite3 *db_ = nullptr;
    QString path_;
    int depth_ = 0;  // transaction nesting (savepoints inside)
    // Prepared statements kept for reuse: the same few statements run
    // thousands of times in numbering, draws and imports.
    mutable std::unique_ptr<StatementCache> statements_;
    // How this connection waits for the write lock (waits.h).
    std::unique_ptr<waits::Turn> turn_;
};

// RAII write transaction: BEGIN IMMEDIATE, rolled back unless committed.
// Nested transactions become savepoints, so helpers compose.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    void rollback();

private:
    Database &db_;
    int level_;
    bool done_ = false;
};

}  // namespace kz::db
