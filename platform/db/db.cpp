#include "platform/db/db.h"

#include "platform/db/files.h"
#include "platform/db/settle.h"
#include "platform/db/waits.h"
#include "platform/text/text.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace kz::db {

namespace {

// What a failure says about the file, from SQLite's code and the system's
// error number behind it (0 when none was recorded).
Error::Kind kindOf(int rc, int systemErrno = 0)
{
    // Growing the shared-memory file fails only for want of room.
    if (rc == SQLITE_IOERR_SHMSIZE)
        return Error::Kind::Full;
    const int primary = rc & 0xff;
    // SQLite records the error number for these two only.
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        switch (systemErrno) {
        case ENOSPC:
        case EDQUOT:
            return Error::Kind::Full;
        case EACCES:
        case EPERM:
        case EROFS:
            return Error::Kind::ReadOnly;
        default:
            break;
        }
    }
    switch (primary) {
    case SQLITE_FULL:
        return Error::Kind::Full;
    case SQLITE_IOERR:
        return Error::Kind::Io;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Error::Kind::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error::Kind::Locked;
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return Error::Kind::ReadOnly;
    case SQLITE_CONSTRAINT:
        return Error::Kind::Constraint;
    case SQLITE_CANTOPEN:
        return Error::Kind::Open;
    default:
        return Error::Kind::Sql;
    }
}

QString userText(Error::Kind kind)
{
    switch (kind) {
    case Error::Kind::NotADatabase:
        return QStringLiteral("数据文件已损坏或不是本系统的数据文件。");
    case Error::Kind::Locked:
        return QStringLiteral("数据文件正被其他程序占用，请稍后再试。");
    case Error::Kind::ReadOnly:
        return QStringLiteral("数据文件操作失败：没有写入数据文件的权限（数据文件或它所在的文件夹是只读的）。"
                              "本次更改没有保存，已有的数据不受影响。");
    case Error::Kind::Full:
        return QStringLiteral("数据文件操作失败：磁盘已满。本次更改没有保存，已有的数据不受影响；"
                              "请腾出磁盘空间后再试。");
    case Error::Kind::Io:
        return QStringLiteral("数据文件操作失败：读写磁盘时出错。请检查磁盘后再试。");
    case Error::Kind::Open:
        return QStringLiteral("无法打开数据文件。");
    case Error::Kind::Constraint:
        return QStringLiteral("数据不符合数据文件的约束。");
    default:
        return QStringLiteral("数据文件操作失败。");
    }
}

// Only plain identifiers may be spliced into SQL text (table and column names
// of our own schema); anything else is a programming error.
bool isIdentifier(const char *s)
{
    if (!s || !*s)
        return false;
    for (const char *p = s; *p; ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

}  // namespace

// The prepared statements of one connection, by their SQL text. A statement
// is taken out while it runs and put back reset, so a statement is never
// used twice at once.
class Database::StatementCache {
public:
    ~StatementCache()
    {
        for (auto &entry : kept_)
            sqlite3_finalize(entry.second);
    }
    sqlite3_stmt *take(const QByteArray &sql)
    {
        const auto it = kept_.find(sql);
        if (it == kept_.end())
            return nullptr;
        sqlite3_stmt *st = it->second;
        kept_.erase(it);
        return st;
    }
    void give(const QByteArray &sql, sqlite3_stmt *st)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (kept_.size() >= limit || !kept_.emplace(sql, st).second)
            sqlite3_finalize(st);
    }

private:
    static constexpr std::size_t limit = 200;
    std::map<QByteArray, sqlite3_stmt *> kept_;
};


Error::Error(Kind kind, int code, const QString &message, const QString &detail)
    : std::runtime_error((detail.isEmpty() ? message : message + QStringLiteral(" (") + detail + QStringLiteral(")"))
                             .toStdString()),
      kind_(kind), code_(code), message_(message), detail_(detail)
{
}

// --- Value -------------------------------------------------------------------

qint64 Value::toInt() const
{
    switch (type_) {
    case Type::Integer:
        return i_;
    case Type::Real:
        return std::isfinite(r_) ? static_cast<qint64>(r_) : 0;
    case Type::Text: {
        bool ok = false;
        qint64 v = s_.trimmed().toLongLong(&ok);
        if (ok)
            return v;
        double d = s_.trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? static_cast<qint64>(d) : 0;
    }
    case Type::Null:
        break;
    }
    return 0;
}

