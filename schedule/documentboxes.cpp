/*
 * Puts the document tasks' questions and answers into boxes, through an asker handed to the task
 * and a display of what it returned.
 */
#include "schedule/documentboxes.h"

#include "desktop/boxasker.h"
#include "platform/ui/ui.h"

namespace kz::schedule {

kz::Asker documentAsker()
{
    // The documents' questions show no icon.
    kz::Asker asker = kz::desktop::boxAsker();
    // Replaces this handler alone; the rest stay as boxAsker set them. Any answer but Yes counts
    // as no.
    asker.onYesNo = [](const QString &question, kz::DefaultButton defaultButton) {
        return kz::ui::msgbox(question, kz::ui::Buttons::YesNo, QString(), kz::ui::Icon::None,
                              defaultButton == kz::DefaultButton::Yes ? kz::ui::Answer::Yes : kz::ui::Answer::No) ==
               kz::ui::Answer::Yes;
    };
    return asker;
}

void showDocument(const kz::task::DocumentOutput &answer)
{
    for (const QString &message : answer.messages)
        kz::ui::message(message);
    if (!answer.path.isEmpty())
        kz::ui::shellOpen(answer.path);
    for (const QString &message : answer.afterOpening)
        kz::ui::message(message);
}

}  // namespace kz::schedule
