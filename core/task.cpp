#include "core/task.h"

#include <map>

namespace kz::task {

namespace {
std::map<int, Task> &table()
{
    static std::map<int, Task> tasks;
    return tasks;
}
}  // namespace

void registerTask(int code, Task task) { table()[code] = std::move(task); }

const Task *findTask(int code)
{
    const auto it = table().find(code);
    return it == table().end() ? nullptr : &it->second;
}

void clearTasks() { table().clear(); }

}  // namespace kz::task
