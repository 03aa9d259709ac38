#include "printjob/plugin.h"

#include "printjob/certificate.h"
#include "printjob/checkin.h"
#include "printjob/scoresheet.h"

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
    kz::task::registerTask(kz::task::scoreSheetJobTask,
                           {false, scoreSheetCaption, [](kz::task::Context &ctx, const std::any &input) {
                                const auto &in = kz::task::inputOf<kz::task::ScoreSheetJobInput>(
                                    kz::task::scoreSheetJobTask, input);
                                kz::task::Output out;
                                out.value = printScoreSheet(ctx, in);
                                return out;
                            }});
    kz::task::registerTask(kz::task::certificateJobTask,
                           {false, certificateCaption, [](kz::task::Context &ctx, const std::any &input) {
                                const auto &in = kz::task::inputOf<kz::task::CertificateJobInput>(
                                    kz::task::certificateJobTask, input);
                                kz::task::Output out;
                                out.value = printCertificates(ctx, in);
                                return out;
                            }});
}

}  // namespace kz::printjob
