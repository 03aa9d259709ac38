#include "platform/db/db.h"

#include "platform/db/files.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cmath>
#include <map>

namespace kz::db {

namespace {

Error::Kind kindOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Error::Kind::NotADatabase;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error::Kind::Locked;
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
        return QStringLiteral("数据文件是只读的，无法写入。");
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

int Result::columnIndex(const QString &name) const
{
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

Value Result::scalar() const
{
    if (rows_.empty() || rows_[0].empty())
        return Value();
    return rows_[0][0];
}

const Value &Row::operator[](const char *column) const { return (*this)[QString::fromUtf8(column)]; }

const Value &Row::operator[](const QString &column) const
{
    const int i = result_->columnIndex(column);
    if (i < 0)
        throw Error(Error::Kind::Logic, 0, QStringLiteral("查询结果中没有列 %1。").arg(column));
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

Database::Database(sqlite3 *db, QString path) : db_(db), path_(std::move(path)) {}

Database::~Database() { close(); }

Database::Database(Database &&o) noexcept
    : db_(o.db_), path_(std::move(o.path_)), depth_(o.depth_), statements_(std::move(o.statements_))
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
        o.db_ = nullptr;
        o.depth_ = 0;
    }
    return *this;
}

void Database::close()
{
    statements_.reset();  // finalized before the connection closes
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    depth_ = 0;
}

void Database::fail(int rc, const QString &context) const
{
    const Error::Kind kind = kindOf(rc);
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
    sqlite3 *h = nullptr;
    const QByteArray p = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(p.constData(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        const Error::Kind kind = kindOf(rc);
        const QString detail = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(h);
        throw Error(kind == Error::Kind::Sql ? Error::Kind::Open : kind, rc, userText(Error::Kind::Open),
                    path + QStringLiteral(": ") + detail);
    }
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, 5000);
    return h;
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
    Database d(openHandle(path, flags), path);
    // Reading the schema is what tells a database from any other file.
    d.query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    const QString mode = d.query(QStringLiteral("PRAGMA journal_mode")).scalar().toText().toLower();
    if (mode != QLatin1String("wal")) {
        // Another program holding the file may keep us from switching: the
        // file still works in its current mode.
        try {
            d.query(QStringLiteral("PRAGMA journal_mode=WAL"));
        } catch (const Error &e) {
            if (e.kind() != Error::Kind::Locked)
                throw;
        }
    }
    d.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
    return d;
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
    const QByteArray text = sql.toUtf8();
    if (!statements_)
        statements_ = std::make_unique<StatementCache>();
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
    if (sqlite3_bind_parameter_count(s.st) != static_cast<int>(params.size()))
        throw Error(Error::Kind::Logic, 0,
                    QStringLiteral("参数个数不符：%1").arg(sql));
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
    char *err = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &err);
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

FileCheck Database::check(const QString &path, const Schema &expected, int newestVersion, Depth depth)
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
        c.verdict = FileCheck::Verdict::Ok;
        c.ok = true;
    } catch (const Error &e) {
        // SQLITE_NOTADB: no database at all; a lock says nothing about the
        // file; anything else (SQLITE_CORRUPT first) is a database that
        // cannot be read whole.
        if ((e.code() & 0xff) == SQLITE_NOTADB)
            c.verdict = FileCheck::Verdict::NotADatabase;
        else if (e.kind() == Error::Kind::Locked)
            c.verdict = FileCheck::Verdict::Busy;
        else
            c.verdict = FileCheck::Verdict::Damaged;
        c.problem = e.kind() == Error::Kind::NotADatabase || e.kind() == Error::Kind::Sql
                        ? userText(Error::Kind::NotADatabase)
                        : e.message();
        c.detail = e.detail();
    }
    return c;
}

// --- Transaction -------------------------------------------------------------

Transaction::Transaction(Database &db) : db_(db), level_(db.depth_)
{
    if (level_ == 0)
        db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        db_.exec(QStringLiteral("SAVEPOINT kz_sp%1").arg(level_));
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
