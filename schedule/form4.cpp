#include "schedule/form4.h"

#include "core/jiandu.h"
#include "platform/ui/ui.h"

#include <QWidget>

bool Form4::busx = false;

Form4::Form4(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("表册输出"));
    resize(640, 480);
    Frame2 = new QWidget(this);
    Frame5 = new QWidget(this);
    Frame2->setGeometry(rect());
    Frame5->setGeometry(rect());
}

namespace kz::schedule {

void showScheduleView(QWidget *parent)
{
    Form4 output(parent);
    output.Frame2->setVisible(true);
    output.Frame5->setVisible(false);
    Form4::busx = true;
    Module1::jdtype = 1;
    auto *worker = new jiandu(&output);
    worker->setAttribute(Qt::WA_DeleteOnClose);
    worker->show();
    kz::ui::showModal(output);
}

void registerTasks() {}

}  // namespace kz::schedule
