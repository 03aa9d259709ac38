#pragma once
// The records' worker tasks, registered by registerTasks() from the plug-in:
// the grid (12, asked for by the settings window: its types in core), the
// exchange table out (9) and in (15), which only the records' own buttons
// run.

#include "core/task.h"
#include "core/tasks/recordsgrid.h"

#include <QString>
#include <QStringList>

namespace kz::records {

// Task 9's input: the exchange table is written to path.
struct ExportInput {
    kz::db::Database *db = nullptr;
    QString path;
};
// Its answer: whether the file was written (not when cancelled or when it
// could not be saved; problem then says why, empty on cancel).
struct ExportOutput {
    bool saved = false;
    QString problem;
};

// Task 15's input: a filled-in exchange table at path, read into the records.
struct ImportInput {
    kz::db::Database *db = nullptr;
    QString path;
};
// Its answer: the messages for the user, in the order they arose, and the
// records added.
struct ImportOutput {
    QStringList messages;
    int added = 0;
};

struct ExportTask : kz::task::TaskTypes<9, ExportInput, ExportOutput> {};
struct ImportTask : kz::task::TaskTypes<15, ImportInput, ImportOutput> {};

// Task 12: the records grid's rows, its header in the answer.
kz::task::OutputOf<kz::task::RecordsGrid> listjilucj(kz::task::Context &context,
                                                     const kz::task::RecordsGridInput &input);
// Task 9: the exchange table written to the input's path.
ExportOutput outjilucj(kz::task::Context &context, const ExportInput &input);
// Task 15: the exchange table at the input's path read into the records.
ImportOutput injilucj(kz::task::Context &context, const ImportInput &input);

void registerTasks();

}  // namespace kz::records
