// The shipped data file: its tables and columns, the built-in rows, and the
// generator that makes it without ever replacing an existing file.
#include "core/formula.h"
#include "data/datafile.h"
#include "platform/db/db.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace datafile_test {
namespace {

using kz::db::Database;
using kz::db::Result;

// Holds the generated data file to its rules. A fixture runs the generator program once into a
// fresh folder and opens the result read-only; its tests then check schema, indexes, settings,
// venues, events, formulas and scoring systems, mostly against ranges and relations rather than a
// second copy of the rows. A second group runs the program and the library calls directly, to see
// that an existing file is kept, that a failure leaves nothing behind and that both ways give
// equal rows. The table list drives the schema checks as well as the text dump used for that
// comparison.
struct Column {
    const char *name;
    const char *type;
};

// Every table with its columns in order: integer and long columns are
// INTEGER, text, number text and date columns TEXT.
const std::map<QString, std::vector<Column>> &expectedTables()
{
    static const std::vector<Column> competitions = {
        {"KZ1", "TEXT"}, {"KZ2", "TEXT"}, {"KZ3", "INTEGER"}, {"KZ4", "TEXT"},
        {"KZ5", "TEXT"}, {"KZ6", "TEXT"}, {"KZ7", "TEXT"}, {"KZ8", "INTEGER"},
        {"KZ9", "INTEGER"}, {"KZ10", "TEXT"}, {"KZ11", "INTEGER"}, {"KZ136", "INTEGER"}};
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The order inside each column list matters, as the schema test matches by index. The
    // map itself iterates sorted by name, DAKZ10 before DAKZ2, which gives dump a fixed table
    // order.
    static const std::map<QString, std::vector<Column>> tables = {
        {"DAKZ1",
         {{"KZ69", "INTEGER"}, {"KZ70", "TEXT"}, {"KZ71", "INTEGER"}, {"KZ72", "INTEGER"},
          {"KZ73", "TEXT"}, {"KZ74", "INTEGER"}, {"KZ75", "TEXT"}, {"KZ76", "INTEGER"}}},
        {"DAKZ2",
         {{"KZ42", "TEXT"}, {"KZ43", "TEXT"}, {"KZ44", "INTEGER"}, {"KZ45", "INTEGER"},
          {"KZ137", "INTEGER"}}},
        {"DAKZ3", {{"KZ82", "INTEGER"}, {"KZ83", "INTEGER"}, {"KZ84", "INTEGER"}}},
        {"DAKZ4",
         {{"KZ29", "INTEGER"}, {"KZ30", "INTEGER"}, {"KZ31", "INTEGER"}, {"KZ32", "INTEGER"},
          {"KZ33", "TEXT"}, {"KZ34", "INTEGER"}, {"KZ35", "INTEGER"}, {"KZ36", "INTEGER"},
          {"KZ37", "INTEGER"}, {"KZ38", "INTEGER"}}},
        {"DAKZ5",
         {{"KZ114", "TEXT"}, {"KZ115", "TEXT"}, {"KZ116", "TEXT"}, {"KZ117", "INTEGER"},
          {"KZ118", "INTEGER"}, {"KZ119", "INTEGER"}, {"KZ120", "INTEGER"}}},
        {"DAKZ6",
         {{"KZ96", "TEXT"}, {"KZ97", "INTEGER"}, {"KZ99", "INTEGER"}, {"KZ100", "INTEGER"},
          {"KZ101", "INTEGER"}, {"KZ102", "INTEGER"}, {"KZ104", "INTEGER"}, {"KZ105", "INTEGER"},
          {"KZ106", "INTEGER"}, {"KZ138", "INTEGER"}}},
        {"DAKZ7",
         {{"KZ20", "INTEGER"}, {"KZ21", "TEXT"}, {"KZ22", "TEXT"}, {"KZ23", "INTEGER"},
          {"KZ24", "TEXT"}, {"KZ25", "TEXT"}, {"KZ26", "TEXT"}, {"KZ27", "TEXT"},
          {"KZ28", "TEXT"}}},
        {"DAKZ8",
         {{"KZ85", "INTEGER"}, {"KZ86", "INTEGER"}, {"KZ87", "INTEGER"}, {"KZ88", "TEXT"},
          {"KZ89", "INTEGER"}, {"KZ90", "TEXT"}, {"KZ91", "INTEGER"}, {"KZ92", "INTEGER"},
          {"KZ93", "TEXT"}, {"KZ94", "INTEGER"}, {"KZ95", "INTEGER"}, {"KZ139", "TEXT"},
          {"KZ140", "TEXT"}}},
        {"DAKZ9",
         {{"KZ0", "INTEGER"}, {"KZ12", "INTEGER"}, {"KZ13", "INTEGER"}, {"KZ14", "INTEGER"},
          {"KZ15", "INTEGER"}, {"KZ16", "INTEGER"}, {"KZ17", "INTEGER"}, {"KZ18", "INTEGER"},
          {"KZ19", "INTEGER"}}},
        {"DAKZ10",
         {{"KZ77", "INTEGER"}, {"KZ78", "TEXT"}, {"KZ79", "INTEGER"}, {"KZ80", "TEXT"},
          {"KZ81", "TEXT"}}},
        {"DAKZ11", {{"KZ39", "INTEGER"}, {"KZ40", "TEXT"}, {"KZ41", "INTEGER"}}},
        {"DAKZ12",
         {{"KZ58", "TEXT"}, {"KZ59", "TEXT"}, {"KZ60", "TEXT"}, {"KZ61", "TEXT"},
          {"KZ62", "INTEGER"}, {"KZ63", "INTEGER"}, {"KZ64", "TEXT"}, {"KZ65", "TEXT"},
          {"KZ66", "TEXT"}, {"KZ67", "TEXT"}, {"KZ68", "TEXT"}, {"KZ122", "TEXT"}}},
        {"DAKZ13",
         {{"KZ107", "TEXT"}, {"KZ108", "INTEGER"}, {"KZ109", "INTEGER"}, {"KZ110", "TEXT"},
          {"KZ111", "INTEGER"}, {"KZ112", "TEXT"}, {"KZ113", "TEXT"}, {"KZ121", "INTEGER"}}},
        {"DAKZ15",
         {{"KZ50", "TEXT"}, {"KZ51", "TEXT"}, {"KZ52", "TEXT"}, {"KZ53", "INTEGER"},
          {"KZ54", "INTEGER"}, {"KZ55", "INTEGER"}, {"KZ56", "INTEGER"}, {"KZ57", "INTEGER"}}},
        {"DAKZ16", competitions},
        {"DAKZ17", {{"KZ200", "TEXT"}, {"KZ201", "INTEGER"}, {"KZ202", "TEXT"}}},
        {"DAKZ18", {{"KZ123", "INTEGER"}, {"KZ124", "INTEGER"}}},
        {"DAKZ19",
         {{"KZ125", "INTEGER"}, {"KZ126", "INTEGER"}, {"KZ127", "TEXT"}, {"KZ128", "TEXT"},
          {"KZ129", "INTEGER"}, {"KZ130", "INTEGER"}, {"KZ131", "INTEGER"}, {"KZ132", "INTEGER"},
          {"KZ133", "TEXT"}, {"KZ134", "TEXT"}, {"KZ135", "TEXT"}}},
        // The snapshot copies DAKZ16 rows by position: same columns, same order.
        {"DAKZ20", competitions},
    };
    return tables;
}

// The macro has to expand to a string literal, so a build that does not define it fails to
// compile.
QString mkdata() { return QStringLiteral(KZ_MKDATA); }
QString sourceFile(const char *name) { return kz::test::sourceDir() + "/data/" + name; }

// An exit code of -1 means the run gave none: the program did not start, ran out of time or
// crashed.
struct ToolRun {
    int exitCode = -1;
    QString out;
};

ToolRun runMkdata(const QStringList &args)
{
    QProcess p;
    p.start(mkdata(), args);
    ToolRun r;
    // waitForFinished is false both when the program could not be started and when 60 seconds were
    // not enough.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    // Both output streams are joined, so a test can look for a message without knowing which
    // stream carries it.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which differs from any real SHA-256
    // value, as that has 32 bytes.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every row of every table in stored order, as text.
QStringList dump(const Database &d)
{
    QStringList lines;
    for (const auto &[table, columns] : expectedTables()) {
        // The table name is joined into the text because SQL cannot bind a name as a parameter.
        // Without the ORDER BY, SQLite promises no row order and two equal files could give
        // different dumps.
        const Result r = d.query("SELECT * FROM " + table + " ORDER BY rowid");
        for (const auto row : r) {
            QString line = table;
            // A row of DAKZ18 with the values 5 and Null would read "DAKZ18|5|<null>". The marker
            // keeps a Null apart from an empty text, which leaves nothing between the bars.
            for (int i = 0; i < row.columnCount(); ++i)
                line += "|" + (row.at(i).isNull() ? QStringLiteral("<null>") : row.at(i).toText());
            lines << line;
        }
    }
    return lines;
}

// The shipped file, as the generator makes it for the program folder.
class ShippedFile : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the generator is started a single time and the tests share
    // one connection. They can share it because it is read-only: no test can change what the next
    // one sees. If the generator fails, the ASSERT returns before db_ is set.
    static void SetUpTestSuite()
    {
        path_ = new QString(kz::test::freshDir("shipped") + "/KZDT.DAT");
        const ToolRun r = runMkdata({sourceFile("schema.sql"), sourceFile("builtin.sql"), *path_});
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
        db_ = new Database(Database::openReadOnly(*path_));
    }
    static void TearDownTestSuite()
    {
        // The connection is closed before its path is dropped. Resetting both pointers lets a
        // repeated run set the suite up anew, and deleting a null pointer after a failed setup
        // does nothing.
        delete db_;
        db_ = nullptr;
        delete path_;
        path_ = nullptr;
    }
    // Valid only between suite setup and teardown, since it dereferences the shared pointer.
    static const Database &db() { return *db_; }

    static QString *path_;
    static Database *db_;
};
QString *ShippedFile::path_ = nullptr;
Database *ShippedFile::db_ = nullptr;

// One row of the event catalogue. The two formulas stay database values so that Null, meaning no
// formula, can be told from a text; the other columns are converted on reading. The field order is
// part of the contract with events(), which fills the struct by position.
struct Event {
    qint64 id, sort, kind, form, tie, venue, layout, heatRule;
    QString name, note, unit;
    kz::db::Value men, women;
};

std::vector<Event> events(const Database &d)
{
    std::vector<Event> list;
    for (const auto row : d.query("SELECT * FROM DAKZ8 ORDER BY rowid")) {
        // Filled by position: eight integers, three texts, two formulas. Swapping two columns of
        // the same type would still compile and give wrong events, so a new field has to go in at
        // the same place in both lists.
        list.push_back({row["KZ91"].toInt(), row["KZ85"].toInt(), row["KZ86"].toInt(),
                        row["KZ87"].toInt(), row["KZ89"].toInt(), row["KZ92"].toInt(),
                        row["KZ94"].toInt(), row["KZ95"].toInt(), row["KZ88"].toText(),
                        row["KZ90"].toText(), row["KZ93"].toText(), row["KZ139"], row["KZ140"]});
    }
    return list;
}

// Points of a formula a*(b-X)^c or a*(X-b)^c for the value x of its letter.
double points(const QString &formula, double x)
{
    // One pattern covers both forms. Group 1 is a and group 6 is c; groups 2 and 3 are filled for
    // b-X, groups 4 and 5 for X-b.
    static const QRegularExpression shape(
        R"(^([-+]?[\d.]+)\*\((?:([\d.]+)-([TDdA])|([TDdA])-([\d.]+))\)\^([-+]?[\d.]+)$)");
    const auto m = shape.match(formula);
    // -1 lies below the lower limit of each mark tested, so a formula that cannot be read fails
    // there instead of passing as a low score.
    if (!m.hasMatch())
        return -1;
    const double a = m.captured(1).toDouble(), c = m.captured(6).toDouble();
    // An empty group 2 means the letter comes first. For 2*(10-T)^2 and x = 7, group 2 is 10, the
    // difference is 3 and the score 2 * 9 = 18.
    const double diff = m.captured(2).isEmpty() ? x - m.captured(5).toDouble()
                                                : m.captured(2).toDouble() - x;
    // A result at or beyond the limit b scores nothing: with 2*(10-T)^2, a time of 11 gives 0.
    // Cutting off here also keeps std::pow from returning NaN for a negative base with a
    // fractional exponent.
    return diff <= 0 ? 0 : a * std::pow(diff, c);
}

TEST_F(ShippedFile, TablesAndColumnsAreExactlyTheSchema)
{
    // Names are compared as sets, so an extra table fails as much as an absent one. The filter
    // leaves out the tables SQLite keeps for itself.
    QSet<QString> tables;
    for (const auto row : db().query("SELECT name FROM sqlite_master WHERE type='table' AND "
                                     "name NOT LIKE 'sqlite_%' ORDER BY name"))
        tables.insert(row["name"].toText());
    QSet<QString> expected;
    for (const auto &[name, columns] : expectedTables())
        expected.insert(name);
    EXPECT_EQ(tables, expected);
    EXPECT_FALSE(tables.contains("DAKZ14"));
    EXPECT_TRUE(db().query("SELECT name FROM sqlite_master WHERE type IN ('view','trigger') "
                           "ORDER BY name").empty());

    for (const auto &[table, columns] : expectedTables()) {
        const Result info = db().query(
            "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid",
            {table});
        // Has to stop the test here, because the loop below indexes info by the expected column
        // count.
        ASSERT_EQ(info.size(), columns.size()) << table.toStdString();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto row = info[i];
            EXPECT_EQ(row["name"].toText(), columns[i].name) << table.toStdString();
            EXPECT_EQ(row["type"].toText(), columns[i].type)
                << table.toStdString() << "." << columns[i].name;
            // A value not given is Null: no default, no NOT NULL, no key.
            EXPECT_EQ(row["notnull"].toInt(), 0) << columns[i].name;
            EXPECT_TRUE(row["dflt_value"].isNull()) << columns[i].name;
            EXPECT_EQ(row["pk"].toInt(), 0) << columns[i].name;
        }
    }
}

