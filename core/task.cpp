#include "core/task.h"

#include "platform/db/db.h"

#include <map>

namespace kz::task {

namespace {
std::map<int, Task> &table()
{
    static std::map<int, Task> tasks;
    return tasks;
}
}  // namespace

WrongInput::WrongInput(int code)
    : std::runtime_error(QStringLiteral("任务 %1 收到的输入类型不对。").arg(code).toStdString())
{
}

kz::db::Database &database(kz::db::Database *db)
{
    if (!db || !db->isOpen())
        throw kz::db::Error(kz::db::Error::Kind::Logic, 0, QStringLiteral("数据文件尚未打开。"));
    return *db;
}

void registerTask(int code, Task task) { table()[code] = std::move(task); }

const Task *findTask(int code)
{
    const auto it = table().find(code);
    return it == table().end() ? nullptr : &it->second;
}

void clearTasks() { table().clear(); }

bool runInside(int code, Context &context, const std::any &input, std::vector<std::any> &answers)
{
    const Task *task = findTask(code);
    if (!task || !task->run)
        return false;
    Output out = task->run(context, input);
    for (std::any &answer : out.inner)
        answers.push_back(std::move(answer));
    if (out.value.has_value())
        answers.push_back(std::move(out.value));
    return true;
}

}  // namespace kz::task