double Value::toReal() const
{
    switch (type_) {
    case Type::Integer:
        return static_cast<double>(i_);
    case Type::Real:
        return r_;
    case Type::Text: {
        bool ok = false;
        double d = s_.trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    case Type::Null:
        break;
    }
    return 0.0;
}

QString Value::toText() const
{
    switch (type_) {
    case Type::Integer:
        return QString::number(i_);
    case Type::Real:
        return QString::number(r_, 'g', 15);
    case Type::Text:
        return s_;
    case Type::Null:
        break;
    }
    return QString();
}

bool Value::operator==(const Value &o) const
{
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case Type::Null:
        return true;
    case Type::Integer:
        return i_ == o.i_;
    case Type::Real:
        return r_ == o.r_;
    case Type::Text:
        return s_ == o.s_;
    }
    return false;
}

// --- Row / Result ------------------------------------------------------------

namespace {
const Value &nullValue()
{
    static const Value v;
    return v;
}
}  // namespace

namespace {

// The first column of that name, letter case aside; -1 when absent.
template <class Name>
int indexOf(const std::vector<QString> &columns, Name name)
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

[[noreturn]] void noColumn(const QString &name)
{
    throw Error(Error::Kind::Logic, 0, QStringLiteral("查询结果中没有列 %1。").arg(name));
}

}  // namespace

int Result::columnIndex(const QString &name) const { return indexOf(columns_, name); }

Value Result::scalar() const
{
    if (rows_.empty() || rows_[0].empty())
        return Value();
    return rows_[0][0];
}

