/*
 * Fills two launcher entries, one opening Form4 modally over the given parent, and then registers
 * the worker tasks.
 */
#include "schedule/plugin.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"
#include "schedule/form4.h"

namespace kz::schedule {

void plugIn()
{
    auto &l = kz::launch::launchers();
    l.output = [](QWidget *parent) {
        Form4 w(parent);
        kz::ui::showModal(w);
    };
    l.scheduleView = showScheduleView;
    registerTasks();
}

}  // namespace kz::schedule
