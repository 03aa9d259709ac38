#pragma once
// The settings rows of the data file, typed: row 1 holds the print and
// numbering settings, rows 2 and 3 the paper of the order booklet and of
// every other document (row 3 also the result-sheet copies), row 4 the
// default class password. A missing row reads as nothing; a Null column
// reads as an empty optional, so each caller keeps its own default.

#include "platform/db/db.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kz::settingsrows {

// Row 1.
struct PrintRow {
    std::optional<qint64> checkInCopies;        // KZ12: check-in sheet copies
    std::optional<qint64> checkInPrinter;       // KZ13: 0 the default printer, k the k-th listed
    std::optional<qint64> resultPrinter;        // KZ14: as KZ13
    std::optional<qint64> certificatePrinter;   // KZ15: as KZ13
    std::optional<qint64> certificateTemplate;  // KZ16: 1 or 2
    std::optional<qint64> finalsOrder;          // KZ18: 1 random, 2 by result, 3 crossed
    std::optional<qint64> numbering;            // KZ19: 1 three digits, 2 four digits, else by hand
};

// Rows 2 and 3, all in millimetres but the copies.
struct PaperRow {
    std::optional<qint64> width;              // KZ12
    std::optional<qint64> height;             // KZ13
    std::optional<qint64> top;                // KZ14
    std::optional<qint64> bottom;             // KZ15
    std::optional<qint64> left;               // KZ16
    std::optional<qint64> right;              // KZ17
    std::optional<qint64> resultSheetCopies;  // KZ18: row 3 only
};

// Row 4. An empty text stays an empty text (not nothing).
struct PasswordRow {
    std::optional<QString> defaultClassPassword;  // KZ12
};

enum class PaperOf { Booklet = 2, Documents = 3 };

std::optional<PrintRow> readPrintRow(kz::db::Database &d);
std::optional<PaperRow> readPaperRow(kz::db::Database &d, PaperOf which);
std::optional<PasswordRow> readPasswordRow(kz::db::Database &d);

// The fields the settings window changes one at a time.
enum class PrintField {
    CheckInCopies,
    CheckInPrinter,
    ResultPrinter,
    CertificatePrinter,
    CertificateTemplate,
    FinalsOrder,
    Numbering
};
enum class PaperField { Width, Height, Top, Bottom, Left, Right, ResultSheetCopies /* row 3 only */ };

// Each writes one column of its row; false when the row is missing (nothing
// is written then).
bool writePrintField(kz::db::Database &d, PrintField field, qint64 value);
bool writePaperField(kz::db::Database &d, PaperOf which, PaperField field, qint64 value);

}  // namespace kz::settingsrows
