// The schedule's worker tasks.
#include "schedule/tasks.h"

#include "core/meets.h"
#include "core/meetstore.h"
#include "desktop/globals.h"
#include "platform/ui/ui.h"
#include "schedule/draw.h"
#include "schedule/form4.h"
#include "schedule/lists.h"

namespace kz::schedule {

namespace {

ListRequest requestOf(const std::any &input)
{
    if (const auto *r = std::any_cast<ListRequest>(&input))
        return *r;
    return {};
}

}  // namespace

WaitingLists listweianpai(kz::task::Context &context)
{
    // The field pass fills the first half of the bar, the track pass the second.
    WaitingLists lists;
    lists.field = waitingRounds(Module1::db(), Module1::ydhid, Field,
                                [&context](double f) { context.setProgress(f / 2); });
    lists.track = waitingRounds(Module1::db(), Module1::ydhid, Track,
                                [&context](double f) { context.setProgress(0.5 + f / 2); });
    return lists;
}

std::vector<QStringList> listrichen(kz::task::Context &context, int kind, int session)
{
    context.setProgress(0);
    auto rows = scheduledRounds(Module1::db(), Module1::ydhid, kind, session,
                                [&context](double f) { context.setProgress(f); });
    if (rows.size() < 2)
        context.setProgress(1);
    return rows;
}

DrawReport makefzfd(kz::task::Context &context)
{
    context.setStatus(QStringLiteral("正在进行运动员分组分道......"));
    if (Module1::ydhclosed) {
        kz::ui::message(kz::meets::closedMeetText());
        return {};
    }
    auto &d = Module1::db();
    const int meet = Module1::ydhid;

    // Finals drawn from ranked preliminaries lose their heat rows only after
    // three answers: Yes, the typed sum, OK.
    const std::vector<int> finals = finalsToClear(d, meet);
    if (!finals.empty()) {
        bool go = kz::ui::askYesNo(finalsWarningText(), finalsWarningTitle(), false);
        if (go) {
            const SumQuestion sum = drawSumQuestion();
            const auto answer = kz::ui::inputbox(sum.prompt(), sumTitle());
            go = answer && sum.accepts(*answer);
        }
        if (go)
            go = kz::ui::msgbox(finalsLastText(), kz::ui::Buttons::OkCancel) == kz::ui::Answer::Ok;
        if (!go) {
            kz::ui::message(cancelledText());
            return {};
        }
        clearFinals(d, meet, finals);
    }

    DrawReport report = drawHeats(d, meet, context);
    for (const QString &notice : report.notices)
        kz::ui::message(notice);
    Module1::fzzt = kz::meetstore::hasHeatRows(d, meet) ? 2 : 0;
    return report;
}

void registerTasks()
{
    kz::task::registerTask(1, {false, QString(), [](kz::task::Context &c, const std::any &input) {
                                   const ListRequest r = requestOf(input);
                                   kz::task::Output out;
                                   WaitingLists lists = listweianpai(c);
                                   out.rows = listrichen(c, r.kind, r.session);
                                   out.value = std::move(lists);
                                   return out;
                               }});
    kz::task::registerTask(2, {false, QString(), [](kz::task::Context &c, const std::any &input) {
                                   const ListRequest r = requestOf(input);
                                   return kz::task::Output{listrichen(c, r.kind, r.session), {}};
                               }});
    kz::task::registerTask(3, {false, QString(), [](kz::task::Context &c, const std::any &) {
                                   return kz::task::Output{{}, makefzfd(c)};
                               }});
}

}  // namespace kz::schedule
