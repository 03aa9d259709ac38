// The two question frames of the multi-purpose dialog that other windows open
// in the middle of their work: choosing one of up to eight tied athletes and
// correcting an unrecognised event name of a registration import. The answer
// goes back to the asker as a return value. Neither touches the data file.
#include "settings/addbisai.h"

#include "desktop/guard.h"
#include "platform/ui/ui.h"
#include "settings/pagehelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using kz::desktop::guarded;

using namespace kz::settings;

// Lays out two question frames and turns a click in either into a return value. askTieChoice and
// askNameCorrection each build a fresh dialog, set a cancelled answer (0 in bkblmd, -1 in
// xiuzheng[0]), show their frame and run it modally. The confirm handlers write the answer before
// accept(), and the asking function reads that member once showModal returns. Whatever ends the
// dialog without a confirmed choice therefore counts as cancelled.
void addbisai::buildChoiceFrames()
{
    // Tie choice.
    {
        QWidget *f = Frame2;
        Label2 = textBlock(f, QStringLiteral("在排列到第1名的时候，发现重名的同学"), QRect(16, 12, 320, 120));
        Frame3 = new QGroupBox(f);
        Frame3->setGeometry(16, 140, 320, 220);
        for (int i = 0; i < 8; ++i) {
            auto *option = new QRadioButton(Frame3);
            // Two columns of four, filled row by row: i = 5 gives x = 16 + 1 * 150 = 166 and y =
            // 20 + 2 * 48 = 116. Sharing Frame3 as parent makes the buttons exclusive, so at most
            // one is checked.
            option->setGeometry(16 + (i % 2) * 150, 20 + (i / 2) * 48, 140, 24);
            Option1[static_cast<std::size_t>(i)] = option;
        }
        std::tie(Command3, Command4) = okCancelButtons(f, 372);
        connect(Command3, &QPushButton::clicked, this, guarded([this] { Command3_Click(); }));
        connect(Command4, &QPushButton::clicked, this, guarded([this] { Command4_Click(); }));
    }

    // Event-name correction.
    {
        QWidget *f = Frame6;
        auto *heading = new QLabel(QStringLiteral("    当读取运动会报名表时,发现不能识别的运动会比赛项目名称："), f);
        heading->setGeometry(16, 12, 320, 44);
        heading->setWordWrap(true);
        const char *captions[] = {"报名班级:", "运动员:", "待识别比赛名称:"};
        for (int i = 0; i < 3; ++i) {
            const int y = 64 + i * 28;
            rowCaption(f, QString::fromUtf8(captions[i]), QRect(16, y, 110, 22));
            auto *value = new QLabel(f);
            value->setGeometry(132, y, 200, 22);
            // Registers the value labels as 28, 29 and 30, the indexes askNameCorrection fills and
            // Command9_Click reads. Label1() returns null for an unregistered index, and those
            // callers do not test for it.
            label1_[28 + i] = value;
        }
        rowCaption(f, QStringLiteral("正确的比赛名称:"), QRect(16, 148, 110, 22));
        Combo12 = new QComboBox(f);
        Combo12->setEditable(false);
        Combo12->setGeometry(132, 148, 200, 22);
        Check1 = new QCheckBox(QStringLiteral("所在竞赛组下次遇到相同内容时作同样处理。"), f);
        Check1->setGeometry(16, 180, 320, 22);
        Check1->setChecked(true);
        textBlock(f,
                  QStringLiteral("    说明：因为填表者的疏忽，在填写运动员报名项目时，未能与运动会可参赛项目名称一致，"
                                 "在此选择正确的比赛名称，进行修正。"),
                  QRect(16, 212, 320, 80));
        std::tie(Command9, Command10) = okCancelButtons(f, 320);
        connect(Command9, &QPushButton::clicked, this, guarded([this] { Command9_Click(); }));
        connect(Command10, &QPushButton::clicked, this, guarded([this] { Command10_Click(); }));
    }
}

// --- tie choice ------------------------------------------------------------------------

