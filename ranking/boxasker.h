#pragma once
// The ranking's asker as the desktop answers it: message and question boxes,
// input boxes, and the tie choice through the launcher table.

#include "core/asker.h"

class QWidget;

namespace kz::ranking {

// owner: the window the tie choice opens over.
kz::Asker boxAsker(QWidget *owner = nullptr);

}  // namespace kz::ranking
