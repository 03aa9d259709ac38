#pragma once
// The records' worker tasks: 12 the records grid, 9 the exchange table
// written, 15 the exchange table read (inputs and answers in core/task.h).

namespace kz::records {

void registerTasks();

}  // namespace kz::records
