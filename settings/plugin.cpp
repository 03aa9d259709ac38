/*
 * Fills the launcher table, so other code can open the settings windows through launchers()
 * without knowing their classes.
 */
#include "settings/plugin.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"
#include "settings/addbisai.h"
#include "settings/sysset.h"

namespace kz::settings {

void plugIn()
{
    auto &l = kz::launch::launchers();
    l.settings = [](QWidget *parent) {
        sysset w(parent);
        kz::ui::showModal(w);
    };
    l.addCompetition = [](QWidget *parent) {
        addbisai d(parent);
        // Frames start hidden, so this one is shown before the modal loop begins.
        d.Frame5->show();
        d.setWindowTitle(QStringLiteral("增加运动会项目"));
        kz::ui::showModal(d);
    };
    l.tieChoice = askTieChoice;
    l.nameCorrection = askNameCorrection;
}

}  // namespace kz::settings
