/*
 * Fills two of the shell's launcher entries, each building its window on the stack and showing it
 * modally when called, and registers the worker tasks alongside them.
 */
#include "registration/plugin.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"
#include "registration/baoming.h"
#include "registration/stzdblbh.h"

namespace kz::registration {

void plugIn()
{
    auto &l = kz::launch::launchers();
    l.registration = [](QWidget *parent) {
        baoming w(parent);
        w.Form_Load();
        kz::ui::showModal(w);
    };
    l.manualNumbering = [](QWidget *parent) {
        stzdblbh w(parent);
        kz::ui::showModal(w);
    };
    registerTasks();
}

}  // namespace kz::registration
