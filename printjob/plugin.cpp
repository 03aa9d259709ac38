#include "printjob/plugin.h"

#include "printjob/certificate.h"
#include "printjob/checkin.h"
#include "printjob/scoresheet.h"

namespace kz::printjob {

namespace {

// A print job task: its input unpacked, its answer the task's value.
template <class Input>
void registerJob(int code, const QString &caption,
                 kz::task::PrintJobAnswer (*print)(kz::task::Context &, const Input &))
{
    kz::task::registerTask(code, {false, caption, [code, print](kz::task::Context &ctx, const std::any &input) {
                                      kz::task::Output out;
                                      out.value = print(ctx, kz::task::inputOf<Input>(code, input));
                                      return out;
                                  }});
}

}  // namespace

void plugIn()
{
    registerJob(kz::task::checkInSheetJobTask, checkInCaption, &printCheckInSheets);
    registerJob(kz::task::scoreSheetJobTask, scoreSheetCaption, &printScoreSheet);
    registerJob(kz::task::certificateJobTask, certificateCaption, &printCertificates);
}

}  // namespace kz::printjob
