// The print buttons of the frame "实时打印": a print job is another
// subsystem's task, run here with the busy picture as its context.
#include "competition/cjinput.h"

#include "core/task.h"
#include "desktop/globals.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "desktop/printmod.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

using kz::ui::FlexGrid;

namespace {

// The busy picture as a task's context: each completed step widens the bar.
class BusyPicture : public kz::task::Context {
public:
    explicit BusyPicture(cjinput &w) : w_(w) {}
    void setStatus(const QString &text) override { w_.Label7->setText(text); }
    void setProgress(double fraction) override
    {
        const double f = std::clamp(fraction, 0.0, 1.0);
        const int twips = cjinput::printBarRest + int((cjinput::printPictureWidth - cjinput::printBarRest) * f);
        w_.Image1->resize(FlexGrid::twipsToPixels(twips), w_.Image1->height());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void pump() override {}
    bool cancelled() const override { return false; }

private:
    cjinput &w_;
};

}  // namespace

void cjinput::Enau2()
{
    Picture1->hide();
    Image1->resize(FlexGrid::twipsToPixels(printBarRest), Image1->height());
    Command10->setEnabled(true);
    Command11->setEnabled(true);
}

void cjinput::Enau1()
{
    Enau2();
    Command9->setEnabled(true);
}

void cjinput::Command9_Click()
{
    Command9->setEnabled(false);
    const int i = chosen();
    if (i < 0) {
        Enau1();
        return;
    }
    const kz::task::Task *task = kz::task::findTask(kz::task::checkInSheetJobTask);
    if (!task) {
        kz::launch::notThere();
        Enau1();
        return;
    }
    BusyPicture busy(*this);
    Label7->setText(task->firstStatus);
    busy.setProgress(0);
    Picture1->show();
    Picture1->raise();

    const kz::competition::Params &p = bscs[std::size_t(i)];
    kz::task::CheckInSheetJobInput in;
    in.db = Module1::hasDb() ? &Module1::db() : nullptr;
    in.meet = Module1::ydhid;
    in.roundId = p[kz::competition::RoundId];
    in.category = p[kz::competition::Category];
    in.entryForm = p[kz::competition::EntryForm];
    in.roundType = p[kz::competition::RoundType];
    in.itemText = Combo3->itemText(i);
    in.unit = bsdw[std::size_t(i)];
    in.preliminary = Option1->isChecked();
    in.printers = printmod::listprinters();
    in.previousPid = Module1::printpid;
    in.programDir = Module1::apppath;
    in.organiser = Module1::ydhzbdw;
    in.meetName = Module1::ydhname;

    kz::task::Output out;
    try {
        out = task->run(busy, in);
    } catch (...) {
        Enau1();  // the guard reports it
        throw;
    }
    if (const auto *answer = std::any_cast<kz::task::PrintJobAnswer>(&out.value)) {
        if (answer->pid > 0)
            Module1::printpid = qint32(answer->pid);
        for (const QString &m : answer->messages)
            kz::ui::message(m);
    }
    Enau1();
}
