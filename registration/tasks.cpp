#include "registration/tasks.h"

#include "desktop/globals.h"
#include "platform/ui/ui.h"
#include "registration/numbering.h"
#include "registration/stzdblbh.h"

#include <optional>

namespace kz::registration {

namespace {

const QString numberingStatus = QStringLiteral("正在给运动员编排号码......");

// Full numbering; ranges gets what the manual ranges window wrote, when it
// was asked and wrote.
bool fullNumbering(kz::task::Context &context, int start, std::optional<RangeNumbering> &ranges)
{
    context.setStatus(numberingStatus);
    auto &d = Module1::db();
    const NumberingKind kind = numberingKind(d);
    if (kind == NumberingKind::Missing)
        return false;
    if (kind == NumberingKind::Manual) {
        // The ranges window numbers and sets the states itself; athletes it
        // leaves without a bib get theirs from the fill-in that follows.
        ranges = numberByRangesBeforeFillIn(nullptr);
        return ranges.has_value();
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

}  // namespace

void makehaoma(kz::task::Context &context, int start)
{
    std::optional<RangeNumbering> ranges;
    const bool full = Module1::bhzt == 0 && fullNumbering(context, start, ranges);
    const bool leftOut = ranges && ranges->outcome == RangeOutcome::LeftOut;
    if (Module1::bhzt == 1) {
        const auto given = buhaoma(context);
        if (full && Module1::bhzt == 2)
            Module1::bmjindu = 100;
        // What the ranges left undone and the fill-in did, said once done.
        if (leftOut)
            kz::ui::message(leftOutFilledInText(*ranges, given));
    } else if (leftOut) {
        // The ranges numbered nobody, so no fill-in follows: the window's
        // own account holds.
        kz::ui::message(rangeNumberingText(*ranges));
    }
}

bool bianhaoma(kz::task::Context &context, int start)
{
    std::optional<RangeNumbering> ranges;
    const bool numbered = fullNumbering(context, start, ranges);
    // No fill-in follows here: the ranges window's own account holds.
    if (ranges && ranges->outcome == RangeOutcome::LeftOut)
        kz::ui::message(rangeNumberingText(*ranges));
    return numbered;
}

std::vector<std::pair<qint64, QString>> buhaoma(kz::task::Context &context)
{
    auto &d = Module1::db();
    context.setStatus(numberingStatus);
    context.setProgress(0);
    // The bar moves in steps of a hundredth, not once an athlete.
    int shown = 0;
    const auto given = fillInBibs(d, Module1::ydhid, [&](int done, int all) {
        const int step = done * 100 / all;
        if (step != shown) {
            shown = step;
            context.setProgress(step / 100.0);
        }
    });
    if (allNumbered(d, Module1::ydhid))
        Module1::bhzt = 2;
    return given;
}

void registerTasks()
{
    kz::task::registerTask(5, {false, QString(), [](kz::task::Context &context, const std::any &) {
                                   makehaoma(context, 1);
                                   return kz::task::Output{};
                               }});
}

}  // namespace kz::registration
