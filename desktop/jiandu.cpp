/*
 * Runs a long task inside a modal window and carries its answer into the current meet's state.
 * runTask() packs the task as a job and runWorker() shows the window; its timer then runs the job
 * on the same thread, with the window as the task's context. Progress, status and the cancel
 * request pass through that context. When the job returns or fails with a reported error the
 * window closes, and runTask() returns the output.
 */
#include "desktop/jiandu.h"

#include "core/meetstore.h"
#include "core/tasks/draw.h"
#include "core/tasks/numbering.h"
#include "core/tasks/printjobs.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "platform/ui/ui.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

using kz::desktop::guarded;

namespace Module1 {
// Blocks until the window closes. The job refers to the caller's output through a shared pointer,
// so the result outlives the window.
void runWorker(int code, const jiandu::Job &job)
{
    jiandu w(code, job);
    kz::ui::showModal(w);
}

void takeAnswer(const kz::task::NumberingOutput &answer)
{
    bhzt = answer.numberingState;
    // Only completion is taken over: an incomplete registration leaves the earlier percentage in
    // bmjindu as it was.
    if (answer.registrationComplete)
        bmjindu = 100;
}

void takeAnswer(const kz::task::DrawOutput &answer) { fzzt = answer.heatsState; }

void takeAnswer(const kz::task::PrintJobAnswer &answer)
{
    // Without a positive process id the last known helper stays recorded.
    if (answer.pid > 0)
        printpid = qint32(answer.pid);
}

namespace {
// Whether an answer of a task run inside another is of a kind takeAnswer()
// takes over.
bool takenOver(const std::any &answer)
{
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. This list
    // must match the branches of takeAnswer(const std::any &): a kind listed only here would pass
    // the check and then be dropped.
    return std::any_cast<kz::task::NumberingOutput>(&answer) || std::any_cast<kz::task::DrawOutput>(&answer) ||
           std::any_cast<kz::task::PrintJobAnswer>(&answer);
}
}  // namespace

void takeAnswer(const std::any &answer)
{
    if (const auto *numbering = std::any_cast<kz::task::NumberingOutput>(&answer))
        takeAnswer(*numbering);
    else if (const auto *draw = std::any_cast<kz::task::DrawOutput>(&answer))
        takeAnswer(*draw);
    else if (const auto *job = std::any_cast<kz::task::PrintJobAnswer>(&answer))
        takeAnswer(*job);
}

void checkInnerAnswers(const std::vector<std::any> &answers)
{
    // The whole list is checked before performTask() takes anything over, so one unknown answer
    // cannot leave the meet state half updated.
    for (const std::any &answer : answers)
        if (!takenOver(answer))
            throw std::logic_error(std::string("任务内部运行的任务给出的答复（") + answer.type().name() +
                                   "）无人接管。");
}

bool runNumbering(const QString &waiting)
{
    // The output holds no value when the task failed or no such task is registered, which makes
    // the result false.
    return runTask<kz::task::Numbering>(kz::task::NumberingInput{hasDb() ? &db() : nullptr, ydhid, bhzt, 1, waiting})
        .value.has_value();
}

void runDraw() { runTask<kz::task::Draw>(kz::task::DrawInput{hasDb() ? &db() : nullptr, ydhid, ydhclosed}); }
}  // namespace Module1

bool jiandu::hasCancel(int code)
{
    const kz::task::TaskInfo *task = kz::task::taskInfo(code);
    // A code without a registered task counts as not cancellable.
    return task && task->cancellable;
}

