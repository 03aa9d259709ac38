/*
 * Fills an Asker with callbacks that open desktop boxes.
 */
#include "ranking/boxasker.h"

#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::ranking {

kz::Asker boxAsker(QWidget *owner)
{
    kz::Asker asker;
    asker.onTell = [](const QString &text, const QString &title) { kz::ui::message(text, title); };
    asker.onYesNo = [](const QString &question, kz::DefaultButton defaultButton) {
        return kz::ui::askYesNo(question, QString(), defaultButton == kz::DefaultButton::Yes);
    };
    // The lambda keeps a copy of the plain pointer, so the owner window must outlive any tie
    // question put through this asker. The launcher entry is looked up at each question.
    asker.onTieChoice = [owner](const kz::launch::TieQuestion &question) {
        return kz::launch::open(kz::launch::launchers().tieChoice, owner, question);
    };
    asker.onInput = [](const QString &title, const QString &prompt) { return kz::ui::inputbox(prompt, title); };
    return asker;
}

}  // namespace kz::ranking