const Value &Row::operator[](const char *column) const
{
    // Callers name columns by ASCII literals, cell by cell: looked up as they
    // stand, with no text made for each cell read.
    for (const char *c = column; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return (*this)[QString::fromUtf8(column)];
    const int i = indexOf(result_->columns_, QLatin1StringView(column));
    if (i < 0)
        noColumn(QString::fromLatin1(column));
    return result_->rows_[index_][static_cast<std::size_t>(i)];
}

const Value &Row::operator[](const QString &column) const
{
    const int i = result_->columnIndex(column);
    if (i < 0)
        noColumn(column);
    return result_->rows_[index_][static_cast<std::size_t>(i)];
}

const Value &Row::at(int column) const
{
    const auto &r = result_->rows_[index_];
    if (column < 0 || static_cast<std::size_t>(column) >= r.size())
        return nullValue();
    return r[static_cast<std::size_t>(column)];
}

int Row::columnCount() const { return result_->columnCount(); }

// --- Database ----------------------------------------------------------------

Database::Database() = default;

Database::Database(sqlite3 *db, QString path)
    : db_(db), path_(std::move(path)), turn_(std::make_unique<waits::Turn>(path_))
{
    sqlite3_busy_handler(db_, waits::Turn::onBusy, turn_.get());
}

Database::~Database() { close(); }

Database::Database(Database &&o) noexcept
    : db_(o.db_), path_(std::move(o.path_)), depth_(o.depth_), statements_(std::move(o.statements_)),
      turn_(std::move(o.turn_))
{
    o.db_ = nullptr;
    o.depth_ = 0;
}

Database &Database::operator=(Database &&o) noexcept
{
    if (this != &o) {
        close();
        db_ = o.db_;
        path_ = std::move(o.path_);
        depth_ = o.depth_;
        statements_ = std::move(o.statements_);
        turn_ = std::move(o.turn_);
        o.db_ = nullptr;
        o.depth_ = 0;
    }
    return *this;
}

void Database::close()
{
    statements_.reset();  // finalized before the connection closes
    if (db_) {
        settle::close(db_);
        db_ = nullptr;
    }
    turn_.reset();
    depth_ = 0;
}

void Database::setGivesWay(bool givesWay)
{
    if (turn_)
        turn_->givesWay = givesWay;
}

void Database::refuseWhileWatching() const
{
    // The watch of a wait lets the program's events through: a handler that
    // runs meanwhile finds the connection in the middle of a statement.
    if (turn_ && turn_->watching())
        throw Error(Error::Kind::Locked, SQLITE_BUSY, userText(Error::Kind::Locked),
                    path_ + QStringLiteral(": a statement waiting for the write lock"));
}

void Database::fail(int rc, const QString &context) const
{
    const Error::Kind kind = kindOf(rc, db_ ? sqlite3_system_errno(db_) : 0);
    QString detail = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
    if (!context.isEmpty())
        detail = context + QStringLiteral(": ") + detail;
    if (!path_.isEmpty())
        detail = path_ + QStringLiteral(": ") + detail;
    throw Error(kind, rc, userText(kind), detail);
}

namespace {
sqlite3 *openHandle(const QString &path, int flags)
{
    // Nothing here reads SQLite's memory statistics, and keeping them takes
    // a lock of the whole process at every allocation of every connection.
    // Only possible before the library's first use; refused quietly after.
    static const int quietMemory = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)quietMemory;
    sqlite3 *h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(p.constData(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        const Error::Kind kind = kindOf(rc, h ? sqlite3_system_errno(h) : 0);
        const QString detail = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(h);
        const bool disk = kind == Error::Kind::Full || kind == Error::Kind::Io || kind == Error::Kind::ReadOnly;
        throw Error(kind == Error::Kind::Sql ? Error::Kind::Open : kind, rc, userText(disk ? kind : Error::Kind::Open),
                    path + QStringLiteral(": ") + detail);
    }
    sqlite3_extended_result_codes(h, 1);
    // How it waits for another's lock: Database's own busy handler (waits.h).
    return h;
}

// True when some other process holds a lock on the file (SQLite's
// connections to a file in WAL mode keep one on its shared-memory file while
// they are open). Locks of this process are not seen.
bool lockedByOthers(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    const bool held = ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// After a failed open: the log and shared-memory files that the attempt made
// (they were not there before it) and that hold nothing and serve no one. A
// full disk lets SQLite make them but not use them, and closing does not
// remove them then; left behind, they would make the next look at the file
// take it for one in use.
void removeStrayLog(const QString &file, bool hadLog, bool hadShared)
{
    const QString log = file + QStringLiteral("-wal");
    const QString shared = file + QStringLiteral("-shm");
    const QFileInfo logInfo(log);
    const QFileInfo sharedInfo(shared);
    if (sharedInfo.exists() && lockedByOthers(shared))
        return;
    if (!hadLog && logInfo.isFile() && logInfo.size() == 0)
        QFile::remove(log);
    if (!hadShared && !QFileInfo::exists(log) && sharedInfo.isFile())
        QFile::remove(shared);
}

}  // namespace

Database Database::open(const QString &path, bool create)
{
    if (!create && !QFileInfo::exists(path))
        throw Error(Error::Kind::Open, SQLITE_CANTOPEN,
                    QStringLiteral("找不到数据文件：%1").arg(path));
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const QString real = resolvedPath(path);
    const bool hadLog = QFileInfo::exists(real + QStringLiteral("-wal"));
    const bool hadShared = QFileInfo::exists(real + QStringLiteral("-shm"));
    try {
        Database d(openHandle(path, flags), path);
        // Reading the schema is what tells a database from any other file.
        d.query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        const QString mode = d.query(QStringLiteral("PRAGMA journal_mode")).scalar().toText().toLower();
        if (mode != QLatin1String("wal")) {
            // Another program holding the file may keep us from switching:
            // the file still works in its current mode.
            try {
                d.query(QStringLiteral("PRAGMA journal_mode=WAL"));
            } catch (const Error &e) {
                if (e.kind() != Error::Kind::Locked)
                    throw;
            }
        }
        d.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        settle::opened(d.db_);
        return d;
    } catch (const Error &) {
        // The connection is closed by now.
        removeStrayLog(real, hadLog, hadShared);
        throw;
    }
}

namespace {

// True when the file's header says WAL mode (read and write versions 2).
bool walHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head.startsWith("SQLite format 3") && head[18] == 2 && head[19] == 2;
}

// A file name as an SQLite URI, every byte outside the plain ones escaped.
QByteArray uriOf(const QString &path)
{
    const QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    QByteArray out("file:");
    for (const char ch : p) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
            out += '%' + QByteArray::number(c, 16).rightJustified(2, '0');
    }
    return out;
}

}  // namespace