TEST_F(ShippedFile, NoUniquenessAndAnIndexOnEveryMeetColumn)
{
    std::map<QString, QString> firstIndexColumns;  // "table.column" -> index
    for (const auto &[table, columns] : expectedTables()) {
        // SQLite also lists the indexes it creates for UNIQUE constraints, so a constraint inside
        // a table definition shows up here as well as a plain unique index.
        for (const auto index :
             db().query("SELECT name, \"unique\" FROM pragma_index_list(?) ORDER BY seq", {table})) {
            EXPECT_EQ(index["unique"].toInt(), 0)
                << table.toStdString() << " " << index["name"].toText().toStdString();
            // Ordered by seqno, so the first row is the leading column. Only that one is recorded:
            // an index on (A, B) counts for A, because a search by B alone cannot in general seek
            // in it.
            const Result cols = db().query(
                "SELECT name FROM pragma_index_info(?) ORDER BY seqno", {index["name"]});
            ASSERT_FALSE(cols.empty());
            firstIndexColumns[table + "." + cols[0]["name"].toText()] = index["name"].toText();
        }
    }
    // These columns must each lead an index, whatever the index is called or which columns follow.
    for (const char *column : {"DAKZ16.KZ3", "DAKZ2.KZ44", "DAKZ15.KZ53", "DAKZ1.KZ72",
                               "DAKZ6.KZ99", "DAKZ4.KZ35", "DAKZ3.KZ83", "DAKZ5.KZ118",
                               "DAKZ19.KZ125", "DAKZ20.KZ3", "DAKZ7.KZ20"})
        EXPECT_TRUE(firstIndexColumns.count(column)) << "no index leads with " << column;
}

