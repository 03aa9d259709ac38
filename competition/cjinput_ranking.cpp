// The competition window runs the ranking (completion check after a stored
// result, and "重新排名"): its questions as the window's boxes, the tie
// choice through the launcher, then the heat shown again with its places.
#include "competition/cjinput.h"

#include "core/globals.h"
#include "core/launcher.h"
#include "platform/ui/ui.h"
#include "ranking/completion.h"
#include "ranking/rankingui.h"
#include "ranking/round.h"

#include <QComboBox>

namespace {

class WindowRankingUi : public kz::ranking::RankingUi {
public:
    explicit WindowRankingUi(QWidget *owner) : owner_(owner) {}
    void message(const QString &text) override { kz::ui::message(text); }
    bool ask(const QString &text) override { return kz::ui::askYesNo(text); }
    int tieChoice(const kz::launch::TieQuestion &question) override
    {
        return kz::launch::open(kz::launch::launchers().tieChoice, owner_, question);
    }
    std::optional<QString> input(const QString &title, const QString &prompt) override
    {
        return kz::ui::inputbox(prompt, title);
    }

private:
    QWidget *owner_;
};

}  // namespace

void cjinput::rankChosenRound(bool again)
{
    const int i = chosen();
    if (i < 0)
        return;
    const kz::competition::Params &p = bscs[std::size_t(i)];
    if (p[kz::competition::Category] == 3)
        return;  // the combined view is scored through its component rounds
    const auto round = kz::ranking::roundParams(Module1::db(), Module1::ydhid, p[kz::competition::RoundId]);
    if (!round)
        return;
    WindowRankingUi ui(this);
    const kz::ranking::Check check = again ? kz::ranking::rerank(Module1::db(), Module1::ydhid, *round, ui)
                                           : kz::ranking::cjfull(Module1::db(), Module1::ydhid, *round, ui);
    roundComplete = check.completed;
    // Places, points and record marks changed: show the heat as stored.
    if (check.outcome != kz::ranking::Outcome::NotComplete && check.outcome != kz::ranking::Outcome::NotChosen)
        Combo4_Click();
}
