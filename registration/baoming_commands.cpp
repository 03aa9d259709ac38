// The registration window's commands and the web registration switch.
#include "registration/baoming.h"

#include "desktop/askname.h"
#include "desktop/boxasker.h"
#include "desktop/dialogs.h"
#include "desktop/globals.h"
#include "desktop/jiandu.h"
#include "desktop/launcher.h"
#include "desktop/meet.h"
#include "desktop/programs.h"
#include "platform/ipc/webserver.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/ui.h"

#include <QComboBox>
#include <QDir>

#include <utility>

using kz::ui::FlexGrid;
namespace reg = kz::registration;

// Runs the window's commands and keeps the web switch in line with the server. Command1_Click
// tests the meet's state and passes each index on. Adding and deleting write to the database and
// then list the class again through listst, so the grid is rebuilt from what is stored. Imports
// and the form writer run as tasks with an asker that gathers their messages for one box
// afterwards. The switch works through switchServer, which asks whose server runs before it starts
// or ends one.
void baoming::Command1_Click(int index)
{
    // Indices 0 to 3 add, delete or import athletes, so a closed meet stops them here; 4 to 7 pass
    // even then.
    if (index >= 0 && index <= 3 && Module1::ydhclosed) {
        kz::ui::message(QStringLiteral("本次运动会已关闭，无法进行报名操作！"));
        return;
    }
    // Only the two imports stop at state 2; adding by hand (index 0) stays open, as the message
    // tells the user.
    if ((index == 2 || index == 3) && Module1::fzzt == 2) {
        kz::ui::message(QStringLiteral("本次运动会已完成运动员比赛分组分道，不再允许导入报名表！请手工添加运动员！"));
        return;
    }
    switch (index) {
    case 0:
        addAthlete();
        break;
    case 1:
        deleteTicked();
        break;
    case 2:
        LOADDOCBM();
        break;
    case 3:
        loadwebbm();
        break;
    case 4:
        makewordbm();
        break;
    case 5:
        done(QDialog::Accepted);
        break;
    case 6:
        makewebbm();
        break;
    case 7:
        closeRegistration();
        break;
    default:
        break;
    }
}

void baoming::addAthlete()
{
    // Index 0 lists both sexes and -1 is no choice; neither gives a sex to store the athlete
    // under.
    const int sex = Combo3->currentIndex();
    if (sex != 1 && sex != 2) {
        kz::ui::message(QStringLiteral("请选择男子组或者女子组，这样才能添加运动员。"));
        Combo3->setFocus();
        Combo3->showPopup();
        return;
    }
    const reg::ClassEntry *cls = currentClass();
    if (!cls)
        return;
    if (!reg::hasGroupFor(Module1::db(), Module1::ydhid, cls->gradeId, sex)) {
        kz::ui::message(QStringLiteral("本次运动会没有设置该竞赛组！"));
        return;
    }
    // A limit of 0 counts as not set. The window's own fields are changed, so later entry clicks
    // use the 99 too: limits 0, 2, 3 become 99, 2, 3.
    if (mzxb == 0 || mrxb == 0 || mxxb == 0) {
        kz::ui::message(QStringLiteral("限报项目出错，某项将不设限报数"));
        for (int *limit : {&mzxb, &mrxb, &mxxb})
            if (*limit == 0)
                *limit = 99;
    }
    // Asked before the name, so that nobody types one for a full class. reg::addAthlete gets the
    // same limit and can still answer Full, since the web server may enter athletes while the name
    // box is open.
    if (const auto full =
            kz::entryrules::checkClassSize(Module1::db(), Module1::ydhid, cls->gradeId, cls->classNo, sex, mzxb)) {
        kz::ui::message(*full);
        return;
    }
    const auto name = kz::desktop::askName(QStringLiteral("请输入运动员姓名："), QStringLiteral("添加运动员"));
    if (!name)
        return;
    const reg::Added added = reg::addAthlete(Module1::db(), Module1::ydhid, cls->gradeId, cls->classNo, sex, *name, mzxb);
    switch (added.result) {
    case reg::AddResult::Empty:
        return;
    case reg::AddResult::TooLong:
        kz::ui::message(QStringLiteral("姓名太长！"));
        return;
    case reg::AddResult::Exists:
        kz::ui::message(QStringLiteral("该运动员已经报名！"));
        return;
    case reg::AddResult::Full:
        kz::ui::message(added.refusal);
        return;
    case reg::AddResult::Done:
        break;
    }
    listst(Combo1->currentIndex(), Combo3->currentIndex());
    // One sex is listed in id order: the new athlete is the last row.
    FlexGrid *g = MSFlexGrid1;
    // The listing rebuilt the rows, so the new athlete is found by id. The tick lets his entries
    // be clicked at once, as MSFlexGrid1_Click changes ticked rows only. Row 0 is the header.
    for (int r = g->rows() - 1; r >= 1; --r)
        if (g->textMatrix(r, idCol()).toLongLong() == added.id) {
            g->setTicked(r, true);
            break;
        }
}

