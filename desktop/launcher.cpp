/*
 * Keeps the one launcher table in a function-local static, built on first use.
 */
#include "desktop/launcher.h"

#include "platform/ui/ui.h"

namespace kz::launch {

Launchers &launchers()
{
    static Launchers table;
    return table;
}

void notThere() { kz::ui::message(QStringLiteral("此项功能尚未提供。")); }

}  // namespace kz::launch
