// The output window: loading, the gate, the kind and session choice, closing
// and the help picture.
#include "schedule/form4.h"

#include "core/meetstore.h"
#include "desktop/globals.h"
#include "desktop/guard.h"
#include "desktop/jiandu.h"
#include "desktop/meet.h"
#include "desktop/module2.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"
#include "core/sessions.h"
#include "schedule/tasks.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

// Runs the output window from loading to closing, switching between two overlaid pages, Frame2 for
// the schedule and Frame5 for the documents. Form_Load resets the controls, reads the combined
// events and sessions, then calls the gate YCJC1, which looks at the phase numbers held in Module1
// and picks the page. The static busx is shared by every instance: while it is false the kind and
// session handlers return at once, so controls can be filled without starting list tasks.
// showScheduleView loads the window first, then forces the schedule page and lets a worker fill
// its lists.
bool Form4::busx = false;

namespace {
const QString caption = QStringLiteral("表册输出");
}  // namespace

Form4::Form4(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    // The size is fixed before the pages are built because both frames take their geometry from
    // rect().
    setFixedSize(782, 544);
    buildOutputPage();
    buildSchedulePage();
    layOutGrids();
}

Form4::~Form4() { Form_Unload(); }

void Form4::setVisible(bool visible)
{
    // The window loads before it first shows, as its callers expect.
    if (visible && !loaded_)
        Form_Load();
    QDialog::setVisible(visible);
}

void Form4::getqnxmlb()
{
    qnxmlb.clear();
    if (Module1::hasDb() && Module1::ydhid != 0)
        qnxmlb = kz::meetstore::combinedEvents(Module1::db(), Module1::ydhid);
    // Holds the last valid index, not the count: three combined events give 2, an empty list gives
    // -1.
    qnxmn = static_cast<int>(qnxmlb.size()) - 1;
}

void Form4::Form_Load()
{
    if (loaded_)
        return;
    // Set before any work, so a second call returns even if it arrives while this one is still
    // showing a message or running a task.
    loaded_ = true;
    Module2::hookwheel(this);

    // Links and the output page.
    bclx = -1;
    for (kz::ui::FlexGrid *g : MSFlexGrid2) {
        g->setHighLight(kz::ui::FlexGrid::HighLight::Always);
        g->setFocusRect(false);
    }
    for (int i = 1; i < 4; ++i)
        Label3[i]->setCursor(Label3[0]->cursor());
    Command6->setEnabled(false);
    // Columns 0 to 6 hold expanders, ticks and labels; the level and key columns after them keep
    // the zero width set when the page was built.
    const int widths[] = {250, 300, 300, 300, 300, 400, 8000};
    for (int c = 0; c < 7; ++c) {
        MSFlexGrid3->setColWidth(c, kz::ui::FlexGrid::twipsToPixels(widths[c]));
        MSFlexGrid3->setColAlignment(c, c == 0 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignBottom);
    }

    // Must be false before the options and the session list change below, since both emit signals
    // that would otherwise run list tasks in a half-loaded window.
    busx = false;
    Option1[0]->setChecked(true);
    Option1[1]->setChecked(false);

    // Without a data file there is no meet to show: the window stays empty.
    const bool data = Module1::hasDb();
    std::optional<QStringList> sessions;
    try {
        if (data) {
            getqnxmlb();
            sessions = kz::sessions::meetSessions(Module1::db(), Module1::ydhid);
        }
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
    }
    Combo3->clear();
    if (!sessions) {
        if (data)
            kz::ui::message(QStringLiteral("未发现运动会时间，请检查运动会设置!"));
        // One entry is kept even without sessions, so index 0 exists and session() gives 1 instead
        // of 0.
        Combo3->addItem(QStringLiteral("无"));
    } else {
        Combo3->addItems(*sessions);
    }
    Combo3->setCurrentIndex(0);
    // Cuts the schedule grids back to their header rows, so it has to come before the gate, which
    // may fill them.
    layOutGrids();
    if (!data)
        return;

    if (Module1::ydhclosed)
        setWindowTitle(windowTitle() + QStringLiteral(" [本次运动会已关闭！]"));
    try {
        Module1::calcydhzt();
    } catch (const kz::db::Error &e) {
        kz::ui::message(e.message());
        // After a read error the gate is not run, and the window stays on the page it already
        // shows.
        return;
    }
    YCJC1();
}

