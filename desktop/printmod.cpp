#include "desktop/printmod.h"

#include "platform/print/print.h"

namespace printmod {

QString listprinters()
{
    QString out;
    for (const QString &name : kz::print::printers())
        out += name + ',';
    return out;
}

}  // namespace printmod
