/*
 * Shows an input box, passes the answer through the name rule, and returns the cleaned text or
 * nothing; a refused answer is not asked for again.
 */
#include "desktop/askname.h"

#include "platform/text/namerule.h"
#include "platform/ui/ui.h"

#include <utility>

namespace kz::desktop {

std::optional<QString> askName(const QString &prompt, const QString &title, const QString &initial)
{
    const auto typed = kz::ui::inputbox(prompt, title, initial);
    if (!typed)
        return std::nullopt;
    kz::text::Name name = kz::text::checkName(*typed);
    if (!name.problem.isEmpty()) {
        kz::ui::message(name.problem);
        return std::nullopt;
    }
    return std::move(name.text);
}

}  // namespace kz::desktop
