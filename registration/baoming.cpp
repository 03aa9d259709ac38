#include "registration/baoming.h"

bool baoming::busha = false;

baoming::baoming(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("运动员管理"));
    resize(640, 480);
}

namespace kz::registration {
void registerTasks() {}
}  // namespace kz::registration