TEST_F(ShippedFile, VersionOneAndOneSelfContainedFile)
{
    EXPECT_EQ(db().userVersion(), 1);
    // WAL mode is stored in the file itself and brings extra files beside it, so a file left in
    // that mode would report "wal" here.
    EXPECT_EQ(db().query("PRAGMA journal_mode").scalar().toText().toLower(), "delete");
    // Listed while the fixture still has the file open, with hidden files included, so a journal
    // or a leftover temporary file beside it would show.
    const QStringList files = QFileInfo(*path_).dir().entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{"KZDT.DAT"});
}

TEST_F(ShippedFile, HoldsNoMeetGradeOrRecord)
{
    // The tables not named here, DAKZ8 to DAKZ11 and DAKZ18, are the ones that ship with built-in
    // rows.
    for (const char *table : {"DAKZ7", "DAKZ2", "DAKZ6", "DAKZ16", "DAKZ20", "DAKZ1", "DAKZ4",
                              "DAKZ15", "DAKZ3", "DAKZ5", "DAKZ19", "DAKZ12", "DAKZ13", "DAKZ17"})
        EXPECT_EQ(db().query(QStringLiteral("SELECT count(*) FROM %1").arg(table)).scalar().toInt(), 0)
            << table;
}

TEST_F(ShippedFile, SettingsRowsInRange)
{
    const Result r = db().query("SELECT * FROM DAKZ9 ORDER BY KZ0");
    // The checks below reach rows by index, so any other count has to end the test. The loop after
    // it proves that the row with KZ0 = n sits at index n - 1.
    ASSERT_EQ(r.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i]["KZ0"].toInt(), i + 1);

    // The row is the KZ0 value, counted from 1, and both limits are allowed values.
    struct Range {
        int row;
        const char *column;
        qint64 lo, hi;
    };
    // KZ17 of row 1 and KZ18 and KZ19 of row 2 are among the cells with no range here.
    const Range ranges[] = {
        {1, "KZ12", 1, 99},  {1, "KZ13", 0, 99},  {1, "KZ14", 0, 99},  {1, "KZ15", 0, 99},
        {1, "KZ16", 1, 2},   {1, "KZ18", 1, 3},   {1, "KZ19", 1, 3},   {2, "KZ12", 1, 999},
        {2, "KZ13", 1, 999}, {2, "KZ14", 1, 999}, {2, "KZ15", 1, 999}, {2, "KZ16", 1, 999},
        {2, "KZ17", 1, 999}, {3, "KZ12", 1, 999}, {3, "KZ13", 1, 999}, {3, "KZ14", 1, 999},
        {3, "KZ15", 1, 999}, {3, "KZ16", 1, 999}, {3, "KZ17", 1, 999}, {3, "KZ18", 1, 9},
    };
    for (const Range &x : ranges) {
        const kz::db::Value v = r[x.row - 1][x.column];
        EXPECT_FALSE(v.isNull()) << "row " << x.row << " " << x.column;
        // A declared INTEGER column in SQLite still accepts a text that is not a number, so the
        // type of the stored value is checked too.
        EXPECT_EQ(v.type(), kz::db::Value::Type::Integer) << "row " << x.row << " " << x.column;
        EXPECT_GE(v.toInt(), x.lo) << "row " << x.row << " " << x.column;
        EXPECT_LE(v.toInt(), x.hi) << "row " << x.row << " " << x.column;
    }
    // Margins leave room on the page.
    for (int row : {1, 2}) {
        // Here the row is an index from 0, so 1 and 2 are the settings rows with KZ0 = 2 and 3,
        // the two papers.
        const auto s = r[row];
        // Top and bottom together must stay under half the height, and below left and right under
        // half the width: at a width of 210 the side margins may add up to 104 at most.
        EXPECT_LT(s["KZ14"].toInt() + s["KZ15"].toInt(), s["KZ13"].toInt() / 2);
        EXPECT_LT(s["KZ16"].toInt() + s["KZ17"].toInt(), s["KZ12"].toInt() / 2);
    }
    // Row 4 holds only the default class password.
    EXPECT_EQ(r[3]["KZ12"].toInt(), 3517);
    // The unused columns have to be Null; a 0 would read as a value that was set.
    for (const char *c : {"KZ13", "KZ14", "KZ15", "KZ16", "KZ17", "KZ18", "KZ19"})
        EXPECT_TRUE(r[3][c].isNull()) << c;
}

