// The advanced page's meet administration: re-initialise, renumber by hand,
// show the schedule, delete the schedule and heats, close the meet.
#include "settings/confirm.h"
#include "settings/meetadmin.h"
#include "settings/sysset.h"

#include "core/meets.h"
#include "core/meetstore.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "desktop/module1.h"
#include "platform/ui/spinbar.h"
#include "platform/ui/ui.h"

#include <QGroupBox>

namespace {

// Runs the meet-wide actions of the advanced page on the meet that is open in Module1. The
// destructive handlers work in one order: check the state held in Module1, ask yes or no, have
// letters typed, then call the store, which reports its own refusals as a result code. Only after
// a successful result is the state in Module1 brought into line, because the handlers and their
// checks read that state and not the data file.
const QString noMeet = QStringLiteral("当前未打开任何运动会，没有可以操作的内容。");
const QString closedMeet = kz::meets::closedMeetText();

// Nothing to ask about without a meet, and nothing may change in a closed one.
bool meetChangeable()
{
    // The missing meet is tested first, so the closed flag counts only when a meet is open.
    if (Module1::ydhid == 0) {
        kz::ui::message(noMeet);
        return false;
    }
    if (Module1::ydhclosed) {
        kz::ui::message(closedMeet);
        return false;
    }
    return true;
}

}  // namespace

void sysset::buildAdmin()
{
    // The tops follow from the last four numbers: the first button sits at 24 and each next one 86
    // lower, so the five are at 24, 110, 196, 282 and 368. Each row stores its button in the
    // member it points to.
    buildButtonColumn(
        Frame8,
        {
            {&Command5, "初始化本次运动会", nullptr,
             "说明：将当前运动会数据删除，恢复到刚新建运动会时的设置，以便重新开始报名工作。", &sysset::Command5_Click},
            {&Command26, "手工重排学生号码", nullptr, "说明：可以手工指定每个班级的起始号码与结束号码，重排学生号码。",
             &sysset::Command26_Click},
            {&Command14, "显示比赛日程安排", nullptr, "说明：显示当前运动会的竞赛日程安排，以便重新安排某个比赛项目。",
             &sysset::Command14_Click},
            {&Command13, "删除比赛日程及分组分道安排", "删除比赛日程及分组分道安排，以便重新打开运动会报名功能。",
             "说明：将当前运动会的竞赛日程安排及运动员分组分道安排全部删除，以便重新安排比赛。",
             &sysset::Command13_Click},
            {&Command17, "关闭本次运动会",
             "将本次运动会关闭，今后您将不能对该运动会的内容做任何的修改，但仍可以查看。",
             "说明：关闭本次运动会，关闭的运动会的数据不可修改。", &sysset::Command17_Click},
        },
        24, 238, 52, 86);
}

// Reinitialises the open meet once both confirmations have passed. Any refusal or store error
// shows its message and returns, so the success text and the call to calcydhzt are reached only
// from Done.
void sysset::Command5_Click()
{
    VScroll1->hide();
    if (!meetChangeable())
        return;
    if (!kz::ui::askYesNo(QStringLiteral("真的要初始化本次运动会嘛？")))
        return;
    if (!kz::settings::typedLetterConfirm(QStringLiteral(
            "初始化运动会，将删除学生报名信息、竞赛日程安排与分组分道信息，运动员成绩等内容，初始化之后，本次运动会将恢复到刚建立时的状态。为了防止误操作，请输入下列字母：")))
        return;
    using kz::meetstore::ReinitResult;
    try {
        // The store can still answer Closed or NoMeet although meetChangeable has passed, so these
        // cases need their messages here too.
        switch (kz::meetstore::reinitMeet(Module1::db(), Module1::ydhid)) {
        case ReinitResult::HasResults:
            kz::ui::message(QStringLiteral("无法初始化有比赛成绩的运动会！"));
            return;
        case ReinitResult::Closed:
            kz::ui::message(closedMeet);
            return;
        case ReinitResult::NoMeet:
            kz::ui::message(noMeet);
            return;
        case ReinitResult::Done:
            break;
        }
    } catch (const kz::meetstore::StoreError &e) {
        kz::ui::message(e.message());
        return;
    }
    kz::ui::message(QStringLiteral("本次运动会已成功初始化，恢复到刚新建立运动会的状态。请重新开始报名工作！"));
    Module1::calcydhzt();
}

