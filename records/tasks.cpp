/*
 * Wraps the grid and exchange-table functions as worker tasks: each handler turns its input into a
 * database and arguments, runs the work with the task's context, and copies the result into the
 * task's output.
 */
#include "records/tasks.h"

#include "records/exchange.h"
#include "records/grid.h"

namespace kz::records {

using kz::task::Context;

kz::task::OutputOf<kz::task::RecordsGrid> listjilucj(Context &context, const kz::task::RecordsGridInput &input)
{
    RecordsGrid grid = recordsGrid(kz::task::database(input.db), [&context](double f) { context.setProgress(f); });
    // Moving the rows out leaves the header in grid untouched, so it can still be copied into the
    // answer.
    return {std::move(grid.rows), kz::task::RecordsGridOutput{grid.header}};
}

ExportOutput outjilucj(Context &context, const ExportInput &input)
{
    const ExportResult r = writeExchangeTable(kz::task::database(input.db), input.path, context);
    return {r.saved, r.problem};
}

ImportOutput injilucj(Context &context, const ImportInput &input)
{
    const ImportResult r = importExchangeTable(kz::task::database(input.db), input.path, context);
    return {r.messages, r.added};
}

void registerTasks()
{
    kz::task::registerTask<kz::task::RecordsGrid>({false, QString(), listjilucj});
    // outjilucj() gives only an answer, so the lambda pairs it with an empty row list.
    kz::task::registerTask<ExportTask>({true, QString(), [](Context &context, const ExportInput &input) {
                                            return kz::task::OutputOf<ExportTask>{{}, outjilucj(context, input)};
                                        }});
    kz::task::registerTask<ImportTask>({false, QString(), [](Context &context, const ImportInput &input) {
                                            return kz::task::OutputOf<ImportTask>{{}, injilucj(context, input)};
                                        }});
}

}  // namespace kz::records
