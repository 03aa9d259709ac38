#include "registration/tasks.h"

#include "platform/ui/ui.h"
#include "registration/numbering.h"
#include "registration/plugin.h"
#include "registration/stzdblbh.h"

#include <optional>

namespace kz::registration {

namespace {

const QString numberingStatus = QStringLiteral("正在给运动员编排号码......");

// The stops that say nothing where no window waits (the secretary closed
// the ranges window herself; the settings row is missing, which the next
// numbering finds again): where one waits, she learns why it stays shut.
QString noSettingText(const QString &waiting)
{
    return QStringLiteral("数据文件中缺少打印设置（其中有“学生号码排列规则”），没有编排号码，所以没有打开“%1”。\n"
                          "可以在“系统设置”中点“手工重排学生号码”给运动员编排号码，再点“%1”。")
        .arg(waiting);
}
QString rangesClosedText(const QString &waiting)
{
    return QStringLiteral("“手工编排学生号码”窗口关闭时没有编排号码，所以没有打开“%1”。\n"
                          "要编排号码，可以再点“%1”，在该窗口中填好各班的起始号码后点“开始排列学生号码”。")
        .arg(waiting);
}

}  // namespace

std::optional<kz::task::NumberingOutput> bianhaoma(kz::task::Context &context, kz::db::Database &d, int meet, int start,
                                                   std::optional<RangeNumbering> &ranges, const QString &waiting)
{
    context.setStatus(numberingStatus);
    const NumberingKind kind = numberingKind(d);
    if (kind == NumberingKind::Missing) {
        if (!waiting.isEmpty())
            kz::ui::message(noSettingText(waiting));
        return std::nullopt;
    }
    if (kind == NumberingKind::Manual) {
        // The ranges window numbers itself; athletes it leaves without a bib
        // get theirs from the fill-in that follows.
        ranges = numberByRangesBeforeFillIn(nullptr);
        if (!ranges) {
            if (!waiting.isEmpty())
                kz::ui::message(rangesClosedText(waiting));
            return std::nullopt;
        }
        if (ranges->outcome == RangeOutcome::Done)
            return kz::task::NumberingOutput{2, true};
        return kz::task::NumberingOutput{ranges->numbered > 0 ? 1 : 0, false};
    }
    const int digits = kind == NumberingKind::FourDigits ? 4 : 3;
    // The web server may store or delete athletes while the question is
    // open: the plan is written only as it was read, else made again, and
    // asked again where it still deletes someone.
    QStringList changed;  // what changed while the last question was open
    for (;;) {
        // Planned in the transaction that writes, unless a question comes
        // between: no store of the web server's can come between them then.
        std::optional<kz::db::Transaction> planning(std::in_place, d);
        const NumberingPlan plan =
            planFullNumbering(d, meet, start, digits, [&](int done, int all) { context.setProgress(double(done) / all); });
        if (!plan.withResults.empty()) {
            // Nobody is asked to consent to a deletion that cannot be done.
            planning.reset();  // nor is the data file held while the box is open
            kz::ui::message(withResultsText(plan, plan.withResults, changed, waiting));
            return std::nullopt;
        }
        const bool asking = !plan.surplus.empty();
        if (asking)
            planning.reset();  // the data file is not held while the question is open
        // Athletes are deleted only with the user's consent.
        if (asking && kz::ui::msgbox(surplusQuestion(plan, changed, waiting), kz::ui::Buttons::YesNo,
                                     QStringLiteral("发现错误！"), kz::ui::Icon::Warning,
                                     kz::ui::Answer::No) != kz::ui::Answer::Yes)
            return std::nullopt;
        const Applied applied = applyNumbering(d, meet, plan);
        if (planning)
            planning->commit();
        if (applied.written) {
            // Consent was given to deletions that no longer were needed.
            if (!changed.isEmpty() && !asking)
                kz::ui::message(nobodySurplusText(changed));
            break;
        }
        if (!applied.withResults.empty()) {  // a result stored while the question was open
            kz::ui::message(withResultsText(plan, applied.withResults, {}, waiting));
            return std::nullopt;
        }
        // Not written: the meet changed while the question was open.
        changed = applied.changes;
    }
    // Athletes outside the class list: the fill-in gives them theirs.
    if (allNumbered(d, meet))
        return kz::task::NumberingOutput{2, true};
    return kz::task::NumberingOutput{1, false};
}

kz::task::NumberingOutput makehaoma(kz::task::Context &context, const kz::task::NumberingInput &input)
{
    auto &d = kz::task::database(input.db);
    kz::task::NumberingOutput out{input.numberingState, false};
    std::optional<RangeNumbering> ranges;
    bool full = false;
    if (out.numberingState == 0) {
        if (const auto numbered = bianhaoma(context, d, input.meet, input.start, ranges, input.waiting)) {
            out = *numbered;
            full = true;
        }
    }
    const bool leftOut = ranges && ranges->outcome == RangeOutcome::LeftOut;
    if (out.numberingState == 1) {
        const auto given = buhaoma(context, d, input.meet);
        if (allNumbered(d, input.meet)) {
            out.numberingState = 2;
            if (full)
                out.registrationComplete = true;
        }
        // What the ranges left undone and the fill-in did, said once done.
        if (leftOut)
            kz::ui::message(leftOutFilledInText(*ranges, given));
        // Athletes stored elsewhere meanwhile still lack a bib.
        if (out.numberingState != 2 && !input.waiting.isEmpty())
            kz::ui::message(QStringLiteral("补充号码后仍有运动员没有号码（可能刚在别处添加了运动员），所以没有打开“%1”。\n"
                                           "可以再点“%1”，给他们补充号码。")
                                .arg(input.waiting));
    } else if (leftOut) {
        // The ranges numbered nobody, so no fill-in follows: the window's
        // own account holds.
        kz::ui::message(rangeNumberingText(*ranges) +
                        (input.waiting.isEmpty() ? QString()
                                                 : QStringLiteral("\n没有编排号码，所以没有打开“%1”。").arg(input.waiting)));
    }
    return out;
}

std::vector<std::pair<qint64, QString>> buhaoma(kz::task::Context &context, kz::db::Database &d, int meet)
{
    context.setStatus(numberingStatus);
    context.setProgress(0);
    // The bar moves in steps of a hundredth, not once an athlete.
    int shown = 0;
    return fillInBibs(d, meet, [&](int done, int all) {
        const int step = done * 100 / all;
        if (step != shown) {
            shown = step;
            context.setProgress(step / 100.0);
        }
    });
}

void registerTasks()
{
    kz::task::registerTask<kz::task::Numbering>(
        {false, QString(), [](kz::task::Context &context, const kz::task::NumberingInput &request) {
             return kz::task::OutputOf<kz::task::Numbering>{{}, makehaoma(context, request)};
         }});
}

}  // namespace kz::registration
