#pragma once
// The records exchange table: a Word document with one table per grade group
// listing every catalogue event with its best men's and women's record, to
// be filled in by hand and read back. The writer and the reader share its
// layout, fixed here.

#include "platform/db/db.h"

#include <QString>
#include <QStringList>

namespace kz::task {
class Context;
}

namespace kz::records {

struct ExportResult {
    bool saved = false;
    QString problem;  // why it was not saved; empty on cancel or an empty path
};
// Writes the table to path (replacing a file there). The context's cancel is
// tested once per event of each group; a cancelled run writes nothing.
ExportResult writeExchangeTable(const kz::db::Database &d, const QString &path, kz::task::Context &context);

struct ImportResult {
    QStringList messages;  // for the user, in order
    int added = 0;         // records added
};
// Reads a filled-in table into the records, in one transaction. A record that
// is already there (same event, group, sex, unit, value and holder) is left
// as it is, so reading the same table again changes nothing. The file is
// never written.
ImportResult importExchangeTable(kz::db::Database &d, const QString &path, kz::task::Context &context);

}  // namespace kz::records