Database Database::openReadOnly(const QString &path)
{
    if (!QFileInfo::exists(path))
        throw Error(Error::Kind::Open, SQLITE_CANTOPEN,
                    QStringLiteral("找不到数据文件：%1").arg(path));
    // A read-only connection to a file in WAL mode makes its log and shared
    // memory files beside it when they are missing, and cannot remove them
    // again. Missing, they mean no one has the file open and the file holds
    // all its data, so it is read as it lies on the disk.
    const QString real = resolvedPath(path);
    sqlite3 *h = nullptr;
    if (walHeader(real) && !QFileInfo::exists(real + QStringLiteral("-wal")))
        h = openHandle(QString::fromUtf8(uriOf(real) + "?immutable=1"),
                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX);
    else
        h = openHandle(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX);
    Database d(h, path);
    d.query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return d;
}

namespace {
void bindAll(sqlite3_stmt *st, const Params &params)
{
    int i = 1;
    for (const Value &v : params) {
        switch (v.type()) {
        case Value::Type::Null:
            sqlite3_bind_null(st, i);
            break;
        case Value::Type::Integer:
            sqlite3_bind_int64(st, i, v.toInt());
            break;
        case Value::Type::Real:
            sqlite3_bind_double(st, i, v.toReal());
            break;
        case Value::Type::Text: {
            const QByteArray u = v.toText().toUtf8();
            sqlite3_bind_text(st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        ++i;
    }
}
}  // namespace

Result Database::query(const QString &sql, const Params &params) const
{
    if (!db_)
        throw Error(Error::Kind::Logic, 0, QStringLiteral("数据文件尚未打开。"));
    refuseWhileWatching();
    const QByteArray text = sql.toUtf8();
    if (!statements_)
        statements_ = std::make_unique<StatementCache>();
    // A wait for the lock ends with the statement, however it ends.
    struct WaitOver {
        waits::Turn *turn;
        ~WaitOver()
        {
            if (turn)
                turn->over();
        }
    } waitOver{turn_.get()};
    // Given back reset whatever happens, so the next run starts clean.
    struct InUse {
        StatementCache &cache;
        const QByteArray &text;
        sqlite3_stmt *st = nullptr;
        ~InUse()
        {
            if (st)
                cache.give(text, st);
        }
    } s{*statements_, text, statements_->take(text)};
    if (!s.st) {
        const int prepared = sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &s.st, nullptr);
        if (prepared != SQLITE_OK)
            fail(prepared, QString());
    }
    if (turn_)
        turn_->writes = !sqlite3_stmt_readonly(s.st);  // BEGIN IMMEDIATE included
    if (sqlite3_bind_parameter_count(s.st) != static_cast<int>(params.size()))
        throw Error(Error::Kind::Logic, 0,
                    QStringLiteral("参数个数不符：%1").arg(sql));
    // UTF-8 has no form for half a character: Qt would bind "?" in its
    // place, and a name would be stored changed without a word.
    for (const Value &v : params)
        if (v.type() == Value::Type::Text && kz::text::brokenCharacter(v.toText()) >= 0)
            throw Error(Error::Kind::BadText, 0, kz::text::textProblem(v.toText()), path_ + QStringLiteral(": ") + sql);
    bindAll(s.st, params);
    int rc = SQLITE_OK;
    Result r;
    const int n = sqlite3_column_count(s.st);
    r.columns_.reserve(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
        r.columns_.push_back(QString::fromUtf8(sqlite3_column_name(s.st, c)));
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s.st, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<long long>(sqlite3_column_int64(s.st, c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(s.st, c));
                break;
            case SQLITE_NULL:
                row.emplace_back();
                break;
            default: {
                const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s.st, c));
                const int len = sqlite3_column_bytes(s.st, c);
                row.emplace_back(QString::fromUtf8(p, len));
                break;
            }
            }
        }
        r.rows_.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        fail(rc, QString());
    return r;
}

int Database::exec(const QString &sql, const Params &params)
{
    query(sql, params);
    return sqlite3_changes(db_);
}

