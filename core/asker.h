#pragma once
// How window-free work asks the user: the ranking of a round, the imports and
// the documents show no box themselves; their caller hands them an Asker that
// shows its messages and asks its questions (the desktop in boxes, tests and
// the meet day from queues). A question states its default button where it is
// asked, so what Enter answers reads at the call site, whoever implements the
// boxes.

#include "core/launchtypes.h"

#include <QString>

#include <functional>
#include <optional>

namespace kz {

// The button a Yes/No question's Enter key presses.
enum class DefaultButton { Yes, No };

struct Asker {
    // The parts, as the caller implements them. The work that uses tell or
    // askYesNo needs their parts (calling them unset throws
    // std::bad_function_call); a choice whose part is unset is cancelled.
    // A message with an OK button; an empty title is the program's own.
    std::function<void(const QString &text, const QString &title)> onTell;
    // A message on what was done (a class stored), told apart from the
    // refusals so that a long list can show those first. Unset, it is told
    // as any message is.
    std::function<void(const QString &text)> onDone;
    // A Yes/No question with its default button; true for Yes.
    std::function<bool(const QString &question, DefaultButton defaultButton)> onYesNo;
    // The correction of an unrecognised event name; nothing when cancelled.
    std::function<std::optional<kz::launch::NameAnswer>(const kz::launch::NameQuestion &)> onNameCorrection;
    // The tie choice: 1..8 for the chosen athlete, 0 when cancelled.
    std::function<int(const kz::launch::TieQuestion &)> onTieChoice;
    // An input box without default text; nothing when cancelled.
    std::function<std::optional<QString>(const QString &title, const QString &prompt)> onInput;

    void tell(const QString &text, const QString &title = QString()) const { onTell(text, title); }
    void tellDone(const QString &text) const { onDone ? onDone(text) : onTell(text, QString()); }
    bool askYesNo(const QString &question, DefaultButton defaultButton) const
    {
        return onYesNo(question, defaultButton);
    }
    std::optional<kz::launch::NameAnswer> correctName(const kz::launch::NameQuestion &question) const
    {
        return onNameCorrection ? onNameCorrection(question) : std::nullopt;
    }
    int tieChoice(const kz::launch::TieQuestion &question) const
    {
        return onTieChoice ? onTieChoice(question) : 0;
    }
    std::optional<QString> input(const QString &title, const QString &prompt) const
    {
        return onInput ? onInput(title, prompt) : std::nullopt;
    }
};

}  // namespace kz