TEST_F(ShippedFile, BuiltInVenues)
{
    const Result r = db().query("SELECT * FROM DAKZ10 ORDER BY rowid");
    ASSERT_EQ(r.size(), 11u);
    QSet<QString> names;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto v = r[i];
        const QString name = v["KZ78"].toText();
        // Rows come in stored order, so this asks for ids 1 to 11 without a gap and inserted in
        // that order.
        EXPECT_EQ(v["KZ77"].toInt(), qint64(i) + 1) << "stored in id order";
        EXPECT_GE(name.size(), 1);
        // The size counts UTF-16 units, and a common Chinese character is one unit, so the limit
        // is six characters rather than bytes.
        EXPECT_LE(name.size(), 6) << name.toStdString();
        EXPECT_FALSE(name.contains(' '));
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
        EXPECT_GE(v["KZ79"].toInt(), 1);
        EXPECT_LE(v["KZ79"].toInt(), 99);
        const QString unit = v["KZ80"].toText();
        EXPECT_GE(unit.size(), 1) << name.toStdString();
        EXPECT_LE(unit.size(), 3) << name.toStdString();
        EXPECT_FALSE(unit[0].isDigit()) << name.toStdString();
        EXPECT_LE(v["KZ81"].toText().size(), 25) << name.toStdString();
    }
}