void baoming::deleteTicked()
{
    FlexGrid *g = MSFlexGrid1;
    if (g->rows() < 2)
        return;
    bool anyTicked = false;
    // Deleted athletes keep their rows until the listing after the loop, so r stays right: with
    // rows 2 and 5 ticked, deleting the first leaves the second at 5.
    for (int r = 1; r < g->rows(); ++r) {
        if (!g->isTicked(r))
            continue;
        // Set before the question, so a cancelled deletion does not count as nothing ticked.
        anyTicked = true;
        const QString name = g->textMatrix(r, 2);
        const auto answer = kz::ui::msgbox(QStringLiteral("确定要删除“") + name + QStringLiteral("”嘛?"),
                                           kz::ui::Buttons::OkCancel, QStringLiteral("警告!"));
        if (answer != kz::ui::Answer::Ok)
            continue;
        // The check is at the write: the row may stand no more as shown.
        const auto result = reg::deleteAthlete(Module1::db(), Module1::ydhid, shownOf(r));
        // A result ends the whole run: deletions already made stand, and the ticked rows below are
        // not asked about. A row gone or changed only gives a message, and the loop goes on.
        if (result == reg::DeleteResult::HasResult) {
            kz::ui::message(QStringLiteral("不能删除已有比赛成绩的运动员！"));
            break;
        }
        if (result == reg::DeleteResult::Gone || result == reg::DeleteResult::Changed)
            kz::ui::message(reg::notAsShownText(name, result == reg::DeleteResult::Gone, true));
    }
    if (anyTicked)
        listst(Combo1->currentIndex(), Combo3->currentIndex());
    else
        kz::ui::message(QStringLiteral("未选择任何运动员！"));
}

// --- work handed to the worker window -------------------------------------------------

kz::Asker baoming::importAsker()
{
    // Drops the messages of the task before, so each task needs a fresh call of this before it
    // runs.
    taskMessages_ = {};
    // Messages are gathered and listed after the import, in one box.
    kz::Asker asker = kz::desktop::boxAsker(this);
    asker.onTell = [this](const QString &text, const QString &) { taskMessages_.add(text); };
    asker.onDone = [this](const QString &text) { taskMessages_.addDone(text); };
    return asker;
}

void baoming::showTaskMessages() { taskMessages_.show(); }

void baoming::afterImport(const kz::task::Output<kz::task::RegistrationImportOutput> &out)
{
    // Messages and phase states come first, because they are due even when the import stored no
    // class and the method returns early.
    showTaskMessages();
    Module1::calcydhzt();
    const auto &answer = out.value;
    if (!answer || answer->lastStoredClass.isEmpty())
        return;
    // The class stored last, listed with both sexes.
    busha = true;
    // Qt signals a combo box change only when the index differs. Going to -1 while busha is set
    // makes the final selection a real change, so the class is listed anew even if it was already
    // the one shown. busha must be false again by then.
    Combo3->setCurrentIndex(0);
    Combo1->setCurrentIndex(-1);
    busha = false;
    const int index = Combo1->findText(answer->lastStoredClass, Qt::MatchExactly);
    if (index >= 0)
        Combo1->setCurrentIndex(index);
}

void baoming::LOADDOCBM()
{
    const QString chosen = Module1::openfiledlg(this, QStringLiteral("请选择Word电子报名表(可多选)"),
                                                QStringLiteral("运动会报名文件|*.doc;*.docx"), 1);
    if (chosen.isEmpty())
        return;
    // Has to come before the task input is built, which reads its files from Module1::filelist.
    Module1::splitfilelist(chosen);
    afterImport(Module1::runTask<kz::task::RegistrationFormsImport>(kz::task::RegistrationImportInput{
        Module1::hasDb() ? &Module1::db() : nullptr, Module1::ydhid, Module1::filelist, importAsker()}));
}

void baoming::loadwebbm()
{
    const QString chosen =
        Module1::openfiledlg(this, QStringLiteral("读入Web电子报名表"), QStringLiteral("所有文件|*"), 0);
    if (chosen.isEmpty())
        return;
    // The single file goes in directly as a list of one, without Module1::filelist.
    afterImport(Module1::runTask<kz::task::WebRegistrationImport>(kz::task::RegistrationImportInput{
        Module1::hasDb() ? &Module1::db() : nullptr, Module1::ydhid, {chosen}, importAsker()}));
}

