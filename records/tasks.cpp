#include "records/tasks.h"

#include "records/exchange.h"
#include "records/grid.h"

namespace kz::records {

using namespace kz::task;

Output listjilucj(Context &context, const RecordsGridInput &input)
{
    RecordsGrid grid = recordsGrid(database(input.db), [&context](double f) { context.setProgress(f); });
    return Output{std::move(grid.rows), RecordsGridOutput{grid.header}};
}

RecordsExportOutput outjilucj(Context &context, const RecordsExportInput &input)
{
    const ExportResult r = writeExchangeTable(database(input.db), input.path, context);
    return {r.saved, r.problem};
}

RecordsImportOutput injilucj(Context &context, const RecordsImportInput &input)
{
    const ImportResult r = importExchangeTable(database(input.db), input.path, context);
    return {r.messages, r.added};
}

void registerTasks()
{
    registerTask(recordsGridTask, {false, QString(), [](Context &context, const std::any &input) {
                                       return listjilucj(context, inputOf<RecordsGridInput>(recordsGridTask, input));
                                   }});
    registerTask(recordsExportTask, {true, QString(), [](Context &context, const std::any &input) {
                                         return Output{{}, outjilucj(context, inputOf<RecordsExportInput>(
                                                                                  recordsExportTask, input))};
                                     }});
    registerTask(recordsImportTask, {false, QString(), [](Context &context, const std::any &input) {
                                         return Output{{}, injilucj(context, inputOf<RecordsImportInput>(
                                                                                 recordsImportTask, input))};
                                     }});
}

}  // namespace kz::records
