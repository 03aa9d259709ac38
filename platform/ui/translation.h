#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus) in Chinese.

namespace kz::ui {

// Loads Qt's simplified-Chinese translation into the running application.
// False when the translation files are not installed (Qt's texts then stay
// in English; nothing else changes).
bool installChineseTranslation();

}  // namespace kz::ui