void baoming::makewordbm()
{
    QString folder = Module1::browsefolder(this, QStringLiteral("请指定存放报名表的文件夹...."));
    if (folder.isEmpty())
        return;
    // The task gets the folder with a closing slash: "D:/forms" becomes "D:/forms/", while "D:/"
    // stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Module1::runTask<kz::task::RegistrationForms>(kz::task::RegistrationFormsInput{
        Module1::hasDb() ? &Module1::db() : nullptr, Module1::ydhid, Module1::ydhname, folder, importAsker()});
    showTaskMessages();
}

// --- closing registration --------------------------------------------------------------

void baoming::closeRegistration()
{
    // Brings the states tested below up to date; a progress of 29 is refused, 30 goes on.
    Module1::calcydhzt();
    if (Module1::bmjindu < 30) {
        kz::ui::message(QStringLiteral("当前报名人数严重不足，不能关闭运动会报名。"));
        return;
    }
    // Entries, numbering and the rczt phase are all complete, so there is nothing left to do or
    // ask.
    if (Module1::bmjindu == 100 && Module1::bhzt == 2 && Module1::rczt == 2)
        return;
    if (!kz::ui::askYesNo(QStringLiteral("是否真的需要关闭运动会报名？"), QStringLiteral("KZ运动会管理系统")))
        return;
    // Only this folder's server: another folder's takes that folder's entries.
    kz::ipc::quitOwnWebServer(Module1::apppath);
    showServerState();
    bool numbered = false;
    if (Module1::bhzt != 2) {
        Module1::runNumbering();
        numbered = true;
    }
    // The output window opens only once numbering stands at 2, whether it was so before or has
    // just become so. If the numbering run left it unfinished, the window stays shut.
    if (!numbered || Module1::bhzt == 2) {
        if (Module1::rczt != 2)
            kz::launch::open(kz::launch::launchers().output, this);
    }
    if (numbered)
        listst(Combo1->currentIndex(), Combo3->currentIndex());
}

// --- the web registration switch --------------------------------------------------------

void baoming::Option1_Click(int index) { switchServer(index, std::nullopt); }

void baoming::switchServer(int index, const std::optional<kz::ipc::FoundServer> &asked)
{
    // Any state but 0 bars starting, while the imports are barred only at 2. Ending a server
    // (index 1) is not held up. The click has already moved the switch, so each refusal sets it
    // back through showServerState.
    if (index == 0 && Module1::fzzt != 0) {
        kz::ui::message(QStringLiteral("运动会已完成分组分道，不能再报名！"));
        showServerState();
        return;
    }
    // Asking may take seconds: what was found a moment ago stands until a box
    // lets the user change it.
    const kz::ipc::FoundServer found = asked ? *asked : foundServer();
    if (found.kind == kz::ipc::FoundServer::Other || found.kind == kz::ipc::FoundServer::Unsaid) {
        // A start from here would only show that server's window.
        kz::ui::message(kz::desktop::notOwnServerText(found, Module1::apppath, QStringLiteral("这里")));
        showServerState();
        return;
    }
    if (index == 0) {
        const QString program = QDir(Module1::apppath).filePath(QStringLiteral("Sorvel"));
        if (!kz::desktop::startProgram(program)) {
            kz::ui::message(QStringLiteral("无法启动Web电子报名服务器程序“") + QDir::toNativeSeparators(program) +
                            QStringLiteral("”。"));
            showServerState();
        }
        // Started: 运行 stays while the server comes up.
        return;
    }
    // 关闭 with none running: nothing happens, the switch already shows it.
    if (found.kind != kz::ipc::FoundServer::Own)
        return;
    if (kz::ui::askYesNo(QStringLiteral("是否真的关闭WEB电子报名？"), QStringLiteral("KZ运动会管理系统")))
        kz::ipc::quitOwnWebServer(Module1::apppath);
    // Runs after either answer: a No puts the switch back to 运行, a Yes shows whether the server
    // has really gone.
    showServerState();
}

kz::ipc::FoundServer baoming::foundServer() const { return findServer ? findServer() : kz::ipc::FoundServer{}; }

// Whatever is not this folder's own server, another folder's included, shows as 关闭.
void baoming::showServerState()
{
    // Told to quit, the server stops listening before it hangs up, so a
    // server asked a moment ago no longer counts as running.
    Option1[foundServer().kind == kz::ipc::FoundServer::Own ? 0 : 1]->setChecked(true);
}