TEST_F(ShippedFile, BuiltInEventsFollowTheCatalogueRules)
{
    const std::vector<Event> list = events(db());
    ASSERT_EQ(list.size(), 22u);
    // Maps venue id to its unit, used both to prove that an event's venue exists and to check that
    // lane events use venues counted in lanes.
    std::map<qint64, QString> venueUnit;
    for (const auto v : db().query("SELECT KZ77, KZ80 FROM DAKZ10 ORDER BY KZ77"))
        venueUnit[v["KZ77"].toInt()] = v["KZ80"].toText();
    const QStringList units = {"秒", "分", "时", "厘米", "米", "千克", "个", "次"};
    // 分 is minutes in this list, but combined events use the same character for points. That is
    // one reason they are dealt with before the checks on time units.
    const QStringList timeUnits = {"秒", "分", "时"};

    QSet<QString> names;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Event &e = list[i];
        const std::string n = e.name.toStdString();
        EXPECT_EQ(e.id, qint64(i) + 1) << n << ": ids 1..22 in stored order";
        EXPECT_FALSE(e.name.isEmpty());
        EXPECT_LE(e.name.size(), 8) << n;
        // The escaped hyphen is a literal one. Unescaped it would ask for a range from the colon
        // to the blank, which runs backwards and makes the pattern invalid.
        EXPECT_FALSE(e.name.contains(QRegularExpression("[;,:\\- ]"))) << n;
        EXPECT_FALSE(names.contains(e.name)) << n;
        names.insert(e.name);
        EXPECT_LE(e.note.size(), 25) << n;
        EXPECT_TRUE(units.contains(e.unit)) << n;
        EXPECT_GE(e.tie, 1) << n;
        EXPECT_LE(e.tie, 3) << n;

        // A combined event has no contest of its own, so form, venue, layout and heat rule are 0.
        // The continue is needed, since those zeros would fail the limits that follow.
        if (e.kind == 3) {
            EXPECT_EQ(e.form, 0) << n;
            EXPECT_EQ(e.venue, 0) << n;
            EXPECT_EQ(e.layout, 0) << n;
            EXPECT_EQ(e.heatRule, 0) << n;
            EXPECT_EQ(e.unit, "分") << n;
            EXPECT_EQ(e.sort, 2) << n << ": more points is better";
            EXPECT_TRUE(e.men.isNull() && e.women.isNull()) << n;
            continue;
        }
        // Past this point an event is either kind 2, a race, or kind 1, a jump or throw, and the
        // branches below rely on there being no third case.
        ASSERT_TRUE(e.kind == 1 || e.kind == 2) << n;
        EXPECT_GE(e.form, 1) << n;
        EXPECT_LE(e.form, 3) << n;
        EXPECT_TRUE(venueUnit.count(e.venue)) << n << ": venue exists";
        // Races: lower is better, track layouts; jumps and throws: higher
        // is better, field layouts.
        if (e.kind == 2) {
            EXPECT_EQ(e.sort, 1) << n;
            EXPECT_TRUE(e.layout == 1 || e.layout == 2) << n;
            EXPECT_TRUE(timeUnits.contains(e.unit)) << n;
        } else {
            EXPECT_EQ(e.sort, 2) << n;
            EXPECT_TRUE(e.layout == 3 || e.layout == 4) << n;
            EXPECT_FALSE(timeUnits.contains(e.unit)) << n;
        }
        ASSERT_TRUE(e.heatRule == 1 || e.heatRule == 2) << n;
        // Heat rule 1 demands layout 1, which the branch above allows for races alone, so a jump
        // or throw can pass only with heat rule 2.
        if (e.heatRule == 1) {
            EXPECT_EQ(e.layout, 1) << n << ": lane event, lane sheet";
            EXPECT_EQ(venueUnit[e.venue], "道") << n << ": lanes are counted in 道";
            EXPECT_TRUE(timeUnits.contains(e.unit)) << n;
        }
        // Both formulas or none; only individual events can be components.
        EXPECT_EQ(e.men.isNull(), e.women.isNull()) << n;
        // Checking the men's formula is enough, because the line before requires both to be Null
        // or neither.
        if (e.form != 1) {
            EXPECT_TRUE(e.men.isNull()) << n;
        }
        for (const kz::db::Value &f : {e.men, e.women}) {
            if (f.isNull())
                continue;
            // A separate copy goes to the check, so if the check rewrites its argument, the
            // comparison after it shows the difference from the stored text.
            QString text = f.toText();
            EXPECT_TRUE(Module1::checkgongshi(text)) << n << ": " << f.toText().toStdString();
            EXPECT_EQ(text, f.toText()) << n << ": stored without blanks";
            // Races count down from a slowest time, jumps and throws up from
            // a shortest mark; the letter fits the unit.
            const QString shape = e.sort == 1 ? R"(^[\d.]+\*\([\d.]+-(.)\)\^[\d.]+$)"
                                              : R"(^[\d.]+\*\((.)-[\d.]+\)\^[\d.]+$)";
            // In both patterns the only group is the letter. They are stricter than the one in
            // points(): no signs are accepted, so neither the coefficient nor the exponent can be
            // negative.
            const auto m = QRegularExpression(shape).match(text);
            ASSERT_TRUE(m.hasMatch()) << n << ": " << text.toStdString();
            if (timeUnits.contains(e.unit))
                EXPECT_EQ(m.captured(1), "T") << n;
            else
                EXPECT_TRUE(m.captured(1) == "D" || m.captured(1) == "d") << n;
        }
    }
}

