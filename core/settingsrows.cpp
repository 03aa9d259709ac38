/*
 * Reads and changes the DAKZ9 rows, picked by their KZ0 kind. Reads go through firstRow, then each
 * reader maps the columns into its own struct. Writes turn a field into a column name and go
 * through writeColumn. A column's meaning depends on the kind, so kind and column function must be
 * paired correctly. Nothing is cached here: each call queries the database again.
 */
#include "core/settingsrows.h"

namespace kz::settingsrows {

using kz::db::Database;
using kz::db::Value;

namespace {

// Keeps a Null column apart from a stored 0, which is a real setting for some fields.
std::optional<qint64> number(const Value &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

// The first stored row of the given kind, if any.
std::optional<kz::db::Result> firstRow(Database &d, int kind)
{
    kz::db::Result r = d.query(QStringLiteral("SELECT KZ12, KZ13, KZ14, KZ15, KZ16, KZ17, KZ18, KZ19 FROM DAKZ9 "
                                              "WHERE KZ0 = ? ORDER BY rowid LIMIT 1"),
                               {kind});
    if (r.empty())
        return std::nullopt;
    return r;
}

// Column names come from these tables only: never from a caller's text.
const char *printColumn(PrintField f)
{
    switch (f) {
    case PrintField::CheckInCopies:
        return "KZ12";
    case PrintField::CheckInPrinter:
        return "KZ13";
    case PrintField::ResultPrinter:
        return "KZ14";
    case PrintField::CertificatePrinter:
        return "KZ15";
    case PrintField::CertificateTemplate:
        return "KZ16";
    case PrintField::FinalsOrder:
        return "KZ18";
    case PrintField::Numbering:
        return "KZ19";
    }
    return "KZ12";
}

const char *paperColumn(PaperField f)
{
    switch (f) {
    case PaperField::Width:
        return "KZ12";
    case PaperField::Height:
        return "KZ13";
    case PaperField::Top:
        return "KZ14";
    case PaperField::Bottom:
        return "KZ15";
    case PaperField::Left:
        return "KZ16";
    case PaperField::Right:
        return "KZ17";
    case PaperField::ResultSheetCopies:
        return "KZ18";
    }
    return "KZ12";
}

bool writeColumn(Database &d, int kind, const char *column, qint64 value)
{
    // An UPDATE that matches no row changes nothing, so this look beforehand is what lets the
    // caller learn that the row is missing.
    if (d.query(QStringLiteral("SELECT 1 FROM DAKZ9 WHERE KZ0 = ? ORDER BY rowid LIMIT 1"), {kind}).empty())
        return false;
    // A column name cannot be bound as a parameter, so it is put into the text, while value and
    // kind are bound. Should a kind have several rows, all of them get the value, including the
    // first, which the readers use.
    d.exec(QStringLiteral("UPDATE DAKZ9 SET %1 = ? WHERE KZ0 = ?").arg(QLatin1String(column)), {value, kind});
    return true;
}

}  // namespace

std::optional<PrintRow> readPrintRow(Database &d)
{
    const auto r = firstRow(d, 1);
    if (!r)
        return std::nullopt;
    const auto row = (*r)[0];
    // The values fill PrintRow by position, so their order must follow its fields. KZ17 is skipped
    // because row 1 has no field for it.
    return PrintRow{number(row["KZ12"]), number(row["KZ13"]), number(row["KZ14"]), number(row["KZ15"]),
                    number(row["KZ16"]), number(row["KZ18"]), number(row["KZ19"])};
}

std::optional<PaperRow> readPaperRow(Database &d, PaperOf which)
{
    // The enumerator's number is the row's KZ0 value, so renumbering PaperOf would read other
    // rows.
    const auto r = firstRow(d, static_cast<int>(which));
    if (!r)
        return std::nullopt;
    const auto row = (*r)[0];
    return PaperRow{number(row["KZ12"]), number(row["KZ13"]), number(row["KZ14"]), number(row["KZ15"]),
                    number(row["KZ16"]), number(row["KZ17"]), number(row["KZ18"])};
}

std::optional<PasswordRow> readPasswordRow(Database &d)
{
    const auto r = firstRow(d, 4);
    if (!r)
        return std::nullopt;
    const Value &v = (*r)[0]["KZ12"];
    return PasswordRow{v.isNull() ? std::nullopt : std::optional<QString>(v.toText())};
}

bool writePrintField(Database &d, PrintField field, qint64 value)
{
    return writeColumn(d, 1, printColumn(field), value);
}

bool writePaperField(Database &d, PaperOf which, PaperField field, qint64 value)
{
    return writeColumn(d, static_cast<int>(which), paperColumn(field), value);
}

}  // namespace kz::settingsrows
