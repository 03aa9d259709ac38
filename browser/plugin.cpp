/*
 * Hooks the browser window and the class ranking into the program's launcher and task registry, so
 * both are reached through those.
 */
#include "browser/plugin.h"

#include "browser/results.h"
#include "browser/view.h"
#include "browser/tasks.h"
#include "desktop/launcher.h"
#include "platform/ui/ui.h"

namespace kz::browser {

void plugIn()
{
    kz::launch::launchers().browser = [](QWidget *parent, kz::launch::BrowseMode mode, int meet) {
        view w(mode, meet, parent);
        kz::ui::showModal(w);
    };
    kz::task::registerTask<ClassRankingTask>(
        {false, QString(), [](kz::task::Context &context, const ClassRankingInput &in) {
             kz::task::OutputOf<ClassRankingTask> out;
             // The cast comes before the division to keep the fraction: 1 of 4 reports 0.25, where
             // whole numbers would give 0.
             out.rows = classRanking(kz::task::database(in.db), in.meet,
                                     [&](int i, int n) { context.setProgress(static_cast<double>(i) / n); });
             return out;
         }});
}

}  // namespace kz::browser