TEST_F(ShippedFile, ScheduleRecognisesBuiltInEventsByName)
{
    QStringList names;
    for (const Event &e : events(db()))
        names << e.name;
    // Matches any name containing the part, so 掷垒球 answers for 垒球 and 100米 for 100. Renaming a
    // built-in event so that its part disappears fails here.
    for (const char *part : {"铅球", "手榴弹", "垒球", "60", "100", "200", "400", "800", "1500", "3000"})
        EXPECT_FALSE(names.filter(QString::fromUtf8(part)).isEmpty()) << part;
}

TEST_F(ShippedFile, CombinedEventsHaveScoredComponents)
{
    std::map<qint64, Event> byId;
    for (const Event &e : events(db()))
        byId[e.id] = e;

    // Counted because the loop skips other kinds and would pass without having checked anything if
    // the catalogue held no combined event.
    int combined = 0;
    for (const auto &[id, e] : byId) {
        if (e.kind != 3)
            continue;
        ++combined;
        const Result parts = db().query(
            "SELECT KZ124 FROM DAKZ18 WHERE KZ123 = ? ORDER BY rowid", {id});
        EXPECT_GE(parts.size(), 2u) << e.name.toStdString();
        // Starts empty for each combined event: two of them may share a component, but one may not
        // list it twice.
        QSet<qint64> seen;
        for (const auto p : parts) {
            const qint64 c = p["KZ124"].toInt();
            EXPECT_FALSE(seen.contains(c)) << "component listed twice";
            seen.insert(c);
            // Must come before the lookup, because operator[] on an unknown id would insert an
            // empty event into the map being iterated.
            ASSERT_TRUE(byId.count(c)) << e.name.toStdString() << ": component " << c;
            const Event &part = byId[c];
            // What the component chooser offers: individual field or track events.
            EXPECT_LT(part.kind, 3) << part.name.toStdString();
            // Matches the catalogue rule that only events of form 1 carry formulas; without a
            // formula for men and one for women, the component could not be scored for both.
            EXPECT_EQ(part.form, 1) << part.name.toStdString();
            EXPECT_FALSE(part.men.isNull()) << part.name.toStdString();
            EXPECT_FALSE(part.women.isNull()) << part.name.toStdString();
        }
    }
    EXPECT_GE(combined, 2);
    // Every component row belongs to a combined event of the catalogue.
    for (const auto row : db().query("SELECT KZ123 FROM DAKZ18 ORDER BY rowid")) {
        // The reverse of the loop above, which starts from the events and so would not notice
        // component rows whose owner does not exist or is an individual event.
        const qint64 owner = row["KZ123"].toInt();
        ASSERT_TRUE(byId.count(owner));
        EXPECT_EQ(byId[owner].kind, 3);
    }
}

