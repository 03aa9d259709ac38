// Sorvel: the web registration server.
#include "platform/ui/translation.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kz::ui::installChineseTranslation();
    return 0;
}
