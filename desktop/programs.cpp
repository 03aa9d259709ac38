#include "desktop/programs.h"

#include "platform/ipc/webserver.h"
#include "platform/ui/ui.h"

namespace kz::desktop {

bool startProgram(const QString &path, const QStringList &arguments)
{
    using kz::ui::Shown;
    if (!kz::ui::mayStart(Shown::Kind::Program, path))
        return false;
    if (kz::ui::Script *script = kz::ui::activeScript())
        script->note(Shown{Shown::Kind::Program, path, QString()});
    return kz::ipc::startProgram(path, arguments);
}

}  // namespace kz::desktop