// A good school result scores about 1000, a modest one a few hundred; a
// slipped digit in a coefficient shows here.
TEST_F(ShippedFile, FormulasScoreSchoolResultsSensibly)
{
    struct Mark {
        const char *event;
        bool men;
        double value;  // in the formula's letter: seconds, metres or centimetres
        double lo, hi;
    };
    // Each event appears twice: a good result on the men's formula and a modest one on the
    // women's, so both columns are covered. 125 for 800米 is 2:05 in seconds. A coefficient ten
    // times too large would turn about 1000 points into 10000, far over the upper limit.
    const Mark marks[] = {
        {"60米", true, 7.8, 900, 1100},      {"60米", false, 9.5, 300, 700},
        {"100米", true, 12.0, 900, 1100},    {"100米", false, 16.0, 300, 700},
        {"800米", true, 125, 900, 1100},     {"800米", false, 200, 250, 600},
        {"跳高", true, 180, 900, 1100},      {"跳高", false, 120, 300, 700},
        {"跳远", true, 620, 900, 1100},      {"跳远", false, 400, 400, 700},
        {"立定跳远", true, 250, 900, 1100},  {"立定跳远", false, 170, 400, 750},
        {"铅球", true, 12.0, 900, 1100},     {"铅球", false, 6.0, 400, 750},
        {"掷垒球", true, 50, 900, 1100},     {"掷垒球", false, 20, 300, 700},
    };
    // Looking up by name works because the catalogue test holds names to be unique; of two equal
    // names the later would replace the earlier.
    std::map<QString, Event> byName;
    for (const Event &e : events(db()))
        byName[e.name] = e;
    for (const Mark &m : marks) {
        const QString name = QString::fromUtf8(m.event);
        ASSERT_TRUE(byName.count(name)) << m.event;
        const QString formula = (m.men ? byName[name].men : byName[name].women).toText();
        const double p = points(formula, m.value);
        EXPECT_GE(p, m.lo) << m.event << (m.men ? " men " : " women ") << m.value;
        EXPECT_LE(p, m.hi) << m.event << (m.men ? " men " : " women ") << m.value;
    }
}

