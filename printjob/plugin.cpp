#include "printjob/plugin.h"

#include "printjob/checkin.h"

namespace kz::printjob {

void plugIn()
{
    kz::task::registerTask(kz::task::checkInSheetJobTask,
                           {false, checkInCaption, [](kz::task::Context &ctx, const std::any &input) {
                                const auto &in = kz::task::inputOf<kz::task::CheckInSheetJobInput>(
                                    kz::task::checkInSheetJobTask, input);
                                kz::task::Output out;
                                out.value = printCheckInSheets(ctx, in);
                                return out;
                            }});
}

}  // namespace kz::printjob
