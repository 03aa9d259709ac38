// The schedule's worker tasks.
#include "schedule/tasks.h"

#include "core/meets.h"
#include "core/meetstore.h"
#include "platform/ui/ui.h"
#include "schedule/draw.h"
#include "schedule/lists.h"
#include "schedule/plugin.h"

namespace kz::schedule {

WaitingLists listweianpai(kz::task::Context &context, const ListRequest &request)
{
    auto &d = kz::task::database(request.db);
    // The field pass fills the first half of the bar, the track pass the second.
    WaitingLists lists;
    lists.field = waitingRounds(d, request.meet, Field, [&context](double f) { context.setProgress(f / 2); });
    lists.track = waitingRounds(d, request.meet, Track, [&context](double f) { context.setProgress(0.5 + f / 2); });
    return lists;
}

std::vector<QStringList> listrichen(kz::task::Context &context, const ListRequest &request)
{
    context.setProgress(0);
    auto rows = scheduledRounds(kz::task::database(request.db), request.meet, request.kind, request.session,
                                [&context](double f) { context.setProgress(f); });
    if (rows.size() < 2)
        context.setProgress(1);
    return rows;
}

std::optional<DrawReport> makefzfd(kz::task::Context &context, const kz::task::DrawInput &input)
{
    context.setStatus(QStringLiteral("正在进行运动员分组分道......"));
    if (input.closed) {
        kz::ui::message(kz::meets::closedMeetText());
        return std::nullopt;
    }
    auto &d = kz::task::database(input.db);
    const int meet = input.meet;

    // Finals drawn from ranked preliminaries lose their heat rows only after
    // three answers: Yes, the typed sum, OK. Only those whose preliminary is
    // drawn now are asked about; a round placed after the draw is drawn
    // without a word about the finals.
    const std::vector<int> finals = finalsToClear(d, meet, roundsToDraw(d, meet));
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
            return std::nullopt;
        }
        clearFinals(d, meet, finals);
    }

    DrawReport report = drawHeats(d, meet, context);
    for (const QString &notice : report.notices)
        kz::ui::message(notice);
    return report;
}

void registerTasks()
{
    kz::task::registerTask<ListsTask>({false, QString(), [](kz::task::Context &c, const ListRequest &r) {
                                           kz::task::OutputOf<ListsTask> out;
                                           WaitingLists lists = listweianpai(c, r);
                                           out.rows = listrichen(c, r);
                                           out.value = std::move(lists);
                                           return out;
                                       }});
    kz::task::registerTask<ScheduledListTask>({false, QString(), [](kz::task::Context &c, const ListRequest &r) {
                                                   return kz::task::OutputOf<ScheduledListTask>{listrichen(c, r)};
                                               }});
    // The heats state goes back only when the draw ran: a refusal leaves it.
    kz::task::registerTask<kz::task::Draw>(
        {false, QString(), [](kz::task::Context &c, const kz::task::DrawInput &r) {
             kz::task::OutputOf<kz::task::Draw> out;
             if (makefzfd(c, r))
                 out.value = kz::task::DrawOutput{kz::meetstore::hasHeatRows(*r.db, r.meet) ? 2 : 0};
             return out;
         }});
}

}  // namespace kz::schedule