jiandu::jiandu(int code, Job job, QWidget *parent) : QDialog(parent), code_(code), job_(std::move(job))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setWindowTitle(QStringLiteral("正在处理"));
    const bool cancel = hasCancel(code_);
    // The wider window makes room for the button: it starts at 536 and is 49 wide, so it ends at
    // 585, 8 pixels short of 593.
    const int width = cancel ? 593 : 536;
    setFixedSize(width, 57);

    Picture2 = new QWidget(this);
    Picture2->setGeometry(0, 0, width, 57);
    Picture2->setAutoFillBackground(true);
    QPalette pal = Picture2->palette();
    pal.setColor(QPalette::Window, QColor(0x6d, 0x74, 0x7c));
    Picture2->setPalette(pal);

    Label1 = new QLabel(QStringLiteral("正在读取数据……"), Picture2);
    Label1->setGeometry(8, 6, 505, 18);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color: white;"));

    Label2 = new QLabel(Picture2);
    Label2->setGeometry(8, 30, 521, 18);
    Label2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label2->setStyleSheet(QStringLiteral("background: palette(button); border: 1px solid #40454a;"));

    Image1 = new QLabel(Label2);
    Image1->setGeometry(1, 1, 0, 16);
    Image1->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7fd17f, stop:0.5 #2e9e3e, stop:1 #1f7a2c);"));

    Command1 = new QPushButton(QStringLiteral("取消"), Picture2);
    Command1->setGeometry(536, 26, 49, 25);
    Command1->setVisible(cancel);
    connect(Command1, &QPushButton::clicked, this, guarded([this] { Command1_Click(); }));

    getqnxmlb();

    // The job starts from a timer tick, not from the constructor, so the modal loop is already
    // running by then.
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, guarded([this] { Timer1_Timer(); }));
    Timer1->start();
}

jiandu::~jiandu() = default;

void jiandu::getqnxmlb()
{
    // Clearing first means that without a meet, or after a database error, the list is empty
    // rather than stale.
    qnxmlb.clear();
    if (Module1::hasDb() && Module1::ydhid != 0) {
        try {
            qnxmlb = kz::meetstore::combinedEvents(Module1::db(), Module1::ydhid);
        } catch (const kz::db::Error &) {
            // No list: the tasks that need it find it empty.
        }
    }
    // The index of the last entry, not the count: 3 events give 2, and an empty list gives -1.
    qnxmn = static_cast<int>(qnxmlb.size()) - 1;
}

void jiandu::setProgress(double fraction)
{
    // Out-of-range fractions are pinned to the ends of the bar: 0.5 gives 260 of 520 pixels, and
    // 1.2 gives the full 520.
    fraction = std::clamp(fraction, 0.0, 1.0);
    Image1->setFixedWidth(static_cast<int>(fraction * fullWidth));
    Image1->resize(static_cast<int>(fraction * fullWidth), 16);
}

int jiandu::progressWidth() const { return Image1->width(); }

void jiandu::setStatus(const QString &text) { Label1->setText(text); }

// The task occupies the window's thread, so repainting and clicks on Cancel wait until it lets
// events through here.
void jiandu::pump() { kz::ui::pumpEvents(true); }

void jiandu::Timer1_Timer()
{
    // The first tick stops the timer: nothing may start the task twice, not
    // even a tick handled while the task lets events through.
    Timer1->stop();
    // Stopping the timer does not prevent a direct call of this public method; the flag makes a
    // second one do nothing.
    if (started_)
        return;
    started_ = true;
    const kz::task::TaskInfo *task = kz::task::taskInfo(code_);
    if (!task || !job_) {
        kz::ui::message(QStringLiteral("此项功能尚未提供（任务代码 %1）。").arg(code_));
    } else {
        if (!task->firstStatus.isEmpty())
            setStatus(task->firstStatus);
        // Whatever goes wrong ends the task with its message and closes the
        // window: the caller waits for it, with nothing from the task. Ending
        // the program goes on up.
        try {
            job_(*this);
        } catch (const kz::db::Error &e) {
            kz::ui::message(e.message());
        } catch (const std::exception &e) {
            kz::ui::message(QStringLiteral("发现错误：") + QString::fromUtf8(e.what()));
        }
    }
    // Must be set before done(): closeEvent() ignores a close for as long as this flag is false.
    wancheng = true;
    done(QDialog::Accepted);
}

void jiandu::Command1_Click()
{
    // The click only records a request; the task has to read it through cancelled() and stop by
    // itself. Answering No also withdraws an earlier request that the task has not yet acted on.
    if (kz::ui::askYesNo(QStringLiteral("真的要中断嘛?"))) {
        quxiao = true;
        setStatus(QStringLiteral("正在取消,请稍候……"));
    } else {
        quxiao = false;
    }
}

void jiandu::reject()
{
    // Only the task's end closes the window.
}

void jiandu::closeEvent(QCloseEvent *event)
{
    // Until the task has ended, a close must be refused, because the job is still running on the
    // stack with a reference to this window.
    if (wancheng)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
