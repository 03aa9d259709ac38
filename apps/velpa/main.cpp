// Velpa: the print helper. It takes one scrambled print job on its command
// line, prints it and ends.
#include "platform/ui/translation.h"
#include "printhelper/intake.h"
#include "printwire/envelope.h"
#include "printwire/scrambler.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kz::ui::installChineseTranslation();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 0;  // nothing to print
    const auto plain = kz::printwire::descramble(args.join(QLatin1Char(' ')));
    return kz::printhelper::run(plain ? std::optional(kz::printwire::split(*plain)) : std::nullopt);
}
