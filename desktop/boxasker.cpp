/*
 * Fills an Asker with callbacks that turn each kind of question into a box or a launched window.
 */
#include "desktop/boxasker.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::desktop {

kz::Asker boxAsker(QWidget *owner)
{
    kz::Asker asker;
    asker.onTell = [](const QString &text, const QString &title) { kz::ui::message(text, title); };
    asker.onYesNo = [](const QString &question, kz::DefaultButton defaultButton) {
        return kz::ui::askYesNo(question, QString(), defaultButton == kz::DefaultButton::Yes);
    };
    // The two sides order their arguments differently: onInput gets the title first, inputbox()
    // takes the prompt first.
    asker.onInput = [](const QString &title, const QString &prompt) { return kz::ui::inputbox(prompt, title); };
    // The callbacks keep the bare owner pointer, so a non-null owner must outlive the returned
    // asker.
    asker.onTieChoice = [owner](const kz::launch::TieQuestion &question) {
        return kz::launch::open(kz::launch::launchers().tieChoice, owner, question);
    };
    asker.onNameCorrection = [owner](const kz::launch::NameQuestion &question) {
        return kz::launch::open(kz::launch::launchers().nameCorrection, owner, question);
    };
    return asker;
}

}  // namespace kz::desktop