TEST_F(ShippedFile, ScoringSystems)
{
    const Result r = db().query("SELECT * FROM DAKZ11 ORDER BY rowid");
    ASSERT_FALSE(r.empty());
    // Both the number of places and the id must be unique, so there is one scoring system at most
    // for a given number of places.
    QSet<qint64> ns, ids;
    for (const auto s : r) {
        const qint64 n = s["KZ39"].toInt();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 99);
        EXPECT_FALSE(ns.contains(n));
        ns.insert(n);
        EXPECT_FALSE(ids.contains(s["KZ41"].toInt()));
        ids.insert(s["KZ41"].toInt());
        // "7,5,4" splits into three parts and needs n = 3. An empty text still gives one part, an
        // empty one, which then fails the number check.
        const QStringList pts = s["KZ40"].toText().split(',');
        EXPECT_EQ(pts.size(), n) << "one number per place";
        // Starts above any real score so that the first place passes. For "7,5,4" the checks are 7
        // < 1e9, 5 < 7 and 4 < 5; equal neighbours such as "5,5" fail.
        double last = 1e9;
        for (const QString &p : pts) {
            bool ok = false;
            const double v = p.toDouble(&ok);
            EXPECT_TRUE(ok) << s["KZ40"].toText().toStdString();
            EXPECT_LT(v, last) << "points fall with the place";
            last = v;
        }
    }
    // Systems for eight and for six places have to be among the built-in ones.
    EXPECT_TRUE(ns.contains(8));
    EXPECT_TRUE(ns.contains(6));
}

TEST(DataFileGenerator, NeverReplacesAnExistingFile)
{
    const QString dir = kz::test::freshDir("keep");
    const QString path = dir + "/KZDT.DAT";
    {
        // The inner block closes the file, which writes out its buffer, before the hash is taken
        // and the generator runs.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Plain text rather than a database, so the file has to be kept simply because it exists.
        f.write("a school's data");
    }
    const QByteArray before = fileHash(path);

    const ToolRun r = runMkdata({sourceFile("schema.sql"), sourceFile("builtin.sql"), path});
    // For the program an existing file counts as success with a message, while the library call
    // below reports the same case by throwing FileExists.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("exists, kept")) << r.out.toStdString();
    EXPECT_EQ(fileHash(path), before);

    EXPECT_THROW(kz::data::createDataFile(path), kz::data::FileExists);
    EXPECT_EQ(fileHash(path), before);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"KZDT.DAT"})
        << "no temporary file left behind";
}

TEST(DataFileGenerator, FailureLeavesNoFile)
{
    const QString dir = kz::test::freshDir("fail");
    const QString bad = dir + "/bad.sql";
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Well-formed SQL that fails only when it is run, after a schema script that is itself in
        // order.
        f.write("INSERT INTO NOSUCHTABLE VALUES (1);");
    }
    const QString out = dir + "/KZDT.DAT";
    ToolRun r = runMkdata({sourceFile("schema.sql"), bad, out});
    EXPECT_NE(r.exitCode, 0);
    // Three different failures share one folder: a script that fails, a script that does not exist
    // and too few arguments. The single listing at the end therefore covers leftovers from each of
    // them.
    r = runMkdata({dir + "/missing.sql", sourceFile("builtin.sql"), out});
    EXPECT_NE(r.exitCode, 0);
    r = runMkdata({sourceFile("schema.sql")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.sql"});

    // The scripts are the good ones here, so the folder that does not exist is the only cause of
    // the exception.
    EXPECT_THROW(kz::data::buildDataFile(dir + "/nofolder/KZDT.DAT", kz::data::schemaSql(),
                                         kz::data::builtinSql()),
                 std::runtime_error);
}

// The compiled-in scripts are the ones the build ships, and a fresh file
// from them opens for writing like the program's own.
TEST(DataFileGenerator, LibraryMakesTheSameFileAsTheTool)
{
    const QString dir = kz::test::freshDir("same");
    // The program reads the scripts from the source folder, while createDataFile is given only a
    // path. Equal dumps show that the library's scripts have not fallen behind the source files.
    const ToolRun r = runMkdata({sourceFile("schema.sql"), sourceFile("builtin.sql"), dir + "/a.dat"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    kz::data::createDataFile(dir + "/b.dat");

    Database a = Database::openReadOnly(dir + "/a.dat");
    Database b = Database::open(dir + "/b.dat");
    // Has to come before the insert below, which adds a row to b alone. The dump holds rows only,
    // so the version number is compared separately.
    EXPECT_EQ(dump(a), dump(b));
    EXPECT_EQ(b.userVersion(), 1);
    // Columns left out of the insert simply become Null, as the schema test requires, and the
    // Chinese name has to survive the trip through the file.
    b.exec("INSERT INTO DAKZ7 (KZ20, KZ22) VALUES (?, ?)", {1, "测试运动会"});
    EXPECT_EQ(b.query("SELECT KZ22 FROM DAKZ7 ORDER BY KZ20").scalar().toText(), "测试运动会");
}

}  // namespace
}  // namespace datafile_test
