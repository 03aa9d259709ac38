// The print buttons of the frame "实时打印": a print job is another
// subsystem's task, run here with the busy picture as its context.
#include "competition/cjinput.h"

#include "core/numtext.h"
#include "core/settingsrows.h"
#include "core/tasks/printjobs.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "desktop/printmod.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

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
        kz::ui::pumpEvents(false);
    }
    void pump() override {}
    bool cancelled() const override { return false; }

private:
    cjinput &w_;
};

// Runs a print job task with the busy picture through the desktop's one
// runner (which keeps the started helper's process id) and shows its
// messages. The printers are read behind the busy picture, off the window's
// thread, so a print service slow to answer leaves the window painting. The
// job ends on every path, also when the task is not there or throws (the
// guard reports it): busy picture away, buttons back, 检录表 left off when
// keepCheckInOff.
template <typename Job>
void runPrintJob(cjinput &w, typename Job::In input, bool keepCheckInOff)
{
    const auto end = [&w, keepCheckInOff] { keepCheckInOff ? w.Enau2() : w.Enau1(); };
    const auto task = kz::task::findTask<Job>();
    if (!task) {
        kz::launch::notThere();
        end();
        return;
    }
    QElapsedTimer click;
    click.start();
    BusyPicture busy(w);
    w.Label7->setText(task->firstStatus);
    busy.setProgress(0);
    w.Picture1->show();
    w.Picture1->raise();
    kz::task::OutputOf<Job> out;
    try {
        const printmod::Printers printers = printmod::readPrinters();
        w.keepPrintServerWarm(printers.list);
        input.printers = printers.list;
        input.printersFailure = printers.failure;
        out = Module1::performTask(*task, busy, input);
    } catch (...) {
        end();
        throw;
    }
    if (const auto &answer = out.value)
        for (const QString &m : answer->messages)
            kz::ui::message(m);
    end();
    if (out.value && out.value->pid > 0)
        w.followPrintWait(out.value->pid, click);
}

}  // namespace

void cjinput::keepPrintServerWarm(const QString &printers)
{
    // A window that can print nothing needs no LibreOffice kept running.
    if (Module1::fzzt == 0 || printers.isEmpty())
        return;
    if (printServer_ && printServer_->holds())
        return;
    printServer_.reset();
    // A list read in while the program ends (a log-out) starts nothing.
    if (!kz::ui::mayStart(kz::ui::Shown::Kind::Program, Module1::apppath + QStringLiteral("/Velpa.dat")))
        return;
    const auto task = kz::task::findTask<kz::task::PrintServerWarm>();
    if (!task)
        return;
    kz::task::QuietContext quiet;
    const auto out = Module1::performTask(*task, quiet, kz::task::PrintServerWarmInput{Module1::apppath});
    if (out.value)
        printServer_ = out.value->hold;
}

void cjinput::followPrintWait(qint64 helperPid, const QElapsedTimer &click)
{
    printWaitPid_ = helperPid;
    printWaitClick_ = click;  // the wait counts from the click
    printWaitClock_->start();
    showPrintWait();
}

void cjinput::showPrintWait()
{
    const kz::task::PrintServerHold::JobWait wait =
        printServer_ && printWaitPid_ > 0 ? printServer_->jobWait(printWaitPid_)
                                          : kz::task::PrintServerHold::JobWait{true, std::nullopt};
    if (wait.over) {
        printWaitPid_ = 0;
        printWaitClock_->stop();
    }
    if (!wait.leftMs) {
        printWait->hide();
        return;
    }
    const auto seconds = [](qint64 ms) { return (ms + 999) / 1000; };
    const qint64 waited = printWaitClick_.elapsed();
    printWait->setText(QStringLiteral("打印任务正在等待LibreOffice启动：已等待%1秒（最长%2秒）")
                           .arg(seconds(waited))
                           .arg(seconds(waited + *wait.leftMs)));
    printWait->setToolTip(QStringLiteral("LibreOffice启动后就会打印。"));
    printWait->show();
}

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
    in.previousPid = Module1::printpid;
    in.programDir = Module1::apppath;
    in.organiser = Module1::ydhzbdw;
    in.meetName = Module1::ydhname;
    runPrintJob<kz::task::CheckInSheetJob>(*this, in, false);
}