void Form4::Form_Unload()
{
    // The destructor calls this too, so it must do nothing for a window that never loaded or has
    // already been unloaded.
    if (!loaded_ || unloaded_)
        return;
    unloaded_ = true;
    Module2::unhookwheel(this);
    // The wheel grid is a shared pointer that would outlive these widgets. It is cleared only when
    // it names one of this window's grids, so another window's choice survives.
    if (kz::ui::FlexGrid::wheelGrid() == MSFlexGrid1 || kz::ui::FlexGrid::wheelGrid() == MSFlexGrid2[0] ||
        kz::ui::FlexGrid::wheelGrid() == MSFlexGrid2[1] || kz::ui::FlexGrid::wheelGrid() == MSFlexGrid3)
        kz::ui::FlexGrid::setWheelGrid(nullptr);
}

// Tests the phases in order: entries, numbering, schedule, draw. The result is read from Module1
// again at the end, so changes made by the tasks count. A closed meet with rczt 2 and fzzt 0 skips
// the draw, shows the output page and still returns false.
bool Form4::YCJC1()
{
    if (Module1::bmjindu < 100) {
        kz::ui::message(QStringLiteral("报名工作未完成，请先完成报名工作，再进行本次操作！"));
        return false;
    }
    // A closed meet is read-only: numbering and the draw would write to it.
    if (Module1::bhzt != 2 && !Module1::ydhclosed)
        Module1::runNumbering();
    if (Module1::rczt != 2) {
        // The lists are filled first because setKindCaptions counts the rows of the waiting grids.
        runListTask(1);
        openSchedulePage();
        kz::ui::message(QStringLiteral("请先完成比赛日程与分组分道安排！按确定进入比赛日程安排界面。"));
        setWindowTitle(QStringLiteral("表册输出---竞赛日程安排！"));
        setKindCaptions(CaptionMoment::Gate);
    } else if (Module1::fzzt == 0) {
        if (!Module1::ydhclosed)
            Module1::runDraw();
        Frame2->hide();
        Frame5->show();
    }
    return Module1::fzzt == 2 && Module1::rczt == 2;
}

void Form4::openSchedulePage()
{
    busx = true;
    Frame5->hide();
    Frame2->show();
}

int Form4::kind() const { return Option1[0]->isChecked() ? 1 : 2; }

// Sessions count from 1: the third entry has index 2 and gives 3.
int Form4::session() const { return Combo3->currentIndex() + 1; }

void Form4::Option1_Click(int index)
{
    if (!busx)
        return;
    MSFlexGrid2[index]->show();
    MSFlexGrid2[1 - index]->hide();
    runListTask(1);
}

void Form4::Combo3_Click()
{
    if (!busx)
        return;
    // A new session changes only the scheduled list, so the waiting lists are not read again.
    runListTask(2);
}

void Form4::Command5_Click()
{
    // The output page is put back before closing, because a later show of the same window does not
    // load it again.
    Frame2->hide();
    Frame5->show();
    done(QDialog::Rejected);
}

void Form4::Label8_MouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    // The picture opens when it is there and the desktop has a viewer;
    // otherwise nothing happens.
    const QString picture = Module1::apppath + QStringLiteral("/help/rcap.jpg");
    if (QFileInfo::exists(picture) && kz::ui::canOpen(picture))
        kz::ui::shellOpen(picture);
}

bool Form4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label8 && event->type() == QEvent::MouseButtonRelease)
        kz::desktop::runGuarded([&] { Label8_MouseUp(static_cast<QMouseEvent *>(event)->button()); });
    for (int i = 0; i < 4; ++i) {
        if (watched == Label3[static_cast<std::size_t>(i)] && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            kz::desktop::runGuarded([&] { Label3_Click(i); });
    }
    return QDialog::eventFilter(watched, event);
}

namespace kz::schedule {

void showScheduleView(QWidget *parent)
{
    Form4 output(parent);
    // Touching the pages loads the window, and its gate runs.
    output.Form_Load();
    output.Frame2->show();
    output.Frame5->hide();
    // Loading has set this to false, so it is raised only afterwards; from here the options and
    // the session list re-list the page.
    Form4::busx = true;
    // The worker fills the lists while the window is open.
    kz::db::Database *d = Module1::hasDb() ? &Module1::db() : nullptr;
    // Shared by the job and the finished handler, so the result lives until the last of them lets
    // go of it.
    auto lists = std::make_shared<kz::task::OutputOf<ListsTask>>();
    auto *worker = new jiandu(ListsTask::code,
                              Module1::taskJob<ListsTask>({d, Module1::ydhid, output.kind(), output.session()}, lists),
                              &output);
    worker->setAttribute(Qt::WA_DeleteOnClose);
    // With the window as context object, the connection ends when the window is destroyed and the
    // handler cannot reach a dead reference.
    QObject::connect(worker, &QDialog::finished, &output, [&output, lists] { output.showLists(*lists); });
    worker->show();
    kz::ui::showModal(output);
}

}  // namespace kz::schedule