void Database::execScript(const QString &sql)
{
    if (!db_)
        throw Error(Error::Kind::Logic, 0, QStringLiteral("数据文件尚未打开。"));
    refuseWhileWatching();
    if (turn_)
        turn_->writes = true;  // a script makes or changes tables
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &err);
    if (turn_)
        turn_->over();
    if (rc != SQLITE_OK) {
        QString detail = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw Error(kindOf(rc), rc, userText(kindOf(rc)), path_ + QStringLiteral(": ") + detail);
    }
}

qint64 Database::lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

qint64 Database::nextId(const char *table, const char *column, const char *filterColumn, qint64 filterValue)
{
    if (!isIdentifier(table) || !isIdentifier(column) || (filterColumn && !isIdentifier(filterColumn)))
        throw Error(Error::Kind::Logic, 0, QStringLiteral("非法的表名或列名。"));
    if (!inTransaction())
        throw Error(Error::Kind::Logic, 0, QStringLiteral("新编号必须在写入事务中取得。"));
    QString sql = QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(column), QLatin1String(table));
    Params p;
    if (filterColumn) {
        sql += QStringLiteral(" WHERE %1=?").arg(QLatin1String(filterColumn));
        p.emplace_back(static_cast<long long>(filterValue));
    }
    const Value v = query(sql, p).scalar();
    return v.isNull() ? 1 : v.toInt() + 1;
}

bool Database::inTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

int Database::userVersion() const
{
    return static_cast<int>(query(QStringLiteral("PRAGMA user_version")).scalar().toInt());
}

void Database::setUserVersion(int v)
{
    exec(QStringLiteral("PRAGMA user_version=%1").arg(v));
}

bool Database::hasTable(const QString &name) const
{
    return !query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"), {name}).empty();
}

QByteArray Database::image() const
{
    if (!db_)
        throw Error(Error::Kind::Logic, 0, QStringLiteral("数据文件尚未打开。"));
    // The pages as SQLite reads them (sqlite3_backup would also do, but it
    // rewrites the copy's change counter and schema cookie, so the copy would
    // no longer equal the file byte for byte). One read transaction around
    // the page count and every page keeps the image one committed state even
    // while another program writes.
    const bool own = sqlite3_get_autocommit(db_) != 0;
    if (own)
        query(QStringLiteral("BEGIN"));
    QByteArray out;
    try {
        if (query(QStringLiteral("PRAGMA page_count")).scalar().toInt() > 0) {
            sqlite3_int64 size = 0;
            unsigned char *pages = sqlite3_serialize(db_, "main", &size, 0);
            if (!pages)
                throw Error(Error::Kind::Sql, SQLITE_NOMEM, QStringLiteral("无法读取数据文件。"),
                            path_ + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db_)));
            out = QByteArray(reinterpret_cast<const char *>(pages), static_cast<qsizetype>(size));
            sqlite3_free(pages);
        }
    } catch (...) {
        if (own)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (own)
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    return out;
}

QByteArray Database::imageOf(const QString &path)
{
    return openReadOnly(path).image();
}

void Database::backupTo(const QString &destination)
{
    const QByteArray content = image();
    StagedFile staged(destination);
    if (!staged.isValid() || !staged.write(content) || !staged.commit())
        throw Error(Error::Kind::Open, SQLITE_CANTOPEN, QStringLiteral("无法写入备份文件：%1").arg(destination));
}

Schema Database::schema() const
{
    Schema out;
    const Result tables = query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name"));
    for (const Row row : tables) {
        Table t{row.at(0).toText(), {}};
        for (const Row c : query(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"),
                                 {t.name}))
            t.columns.push_back({c.at(0).toText(), c.at(1).toText()});
        out.push_back(std::move(t));
    }
    return out;
}

