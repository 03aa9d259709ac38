// The multi-purpose dialog: the window and its frames.
#include "settings/addbisai.h"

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

    // The event editor, its component chooser, the add-competition, tie-choice
    // and name-correction frames are filled in with their jobs.
    Frame1 = makeFrame();
    Frame2 = makeFrame();
    Frame5 = makeFrame();
    Frame6 = makeFrame();
    Frame7 = makeFrame();
    Frame4 = makeFrame();

    buildGradeFrame();
    // Loading, as every use starts: the add-grade frame's texts and lists.
    loadGradeFrame();
}

addbisai::~addbisai() = default;

QWidget *addbisai::makeFrame()
{
    auto *frame = new QWidget(this);
    frame->setGeometry(0, 0, 352, 416);
    frame->hide();
    return frame;
}
