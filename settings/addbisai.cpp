// The multi-purpose dialog: the window and its frames.
#include "settings/addbisai.h"

#include "desktop/guard.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

addbisai::addbisai(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setFixedSize(352, 416);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(239, 247, 249));
    setPalette(pal);

    Frame1 = makeFrame();
    Frame2 = makeFrame();
    Frame5 = makeFrame();
    Frame6 = makeFrame();
    Frame7 = makeFrame();
    Frame4 = makeFrame();

    buildEventFrame();
    buildChooserFrame();
    buildGradeFrame();
    buildCompFrame();
    buildChoiceFrames();

    // Loading, as every use starts: the lists of every frame with their
    // defaults. The handlers are connected afterwards, so filling a list does
    // not run them; the defaults that carry rules apply them explicitly.
    loadEventFrame();
    loadGradeFrame();
    loadCompFrame();
    connectEventFrame();
    connectCompFrame();
}

addbisai::~addbisai() = default;

QWidget *addbisai::makeFrame()
{
    auto *frame = new QWidget(this);
    frame->setGeometry(0, 0, 352, 416);
    frame->hide();
    return frame;
}

QLabel *addbisai::Label1(int index) const
{
    const auto it = label1_.find(index);
    return it == label1_.end() ? nullptr : it->second;
}

bool addbisai::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (watched == Label8) {
            kz::desktop::runGuarded([&] { Label8_MouseDown(button); });
            return true;
        }
        if (watched == Label1(33) && button == Qt::LeftButton) {
            kz::desktop::runGuarded([&] { Label1_Click(33); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
