#include "records/tasks.h"

#include "core/task.h"
#include "records/exchange.h"
#include "records/grid.h"

namespace kz::records {

void registerTasks()
{
    using namespace kz::task;
    registerTask(recordsGridTask, {false, QString(), [](Context &context, const std::any &input) {
                                       const auto &in = inputOf<RecordsGridInput>(recordsGridTask, input);
                                       RecordsGrid grid = recordsGrid(database(in.db), [&context](double f) {
                                           context.setProgress(f);
                                       });
                                       return Output{std::move(grid.rows), RecordsGridOutput{grid.header}};
                                   }});
    registerTask(recordsExportTask, {true, QString(), [](Context &context, const std::any &input) {
                                         const auto &in = inputOf<RecordsExportInput>(recordsExportTask, input);
                                         const ExportResult r = writeExchangeTable(database(in.db), in.path, context);
                                         return Output{{}, RecordsExportOutput{r.saved, r.problem}};
                                     }});
    registerTask(recordsImportTask, {false, QString(), [](Context &context, const std::any &input) {
                                         const auto &in = inputOf<RecordsImportInput>(recordsImportTask, input);
                                         const ImportResult r = importExchangeTable(database(in.db), in.path, context);
                                         return Output{{}, RecordsImportOutput{r.messages, r.added}};
                                     }});
}

}  // namespace kz::records
