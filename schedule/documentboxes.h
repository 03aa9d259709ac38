#pragma once
// The output page's side of the document tasks, which show no box
// themselves: their question asked in a box, and their answer shown.

#include "core/tasks/documents.h"

namespace kz::schedule {

// The asker the page hands the document tasks: the desktop's box asker
// (desktop/boxasker.h) with a Yes/No box without an icon, with the default
// button the question gives.
kz::Asker documentAsker();

// What a document task gave back, shown in its order: each message in a box
// with an OK button, the saved document opened, then what the task says
// about the opened document.
void showDocument(const kz::task::DocumentOutput &answer);

}  // namespace kz::schedule
