#pragma once
// The records grid: the records' task 12, run by the settings window's
// records page. Reads only.

#include "core/task.h"

#include <QStringList>

namespace kz::task {

struct RecordsGridInput {
    kz::db::Database *db = nullptr;
};
// Its answer beside the rows (one per catalogue event: its name, then the
// best record's text for every grade group and sex): the grid's header row,
// "比赛\竞赛组" and then each grade group's name with "男" and with "女".
struct RecordsGridOutput {
    QStringList header;
};

struct RecordsGrid : TaskTypes<12, RecordsGridInput, RecordsGridOutput> {};

}  // namespace kz::task
