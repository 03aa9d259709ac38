#pragma once
// Printers through CUPS.

#include <QStringList>

namespace kz::print {

// Names of the installed printers in the order CUPS gives them; empty when no
// CUPS server answers.
QStringList printers();

}  // namespace kz::print
