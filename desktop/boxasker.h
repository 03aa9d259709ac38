#pragma once
// The asker as the desktop answers it: messages in message boxes, Yes/No
// questions in question boxes with the default button they are asked with,
// input boxes, and the tie choice and the event-name correction through the
// launcher table. A caller that answers a part otherwise replaces that part.

#include "core/asker.h"

class QWidget;

namespace kz::desktop {

// owner: the window the tie choice and the name correction open over.
kz::Asker boxAsker(QWidget *owner = nullptr);

}  // namespace kz::desktop
