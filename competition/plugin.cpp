/*
 * Installs a launcher entry that builds a new result window on each call, loads it and shows it
 * modally.
 */
#include "competition/plugin.h"

#include "competition/cjinput.h"
#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::competition {

void plugIn()
{
    kz::launch::launchers().competition = [](QWidget *parent) {
        cjinput w(parent);
        w.Form_Load();
        kz::ui::showModal(w);
    };
}

}  // namespace kz::competition
