/*
 * Runs one registered task inside a small modal window that shows its progress. Procedures sit in
 * one table shared by the whole program; runjiandu sets the code, the constructor copies it and
 * starts a timer, and the first tick looks the code up, runs the task in the window's own thread
 * and closes the window. The task reports through setStatus and setProgress, and calls pump so
 * that a Cancel click can set quxiao while it works.
 */
#include "core/jiandu.h"

#include "core/globals.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <map>

namespace Module1 {
int jdtype = 0;

void runjiandu(int code)
{
    // Set before the window is built, because the constructor copies the code into code_; a later
    // change does not reach that window.
    jdtype = code;
    jiandu w;
    kz::ui::showModal(w);
}
}  // namespace Module1

namespace {
std::map<int, jiandu::Task> &tasks()
{
    // Created on first use, so a registration made during static initialisation still finds a
    // table.
    static std::map<int, jiandu::Task> table;
    return table;
}
}  // namespace

void jiandu::registerTask(int code, Task task) { tasks()[code] = std::move(task); }
bool jiandu::hasTask(int code) { return tasks().count(code) > 0; }
void jiandu::clearTasks() { tasks().clear(); }

bool jiandu::hasCancel(int code)
{
    return code == 6 || code == 8 || code == 9 || code == 11 || code == 13;
}

jiandu::jiandu(QWidget *parent) : QDialog(parent), code_(Module1::jdtype)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setWindowTitle(QStringLiteral("正在处理"));
    const bool cancel = hasCancel(code_);
    // The button ends at 536 + 49 = 585, so only the wider window has room for it.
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
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

    getqnxmlb();

    // The task starts from the event loop 200 ms later, so the window can be painted first.
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start();
}

jiandu::~jiandu() = default;

void jiandu::getqnxmlb()
{
    qnxmlb.clear();
    if (Module1::hasDb() && Module1::ydhid != 0) {
        try {
            const auto r = Module1::db().query(
                QStringLiteral("SELECT e.KZ43, e.KZ45 FROM DAKZ2 e JOIN DAKZ8 k ON k.KZ88 = e.KZ43 "
                               "WHERE e.KZ44 = ? AND k.KZ86 = 3 ORDER BY e.rowid"),
                {Module1::ydhid});
            for (const auto row : r)
                qnxmlb.push_back({row["KZ43"].toText(), row["KZ45"].toText()});
        } catch (const kz::db::Error &) {
            // No list: the tasks that need it find it empty.
        }
    }
    // Last valid index, not the count: three events give 2, none gives -1.
    qnxmn = static_cast<int>(qnxmlb.size()) - 1;
}

void jiandu::setProgress(double fraction)
{
    // Keeps the bar inside its track: 0.5 gives 260 pixels, 1.7 gives 520.
    fraction = std::clamp(fraction, 0.0, 1.0);
    Image1->setFixedWidth(static_cast<int>(fraction * fullWidth));
    Image1->resize(static_cast<int>(fraction * fullWidth), 16);
}

int jiandu::progressWidth() const { return Image1->width(); }

void jiandu::setStatus(const QString &text) { Label1->setText(text); }

void jiandu::pump() { QApplication::processEvents(); }

void jiandu::Timer1_Timer()
{
    // The first tick stops the timer: nothing may start the task twice, not
    // even a tick handled while the task lets events through.
    Timer1->stop();
    if (started_)
        return;
    started_ = true;
    auto it = tasks().find(code_);
    if (it == tasks().end()) {
        kz::ui::message(QStringLiteral("此项功能尚未提供（任务代码 %1）。").arg(code_));
    } else {
        if (code_ == 6)
            setStatus(QStringLiteral("正在生成电子报名表……"));
        try {
            // Runs to its end before the window closes; a database error ends the task with a
            // message, and the window still closes.
            it->second(*this);
        } catch (const kz::db::Error &e) {
            kz::ui::message(e.message());
        }
    }
    wancheng = true;
    done(QDialog::Accepted);
}

void jiandu::Command1_Click()
{
    if (kz::ui::askYesNo(QStringLiteral("真的要中断嘛?"))) {
        // Only a request: the task goes on until it looks at quxiao itself.
        quxiao = true;
        setStatus(QStringLiteral("正在取消,请稍候……"));
    } else {
        quxiao = false;
    }
}
