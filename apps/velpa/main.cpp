// Velpa: the print helper. It takes one print job on its command line.
#include "platform/ui/translation.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kz::ui::installChineseTranslation();
    return 0;
}
