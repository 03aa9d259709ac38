#include "competition/plugin.h"

#include "competition/cjinput.h"
#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::competition {

void plugIn(std::function<void(cjinput &)> prepare)
{
    kz::launch::launchers().competition = [prepare = std::move(prepare)](QWidget *parent) {
        cjinput w(parent);
        if (prepare)
            prepare(w);
        w.Form_Load();
        kz::ui::showModal(w);
    };
}

}  // namespace kz::competition
