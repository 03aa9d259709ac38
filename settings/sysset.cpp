#include "settings/sysset.h"

sysset::sysset(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统设置"));
    resize(640, 480);
}
