/*
 * Hands the records tasks and the records buttons' handler to the shell.
 */
#include "records/plugin.h"

#include "desktop/launcher.h"
#include "records/boxes.h"
#include "records/tasks.h"

namespace kz::records {

void plugIn()
{
    registerTasks();
    kz::launch::launchers().records = onButton;
}

}  // namespace kz::records