void sysset::Command26_Click() { kz::launch::open(kz::launch::launchers().manualNumbering, this); }

void sysset::Command14_Click()
{
    // Anything but 100 in bmjindu counts as registration still open, and the window then stays as
    // it is.
    if (Module1::bmjindu != 100) {
        kz::ui::message(QStringLiteral("运动会报名未结束！"));
        return;
    }
    hide();
    // Opened without a parent, unlike the manual numbering, because this window is already hidden
    // and is finished right after the call.
    kz::launch::open(kz::launch::launchers().scheduleView, nullptr);
    done(QDialog::Accepted);
}

void sysset::Command13_Click()
{
    VScroll1->hide();
    if (!meetChangeable())
        return;
    if (!kz::ui::askYesNo(QStringLiteral("真的要删除竞赛日程与分组分道安排嘛？")))
        return;
    if (!kz::settings::typedLetterConfirm(QStringLiteral("为了防止误操作，请输入下列字母：")))
        return;
    // Each refusal needs a case that returns. Any other result falls to default and is treated as
    // a completed deletion.
    switch (kz::settings::deleteSchedule(Module1::db(), Module1::ydhid, Module1::ydhclosed)) {
    case kz::settings::AdminResult::NoMeet:
        kz::ui::message(noMeet);
        return;
    case kz::settings::AdminResult::Closed:
        kz::ui::message(closedMeet);
        return;
    case kz::settings::AdminResult::HasResults:
        kz::ui::message(QStringLiteral("发现有比赛成绩，无法删除！"));
        return;
    default:
        break;
    }
    // Command17_Click wants both values at 2, so after this the meet does not count as complete
    // until they are back there.
    Module1::fzzt = 0;
    Module1::rczt = 0;
    kz::ui::message(QStringLiteral("竞赛日程与分组分道安排已删除！您需要重新安排竞赛日程！"));
}

void sysset::Command17_Click()
{
    VScroll1->hide();
    if (Module1::ydhclosed) {
        kz::ui::message(QStringLiteral("本次运动会已经被关闭！"));
        return;
    }
    if (!kz::ui::askYesNo(QStringLiteral("真的要关闭本次运动会嘛？")))
        return;
    if (!kz::settings::typedLetterConfirm(QStringLiteral(
            "    关闭本次运动会后，今后你只能查看该运动会的内容，但无法对其中的内容做任何修改，为了防止误操作，请输入下列字母：")))
        return;
    // All four values must match: with bmjindu at 100, bhzt and fzzt at 2 but rczt at 1, complete
    // is false. The value is handed to closeMeet, whose result selects the message.
    const bool complete = Module1::bmjindu == 100 && Module1::bhzt == 2 && Module1::rczt == 2 && Module1::fzzt == 2;
    switch (kz::settings::closeMeet(Module1::db(), Module1::ydhid, Module1::ydhclosed, complete)) {
    case kz::settings::AdminResult::Incomplete:
        kz::ui::message(QStringLiteral("无法关闭未完成的运动会！"));
        return;
    case kz::settings::AdminResult::NotAllEntered:
        kz::ui::message(QStringLiteral("该运动会还有运动员未录入成绩，无法关闭该运动会！"));
        return;
    case kz::settings::AdminResult::MissingRow:
        kz::ui::message(QStringLiteral("无法关闭该运动会！错误号：11100"));
        return;
    case kz::settings::AdminResult::Closed:
        kz::ui::message(QStringLiteral("本次运动会已经被关闭！"));
        return;
    default:
        break;
    }
    // From here on meetChangeable refuses, which blocks reinitialising and deleting the schedule
    // without another look at the data file.
    Module1::ydhclosed = true;
}
