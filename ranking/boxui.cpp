/*
 * Forwards each ranking question to a desktop box; only the tie choice uses the owner window.
 */
#include "ranking/boxui.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::ranking {

void BoxUi::message(const QString &text) { kz::ui::message(text); }

bool BoxUi::ask(const QString &text) { return kz::ui::askYesNo(text); }

int BoxUi::tieChoice(const kz::launch::TieQuestion &question)
{
    return kz::launch::open(kz::launch::launchers().tieChoice, owner_, question);
}

// inputbox takes the prompt first, the reverse of this method's order.
std::optional<QString> BoxUi::input(const QString &title, const QString &prompt)
{
    return kz::ui::inputbox(prompt, title);
}

}  // namespace kz::ranking
