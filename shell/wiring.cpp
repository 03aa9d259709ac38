#include "shell/wiring.h"

#include "browser/view.h"
#include "competition/cjinput.h"
#include "desktop/globals.h"
#include "desktop/launcher.h"
#include "platform/ui/ui.h"
#include "ranking/boxui.h"
#include "ranking/completion.h"
#include "ranking/round.h"
#include "registration/baoming.h"
#include "registration/stzdblbh.h"
#include "registration/tasks.h"
#include "schedule/form4.h"
#include "settings/addbisai.h"
#include "settings/sysset.h"
#include "wizard/form2.h"

namespace kz::shell {

namespace {
// A window shown modally, made afresh for every use.
template <typename Window>
void showWindow(QWidget *parent)
{
    Window w(parent);
    kz::ui::showModal(w);
}
}  // namespace

namespace {

void rankChosenRound(cjinput &w, bool again)
{
    const int chosen = w.chosenRoundId();
    if (chosen == 0)
        return;
    auto &d = Module1::db();
    const auto round = kz::ranking::roundParams(d, Module1::ydhid, chosen);
    if (!round)
        return;
    kz::ranking::BoxUi ui(&w);
    const kz::ranking::Check check = again ? kz::ranking::rerank(d, Module1::ydhid, *round, ui)
                                           : kz::ranking::cjfull(d, Module1::ydhid, *round, ui);
    w.roundComplete = check.completed;
    // Places, points and record marks changed: show the heat as stored.
    if (check.outcome != kz::ranking::Outcome::NotComplete && check.outcome != kz::ranking::Outcome::NotChosen)
        w.Combo4_Click();
}

}  // namespace

void attachRanking(cjinput &window)
{
    window.completionCheck = [](cjinput &w) { rankChosenRound(w, false); };
    window.rerank = [](cjinput &w) { rankChosenRound(w, true); };
}

void wire()
{
    auto &l = kz::launch::launchers();
    l.registration = [](QWidget *parent) {
        baoming w(parent);
        w.Form_Load();
        kz::ui::showModal(w);
    };
    l.output = showWindow<Form4>;
    l.scheduleView = kz::schedule::showScheduleView;
    l.competition = [](QWidget *parent) {
        cjinput w(parent);
        attachRanking(w);
        w.Form_Load();
        kz::ui::showModal(w);
    };
    l.browser = [](QWidget *parent, kz::launch::BrowseMode mode, int meet) {
        view w(mode, meet, parent);
        kz::ui::showModal(w);
    };
    l.settings = showWindow<sysset>;
    l.wizard = showWindow<Form2>;
    l.manualNumbering = showWindow<stzdblbh>;
    l.tieChoice = kz::settings::askTieChoice;
    l.nameCorrection = kz::settings::askNameCorrection;

    kz::registration::registerTasks();
    kz::schedule::registerTasks();
    kz::browser::registerTasks();
}

}  // namespace kz::shell
