/*
 * Registers a launcher that builds a new Form2 on each call and shows it modally.
 */
#include "wizard/plugin.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"
#include "wizard/form2.h"

namespace kz::wizard {

void plugIn()
{
    kz::launch::launchers().wizard = [](QWidget *parent) {
        Form2 w(parent);
        kz::ui::showModal(w);
    };
}

}  // namespace kz::wizard
