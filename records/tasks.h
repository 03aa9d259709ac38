#pragma once
// The records' worker tasks (inputs and answers in core/task.h), registered
// by registerTasks() from the plug-in.

#include "core/task.h"

namespace kz::records {

// Task 12: the records grid's rows, its header in the answer.
kz::task::Output listjilucj(kz::task::Context &context, const kz::task::RecordsGridInput &input);
// Task 9: the exchange table written to the input's path.
kz::task::RecordsExportOutput outjilucj(kz::task::Context &context, const kz::task::RecordsExportInput &input);
// Task 15: the exchange table at the input's path read into the records.
kz::task::RecordsImportOutput injilucj(kz::task::Context &context, const kz::task::RecordsImportInput &input);

void registerTasks();

}  // namespace kz::records
