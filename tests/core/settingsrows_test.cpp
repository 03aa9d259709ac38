// The typed settings rows on a data file of their own: every field reads its
// own column of its own row, a Null reads as nothing, a missing row as no
// row, and a write touches one column of one row.
#include "core/settingsrows.h"
#include "data/datafile.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace settingsrows_test {
namespace {

using kz::db::Database;
using namespace kz::settingsrows;

// Checks the typed reads and writes of the settings table on real data files. Each test creates a
// file of its own under its own folder name, so rows that one test edits or deletes cannot affect
// another. Tests that look for mixed-up columns first overwrite the rows with computed values and
// then compare what the typed readers return. The others start from the built-in rows, or clear
// cells and delete rows with plain SQL, and check how the optional results come back.
Database freshFile(const QString &name)
{
    const QString path = kz::test::freshDir(name) + "/KZDT.DAT";
    kz::data::createDataFile(path);
    return Database::open(path);
}

// Distinct values in every column of every row, so a field reading the
// wrong column or row shows it.
void fillDistinct(Database &d)
{
    // Each value spells out its origin: row 2, KZ15 becomes 2 * 100 + 15 = 215, so a wrong number
    // in a failure names the row and column that were read instead. The one bound parameter serves
    // both the sums and the WHERE.
    for (int kind = 1; kind <= 4; ++kind)
        d.exec("UPDATE DAKZ9 SET KZ12 = ?1 * 100 + 12, KZ13 = ?1 * 100 + 13, KZ14 = ?1 * 100 + 14, "
               "KZ15 = ?1 * 100 + 15, KZ16 = ?1 * 100 + 16, KZ17 = ?1 * 100 + 17, KZ18 = ?1 * 100 + 18, "
               "KZ19 = ?1 * 100 + 19 WHERE KZ0 = ?1",
               {kind});
}

TEST(SettingsRows, ShippedFileReadsItsDefaults)
{
    Database d = freshFile("shipped");
    const auto print = readPrintRow(d);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->checkInCopies, 1);
    EXPECT_EQ(print->checkInPrinter, 0);
    EXPECT_EQ(print->certificateTemplate, 1);
    EXPECT_EQ(print->finalsOrder, 1);
    EXPECT_EQ(print->numbering, 1);
    const auto booklet = readPaperRow(d, PaperOf::Booklet);
    ASSERT_TRUE(booklet);
    EXPECT_EQ(booklet->width, 210);
    EXPECT_EQ(booklet->top, 25);
    EXPECT_FALSE(booklet->resultSheetCopies) << "Null reads as nothing";
    const auto documents = readPaperRow(d, PaperOf::Documents);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->left, 20);
    EXPECT_EQ(documents->resultSheetCopies, 1);
    const auto password = readPasswordRow(d);
    ASSERT_TRUE(password);
    // The column holds a number, but the field is text, so 3517 is expected back as a string.
    EXPECT_EQ(password->defaultClassPassword, QString("3517"));
}

TEST(SettingsRows, EachFieldReadsItsOwnRowAndColumn)
{
    Database d = freshFile("columns");
    fillDistinct(d);
    // Dereferenced without a check because the fresh file ships these rows and fillDistinct only
    // updates them.
    const auto print = *readPrintRow(d);
    const auto booklet = *readPaperRow(d, PaperOf::Booklet);
    const auto documents = *readPaperRow(d, PaperOf::Documents);
    // Print settings are row 1, the booklet row 2, the documents row 3. Row 1 has no case for 117,
    // its KZ17.
    const struct {
        const char *what;
        std::optional<qint64> got;
        qint64 want;
    } cases[] = {
        {"check-in copies", print.checkInCopies, 112},
        {"check-in printer", print.checkInPrinter, 113},
        {"result printer", print.resultPrinter, 114},
        {"certificate printer", print.certificatePrinter, 115},
        {"certificate template", print.certificateTemplate, 116},
        {"finals order", print.finalsOrder, 118},
        {"numbering", print.numbering, 119},
        {"booklet width", booklet.width, 212},
        {"booklet height", booklet.height, 213},
        {"booklet top", booklet.top, 214},
        {"booklet bottom", booklet.bottom, 215},
        {"booklet left", booklet.left, 216},
        {"booklet right", booklet.right, 217},
        {"documents width", documents.width, 312},
        {"documents right", documents.right, 317},
        {"result sheet copies", documents.resultSheetCopies, 318},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(readPasswordRow(d)->defaultClassPassword, QString("412"));
}

TEST(SettingsRows, MissingRowNullAndEmptyTextStayApart)
{
    Database d = freshFile("missing");
    d.exec("UPDATE DAKZ9 SET KZ19 = NULL, KZ18 = NULL WHERE KZ0 = 1");
    // The empty text stays text even in an INTEGER column, because SQLite converts only what looks
    // like a number.
    d.exec("UPDATE DAKZ9 SET KZ12 = '' WHERE KZ0 = 4");
    const auto print = readPrintRow(d);
    ASSERT_TRUE(print);
    EXPECT_FALSE(print->numbering);
    EXPECT_FALSE(print->finalsOrder);
    EXPECT_EQ(readPasswordRow(d)->defaultClassPassword, QString("")) << "'' is a value, not Null";
    d.exec("UPDATE DAKZ9 SET KZ12 = NULL WHERE KZ0 = 4");
    EXPECT_FALSE(readPasswordRow(d)->defaultClassPassword);

    // With the rows gone the readers themselves return nothing, unlike above, where the row is
    // there and only its fields are empty.
    d.exec("DELETE FROM DAKZ9");
    EXPECT_FALSE(readPrintRow(d));
    EXPECT_FALSE(readPaperRow(d, PaperOf::Booklet));
    EXPECT_FALSE(readPaperRow(d, PaperOf::Documents));
    EXPECT_FALSE(readPasswordRow(d));
}

TEST(SettingsRows, WriteChangesOneColumnOfOneRow)
{
    Database d = freshFile("write");
    fillDistinct(d);
    EXPECT_TRUE(writePrintField(d, PrintField::ResultPrinter, 7));
    EXPECT_TRUE(writePaperField(d, PaperOf::Documents, PaperField::Bottom, 33));
    const auto print = *readPrintRow(d);
    EXPECT_EQ(print.resultPrinter, 7);
    // KZ13 and KZ15, on either side of the written KZ14, must still hold their filled values.
    EXPECT_EQ(print.checkInPrinter, 113);
    EXPECT_EQ(print.certificatePrinter, 115);
    EXPECT_EQ(readPaperRow(d, PaperOf::Documents)->bottom, 33);
    EXPECT_EQ(readPaperRow(d, PaperOf::Documents)->top, 314);
    EXPECT_EQ(readPaperRow(d, PaperOf::Booklet)->bottom, 215) << "the other paper keeps its value";

    d.exec("DELETE FROM DAKZ9 WHERE KZ0 = 2");
    // The update finds no row 2 to change, which has to come back as false.
    EXPECT_FALSE(writePaperField(d, PaperOf::Booklet, PaperField::Width, 1));
    EXPECT_EQ(d.query("SELECT count(*) FROM DAKZ9 WHERE KZ0 = 2").scalar().toInt(), 0) << "no row is made";
}

}  // namespace
}  // namespace settingsrows_test
