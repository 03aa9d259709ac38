#include "browser/plugin.h"

#include "browser/view.h"
#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::browser {

void plugIn()
{
    kz::launch::launchers().browser = [](QWidget *parent, kz::launch::BrowseMode mode, int meet) {
        view w(mode, meet, parent);
        kz::ui::showModal(w);
    };
}

}  // namespace kz::browser
