#pragma once
// What the ranking asks of the window that runs it. The ranking has no
// windows of its own: every message, question and choice goes through this
// interface, which the competition window implements with kz::ui boxes and
// the launcher's tieChoice, and tests implement with queued answers.

#include "core/launchtypes.h"

#include <QString>

#include <optional>

namespace kz::ranking {

class RankingUi {
public:
    virtual ~RankingUi() = default;
    // A message box with an OK button.
    virtual void message(const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString &text) = 0;
    // The tie choice (caption tieChoiceCaption(), label tieChoiceLabel()):
    // 1..8 for the chosen athlete, 0 when cancelled.
    virtual int tieChoice(const kz::launch::TieQuestion &question) = 0;
    // An input box without default text; nothing when cancelled.
    virtual std::optional<QString> input(const QString &title, const QString &prompt) = 0;
};

}  // namespace kz::ranking
