#include "registration/tasks.h"

#include "desktop/globals.h"
#include "platform/ui/ui.h"
#include "registration/numbering.h"
#include "registration/stzdblbh.h"

namespace kz::registration {

void makehaoma(kz::task::Context &context, int start)
{
    const bool full = Module1::bhzt == 0 && bianhaoma(context, start);
    if (Module1::bhzt == 1) {
        buhaoma();
        if (full && Module1::bhzt == 2)
            Module1::bmjindu = 100;
    }
}

bool bianhaoma(kz::task::Context &context, int start)
{
    context.setStatus(QStringLiteral("正在给运动员编排号码......"));
    auto &d = Module1::db();
    const NumberingKind kind = numberingKind(d);
    if (kind == NumberingKind::Missing)
        return false;
    if (kind == NumberingKind::Manual) {
        // The ranges window numbers and sets the states itself.
        numberByRanges(nullptr);
        return false;
    }
    const NumberingPlan plan = planFullNumbering(d, Module1::ydhid, start, kind == NumberingKind::FourDigits ? 4 : 3,
                                                 [&](int done, int all) { context.setProgress(double(done) / all); });
    // Athletes are deleted only with the user's consent.
    if (!plan.surplus.empty() &&
        kz::ui::msgbox(surplusQuestion(plan.surplus), kz::ui::Buttons::YesNo, QStringLiteral("发现错误！"),
                       kz::ui::Icon::Warning, kz::ui::Answer::No) != kz::ui::Answer::Yes)
        return false;
    applyNumbering(d, Module1::ydhid, plan);
    if (allNumbered(d, Module1::ydhid)) {
        Module1::bmjindu = 100;
        Module1::bhzt = 2;
    } else {
        // Athletes outside the class list: the fill-in gives them theirs.
        Module1::bhzt = 1;
    }
    return true;
}

void buhaoma()
{
    auto &d = Module1::db();
    fillInBibs(d, Module1::ydhid);
    if (allNumbered(d, Module1::ydhid))
        Module1::bhzt = 2;
}

void registerTasks()
{
    kz::task::registerTask(5, {false, QString(), [](kz::task::Context &context, const std::any &) {
                                   makehaoma(context, 1);
                                   return kz::task::Output{};
                               }});
}

}  // namespace kz::registration