SchemaObjects Database::objects() const
{
    SchemaObjects out;
    for (const Row row : query(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")))
        out.push_back({row.at(0).toText(), row.at(1).toText(), row.at(2).toText(), row.at(3).toText()});
    return out;
}

FileCheck Database::inspect(const QString &path, const std::vector<QString> &requiredTables)
{
    FileCheck c;
    if (!QFileInfo(path).isFile()) {
        c.problem = QStringLiteral("找不到文件：%1").arg(path);
        return c;
    }
    try {
        Database d = openReadOnly(path);
        const QString check = d.query(QStringLiteral("PRAGMA quick_check")).scalar().toText();
        if (check != QLatin1String("ok")) {
            c.verdict = FileCheck::Verdict::Damaged;
            c.problem = userText(Error::Kind::NotADatabase);
            c.detail = check;
            return c;
        }
        for (const QString &t : requiredTables) {
            if (!d.hasTable(t)) {
                c.verdict = FileCheck::Verdict::Foreign;
                c.problem = QStringLiteral("该文件不是本系统的数据文件（缺少数据表 %1）。").arg(t);
                return c;
            }
        }
        c.userVersion = d.userVersion();
        c.verdict = FileCheck::Verdict::Ok;
        c.ok = true;
    } catch (const Error &e) {
        c.verdict = FileCheck::Verdict::NotADatabase;
        c.problem = e.message();
        c.detail = e.detail();
    }
    return c;
}

namespace {

const Table *findTable(const Schema &schema, const QString &name)
{
    for (const Table &t : schema)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// A definition without what does not change it: comments, runs of white
// space, spaces beside brackets and commas, and letter case outside quoted
// texts ('...').
QString normalizedSql(const QString &sql)
{
    QString out;
    bool space = false;
    const auto isMark = [](QChar c) { return c == u'(' || c == u')' || c == u',' || c == u';'; };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == u'-' && i + 1 < sql.size() && sql.at(i + 1) == u'-') {
            while (i < sql.size() && sql.at(i) != u'\n')
                ++i;
            space = true;
            continue;
        }
        if (c == u'/' && i + 1 < sql.size() && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 1;
            space = true;
            continue;
        }
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty() && !isMark(out.back()) && !isMark(c))
            out += u' ';
        space = false;
        if (c == u'\'') {
            // A quoted text as it stands, its doubled quotes included.
            qsizetype end = i + 1;
            while (end < sql.size()) {
                if (sql.at(end) == u'\'') {
                    if (end + 1 < sql.size() && sql.at(end + 1) == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            out += sql.mid(i, end - i + 1);
            i = end;
            continue;
        }
        out += c.toLower();
    }
    return out;
}

// The first object of the file that only lacks (by type, name, table and
// definition); nullptr when there is none.
const SchemaObject *strangeObject(const SchemaObjects &present, const SchemaObjects &only)
{
    for (const SchemaObject &have : present) {
        bool known = false;
        for (const SchemaObject &want : only) {
            if (want.type == have.type && want.name.compare(have.name, Qt::CaseInsensitive) == 0 &&
                want.table.compare(have.table, Qt::CaseInsensitive) == 0 &&
                normalizedSql(want.sql) == normalizedSql(have.sql)) {
                known = true;
                break;
            }
        }
        if (!known)
            return &have;
    }
    return nullptr;
}

QString objectKind(const QString &type)
{
    if (type == QLatin1String("table"))
        return QStringLiteral("数据表");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    if (type == QLatin1String("trigger"))
        return QStringLiteral("触发器");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    return type;
}

bool sameColumns(const Table &a, const Table &b)
{
    if (a.columns.size() != b.columns.size())
        return false;
    for (std::size_t i = 0; i < a.columns.size(); ++i)
        if (a.columns[i].name.compare(b.columns[i].name, Qt::CaseInsensitive) != 0 ||
            a.columns[i].type.compare(b.columns[i].type, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

}  // namespace

FileCheck Database::check(const QString &path, const Schema &expected, int newestVersion, Depth depth,
                           const SchemaObjects *only)
{
    FileCheck c;
    if (!QFileInfo(path).isFile()) {
        c.problem = QStringLiteral("找不到文件：%1").arg(path);
        return c;
    }
    try {
        Database d = openReadOnly(path);
        c.userVersion = d.userVersion();
        if (c.userVersion > newestVersion) {
            c.verdict = FileCheck::Verdict::Newer;
            c.problem = QStringLiteral("该文件的数据库版本（%1）比本程序新。").arg(c.userVersion);
            return c;
        }
        const Result found = d.query(depth == Depth::Full ? QStringLiteral("PRAGMA integrity_check")
                                                           : QStringLiteral("PRAGMA quick_check"));
        if (found.size() != 1 || found[0].at(0).toText() != QLatin1String("ok")) {
            c.verdict = FileCheck::Verdict::Damaged;
            c.problem = userText(Error::Kind::NotADatabase);
            QStringList lines;
            for (const Row r : found)
                lines << r.at(0).toText();
            c.detail = path + QStringLiteral(": ") + lines.join(QStringLiteral("; "));
            return c;
        }
        const Schema present = d.schema();
        for (const Table &want : expected) {
            const Table *have = findTable(present, want.name);
            if (!have) {
                c.verdict = FileCheck::Verdict::Foreign;
                c.problem = QStringLiteral("该文件不是本系统的数据文件（缺少数据表 %1）。").arg(want.name);
                return c;
            }
            if (!sameColumns(want, *have)) {
                c.verdict = FileCheck::Verdict::Foreign;
                c.problem = QStringLiteral("该文件不是本系统的数据文件（数据表 %1 的列与本系统不符）。").arg(want.name);
                return c;
            }
        }
        if (only) {
            if (const SchemaObject *strange = strangeObject(d.objects(), *only)) {
                c.verdict = FileCheck::Verdict::Foreign;
                c.problem = QStringLiteral("该文件不是本系统的数据文件（其中的%1 %2 不是本系统的）。")
                                .arg(objectKind(strange->type), strange->name);
                c.detail = path + QStringLiteral(": ") + strange->sql;
                return c;
            }
        }
        c.verdict = FileCheck::Verdict::Ok;
        c.ok = true;
    } catch (const Error &e) {
        c.verdict = verdictOf(e);
        c.problem = e.kind() == Error::Kind::NotADatabase || e.kind() == Error::Kind::Sql
                        ? userText(Error::Kind::NotADatabase)
                        : unreadableText(e);
        c.detail = e.detail();
    }
    return c;
}

FileCheck::Verdict verdictOf(const Error &e)
{
    // SQLITE_NOTADB: no database at all; a lock or a disk that will not
    // serve says nothing about the file; anything else (SQLITE_CORRUPT
    // first) is a database that cannot be read whole.
    if ((e.code() & 0xff) == SQLITE_NOTADB)
        return FileCheck::Verdict::NotADatabase;
    switch (e.kind()) {
    case Error::Kind::Locked:
        return FileCheck::Verdict::Busy;
    case Error::Kind::Full:
        return FileCheck::Verdict::DiskFull;
    case Error::Kind::Io:
    case Error::Kind::ReadOnly:
        return FileCheck::Verdict::DiskError;
    default:
        return FileCheck::Verdict::Damaged;
    }
}

QString unreadableText(const Error &e)
{
    switch (verdictOf(e)) {
    case FileCheck::Verdict::DiskFull:
        return QStringLiteral("文件所在的磁盘已满，无法读取该文件。");
    case FileCheck::Verdict::DiskError:
        return QStringLiteral("读取该文件时磁盘出错（或没有所需的权限）。");
    default:
        return e.message();
    }
}

// --- Transaction -------------------------------------------------------------

Transaction::Transaction(Database &db) : db_(db), level_(db.depth_)
{
    if (level_ > 0) {
        db_.exec(QStringLiteral("SAVEPOINT kz_sp%1").arg(level_));
    } else {
        if (db_.turn_)
            db_.turn_->giveWay();
        db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ++db_.depth_;
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            rollback();
        } catch (...) {
            // A failed rollback leaves SQLite to roll back on close.
        }
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    if (level_ == 0)
        db_.exec(QStringLiteral("COMMIT"));
    else
        db_.exec(QStringLiteral("RELEASE kz_sp%1").arg(level_));
    done_ = true;
    db_.depth_ = level_;
}

void Transaction::rollback()
{
    if (done_)
        return;
    done_ = true;
    db_.depth_ = level_;
    if (!db_.isOpen())
        return;
    if (level_ == 0) {
        if (db_.inTransaction())
            db_.exec(QStringLiteral("ROLLBACK"));
    } else {
        db_.exec(QStringLiteral("ROLLBACK TO kz_sp%1").arg(level_));
        db_.exec(QStringLiteral("RELEASE kz_sp%1").arg(level_));
    }
}

}  // namespace kz::db
