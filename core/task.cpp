/*
 * Keeps the process-wide task table, keyed by code, behind the typed templates of the header, and
 * checks that a task's data file is open.
 */
#include "core/task.h"

#include "platform/db/db.h"

#include <map>

namespace kz::task {

namespace {
std::map<int, detail::Entry> &table()
{
    static std::map<int, detail::Entry> tasks;
    return tasks;
}
}  // namespace

namespace detail {

void put(int code, Entry entry) { table()[code] = std::move(entry); }

const Entry *find(int code)
{
    const auto it = table().find(code);
    // The pointer leads into the table itself: it dangles after clearTasks, and put on the same
    // code changes what it shows.
    return it == table().end() ? nullptr : &it->second;
}

}  // namespace detail

const TaskInfo *taskInfo(int code)
{
    const detail::Entry *entry = detail::find(code);
    return entry ? &entry->info : nullptr;
}

void clearTasks() { table().clear(); }

kz::db::Database &database(kz::db::Database *db)
{
    if (!db || !db->isOpen())
        throw kz::db::Error(kz::db::Error::Kind::Logic, 0, QStringLiteral("数据文件尚未打开。"));
    return *db;
}

}  // namespace kz::task
