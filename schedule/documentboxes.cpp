#include "schedule/documentboxes.h"

#include "platform/ui/ui.h"

namespace kz::schedule {

kz::task::DocumentAsker documentAsker()
{
    kz::task::DocumentAsker asker;
    asker.askYesNo = [](const QString &question) {
        return kz::ui::msgbox(question, kz::ui::Buttons::YesNo, QString(), kz::ui::Icon::None, kz::ui::Answer::Yes) ==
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
