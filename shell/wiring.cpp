#include "shell/wiring.h"

#include "browser/plugin.h"
#include "competition/cjinput.h"
#include "competition/plugin.h"
#include "desktop/globals.h"
#include "ranking/boxui.h"
#include "ranking/completion.h"
#include "ranking/round.h"
#include "registration/plugin.h"
#include "schedule/plugin.h"
#include "settings/plugin.h"
#include "wizard/plugin.h"

namespace kz::shell {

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
    kz::registration::plugIn();
    kz::schedule::plugIn();
    kz::competition::plugIn(attachRanking);
    kz::browser::plugIn();
    kz::settings::plugIn();
    kz::wizard::plugIn();
}

}  // namespace kz::shell