void cjinput::Command10_Click()
{
    Command10->setEnabled(false);
    const int i = chosen();
    if (i < 0) {
        Enau1();
        return;
    }
    const bool combined = Combo2->currentIndex() == 2;
    const kz::competition::Params &p = bscs[std::size_t(i)];
    kz::task::ScoreSheetJobInput in;
    in.db = Module1::hasDb() ? &Module1::db() : nullptr;
    in.meet = Module1::ydhid;
    in.roundId = p[kz::competition::RoundId];
    in.category = combined ? 3 : p[kz::competition::Category];
    in.entryForm = p[kz::competition::EntryForm];
    in.roundType = p[kz::competition::RoundType];
    in.laneFlag = p[kz::competition::HeatRule];
    in.sortDirection = p[kz::competition::SortDirection];
    in.combinedId = p[kz::competition::CombinedId];
    in.itemText = Combo3->itemText(i);
    in.unit = bsdw[std::size_t(i)];
    QString copies = Label6->text();
    kz::Problems ignored;
    in.copies = Module1::headnum(copies, ignored);
    in.programDir = Module1::apppath;
    in.organiser = Module1::ydhzbdw;
    in.meetName = Module1::ydhname;
    // 检录表 stays disabled while combined events are chosen.
    runPrintJob<kz::task::ScoreSheetJob>(*this, in, combined);
}

void cjinput::Command11_Click()
{
    const int i = chosen();
    if (i < 0) {
        Enau1();
        return;
    }
    const kz::competition::Params &p = bscs[std::size_t(i)];
    const bool combined = Combo2->currentIndex() == 2;
    if (!combined && p[kz::competition::CombinedId] > 0) {
        kz::ui::message(QStringLiteral("请至“全能”赛别中打印全能比赛奖状！"));
        Combo2->showPopup();
        return;
    }
    kz::task::CertificateJobInput in;
    in.db = Module1::hasDb() ? &Module1::db() : nullptr;
    in.meet = Module1::ydhid;
    in.roundId = p[kz::competition::RoundId];
    in.combined = combined;
    in.entryForm = p[kz::competition::EntryForm];
    in.roundType = p[kz::competition::RoundType];
    in.combinedId = p[kz::competition::CombinedId];
    // Ticked rows that have a place, top to bottom.
    for (int row = 1; row < MSGrid1->rows(); ++row)
        if (!MSGrid1->textMatrix(row, 0).isEmpty() && !MSGrid1->textMatrix(row, 7).isEmpty())
            in.ticked.push_back(MSGrid1->textMatrix(row, 11).toInt());
    in.previousPid = Module1::printpid;
    in.programDir = Module1::apppath;
    in.organiser = Module1::ydhzbdw;
    in.meetName = Module1::ydhname;
    runPrintJob<kz::task::CertificateJob>(*this, in, combined);
}

void cjinput::VScroll1_Change(int value)
{
    // The bar rests at 2: its upper arrow (1) is one copy more, its lower
    // arrow (3) one fewer.
    if (value == 2)
        return;
    QString caption = Label6->text();
    kz::Problems ignored;
    const int count = Module1::headnum(caption, ignored);
    int next = count;
    if (value == 1 && count < 9)
        ++next;
    else if (value == 3 && count > 1)
        --next;
    VScroll1->setValue(2);
    if (next == count)
        return;
    // Saved first: a refused write leaves the label on the copies that hold.
    kz::settingsrows::writePaperField(Module1::db(), kz::settingsrows::PaperOf::Documents,
                                      kz::settingsrows::PaperField::ResultSheetCopies, next);
    Label6->setText(QString::number(next) + QStringLiteral("份"));
}