void addbisai::Command3_Click()
{
    // Button positions count from 0 and answers from 1, because 0 is kept for cancelled: the third
    // button gives 3. With nothing checked the dialog stays open after the message.
    for (int i = 0; i < 8; ++i)
        if (Option1[static_cast<std::size_t>(i)]->isChecked()) {
            bkblmd = static_cast<short>(i + 1);
            accept();
            return;
        }
    if (bkblmd == 0)
        kz::ui::message(QStringLiteral("请选择获得该名次的学生！"));
}

void addbisai::Command4_Click()
{
    bkblmd = 0;
    reject();
}

// --- event-name correction ---------------------------------------------------------------

void addbisai::Command9_Click()
{
    const int chosen = Combo12->currentIndex();
    // Without a selection, as with an empty candidate list, the dialog stays open and can only be
    // left by cancelling.
    if (chosen < 0) {
        kz::ui::message(QStringLiteral("请选择正确的比赛项目名称！"));
        return;
    }
    // Asked before anything is stored. After a "no" xiuzheng[0] is still -1, so cancelling
    // afterwards still reports no answer.
    if (!kz::ui::askYesNo(QStringLiteral("真的将“") + Label1(30)->text() + QStringLiteral("”以“") +
                          Combo12->currentText() + QStringLiteral("”项目报名嘛？")))
        return;
    xiuzheng[0] = static_cast<short>(chosen);
    xiuzheng[1] = Check1->isChecked() ? 1 : 0;
    accept();
}

// The caller's -1 stays: cancelled.
void addbisai::Command10_Click() { reject(); }

// --- the questions as other subsystems ask them --------------------------------------------

namespace kz::settings {

int askTieChoice(QWidget *parent, const kz::launch::TieQuestion &question)
{
    addbisai d(parent);
    d.Frame1->hide();
    d.Frame4->hide();
    d.Frame2->show();
    d.setWindowTitle(QStringLiteral("选择运动员"));
    // There are eight buttons, so choices past the eighth are not shown, and the count in the
    // question is limited in the same way.
    const auto tied = std::min<qsizetype>(question.choices.size(), 8);
    d.Label2->setText(QStringLiteral("    排列到第") + QString::number(question.place) + QStringLiteral("名时发现有") +
                      QString::number(tied) +
                      QStringLiteral("个学生成绩并列，请\n\n在下方并列运动员中选择获得该名次的运动员，\n\n"
                                     "其余运动员将作下一名处理。"));
    for (int i = 0; i < 8; ++i) {
        QRadioButton *option = d.Option1[static_cast<std::size_t>(i)];
        // With three tied athletes buttons 0 to 2 are shown and 3 to 7 hidden, so the answer
        // cannot exceed the number of names shown.
        option->setVisible(i < tied);
        if (i < tied)
            option->setText(question.choices[i]);
    }
    d.bkblmd = 0;
    kz::ui::showModal(d);
    return d.bkblmd;
}

std::optional<kz::launch::NameAnswer> askNameCorrection(QWidget *parent, const kz::launch::NameQuestion &question)
{
    addbisai d(parent);
    d.xiuzheng[0] = -1;
    d.Label1(28)->setText(question.className);
    d.Label1(29)->setText(question.athlete);
    d.Label1(30)->setText(question.unknownName);
    d.setWindowTitle(QStringLiteral("修正错误的比赛报名项目"));
    d.Combo12->addItems(question.candidates);
    const bool inRange = question.preselected >= 0 && question.preselected < question.candidates.size();
    // A preselection outside the list falls back to the first candidate: 5 with three candidates
    // selects 0. An empty list selects nothing.
    d.Combo12->setCurrentIndex(question.candidates.isEmpty() ? -1 : inRange ? question.preselected : 0);
    d.Frame6->show();
    kz::ui::showModal(d);
    if (d.xiuzheng[0] < 0)
        return std::nullopt;
    return kz::launch::NameAnswer{d.xiuzheng[0], d.xiuzheng[1] == 1};
}

}  // namespace kz::settings
