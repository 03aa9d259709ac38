#pragma once
// Asking for a name in an input box, as every window that takes one asks:
// the registration window's adding and renaming, the competition window's
// renaming, the records' holder boxes, the settings' catalogue names.

#include <QString>

#include <optional>

namespace kz::desktop {

// The answer as the name rule gives it (kz::text::checkName: blanks gone),
// possibly empty; nothing when the box was cancelled, or when the rule
// refuses the answer, whose reason has then been shown in a box. The
// length, and what an empty answer means, are the caller's.
std::optional<QString> askName(const QString &prompt, const QString &title, const QString &initial = QString());

}  // namespace kz::desktop
